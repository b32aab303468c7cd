// The program's icon, computed rather than loaded: the window shows it at
// run time, and the Windows build turns the same drawing into the icon file
// embedded in the executable, at every size the desktop asks for.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tidewell {

inline constexpr int APP_ICON_SIZE = 64;

// The sizes of the Windows icon resource: title bars, Explorer's views, the
// taskbar and Alt+Tab at 100 % to 250 % scaling pick the nearest one.
inline constexpr std::array<int, 8> APP_ICON_SIZES = {16, 20, 24, 32, 40, 48, 64, 256};

// The 64 × 64 RGBA icon (rows top to bottom): a teal disc with a white ring
// and a small dot, one sample at each pixel's centre.
std::vector<std::uint8_t> make_app_icon();

// The same drawing at `size` × `size` (RGBA, rows top to bottom, straight
// alpha). Other sizes than 64 average 8 × 8 samples per pixel, so edges are
// smooth rather than stair-stepped; 64 is the image above, pixel for pixel.
std::vector<std::uint8_t> make_app_icon(int size);

}  // namespace tidewell
