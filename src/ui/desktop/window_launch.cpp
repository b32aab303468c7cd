#include "ui/desktop/window_launch.hpp"

#include "core/texts.hpp"
#include "platform/console.hpp"
#include "platform/dialogs.hpp"
#include "platform/fonts.hpp"
#include "platform/window.hpp"

namespace tidewell {
namespace {

// The App and its pages' state, for as long as the window runs. A base of
// their own, so that they exist before the AppWindow that refers to them.
struct OwnedAppAndViews {
    OwnedAppAndViews(std::unique_ptr<AppServices> services, FontSet fonts)
        : app(std::move(services), std::move(fonts)) {}
    App app;
    ViewState views;
};

class OwnedAppWindow final : private OwnedAppAndViews, public AppWindow {
public:
    OwnedAppWindow(std::unique_ptr<AppServices> services, FontSet fonts)
        : OwnedAppAndViews(std::move(services), std::move(fonts)), AppWindow(app, views) {}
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
