// The Windows window shell driven through its own message loop: a test
// application posts input to the real window and watches what the GUI
// toolkit makes of it.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "imgui.h"
#include "platform/dialogs.hpp"
#include "platform/window.hpp"
#include "platform/win32_windows.hpp"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t TITLE[] = L"Tidewell shell test";

// What the shell handed the application in the current frame.
platform::FrameInput current_input;

// Runs `script` once per frame with the frame's number and the window
// until it returns false; the window is then closed.
class ScriptedApp final : public platform::WindowApp {
public:
    explicit ScriptedApp(std::function<bool(int, HWND)> script) : script_(std::move(script)) {}
    platform::FrameOutput frame(const platform::FrameInput& input) override {
        if (input.close_requested) return {};
        current_input = input;
        if (hwnd_ == nullptr) hwnd_ = testing::find_window(GetCurrentProcessId(), TITLE);
        const bool more = hwnd_ != nullptr && frame_ < 1000 && script_(frame_, hwnd_);
        ++frame_;
        if (!more && !closing_) {
            PostMessageW(hwnd_ ? hwnd_ : GetActiveWindow(), WM_CLOSE, 0, 0);
            closing_ = true;
        }
        return {false, 1ms};
    }

private:
    std::function<bool(int, HWND)> script_;
    HWND hwnd_ = nullptr;
    int frame_ = 0;
    bool closing_ = false;
};

constexpr int MIN_WIDTH = 300, MIN_HEIGHT = 200;

void run_script(std::function<bool(int, HWND)> script) {
    platform::WindowOptions options;
    options.title = "Tidewell shell test";
    options.width = 400;
    options.height = 300;
    options.min_width = MIN_WIDTH;
    options.min_height = MIN_HEIGHT;
    const auto result =
        platform::run_window(options, [&](float) { return std::make_unique<ScriptedApp>(std::move(script)); });
    ASSERT_TRUE(result) << result.error();
}

// Messages posted together reach the loop in one batch before a frame.
void post_batch(HWND hwnd, std::initializer_list<UINT> messages) {
    for (const UINT message : messages) {
        const bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
        const WPARAM held = down ? (message == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON) : 0;
        PostMessageW(hwnd, message, held, MAKELPARAM(100, 100));
    }
}

TEST(WindowInput, PressAndReleaseInOneBatchIsStillAClick) {
    using Batch = std::vector<UINT>;
    const std::vector<Batch> batches = {
        {WM_LBUTTONDOWN, WM_LBUTTONUP},
        {WM_LBUTTONDOWN, WM_LBUTTONUP},
        {WM_LBUTTONDOWN, WM_LBUTTONUP},
        {WM_LBUTTONDOWN, WM_LBUTTONUP},
        // Two buttons interleaved, then a double click, each as one batch.
        {WM_RBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP},
        {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP},
    };
    int left_clicks = 0, right_clicks = 0;
    bool held_at_end = true;
    run_script([&](int frame, HWND hwnd) {
        left_clicks += ImGui::IsMouseClicked(ImGuiMouseButton_Left) ? 1 : 0;
        right_clicks += ImGui::IsMouseClicked(ImGuiMouseButton_Right) ? 1 : 0;
        // Eight frames per batch: enough for the four changes of a double click.
        const std::size_t batch = static_cast<std::size_t>(frame / 8);
        if (frame % 8 == 0 && batch < batches.size()) {
            for (const UINT message : batches[batch]) post_batch(hwnd, {message});
        }
        held_at_end = ImGui::IsAnyMouseDown();
        return batch < batches.size();
    });
    EXPECT_EQ(left_clicks, 7);
    EXPECT_EQ(right_clicks, 1);
    EXPECT_FALSE(held_at_end);
}

void post_key(HWND hwnd, WPARAM key, bool down) { PostMessageW(hwnd, down ? WM_KEYDOWN : WM_KEYUP, key, 0); }

