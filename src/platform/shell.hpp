// Handing things over to the desktop: show a file in the file manager, open
// the Recycle Bin (Trash), list the drives. Programs are started, never
// waited for.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace tidewell::platform {

// Shows `path` selected in the file manager; the caller has checked it exists.
std::expected<void, std::string> reveal_in_file_manager(const std::filesystem::path& path);

std::expected<void, std::string> open_recycle_bin_folder();

// Whether the path exists, links followed.
bool path_exists(const std::filesystem::path& path);

struct Disk {
    std::string name;  // volume label, may be empty
    std::filesystem::path mount_point;
    std::uint64_t total_bytes = 0;
    std::uint64_t free_bytes = 0;
};

// Fixed and removable drives, one per mount path, in the system's order.
std::vector<Disk> list_disks();

// Where the window starts: a second drive, else the user's profile, else the system drive.
std::filesystem::path default_scan_location();

}  // namespace tidewell::platform
