/*
 * Checks the text helpers behind the panels: grouped counts, ages relative to a given now, two
 * percent styles, singular or plural phrases, display paths, progress and result headlines, stat
 * tiles and drive labels. Most tests run a table of inputs against the exact strings expected,
 * with cases placed on each boundary. The tile tests build a ScanReport or ScanProgress by hand
 * and compare whole tile lists, order included.
 */
#include "ui/text/format.hpp"

#include <gtest/gtest.h>

#include "scanner/format_size.hpp"

#include "support/fixture.hpp"
#include "ui/window/views.hpp"

namespace tidewell {
namespace {

TEST(FormatCount, GroupsThousands) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1000000, "1,000,000"}, {UINT64_MAX, "18,446,744,073,709,551,615"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(format_count(n), text);
}

TEST(FormatAge, UsesTheThresholds) {
    // FileTime counts 100-nanosecond ticks, so the lambda multiplies seconds by 10,000,000; one
    // hour back is 36,000,000,000 ticks before now.
    const FileTime now = 200'000'000'000'000'000ULL;
    const auto ago = [&](std::int64_t seconds) {
        return format_age(now - static_cast<FileTime>(seconds * 10'000'000LL), now);
    };
    // Each threshold is tested at its last second below and its first second on it: 3600 is one
    // hour, 86400 one day, 172800 two days, 5184000 sixty days (where months start) and 63072000
    // is 730 days (where years start).
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "Within the hour"},       {3599, "Within the hour"},    {3600, "1 h ago"},
        {86399, "23 h ago"},          {86400, "Yesterday"},         {172799, "Yesterday"},
        {172800, "2 days ago"},       {5183999, "59 days ago"},     {5184000, "2 months ago"},
        {63071999, "24 months ago"},  {63072000, "2 years ago"},
    };
    for (const auto& [age, text] : cases) EXPECT_EQ(ago(age), text) << age;
    // An age of minus one second, a time after now, shows a dash, as a missing time does.
    EXPECT_EQ(ago(-1), "—");
    EXPECT_EQ(format_age(std::nullopt, now), "—");
}

TEST(FormatPercent, TwoStyles) {
    EXPECT_EQ(format_percent(0.125f, PercentStyle::share_of_scan), "12.5% of scan");
    EXPECT_EQ(format_percent(0.73f, PercentStyle::drive_usage), "73% used");
    EXPECT_EQ(format_percent(0.0f, PercentStyle::share_of_scan), "0.0% of scan");
    // A share above nothing never reads as nothing.
    EXPECT_EQ(format_percent(0.0004f, PercentStyle::share_of_scan), "< 0.1% of scan");
    EXPECT_EQ(format_share(0.0006f), "0.1%");
    // A zero whole gives a share of zero instead of dividing by zero, and a part larger than the
    // whole is held at 1.
    EXPECT_EQ(share_of(5, 0), 0.0f);
    EXPECT_EQ(share_of(7, 5), 1.0f);
}

TEST(CountPhrase, OneOrManyWithSeparators) {
    EXPECT_EQ(count_phrase(1, TextId::file_one, TextId::file_many), "1 file");
    EXPECT_EQ(count_phrase(0, TextId::file_one, TextId::file_many), "0 files");
    EXPECT_EQ(count_phrase(3000, TextId::item_one, TextId::item_many), "3,000 items");
}

TEST(DisplayPath, DropsTheVerbatimPrefix) {
    EXPECT_EQ(display_path_text("\\\\?\\C:\\Users\\a\\x.txt"), "C:\\Users\\a\\x.txt");
    EXPECT_EQ(display_path_text("\\\\?\\UNC\\server\\share\\f"), "\\\\server\\share\\f");
    EXPECT_EQ(display_path_text("/home/a/x.txt"), "/home/a/x.txt");
    EXPECT_EQ(display_path_text(""), "");
    // The invalid sequence between x and y becomes U+FFFD, whose UTF-8 bytes are EF BF BD.
    EXPECT_EQ(display_path(testing::name_with_invalid_unicode("x", "y")), "x\xEF\xBF\xBDy");
}

