// Times the space map without a window: the squarified layout of 20,000
// sizes, laying out a kept map of 20,000 folders, and whole frames of the
// Space map tab drawn headless with about 2,000 tiles in view.
//
//   tidewell_space_map_bench [REPEATS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "imgui.h"
#include "bench_timing.hpp"
#include "support/headless_imgui.hpp"
#include "support/null_services.hpp"
#include "ui/app/app.hpp"
#include "ui/space_map/map_layout.hpp"
#include "ui/space_map/space_map.hpp"
#include "ui/app/view_state.hpp"

namespace {

using namespace tidewell;
using bench::median_ms;

std::vector<std::uint64_t> skewed_sizes(std::size_t n) {
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> sizes;
    for (std::size_t i = 0; i < n; ++i) sizes.push_back(1 + random() % (1ull << (10 + random() % 25)));
    std::sort(sizes.rbegin(), sizes.rend());
    return sizes;
}

// A root whose `children` folders (of similar size, so each gets a tile)
// sit beside `deeper` folders one level down and the 3,000 largest files.
ScanReport map_report(std::size_t children, std::size_t deeper) {
    std::mt19937_64 random(11);
    ScanReport report;
    report.root = "/home/user";
    std::uint64_t total = 0;
    std::vector<FolderEntry> folders;
    for (std::size_t i = 0; i < children; ++i) {
        const std::uint64_t bytes = 1'000'000 + random() % 1'000'000;
        folders.push_back({"/home/user/folder" + std::to_string(i), bytes, 10});
        total += bytes;
    }
    for (std::size_t i = 0; i < deeper; ++i) {
        folders.push_back({"/home/user/folder" + std::to_string(i % children) + "/sub" + std::to_string(i), 1000, 1});
    }
    for (std::size_t i = 0; i < 3000; ++i) {
        FileEntry file;
        file.path = "/home/user/folder" + std::to_string(i % children) + "/file" + std::to_string(i) + ".bin";
        file.bytes = 500;
        report.largest_files.push_back(file);
    }
    std::stable_sort(folders.begin(), folders.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.bytes > b.bytes; });
    report.folder_map.push_back({"/home/user", total, children * 10});
    report.folder_map.insert(report.folder_map.end(), folders.begin(), folders.end());
    report.totals.logical_bytes = total;
    return report;
}

// Three levels of folders, 20 under the root, 40 under each of those and
// 24 under each of those again (20,020 in all), with sizes that vary so
// the layout nests where tiles are large enough.
ScanReport nested_report() {
    std::mt19937_64 random(5);
    ScanReport report;
    report.root = "/home/user";
    std::vector<FolderEntry> folders;
    std::uint64_t total = 0;
    for (int a = 0; a < 20; ++a) {
        const std::string top = "/home/user/top" + std::to_string(a);
        std::uint64_t top_bytes = 0;
        for (int b = 0; b < 40; ++b) {
            const std::string middle = top + "/mid" + std::to_string(b);
            std::uint64_t middle_bytes = 0;
            for (int c = 0; c < 24; ++c) {
                const std::uint64_t bytes = 1000 + random() % (1ull << (10 + random() % 16));
                folders.push_back({middle + "/leaf" + std::to_string(c), bytes, 3});
                middle_bytes += bytes;
            }
            folders.push_back({middle, middle_bytes, 75});
            top_bytes += middle_bytes;
        }
        folders.push_back({top, top_bytes, 3000});
        total += top_bytes;
    }
    std::stable_sort(folders.begin(), folders.end(), [](const FolderEntry& x, const FolderEntry& y) { return x.bytes > y.bytes; });
    report.folder_map.push_back({"/home/user", total, 60000});
    report.folder_map.insert(report.folder_map.end(), folders.begin(), folders.end());
    report.totals.logical_bytes = total;
    return report;
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    testing::create_headless_context();

    const auto sizes = skewed_sizes(20000);
    std::printf("squarify, 20,000 sizes in 1200 x 800:            %7.3f ms\n",
                median_ms(repeats, [&] { (void)squarify(sizes, MapRect{0, 0, 1200, 800}); }));

    const ScanReport big = map_report(20000, 0);
    std::size_t tiles = 0;
    const double layout = median_ms(repeats, [&] {
        SpaceMapCache cache;
        refresh_space_map(cache, big, 1, {}, 1400, 900);
        tiles = cache.tiles.size();
    });
    std::printf("map of 20,000 kept folders at the root, 1400 x 900: %7.3f ms (%zu tiles)\n", layout, tiles);
    std::printf("  of which the report's map index:                %7.3f ms\n",
                median_ms(repeats, [&] { (void)build_map_index(big); }));
    SpaceMapCache warm;
    float width = 1400;
    std::printf("  laid out again at another size:                 %7.3f ms\n", median_ms(repeats, [&] {
                    width = width == 1400 ? 1401 : 1400;
                    refresh_space_map(warm, big, 1, {}, width, 900);
                }));

    const ScanReport nested = nested_report();
    const double nested_layout = median_ms(repeats, [&] {
        SpaceMapCache cache;
        refresh_space_map(cache, nested, 1, {}, 1400, 900);
        tiles = cache.tiles.size();
    });
    std::printf("nested map of %zu folders, 1400 x 900:          %7.3f ms (%zu tiles)\n", nested.folder_map.size(),
                nested_layout, tiles);

    App app(std::make_unique<testing::NullServices>(), FontSet{});
    ViewState views;
    app.report = map_report(2000, 18000);
    app.report_generation = 1;
    app.tab = Tab::SpaceMap;
    const auto frame = [&] {
        ImGui::NewFrame();
        app.update(platform::FrameInput{}, views);
        ImGui::Render();
    };
    frame();  // the layout is made once, outside the timing
    const double frame_ms = median_ms(repeats, frame);
    std::printf("frame, Space map tab, %zu tiles:                 %7.3f ms\n", views.space_map.tiles.size(), frame_ms);
    ImGui::DestroyContext();
    return 0;
}
