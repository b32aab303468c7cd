#include "ui/format.hpp"

#include <gtest/gtest.h>

#include "support/fixture.hpp"

namespace tidewell {
namespace {

TEST(FormatCount, GroupsThousands) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1000000, "1,000,000"}, {UINT64_MAX, "18,446,744,073,709,551,615"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(format_count(n), text);
}

TEST(FormatAge, UsesTheThresholds) {
    const FileTime now = 200'000'000'000'000'000ULL;
    const auto ago = [&](std::int64_t seconds) {
        return format_age(now - static_cast<FileTime>(seconds * 10'000'000LL), now);
    };
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "Within the hour"},       {3599, "Within the hour"},    {3600, "1 h ago"},
        {86399, "23 h ago"},          {86400, "Yesterday"},         {172799, "Yesterday"},
        {172800, "2 days ago"},       {5183999, "59 days ago"},     {5184000, "2 months ago"},
        {63071999, "24 months ago"},  {63072000, "2 years ago"},
    };
    for (const auto& [age, text] : cases) EXPECT_EQ(ago(age), text) << age;
    EXPECT_EQ(ago(-1), "—");
    EXPECT_EQ(format_age(std::nullopt, now), "—");
}

TEST(FormatPercent, TwoStyles) {
    EXPECT_EQ(format_percent(0.125f, PercentStyle::share_of_scan), "12.5% of scan");
    EXPECT_EQ(format_percent(0.73f, PercentStyle::drive_usage), "73% used");
    EXPECT_EQ(format_percent(0.0f, PercentStyle::share_of_scan), "0.0% of scan");
}

TEST(DisplayPath, DropsTheVerbatimPrefix) {
    EXPECT_EQ(display_path_text("\\\\?\\C:\\Users\\a\\x.txt"), "C:\\Users\\a\\x.txt");
    EXPECT_EQ(display_path_text("\\\\?\\UNC\\server\\share\\f"), "\\\\server\\share\\f");
    EXPECT_EQ(display_path_text("/home/a/x.txt"), "/home/a/x.txt");
    EXPECT_EQ(display_path_text(""), "");
    EXPECT_EQ(display_path(testing::name_with_invalid_unicode("x", "y")), "x\xEF\xBF\xBDy");
}

}  // namespace
}  // namespace tidewell
