/*
 * Checks how install_fonts bakes the text styles into the Dear ImGui font atlas. Each style must
 * get its own font at its size times the scale, with the body style as the atlas's default, and a
 * font file must be held in memory once however many sizes and parts use it. FontSet::get on a
 * style that was not baked must record it in unbaked() and hand back the nearest font. Every
 * interface text must have its glyphs at every style. Each test runs in a fresh ImGui context made
 * by the Fonts fixture.
 */
#include "ui/widgets/style.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/text.hpp"
#include "core/texts.hpp"
#include "imgui.h"
#include "support/font_files.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

class Fonts : public ::testing::Test {
protected:
    // install_fonts works on GetIO().Fonts, so a context must exist; destroying it after each test
    // keeps atlases from carrying over between tests.
    Fonts() { ImGui::CreateContext(); }
    ~Fonts() override { ImGui::DestroyContext(); }
};

TEST_F(Fonts, EveryTextStyleIsBakedAtExactlyItsSizeAndNothingElse) {
    platform::FontFiles files;
    // With no font on the machine files.regular stays empty and the built-in font is baked
    // instead, so this test still runs.
    if (const auto face = testing::latin_font()) files.regular = platform::FontFace{*face};
    // With or without a font file (the built-in font), at 1 and 1.5 pixels per point.
    for (const float scale : {1.0f, 1.5f}) {
        const FontSet set = install_fonts(files, scale, nullptr);
        ASSERT_TRUE(ImGui::GetIO().Fonts->IsBuilt());
        EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, static_cast<int>(std::size(TEXT_STYLES)));
        std::set<ImFont*> distinct;
        for (const TextStyle& style : TEXT_STYLES) {
            ImFont* font = set.get(style);
            // Example: at scale 1.5 a 14-point style must come out at 21 pixels.
            EXPECT_EQ(font->FontSize, style.size * scale) << style.size;
            distinct.insert(font);
        }
        // As many distinct fonts as styles proves no two styles share one font.
        EXPECT_EQ(distinct.size(), std::size(TEXT_STYLES));
        EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0], set.get(FontFamily::proportional, 14)) << "the body is the default";
        EXPECT_TRUE(set.unbaked().empty());
    }
}

TEST_F(Fonts, AStyleThatIsNotBakedIsReportedAndDrawnWithTheNearest) {
    for (const bool installed : {true, false}) {
        // A default FontSet that installed nothing must still report the request for size 15.
        const FontSet set = installed ? install_fonts({}, 1.0f, nullptr) : FontSet{};
        ImFont* stand_in = set.get(FontFamily::proportional, 15);
        if (installed) {
            // Neither 15 nor 14.5 is a baked size, so both must resolve to the same nearest baked
            // font.
            EXPECT_EQ(stand_in, set.get(FontFamily::proportional, 14.5f));
        }
        // Semibold 15 is baked, so asking for it must leave unbaked() at one entry.
        set.get(FontFamily::semibold, 15);  // baked
        ASSERT_EQ(set.unbaked().size(), 1u);
        EXPECT_EQ(set.unbaked()[0].size, 15.0f);
        EXPECT_EQ(set.unbaked()[0].family, FontFamily::proportional);
    }
}

TEST_F(Fonts, EachFileIsInMemoryOnceWhateverTheNumberOfSizesAndParts) {
    const auto face = testing::latin_font();
    if (!face) GTEST_SKIP() << "no TrueType font on this machine";
    platform::FontFiles files;
    files.regular = platform::FontFace{*face};
    files.semibold = platform::FontFace{*face};
    // A fallback file that does not exist must not stop installing, and it adds no data to the
    // atlas.
    files.fallbacks = {platform::FontFace{*face}, platform::FontFace{"missing-fallback.ttf"}};
    const FontSet set = install_fonts(files, 1.0f, nullptr);

    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ASSERT_TRUE(atlas.IsBuilt());
    std::set<const void*> copies;
    for (const ImFontConfig& config : atlas.ConfigData) copies.insert(config.FontData);
    // Over 40 configs shows the file was merged for many sizes and parts, which is what makes the
    // single-copy check meaningful.
    EXPECT_GT(atlas.ConfigData.Size, 40);
    // One copy of the file, though it plays three parts at every size.
    EXPECT_EQ(copies.size(), 1u);
    EXPECT_EQ(set.get(FontFamily::semibold, 22)->FontSize, 22.0f);
}

// The interface's own texts, in both builds' words, have a glyph at every
// style, so none of them is drawn with a replacement box.
TEST_F(Fonts, EveryTextOfTheInterfaceHasItsGlyphsAtEveryStyle) {
    const auto face = testing::latin_font();
    if (!face) GTEST_SKIP() << "no TrueType font on this machine";
    platform::FontFiles files;
    files.regular = platform::FontFace{*face};
    const FontSet set = install_fonts(files, 1.0f, nullptr);
    for (const TextRow& row : TEXT_TABLE) {
        // Every row is checked in both builds' words: its windows text and what linux_text gives
        // for it.
        for (const std::string_view text : {row.windows, linux_text(row)}) {
            for (const char16_t c : utf8_to_utf16(text)) {
                if (c == u'\n') continue;  // a line break, not a glyph (the command line's usage)
                for (const TextStyle& style : TEXT_STYLES) {
                    // FindGlyphNoFallback returns null for a missing glyph instead of the
                    // replacement, so a gap shows as a failure naming the code point.
                    EXPECT_NE(set.get(style)->FindGlyphNoFallback(c), nullptr)
                        << "U+" << std::hex << static_cast<unsigned>(c) << " of: " << text;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tidewell
