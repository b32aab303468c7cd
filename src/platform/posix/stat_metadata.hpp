// Windows-style metadata synthesised from a POSIX stat, so that the scan
// rules read the same on both targets.
#pragma once

#include <sys/stat.h>

#include <expected>
#include <string>

#include "core/file_info.hpp"

namespace tidewell::platform::posix {

inline FileTime file_time_from(const struct timespec& t) {
    const long long seconds = static_cast<long long>(t.tv_sec) + static_cast<long long>(FILE_TIME_UNIX_EPOCH_SECONDS);
    if (seconds < 0) return 0;
    return static_cast<FileTime>(seconds) * FILE_TIME_TICKS_PER_SECOND + static_cast<FileTime>(t.tv_nsec) / 100;
}

// `parent_device` marks a directory on another device than its parent as a
// mount point; pass the entry's own device to leave it a plain folder.
inline EntryMetadata metadata_from_stat(const struct stat& st, dev_t parent_device) {
    EntryMetadata m;
    m.bytes = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
    m.modified = file_time_from(st.st_mtim);
    if (S_ISDIR(st.st_mode)) {
        m.attributes = attribute::DIRECTORY;
        if (st.st_dev != parent_device) {
            m.attributes |= attribute::REPARSE_POINT;
            m.reparse_tag = reparse_tag::MOUNT_POINT;
        }
    } else if (S_ISLNK(st.st_mode)) {
        m.attributes = attribute::REPARSE_POINT;
        m.reparse_tag = reparse_tag::SYMLINK;
    } else if (!S_ISREG(st.st_mode)) {
        // FIFOs, sockets and devices are never opened: reading one could block.
        m.attributes = attribute::OFFLINE;
    }
    return m;
}

// The identity read of read_file_identity, for `name` inside an open folder.
std::expected<FileSnapshot, std::string> read_file_identity_at(int folder_fd, const char* name);

}  // namespace tidewell::platform::posix
