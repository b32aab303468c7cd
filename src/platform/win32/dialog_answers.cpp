// The native dialogs are modal to the window and keep it alive while they
// are open, so asking for one shows it at once and answers when it closes.
#include "platform/dialogs.hpp"

namespace tidewell::platform {

void ask_for_folder(std::string_view title, const std::filesystem::path& start, DialogAnswer answer) {
    answer(pick_folder(title, start));
}

void ask_for_save_file(std::string_view title, std::string_view file_name, std::string_view filter_name,
                       std::string_view extension, DialogAnswer answer) {
    answer(pick_save_file(title, file_name, filter_name, extension));
}

void ask_for_open_file(std::string_view title, std::string_view filter_name, std::string_view extension,
                       DialogAnswer answer) {
    answer(pick_open_file(title, filter_name, extension));
}

}  // namespace tidewell::platform
