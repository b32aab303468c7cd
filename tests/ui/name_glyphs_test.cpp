// Names in every script: the characters a report uses are baked, with real
// glyphs from whichever face has them, at the sizes that draw names only.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/channel.hpp"
#include "core/text.hpp"
#include "imgui.h"
#include "support/fixture.hpp"
#include "support/font_files.hpp"
#include "support/ui_harness.hpp"
#include "ui/text/font_coverage.hpp"
#include "ui/text/report_characters.hpp"
#include "ui/widgets/style.hpp"
#ifdef _WIN32
#include "platform/win32/fonts_folder.hpp"
#else
#include <fontconfig/fontconfig.h>
#endif

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// One name in each script; the emoji lie beyond the Basic Multilingual Plane.
const std::vector<std::string> SCRIPT_NAMES = {
    "Отчёт за год.pdf", "Αρχείο.txt",        "报告文件.docx", "写真フォルダ.jpg", "사진 모음.png",
    "ملف المشروع.zip",  "קובץ חדש.txt",      "दस्तावेज़.odt",  "party 🎉😀.mp4",
};

FileEntry file_at(const std::string& utf8) {
    FileEntry file;
    file.path = path_from_utf8(utf8);
    file.bytes = 100;
    file.can_recycle = true;
    return file;
}

std::vector<char32_t> characters_of(const std::vector<std::string>& texts) {
    CharacterCollector collector(100000);
    for (const std::string& text : texts) collector.add(text);
    return collector.characters();
}

TEST(CharacterCollector, KeepsOnlyCharactersBeyondTheFixedSetOnceInTheOrderFirstSeen) {
    struct Case {
        std::vector<std::string> texts;
        std::size_t limit;
        std::u32string expected;
    };
    const Case cases[] = {
        {{"café – ↑ résumé.txt", "Ĳssel"}, 10, U""},  // Latin, punctuation and arrows: always baked
        {{"Жизнь", "жЖ", "Ж中"}, 10, U"Жизньж中"},
        {{"ab🎉c", "\xff\xfe broken"}, 10, U"🎉"},  // beyond the BMP; malformed bytes add nothing
        {{"一二三四", "五"}, 3, U"一二三"},           // the bound keeps the first seen
    };
    for (const Case& c : cases) {
        CharacterCollector collector(c.limit);
        for (const std::string& text : c.texts) collector.add(text);
        EXPECT_EQ(std::u32string(collector.characters().begin(), collector.characters().end()), c.expected)
            << c.texts[0];
    }
}

TEST(CharacterCollector, TheLocationDrivesAndLargestFilesComeBeforeTheTemporaryFiles) {
    ScanReport report;
    report.root = path_from_utf8("/Ա");
    report.folders.push_back(FolderEntry{path_from_utf8("/Ա/Բ")});
    report.largest_files.push_back(file_at("/Ա/Գ.txt"));
    report.temporary_files.push_back(file_at("/tmp/Դ.txt"));
    const std::vector<DriveInfo> drives{DriveInfo{"Ե", path_from_utf8("/Զ")}};
    EXPECT_EQ(window_characters(&report, path_from_utf8("/Է"), drives, 100), (std::vector<char32_t>{U'Է', U'Ե', U'Զ', U'Ա', U'Բ', U'Գ', U'Դ'}));
    EXPECT_EQ(window_characters(&report, path_from_utf8("/Է"), drives, 4), (std::vector<char32_t>{U'Է', U'Ե', U'Զ', U'Ա'}));
    EXPECT_EQ(window_characters(nullptr, "/", {}, 100), std::vector<char32_t>{});
}

TEST(FaceCoverage, ReadsTheChosenFaceOfACollection) {
    const auto latin = testing::latin_font();
    const auto cjk = testing::cjk_font();
    if (!latin || !cjk) GTEST_SKIP() << "needs DejaVu Sans and Droid Sans Fallback";
    const std::vector<char> collection = testing::make_collection({*latin, *cjk});
    const FaceCoverage first(collection, 0), second(collection, 1), third(collection, 2);
    ASSERT_TRUE(first.valid());
    ASSERT_TRUE(second.valid());
    EXPECT_TRUE(first.has(U'Ж'));
    EXPECT_FALSE(first.has(U'中'));
    EXPECT_TRUE(second.has(U'中'));
    EXPECT_TRUE(second.has(U'フ'));
    EXPECT_FALSE(third.valid());
    EXPECT_FALSE(third.has(U'A'));
    const std::vector<char> garbage(200, 'x');
    EXPECT_FALSE(FaceCoverage(garbage, 0).valid());
}

