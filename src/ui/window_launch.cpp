#include "ui/window_launch.hpp"

#include "core/texts.hpp"
#include "platform/console.hpp"
#include "platform/dialogs.hpp"
#include "platform/fonts.hpp"
#include "platform/window.hpp"

namespace tidewell {
namespace {

// The App and its pages' state, for as long as the window runs.
class OwnedAppWindow final : public platform::WindowApp {
public:
    OwnedAppWindow(std::unique_ptr<AppServices> services, FontSet fonts)
        : app_(std::move(services), std::move(fonts)), window_(app_, views_) {}

    platform::FrameOutput frame(const platform::FrameInput& input) override { return window_.frame(input); }
    bool refresh_fonts(float content_scale) override { return window_.refresh_fonts(content_scale); }

private:
    App app_;
    ViewState views_;
    AppWindow window_;
};

}  // namespace

int launch_window() {
    platform::WindowOptions options;
    options.title = tr(TextId::app_name);
    options.width = 1200;
    options.height = 820;
    options.min_width = 950;
    options.min_height = 650;
    options.icon_size = APP_ICON_SIZE;
    options.icon_rgba = make_app_icon();
    const auto result = platform::run_window(options, [](float content_scale) {
        FontSet fonts = install_fonts(platform::find_font_files(), content_scale);
        apply_style();
        return std::make_unique<OwnedAppWindow>(make_system_services(), std::move(fonts));
    });
    if (result) return 0;
    platform::write_error(std::string(tr(TextId::start_failed)) + result.error() + "\n");
    platform::show_error_box(tr(TextId::start_failed_title), result.error());
    return 1;
}

}  // namespace tidewell
