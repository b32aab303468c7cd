#include "platform/fonts.hpp"

namespace tidewell::platform {

FontFiles find_font_files() {
    FontFiles files;
    files.regular = std::filesystem::path(L"C:\\Windows\\Fonts\\segoeui.ttf");
    files.semibold = std::filesystem::path(L"C:\\Windows\\Fonts\\seguisb.ttf");
    // Arrows and other symbols Segoe UI may lack.
    files.fallbacks.push_back(std::filesystem::path(L"C:\\Windows\\Fonts\\seguisym.ttf"));
    return files;
}

}  // namespace tidewell::platform
