// The Windows window shell driven through its own message loop: a test
// application posts input to the real window and watches what the GUI
// toolkit makes of it.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "imgui.h"
#include "platform/window.hpp"
#include "platform/win32_windows.hpp"

namespace tidewell {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t TITLE[] = L"Tidewell shell test";

// Runs `script` once per frame with the frame's number and the window
// until it returns false; the window is then closed.
class ScriptedApp final : public platform::WindowApp {
public:
    explicit ScriptedApp(std::function<bool(int, HWND)> script) : script_(std::move(script)) {}
    platform::FrameOutput frame(const platform::FrameInput& input) override {
        if (input.close_requested) return {};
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

void run_script(std::function<bool(int, HWND)> script) {
    platform::WindowOptions options;
    options.title = "Tidewell shell test";
    options.width = 400;
    options.height = 300;
    const auto result =
        platform::run_window(options, [&] { return std::make_unique<ScriptedApp>(std::move(script)); });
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

}  // namespace
}  // namespace tidewell
