// File times as UTC calendar text, without asking the system for a time
// zone: "2026-12-09T14:03:00Z" in reports, "2026-12-09 14:03 UTC" for people.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/file_info.hpp"

namespace tidewell {

struct UtcTime {
    int year = 1601;
    unsigned month = 1;   // 1..12
    unsigned day = 1;     // 1..31
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
};

UtcTime utc_time_from(FileTime time);

// "YYYY-MM-DDTHH:MM:SSZ", whole seconds (the fraction is dropped).
std::string utc_timestamp(FileTime time);

// Reads exactly the form utc_timestamp writes, for dates from 1601 to 9999;
// anything else (other separators, a time zone offset, 24:00, February 30)
// is none.
std::optional<FileTime> parse_utc_timestamp(std::string_view text);

// "YYYY-MM-DD HH:MM UTC".
std::string utc_minute_text(FileTime time);

// The time between two file times in its largest whole unit: "less than a
// minute", "1 minute", "5 hours", "7 days"; the order does not matter.
std::string interval_text(FileTime a, FileTime b);

}  // namespace tidewell
