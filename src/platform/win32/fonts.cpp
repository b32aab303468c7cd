// Fonts from the Windows fonts folder, located through the system rather
// than assumed at C:\Windows\Fonts.
#include "platform/fonts.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <system_error>

#include "platform/win32/fonts_folder.hpp"

namespace tidewell::platform::win32 {
namespace {

struct FaceFile {
    const wchar_t* file;
    int index;
};

// Proportional faces of the system, used when Segoe UI is missing so that
// the window never falls back to the toolkit's small monospace font.
constexpr FaceFile PROPORTIONAL[] = {{L"segoeui.ttf", 0}, {L"arial.ttf", 0}, {L"tahoma.ttf", 0},
                                     {L"verdana.ttf", 0}, {L"micross.ttf", 0}};
constexpr FaceFile SEMIBOLD[] = {{L"seguisb.ttf", 0}};

// Faces for what Segoe UI lacks, by script: symbols and emoji, then CJK
// (simplified Chinese, Japanese, Korean, traditional Chinese), Indic, Thai
// and South-East Asian, historic scripts; older systems' faces last. In a
// collection the index picks the face made for user interfaces (YaHei UI,
// Yu Gothic UI, JhengHei UI, MS UI Gothic).
constexpr FaceFile FALLBACKS[] = {
    {L"seguisym.ttf", 0}, {L"seguiemj.ttf", 0}, {L"msyh.ttc", 1},    {L"YuGothR.ttc", 1}, {L"malgun.ttf", 0},
    {L"msjh.ttc", 1},     {L"Nirmala.ttc", 0},  {L"Nirmala.ttf", 0}, {L"LeelawUI.ttf", 0}, {L"seguihis.ttf", 0},
    {L"ebrima.ttf", 0},   {L"gadugi.ttf", 0},   {L"mmrtext.ttf", 0}, {L"himalaya.ttf", 0}, {L"monbaiti.ttf", 0},
    {L"simsun.ttc", 0},   {L"msgothic.ttc", 2}, {L"gulim.ttc", 0},   {L"mangal.ttf", 0},
};

bool is_file(const std::filesystem::path& file) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(file, ignored);
}

std::optional<FontFace> first_present(const std::filesystem::path& folder, std::span<const FaceFile> faces) {
    for (const FaceFile& face : faces) {
        if (is_file(folder / face.file)) return FontFace{folder / face.file, face.index};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> system_fonts_folder() {
    PWSTR known = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &known))) {
        std::filesystem::path folder(known);
        CoTaskMemFree(known);
        return folder;
    }
    CoTaskMemFree(known);
    wchar_t windows[MAX_PATH + 1];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return std::nullopt;
    return std::filesystem::path(std::wstring(windows, length)) / L"Fonts";
}

FontFiles font_files_in(const std::filesystem::path& folder) {
    FontFiles files;
    files.regular = first_present(folder, PROPORTIONAL);
    files.semibold = first_present(folder, SEMIBOLD);
    // Arrows and other symbols Segoe UI may lack.
    if (auto symbols = first_present(folder, std::span(FALLBACKS, 1))) files.fallbacks.push_back(*symbols);
    return files;
}

std::vector<FontFace> fallback_faces_in(const std::filesystem::path& folder) {
    std::vector<FontFace> faces;
    for (const FaceFile& face : FALLBACKS) {
        if (is_file(folder / face.file)) faces.push_back(FontFace{folder / face.file, face.index});
    }
    return faces;
}

}  // namespace tidewell::platform::win32

namespace tidewell::platform {

FontFiles find_font_files() {
    const auto folder = win32::system_fonts_folder();
    return folder ? win32::font_files_in(*folder) : FontFiles{};
}

std::vector<FontFace> find_fallback_faces(std::span<const char32_t>) {
    const auto folder = win32::system_fonts_folder();
    return folder ? win32::fallback_faces_in(*folder) : std::vector<FontFace>{};
}

}  // namespace tidewell::platform
