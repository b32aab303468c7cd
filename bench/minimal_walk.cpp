// The floor for a scan: a walk that lists each folder with getdents64,
// reads every entry with fstatat relative to the open folder, sums regular
// files' sizes, and enters folders with openat (links never followed, other
// devices never entered). Nothing else: no paths, no lists, no checks.
// Prints "files bytes".
//
// With `two-threads`, two threads walk the tree, each taking whole folders
// from one shared stack: the floor for a walk that uses two processors,
// where nothing passes from one thread to the other but folder handles.
//
// With `scan-calls`, the single-thread walk makes the system calls the
// scan's listing must make instead: statx with the fields of an entry and
// of its identity (birth time included), and an fstat of every folder it
// opens, to prove it is the folder that was listed. What that adds to the
// minimal walk is the part of the scan's cost that no tallying can save.
//
//   tidewell_minimal_walk [two-threads|scan-calls] FOLDER
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t LISTING_BYTES = 32 * 1024;

// As the scan's listing reads an entry (platform/posix/stat_metadata.hpp).
constexpr int SCAN_STATX_FLAGS = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT;
constexpr unsigned SCAN_STATX_MASK =
    STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BLOCKS | STATX_NLINK | STATX_BTIME | STATX_CTIME;
bool scan_calls = false;

// The entry's type, size and device, read as the chosen walk reads them;
// false when it cannot be read.
bool read_entry(int fd, const char* name, mode_t& mode, off_t& size, dev_t& device) {
    if (scan_calls) {
        struct statx sx;
        if (::statx(fd, name, SCAN_STATX_FLAGS, SCAN_STATX_MASK, &sx) != 0) return false;
        mode = sx.stx_mode;
        size = static_cast<off_t>(sx.stx_size);
        device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        return true;
    }
    struct stat st {};
    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    mode = st.st_mode;
    size = st.st_size;
    device = st.st_dev;
    return true;
}

int open_folder(int fd, const char* name) {
    const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0 || !scan_calls) return child;
    struct stat st {};
    if (::fstat(child, &st) != 0) {
        ::close(child);
        return -1;
    }
    return child;
}

struct Totals {
    std::uint64_t files = 0, bytes = 0;
};

// Lists the open folder `fd` (and closes it), passing each subfolder on
// this device, opened, to `enter`.
template <class Enter>
void list_folder(int fd, dev_t device, char* buffer, Totals& totals, Enter enter) {
    for (long n; (n = ::getdents64(fd, buffer, LISTING_BYTES)) > 0;) {
        for (long offset = 0; offset < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            mode_t mode = 0;
            off_t size = 0;
            dev_t entry_device = 0;
            if (!read_entry(fd, name, mode, size, entry_device)) continue;
            if (S_ISREG(mode)) {
                ++totals.files;
                totals.bytes += static_cast<std::uint64_t>(size);
            } else if (S_ISDIR(mode) && entry_device == device) {
                const int child = open_folder(fd, name);
                if (child >= 0) enter(child);
            }
        }
    }
    ::close(fd);
}

Totals walk_depth_first(int root, dev_t device) {
    Totals totals;
    const auto walk = [&](const auto& self, int fd) -> void {
        // One buffer a level: the listing above is still being read from
        // its own. Left unfilled: getdents64 writes what is read, and zeroing
        // 32 KiB a folder would cost more than the walk itself on small folders.
        const auto buffer = std::make_unique_for_overwrite<char[]>(LISTING_BYTES);
        list_folder(fd, device, buffer.get(), totals, [&](int child) { self(self, child); });
    };
    walk(walk, root);
    return totals;
}

// Folders still to be listed, open, shared by the two threads.
class SharedStack {
public:
    explicit SharedStack(int root) { folders_.push_back(root); }

    // The next folder to list; -1 once none is left and none is being listed.
    int take() {
        std::unique_lock lock(mutex_);
        wakeup_.wait(lock, [&] { return !folders_.empty() || listing_ == 0; });
        if (folders_.empty()) return -1;
        const int fd = folders_.back();
        folders_.pop_back();
        ++listing_;
        return fd;
    }
    // A folder is listed; `found` are its subfolders, first one last.
    void done(std::vector<int>& found) {
        {
            std::lock_guard lock(mutex_);
            folders_.insert(folders_.end(), found.rbegin(), found.rend());
            --listing_;
        }
        found.clear();
        wakeup_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable wakeup_;
    std::vector<int> folders_;
    int listing_ = 0;
};

Totals walk_on_two_threads(int root, dev_t device) {
    SharedStack stack(root);
    Totals totals[2];
    const auto work = [&](Totals& own) {
        const auto buffer = std::make_unique_for_overwrite<char[]>(LISTING_BYTES);
        std::vector<int> found;
        for (int fd; (fd = stack.take()) >= 0;) {
            list_folder(fd, device, buffer.get(), own, [&](int child) { found.push_back(child); });
            stack.done(found);
        }
    };
    std::thread other(work, std::ref(totals[1]));
    work(totals[0]);
    other.join();
    return {totals[0].files + totals[1].files, totals[0].bytes + totals[1].bytes};
}

}  // namespace

int main(int argc, char** argv) {
    const bool two_threads = argc == 3 && std::strcmp(argv[1], "two-threads") == 0;
    scan_calls = argc == 3 && std::strcmp(argv[1], "scan-calls") == 0;
    if (argc != 2 && !two_threads && !scan_calls) {
        std::fprintf(stderr, "usage: %s [two-threads|scan-calls] FOLDER\n", argv[0]);
        return 2;
    }
    const char* folder = argv[argc - 1];
    // Deep trees keep one descriptor per level open, and the shared stack
    // one per folder waiting.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    const int root = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (root < 0 || ::fstat(root, &st) != 0) {
        std::perror(folder);
        return 1;
    }
    const Totals totals = two_threads ? walk_on_two_threads(root, st.st_dev) : walk_depth_first(root, st.st_dev);
    std::printf("%llu %llu\n", static_cast<unsigned long long>(totals.files), static_cast<unsigned long long>(totals.bytes));
    return 0;
}
