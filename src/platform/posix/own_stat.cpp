#include "platform/posix/own_stat.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "core/paths.hpp"
#include "platform/posix/stat_metadata.hpp"

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace tidewell::platform::posix {
namespace {

// "dir/" would make the query follow a link named dir.
std::string without_trailing_separators(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

}  // namespace

std::expected<OwnStat, int> read_own_stat(const std::string& raw_path) {
    const std::string path = without_trailing_separators(raw_path);
    struct statx sx {};
    // glibc falls back to fstatat where the kernel lacks statx; the
    // attribute mask is empty then.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT,
                STATX_TYPE | STATX_MODE, &sx) != 0) {
        return std::unexpected(errno);
    }
    OwnStat own;
    own.mode = sx.stx_mode;
    own.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    if (S_ISLNK(own.mode)) return own;
    if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        own.mount_root = (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        return own;
    }
    const auto parent = parent_folder<char>(path, PathSyntax::posix);
    if (!parent) {
        own.mount_root = true;  // "/" is always a mount's root
        return own;
    }
    struct stat parent_stat {};
    if (::lstat(std::string(*parent).c_str(), &parent_stat) != 0) return std::unexpected(errno);
    own.mount_root = parent_stat.st_dev != own.device;
    return own;
}

FileTime birth_time_of(const struct statx& sx) {
    if ((sx.stx_mask & STATX_BTIME) != 0) return file_time_from(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    return file_time_from(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
}

namespace {

// The handle type of a file system's generic export handle: the inode
// number in 32 bits, then the generation (linux/exportfs.h).
constexpr int FILEID_INO32_GEN = 1;

// The generation as the file's export handle holds it: one system call,
// no open. Only the generic handle is read, and only when it names the
// inode in hand; a file system with a handle of its own says nothing here.
std::optional<std::uint32_t> generation_from_handle(int at, const char* name, std::uint64_t inode) {
    // The handle's bytes follow its header.
    alignas(struct file_handle) unsigned char storage[sizeof(struct file_handle) + MAX_HANDLE_SZ];
    auto* handle = new (storage) file_handle{};
    handle->handle_bytes = MAX_HANDLE_SZ;
    int mount_id = 0;
    // Links are not followed: the handle is the entry's own.
    const int flags = name[0] == '\0' ? AT_EMPTY_PATH : 0;
    if (::name_to_handle_at(at, name, handle, &mount_id, flags) != 0) return std::nullopt;
    if (handle->handle_type != FILEID_INO32_GEN || handle->handle_bytes != 2 * sizeof(std::uint32_t)) {
        return std::nullopt;
    }
    std::uint32_t words[2];
    std::memcpy(words, storage + offsetof(struct file_handle, f_handle), sizeof words);
    if (inode > UINT32_MAX || words[0] != static_cast<std::uint32_t>(inode)) return std::nullopt;
    return words[1];
}

// The inode's generation (ext2/3/4 keep one; it changes when an inode is
// reused); none where the file system keeps none or the file cannot be
// opened. Every reading of a file's identity comes here, so one file's
// generation is always read the same way: from its export handle where the
// file system gives the generic one (ext2/3/4 and XFS do, and it holds the
// very number FS_IOC_GETVERSION answers), else through an open. Only ever
// called for regular files: opening one has no effect.
std::optional<std::uint32_t> read_generation(int at, const char* name, std::uint64_t inode) {
    if (const auto generation = generation_from_handle(at, name, inode)) return generation;
    const std::string reopened = name[0] == '\0' ? "/proc/self/fd/" + std::to_string(at) : std::string();
    const int fd = name[0] == '\0'
                       ? ::open(reopened.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                       : ::openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    int generation = 0;
    const bool read = ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0;
    ::close(fd);
    if (!read) return std::nullopt;
    return static_cast<std::uint32_t>(generation);
}

}  // namespace

FileIdentity identity_without_generation(const struct statx& sx) {
    return FileIdentity{static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor)),
                        static_cast<std::uint64_t>(sx.stx_ino), birth_time_of(sx), std::nullopt};
}

bool identity_needs_generation(const struct statx& sx) {
    // A file written again within the same second can get the freed inode
    // and the very same whole-second time; the generation tells them apart.
    return S_ISREG(sx.stx_mode) && is_whole_second(birth_time_of(sx));
}

FileIdentity identity_of(const struct statx& sx, int at, const char* name) {
    FileIdentity identity = identity_without_generation(sx);
    if (identity_needs_generation(sx)) identity.generation = read_generation(at, name, sx.stx_ino);
    return identity;
}

}  // namespace tidewell::platform::posix
