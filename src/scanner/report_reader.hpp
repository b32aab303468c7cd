// Reads a saved JSON scan report back, to compare a scan with it. Only
// Tidewell's own reports are accepted, and nothing in them is taken on
// trust: types, bounds, duplicates and the paths' place under the root are
// checked, and every refusal is one line that says why.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "scanner/records.hpp"

namespace tidewell {

// The file is read a block at a time and parsed in one pass that keeps only
// what a report holds. No list is longer than the writer writes it (the top
// folders are not bounded), and no text longer than MAX_REPORT_TEXT_BYTES,
// so reading takes little beyond the report it builds, whatever the file.

struct SavedReport {
    // Root, totals, seconds, cancelled, scanned_at, folders, folder_map and
    // the largest files (path, bytes, flags). The temporary files are checked
    // but not kept.
    ScanReport report;
    // The report holds no scan time: scanned_at is the file's last-write time.
    bool time_from_file = false;
};

// The report's text as the file holds it.
std::expected<ScanReport, std::string> parse_report(std::string_view text);

// Reads and parses the file at `path`.
std::expected<SavedReport, std::string> read_report(const std::filesystem::path& path);

// Refuses a saved report of another folder than `root`.
std::expected<void, std::string> check_same_root(const ScanReport& saved, const std::filesystem::path& root);

}  // namespace tidewell
