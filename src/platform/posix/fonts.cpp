// The window's faces through fontconfig: the best match for the product's
// own face, regular and semibold, with humanist fallbacks when it is absent,
// DejaVu Sans for the symbols those faces lack, and for the characters of a
// report's names the installed faces that cover them.
#include "platform/fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tidewell::platform {
namespace {

std::optional<FontFace> face_of(FcPattern* font) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    int index = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    return FontFace{std::filesystem::path(reinterpret_cast<const char*>(file)), index};
}

std::optional<FontFace> match(const char* pattern_text) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text));
    if (pattern == nullptr) return std::nullopt;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(nullptr, pattern, &result);
    std::optional<FontFace> face;
    if (font != nullptr) {
        face = face_of(font);
        FcPatternDestroy(font);
    }
    FcPatternDestroy(pattern);
    return face;
}

// Outline faces the window's rasteriser reads: TrueType and CFF outlines, no
// bitmap-only colour faces.
bool drawable(FcPattern* font) {
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
    const char* name = reinterpret_cast<const char*>(format);
    if (std::strcmp(name, "TrueType") != 0 && std::strcmp(name, "CFF") != 0) return false;
    FcBool outline = FcTrue;
    if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline) return false;
    FcBool color = FcFalse;
    return !(FcPatternGetBool(font, FC_COLOR, 0, &color) == FcResultMatch && color);
}

}  // namespace

FontFiles find_font_files() {
    FontFiles files;
    if (!FcInit()) return files;
    files.regular = match("Segoe UI,Open Sans,Inter,Noto Sans,DejaVu Sans:weight=regular:slant=roman");
    files.semibold = match("Segoe UI Semibold,Segoe UI,Open Sans,Inter,Noto Sans,DejaVu Sans:weight=semibold:slant=roman");
    if (auto symbols = match("DejaVu Sans:weight=regular")) files.fallbacks.push_back(*symbols);
    return files;
}

std::vector<FontFace> find_fallback_faces(std::span<const char32_t> characters) {
    std::vector<FontFace> faces;
    if (characters.empty() || !FcInit()) return faces;
    std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)> wanted(FcCharSetCreate(), FcCharSetDestroy);
    for (const char32_t c : characters) FcCharSetAddChar(wanted.get(), c);
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
        FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:weight=regular:slant=roman")), FcPatternDestroy);
    if (!pattern) return faces;
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // Sorted by closeness to a regular sans-serif face that covers the
    // characters; trimmed of faces that add nothing to those before them.
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> sorted(
        FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result), FcFontSetDestroy);
    if (!sorted) return faces;

    // Take faces in that order while they add characters nobody before them has.
    std::vector<char32_t> missing(characters.begin(), characters.end());
    for (int i = 0; i < sorted->nfont && !missing.empty(); ++i) {
        FcPattern* font = sorted->fonts[i];
        FcCharSet* charset = nullptr;
        if (drawable(font) && FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch) {
            const auto covered = [&](char32_t c) { return FcCharSetHasChar(charset, c) == FcTrue; };
            const auto kept = std::remove_if(missing.begin(), missing.end(), covered);
            if (kept != missing.end()) {
                if (auto face = face_of(font); face && std::find(faces.begin(), faces.end(), *face) == faces.end()) {
                    faces.push_back(*face);
                }
                missing.erase(kept, missing.end());
            }
        }
    }
    return faces;
}

}  // namespace tidewell::platform
