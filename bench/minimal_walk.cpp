// The floor for a single-thread scan: a depth-first walk that lists each
// folder with getdents64, reads every entry with fstatat relative to the
// open folder, sums regular files' sizes, and enters folders with openat
// (links never followed, other devices never entered). Nothing else: no
// paths, no lists, no checks. Prints "files bytes".
//
//   tidewell_minimal_walk FOLDER
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

std::uint64_t files = 0, bytes = 0;

void walk(int fd, dev_t device) {
    constexpr std::size_t size = 32 * 1024;
    // Left unfilled: getdents64 writes what is read, and zeroing 32 KiB a
    // folder would cost more than the walk itself on small folders.
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    for (long n; (n = ::getdents64(fd, buffer.get(), size)) > 0;) {
        for (long offset = 0; offset < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buffer.get() + offset);
            offset += d->d_reclen;
            const char* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            struct stat st {};
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISREG(st.st_mode)) {
                ++files;
                bytes += static_cast<std::uint64_t>(st.st_size);
            } else if (S_ISDIR(st.st_mode) && st.st_dev == device) {
                const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0) walk(child, device);
            }
        }
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Deep trees keep one descriptor per level open.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    const int root = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (root < 0 || ::fstat(root, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    walk(root, st.st_dev);
    std::printf("%llu %llu\n", static_cast<unsigned long long>(files), static_cast<unsigned long long>(bytes));
    return 0;
}