// The App with real faces, a report arriving through its channel.
class NameGlyphs : public testing::UiTest {
protected:
    void open(const platform::FontFiles& files, FallbackFinder finder) {
        app_ = std::make_unique<App>(std::make_unique<testing::FakeServices>(desktop), install_fonts(files, 1.0f, finder));
    }

    void receive_report(const std::vector<std::string>& names) {
        auto [sender, receiver] = make_channel<ScanMessage>();
        app().scan_job = ScanJob{std::move(receiver), ScanProgress{}, "/data", desktop.now, CancelFlag{}, false, false};
        ScanReport report;
        report.root = "/data";
        for (const std::string& name : names) {
            report.largest_files.push_back(file_at("/data/" + name));
        }
        sender.send(ScanMessage{ScanMessage::Finished{std::move(report)}});
        frame();
        ASSERT_TRUE(app().report);
    }

    // Every character some face covers has a real glyph at each size that
    // draws names, and no other size carries it.
    template <class Covered>
    void expect_glyphs(const std::vector<std::string>& names, Covered covered) {
        const std::vector<char32_t> wanted = characters_of(names);
        int covered_count = 0;
        for (const char32_t c : wanted) {
            if (!covered(c)) continue;
            ++covered_count;
            for (const TextStyle& style : TEXT_STYLES) {
                const bool has = app().fonts().get(style)->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
                EXPECT_EQ(has, style.names) << "U+" << std::hex << static_cast<unsigned>(c) << " at " << std::dec
                                            << style.size;
            }
        }
        EXPECT_GT(covered_count, 20) << "too few characters covered to show anything";
    }
};

