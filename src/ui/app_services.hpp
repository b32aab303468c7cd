// What the App needs from the desktop, behind one interface so tests can
// drive the App with fakes.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.hpp"
#include "platform/shell.hpp"
#include "shell/shell_actions.hpp"

namespace tidewell {

class AppServices {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~AppServices() = default;
    virtual std::vector<DriveInfo> read_drives() = 0;
    // A failure known at once is returned; one found out later goes to `late`.
    virtual std::expected<void, std::string> reveal(const std::filesystem::path& path, platform::LateFailure late) = 0;
    virtual std::expected<void, std::string> open_recycle_bin(platform::LateFailure late) = 0;
    // The dialogs answer once, at once or later from another thread.
    virtual void pick_folder(std::string_view title, const std::filesystem::path& start,
                             platform::DialogAnswer answer) = 0;
    virtual void pick_save_file(std::string_view title, std::string_view file_name, std::string_view filter_name,
                                std::string_view extension, platform::DialogAnswer answer) = 0;
    virtual void pick_open_file(std::string_view title, std::string_view filter_name, std::string_view extension,
                                platform::DialogAnswer answer) = 0;
    virtual std::optional<std::filesystem::path> temporary_folder() = 0;
    virtual std::filesystem::path default_scan_location() = 0;
    virtual Clock::time_point now() = 0;
};

// The real desktop.
std::unique_ptr<AppServices> make_system_services();

}  // namespace tidewell
