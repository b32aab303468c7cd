// Runs one scan with the walk mode chosen on the command line, so the two
// walks can be timed against each other. Prints the totals.
//
//   tidewell_scan_mode single|read-ahead FOLDER
#include <cstdio>
#include <string>
#include <thread>

#include "scanner/scan_engine.hpp"

int main(int argc, char** argv) {
    using namespace tidewell;
    const std::string mode = argc == 3 ? argv[1] : "";
    if (mode != "single" && mode != "read-ahead") {
        std::fprintf(stderr, "usage: %s single|read-ahead FOLDER\n", argv[0]);
        return 2;
    }
    auto [sender, receiver] = make_channel<ScanMessage>();
    // On a thread of its own, as the program scans: memory then comes from
    // a thread's own heap, as it does there.
    std::expected<ScanReport, std::string> report;
    std::thread([&] {
        report = scan_folder(argv[2], CancelFlag{}, sender,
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
