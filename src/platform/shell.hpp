// Handing things over to the desktop: show a file in the file manager, open
// the Recycle Bin (Trash), list the drives. The calling thread never waits
// for the programs started.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tidewell::platform {

// Told, at most once and from another thread, that a hand-over which had
// started failed afterwards (no file manager answered and the folder could
// not be opened either), with the reason.
using LateFailure = std::function<void(std::string)>;

// Shows `path` selected in the file manager; the caller has checked it
// exists. An error when nothing could be started; a failure found out later
// goes to `late`.
std::expected<void, std::string> reveal_in_file_manager(const std::filesystem::path& path, LateFailure late);

// Opens the Recycle Bin (Trash) folder; errors as for reveal_in_file_manager.
std::expected<void, std::string> open_recycle_bin_folder(LateFailure late);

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
