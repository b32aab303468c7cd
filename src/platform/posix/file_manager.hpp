// Showing a file in the desktop's file manager, in the blocking form the
// reveal action runs on a thread of its own.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace tidewell::platform::posix {

// How long a file manager may take to answer before the folder is opened
// instead, and how long xdg-open has to give its verdict.
inline constexpr std::chrono::milliseconds FILE_MANAGER_ANSWER_TIMEOUT{3000};

// Asks the file manager over the session bus (ShowItems, through gdbus or
// dbus-send) to show `path` selected and waits at most `timeout` for its
// answer; when none answers, opens the containing folder with xdg-open.
// Fails when neither could be started or xdg-open reported a failure.
std::expected<void, std::string> show_in_file_manager(const std::filesystem::path& path,
                                                      std::chrono::milliseconds timeout);

}  // namespace tidewell::platform::posix
