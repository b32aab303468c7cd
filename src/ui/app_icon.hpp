// The program's icon, computed rather than loaded: the window shows it at
// run time, and the Windows build turns the same pixels into the icon file
// embedded in the executable.
#pragma once

#include <cstdint>
#include <vector>

namespace tidewell {

inline constexpr int APP_ICON_SIZE = 64;

// The 64 × 64 RGBA icon (rows top to bottom): a teal disc with a white ring and a small dot.
std::vector<std::uint8_t> make_app_icon();

}  // namespace tidewell
