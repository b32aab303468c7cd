// Names as they are drawn: the toolkit draws code points left to right, so
// a name holding right-to-left script is reordered by the Unicode
// bidirectional algorithm first, and its Arabic letters joined into their
// presentation forms.
#pragma once

#include <string>
#include <string_view>

namespace tidewell {

// Whether the text holds a right-to-left character (Hebrew, Arabic and the
// scripts and forms around them).
bool has_right_to_left(std::string_view utf8);

// The text in the order to draw it, left to right; the text itself when it
// holds no right-to-left character or the build has no reordering.
std::string display_order(std::string_view utf8);

}  // namespace tidewell
