// Text about to reach a terminal or a one-line message: names may hold
// control characters (an escape sequence acts on the terminal, a newline
// splits a row) and a hostile file may hold a path of megabytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tidewell {

// How much of an untrusted text a message quotes.
inline constexpr std::size_t QUOTED_TEXT_BYTES = 240;

// `text` (UTF-8) with every control character (C0, DEL and C1) in a
// visible escaped form: \n, \r, \t, \x1b, \u009b. Everything else as is.
std::string visible_text(std::string_view text);

// visible_text of at most about `max_bytes` of `text`: a longer text is cut
// on a character boundary and ends in "…".
std::string quoted_text(std::string_view text, std::size_t max_bytes = QUOTED_TEXT_BYTES);

// A path's text as people write it: without the long-path prefix the
// Windows build works with ("\\?\C:\x" as "C:\x", "\\?\UNC\s\x" as "\\s\x").
std::string display_path_text(std::string text);

}  // namespace tidewell
