// Native dialogs through zenity, else kdialog.
#include "platform/dialogs.hpp"

#include "platform/posix/process.hpp"

namespace tidewell::platform {
namespace {

constexpr std::string_view NO_DIALOG_PROGRAM =
    "No dialog program was found: install zenity or kdialog to choose folders and files.";

DialogResult path_from(const std::expected<posix::Captured, std::string>& run) {
    if (!run) return std::unexpected(run.error());
    if (run->exit_code != 0) return std::optional<std::filesystem::path>();  // cancelled
    std::string chosen = run->out;
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
    if (chosen.empty()) return std::optional<std::filesystem::path>();
    return std::optional<std::filesystem::path>(chosen);
}

}  // namespace

DialogResult pick_folder(std::string_view title, const std::filesystem::path& start) {
    std::string folder = start.native();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    if (const auto zenity = posix::find_program("zenity")) {
        std::vector<std::string> argv{*zenity, "--file-selection", "--directory", "--title=" + std::string(title)};
        if (!folder.empty()) argv.push_back("--filename=" + folder);
        return path_from(posix::run_and_capture(argv));
    }
    if (const auto kdialog = posix::find_program("kdialog")) {
        return path_from(posix::run_and_capture(
            {*kdialog, "--title", std::string(title), "--getexistingdirectory", folder.empty() ? "." : folder}));
    }
    return std::unexpected(std::string(NO_DIALOG_PROGRAM));
}

DialogResult pick_save_file(std::string_view title, std::string_view file_name, std::string_view filter_name,
                            std::string_view extension) {
    const std::string pattern = "*." + std::string(extension);
    if (const auto zenity = posix::find_program("zenity")) {
        return path_from(posix::run_and_capture({*zenity, "--file-selection", "--save", "--confirm-overwrite",
                                                 "--title=" + std::string(title),
                                                 "--filename=" + std::string(file_name),
                                                 "--file-filter=" + std::string(filter_name) + " | " + pattern}));
    }
    if (const auto kdialog = posix::find_program("kdialog")) {
        return path_from(posix::run_and_capture({*kdialog, "--title", std::string(title), "--getsavefilename",
                                                 std::string(file_name), std::string(filter_name) + " (" + pattern + ")"}));
    }
    return std::unexpected(std::string(NO_DIALOG_PROGRAM));
}

DialogResult pick_open_file(std::string_view title, std::string_view filter_name, std::string_view extension) {
    const std::string pattern = "*." + std::string(extension);
    if (const auto zenity = posix::find_program("zenity")) {
        return path_from(posix::run_and_capture({*zenity, "--file-selection", "--title=" + std::string(title),
                                                 "--file-filter=" + std::string(filter_name) + " | " + pattern,
                                                 "--file-filter=All files | *"}));
    }
    if (const auto kdialog = posix::find_program("kdialog")) {
        return path_from(posix::run_and_capture({*kdialog, "--title", std::string(title), "--getopenfilename", ".",
                                                 std::string(filter_name) + " (" + pattern + ")"}));
    }
    return std::unexpected(std::string(NO_DIALOG_PROGRAM));
}

void show_error_box(std::string_view title, std::string_view text) {
    if (const auto zenity = posix::find_program("zenity")) {
        (void)posix::run_and_capture({*zenity, "--error", "--title=" + std::string(title), "--no-markup",
                                      "--text=" + std::string(text)});
    } else if (const auto kdialog = posix::find_program("kdialog")) {
        (void)posix::run_and_capture({*kdialog, "--title", std::string(title), "--error", std::string(text)});
    }
}

}  // namespace tidewell::platform
