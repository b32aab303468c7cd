/*
 * Tells whether a font face has a glyph for a character, using stb_truetype compiled into this
 * file with static linkage and with its unused-function and field-initializer warnings silenced.
 * The constructor leaves info_ empty on any failure, and has then answers false for every
 * character.
 */
#include "ui/font_coverage.hpp"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include "imstb_truetype.h"
#pragma GCC diagnostic pop

namespace tidewell {

struct FaceCoverage::Info {
    stbtt_fontinfo font{};
};

FaceCoverage::FaceCoverage(std::span<const char> file, int index) {
    if (file.size() < 12) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const int offset = stbtt_GetFontOffsetForIndex(bytes, index);
    if (offset < 0 || static_cast<std::size_t>(offset) >= file.size()) return;
    auto info = std::make_unique<Info>();
    if (!stbtt_InitFont(&info->font, bytes, offset)) return;
    info_ = std::move(info);
}

// These are defaulted here, where Info is complete, because unique_ptr needs the full type to
// delete it.
FaceCoverage::~FaceCoverage() = default;
FaceCoverage::FaceCoverage(FaceCoverage&&) noexcept = default;
FaceCoverage& FaceCoverage::operator=(FaceCoverage&&) noexcept = default;

bool FaceCoverage::has(char32_t c) const {
    return info_ != nullptr && stbtt_FindGlyphIndex(&info_->font, static_cast<int>(c)) != 0;
}

}  // namespace tidewell
