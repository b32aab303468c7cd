#include "core/text.hpp"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

TEST(LossyUtf8, ReplacesEachMaximalInvalidSubpartOnce) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                        // truncated three-byte sequence
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // overlong
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},            // outside the BMP
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lossy_utf8(c.input), c.expected) << c.input;
        EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected) << c.input;
    }
}

// Names are read eight bytes at a time: a byte of its top bit set is found
// at every place of a word and of the tail after the last whole word.
TEST(IsAscii, FindsANonAsciiByteAtEveryPlace) {
    for (std::size_t length = 0; length <= 20; ++length) {
        const std::string plain(length, 'a');
        EXPECT_TRUE(is_ascii(plain)) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string text = plain;
            text[at] = '\x80';
            EXPECT_FALSE(is_ascii(text)) << length << " " << at;
            text[at] = '\xFF';
            EXPECT_FALSE(is_ascii(text)) << length << " " << at;
        }
    }
    EXPECT_TRUE(is_ascii(std::string_view("\x7F\x01 ~", 4)));
}

TEST(LossyUtf16, ReplacesUnpairedSurrogates) {
    EXPECT_EQ(lossy_utf8(std::u16string(u"a\xD83D\xDE00z")), "a\xF0\x9F\x98\x80z");
    EXPECT_EQ(lossy_utf8(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(lossy_utf8(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
    EXPECT_FALSE(is_valid_utf16(std::u16string{u'x', char16_t(0xD800)}));
    EXPECT_TRUE(is_valid_utf16(u"\xD83D\xDE00"));
    EXPECT_EQ(utf8_to_utf16("\xC3\xA9\xF0\x9F\x98\x80"), std::u16string(u"\x00E9\xD83D\xDE00"));
}

TEST(ToLower, UsesTheFullUnicodeMapping) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"C:\\WINDOWS", "c:\\windows"},
        {"\xC3\x84RGER", "\xC3\xA4rger"},                    // Ä
        {"\xC4\xB0", "i\xCC\x87"},                          // İ → i + combining dot above
        {"\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82"},            // ΟΣ: final sigma
        {"\xCE\xA3\xCE\x9F", "\xCF\x83\xCE\xBF"},            // ΣΟ: sigma not final
        {"\xCE\x9F\xCE\xA3.txt", "\xCE\xBF\xCF\x83.txt"},    // "." is passed over and a letter follows
        {"\xCE\x9F\xCE\xA3 x", "\xCE\xBF\xCF\x82 x"},       // a space ends the word
        {"\xCE\xA3", "\xCF\x83"},                           // a lone sigma is not word-final
        {"\xE2\x84\xAA", "k"},                              // Kelvin sign
    };
    for (const Case& c : cases) EXPECT_EQ(to_lower(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace tidewell
