// The squarified layout of the space map: rectangles with areas in
// proportion to sizes, rows laid along the shorter side so tiles stay close
// to square. A pure function of the sizes and the bounds; edges are snapped
// to whole units, and neighbouring tiles share their edges exactly.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tidewell {

struct MapRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool contains(float x, float y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// One rectangle per size, in the same order. `sizes` must be largest first;
// zero sizes, and sizes too small to reach a whole unit, get empty rectangles.
std::vector<MapRect> squarify(std::span<const std::uint64_t> sizes, const MapRect& bounds);

}  // namespace tidewell
