// A window shell without a window: the shells' own frame driver (input
// queue, shortcuts, settling) over a headless toolkit context, with events
// pushed by the test the way a shell's event handlers push them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

#include "imgui.h"
#include "imgui_internal.h"
#include "platform/gui_frame_input.hpp"

namespace tidewell::testing {

class HeadlessShell {
public:
    // Key codes of this shell; any codes below 512 would do.
    static constexpr int ESCAPE = 256, F5 = 294, KEY_O = 'O', KEY_F = 'F', CTRL = 341, SHIFT = 340, ALT = 342;

    HeadlessShell() {
        driver.modifiers = {{CTRL, CTRL + 4}, {SHIFT, SHIFT + 4}, {ALT, ALT + 4}, {343, 347}};
        driver.shortcuts = {ESCAPE, F5, KEY_O, KEY_F};
    }

    // One frame, as the shell's loop runs it after its backend began the frame.
    platform::FrameOutput frame(platform::WindowApp& app) {
        now += std::chrono::milliseconds(16);
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ++frames;
        return driver.run(app, false, now);
    }

    // An event wakes the shell for one frame; it then draws on without
    // waiting while the window settles. Returns the number of frames.
    int after_event(platform::WindowApp& app, int limit = 500) {
        int count = 0;
        do {
            frame(app);
            ++count;
        } while ((driver.settler.settling() || driver.input.pending()) && count < limit);
        EXPECT_LT(count, limit) << "the window never settled";
        return count;
    }

    // Whether what the last frame showed is what the window keeps showing:
    // one more frame looks the same.
    bool picture_is_final(platform::WindowApp& app) {
        const std::uint64_t shown = platform::frame_fingerprint();
        frame(app);
        return platform::frame_fingerprint() == shown;
    }

    void tap_key(int key) {
        driver.input.key(key, true);
        driver.input.key(key, false);
    }

    // Moves the pointer (the backend reads its position each frame), then
    // presses and releases at once.
    void tap_button(ImVec2 at, int button = 0) {
        ImGui::GetIO().MousePos = at;
        driver.input.button(button, true);
        driver.input.button(button, false);
    }

    platform::FrameDriver driver;
    platform::FrameSettler::Clock::time_point now = platform::FrameSettler::Clock::now();
    int frames = 0;
};

// The toolkit window whose name starts with `name` when the last frame drew
// it: active, not hidden, and its draw list rendered with content.
inline const ImGuiWindow* drawn_window(std::string_view name) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImDrawData* draw = ImGui::GetDrawData();
    if (draw == nullptr) return nullptr;
    for (const ImGuiWindow* window : g.Windows) {
        if (!std::string_view(window->Name).starts_with(name) || !window->Active || window->Hidden) continue;
        for (int n = 0; n < draw->CmdListsCount; ++n) {
            if (draw->CmdLists[n] == window->DrawList && window->DrawList->VtxBuffer.Size > 0) return window;
        }
    }
    return nullptr;
}

}  // namespace tidewell::testing