// Shortcuts whose press and release arrive in one batch before a frame.
TEST(WindowInput, KeysPressedAndReleasedInOneBatchStillCount) {
    int f5 = 0, ctrl_f = 0, ctrl_o = 0, escape = 0;
    run_script([&](int frame, HWND hwnd) {
        f5 += current_input.f5 ? 1 : 0;
        ctrl_f += current_input.ctrl_f ? 1 : 0;
        ctrl_o += current_input.ctrl_o ? 1 : 0;
        escape += current_input.escape ? 1 : 0;
        if (frame == 0) {
            post_key(hwnd, VK_F5, true);
            post_key(hwnd, VK_F5, false);
        } else if (frame == 8) {
            post_key(hwnd, VK_CONTROL, true);
            post_key(hwnd, 'F', true);
            post_key(hwnd, 'F', false);
            post_key(hwnd, 'O', true);
            post_key(hwnd, 'O', false);
            post_key(hwnd, VK_CONTROL, false);
        } else if (frame == 16) {
            post_key(hwnd, VK_ESCAPE, true);
            post_key(hwnd, VK_ESCAPE, false);
        }
        return frame < 24;
    });
    EXPECT_EQ(f5, 1);
    EXPECT_EQ(ctrl_f, 1);
    EXPECT_EQ(ctrl_o, 1);
    EXPECT_EQ(escape, 1);
}

// An application that changes for a few frames after a click and never asks
// for timed frames: the shell draws those frames without further input, then
// sleeps until the test closes the window.
class SettlingApp final : public platform::WindowApp {
public:
    SettlingApp(int& changed_frames, int& frames_long_after)
        : changed_frames_(changed_frames), frames_long_after_(frames_long_after) {}

    platform::FrameOutput frame(const platform::FrameInput& input) override {
        const auto now = std::chrono::steady_clock::now();
        if (input.close_requested) return {};
        if (hwnd_ == nullptr) {
            hwnd_ = testing::find_window(GetCurrentProcessId(), TITLE);
            if (hwnd_ != nullptr) post_batch(hwnd_, {WM_LBUTTONDOWN, WM_LBUTTONUP});
        }
        if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) changes_left = 5;
        const bool changed = changes_left > 0;
        if (changed) {
            --changes_left;
            last_change = now;
            ++changed_frames_;
        } else if (last_change && now - *last_change > 500ms) {
            ++frames_long_after_;
        }
        return {false, std::nullopt, changed};
    }

private:
    int& changed_frames_;
    int& frames_long_after_;
    HWND hwnd_ = nullptr;
    int changes_left = 0;
    std::optional<std::chrono::steady_clock::time_point> last_change;
};

TEST(WindowFrames, AfterAChangeFramesGoOnUntilNothingChangesThenTheWindowSleeps) {
    platform::WindowOptions options;
    options.title = "Tidewell shell test";
    options.width = 400;
    options.height = 300;
    std::thread closer([] {
        std::this_thread::sleep_for(4s);
        if (HWND hwnd = testing::find_window(GetCurrentProcessId(), TITLE)) PostMessageW(hwnd, WM_CLOSE, 0, 0);
    });
    int changed_frames = 0, frames_long_after = 0;
    const auto result = platform::run_window(
        options, [&](float) { return std::make_unique<SettlingApp>(changed_frames, frames_long_after); });
    closer.join();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(changed_frames, 5) << "the frames after the click did not all run";
    // A few wake-ups by system messages draw one frame each; drawing on would be hundreds.
    EXPECT_LT(frames_long_after, 30) << "the window kept drawing with nothing changing";
}

// What the window and the toolkit look like at one scaling.
struct Scaled {
    RECT window{};
    SIZE client{};
    POINT min_track{};
    ImVec2 display_size, framebuffer_scale;
    float font_pixels = 0, font_points = 0;
};

