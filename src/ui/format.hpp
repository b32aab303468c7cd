// How the window shows counts, ages, percentages and paths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/file_info.hpp"

namespace tidewell {

// 1234567 → "1,234,567".
std::string format_count(std::uint64_t n);

// A relative age such as "3 h ago" or "Yesterday"; "—" when unknown or in
// the future. `now` is the current time as a file time.
std::string format_age(std::optional<FileTime> modified, FileTime now);
std::string format_age(std::optional<FileTime> modified);

enum class PercentStyle { share_of_scan, drive_usage };
std::string format_percent(float fraction, PercentStyle style);

// The path as people know it: without the verbatim prefix; "\\?\UNC\"
// becomes "\\".
std::string display_path(const std::filesystem::path& path);
std::string display_path_text(std::string text);

}  // namespace tidewell
