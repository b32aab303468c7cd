// The walk keeps one frame per open folder: its listing is read completely
// (names and each entry's own metadata, through fstatat relative to the
// folder) before any child is entered. Frames hold their folder descriptor
// so children open relative to it, but only the deepest MAX_OPEN_FOLDERS
// stay open: a shallower folder whose descriptor was given up is reopened
// through its child's ".." on the way back up and checked by device and
// inode. Depth therefore costs neither descriptors nor stack.
#include "platform/directory_walker.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "platform/posix/stat_metadata.hpp"

namespace tidewell::platform {
namespace {

constexpr std::size_t MAX_OPEN_FOLDERS = 64;
constexpr std::size_t LISTING_BUFFER_BYTES = 64 * 1024;

struct RawEntry {
    std::size_t name_offset = 0;
    bool metadata_ok = false;
    EntryMetadata metadata;
    dev_t device = 0;
    ino_t inode = 0;
};

struct Frame {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    std::string names;  // NUL-separated
    std::vector<RawEntry> entries;
    std::size_t next = 0;
    std::size_t path_length = 0;
    bool lost = false;  // its descriptor was given up and could not be reopened
};

bool is_enterable(const EntryMetadata& m) { return m.is_directory() && !m.is_reparse_point(); }

}  // namespace

struct DirectoryWalker::State {
    std::string path;
    std::vector<Frame> frames;
    std::size_t depth = 0;  // frames in use
    std::size_t open_folders = 0;
    std::size_t lowest_open = 0;  // no frame below this index holds a descriptor
    WalkItem item;
    bool started = false;
    bool finished = false;
    bool enter_pending = false;
    dev_t pending_device = 0;
    ino_t pending_inode = 0;
    std::vector<char> listing_buffer = std::vector<char>(LISTING_BUFFER_BYTES);

    const WalkItem* yield_entry(std::size_t item_depth, const std::optional<EntryMetadata>& metadata) {
        item.is_error = false;
        item.path = path;
        item.depth = item_depth;
        item.metadata = metadata;
        enter_pending = metadata && is_enterable(*metadata);
        return &item;
    }

    const WalkItem* yield_error() {
        item.is_error = true;
        item.path = path;
        item.depth = depth;
        item.metadata.reset();
        return &item;
    }

    const WalkItem* start() {
        started = true;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        struct stat st {};
        if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return yield_entry(0, std::nullopt);
        }
        pending_device = st.st_dev;
        pending_inode = st.st_ino;
        return yield_entry(0, posix::metadata_from_stat(st, st.st_dev));
    }

    void close_frame_descriptor(Frame& frame) {
        if (frame.fd < 0) return;
        ::close(frame.fd);
        frame.fd = -1;
        --open_folders;
    }

    void give_up_shallow_descriptors() {
        while (open_folders > MAX_OPEN_FOLDERS && lowest_open + 1 < depth) {
            close_frame_descriptor(frames[lowest_open]);
            ++lowest_open;
        }
    }

    bool read_listing(Frame& frame) {
        for (;;) {
            const ssize_t n = ::getdents64(frame.fd, listing_buffer.data(), listing_buffer.size());
            if (n < 0) return false;
            if (n == 0) return true;
            for (ssize_t offset = 0; offset < n;) {
                const auto* d = reinterpret_cast<const struct dirent64*>(listing_buffer.data() + offset);
                offset += d->d_reclen;
                const char* name = d->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                RawEntry entry;
                entry.name_offset = frame.names.size();
                frame.names.append(name, std::strlen(name) + 1);
                struct stat st {};
                if (::fstatat(frame.fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    entry.metadata_ok = true;
                    entry.metadata = posix::metadata_from_stat(st, frame.device);
                    entry.device = st.st_dev;
                    entry.inode = st.st_ino;
                }
                frame.entries.push_back(entry);
            }
        }
    }

    // Opens and lists the directory yielded last; false when it cannot be listed.
    bool enter_pending_folder() {
        const char* name = path.c_str();
        int parent_fd = AT_FDCWD;
        if (depth > 0) {
            Frame& parent = frames[depth - 1];
            if (parent.lost) return false;
            parent_fd = parent.fd;
            name = parent.names.c_str() + parent.entries[parent.next - 1].name_offset;
        }
        const int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return false;
        if (frames.size() <= depth) frames.emplace_back();
        Frame& frame = frames[depth];
        frame.fd = fd;
        frame.device = pending_device;
        frame.inode = pending_inode;
        frame.names.clear();
        frame.entries.clear();
        frame.next = 0;
        frame.path_length = path.size();
        frame.lost = false;
        ++open_folders;
        ++depth;
        if (!read_listing(frame)) {
            close_frame_descriptor(frame);
            --depth;
            return false;
        }
        give_up_shallow_descriptors();
        return true;
    }

    // Leaves the deepest folder, reopening its parent through ".." when the
    // parent's descriptor was given up (the parent may still have entries
    // to open, or be the way back to an ancestor that has).
    void leave_folder() {
        Frame& child = frames[depth - 1];
        if (depth >= 2) {
            Frame& parent = frames[depth - 2];
            if (parent.fd < 0 && !parent.lost) {
                const int fd = ::openat(child.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                struct stat st {};
                if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == parent.device && st.st_ino == parent.inode) {
                    parent.fd = fd;
                    ++open_folders;
                } else {
                    if (fd >= 0) ::close(fd);
                    parent.lost = true;
                }
            }
            if (lowest_open > depth - 2) lowest_open = depth - 2;
        }
        close_frame_descriptor(child);
        --depth;
    }

    const WalkItem* next() {
        if (enter_pending) {
            enter_pending = false;
            if (!enter_pending_folder()) return yield_error();
        }
        while (depth > 0) {
            Frame& frame = frames[depth - 1];
            if (frame.next < frame.entries.size()) {
                const RawEntry& entry = frame.entries[frame.next++];
                path.resize(frame.path_length);
                if (path.empty() || path.back() != '/') path += '/';
                path += frame.names.c_str() + entry.name_offset;
                pending_device = entry.device;
                pending_inode = entry.inode;
                return yield_entry(depth, entry.metadata_ok ? std::optional(entry.metadata) : std::nullopt);
            }
            leave_folder();
        }
        finished = true;
        return nullptr;
    }

    ~State() {
        for (std::size_t i = 0; i < depth; ++i) close_frame_descriptor(frames[i]);
    }
};

DirectoryWalker::DirectoryWalker(const std::filesystem::path& root) : state_(std::make_unique<State>()) {
    state_->path = root.native();
}

DirectoryWalker::~DirectoryWalker() = default;

const WalkItem* DirectoryWalker::next() {
    if (state_->finished) return nullptr;
    if (!state_->started) return state_->start();
    return state_->next();
}

void DirectoryWalker::skip_contents() { state_->enter_pending = false; }

std::expected<FileSnapshot, std::string> DirectoryWalker::read_identity() const {
    const State& s = *state_;
    const Frame* frame_ptr = s.depth > 0 ? &s.frames[s.depth - 1] : nullptr;
    if (frame_ptr == nullptr || frame_ptr->fd < 0 || s.item.is_error) {
        return read_file_identity(std::filesystem::path(std::string(s.item.path)));
    }
    const Frame& frame = *frame_ptr;
    const char* name = frame.names.c_str() + frame.entries[frame.next - 1].name_offset;
    return posix::read_file_identity_at(frame.fd, name);
}

}  // namespace tidewell::platform
