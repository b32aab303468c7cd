/*
 * Checks how names are made printable. `visible_text` escapes control characters and keeps every
 * other byte. `quoted_text` also escapes, then cuts the result at a byte limit on a UTF-8
 * character boundary and marks the cut with an ellipsis.
 */
#include "core/visible_text.hpp"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

TEST(VisibleText, ControlCharactersAreEscapedAndEverythingElseKept) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain/name.txt", "plain/name.txt"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"\x1b[2Jclear", "\\x1b[2Jclear"},
        {"bell\a", "bell\\x07"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7f"},
        {"csi\xC2\x9B" "31m", "csi\\u009b31m"},   // the one-character CSI
        {"caf\xC3\xA9 \xE2\x86\x91 \xF0\x9F\x93\x81", "caf\xC3\xA9 \xE2\x86\x91 \xF0\x9F\x93\x81"},
        {"C:\\Users\\x", "C:\\Users\\x"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(visible_text(text), shown) << shown;
}

TEST(VisibleText, AQuotedTextIsCutOnACharacterBoundary) {
    EXPECT_EQ(quoted_text("short"), "short");
    // 31 million bytes is far above `QUOTED_TEXT_BYTES`, so the cut is certain.
    const std::string long_path(31'000'000, 'a');
    const std::string quoted = quoted_text(long_path);
    EXPECT_EQ(quoted, std::string(QUOTED_TEXT_BYTES, 'a') + "…");
    // Four two-byte letters, cut after the second: never inside one.
    EXPECT_EQ(quoted_text("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3), "\xC3\xA9\xC3\xA9…");
    // The limit counts escaped bytes: each newline becomes two bytes, so only two of the four fit
    // within 4.
    EXPECT_EQ(quoted_text("\n\n\n\n", 4), "\\n\\n…");
}

}  // namespace
}  // namespace tidewell
