// The Windows window shell driven through its own message loop: a test
// application posts input to the real window and watches what the GUI
// toolkit makes of it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "imgui.h"
#include "platform/dialogs.hpp"
#include "platform/win32/window_placement.hpp"
#include "platform/window.hpp"
#include "platform/win32_windows.hpp"
#include "support/fixture.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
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

platform::WindowOptions small_window() {
    platform::WindowOptions options;
    options.title = "Tidewell shell test";
    options.width = 400;
    options.height = 300;
    options.min_width = MIN_WIDTH;
    options.min_height = MIN_HEIGHT;
    return options;
}

void run_script(std::function<bool(int, HWND)> script, const platform::WindowOptions& options = small_window()) {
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
            HWND picker = testing::wait_for_window(GetCurrentProcessId(), L"Tidewell picker test", [] { return false; });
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


bool within(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool centred(const RECT& inner, const RECT& outer) {
    return std::abs((inner.left - outer.left) - (outer.right - inner.right)) <= 1 &&
           std::abs((inner.top - outer.top) - (outer.bottom - inner.bottom)) <= 1;
}

// The window's 1200 × 820 points at 100, 150 and 200 % on screens of
// common sizes (work areas: the screen less a 40-pixel taskbar).
TEST(WindowPlacement, OpensWholeWhereItFitsAndCutToTheWorkAreaWhereNot) {
    const SIZE client{1200, 820};
    struct Case {
        UINT dpi;
        RECT work;
        bool whole_width, whole_height;
    };
    const Case cases[] = {
        {96, {0, 0, 1920, 1040}, true, true},
        {144, {0, 0, 1920, 1040}, true, false},  // a 1920 × 1080 laptop at 150 %
        {144, {0, 0, 1280, 860}, false, false},
        {192, {0, 0, 3840, 2120}, true, true},
        {192, {0, 0, 2560, 1400}, true, false},
        {96, {-1920, 200, 0, 1240}, true, true},  // a second monitor left of the first
        {96, {0, 0, 1024, 728}, false, false},
    };
    for (const Case& c : cases) {
        const RECT opened = platform::win32::opening_rect(c.work, client, c.dpi);
        const SIZE whole = platform::win32::outer_size(client, c.dpi);
        EXPECT_GE(whole.cx, 1200 * static_cast<LONG>(c.dpi) / 96) << c.dpi;
        EXPECT_TRUE(within(opened, c.work)) << c.dpi << " DPI, work area " << c.work.right - c.work.left;
        EXPECT_TRUE(centred(opened, c.work)) << c.dpi << " DPI, work area " << c.work.right - c.work.left;
        EXPECT_EQ(opened.right - opened.left, c.whole_width ? whole.cx : c.work.right - c.work.left) << c.dpi;
        EXPECT_EQ(opened.bottom - opened.top, c.whole_height ? whole.cy : c.work.bottom - c.work.top) << c.dpi;
    }
}

TEST(WindowPlacement, ASuggestedRectangleIsCutAndMovedIntoTheWorkArea) {
    const RECT work{0, 0, 1920, 1040};
    const std::pair<RECT, RECT> cases[] = {
        {{100, 50, 1100, 850}, {100, 50, 1100, 850}},     // inside: kept
        {{1500, 900, 2300, 1400}, {1120, 540, 1920, 1040}},  // over the edge: moved back
        {{-300, -20, 2600, 1600}, {0, 0, 1920, 1040}},    // too large: cut
        {{-50, 400, 850, 1800}, {0, 0, 900, 1040}},
    };
    for (const auto& [suggested, expected] : cases) {
        const RECT placed = platform::win32::rect_within(suggested, work);
        EXPECT_EQ(placed.left, expected.left);
        EXPECT_EQ(placed.top, expected.top);
        EXPECT_EQ(placed.right, expected.right);
        EXPECT_EQ(placed.bottom, expected.bottom);
    }
}

RECT fake_work_area{140, 60, 140 + 1000, 60 + 700};
RECT fake_work_area_of(HMONITOR) { return fake_work_area; }

// The real window on a screen smaller than it, moved between monitors of
// 100, 150 and 200 %: it opens and stays inside the work area, and its
// minimum size gives way to the work area's.
TEST(WindowScaling, TheWindowNeverOutgrowsTheWorkArea) {
    platform::win32::set_work_area_source(fake_work_area_of);
    platform::WindowOptions options = small_window();
    options.width = 1200;
    options.height = 820;
    options.min_width = 950;
    options.min_height = 650;
    const RECT& work = fake_work_area;
    const LONG work_width = work.right - work.left, work_height = work.bottom - work.top;
    Scaled opened, at_150, at_200;
    RECT huge{0, 0, 1816, 1269};             // what Windows suggests for 150 %
    RECT far_off{3000, 2000, 5420, 3660};    // and for 200 %, on a monitor further off
    run_script(
        [&](int frame, HWND hwnd) {
            if (frame == 0) {
                opened = observe(hwnd);
                SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&huge));
            } else if (frame == 1) {
                at_150 = observe(hwnd);
                SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&far_off));
            } else {
                at_200 = observe(hwnd);
            }
            return frame < 2;
        },
        options);
    platform::win32::set_work_area_source(nullptr);

    EXPECT_TRUE(within(opened.window, work));
    EXPECT_TRUE(centred(opened.window, work));
    EXPECT_EQ(opened.window.right - opened.window.left, work_width);  // 1200 points and the frame do not fit
    EXPECT_LE(opened.min_track.x, work_width);
    EXPECT_LE(opened.min_track.y, work_height);
    for (const Scaled* scaled : {&at_150, &at_200}) {
        EXPECT_TRUE(within(scaled->window, work));
        EXPECT_EQ(scaled->window.right - scaled->window.left, work_width);
        EXPECT_EQ(scaled->window.bottom - scaled->window.top, work_height);
        EXPECT_EQ(scaled->min_track.x, work_width);  // 950 points at 150 % and more do not fit
        EXPECT_EQ(scaled->min_track.y, work_height);
    }
    EXPECT_EQ(at_150.framebuffer_scale.x, 1.5f);
    EXPECT_EQ(at_200.framebuffer_scale.x, 2.0f);
}

