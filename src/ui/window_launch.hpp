// Opens the Tidewell window and runs it until it closes.
#pragma once

#include <cstdint>
#include <vector>

namespace tidewell {

inline constexpr int APP_ICON_SIZE = 64;

// The 64 × 64 RGBA icon: a teal disc with a white ring and a small dot.
std::vector<std::uint8_t> make_app_icon();

// Returns the process exit code: 0 when the window closed, 1 when it could not start.
int launch_window();

}  // namespace tidewell
