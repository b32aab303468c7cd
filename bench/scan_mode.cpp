// Runs one scan with the walk mode chosen on the command line, so the two
// walks can be timed against each other. Prints the totals.
//
// With `walk-only`, the walk's items are only counted, not tallied: what is
// left of a scan's cost is the walk's, and the rest is the tallies'.
//
//   tidewell_scan_mode [walk-only] single|read-ahead FOLDER
#include <cstdio>
#include <string>
#include <thread>

#include "scanner/scan_engine.hpp"
#include "scanner/tree_walker.hpp"

namespace {

using namespace tidewell;

int walk_only(WalkMode mode, const char* folder) {
    auto walker = TreeWalker::open(folder, mode);
    if (!walker) {
        std::fprintf(stderr, "%s\n", walker.error().c_str());
        return 1;
    }
    unsigned long long items = 0, files = 0, bytes = 0;
    while (const WalkItem* item = walker->next()) {
        ++items;
        if (item->metadata && !item->metadata->is_directory()) {
            ++files;
            bytes += item->metadata->bytes;
        }
    }
    std::printf("%llu items, %llu files, %llu bytes\n", items, files, bytes);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool only_walk = argc == 4 && std::string(argv[1]) == "walk-only";
    const std::string mode = argc == 3 || only_walk ? argv[argc - 2] : "";
    if (mode != "single" && mode != "read-ahead") {
        std::fprintf(stderr, "usage: %s [walk-only] single|read-ahead FOLDER\n", argv[0]);
        return 2;
    }
    if (only_walk) return walk_only(mode == "single" ? WalkMode::single_thread : WalkMode::read_ahead, argv[3]);
    auto [sender, receiver] = make_channel<ScanMessage>();
    // On a thread of its own, as the program scans: memory then comes from
    // a thread's own heap, as it does there.
    std::expected<ScanReport, std::string> report;
    std::thread([&] {
        report = scan_folder(argv[argc - 1], CancelFlag{}, sender,
                             mode == "single" ? WalkMode::single_thread : WalkMode::read_ahead);
    }).join();
    if (!report) {
        std::fprintf(stderr, "%s\n", report.error().c_str());
        return 1;
    }
    std::printf("%llu files, %llu bytes, %llu skipped, %.2f s\n",
                static_cast<unsigned long long>(report->totals.files_scanned),
                static_cast<unsigned long long>(report->totals.logical_bytes),
                static_cast<unsigned long long>(report->totals.skipped_entries), report->seconds);
    return 0;
}
