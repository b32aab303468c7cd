#include "core/utc_time.hpp"

#include <cstdio>

#include "core/texts.hpp"

namespace tidewell {
namespace {

constexpr std::int64_t SECONDS_PER_DAY = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date, and back
// (H. Hinnant's civil calendar algorithms).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

UtcTime civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    UtcTime t;
    t.day = doy - (153 * mp + 2) / 5 + 1;
    t.month = mp < 10 ? mp + 3 : mp - 9;
    t.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (t.month <= 2));
    return t;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned days_in_month(int year, unsigned month) {
    constexpr unsigned DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : DAYS[month - 1];
}

// Reads `count` decimal digits at `at`.
std::optional<unsigned> digits(std::string_view text, std::size_t at, std::size_t count) {
    unsigned value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
}

}  // namespace

UtcTime utc_time_from(FileTime time) {
    const auto seconds = static_cast<std::int64_t>(time / FILE_TIME_TICKS_PER_SECOND) -
                         static_cast<std::int64_t>(FILE_TIME_UNIX_EPOCH_SECONDS);
    std::int64_t days = seconds / SECONDS_PER_DAY;
    std::int64_t rest = seconds % SECONDS_PER_DAY;
    if (rest < 0) {
        rest += SECONDS_PER_DAY;
        --days;
    }
    UtcTime t = civil_from_days(days);
    t.hour = static_cast<unsigned>(rest / 3600);
    t.minute = static_cast<unsigned>(rest / 60 % 60);
    t.second = static_cast<unsigned>(rest % 60);
    return t;
}

std::string utc_timestamp(FileTime time) {
    const UtcTime t = utc_time_from(time);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02u:%02u:%02uZ", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buffer;
}

std::string utc_minute_text(FileTime time) {
    const UtcTime t = utc_time_from(time);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02u:%02u UTC", t.year, t.month, t.day, t.hour, t.minute);
    return buffer;
}

std::optional<FileTime> parse_utc_timestamp(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    if (*year < 1601 || *month < 1 || *month > 12 || *day < 1 ||
        *day > days_in_month(static_cast<int>(*year), *month) || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    const std::int64_t unix_seconds = days_from_civil(*year, *month, *day) * SECONDS_PER_DAY + *hour * 3600 +
                                      *minute * 60 + *second;
    const auto since_1601 = static_cast<std::uint64_t>(unix_seconds + static_cast<std::int64_t>(FILE_TIME_UNIX_EPOCH_SECONDS));
    return since_1601 * FILE_TIME_TICKS_PER_SECOND;
}

std::string interval_text(FileTime a, FileTime b) {
    const std::uint64_t seconds = (a > b ? a - b : b - a) / FILE_TIME_TICKS_PER_SECOND;
    const auto count = [](std::uint64_t n, TextId one, TextId many) { return fill(n == 1 ? one : many, {std::to_string(n)}); };
    if (seconds < 60) return std::string(tr(TextId::less_than_a_minute));
    if (seconds < 3600) return count(seconds / 60, TextId::minute_one, TextId::minute_many);
    if (seconds < 86400) return count(seconds / 3600, TextId::hour_one, TextId::hour_many);
    return count(seconds / 86400, TextId::day_one, TextId::day_many);
}

}  // namespace tidewell