TEST(PanelTexts, ProgressHeadlineAndElapsedTime) {
    struct Case {
        bool stopping;
        bool quick;
        std::string_view headline;
    };
    const Case cases[] = {
        {false, false, "Scanning…"},
        {false, true, "Scanning temporary files…"},
        {true, false, "Stopping — keeping what was found so far…"},
        {true, true, "Stopping — keeping what was found so far…"},
    };
    for (const Case& c : cases) EXPECT_EQ(progress_headline(c.stopping, c.quick), c.headline);

    using namespace std::chrono_literals;
    EXPECT_EQ(format_elapsed(0ms), "0s");
    // 12999 ms shows as 12s: the seconds are cut down, not rounded.
    EXPECT_EQ(format_elapsed(12999ms), "12s");  // whole seconds, no blank
    EXPECT_EQ(format_elapsed(3600s), "3600s");
}

TEST(PanelTexts, LastScanBadgeDurationAndFootnote) {
    EXPECT_EQ(scan_badge(true), "Partial — stopped early");
    EXPECT_EQ(scan_badge(false), "Complete");
    const std::pair<double, const char*> durations[] = {
        {0.0, "0.0 s"}, {0.04, "0.0 s"}, {12.34, "12.3 s"}, {59.96, "60.0 s"}, {3600.0, "3600.0 s"}};
    for (const auto& [seconds, text] : durations) EXPECT_EQ(format_duration(seconds), text) << seconds;
    // With nothing skipped there is no footnote at all; any skipped entry brings the full
    // sentence.
    EXPECT_FALSE(skipped_footnote(0));
    EXPECT_EQ(skipped_footnote(1), "Protected, inaccessible, linked and cloud entries are skipped and excluded from "
                                   "these logical file totals.");
}

TEST(PanelTexts, SummaryTilesInOrderWithTheSkippedTileAtZero) {
    ScanReport report;
    // The fields, as progress_tiles also shows, run path, files scanned, bytes found, skipped
    // entries.
    report.totals = ScanProgress{"", 1234, 2048, 0};
    report.seconds = 0.04;
    // UINT64_MAX plus 5 would wrap to 4; the tile expects format_size(UINT64_MAX), so the
    // temporary total stops at the maximum.
    for (const std::uint64_t bytes : {UINT64_MAX, std::uint64_t{5}}) {
        FileEntry entry;
        entry.bytes = bytes;
        report.temporary_files.push_back(entry);
    }
    const std::vector<StatTile> expected = {{"Files scanned", "1,234"},
                                            {"Total size", format_size(2048)},
                                            {"Old temporary files", "2 · " + format_size(UINT64_MAX)},
                                            {"Skipped", "0"},
                                            {"Duration", "0.0 s"}};
    EXPECT_EQ(summary_tiles(report), expected);
    // Where the scan read the space on disk, it stands beside the total.
    report.allocation_known = true;
    report.totals.allocated_bytes = 8192;
    std::vector<StatTile> with_on_disk = expected;
    // The On disk tile goes at index 2, just after Total size.
    with_on_disk.insert(with_on_disk.begin() + 2, StatTile{"On disk", format_size(8192)});
    EXPECT_EQ(summary_tiles(report), with_on_disk);
    EXPECT_EQ(progress_tiles(ScanProgress{"/x", 1000, 0, 7}),
              (std::vector<StatTile>{{"Files scanned", "1,000"}, {"Size found", format_size(0)}, {"Skipped entries", "7"}}));
}

TEST(PanelTexts, DriveLabelAndHighUsage) {
    const std::pair<std::string, std::string> labels[] = {
        {"", "Local Disk"}, {"   ", "Local Disk"}, {"\t", "Local Disk"}, {"Data", "Data"}, {" Data ", " Data "}};
    for (const auto& [name, shown] : labels) EXPECT_EQ(drive_label(DriveInfo{name, "/", 1, 0}), shown) << name;

    struct Usage {
        std::uint64_t total;
        std::uint64_t free;
        bool high;
    };
    // Used shares are 90%, 90.1%, 90.01%, 100% and, with free above total, none; so high starts
    // just past 90% used.
    const Usage usages[] = {{10, 1, false}, {1000, 99, true}, {10000, 999, true}, {10, 0, true}, {10, 20, false}};
    for (const Usage& u : usages) {
        EXPECT_EQ(drive_usage_high(drive_used_fraction(DriveInfo{"", "/", u.total, u.free})), u.high)
            << u.total << " " << u.free;
    }
}

}  // namespace
}  // namespace tidewell
