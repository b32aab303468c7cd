// Mouse buttons and keys as window messages report them, for the frame
// driver's input queue (platform/gui_frame_input.hpp), which hands them to
// the GUI toolkit one change per button or key per frame.
#pragma once

#include <windows.h>

#include <optional>

namespace tidewell::platform::win32 {

struct ButtonChange {
    int button;  // the toolkit's numbering: left, right, middle, X1, X2
    bool down;
};

// The change a window message makes; nothing for other messages.
std::optional<ButtonChange> button_change(UINT message, WPARAM wparam);

struct KeyChange {
    int key;  // a virtual-key code; Ctrl, Shift and Alt as their left or right key
    bool down;
};

// The change a key message makes; nothing for other messages. A key's
// auto-repeat reports it down again, which changes nothing.
std::optional<KeyChange> key_change(UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace tidewell::platform::win32
