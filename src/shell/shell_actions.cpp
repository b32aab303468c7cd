/*
 * Passes file-manager and drive-list requests on to the platform layer, checking the path first
 * and dropping drives whose size is unknown.
 */
#include "shell/shell_actions.hpp"

#include "core/texts.hpp"
#include "platform/shell.hpp"

namespace tidewell {

std::expected<void, std::string> reveal_in_explorer(const std::filesystem::path& path, platform::LateFailure late) {
    // A path that no longer exists is refused here with the path_gone text, before the file
    // manager is asked.
    if (!platform::path_exists(path)) return std::unexpected(std::string(tr(TextId::path_gone)));
    return platform::reveal_in_file_manager(path, std::move(late));
}

std::expected<void, std::string> open_recycle_bin(platform::LateFailure late) {
    return platform::open_recycle_bin_folder(std::move(late));
}

std::vector<DriveInfo> read_drives() {
    std::vector<DriveInfo> drives;
    for (platform::Disk& disk : platform::list_disks()) {
        // A disk reporting zero total bytes has no known size and is skipped.
        if (disk.total_bytes == 0) continue;
        drives.push_back({std::move(disk.name), std::move(disk.mount_point), disk.total_bytes, disk.free_bytes});
    }
    return drives;
}

}  // namespace tidewell
