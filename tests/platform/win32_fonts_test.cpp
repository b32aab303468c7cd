// The Windows fonts folder comes from the system, and the faces are chosen
// from it by file: Segoe UI, a proportional face in its place, and the
// script faces in their order with their index inside collections.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>

#include "platform/win32/fonts_folder.hpp"
#include "support/fixture.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using platform::FontFace;

// Lowers each wchar_t on its own with std::towlower, so two folder paths compare equal whatever
// capitals the system used.
std::wstring lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

TEST(FontsFolder, IsTheSystemsOwnFolder) {
    const auto folder = platform::win32::system_fonts_folder();
    ASSERT_TRUE(folder);
    // MAX_PATH + 1 leaves room for the terminating null, and the length returned on success leaves
    // it out, so the wstring built from (windows, length) has no trailing null.
    wchar_t windows[MAX_PATH + 1];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH + 1);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(lower(folder->wstring()), lower((fs::path(std::wstring(windows, length)) / L"Fonts").wstring()));
}

// Each case fills an empty temp folder with 10-byte files of the listed names, then checks which
// file font_files_in puts in each slot, always with face index 0.
TEST(FontsFolder, TakesSegoeUiElseAnotherProportionalFace) {
    struct Case {
        std::vector<const wchar_t*> present;
        const wchar_t* regular;  // null: none
        const wchar_t* semibold;
        const wchar_t* symbols;
    };
    // In the second case tahoma and arial are both present and arial is expected as the regular
    // face, with no semibold or symbols face taken.
    const Case cases[] = {
        {{L"segoeui.ttf", L"seguisb.ttf", L"seguisym.ttf", L"arial.ttf"}, L"segoeui.ttf", L"seguisb.ttf", L"seguisym.ttf"},
        {{L"tahoma.ttf", L"arial.ttf"}, L"arial.ttf", nullptr, nullptr},
        {{L"micross.ttf", L"seguisb.ttf"}, L"micross.ttf", L"seguisb.ttf", nullptr},
        {{L"cour.ttf"}, nullptr, nullptr, nullptr},  // monospace only: the built-in font then
    };
    for (const Case& c : cases) {
        testing::TempTree folder;
        for (const wchar_t* file : c.present) folder.file(file, 10);
        const platform::FontFiles files = platform::win32::font_files_in(folder.root());
        const auto expect = [&](const std::optional<FontFace>& got, const wchar_t* want) {
            if (want == nullptr) {
                // gtest evaluates the streamed message only when the expectation fails, which is
                // when got holds a face, so got->file is read only then.
                EXPECT_FALSE(got) << got->file;
            } else {
                EXPECT_EQ(got, (FontFace{folder / want, 0}));
            }
        };
        SCOPED_TRACE(::testing::Message() << c.present.size() << " files, first " << fs::path(c.present[0]));
        expect(files.regular, c.regular);
        expect(files.semibold, c.semibold);
        // Only the first fallback face is compared, as the symbols face; an empty fallback list
        // counts as no face.
        expect(files.fallbacks.empty() ? std::nullopt : std::optional(files.fallbacks[0]), c.symbols);
    }
}

TEST(FontsFolder, ScriptFacesComeInOrderWithTheirIndexInACollection) {
    testing::TempTree folder;
    for (const wchar_t* file : {L"malgun.ttf", L"msyh.ttc", L"seguisym.ttf", L"unrelated.ttf"}) folder.file(file, 10);
    // The expected order is not the order the files were made in, and unrelated.ttf is left out;
    // msyh.ttc is a collection and is expected with face index 1.
    EXPECT_EQ(platform::win32::fallback_faces_in(folder.root()),
              (std::vector<FontFace>{{folder / L"seguisym.ttf", 0}, {folder / L"msyh.ttc", 1}, {folder / L"malgun.ttf", 0}}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(platform::win32::fallback_faces_in(folder / L"missing").empty());
}

}  // namespace
}  // namespace tidewell
