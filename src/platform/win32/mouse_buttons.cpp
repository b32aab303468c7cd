#include "platform/win32/mouse_buttons.hpp"

namespace tidewell::platform::win32 {

std::optional<ButtonChange> button_change(UINT message, WPARAM wparam) {
    const int x_button = GET_XBUTTON_WPARAM(wparam) == XBUTTON1 ? 3 : 4;
    switch (message) {
        case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: return ButtonChange{0, true};
        case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: return ButtonChange{1, true};
        case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: return ButtonChange{2, true};
        case WM_XBUTTONDOWN: case WM_XBUTTONDBLCLK: return ButtonChange{x_button, true};
        case WM_LBUTTONUP: return ButtonChange{0, false};
        case WM_RBUTTONUP: return ButtonChange{1, false};
        case WM_MBUTTONUP: return ButtonChange{2, false};
        case WM_XBUTTONUP: return ButtonChange{x_button, false};
        default: return std::nullopt;
    }
}

std::optional<KeyChange> key_change(UINT message, WPARAM wparam, LPARAM lparam) {
    bool down = false;
    switch (message) {
        case WM_KEYDOWN: case WM_SYSKEYDOWN: down = true; break;
        case WM_KEYUP: case WM_SYSKEYUP: down = false; break;
        default: return std::nullopt;
    }
    // The two keys of a modifier are told apart, so releasing one while the
    // other is held keeps the modifier down.
    const bool extended = (lparam & (1 << 24)) != 0;
    const UINT scan_code = (static_cast<UINT>(lparam) >> 16) & 0xFF;
    constexpr UINT RIGHT_SHIFT_SCAN_CODE = 0x36;
    int key = static_cast<int>(wparam);
    switch (wparam) {
        case VK_CONTROL: key = extended ? VK_RCONTROL : VK_LCONTROL; break;
        case VK_MENU: key = extended ? VK_RMENU : VK_LMENU; break;
        case VK_SHIFT: key = scan_code == RIGHT_SHIFT_SCAN_CODE ? VK_RSHIFT : VK_LSHIFT; break;
        default: break;
    }
    return KeyChange{key, down};
}

}  // namespace tidewell::platform::win32
