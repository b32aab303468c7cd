// An entry's own type and device, links not followed, and whether it is the
// root of a mount. Bind mounts keep the device number of what they show, so
// the kernel's mount-root attribute decides where it reports one; otherwise
// a device that differs from the parent folder's marks the mount.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <expected>
#include <string>

#include "core/file_info.hpp"

namespace tidewell::platform::posix {

struct OwnStat {
    mode_t mode = 0;
    dev_t device = 0;
    bool mount_root = false;
};

// `path` is absolute; errno on failure.
std::expected<OwnStat, int> read_own_stat(const std::string& path);

// The statx fields an identity is made of.
inline constexpr unsigned IDENTITY_STATX_MASK = STATX_INO | STATX_BTIME | STATX_CTIME;

// The identity's time: the birth time, which nobody can set; where the file
// system reports none, the change time, which moves whenever anything about
// the inode changes (a rename included) and so errs towards "changed".
FileTime birth_time_of(const struct statx& sx);

// The identity of an entry read with at least IDENTITY_STATX_MASK, found
// as `name` in the folder `at` (or `at` itself when `name` is empty, `at`
// then being a descriptor of the entry). The entry is opened only where
// its time is whole seconds, to read the inode's generation.
FileIdentity identity_of(const struct statx& sx, int at, const char* name);

// The same without opening anything: the generation is left out, to be
// read later where identity_needs_generation says it belongs.
FileIdentity identity_without_generation(const struct statx& sx);
bool identity_needs_generation(const struct statx& sx);

// Whether a file time holds whole seconds only.
inline bool is_whole_second(FileTime time) { return time % FILE_TIME_TICKS_PER_SECOND == 0; }

}  // namespace tidewell::platform::posix
