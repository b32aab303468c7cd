// Builds the benchmark trees. Every file is sparse, so a tree costs inodes
// but almost no disk; the layout depends only on the seed.
//
//   tidewell_generate_tree DIR [FILES_SCALE_PERCENT]
//     about 1,000,000 files in about 50,000 folders at depths 3 to 6, sizes
//     from 0 to 64 KiB plus a few very large files, and some symbolic links
//     including loops
//   tidewell_generate_tree --flat DIR FILES
//     FILES files in the one folder DIR
//   tidewell_generate_tree --chain DIR LEVELS FILES
//     a chain of LEVELS folders named "d" with FILES files of distinct
//     sizes at the bottom (the full path is opened step by step, so it may
//     be longer than PATH_MAX)
//   tidewell_generate_tree --chain-spread DIR LEVELS
//     the same chain with one file of a distinct size in every folder, so
//     the largest files lie at every depth
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// SplitMix64: tiny, and the same sequence on every platform.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint64_t between(std::uint64_t low, std::uint64_t high) { return low + next() % (high - low + 1); }
};

struct Counts {
    std::uint64_t folders = 0, files = 0, links = 0, bytes = 0;
};

Random random_source{20261216};
Counts counts;
int files_scale_percent = 100;

void make_file(int dir, const std::string& name, std::uint64_t bytes) {
    const int fd = ::openat(dir, name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(name.c_str());
        std::exit(1);
    }
    if (bytes > 0 && ::ftruncate(fd, static_cast<off_t>(bytes)) != 0) std::perror("ftruncate");
    ::close(fd);
    ++counts.files;
    counts.bytes += bytes;
}

int make_folder(int parent, const std::string& name) {
    if (::mkdirat(parent, name.c_str(), 0755) != 0) {
        std::perror(name.c_str());
        std::exit(1);
    }
    ++counts.folders;
    return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void fill_folder(int dir, int depth) {
    if (depth >= 3) {
        const std::uint64_t files = random_source.between(10, 32) * static_cast<std::uint64_t>(files_scale_percent) / 100;
        for (std::uint64_t i = 0; i < files; ++i) {
            std::uint64_t bytes = random_source.between(0, 64 * 1024);
            if (random_source.next() % 50000 == 0) bytes = random_source.between(1, 50) << 30;  // a few huge ones
            make_file(dir, "file" + std::to_string(i) + (i % 3 == 0 ? ".log" : ".dat"), bytes);
        }
        if (random_source.next() % 200 == 0) {
            ::symlinkat("..", dir, "loop-to-parent");
            ::symlinkat("file0.log", dir, "link-to-file");
            ::symlinkat("does-not-exist", dir, "dangling");
            counts.links += 3;
        }
    }
    std::uint64_t children = 0;
    switch (depth) {
        case 0: children = 20; break;
        case 1:
        case 2: children = 10; break;
        case 3: children = random_source.between(3, 9); break;
        case 4: children = random_source.between(0, 3); break;
        case 5: children = random_source.between(0, 2); break;
        default: children = 0;
    }
    for (std::uint64_t i = 0; i < children; ++i) {
        const int child = make_folder(dir, "d" + std::to_string(depth + 1) + "_" + std::to_string(i));
        fill_folder(child, depth + 1);
        ::close(child);
    }
}

}  // namespace

int make_root(const char* path) {
    if (::mkdir(path, 0755) != 0) {
        std::perror(path);
        std::exit(1);
    }
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void print_counts() {
    std::printf("%llu folders, %llu files, %llu links, %llu bytes\n",
                static_cast<unsigned long long>(counts.folders), static_cast<unsigned long long>(counts.files),
                static_cast<unsigned long long>(counts.links), static_cast<unsigned long long>(counts.bytes));
}

int generate_flat(const char* path, std::uint64_t files) {
    const int dir = make_root(path);
    for (std::uint64_t i = 0; i < files; ++i) make_file(dir, "f" + std::to_string(i), random_source.between(0, 64 * 1024));
    ::close(dir);
    print_counts();
    return 0;
}

int generate_chain(const char* path, std::uint64_t levels, std::uint64_t files, bool spread = false) {
    int dir = make_root(path);
    for (std::uint64_t level = 0; level < levels; ++level) {
        if (spread) make_file(dir, "f" + std::to_string(level), 1000 + level);
        const int child = make_folder(dir, "d");
        ::close(dir);
        dir = child;
    }
    for (std::uint64_t i = 0; i < files; ++i) make_file(dir, "f" + std::to_string(i), 1000 + i);
    ::close(dir);
    print_counts();
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--flat") return generate_flat(argv[2], std::strtoull(argv[3], nullptr, 10));
    if (argc >= 5 && std::string(argv[1]) == "--chain") {
        return generate_chain(argv[2], std::strtoull(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10));
    }
    if (argc >= 4 && std::string(argv[1]) == "--chain-spread") {
        return generate_chain(argv[2], std::strtoull(argv[3], nullptr, 10), 0, true);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [FILES_SCALE_PERCENT]\n", argv[0]);
        return 2;
    }
    if (argc >= 3) files_scale_percent = std::atoi(argv[2]);
    if (::mkdir(argv[1], 0755) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const int root = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fill_folder(root, 0);
    ::close(root);
    print_counts();
    return 0;
}
