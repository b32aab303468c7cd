/*
 * Gives POSIX file-system helpers: metadata and identity reads that never follow a final link,
 * path resolution, and a temporary folder. It also holds two whole-file operations. Writing
 * creates a new file with O_EXCL and removes it again on failure, but only while the name still
 * leads to the inode it created. Reading opens without blocking, refuses anything but a regular
 * file, and leaves a file over the caller's limit unread, returning only its size and time.
 */
#include "platform/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "core/texts.hpp"
#include "platform/bounded_read.hpp"
#include "platform/os_error.hpp"
#include "platform/posix/new_file.hpp"
#include "platform/posix/own_stat.hpp"
#include "platform/posix/stat_metadata.hpp"

namespace tidewell::platform {
namespace {

// Closes the descriptor when the scope ends, so each early return in the readers below still
// closes it; a negative value is left alone.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// "dir/" would make lstat follow a link named dir; a trailing separator must
// not change what the path names.
std::string without_trailing_separators(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

}  // namespace

std::expected<EntryMetadata, std::string> read_entry_metadata(const std::filesystem::path& path) {
    const std::string own = without_trailing_separators(path.native());
    struct statx sx {};
    if (::statx(AT_FDCWD, own.c_str(), posix::ENTRY_STATX_FLAGS, posix::ENTRY_STATX_MASK, &sx) != 0) {
        return std::unexpected(last_os_error_text());
    }
    // Without the kernel's mount-root flag, compare with the folder that
    // holds the entry (the root folder holds itself).
    dev_t parent_device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    // If the stat of the holding folder fails, the entry's own device stays in parent_device.
    if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) == 0) {
        struct stat parent {};
        // A bare name such as "report" has an empty parent path, so the current folder is read
        // instead.
        const std::string holder = std::filesystem::path(own).parent_path().native();
        if (::stat(holder.empty() ? "." : holder.c_str(), &parent) == 0) parent_device = parent.st_dev;
    }
    return posix::metadata_from_statx(sx, parent_device);
}

std::optional<std::uint32_t> read_link_count(const std::filesystem::path& path) {
    struct stat st {};
    // lstat counts the links of a symbolic link itself, not its target, and any failure gives
    // nullopt rather than an error text.
    if (::lstat(without_trailing_separators(path.native()).c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint32_t>(st.st_nlink);
}

std::expected<FileSnapshot, std::string> read_file_identity(const std::filesystem::path& path) {
    // O_PATH opens without reading: it never blocks on a FIFO and never
    // follows the final link.
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::unexpected(last_os_error_text());
    const FdCloser closer{fd};
    struct statx sx {};
    // AT_EMPTY_PATH with an empty name makes statx read the opened descriptor itself, so the file
    // read is the one opened, not whatever the path names by now.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, posix::ENTRY_STATX_MASK | posix::IDENTITY_STATX_MASK,
                &sx) != 0) {
        return std::unexpected(last_os_error_text());
    }
    const EntryMetadata m = posix::metadata_from_mode(
        sx.stx_mode, static_cast<long long>(sx.stx_size), posix::file_time_from(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec),
        false);
    return FileSnapshot{m.attributes, m.reparse_tag, m.bytes, m.modified, posix::identity_of(sx, fd, ""),
                        posix::file_time_from(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec), false};
}

std::expected<std::filesystem::path, std::string> canonical_path(const std::filesystem::path& path) {
    // realpath with a null buffer allocates its result, which the unique_ptr releases with free on
    // each return.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::unexpected(last_os_error_text());
    return std::filesystem::path(resolved.get());
}

bool is_existing_directory(const std::filesystem::path& path) {
    struct stat st {};
    // stat follows links, so a link to a folder counts as a folder here.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::filesystem::path> temporary_folder() {
    const char* tmpdir = std::getenv("TMPDIR");
    // Only an absolute TMPDIR is used; an unset, empty or relative value falls back to /tmp, so
    // this never returns nullopt.
    if (tmpdir != nullptr && tmpdir[0] == '/') return std::filesystem::path(tmpdir);
    return std::filesystem::path("/tmp");
}

namespace posix {
// The closing step is a parameter because its result decides success; write_new_file passes close.
// After the open, the descriptor is closed exactly once on every path.
std::expected<void, std::string> write_new_file_closing_with(const std::filesystem::path& path,
                                                             std::string_view content, int (*close_file)(int)) {
    // O_EXCL makes creation fail when anything, even a link, already has the name, so an existing
    // file is never replaced; the umask narrows 0666.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(last_os_error_text());
    struct stat created {};
    // If fstat fails, known stays false and give_up leaves the file in place, since it cannot
    // prove the name is still its own.
    const bool known = ::fstat(fd, &created) == 0;
    // A file that was not written whole does not stay behind looking like a
    // report: it goes, unless the name no longer leads to the file created here.
    const auto give_up = [&](std::string error) -> std::expected<void, std::string> {
        struct stat now {};
        // lstat is used so that a link put at the name is compared by its own inode, never
        // matches, and its target is not removed.
        if (known && ::lstat(path.c_str(), &now) == 0 && now.st_dev == created.st_dev && now.st_ino == created.st_ino) {
            ::unlink(path.c_str());
        }
        return std::unexpected(std::move(error));
    };
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        // EINTR retries the same write, and a short write loops to send the rest.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that makes no progress would otherwise repeat forever.
            std::string error = written < 0 ? last_os_error_text() : os_error_text(EIO);
            close_file(fd);
            return give_up(std::move(error));
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    // A network file system or a quota may report a failed write only here.
    if (close_file(fd) != 0) return give_up(last_os_error_text());
    return {};
}
}  // namespace posix

std::expected<void, std::string> write_new_file(const std::filesystem::path& path, std::string_view content) {
    return posix::write_new_file_closing_with(path, content, ::close);
}

std::expected<FileContent, std::string> read_small_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    // Non-blocking, so a FIFO given by mistake cannot hang the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::unexpected(last_os_error_text());
    const FdCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::unexpected(last_os_error_text());
    if (S_ISDIR(st.st_mode)) return std::unexpected(os_error_text(EISDIR));
    if (!S_ISREG(st.st_mode)) return std::unexpected(std::string(tr(TextId::not_a_regular_file)));
    FileContent content;
    content.size = static_cast<std::uint64_t>(st.st_size);
    content.modified = posix::file_time_from(st.st_mtim);
    // Example: a 2 MiB file with max_bytes of 1 MiB returns its size and modified time with
    // over_limit set, and no bytes are read.
    if (content.size > max_bytes) {
        content.over_limit = true;
        return content;
    }
    const auto read_some = [&](char* data, std::size_t size) -> std::expected<std::size_t, std::string> {
        for (;;) {
            const ssize_t got = ::read(fd, data, size);
            // Zero, the end of the file, is returned as it is; only EINTR is retried.
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) return std::unexpected(last_os_error_text());
        }
    };
    // read_up_to is given the size fstat reported, but the file may have changed since, so size is
    // then set to the count actually read.
    auto bytes = read_up_to(content.size, max_bytes, read_some);
    if (!bytes) return std::unexpected(bytes.error());
    content.bytes = std::move(*bytes);
    content.size = content.bytes.size();
    return content;
}

}  // namespace tidewell::platform
