/*
 * Checks conversion between `FileTime` tick counts, which start at 1601-01-01, and the UTC text
 * forms used in reports. Each case must print through `utc_timestamp` and parse back through
 * `parse_utc_timestamp` to the same tick count. The parser must refuse any text that differs from
 * the exact "YYYY-MM-DDTHH:MM:SSZ" layout or names an impossible date. `interval_text` names a gap
 * in its largest whole unit, whichever time comes first.
 */
#include "core/utc_time.hpp"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

constexpr FileTime seconds(std::uint64_t s) { return s * FILE_TIME_TICKS_PER_SECOND; }
// `UNIX_EPOCH` is the tick count of 1970-01-01, measured from tick 0 at 1601-01-01.
constexpr FileTime UNIX_EPOCH = seconds(FILE_TIME_UNIX_EPOCH_SECONDS);

TEST(UtcTime, WritesAndReadsTheReportForm) {
    struct Case {
        FileTime time;
        const char* text;
    };
    // The cases cover both epochs, 2000-02-29 (2000 is divisible by 400), the last second of a
    // year, and 2100-03-01 (2100 is a century year without a leap day).
    const Case cases[] = {
        {0, "1601-01-01T00:00:00Z"},
        {UNIX_EPOCH, "1970-01-01T00:00:00Z"},
        {UNIX_EPOCH + seconds(951782400), "2000-02-29T00:00:00Z"},   // a leap day of a 400-year
        {UNIX_EPOCH + seconds(1798761599), "2026-12-31T23:59:59Z"},
        {UNIX_EPOCH + seconds(4107542400), "2100-03-01T00:00:00Z"},  // 2100 has no leap day
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utc_timestamp(c.time), c.text);
        // Parsing the printed text must give back the same ticks, so printing and parsing agree on
        // every case.
        EXPECT_EQ(parse_utc_timestamp(c.text), std::optional<FileTime>(c.time)) << c.text;
    }
    // The fraction of a second is dropped.
    EXPECT_EQ(utc_timestamp(UNIX_EPOCH + 9'999'999), "1970-01-01T00:00:00Z");
    // Seconds are dropped, not rounded: 23:59:59 prints as 23:59.
    EXPECT_EQ(utc_minute_text(UNIX_EPOCH + seconds(1798761599)), "2026-12-31 23:59 UTC");
}

TEST(UtcTime, RefusesEverythingButTheExactForm) {
    // Each text breaks one rule: parts missing, a space or offset in place of "T" or "Z", month
    // 13, Feb 29 outside a leap year, April 31, hour 24, minute 60, a year before 1601, a
    // non-digit in the day, and a sign in the year.
    for (const char* text : {"", "2026-12-31", "2026-12-31T23:59:59", "2026-12-31 23:59:59Z", "2026-12-31T23:59:59+01:00",
                             "2026-13-01T00:00:00Z", "2026-02-29T00:00:00Z", "2100-02-29T00:00:00Z",
                             "2026-04-31T00:00:00Z", "2026-12-31T24:00:00Z", "2026-12-31T23:60:00Z",
                             "1600-12-31T23:59:59Z", "2026-12-3xT00:00:00Z", "+026-12-31T23:59:59Z"}) {
        EXPECT_FALSE(parse_utc_timestamp(text)) << text;
    }
}

TEST(UtcTime, IntervalInItsLargestWholeUnit) {
    struct Case {
        std::uint64_t seconds;
        const char* text;
    };
    // Edges on both sides of each unit: 59 s is under a minute, 3599 s is 59 minutes, and 7 days
    // plus 5 s drops the 5 s.
    const Case cases[] = {{0, "less than a minute"}, {59, "less than a minute"}, {60, "1 minute"},
                          {3599, "59 minutes"},      {3600, "1 hour"},           {86399, "23 hours"},
                          {86400, "1 day"},          {7 * 86400 + 5, "7 days"}};
    for (const Case& c : cases) {
        EXPECT_EQ(interval_text(UNIX_EPOCH, UNIX_EPOCH + seconds(c.seconds)), c.text);
        // Swapping the two times gives the same text.
        EXPECT_EQ(interval_text(UNIX_EPOCH + seconds(c.seconds), UNIX_EPOCH), c.text);
    }
}

}  // namespace
}  // namespace tidewell
