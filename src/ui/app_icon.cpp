#include "ui/app_icon.hpp"

#include <cmath>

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

}  // namespace tidewell
