// The scan report as a JSON file: totals, both file lists, every folder
// total and a fixed note, always written to a file created new.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "core/json.hpp"
#include "scanner/records.hpp"
#include "scanner/report_compare.hpp"

namespace tidewell {

inline constexpr std::string_view REPORT_NOTES =
    "Logical sizes; protected, inaccessible, cloud and linked entries may be excluded. Largest list capped at 3000 "
    "and old temporary files at 10000. Paths are display strings: invalid Unicode is replaced, and such files cannot "
    "be recycled in this app. No files deleted by this report.";

// The layout version written as "format". A reader refuses a report of a
// later version; reports written before the member existed count as 1.
inline constexpr std::uint64_t REPORT_FORMAT = 1;

// The longest text a report holds (a path, as display text). Nothing the
// scan meets comes near it (a path this long runs 65,000 folders deep), and
// the reader, which holds one text whole while it reads it, reads any report
// within it in a bounded amount of memory beyond the report itself.
inline constexpr std::size_t MAX_REPORT_TEXT_BYTES = 16u << 20;

// How many folders and files of each kind the "changes" member lists.
inline constexpr std::size_t CHANGES_JSON_ROWS = 100;

// The report's text exactly as the file holds it; `extra` members (such as
// "changes") join the top-level object in key order.
std::string render_report(const ScanReport& report, JsonValue::Object extra = {});

// Creates `path` (never replacing an existing file) and writes the report;
// a report holding a path longer than MAX_REPORT_TEXT_BYTES is refused.
std::expected<void, std::string> write_report(const ScanReport& report, const std::filesystem::path& path,
                                              JsonValue::Object extra = {});

// The "changes" member: what changed since the report at `compared_with`.
JsonValue changes_json(const ReportChanges& changes, std::string_view compared_with);

}  // namespace tidewell
