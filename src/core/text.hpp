// Text for people and JSON is UTF-8. Paths come from the system as bytes
// (Linux) or UTF-16 (Windows) and need not be valid Unicode: these helpers
// turn them into UTF-8 with U+FFFD in place of anything invalid, tell whether
// they were valid, and lower-case text with the full Unicode mapping.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tidewell {

using NativeChar = std::filesystem::path::value_type;
using NativeString = std::filesystem::path::string_type;
using NativeView = std::basic_string_view<NativeChar>;

inline constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

bool is_ascii(std::string_view text);

// UTF-8 bytes: each maximal invalid subsequence becomes one U+FFFD.
std::string lossy_utf8(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);

// UTF-16 code units: each unpaired surrogate becomes U+FFFD.
std::string lossy_utf8(std::u16string_view units);
bool is_valid_utf16(std::u16string_view units);
std::u16string utf8_to_utf16(std::string_view utf8);

// A native path string, whatever the target's encoding.
std::string native_text(NativeView native);
bool native_is_valid_unicode(NativeView native);
NativeString native_from_utf8(std::string_view utf8);

inline std::string path_text(const std::filesystem::path& path) { return native_text(path.native()); }
inline bool path_is_valid_unicode(const std::filesystem::path& path) {
    return native_is_valid_unicode(path.native());
}
inline std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(native_from_utf8(utf8));
}

// Full Unicode lower-case mapping of valid UTF-8 (U+0130 becomes "i" plus
// U+0307, a capital sigma at the end of a word becomes the final form).
// ASCII text takes a fast path.
std::string to_lower(std::string_view utf8);

// `utf8` without the Unicode white space (tabs, line breaks, blanks, no-break
// and ideographic spaces, …) at either end.
std::string_view trim_white_space(std::string_view utf8);

}  // namespace tidewell
