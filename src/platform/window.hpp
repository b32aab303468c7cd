// The native window shell: one window with an OpenGL renderer driving the
// immediate-mode GUI. The shell owns the event loop; the application draws
// one frame per call and says when it wants the next one.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::platform {

struct WindowOptions {
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    int icon_size = 0;
    std::vector<std::uint8_t> icon_rgba;  // icon_size × icon_size, rows top to bottom
};

// What the shell saw since the last frame.
struct FrameInput {
    bool close_requested = false;
    bool ctrl_o = false;  // consumed: no widget sees it
    bool ctrl_f = false;  // consumed likewise
    bool escape = false;
    bool f5 = false;
};

struct FrameOutput {
    bool cancel_close = false;
    // Run the next frame after this delay even without input; none: wait for input.
    std::optional<std::chrono::milliseconds> next_frame_after;
    // The application changed its state this frame: the window draws again
    // at once, until a frame changes nothing.
    bool changed = false;
};

class WindowApp {
public:
    virtual ~WindowApp() = default;
    virtual FrameOutput frame(const FrameInput& input) = 0;
    // Called before each frame, outside it: the application may rebuild its
    // font atlas at `content_scale` pixels per point; true when it did, so
    // the shell hands the new atlas to the renderer.
    virtual bool refresh_fonts(float content_scale) {
        (void)content_scale;
        return false;
    }
};

// Called once the GUI context exists, so the application can install fonts
// and style. The application lays out in points (sizes at 96 DPI); it loads
// its fonts at `content_scale` pixels per point (1 where the shell does not
// scale) and the shell shows them at their size in points, rasterising them
// again itself when the window moves to a monitor with another scaling.
using WindowAppFactory = std::function<std::unique_ptr<WindowApp>(float content_scale)>;

// Runs until the window closes; an error when it could not be created.
std::expected<void, std::string> run_window(const WindowOptions& options, const WindowAppFactory& factory);

// Makes the running window draw a frame soon, from any thread: for answers
// that arrive while it sleeps (a dialog program, a file manager that failed
// late). Does nothing while no window runs.
void wake_window();

}  // namespace tidewell::platform
