#include "ui/desktop/app_icon.hpp"

#include <array>
#include <cmath>

namespace tidewell {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

constexpr Rgba TRANSPARENT{0, 0, 0, 0};
constexpr Rgba WHITE{255, 255, 255, 255};
constexpr Rgba TEAL{13, 148, 136, 255};

// The drawing, in units of the 64-pixel icon: (u, v) is a point, with the
// pixel (x, y) covering [x, x + 1) × [y, y + 1).
Rgba colour_at(float u, float v) {
    const float dx = u - 32.0f;
    const float dy = v - 32.0f;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float dot_x = u - 47.0f;
    const float dot_y = v - 16.0f;
    if (r >= 18.0f && r < 23.5f) return WHITE;  // the ring
    if (r > 31.0f) return TRANSPARENT;
    if (dot_x * dot_x + dot_y * dot_y < 28.0f) return WHITE;  // the dot
    return TEAL;                                              // the disc
}

constexpr int SAMPLES = 8;  // per pixel and direction, for the scaled sizes

Rgba averaged_pixel(int x, int y, float units_per_pixel) {
    // Colours are summed weighted by their alpha, so transparent samples do
    // not darken the edge.
    float red = 0, green = 0, blue = 0, alpha = 0;
    for (int sy = 0; sy < SAMPLES; ++sy) {
        for (int sx = 0; sx < SAMPLES; ++sx) {
            const float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / SAMPLES) * units_per_pixel;
            const float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / SAMPLES) * units_per_pixel;
            const Rgba c = colour_at(u, v);
            const float a = c[3] / 255.0f;
            red += c[0] * a;
            green += c[1] * a;
            blue += c[2] * a;
            alpha += a;
        }
    }
    if (alpha == 0) return TRANSPARENT;
    const auto channel = [&](float sum) { return static_cast<std::uint8_t>(std::lround(sum / alpha)); };
    return {channel(red), channel(green), channel(blue),
            static_cast<std::uint8_t>(std::lround(alpha * 255.0f / (SAMPLES * SAMPLES)))};
}

}  // namespace

std::vector<std::uint8_t> make_app_icon() {
    std::vector<std::uint8_t> icon;
    icon.reserve(APP_ICON_SIZE * APP_ICON_SIZE * 4);
    for (int y = 0; y < APP_ICON_SIZE; ++y) {
        for (int x = 0; x < APP_ICON_SIZE; ++x) {
            const Rgba pixel = colour_at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            icon.insert(icon.end(), pixel.begin(), pixel.end());
        }
    }
    return icon;
}

std::vector<std::uint8_t> make_app_icon(int size) {
    if (size == APP_ICON_SIZE) return make_app_icon();
    std::vector<std::uint8_t> icon;
    if (size <= 0) return icon;
    icon.reserve(static_cast<std::size_t>(size) * size * 4);
    const float units_per_pixel = static_cast<float>(APP_ICON_SIZE) / static_cast<float>(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Rgba pixel = averaged_pixel(x, y, units_per_pixel);
            icon.insert(icon.end(), pixel.begin(), pixel.end());
        }
    }
    return icon;
}

}  // namespace tidewell
