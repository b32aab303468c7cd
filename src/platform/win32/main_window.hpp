// The Tidewell window, for the dialogs that must be modal to it.
#pragma once

#include <windows.h>

namespace tidewell::platform::win32 {

// Null while no window is open. Both are used on the window's thread only.
HWND main_window();
void set_main_window(HWND window);

}  // namespace tidewell::platform::win32
