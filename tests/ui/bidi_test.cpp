// Right-to-left names in the order they are drawn.
#include "ui/text/bidi.hpp"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

TEST(Bidi, TellsRightToLeftTextApart) {
    const struct {
        const char* text;
        bool right_to_left;
    } cases[] = {
        {"photo.jpg", false}, {"Čeština", false}, {"отчёт", false}, {"東京", false},
        {"חשבונית", true},    {"تقرير", true},     {"a ﻻ b", true},  // a presentation form
    };
    for (const auto& c : cases) EXPECT_EQ(has_right_to_left(c.text), c.right_to_left) << c.text;
}

TEST(Bidi, ReordersForDrawingAndJoinsArabicLetters) {
    EXPECT_EQ(display_order("photo.jpg"), "photo.jpg");
    // Hebrew letters drawn right to left: the first letter ends up rightmost.
    EXPECT_EQ(display_order("אבג"), "גבא");
    // A Hebrew name with a Latin extension: the extension stays readable.
    const std::string mixed = display_order("שלום.pdf");
    EXPECT_NE(mixed.find("pdf"), std::string::npos);
    EXPECT_EQ(mixed.find("שלום"), std::string::npos);
    // Arabic letters become their joined presentation forms (U+FExx: EF BA..EF BB).
    const std::string arabic = display_order("عربي");
    EXPECT_NE(arabic, "عربي");
    EXPECT_NE(arabic.find("\xEF\xBA"), std::string::npos);
}

}  // namespace
}  // namespace tidewell
