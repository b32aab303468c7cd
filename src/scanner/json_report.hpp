// The scan report as a JSON file: totals, both file lists, every folder
// total and a fixed note, always written to a file created new.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "scanner/records.hpp"

namespace tidewell {

inline constexpr std::string_view REPORT_NOTES =
    "Logical sizes; protected, inaccessible, cloud and linked entries may be excluded. Largest list capped at 3000 "
    "and old temporary files at 10000. Paths are display strings: invalid Unicode is replaced, and such files cannot "
    "be recycled in this app. No files deleted by this report.";

// The report's text exactly as the file holds it.
std::string render_report(const ScanReport& report);

// Creates `path` (never replacing an existing file) and writes the report.
std::expected<void, std::string> write_report(const ScanReport& report, const std::filesystem::path& path);

}  // namespace tidewell
