#include "ui/text/bidi.hpp"

#include <vector>

#ifdef TIDEWELL_HAVE_FRIBIDI
#include <fribidi.h>
#endif

namespace tidewell {

bool has_right_to_left(std::string_view utf8) {
    // Hebrew to the end of Arabic Extended (U+0590..U+08FF) starts with the
    // lead bytes D6..DF or E0 A0..E0 A3; the presentation forms
    // (U+FB1D..U+FDFF, U+FE70..U+FEFF) with EF AC..EF BB.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0xD6) continue;
        if (c <= 0xDF) return true;
        if (i + 1 >= utf8.size()) break;
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if (c == 0xE0 && next >= 0xA0 && next <= 0xA3) return true;
        if (c == 0xEF && next >= 0xAC && next <= 0xBB) return true;
    }
    return false;
}

std::string display_order(std::string_view utf8) {
#ifdef TIDEWELL_HAVE_FRIBIDI
    if (!has_right_to_left(utf8)) return std::string(utf8);
    const std::string text(utf8);
    std::vector<FriBidiChar> logical(text.size() + 1);
    const FriBidiStrIndex length =
        fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, text.data(), static_cast<FriBidiStrIndex>(text.size()), logical.data());
    std::vector<FriBidiChar> visual(static_cast<std::size_t>(length) + 1);
    // The direction comes from the name's first strong character.
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (!fribidi_log2vis(logical.data(), length, &direction, visual.data(), nullptr, nullptr, nullptr)) return text;
    std::string out(static_cast<std::size_t>(length) * 4 + 1, '\0');
    const FriBidiStrIndex bytes = fribidi_unicode_to_charset(FRIBIDI_CHAR_SET_UTF8, visual.data(), length, out.data());
    out.resize(static_cast<std::size_t>(bytes));
    return out;
#else
    return std::string(utf8);
#endif
}

}  // namespace tidewell
