// Opens the Tidewell window and runs it until it closes.
#pragma once

#include "ui/app_icon.hpp"

namespace tidewell {

// Returns the process exit code: 0 when the window closed, 1 when it could not start.
int launch_window();

}  // namespace tidewell
