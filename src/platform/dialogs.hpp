// Native dialogs. They block until the user closes them. A value of
// nullopt means the user cancelled; an error means no dialog could be shown.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::platform {

using DialogResult = std::expected<std::optional<std::filesystem::path>, std::string>;

DialogResult pick_folder(std::string_view title, const std::filesystem::path& start);

DialogResult pick_save_file(std::string_view title, std::string_view file_name, std::string_view filter_name,
                            std::string_view extension);

// Chooses an existing file, offering those whose name ends in "." + `extension`.
DialogResult pick_open_file(std::string_view title, std::string_view filter_name, std::string_view extension);

void show_error_box(std::string_view title, std::string_view text);

}  // namespace tidewell::platform
