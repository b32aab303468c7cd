#include "core/text.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tidewell {
namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0 when it is
// invalid; `maximal` receives the length of the maximal invalid subpart.
std::size_t utf8_sequence_length(std::string_view s, std::size_t& maximal) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(0);
    maximal = 1;
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= s.size()) return 0;
        const unsigned char c = byte(i);
        const unsigned char lo = i == 1 ? low : 0x80;
        const unsigned char hi = i == 1 ? high : 0xBF;
        if (c < lo || c > hi) return 0;
        maximal = i + 1;
    }
    return length;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

bool is_cased(utf8proc_int32_t cp) {
    const auto category = utf8proc_category(cp);
    return category == UTF8PROC_CATEGORY_LU || category == UTF8PROC_CATEGORY_LL ||
           category == UTF8PROC_CATEGORY_LT;
}

bool is_case_ignorable(utf8proc_int32_t cp) {
    switch (utf8proc_category(cp)) {
        case UTF8PROC_CATEGORY_MN:
        case UTF8PROC_CATEGORY_ME:
        case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_SK:
            return true;
        default:
            break;
    }
    // Word-break MidLetter, MidNumLet and Single_Quote characters.
    static constexpr utf8proc_int32_t mid_letters[] = {0x0027, 0x002E, 0x003A, 0x00B7, 0x0387, 0x05F4,
                                                       0x2018, 0x2019, 0x2024, 0x2027, 0xFE13, 0xFE52,
                                                       0xFE55, 0xFF07, 0xFF0E, 0xFF1A};
    return std::find(std::begin(mid_letters), std::end(mid_letters), cp) != std::end(mid_letters);
}

// A capital sigma takes the final form when a cased letter precedes it and
// none follows it (case-ignorable characters in between are passed over).
bool is_final_sigma(const std::vector<utf8proc_int32_t>& cps, std::size_t at) {
    bool cased_before = false;
    for (std::size_t i = at; i-- > 0;) {
        if (is_case_ignorable(cps[i])) continue;
        cased_before = is_cased(cps[i]);
        break;
    }
    if (!cased_before) return false;
    for (std::size_t i = at + 1; i < cps.size(); ++i) {
        if (is_case_ignorable(cps[i])) continue;
        return !is_cased(cps[i]);
    }
    return true;
}

}  // namespace

