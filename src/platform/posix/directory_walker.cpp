// Folders are open descriptors: a child is opened relative to its parent
// (never following a link) and checked by fstat against what the parent's
// listing said, so a folder swapped or mounted over in between is never
// walked. A listing is read one getdents64 buffer at a time, each entry's
// metadata through statx relative to the folder, so a huge folder never
// sits in memory whole. A released folder remembers its listing offset and
// is reopened through its child's ".." or by name from an open ancestor,
// each step checked by device and inode.
#include "platform/directory_walker.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/file_system.hpp"
#include "platform/os_error.hpp"
#include "platform/posix/own_stat.hpp"
#include "platform/posix/stat_metadata.hpp"

namespace tidewell::platform {
namespace {

// One getdents64 call fills this: a few hundred entries with short names.
constexpr std::size_t LISTING_BUFFER_BYTES = 8 * 1024;
// A read that left this much room was probably the last one: look for the
// end at once instead of in a later call.
constexpr std::size_t ROOM_FOR_ANOTHER_ENTRY = sizeof(dirent64) + NAME_MAX + 8;

FolderKey key_of(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

FolderKey key_of(const struct statx& sx) {
    return {static_cast<std::uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor)), sx.stx_ino};
}

// Opens `name` in `folder_fd` as a folder and checks it is `key`; -1 otherwise.
int open_checked(int folder_fd, const char* name, const FolderKey& key, int extra_flags, dev_t* device) {
    const int fd = ::openat(folder_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra_flags);
    if (fd < 0) return -1;
    struct stat st {};
    const bool read = ::fstat(fd, &st) == 0;
    if (!read || key_of(st) != key) {
        // Not the folder that was listed: it was replaced, moved or mounted over.
        const int error = read ? ESTALE : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (device != nullptr) *device = st.st_dev;
    return fd;
}

std::vector<char>& listing_buffer() {
    thread_local std::vector<char> buffer(LISTING_BUFFER_BYTES);
    return buffer;
}

}  // namespace

struct FolderListing::State {
    int fd = -1;
    dev_t device = 0;  // the folder's own device, for the mount test's fallback
    bool at_end = false;
    bool released = false;
    off_t resume_offset = 0;  // the place in the listing while released
    bool place_lost = false;  // the place could not be read: the listing broke off

    ~State() {
        if (fd >= 0) ::close(fd);
    }

    bool adopt(int new_fd) {
        if (!at_end && !place_lost && ::lseek(new_fd, resume_offset, SEEK_SET) < 0) {
            ::close(new_fd);
            return false;
        }
        fd = new_fd;
        released = false;
        return true;
    }

    // Appends the entries of one getdents64 read, names only; false on a
    // failed read.
    bool read_once(ListingBatch& out, std::size_t& bytes_read) {
        std::vector<char>& buffer = listing_buffer();
        const long n = ::getdents64(fd, buffer.data(), buffer.size());
        if (n < 0) return false;
        bytes_read = static_cast<std::size_t>(n);
        if (n == 0) at_end = true;
        for (long offset = 0; offset < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer.data() + offset);
            offset += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            ListedEntry& entry = out.entries.emplace_back();
            out.add_name(name, entry);
        }
        return true;
    }

