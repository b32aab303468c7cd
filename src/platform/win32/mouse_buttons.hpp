// Mouse buttons as the window received them, handed to the GUI toolkit one
// change per button per frame. The toolkit samples the button state once a
// frame, so a press and its release that arrive between two frames (a
// touchpad tap, a touch or pen tap, automation) would otherwise never be seen.
#pragma once

#include <windows.h>

#include <array>
#include <deque>
#include <optional>

#include "imgui.h"

namespace tidewell::platform::win32 {

struct ButtonChange {
    int button;  // the toolkit's numbering: left, right, middle, X1, X2
    bool down;
};

// The change a window message makes; nothing for other messages.
std::optional<ButtonChange> button_change(UINT message, WPARAM wparam);

class MouseButtonQueue {
public:
    static constexpr int BUTTONS = 5;

    void push(ButtonChange change);
    // Sets io.MouseDown for the coming frame: queued changes in the order they
    // came, up to the first one that would change a button a second time.
    void apply(ImGuiIO& io);
    bool pending() const { return !queue_.empty(); }
    // Whether any button is down after every message received so far.
    bool any_held() const;

private:
    std::deque<ButtonChange> queue_;
    std::array<bool, BUTTONS> held_{};
    std::array<bool, BUTTONS> shown_{};
};

}  // namespace tidewell::platform::win32
