// What the App needs from the desktop, behind one interface so tests can
// drive the App with fakes.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.hpp"
#include "platform/shell.hpp"

namespace tidewell {

struct DriveInfo {
    std::string name;  // volume label as lossy text; may be empty
    std::filesystem::path mount_point;
    std::uint64_t total_bytes = 0;
    std::uint64_t free_bytes = 0;
};

// The App asks the desktop through this. The questions are const: the
// pages may ask them of a const App; whatever changes the desktop (a file
// manager opened, a dialog shown) is asked for only where actions are applied.
class AppServices {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~AppServices() = default;
    // Fixed and removable drives with a known size, in the system's order.
    virtual std::vector<DriveInfo> read_drives() const = 0;
    // Shows the file or folder selected in the file manager; a path that no
    // longer exists is refused. A failure known at once is returned; one
    // found out later goes to `late`, from another thread.
    virtual std::expected<void, std::string> reveal(const std::filesystem::path& path, platform::LateFailure late) = 0;
    virtual std::expected<void, std::string> open_recycle_bin(platform::LateFailure late) = 0;
    // The dialogs answer once, at once or later from another thread.
    virtual void pick_folder(std::string_view title, const std::filesystem::path& start,
                             platform::DialogAnswer answer) = 0;
    virtual void pick_save_file(std::string_view title, std::string_view file_name, std::string_view filter_name,
                                std::string_view extension, platform::DialogAnswer answer) = 0;
    virtual void pick_open_file(std::string_view title, std::string_view filter_name, std::string_view extension,
                                platform::DialogAnswer answer) = 0;
    virtual std::optional<std::filesystem::path> temporary_folder() const = 0;
    virtual std::filesystem::path default_scan_location() const = 0;
    virtual Clock::time_point now() const = 0;
};

// The real desktop.
std::unique_ptr<AppServices> make_system_services();

}  // namespace tidewell
