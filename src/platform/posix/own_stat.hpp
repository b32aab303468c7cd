// An entry's own type and device, links not followed, and whether it is the
// root of a mount. Bind mounts keep the device number of what they show, so
// the kernel's mount-root attribute decides where it reports one; otherwise
// a device that differs from the parent folder's marks the mount.
#pragma once

#include <sys/types.h>

#include <expected>
#include <string>

namespace tidewell::platform::posix {

struct OwnStat {
    mode_t mode = 0;
    dev_t device = 0;
    bool mount_root = false;
};

// `path` is absolute; errno on failure.
std::expected<OwnStat, int> read_own_stat(const std::string& path);

}  // namespace tidewell::platform::posix
