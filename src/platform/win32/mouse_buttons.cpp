#include "platform/win32/mouse_buttons.hpp"

#include <algorithm>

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

void MouseButtonQueue::push(ButtonChange change) {
    held_[change.button] = change.down;
    queue_.push_back(change);
}

void MouseButtonQueue::apply(ImGuiIO& io) {
    std::array<bool, BUTTONS> changed{};
    while (!queue_.empty()) {
        const ButtonChange next = queue_.front();
        if (shown_[next.button] != next.down) {
            if (changed[next.button]) break;
            shown_[next.button] = next.down;
            changed[next.button] = true;
        }
        queue_.pop_front();
    }
    for (int b = 0; b < BUTTONS; ++b) io.MouseDown[b] = shown_[b];
}

bool MouseButtonQueue::any_held() const { return std::any_of(held_.begin(), held_.end(), [](bool down) { return down; }); }

}  // namespace tidewell::platform::win32
