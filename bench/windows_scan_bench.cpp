// The Windows scan against the floor it is measured against there: a
// minimal depth-first FindFirstFileExW walk (basic information, large
// fetch) that sums files' sizes and enters folders by path, reparse points
// never entered. Nothing else: no identities, no lists, no checks. The two
// run in turn, the order swapped every pair, and the medians of each and
// of the pair-by-pair ratios are printed with both walks' file counts.
//
//   tidewell_windows_scan_bench FOLDER [PAIRS]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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
        std::fprintf(stderr, "usage: tidewell_windows_scan_bench FOLDER [PAIRS]\n");
        return 2;
    }
    const std::wstring root = argv[1];
    const int pairs = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
    std::vector<double> minimal_times, scan_times, ratios;
    Totals minimal_totals;
    std::uint64_t scan_files = 0, scan_bytes = 0;
    for (int i = 0; i < pairs; ++i) {
        double minimal = 0, scan = 0;
        const auto run_minimal = [&] {
            minimal_totals = {};
            const auto start = std::chrono::steady_clock::now();
            minimal_walk(root, minimal_totals);
            minimal = seconds_since(start);
        };
        const auto run_scan = [&] {
            auto [sender, receiver] = make_channel<ScanMessage>();
            std::expected<ScanReport, std::string> report;
            const auto start = std::chrono::steady_clock::now();
            // On a thread of its own, as the program scans.
            std::thread([&] { report = scan_folder(root, CancelFlag{}, sender); }).join();
            scan = seconds_since(start);
            if (!report) {
                std::fprintf(stderr, "scan failed: %s\n", report.error().c_str());
                std::exit(1);
            }
            scan_files = report->totals.files_scanned;
            scan_bytes = report->totals.logical_bytes;
        };
        if (i % 2 == 0) {
            run_minimal();
            run_scan();
        } else {
            run_scan();
            run_minimal();
        }
        minimal_times.push_back(minimal);
        scan_times.push_back(scan);
        ratios.push_back(scan / minimal);
        std::printf("pair %d: minimal %.3f s, scan %.3f s, ratio %.2f\n", i + 1, minimal, scan, scan / minimal);
    }
    std::printf("minimal walk: %llu files, %llu bytes, median %.3f s\n",
                static_cast<unsigned long long>(minimal_totals.files),
                static_cast<unsigned long long>(minimal_totals.bytes), median(minimal_times));
    std::printf("scan:         %llu files, %llu bytes, median %.3f s\n", static_cast<unsigned long long>(scan_files),
                static_cast<unsigned long long>(scan_bytes), median(scan_times));
    std::printf("median of the pair ratios: %.2f\n", median(ratios));
    return 0;
}