bool is_ascii(std::string_view text) {
    // Eight bytes at a time: the walk asks this of every name it meets.
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & 0x8080808080808080u) != 0) return false;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    if (is_ascii(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    while (!bytes.empty()) {
        std::size_t maximal = 0;
        const std::size_t length = utf8_sequence_length(bytes, maximal);
        if (length == 0) {
            out += REPLACEMENT_CHARACTER;
            bytes.remove_prefix(maximal);
        } else {
            out.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        if (static_cast<unsigned char>(bytes.front()) < 0x80) {
            bytes.remove_prefix(1);
            continue;
        }
        std::size_t maximal = 0;
        const std::size_t length = utf8_sequence_length(bytes, maximal);
        if (length == 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::string lossy_utf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (is_high_surrogate(u) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (is_high_surrogate(u) || is_low_surrogate(u)) {
            out += REPLACEMENT_CHARACTER;
        } else {
            append_utf8(out, u);
        }
    }
    return out;
}

bool is_valid_utf16(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (is_high_surrogate(units[i]) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            ++i;
        } else if (is_high_surrogate(units[i]) || is_low_surrogate(units[i])) {
            return false;
        }
    }
    return true;
}

std::u16string utf8_to_utf16(std::string_view utf8) {
    const std::string valid = lossy_utf8(utf8);
    std::u16string out;
    out.reserve(valid.size());
    utf8proc_int32_t cp = 0;
    const auto* data = reinterpret_cast<const utf8proc_uint8_t*>(valid.data());
    for (std::size_t i = 0; i < valid.size();) {
        const auto n = utf8proc_iterate(data + i, static_cast<utf8proc_ssize_t>(valid.size() - i), &cp);
        i += static_cast<std::size_t>(n);
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string native_text(NativeView native) {
    if constexpr (sizeof(NativeChar) == 1) {
        return lossy_utf8(std::string_view(reinterpret_cast<const char*>(native.data()), native.size()));
    } else {
        return lossy_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
    }
}

bool native_is_valid_unicode(NativeView native) {
    if constexpr (sizeof(NativeChar) == 1) {
        return is_valid_utf8(std::string_view(reinterpret_cast<const char*>(native.data()), native.size()));
    } else {
        return is_valid_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
    }
}

NativeString native_from_utf8(std::string_view utf8) {
    if constexpr (sizeof(NativeChar) == 1) {
        return NativeString(utf8.begin(), utf8.end());
    } else {
        const std::u16string units = utf8_to_utf16(utf8);
        return NativeString(units.begin(), units.end());
    }
}

namespace {

// Lower-cases valid UTF-8 that holds a capital sigma, whose form depends on
// the letters around it.
void append_lower(std::string& out, utf8proc_int32_t cp) {
    if (cp == 0x0130) {  // the one unconditional one-to-many lower-case mapping
        out += "i\xCC\x87";
    } else {
        append_utf8(out, static_cast<char32_t>(utf8proc_tolower(cp)));
    }
}

std::string to_lower_with_sigma(std::string_view valid) {
    std::vector<utf8proc_int32_t> cps;
    cps.reserve(valid.size());
    const auto* data = reinterpret_cast<const utf8proc_uint8_t*>(valid.data());
    for (std::size_t i = 0; i < valid.size();) {
        utf8proc_int32_t cp = 0;
        i += static_cast<std::size_t>(utf8proc_iterate(data + i, static_cast<utf8proc_ssize_t>(valid.size() - i), &cp));
        cps.push_back(cp);
    }
    std::string out;
    out.reserve(valid.size() + 4);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] == 0x03A3) {
            append_utf8(out, is_final_sigma(cps, i) ? 0x03C2 : 0x03C3);
        } else {
            append_lower(out, cps[i]);
        }
    }
    return out;
}

}  // namespace

std::string to_lower(std::string_view utf8) {
    std::string out;
    if (is_ascii(utf8)) {
        out.assign(utf8);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    std::string repaired;
    std::string_view valid = utf8;
    if (!is_valid_utf8(utf8)) {
        repaired = lossy_utf8(utf8);
        valid = repaired;
    }
    if (valid.find("\xCE\xA3") != std::string_view::npos) return to_lower_with_sigma(valid);
    // One pass: ASCII bytes directly, other code points through the mapping.
    out.reserve(valid.size() + 4);
    const auto* data = reinterpret_cast<const utf8proc_uint8_t*>(valid.data());
    for (std::size_t i = 0; i < valid.size();) {
        const char c = valid[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            ++i;
            continue;
        }
        utf8proc_int32_t cp = 0;
        i += static_cast<std::size_t>(utf8proc_iterate(data + i, static_cast<utf8proc_ssize_t>(valid.size() - i), &cp));
        append_lower(out, cp);
    }
    return out;
}

}  // namespace tidewell

namespace tidewell {
namespace {

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that starts at `i` and its length; invalid bytes are not white space.
std::pair<char32_t, std::size_t> code_point_at(std::string_view s, std::size_t i) {
    utf8proc_int32_t cp = -1;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                    static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (n <= 0) return {0xFFFD, 1};
    return {static_cast<char32_t>(cp), static_cast<std::size_t>(n)};
}

}  // namespace

std::string_view trim_white_space(std::string_view utf8) {
    std::size_t begin = 0;
    while (begin < utf8.size()) {
        const auto [cp, n] = code_point_at(utf8, begin);
        if (!is_white_space(cp)) break;
        begin += n;
    }
    std::size_t end = begin;
    for (std::size_t i = begin; i < utf8.size();) {
        const auto [cp, n] = code_point_at(utf8, i);
        i += n;
        if (!is_white_space(cp)) end = i;
    }
    return utf8.substr(begin, end - begin);
}

}  // namespace tidewell
