// The window's faces through fontconfig: the best match for the product's
// own face, regular and semibold, with humanist fallbacks when it is absent,
// and DejaVu Sans for the symbols those faces lack.
#include "platform/fonts.hpp"

#include <fontconfig/fontconfig.h>

namespace tidewell::platform {
namespace {

std::optional<std::filesystem::path> match(const char* pattern_text) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text));
    if (pattern == nullptr) return std::nullopt;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(nullptr, pattern, &result);
    std::optional<std::filesystem::path> path;
    FcChar8* file = nullptr;
    if (font != nullptr && FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) {
        path = std::filesystem::path(reinterpret_cast<const char*>(file));
    }
    if (font != nullptr) FcPatternDestroy(font);
    FcPatternDestroy(pattern);
    return path;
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

}  // namespace tidewell::platform
