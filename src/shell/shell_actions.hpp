// File Explorer (the file manager), the Recycle Bin folder and the drive list.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/shell.hpp"

namespace tidewell {

// Shows the file or folder selected in the file manager. Never waits for
// it: a failure found out after the call has returned goes to `late`, from
// another thread.
std::expected<void, std::string> reveal_in_explorer(const std::filesystem::path& path, platform::LateFailure late);

// Opens the Recycle Bin folder; failures as for reveal_in_explorer.
std::expected<void, std::string> open_recycle_bin(platform::LateFailure late);

struct DriveInfo {
    std::string name;  // volume label as lossy text; may be empty
    std::filesystem::path mount_point;
    std::uint64_t total_bytes = 0;
    std::uint64_t free_bytes = 0;
};

// Fixed and removable drives with a known size, in the system's order.
std::vector<DriveInfo> read_drives();

}  // namespace tidewell
