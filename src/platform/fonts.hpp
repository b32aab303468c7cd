// The font files the window draws with.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace tidewell::platform {

struct FontFiles {
    std::optional<std::filesystem::path> regular;
    std::optional<std::filesystem::path> semibold;
    // Merged in for characters the main faces lack (arrows, for example).
    std::vector<std::filesystem::path> fallbacks;
};

FontFiles find_font_files();

}  // namespace tidewell::platform
