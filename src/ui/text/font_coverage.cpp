#include "ui/text/font_coverage.hpp"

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

FaceCoverage::~FaceCoverage() = default;
FaceCoverage::FaceCoverage(FaceCoverage&&) noexcept = default;
FaceCoverage& FaceCoverage::operator=(FaceCoverage&&) noexcept = default;

bool FaceCoverage::has(char32_t c) const {
    return info_ != nullptr && stbtt_FindGlyphIndex(&info_->font, static_cast<int>(c)) != 0;
}

namespace {

struct GlyphBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The ascent-to-descent height in font units; 0 for a face that has none.
int sized_height(const stbtt_fontinfo& font) {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    return ascent - descent;
}

std::optional<GlyphBox> glyph_box(const stbtt_fontinfo& font, char32_t c) {
    const int glyph = stbtt_FindGlyphIndex(&font, static_cast<int>(c));
    GlyphBox box;
    if (glyph == 0 || !stbtt_GetGlyphBox(&font, glyph, &box.x0, &box.y0, &box.x1, &box.y1)) return std::nullopt;
    return box;
}

}  // namespace

std::optional<float> FaceCoverage::top(char32_t c) const {
    if (info_ == nullptr || sized_height(info_->font) <= 0) return std::nullopt;
    const auto box = glyph_box(info_->font, c);
    if (!box || box->y1 <= 0) return std::nullopt;
    return static_cast<float>(box->y1) / static_cast<float>(sized_height(info_->font));
}

std::optional<float> FaceCoverage::ink_height(char32_t c) const {
    if (info_ == nullptr || sized_height(info_->font) <= 0) return std::nullopt;
    const auto box = glyph_box(info_->font, c);
    if (!box || box->y1 <= box->y0) return std::nullopt;
    return static_cast<float>(box->y1 - box->y0) / static_cast<float>(sized_height(info_->font));
}

float FaceCoverage::em() const {
    if (info_ == nullptr || sized_height(info_->font) <= 0) return 1.0f;
    // The em's size in font units is the head table's unitsPerEm.
    const stbtt_uint8* head = info_->font.data + info_->font.head;
    const int units_per_em = head[18] << 8 | head[19];
    return static_cast<float>(units_per_em) / static_cast<float>(sized_height(info_->font));
}

}  // namespace tidewell
