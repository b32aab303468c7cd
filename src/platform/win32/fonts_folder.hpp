// The Windows fonts folder and the faces the window takes from it; split out
// so that tests can point them at a folder of their own.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/fonts.hpp"

namespace tidewell::platform::win32 {

// The fonts folder as the system reports it (the known folder, else the
// Windows directory's Fonts); none when neither can be read.
std::optional<std::filesystem::path> system_fonts_folder();

// Segoe UI and its semibold face from `folder`; another proportional face of
// the system when Segoe UI is missing.
FontFiles font_files_in(const std::filesystem::path& folder);

// The script and symbol faces of `folder` that exist, in the order they are tried.
std::vector<FontFace> fallback_faces_in(const std::filesystem::path& folder);

}  // namespace tidewell::platform::win32
