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
#include "shell/shell_actions.hpp"

namespace tidewell {

class AppServices {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~AppServices() = default;
    virtual std::vector<DriveInfo> read_drives() = 0;
    virtual std::expected<void, std::string> reveal(const std::filesystem::path& path) = 0;
    virtual std::expected<void, std::string> open_recycle_bin() = 0;
    virtual platform::DialogResult pick_folder(std::string_view title, const std::filesystem::path& start) = 0;
    virtual platform::DialogResult pick_save_file(std::string_view title, std::string_view file_name,
                                                  std::string_view filter_name, std::string_view extension) = 0;
    virtual platform::DialogResult pick_open_file(std::string_view title, std::string_view filter_name,
                                                  std::string_view extension) = 0;
    virtual std::optional<std::filesystem::path> temporary_folder() = 0;
    virtual std::filesystem::path default_scan_location() = 0;
    virtual Clock::time_point now() = 0;
};

// The real desktop.
std::unique_ptr<AppServices> make_system_services();

}  // namespace tidewell
