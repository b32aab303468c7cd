// Windows-style metadata synthesised from a POSIX stat, so that the scan
// rules read the same on both targets.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <expected>
#include <string>

#include "core/file_info.hpp"

namespace tidewell::platform::posix {

inline FileTime file_time_from(long long unix_seconds, long long nanoseconds) {
    const long long seconds = unix_seconds + static_cast<long long>(FILE_TIME_UNIX_EPOCH_SECONDS);
    if (seconds < 0) return 0;
    return static_cast<FileTime>(seconds) * FILE_TIME_TICKS_PER_SECOND + static_cast<FileTime>(nanoseconds) / 100;
}

inline FileTime file_time_from(const struct timespec& t) { return file_time_from(t.tv_sec, t.tv_nsec); }

// The fields of an entry's own statx that the scan reads: blocks and links
// give the size on disk and count a file of several links once.
inline constexpr unsigned ENTRY_STATX_MASK =
    STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BLOCKS | STATX_NLINK;
// statx and stat count blocks of 512 bytes whatever the file system's own block size.
inline constexpr std::uint64_t STAT_BLOCK_BYTES = 512;
// Links are not followed and automount points are not triggered.
inline constexpr int ENTRY_STATX_FLAGS = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT;

// Whether the entry is the root of a mount. The kernel's mount-root flag
// also catches bind mounts, which keep the device of what they show; where
// the kernel does not report the flag, a device other than the folder's
// that listed it is the sign.
inline bool is_mount_root(const struct statx& sx, dev_t parent_device) {
    if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    return makedev(sx.stx_dev_major, sx.stx_dev_minor) != parent_device;
}

inline EntryMetadata metadata_from_mode(unsigned mode, long long size, FileTime modified, bool mount_root) {
    EntryMetadata m;
    m.bytes = size < 0 ? 0 : static_cast<std::uint64_t>(size);
    m.modified = modified;
    if (S_ISDIR(mode)) {
        m.attributes = attribute::DIRECTORY;
    } else if (S_ISLNK(mode)) {
        m.attributes = attribute::REPARSE_POINT;
        m.reparse_tag = reparse_tag::SYMLINK;
    } else if (!S_ISREG(mode)) {
        // FIFOs, sockets and devices are never opened: reading one could block.
        m.attributes = attribute::OFFLINE;
    }
    // A mount root (a mounted folder, or a file bound over another) shows
    // something that lies elsewhere: it reads as a mount-point reparse point.
    if (mount_root) {
        m.attributes |= attribute::REPARSE_POINT;
        m.reparse_tag = reparse_tag::MOUNT_POINT;
    }
    return m;
}

// An entry listed in a folder on `parent_device`.
inline EntryMetadata metadata_from_statx(const struct statx& sx, dev_t parent_device) {
    EntryMetadata m = metadata_from_mode(sx.stx_mode, static_cast<long long>(sx.stx_size),
                                         file_time_from(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec),
                                         is_mount_root(sx, parent_device));
    // A file system that cannot report a field leaves it out of stx_mask.
    if ((sx.stx_mask & STATX_BLOCKS) != 0) m.allocated_bytes = sx.stx_blocks * STAT_BLOCK_BYTES;
    if ((sx.stx_mask & STATX_NLINK) != 0) m.links = sx.stx_nlink;
    return m;
}

// The metadata of an object read through its own descriptor: what it is,
// never where it is mounted.
inline EntryMetadata metadata_from_stat(const struct stat& st) {
    EntryMetadata m = metadata_from_mode(st.st_mode, static_cast<long long>(st.st_size), file_time_from(st.st_mtim), false);
    m.allocated_bytes = static_cast<std::uint64_t>(st.st_blocks) * STAT_BLOCK_BYTES;
    m.links = static_cast<std::uint32_t>(st.st_nlink);
    return m;
}

}  // namespace tidewell::platform::posix
