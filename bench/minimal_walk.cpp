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
// Both together are the floor for a scan that uses two processors.
//
// With `hand-over` (two threads), each folder's entries are kept in memory
// as they are read, one record and one name per entry, and handed to the
// first thread, which alone sums them: the floor for a walk on two
// processors that tallies on one thread, as the scan's read-ahead does.
//
//   tidewell_minimal_walk [two-threads [hand-over]] [scan-calls] FOLDER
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
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t LISTING_BYTES = 32 * 1024;

// As the scan's listing reads an entry (platform/posix/stat_metadata.hpp).
constexpr int SCAN_STATX_FLAGS = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT;
constexpr unsigned SCAN_STATX_MASK =
    STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BLOCKS | STATX_NLINK | STATX_BTIME | STATX_CTIME;
bool scan_calls = false;
bool hand_over = false;

// An entry as a listing keeps it for the thread that tallies it: what the
// scan's listing reads of it.
struct KeptEntry {
    std::uint32_t name_offset = 0;
    std::uint32_t name_size = 0;
    mode_t mode = 0;
    std::uint32_t links = 0;
    std::uint64_t bytes = 0, blocks = 0, inode = 0, device = 0;
    std::int64_t modified = 0, changed = 0, born = 0;
};

struct KeptListing {
    std::string names;
    std::vector<KeptEntry> entries;
};

// Adds `entry`, read for `name`, with the name packed after the others.
void add_kept(KeptListing& listing, const char* name, KeptEntry entry) {
    const std::size_t length = std::strlen(name);
    entry.name_offset = static_cast<std::uint32_t>(listing.names.size());
    entry.name_size = static_cast<std::uint32_t>(length);
    listing.names.append(name, length + 1);
    listing.entries.push_back(entry);
}

// The entry's type, size and device, read as the chosen walk reads them;
// false when it cannot be read.
// With `keep`, what was read is added to it.
bool read_entry(int fd, const char* name, mode_t& mode, off_t& size, dev_t& device, KeptListing* keep) {
    if (scan_calls) {
        struct statx sx;
        if (::statx(fd, name, SCAN_STATX_FLAGS, SCAN_STATX_MASK, &sx) != 0) return false;
        mode = sx.stx_mode;
        size = static_cast<off_t>(sx.stx_size);
        device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        if (keep != nullptr) {
            add_kept(*keep, name, {0, 0, mode, sx.stx_nlink, sx.stx_size, sx.stx_blocks, sx.stx_ino, device,
                                   sx.stx_mtime.tv_sec, sx.stx_ctime.tv_sec, sx.stx_btime.tv_sec});
        }
        return true;
    }
    struct stat st {};
    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    mode = st.st_mode;
    size = st.st_size;
    device = st.st_dev;
    if (keep != nullptr) {
        add_kept(*keep, name, {0, 0, mode, static_cast<std::uint32_t>(st.st_nlink), static_cast<std::uint64_t>(st.st_size),
                               static_cast<std::uint64_t>(st.st_blocks), st.st_ino, device, st.st_mtime, st.st_ctime, 0});
    }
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

void tally(const KeptListing& listing, Totals& totals) {
    for (const KeptEntry& e : listing.entries) {
        if (!S_ISREG(e.mode)) continue;
        ++totals.files;
        // The name is read too, as a tally of a file's type would.
        totals.bytes += e.bytes + (listing.names[e.name_offset] == 0);
    }
}

// Lists the open folder `fd` (and closes it), passing each subfolder on
// this device, opened, to `enter`. With `keep`, the entries are kept there
// and left for its reader to tally.
template <class Enter>
void list_folder(int fd, dev_t device, char* buffer, Totals& totals, Enter enter, KeptListing* keep = nullptr) {
    for (long n; (n = ::getdents64(fd, buffer, LISTING_BYTES)) > 0;) {
        for (long offset = 0; offset < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            mode_t mode = 0;
            off_t size = 0;
            dev_t entry_device = 0;
            if (!read_entry(fd, name, mode, size, entry_device, keep)) continue;
            if (S_ISREG(mode) && keep == nullptr) {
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
    // With `handed`, the thread that tallies also takes the listings handed
    // over so far, and is woken for them.
    int take(std::vector<std::unique_ptr<KeptListing>>* handed = nullptr) {
        std::unique_lock lock(mutex_);
        wakeup_.wait(lock, [&] { return !folders_.empty() || listing_ == 0 || (handed && !handed_.empty()); });
        if (handed != nullptr) handed->swap(handed_);
        if (folders_.empty()) return listing_ == 0 || handed == nullptr ? -1 : NOTHING_YET;
        const int fd = folders_.back();
        folders_.pop_back();
        ++listing_;
        return fd;
    }
    // A folder is listed; `found` are its subfolders, first one last, and
    // `listing` (if any) what was kept of it.
    void done(std::vector<int>& found, std::unique_ptr<KeptListing> listing = nullptr) {
        {
            std::lock_guard lock(mutex_);
            folders_.insert(folders_.end(), found.rbegin(), found.rend());
            --listing_;
            if (listing) handed_.push_back(std::move(listing));
        }
        found.clear();
        wakeup_.notify_all();
    }
    static constexpr int NOTHING_YET = -2;

private:
    std::mutex mutex_;
    std::condition_variable wakeup_;
    std::vector<int> folders_;
    int listing_ = 0;
    std::vector<std::unique_ptr<KeptListing>> handed_;
};

Totals walk_on_two_threads(int root, dev_t device) {
    SharedStack stack(root);
    Totals totals[2];
    const auto work = [&](Totals& own, bool tallies_all) {
        const auto buffer = std::make_unique_for_overwrite<char[]>(LISTING_BYTES);
        std::vector<int> found;
        std::vector<std::unique_ptr<KeptListing>> handed;
        for (;;) {
            const int fd = stack.take(tallies_all ? &handed : nullptr);
            for (const auto& listing : handed) tally(*listing, own);
            handed.clear();  // freed on this thread, as the scan frees what the helper read
            if (fd == SharedStack::NOTHING_YET) continue;
            if (fd < 0) break;
            auto kept = hand_over ? std::make_unique<KeptListing>() : nullptr;
            list_folder(fd, device, buffer.get(), own, [&](int child) { found.push_back(child); }, kept.get());
            stack.done(found, std::move(kept));
        }
    };
    std::thread other(work, std::ref(totals[1]), false);
    work(totals[0], hand_over);
    other.join();
    return {totals[0].files + totals[1].files, totals[0].bytes + totals[1].bytes};
}

}  // namespace

int main(int argc, char** argv) {
    bool two_threads = false;
    int arg = 1;
    for (; arg < argc - 1; ++arg) {
        if (std::strcmp(argv[arg], "two-threads") == 0) {
            two_threads = true;
        } else if (std::strcmp(argv[arg], "scan-calls") == 0) {
            scan_calls = true;
        } else if (std::strcmp(argv[arg], "hand-over") == 0) {
            hand_over = true;
        } else {
            break;
        }
    }
    if (arg != argc - 1 || (hand_over && !two_threads)) {
        std::fprintf(stderr, "usage: %s [two-threads [hand-over]] [scan-calls] FOLDER\n", argv[0]);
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