// Dragging the border runs Windows' own message loop until the drag ends.
// The border is dragged here with the keyboard (the window menu's Size):
// frames must keep coming meanwhile, at the new size.
TEST(WindowSizing, TheContentFollowsTheBorderWhileItIsDragged) {
    enum Phase { before, dragging, released };
    std::atomic<int> phase = before;
    float width_before = 0, widest_while_dragging = 0;
    int frames_while_dragging = 0;
    std::thread driver;
    // Windows' default: the window is resized while the border moves, not
    // only when it is let go.
    BOOL full_drag = TRUE;
    SystemParametersInfoW(SPI_GETDRAGFULLWINDOWS, 0, &full_drag, 0);
    SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, TRUE, nullptr, 0);
    run_script([&](int frame, HWND hwnd) {
        const float width = ImGui::GetIO().DisplaySize.x;
        if (phase == before) width_before = width;
        if (phase == dragging) {
            ++frames_while_dragging;
            widest_while_dragging = std::max(widest_while_dragging, width);
        }
        if (frame == 2) {
            driver = std::thread([hwnd, &phase] {
                std::this_thread::sleep_for(500ms);
                phase = dragging;
                // The first arrow picks the right border, the others move it.
                for (int step = 0; step < 6; ++step) {
                    PostMessageW(hwnd, WM_KEYDOWN, VK_RIGHT, 0);
                    std::this_thread::sleep_for(200ms);
                }
                phase = released;
                PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 0);
            });
            PostMessageW(hwnd, WM_SYSCOMMAND, SC_SIZE, 0);
        }
        return phase != released || frame < 4;
    });
    if (driver.joinable()) driver.join();
    SystemParametersInfoW(SPI_SETDRAGFULLWINDOWS, full_drag, nullptr, 0);
    EXPECT_GT(frames_while_dragging, 0) << "no frame was drawn while the border moved";
    EXPECT_GT(widest_while_dragging, width_before);
}

// The scan records verbatim paths ("\\?\C:\…"), which the shell's parser
// rejects; the picker must still open in the scanned folder. Which folder
// it shows is told by the names it lists: the first of `names` it lists.
std::optional<std::wstring> picker_listing(const fs::path& start, const std::vector<std::wstring>& names) {
    std::optional<std::wstring> listed;
    run_script([&](int, HWND) {
        std::thread closer([&] {
            HWND picker = testing::wait_for_window(GetCurrentProcessId(), L"Tidewell picker test", [] { return false; });
            if (picker == nullptr) return;
            testing::wait_until("the picker to list its folder", [&] {
                const std::vector<std::wstring> shown = testing::shown_texts(picker);
                for (const std::wstring& name : names) {
                    if (std::ranges::find(shown, name) != shown.end()) listed = name;
                }
                return listed.has_value();
            });
            PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
        });
        const auto picked = platform::pick_folder("Tidewell picker test", start);
        closer.join();
        EXPECT_TRUE(picked) << picked.error();
        return false;
    });
    return listed;
}

TEST(WindowDialogs, ThePickerOpensInTheScannedFolder) {
    testing::TempTree tree;
    const fs::path folder = tree.folder(L"scanned \u00E9t\u00E9 folder");
    tree.folder(folder / L"inside the scanned folder");
    const auto listed = picker_listing(L"\\\\?\\" + folder.wstring(), {L"inside the scanned folder"});
    EXPECT_EQ(listed, L"inside the scanned folder");
}

// A folder deeper than the shell reaches: the picker opens in the folder
// itself where the dialog can show it, else in the nearest folder above it.
// Every folder on the way holds a marker folder for the listing to show
// (the folder below on the way has a path too long for Wine to list).
TEST(WindowDialogs, AFolderTooDeepForTheShellOpensThePickerOnItsWay) {
    // Wine 8's dialog opens with an empty listing here (seen: no item at
    // all), so only Windows can show where it opened.
    if (testing::running_under_wine()) GTEST_SKIP() << "Wine's dialog lists nothing on a path this deep";
    testing::TempTree tree;
    fs::path folder = L"\\\\?\\" + tree.root().wstring();
    for (wchar_t letter = L'a'; letter < L'a' + 10; ++letter) {
        folder /= std::wstring(60, letter);
        fs::create_directories(folder / L"on the way");
    }
    EXPECT_TRUE(picker_listing(folder, {L"on the way"})) << "the picker opened off the folder's way";
    std::error_code ignored;
    fs::remove_all(L"\\\\?\\" + tree.root().wstring(), ignored);
}
}  // namespace
}  // namespace tidewell