    void read_metadata(ListingBatch& batch, std::size_t from, std::size_t to) const {
        for (std::size_t i = from; i < to; ++i) {
            ListedEntry& entry = batch.entries[i];
            // Left unfilled: a successful statx writes all of it.
            struct statx sx;
            // The listing's read is also the identity read. Its generation
            // would take an open of every file; it is read later for the
            // few files the scan keeps, which the change time lets prove
            // they are still the file listed here.
            if (::statx(fd, batch.names.c_str() + entry.name_offset, posix::ENTRY_STATX_FLAGS,
                        posix::ENTRY_STATX_MASK | posix::IDENTITY_STATX_MASK, &sx) == 0) {
                entry.has_metadata = true;
                entry.metadata = posix::metadata_from_statx(sx, device);
                entry.key = key_of(sx);
                entry.identity = posix::identity_without_generation(sx);
                entry.changed = posix::file_time_from(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
                entry.generation_deferred = posix::identity_needs_generation(sx);
                entry.has_identity = true;
            }
        }
    }
};

FolderListing::FolderListing() = default;
FolderListing::FolderListing(std::unique_ptr<State> state) : state_(std::move(state)) {}
FolderListing::~FolderListing() = default;
FolderListing::FolderListing(FolderListing&&) noexcept = default;
FolderListing& FolderListing::operator=(FolderListing&&) noexcept = default;

std::expected<FolderListing, std::string> FolderListing::open_child(NativeView name, const FolderKey& key,
                                                                    NativeView) const {
    if (!state_ || state_->fd < 0) return std::unexpected(os_error_text(EBADF));
    // Names in a batch are NUL-terminated.
    auto state = std::make_unique<State>();
    state->fd = open_checked(state_->fd, name.data(), key, O_NOFOLLOW, &state->device);
    if (state->fd < 0) return std::unexpected(last_os_error_text());
    return FolderListing(std::move(state));
}

ListingStatus FolderListing::read_batch(ListingBatch& out) {
    const std::size_t first = out.entries.size();
    const ListingStatus status = read_names(out);
    read_metadata(out, first, out.entries.size());
    return status;
}

void FolderListing::read_metadata(ListingBatch& batch, std::size_t from, std::size_t to) const {
    state_->read_metadata(batch, from, to);
}

ListingStatus FolderListing::read_names(ListingBatch& out) {
    State& s = *state_;
    if (s.at_end) return ListingStatus::end;
    if (s.fd < 0 || s.place_lost) return ListingStatus::failed;
    std::size_t bytes_read = 0;
    if (!s.read_once(out, bytes_read)) return ListingStatus::failed;
    if (!s.at_end && bytes_read + ROOM_FOR_ANOTHER_ENTRY < LISTING_BUFFER_BYTES) {
        if (!s.read_once(out, bytes_read)) return ListingStatus::failed;
    }
    return s.at_end ? ListingStatus::end : ListingStatus::more;
}

std::expected<FileSnapshot, std::string> FolderListing::read_identity(NativeView name, NativeView path) const {
    if (!state_ || state_->fd < 0) return read_file_identity(std::filesystem::path(NativeString(path)));
    // One statx relative to the open folder reads what an O_PATH open and
    // fstat would (the name is resolved once, links not followed, nothing
    // opened for reading), in one system call instead of three.
    struct statx sx {};
    if (::statx(state_->fd, name.data(), posix::ENTRY_STATX_FLAGS, posix::ENTRY_STATX_MASK | posix::IDENTITY_STATX_MASK,
                &sx) != 0) {
        return std::unexpected(last_os_error_text());
    }
    const EntryMetadata m = posix::metadata_from_mode(sx.stx_mode, static_cast<long long>(sx.stx_size),
                                                      posix::file_time_from(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec),
                                                      false);
    return FileSnapshot{m.attributes, m.reparse_tag, m.bytes, m.modified, posix::identity_of(sx, state_->fd, name.data()),
                        posix::file_time_from(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec), false};
}

bool FolderListing::is_held() const { return state_ && !state_->released; }

void FolderListing::release() {
    State& s = *state_;
    if (s.released) return;
    if (!s.at_end) {
        s.resume_offset = ::lseek(s.fd, 0, SEEK_CUR);
        // Without its place the rest of the listing cannot be found again;
        // it ends there as a listing that broke off, not as a lost folder.
        if (s.resume_offset < 0) {
            s.resume_offset = 0;
            s.place_lost = true;
        }
    }
    ::close(s.fd);
    s.fd = -1;
    s.released = true;
}

bool FolderListing::reacquire_through_child(const FolderListing& child, const FolderKey& key) {
    if (!child.state_ || child.state_->fd < 0) return false;
    const int fd = open_checked(child.state_->fd, "..", key, 0, nullptr);
    return fd >= 0 && state_->adopt(fd);
}

bool FolderListing::reacquire_from(const FolderListing& ancestor, const std::vector<NativeView>& names,
                                   const std::vector<FolderKey>& keys) {
    if (!ancestor.state_ || ancestor.state_->fd < 0 || names.empty()) return false;
    int fd = ancestor.state_->fd;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int next = open_checked(fd, NativeString(names[i]).c_str(), keys[i], O_NOFOLLOW, nullptr);
        if (fd != ancestor.state_->fd) ::close(fd);
        if (next < 0) return false;
        fd = next;
    }
    return state_->adopt(fd);
}

struct ScanRoot::State {
    int fd = -1;  // O_PATH: opened without reading, never following the final link
    std::string given;
    struct stat st {};
    EntryMetadata metadata;

    ~State() {
        if (fd >= 0) ::close(fd);
    }
};

ScanRoot::ScanRoot(std::unique_ptr<State> state) : state_(std::move(state)) {}
ScanRoot::ScanRoot(ScanRoot&&) noexcept = default;
ScanRoot& ScanRoot::operator=(ScanRoot&&) noexcept = default;
ScanRoot::~ScanRoot() = default;

std::expected<ScanRoot, std::string> ScanRoot::open(const std::filesystem::path& path) {
    auto state = std::make_unique<State>();
    // "dir/" would resolve a link named dir; a trailing separator must not
    // change what the path names.
    state->given = path.native();
    while (state->given.size() > 1 && state->given.back() == '/') state->given.pop_back();
    state->fd = ::open(state->given.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (state->fd < 0 || ::fstat(state->fd, &state->st) != 0) return std::unexpected(last_os_error_text());
    state->metadata = posix::metadata_from_stat(state->st);
    return ScanRoot(std::move(state));
}

const EntryMetadata& ScanRoot::metadata() const { return state_->metadata; }

std::expected<std::filesystem::path, std::string> ScanRoot::canonical_path() const {
    // The kernel's name for the open folder; where /proc is missing, the
    // resolved path, accepted only when it names the same folder.
    std::string name;
    char buffer[PATH_MAX + 1];
    const std::string link = "/proc/self/fd/" + std::to_string(state_->fd);
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n > 0 && buffer[0] == '/') {
        name.assign(buffer, static_cast<std::size_t>(n));
    } else {
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(state_->given.c_str(), nullptr), &std::free);
        if (!resolved) return std::unexpected(last_os_error_text());
        name = resolved.get();
    }
    struct stat named {};
    if (::stat(name.c_str(), &named) != 0) return std::unexpected(last_os_error_text());
    if (named.st_dev != state_->st.st_dev || named.st_ino != state_->st.st_ino) {
        return std::unexpected(os_error_text(ENOENT));
    }
    return std::filesystem::path(name);
}

std::expected<FolderListing, std::string> ScanRoot::open_listing(const std::filesystem::path&) const {
    auto state = std::make_unique<FolderListing::State>();
    state->fd = open_checked(state_->fd, ".", key_of(state_->st), 0, &state->device);
    if (state->fd < 0) return std::unexpected(last_os_error_text());
    return FolderListing(std::move(state));
}

bool listing_reads_allocation() { return true; }

unsigned usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const unsigned reported = std::thread::hardware_concurrency();
    return reported > 0 ? reported : 1;
}

}  // namespace tidewell::platform
