/*
 * Opens a file for reading only when it is still the regular file a scan recorded, then reads byte
 * ranges from it by offset. open compares the opened descriptor's identity, size and modification
 * time with the FileSnapshot, so a file changed between scan and read fails with the changed text.
 * read_at fills buffers with pread, which uses no shared file position.
 */
#include "platform/content_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/texts.hpp"
#include "platform/os_error.hpp"
#include "platform/posix/own_stat.hpp"
#include "platform/posix/stat_metadata.hpp"

namespace tidewell::platform {

// The descriptor is closed when the State is destroyed, so a ContentReader closes it once whether
// it is moved from or destroyed.
struct ContentReader::State {
    int fd = -1;
    ~State() {
        if (fd >= 0) ::close(fd);
    }
};

ContentReader::ContentReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
ContentReader::ContentReader(ContentReader&&) noexcept = default;
ContentReader& ContentReader::operator=(ContentReader&&) noexcept = default;
ContentReader::~ContentReader() = default;

std::expected<ContentReader, std::string> ContentReader::open(const std::filesystem::path& path,
                                                              const FileSnapshot& expected) {
    // O_NONBLOCK: a FIFO put in the file's place must not hold the open.
    // O_NOATIME keeps the scan from touching access times where the kernel
    // lets this user ask for it.
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(path.c_str(), flags | O_NOATIME);
    // EPERM here means O_NOATIME was refused because this user does not own the file, so the open
    // is retried without it.
    if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), flags);
    if (fd < 0) return std::unexpected(last_os_error_text());
    auto state = std::make_unique<State>();
    state->fd = fd;
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, posix::ENTRY_STATX_MASK | posix::IDENTITY_STATX_MASK,
                &sx) != 0) {
        return std::unexpected(last_os_error_text());
    }
    // A folder, device or other non-regular file now at this name is reported as changed rather
    // than read.
    if (!S_ISREG(sx.stx_mode)) return std::unexpected(std::string(tr(TextId::changed)));
    const FileTime modified = posix::file_time_from(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    // Example: a file that grew from 4096 to 4100 bytes since the scan fails here even though its
    // identity is the same.
    if (posix::identity_of(sx, fd, "") != expected.identity || sx.stx_size != expected.bytes || modified != expected.modified) {
        return std::unexpected(std::string(tr(TextId::changed)));
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return ContentReader(std::move(state));
}

std::expected<std::size_t, std::string> ContentReader::read_at(std::uint64_t offset, std::span<std::byte> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::pread(state_->fd, buffer.data() + done, buffer.size() - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_os_error_text());
        }
        // Zero means end of file, so a file shorter than offset plus buffer size gives back fewer
        // bytes than asked, and the caller sees that in the count.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace tidewell::platform
