// The largest report the writer makes: a root with 100,000 folders with long
// names directly inside (the one list without a bound) and a full folder map.
#pragma once

#include <string>

#include "scanner/folder_map.hpp"
#include "scanner/records.hpp"

namespace tidewell::testing {

inline constexpr std::size_t WIDEST_ROOT_FOLDERS = 100'000;

inline ScanReport widest_report() {
    ScanReport report;
    report.root = "/home/someone/archive";
    report.totals = ScanProgress{"", WIDEST_ROOT_FOLDERS, WIDEST_ROOT_FOLDERS, 0};
    const std::string long_name(240, 'n');
    for (std::size_t i = 0; i < WIDEST_ROOT_FOLDERS; ++i) {
        report.folders.push_back(FolderEntry{"/home/someone/archive/" + long_name + std::to_string(100000 + i), 1, 1});
    }
    report.folder_map.push_back(FolderEntry{report.root, WIDEST_ROOT_FOLDERS, WIDEST_ROOT_FOLDERS});
    report.folder_map.insert(report.folder_map.end(), report.folders.begin(),
                             report.folders.begin() + (FOLDER_MAP_LIMIT - 1));
    return report;
}

}  // namespace tidewell::testing
