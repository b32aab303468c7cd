#include "ui/style.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "imgui.h"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// A TrueType face this machine has; the tests need a real one.
std::optional<fs::path> some_font_file() {
    for (const char* candidate : {"C:\\Windows\\Fonts\\segoeui.ttf", "Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans.ttf",
                                  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
        std::error_code ignored;
        if (fs::is_regular_file(candidate, ignored)) return fs::path(candidate);
    }
    return std::nullopt;
}

class Fonts : public ::testing::Test {
protected:
    Fonts() { ImGui::CreateContext(); }
    ~Fonts() override { ImGui::DestroyContext(); }
};

TEST_F(Fonts, EachFileIsInMemoryOnceWhateverTheNumberOfSizes) {
    const auto face = some_font_file();
    if (!face) GTEST_SKIP() << "no TrueType font on this machine";
    platform::FontFiles files;
    files.regular = *face;
    files.semibold = *face;
    files.fallbacks = {*face, "missing-fallback.ttf"};
    const FontSet set = install_fonts(files);

    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ASSERT_TRUE(atlas.IsBuilt());
    std::set<const void*> copies;
    for (const ImFontConfig& config : atlas.ConfigData) copies.insert(config.FontData);
    EXPECT_GT(atlas.ConfigData.Size, 30);
    // One copy for each part the file plays (regular, semibold, fallback),
    // not one for each of the 80 faces and sizes.
    EXPECT_EQ(copies.size(), 3u);
    EXPECT_EQ(set.get(FontFamily::proportional, 14)->FontSize, 14.0f);
    EXPECT_EQ(set.get(FontFamily::semibold, 22)->FontSize, 22.0f);
}

TEST_F(Fonts, AScaleRasterisesTheSameSizesInPointsAtMorePixels) {
    platform::FontFiles files;
    if (const auto face = some_font_file()) files.regular = *face;
    const FontSet set = install_fonts(files, 1.5f);
    // With or without a font file (the built-in font), sizes stay the views' sizes in points.
    EXPECT_EQ(set.get(FontFamily::proportional, 14)->FontSize, 21.0f);
    EXPECT_EQ(set.get(FontFamily::semibold, 30)->FontSize, 45.0f);
    EXPECT_EQ(set.get(FontFamily::proportional, 12)->FontSize, 18.0f);
}

}  // namespace
}  // namespace tidewell