TEST_F(NameGlyphs, AReportsCharactersAreBakedFromTheFacesThatHaveThem) {
    const auto latin = testing::latin_font();
    const auto cjk = testing::cjk_font();
    const auto symbols = testing::symbol_font();
    if (!latin || !cjk || !symbols) GTEST_SKIP() << "needs DejaVu Sans, Droid Sans Fallback and Symbola";
    // A fonts folder named as on Windows: the symbol face, and the CJK face
    // second in a collection (the index the Windows table gives it).
    testing::TempTree fonts;
    fs::copy_file(*symbols, fonts / "seguisym.ttf");
    {
        const std::vector<char> bytes = testing::make_collection({*latin, *cjk});
        std::ofstream(fonts / "msyh.ttc", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
#ifdef _WIN32
    const std::vector<platform::FontFace> folder = platform::win32::fallback_faces_in(fonts.root());
    ASSERT_EQ(folder.size(), 2u);
#else
    const std::vector<platform::FontFace> folder{{fonts / "seguisym.ttf", 0}, {fonts / "msyh.ttc", 1}};
#endif
    std::vector<std::vector<char32_t>> asked;
    open(platform::FontFiles{platform::FontFace{*latin}, std::nullopt, {}}, [&](std::span<const char32_t> missing) {
        asked.emplace_back(missing.begin(), missing.end());
        return folder;
    });
    frame();
    EXPECT_FALSE(app().refresh_fonts(1.0f)) << "nothing beyond the fixed set yet";

    receive_report(SCRIPT_NAMES);
    ASSERT_TRUE(app().refresh_fonts(1.0f));
    frame();
    const std::vector<std::vector<char>> faces{testing::read_bytes(*latin), testing::read_bytes(*cjk),
                                               testing::read_bytes(*symbols)};
    expect_glyphs(SCRIPT_NAMES, [&](char32_t c) {
        return std::any_of(faces.begin(), faces.end(), [&](const std::vector<char>& face) { return FaceCoverage(face, 0).has(c); });
    });
    // Only what the regular face lacks is looked for elsewhere.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(std::count(asked.back().begin(), asked.back().end(), U'Ж'), 0);
    EXPECT_EQ(std::count(asked.back().begin(), asked.back().end(), U'报'), 1);
    // The same characters again: no rebuild.
    receive_report(SCRIPT_NAMES);
    EXPECT_FALSE(app().refresh_fonts(1.0f));
}

#ifndef _WIN32
// Whether any installed face has the character, asked of fontconfig directly.
bool installed_face_covers(char32_t c) {
    FcCharSet* set = FcCharSetCreate();
    FcCharSetAddChar(set, c);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddCharSet(pattern, FC_CHARSET, set);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* found = FcFontList(nullptr, pattern, objects);
    const bool covered = found != nullptr && found->nfont > 0;
    if (found) FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcCharSetDestroy(set);
    return covered;
}

TEST_F(NameGlyphs, TheInstalledFacesThatFontconfigFindsCoverEveryName) {
    open(platform::find_font_files(), platform::find_fallback_faces);
    receive_report(SCRIPT_NAMES);
    ASSERT_TRUE(app().refresh_fonts(1.0f));
    frame();
    expect_glyphs(SCRIPT_NAMES, installed_face_covers);
}
#endif

TEST_F(NameGlyphs, MergedScriptsStandAsTallAsTheLatinBesideThem) {
    const auto latin = testing::interface_font();
    const auto cjk = testing::cjk_font();
    if (!latin || !cjk) GTEST_SKIP() << "needs Open Sans and Droid Sans Fallback";
    // Droid Sans Fallback has no Hangul: Korean comes from a face with Latin
    // letters of its own, where installed.
    std::vector<platform::FontFace> folder{{*cjk, 0}};
    const auto korean = testing::korean_font();
    if (korean) folder.push_back({*korean, 0});
    FontSet set(platform::FontFiles{platform::FontFace{*latin}, std::nullopt, {}}, [&](auto) { return folder; });
    set.need_characters({U'中', U'報', U'写', U'フ', U'한', U'사'});
    set.build(2.0f);
    for (const float size : {12.0f, 14.0f}) {
        const ImFont* font = set.get(FontFamily::proportional, size);
        const ImFontGlyph* d = font->FindGlyphNoFallback(U'd');
        ASSERT_NE(d, nullptr);
        // A glyph's box is placed from the line's top; the baseline lies at the ascent.
        const float ascender = font->Ascent - d->Y0;
        for (const char32_t c : {U'中', U'報', U'写', U'한', U'사'}) {
            if (!korean && c >= 0xAC00) continue;
            const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(c));
            ASSERT_NE(glyph, nullptr) << "U+" << std::hex << static_cast<unsigned>(c);
            // Unmatched, 中 stood 25 % taller than "d" and 한 over 30 %.
            EXPECT_NEAR(glyph->Y1 - glyph->Y0, ascender, ascender * 0.08f)
                << "U+" << std::hex << static_cast<unsigned>(c) << " at " << std::dec << size;
            // On the Latin baseline: the ideograph's foot no lower than the descenders' ("p").
            EXPECT_LE(glyph->Y1, font->FindGlyphNoFallback(U'p')->Y1 + 1);
        }
    }
}

TEST_F(NameGlyphs, TheAtlasStaysWithinItsBound) {
    const auto latin = testing::latin_font();
    const auto cjk = testing::cjk_font();
    if (!latin || !cjk) GTEST_SKIP() << "needs DejaVu Sans and Droid Sans Fallback";
    const std::vector<platform::FontFace> folder{{*cjk, 0}};
    FontSet set(platform::FontFiles{platform::FontFace{*latin}, std::nullopt, {}}, [&](auto) { return folder; });
    std::vector<char32_t> many;
    for (char32_t c = 0x4E00; c < 0x4E00 + MAX_NAME_CHARACTERS + 500; ++c) many.push_back(c);
    set.need_characters(many);
    // At three pixels a point every one of them would not fit: the most
    // prominent (first) are kept.
    set.build(3.0f);
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    EXPECT_LE(atlas.TexWidth, MAX_ATLAS_SIDE);
    EXPECT_LE(atlas.TexHeight, MAX_ATLAS_SIDE);
    ASSERT_FALSE(set.baked_characters().empty());
    EXPECT_LT(set.baked_characters().size(), MAX_NAME_CHARACTERS);
    EXPECT_EQ(set.baked_characters().front(), 0x4E00u);
    EXPECT_NE(set.get(FontFamily::proportional, 14)->FindGlyphNoFallback(0x4E00), nullptr);
    EXPECT_EQ(set.get(FontFamily::proportional, 14)->FindGlyphNoFallback(0x4E00 + MAX_NAME_CHARACTERS - 1), nullptr);
}

}  // namespace
}  // namespace tidewell
