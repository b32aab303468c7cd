// The squarified layout as a table of cases: every tile inside the bounds,
// every unit covered exactly once, areas in proportion within a unit of
// rounding on each edge, and tiles kept from going thin where sizes allow.
#include "ui/space_map/map_layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>

namespace tidewell {
namespace {

std::vector<std::uint64_t> equal(std::size_t n, std::uint64_t size) { return std::vector<std::uint64_t>(n, size); }

// Item i gets 1e9 / i^exponent, truncated, so sizes fall in order; with exponent 0.7 the first is
// 1e9 and the second about 6.16e8.
std::vector<std::uint64_t> power_law(std::size_t n, double exponent) {
    std::vector<std::uint64_t> sizes;
    for (std::size_t i = 1; i <= n; ++i) sizes.push_back(static_cast<std::uint64_t>(1e9 / std::pow(double(i), exponent)));
    return sizes;
}

// Each size is 1 plus a draw taken modulo 2^k for a k from 0 to 39, which spreads magnitudes over
// many decades; the fixed seed keeps the case the same from run to run.
std::vector<std::uint64_t> random_sizes(std::size_t n, std::uint32_t seed) {
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> sizes;
    for (std::size_t i = 0; i < n; ++i) sizes.push_back(1 + random() % (1ull << (random() % 40)));
    // Sorting through reverse iterators puts the largest size first.
    std::sort(sizes.rbegin(), sizes.rend());
    return sizes;
}

// Takes the first list by value and returns it with the second appended.
std::vector<std::uint64_t> concat(std::vector<std::uint64_t> a, const std::vector<std::uint64_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One row of the table below; min_side defaults to zero, and zero turns the thinness check off.
struct Case {
    const char* name;
    std::vector<std::uint64_t> sizes;
    MapRect bounds;
    // Where sizes allow it: no tile's shorter side below this many units.
    float min_side = 0;
};

// Rows that leave min_side out, such as the giant with dust and the random twenty thousand, are
// checked only for bounds, proportion and coverage.
const Case CASES[] = {
    {"one item fills everything", {42}, {10, 20, 310, 220}, 200},
    {"two equal halves of a wide map", {7, 7}, {0, 0, 200, 100}, 100},
    {"the textbook sizes", {6, 6, 4, 3, 2, 2, 1}, {0, 0, 300, 200}, 25},
    {"a hundred equal items", equal(100, 5), {0, 0, 1000, 600}, 50},
    {"sizes falling off gently", power_law(60, 0.7), {0, 0, 900, 500}, 12},
    {"a tall map", power_law(40, 0.5), {0, 0, 300, 900}, 15},
    {"a very flat map", equal(20, 3), {0, 0, 2000, 40}, 40},
    {"one giant and dust", concat({1'000'000'000}, equal(500, 1)), {0, 0, 800, 600}},
    {"zeros at the end", concat({5, 3, 2}, {0, 0}), {0, 0, 100, 100}, 20},
    {"odd bounds", {9, 5, 5, 1}, {0.4f, 0.6f, 333.3f, 101.7f}, 15},
    {"twenty thousand items", random_sizes(20000, 11), {0, 0, 1200, 800}},
};

// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SquarifyCase : public ::testing::TestWithParam<Case> {};

TEST_P(SquarifyCase, TilesTheBoundsInProportion) {
    const Case& c = GetParam();
    const std::vector<MapRect> rects = squarify(c.sizes, c.bounds);
    ASSERT_EQ(rects.size(), c.sizes.size());
    // Bounds rounded to whole units: tile edges are whole units, so coverage is counted against
    // this grid, not the fractional bounds.
    const MapRect snapped{std::round(c.bounds.x0), std::round(c.bounds.y0), std::round(c.bounds.x1),
                          std::round(c.bounds.y1)};
    const double total = std::accumulate(c.sizes.begin(), c.sizes.end(), 0.0,
                                         [](double sum, std::uint64_t s) { return sum + double(s); });
    // The ideal areas use the unrounded bounds, so rounding shows up only as the tolerance below
    // allows.
    const double bounds_area = double(c.bounds.width()) * c.bounds.height();

    const int w = static_cast<int>(snapped.width()), h = static_cast<int>(snapped.height());
    // One counter per unit cell in row-major order, w cells to a row.
    std::vector<int> covered(static_cast<std::size_t>(w * h), 0);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const MapRect& r = rects[i];
        if (c.sizes[i] == 0) {
            EXPECT_TRUE(r.empty()) << "a zero size got a tile";
            continue;
        }
        if (r.empty()) continue;  // too small to reach a whole unit
        EXPECT_GE(r.x0, snapped.x0);
        EXPECT_GE(r.y0, snapped.y0);
        EXPECT_LE(r.x1, snapped.x1);
        EXPECT_LE(r.y1, snapped.y1);
        EXPECT_EQ(r.x0, std::round(r.x0)) << "edges are whole units";
        // A tile's ideal area is its share of the total times the bounds' area; the slack of width
        // plus height plus 2 allows every edge to be a unit off, e.g. 152 units for a 100 by 50
        // tile.
        const double ideal = double(c.sizes[i]) / total * bounds_area;
        EXPECT_LE(std::abs(double(r.width()) * r.height() - ideal), r.width() + r.height() + 2) << "tile " << i;
        if (c.min_side > 0) {
            EXPECT_GE(std::min(r.width(), r.height()), c.min_side) << "tile " << i;
        }
        // Cells are indexed from the snapped origin, so a tile at x0 = 10 starts at column 0.
        for (int y = int(r.y0 - snapped.y0); y < int(r.y1 - snapped.y0); ++y) {
            for (int x = int(r.x0 - snapped.x0); x < int(r.x1 - snapped.x0); ++x) ++covered[std::size_t(y * w + x)];
        }
    }
    // Any count other than one is a gap or an overlap.
    const auto wrong = std::count_if(covered.begin(), covered.end(), [](int n) { return n != 1; });
    EXPECT_EQ(wrong, 0) << "units covered never or more than once";
}

INSTANTIATE_TEST_SUITE_P(Cases, SquarifyCase, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Test names take only letters, digits and underscores, so "a tall
                             // map" becomes "a_tall_map".
                             std::string name = info.param.name;
                             std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

TEST(Squarify, LaysRowsAlongTheShorterSide) {
    // Two equal items on a wide map sit side by side as squares; the
    // textbook sizes start with a column of the two largest.
    const std::vector<MapRect> halves = squarify(std::vector<std::uint64_t>{7, 7}, {0, 0, 200, 100});
    // Each 7 is half of 200 by 100, so the two sit side by side as 100 by 100 squares.
    EXPECT_EQ(halves[0].x1, 100);
    EXPECT_EQ(halves[1].x0, 100);
    EXPECT_EQ(halves[1].y1, 100);
    const std::vector<MapRect> textbook = squarify(std::vector<std::uint64_t>{6, 6, 4, 3, 2, 2, 1}, {0, 0, 300, 200});
    // The two 6s are half of 24, i.e. 30000 units, laid as a column 150 wide along the 200-unit
    // side, one 150 by 100 above the other.
    EXPECT_EQ(textbook[0].x1, 150);
    EXPECT_EQ(textbook[0].y1, 100);
    EXPECT_EQ(textbook[1].x0, 0);
    EXPECT_EQ(textbook[1].y0, 100);
}

TEST(Squarify, NothingToLayOut) {
    // No sizes give no tiles; all-zero sizes or zero-width bounds leave every returned tile empty.
    EXPECT_TRUE(squarify({}, {0, 0, 100, 100}).empty());
    const std::vector<std::uint64_t> zeros{0, 0};
    for (const MapRect& r : squarify(zeros, {0, 0, 100, 100})) EXPECT_TRUE(r.empty());
    const std::vector<std::uint64_t> some{3, 1};
    for (const MapRect& r : squarify(some, {0, 0, 0, 100})) EXPECT_TRUE(r.empty());
}

}  // namespace
}  // namespace tidewell
