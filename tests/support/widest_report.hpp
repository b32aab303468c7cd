// A report past anything one bound on the file's size could hold: a root
// with 130,000 folders with long names directly inside (the one list
// without a bound), a full folder map, and the 3,000 largest files each
// 1,024 folders deep.
#pragma once

#include <string>

#include "scanner/folder_map.hpp"
#include "scanner/records.hpp"

namespace tidewell::testing {

inline constexpr std::size_t WIDEST_ROOT_FOLDERS = 130'000;
inline constexpr std::size_t DEEP_FILE_LEVELS = 1'024;

inline ScanReport widest_report() {
    ScanReport report;
    report.root = "/home/someone/archive";
    report.totals = ScanProgress{"", WIDEST_ROOT_FOLDERS + LARGEST_FILES_LIMIT, WIDEST_ROOT_FOLDERS + LARGEST_FILES_LIMIT, 0};
    const std::string long_name(240, 'n');
    for (std::size_t i = 0; i < WIDEST_ROOT_FOLDERS; ++i) {
        report.folders.push_back(FolderEntry{"/home/someone/archive/" + long_name + std::to_string(100000 + i), 1, 1});
    }
    report.folder_map.push_back(FolderEntry{report.root, WIDEST_ROOT_FOLDERS, WIDEST_ROOT_FOLDERS});
    report.folder_map.insert(report.folder_map.end(), report.folders.begin(),
                             report.folders.begin() + (FOLDER_MAP_LIMIT - 1));
    std::string deep = "/home/someone/archive";
    for (std::size_t level = 0; level < DEEP_FILE_LEVELS; ++level) deep += "/d";
    for (std::size_t i = 0; i < LARGEST_FILES_LIMIT; ++i) {
        FileEntry file;
        file.path = deep + "/f" + std::to_string(i);
        file.bytes = 1;
        report.largest_files.push_back(std::move(file));
    }
    return report;
}

}  // namespace tidewell::testing
