#include "ui/space_map/map_layout.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tidewell {
namespace {

// The worst aspect ratio of a row of areas summing to `sum`, the largest
// `largest` and the smallest `smallest`, laid along a side of length `side`.
double worst_ratio(double sum, double largest, double smallest, double side) {
    const double side2 = side * side;
    const double sum2 = sum * sum;
    return std::max(side2 * largest / sum2, sum2 / (side2 * smallest));
}

float snap(double value) { return static_cast<float>(std::round(value)); }

}  // namespace

std::vector<MapRect> squarify(std::span<const std::uint64_t> sizes, const MapRect& bounds) {
    std::vector<MapRect> out(sizes.size());
    double total = 0;
    for (const std::uint64_t s : sizes) total += static_cast<double>(s);
    std::size_t count = sizes.size();
    while (count > 0 && sizes[count - 1] == 0) --count;
    if (count == 0 || total <= 0 || bounds.empty()) return out;

    // The rectangle still to fill, in exact (unsnapped) coordinates.
    double x0 = bounds.x0, y0 = bounds.y0, x1 = bounds.x1, y1 = bounds.y1;
    const double scale = (x1 - x0) * (y1 - y0) / total;
    const auto area = [&](std::size_t i) { return static_cast<double>(sizes[i]) * scale; };

    std::size_t start = 0;
    while (start < count) {
        const double width = x1 - x0, height = y1 - y0;
        const bool vertical_strip = width >= height;  // the row runs down the left edge
        const double side = vertical_strip ? height : width;
        // Grow the row while that does not make its worst tile worse.
        std::size_t end = start + 1;
        double sum = area(start);
        while (end < count) {
            const double next = area(end);
            if (worst_ratio(sum + next, area(start), next, side) > worst_ratio(sum, area(start), area(end - 1), side)) break;
            sum += next;
            ++end;
        }
        // The last row takes what is left exactly, so rounding never leaves a sliver.
        const bool last_row = end == count;
        const double thickness = last_row ? (vertical_strip ? width : height) : sum / side;
        const double strip_end = (vertical_strip ? x0 : y0) + thickness;
        double along = vertical_strip ? y0 : x0;
        const double along_end = vertical_strip ? y1 : x1;
        for (std::size_t i = start; i < end; ++i) {
            const double next_along = i + 1 == end ? along_end : along + area(i) / thickness;
            MapRect& r = out[i];
            if (vertical_strip) {
                r = {snap(x0), snap(along), snap(strip_end), snap(next_along)};
            } else {
                r = {snap(along), snap(y0), snap(next_along), snap(strip_end)};
            }
            along = next_along;
        }
        if (vertical_strip) {
            x0 = strip_end;
        } else {
            y0 = strip_end;
        }
        start = end;
    }
    for (MapRect& r : out) {
        if (r.empty()) r = {};
    }
    return out;
}

}  // namespace tidewell
