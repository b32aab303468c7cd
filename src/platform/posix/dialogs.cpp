// Native dialogs through zenity, else kdialog. Each is a program of its own;
// asked for without blocking, it runs on a thread that waits for it.
#include "platform/dialogs.hpp"

#include <system_error>
#include <thread>

#include "core/texts.hpp"
#include "platform/os_error.hpp"
#include "platform/posix/process.hpp"

namespace tidewell::platform {
namespace {

// The error each picker reports when neither zenity nor kdialog is found.
constexpr std::string_view NO_DIALOG_PROGRAM = tr(TextId::no_dialog_program);

using Command = std::expected<std::vector<std::string>, std::string>;

// Turns a finished dialog run into its answer: a failed start stays an error, a nonzero exit
// counts as no choice, and trailing newlines are trimmed from the printed path. A line that is
// empty after trimming is also no choice, never an empty path.
DialogResult path_from(const std::expected<posix::Captured, std::string>& run) {
    if (!run) return std::unexpected(run.error());
    if (run->exit_code != 0) return std::optional<std::filesystem::path>();  // cancelled
    std::string chosen = run->out;
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
    if (chosen.empty()) return std::optional<std::filesystem::path>();
    return std::optional<std::filesystem::path>(chosen);
}

Command folder_picker(std::string_view title, const std::filesystem::path& start) {
    std::string folder = start.native();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // zenity is preferred, and kdialog is tried only when zenity is not found.
    if (const auto zenity = posix::find_program("zenity")) {
        std::vector<std::string> argv{*zenity, "--file-selection", "--directory", "--title=" + std::string(title)};
        if (!folder.empty()) argv.push_back("--filename=" + folder);
        return argv;
    }
    // With no start folder, kdialog is given "." so it opens in the current folder.
    if (const auto kdialog = posix::find_program("kdialog")) {
        return std::vector<std::string>{*kdialog, "--title", std::string(title), "--getexistingdirectory",
                                        folder.empty() ? "." : folder};
    }
    return std::unexpected(std::string(NO_DIALOG_PROGRAM));
}

// No overwrite confirmation: the export never replaces a file, so a
// "Replace?" question could only lead to a refusal.
Command save_dialog(std::string_view title, std::string_view file_name, std::string_view filter_name,
                    std::string_view extension) {
    // Example: extension csv gives the pattern *.csv, passed to zenity as "Reports | *.csv" and to
    // kdialog as "Reports (*.csv)".
    const std::string pattern = "*." + std::string(extension);
    if (const auto zenity = posix::find_program("zenity")) {
        return std::vector<std::string>{*zenity, "--file-selection", "--save", "--title=" + std::string(title),
                                        "--filename=" + std::string(file_name),
                                        "--file-filter=" + std::string(filter_name) + " | " + pattern};
    }
    if (const auto kdialog = posix::find_program("kdialog")) {
        return std::vector<std::string>{*kdialog, "--title", std::string(title), "--getsavefilename",
                                        std::string(file_name), std::string(filter_name) + " (" + pattern + ")"};
    }
    return std::unexpected(std::string(NO_DIALOG_PROGRAM));
}

Command open_dialog(std::string_view title, std::string_view filter_name, std::string_view extension) {
    const std::string pattern = "*." + std::string(extension);
    // Opening adds an all-files filter beside the named one, so a file with another ending can
    // still be chosen with zenity.
    if (const auto zenity = posix::find_program("zenity")) {
        return std::vector<std::string>{*zenity, "--file-selection", "--title=" + std::string(title),
                                        "--file-filter=" + std::string(filter_name) + " | " + pattern,
                                        "--file-filter=" + std::string(tr(TextId::all_files)) + " | *"};
    }
    if (const auto kdialog = posix::find_program("kdialog")) {
        return std::vector<std::string>{*kdialog, "--title", std::string(title), "--getopenfilename", ".",
                                        std::string(filter_name) + " (" + pattern + ")"};
    }
    return std::unexpected(std::string(NO_DIALOG_PROGRAM));
}

// Runs the dialog on the calling thread and returns only after it closes.
DialogResult run_dialog(const Command& command) {
    if (!command) return std::unexpected(command.error());
    return path_from(posix::run_and_capture(*command));
}

// The program and the environment are found on the calling thread; the
// waiting thread reads nothing process-wide.
void answer_later(const Command& command, DialogAnswer answer) {
    // When no dialog program was found, the answer is given at once on the calling thread, and no
    // thread is started.
    if (!command) {
        answer(std::unexpected(command.error()));
        return;
    }
    try {
        // The argument list and answer are captured by value and the thread is detached, so this
        // call returns at once and answer runs later on the new thread.
        std::thread([argv = *command, environment = posix::current_environment(), answer] {
            answer(path_from(posix::run_and_capture(argv, &environment)));
        }).detach();
    } catch (const std::system_error& error) {
        answer(std::unexpected(os_error_text(error.code().value())));
    }
}

}  // namespace

// The pick_ calls block until the dialog closes, while the ask_ calls below build the same command
// and reply through the callback.
DialogResult pick_folder(std::string_view title, const std::filesystem::path& start) {
    return run_dialog(folder_picker(title, start));
}

DialogResult pick_save_file(std::string_view title, std::string_view file_name, std::string_view filter_name,
                            std::string_view extension) {
    return run_dialog(save_dialog(title, file_name, filter_name, extension));
}

void ask_for_folder(std::string_view title, const std::filesystem::path& start, DialogAnswer answer) {
    answer_later(folder_picker(title, start), std::move(answer));
}

void ask_for_save_file(std::string_view title, std::string_view file_name, std::string_view filter_name,
                       std::string_view extension, DialogAnswer answer) {
    answer_later(save_dialog(title, file_name, filter_name, extension), std::move(answer));
}

DialogResult pick_open_file(std::string_view title, std::string_view filter_name, std::string_view extension) {
    return run_dialog(open_dialog(title, filter_name, extension));
}

void ask_for_open_file(std::string_view title, std::string_view filter_name, std::string_view extension,
                       DialogAnswer answer) {
    answer_later(open_dialog(title, filter_name, extension), std::move(answer));
}

// The outcome is ignored, and with neither program found nothing is shown at all; zenity is given
// --no-markup so the text appears as written.
void show_error_box(std::string_view title, std::string_view text) {
    if (const auto zenity = posix::find_program("zenity")) {
        (void)posix::run_and_capture({*zenity, "--error", "--title=" + std::string(title), "--no-markup",
                                      "--text=" + std::string(text)});
    } else if (const auto kdialog = posix::find_program("kdialog")) {
        (void)posix::run_and_capture({*kdialog, "--title", std::string(title), "--error", std::string(text)});
    }
}

}  // namespace tidewell::platform
