#include "ui/window_launch.hpp"

#include <cmath>

#include "platform/console.hpp"
#include "platform/dialogs.hpp"
#include "platform/fonts.hpp"
#include "platform/window.hpp"
#include "ui/app.hpp"

namespace tidewell {

std::vector<std::uint8_t> make_app_icon() {
    std::vector<std::uint8_t> icon;
    icon.reserve(APP_ICON_SIZE * APP_ICON_SIZE * 4);
    for (int y = 0; y < APP_ICON_SIZE; ++y) {
        for (int x = 0; x < APP_ICON_SIZE; ++x) {
            const float dx = static_cast<float>(x) - 31.5f;
            const float dy = static_cast<float>(y) - 31.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float dot_x = static_cast<float>(x) - 46.5f;
            const float dot_y = static_cast<float>(y) - 15.5f;
            std::uint8_t pixel[4] = {13, 148, 136, 255};  // the teal disc
            if (r >= 18.0f && r < 23.5f) {
                pixel[0] = pixel[1] = pixel[2] = 255;  // the ring
            } else if (r > 31.0f) {
                pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
            } else if (dot_x * dot_x + dot_y * dot_y < 28.0f) {
                pixel[0] = pixel[1] = pixel[2] = 255;  // the dot
            }
            icon.insert(icon.end(), pixel, pixel + 4);
        }
    }
    return icon;
}

int launch_window() {
    platform::WindowOptions options;
    options.title = "Tidewell";
    options.width = 1200;
    options.height = 820;
    options.min_width = 950;
    options.min_height = 650;
    options.icon_size = APP_ICON_SIZE;
    options.icon_rgba = make_app_icon();
    const auto result = platform::run_window(options, [] {
        FontSet fonts = install_fonts(platform::find_font_files());
        apply_style();
        return std::make_unique<App>(make_system_services(), std::move(fonts));
    });
    if (result) return 0;
    platform::write_error("Tidewell failed to start: " + result.error() + "\n");
    platform::show_error_box("Tidewell could not start", result.error());
    return 1;
}

}  // namespace tidewell
