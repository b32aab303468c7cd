// The Windows scan against the floor it is measured against there: a
// minimal depth-first FindFirstFileExW walk (basic information, large
// fetch) that sums files' sizes and enters folders by path, reparse points
// never entered. Nothing else: no identities, no lists, no checks. Also
// the scan as it lists where a system refuses the handle listing (by name
// with FindFirstFileExW, the identity of each file a list may take read by
// opening it), which is how every Windows scan listed before. The three run
// in turn, the order turning every round, and the medians of each and of
// the round-by-round ratios to the minimal walk are printed, with each
// walk's file count, and what reading the link counts of the largest files
// (the scan's last step here) costs on its own.
//
//   tidewell_windows_scan_bench FOLDER [ROUNDS]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.hpp"
#include "platform/win32/listing_seams.hpp"
#include "scanner/scan_engine.hpp"

namespace {

struct Totals {
    std::uint64_t files = 0, bytes = 0;
};

void minimal_walk(const std::wstring& folder, Totals& totals) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const wchar_t* name = data.cFileName;
        if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            minimal_walk(folder + L"\\" + name, totals);
        } else {
            ++totals.files;
            totals.bytes += (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    using namespace tidewell;
    if (argc < 2) {
        std::fprintf(stderr, "usage: tidewell_windows_scan_bench FOLDER [ROUNDS]\n");
        return 2;
    }
    const std::wstring root = argv[1];
    const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
    Totals minimal_totals;
    Totals scan_totals[2];
    std::vector<double> times[3];
    std::vector<double> ratios[2];
    std::vector<double> link_count_times;
    std::size_t listed_files = 0;
    const auto run_minimal = [&] {
        minimal_totals = {};
        const auto start = std::chrono::steady_clock::now();
        minimal_walk(root, minimal_totals);
        return seconds_since(start);
    };
    const auto run_scan = [&](bool refused) {
        platform::win32::set_handle_listing_refused(refused);
        auto [sender, receiver] = make_channel<ScanMessage>();
        std::expected<ScanReport, std::string> report;
        const auto start = std::chrono::steady_clock::now();
        // On a thread of its own, as the program scans.
        std::thread([&] { report = scan_folder(root, CancelFlag{}, sender); }).join();
        const double seconds = seconds_since(start);
        platform::win32::set_handle_listing_refused(false);
        if (!report) {
            std::fprintf(stderr, "scan failed: %s\n", report.error().c_str());
            std::exit(1);
        }
        scan_totals[refused] = {report->totals.files_scanned, report->totals.logical_bytes};
        if (!refused) {
            // What the scan's last step costs: one open per listed file for its links.
            const auto links_start = std::chrono::steady_clock::now();
            for (const FileEntry& entry : report->largest_files) platform::read_link_count(entry.path.path());
            link_count_times.push_back(seconds_since(links_start));
            listed_files = report->largest_files.size();
        }
        return seconds;
    };
    for (int i = 0; i < rounds; ++i) {
        double t[3];
        // The order turns every round, so that neither walk always finds
        // the caches the other left.
        for (int k = 0; k < 3; ++k) {
            const int which = (i + k) % 3;
            t[which] = which == 0 ? run_minimal() : run_scan(which == 2);
        }
        for (int w = 0; w < 3; ++w) times[w].push_back(t[w]);
        ratios[0].push_back(t[1] / t[0]);
        ratios[1].push_back(t[2] / t[0]);
        std::printf("round %d: minimal %.3f s, scan %.3f s (%.2f), scan listing by name %.3f s (%.2f)\n", i + 1, t[0],
                    t[1], t[1] / t[0], t[2], t[2] / t[0]);
    }
    const auto line = [](const char* what, const Totals& totals, const std::vector<double>& t) {
        std::printf("%-28s %llu files, %llu bytes, median %.3f s\n", what,
                    static_cast<unsigned long long>(totals.files), static_cast<unsigned long long>(totals.bytes),
                    median(t));
    };
    line("minimal FindFirstFileExW:", minimal_totals, times[0]);
    line("scan, handle listing:", scan_totals[0], times[1]);
    line("scan, listing by name:", scan_totals[1], times[2]);
    std::printf("link counts of the %zu largest files again, apart: median %.3f s\n", listed_files,
                median(link_count_times));
    std::printf("median of the round ratios to the minimal walk: handle listing %.2f, by name %.2f\n",
                median(ratios[0]), median(ratios[1]));
    return 0;
}
