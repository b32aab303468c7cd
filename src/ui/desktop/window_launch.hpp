// Opens the Tidewell window and runs it until it closes.
#pragma once

#include "platform/window.hpp"
#include "ui/app/app.hpp"
#include "ui/desktop/app_icon.hpp"
#include "ui/app/view_state.hpp"

namespace tidewell {

// The App as a window shell runs it: every frame updates the App together
// with what the pages keep beside it. Both are owned by the caller.
class AppWindow : public platform::WindowApp {
public:
    AppWindow(App& app, ViewState& views) : app_(app), views_(views) {}

    platform::FrameOutput frame(const platform::FrameInput& input) override { return app_.update(input, views_); }
    bool refresh_fonts(float content_scale) override { return app_.refresh_fonts(content_scale); }

private:
    App& app_;
    ViewState& views_;
};

// Returns the process exit code: 0 when the window closed, 1 when it could not start.
int launch_window();

}  // namespace tidewell
