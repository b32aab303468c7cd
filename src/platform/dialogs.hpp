// Native dialogs. A value of nullopt means the user cancelled; an error
// means no dialog could be shown.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::platform {

using DialogResult = std::expected<std::optional<std::filesystem::path>, std::string>;

// These block until the user closes the dialog.
DialogResult pick_folder(std::string_view title, const std::filesystem::path& start);

// The save dialog never offers to replace a file: the report is only ever
// written to a new one, so an existing name is returned as chosen.
DialogResult pick_save_file(std::string_view title, std::string_view file_name, std::string_view filter_name,
                            std::string_view extension);

// Chooses an existing file, offering those whose name ends in "." + `extension`.
DialogResult pick_open_file(std::string_view title, std::string_view filter_name, std::string_view extension);

// Receives a dialog's result once, possibly on another thread.
using DialogAnswer = std::function<void(DialogResult)>;

// The same dialogs without holding up the window. Where the dialog is a
// program of its own (Linux) it runs off the calling thread and the answer
// comes from another thread when the user closes it; where the native dialog
// keeps the window alive by itself (Windows) it is shown at once and answered
// before the call returns.
void ask_for_folder(std::string_view title, const std::filesystem::path& start, DialogAnswer answer);
void ask_for_save_file(std::string_view title, std::string_view file_name, std::string_view filter_name,
                       std::string_view extension, DialogAnswer answer);
void ask_for_open_file(std::string_view title, std::string_view filter_name, std::string_view extension,
                       DialogAnswer answer);

void show_error_box(std::string_view title, std::string_view text);

}  // namespace tidewell::platform
