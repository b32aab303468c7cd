// How the window shows counts, ages, percentages and paths.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/file_info.hpp"
#include "core/texts.hpp"
#include "core/visible_text.hpp"
#include "scanner/records.hpp"
#include "ui/desktop/app_services.hpp"

namespace tidewell {

// 1234567 → "1,234,567".
std::string format_count(std::uint64_t n);

// A relative age such as "3 h ago" or "Yesterday"; "—" when unknown or in
// the future. `now` is the current time as a file time.
std::string format_age(std::optional<FileTime> modified, FileTime now);
std::string format_age(std::optional<FileTime> modified);

enum class PercentStyle { share_of_scan, drive_usage };
std::string format_percent(float fraction, PercentStyle style);
// A share with one decimal, "12.3%"; a share above zero that would round to
// "0.0%" reads "< 0.1%".
std::string format_share(float fraction);
// `part` over `whole`, at most 1; 0 when the whole is 0.
float share_of(std::uint64_t part, std::uint64_t whole);
// The count with its separators in the one or many form: "1 file", "3,000 files".
std::string count_phrase(std::uint64_t n, TextId one, TextId many);

// The path as people know it: without the verbatim prefix; "\\?\UNC\"
// becomes "\\".
std::string display_path(const std::filesystem::path& path);

// The texts the panels choose from what they show, kept out of the drawing
// code.

// The progress card's headline.
std::string_view progress_headline(bool stopping, bool quick);
// Whole seconds and "s" with no blank: "12s".
std::string format_elapsed(std::chrono::steady_clock::duration elapsed);
// The last scan's duration: one decimal, a blank and "s": "60.0 s".
std::string format_duration(double seconds);
// The last scan's badge: stopped early or complete.
std::string_view scan_badge(bool cancelled);
// The footnote under the last scan's figures, only when entries were skipped.
std::optional<std::string_view> skipped_footnote(std::uint64_t skipped_entries);

// A stat tile's caption and value.
using StatTile = std::pair<std::string_view, std::string>;
std::vector<StatTile> progress_tiles(const ScanProgress& progress);
std::vector<StatTile> summary_tiles(const ScanReport& report);

// A drive's label, or "Local Disk" when it is empty or blank.
std::string drive_label(const DriveInfo& drive);
// Whether a drive's usage bar takes the high-usage colour (above 90 %).
bool drive_usage_high(float used_fraction);

}  // namespace tidewell