Scaled observe(HWND hwnd) {
    Scaled seen;
    GetWindowRect(hwnd, &seen.window);
    RECT client{};
    GetClientRect(hwnd, &client);
    seen.client = SIZE{client.right, client.bottom};
    MINMAXINFO limits{};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    seen.min_track = limits.ptMinTrackSize;
    const ImGuiIO& io = ImGui::GetIO();
    seen.display_size = io.DisplaySize;
    seen.framebuffer_scale = io.DisplayFramebufferScale;
    seen.font_pixels = ImGui::GetFont()->FontSize;
    seen.font_points = ImGui::GetFontSize();
    return seen;
}

TEST(WindowScaling, AMonitorWithAnotherScalingResizesAndRedrawsInPoints) {
    RECT suggested{40, 30, 40 + 900, 30 + 700};
    Scaled before, at_150, back;
    run_script([&](int frame, HWND hwnd) {
        if (frame == 0) {
            before = observe(hwnd);
            SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        } else if (frame == 1) {
            at_150 = observe(hwnd);
            RECT original = before.window;
            SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&original));
        } else {
            back = observe(hwnd);
        }
        return frame < 2;
    });
    // At 96 DPI points and pixels are the same.
    EXPECT_EQ(before.framebuffer_scale.x, 1.0f);
    EXPECT_EQ(before.display_size.x, static_cast<float>(before.client.cx));
    EXPECT_EQ(before.font_pixels, before.font_points);

    // The window takes the suggested rectangle; the toolkit sees the client
    // area in points, and the fonts are rasterised for 150 % at the same size in points.
    EXPECT_EQ(at_150.window.left, suggested.left);
    EXPECT_EQ(at_150.window.right - at_150.window.left, 900);
    EXPECT_EQ(at_150.window.bottom - at_150.window.top, 700);
    EXPECT_EQ(at_150.framebuffer_scale.x, 1.5f);
    EXPECT_FLOAT_EQ(at_150.display_size.x, static_cast<float>(at_150.client.cx) / 1.5f);
    EXPECT_FLOAT_EQ(at_150.display_size.y, static_cast<float>(at_150.client.cy) / 1.5f);
    EXPECT_FLOAT_EQ(at_150.font_pixels, before.font_pixels * 1.5f);
    EXPECT_FLOAT_EQ(at_150.font_points, before.font_points);
    // The minimum size stays the same in points.
    EXPECT_GE(at_150.min_track.x, MIN_WIDTH * 3 / 2);
    EXPECT_LT(at_150.min_track.x, before.min_track.x + MIN_WIDTH);
    EXPECT_GE(at_150.min_track.y, MIN_HEIGHT * 3 / 2);

    EXPECT_EQ(back.framebuffer_scale.x, 1.0f);
    EXPECT_FLOAT_EQ(back.font_pixels, before.font_pixels);
    EXPECT_EQ(back.min_track.x, before.min_track.x);
}

// The folder picker belongs to the window: owned by it, which stays
// disabled while the picker is open.
TEST(WindowDialogs, TheFolderPickerIsModalToTheWindow) {
    HWND main = nullptr, owner = nullptr;
    bool window_enabled = true;
    std::optional<platform::DialogResult> picked;
    run_script([&](int, HWND hwnd) {
        main = hwnd;
        std::thread closer([&] {
            HWND picker = testing::wait_for_window(GetCurrentProcessId(), L"Tidewell picker test", [] { return false; },
                                                   30s);
            if (picker == nullptr) return;
            owner = GetWindow(picker, GW_OWNER);
            window_enabled = IsWindowEnabled(hwnd) != 0;
            PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
        });
        picked = platform::pick_folder("Tidewell picker test", {});
        closer.join();
        return false;
    });
    ASSERT_TRUE(picked);
    ASSERT_TRUE(*picked) << picked->error();
    EXPECT_FALSE(**picked) << "cancelled, so nothing was chosen";
    ASSERT_NE(owner, nullptr) << "the picker never appeared or has no owner";
    EXPECT_EQ(owner, main);
    EXPECT_FALSE(window_enabled);
}

}  // namespace
}  // namespace tidewell
