/*
 * Answers two questions about a path before it is recycled: which attribute bits describe the
 * entry itself, and whether its file system is on this machine. read_own_attributes maps the
 * entry's own type from read_own_stat, with links not followed, to attribute flags, and in one
 * mode also marks mount roots as reparse points. is_on_local_drive compares the type statfs
 * reports with a list of remote types. For FUSE it looks up the device in the mount table to tell
 * fuseblk from the rest.
 */
#include "platform/recycle_checks.hpp"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>


#include "core/file_info.hpp"
#include "platform/os_error.hpp"
#include "platform/posix/mount_table.hpp"
#include "platform/posix/own_stat.hpp"

namespace tidewell::platform {
namespace {

// File systems whose files live on another machine.
constexpr unsigned long REMOTE_FILE_SYSTEMS[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x01021997,  // 9P
    0x5346414F,  // OpenAFS
    0x6B414653,  // kAFS
    0x00C36400,  // Ceph
    0x73757245,  // Coda
    0x564C,      // NCP
    0x0BD00BD0,  // Lustre
    0x47504653,  // GPFS
};
constexpr unsigned long FUSE_FILE_SYSTEM = 0x65735546;

// FUSE serves local disks (fuseblk) and remote ones (sshfs and the like)
// under one magic number; the mount table tells them apart.
bool fuse_mount_is_block_backed(dev_t device) {
    // This builds the mount table's "major:minor" form, e.g. "0:52". The first entry with that
    // device decides; a device with no entry counts as not block-backed.
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    for (const posix::MountEntry& mount : posix::read_mount_table()) {
        if (mount.device == wanted) return mount.type == "fuseblk";
    }
    return false;
}

}  // namespace

std::expected<std::uint32_t, std::string> read_own_attributes(const std::filesystem::path& path,
                                                              MountRoots mount_roots) {
    const auto own = posix::read_own_stat(path.native());
    if (!own) return std::unexpected(os_error_text(own.error()));
    std::uint32_t attributes = 0;
    // Directories and links get one flag each. Other non-regular entries, such as devices, fifos
    // and sockets, are marked offline and device. Regular files keep 0.
    if (S_ISDIR(own->mode)) {
        attributes = attribute::DIRECTORY;
    } else if (S_ISLNK(own->mode)) {
        attributes = attribute::REPARSE_POINT;
    } else if (!S_ISREG(own->mode)) {
        attributes = attribute::OFFLINE | attribute::DEVICE;
    }
    // Only MountRoots::as_links adds the flag, so a mounted folder then reads DIRECTORY |
    // REPARSE_POINT, like a link.
    if (mount_roots == MountRoots::as_links && own->mount_root) attributes |= attribute::REPARSE_POINT;
    return attributes;
}

std::expected<bool, std::string> is_on_local_drive(const std::filesystem::path& final_path) {
    struct statfs fs {};
    if (::statfs(final_path.c_str(), &fs) != 0) return std::unexpected(last_os_error_text());
    // Only the low 32 bits are kept, the width of the magic numbers listed, so a value widened
    // with extra high bits still matches.
    const auto type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFUL;
    for (const unsigned long remote : REMOTE_FILE_SYSTEMS) {
        if (type == remote) return false;
    }
    if (type == FUSE_FILE_SYSTEM) {
        struct stat st {};
        // stat follows links as statfs does, so the device found belongs to the same file system
        // that statfs described.
        if (::stat(final_path.c_str(), &st) != 0) return std::unexpected(last_os_error_text());
        return fuse_mount_is_block_backed(st.st_dev);
    }
    return true;
}

}  // namespace tidewell::platform
