// Space on disk beside the logical sizes: allocated bytes per file and in
// every total, a file of several hard links counted once, at the first link
// the walk meets.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "scanner/file_types.hpp"
#include "scanner/linked_files.hpp"
#include "scanner/scan_engine.hpp"
#include "support/fixture.hpp"
#include "support/quiet_scan.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#endif

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

TEST(LinkedFiles, CountsAFileAtItsFirstLinkAndSaysWhenItsBoundIsReached) {
    const FileIdentity a{1, 10, 0};
    const FileIdentity b{1, 11, 0};
    const FileIdentity c{2, 10, 0};  // same index on another volume: another file
    LinkedFiles files(2);
    EXPECT_TRUE(files.first_link(a, 3));
    EXPECT_FALSE(files.first_link(a, 3));
    EXPECT_TRUE(files.first_link(c, 2));
    EXPECT_FALSE(files.bound_reached());
    // The set is full: b counts at each of its links, and that is said.
    EXPECT_TRUE(files.first_link(b, 2));
    EXPECT_TRUE(files.bound_reached());
    EXPECT_TRUE(files.first_link(b, 2));
    // Every link of c met: c left the set and made room for a new file.
    EXPECT_FALSE(files.first_link(c, 2));
    EXPECT_FALSE(files.first_link(a, 3));
    EXPECT_TRUE(files.first_link(b, 2));
    EXPECT_FALSE(files.first_link(b, 2));
}

#ifndef _WIN32

using testing::scan;

void write_bytes(const fs::path& path, std::size_t bytes, char fill = 'x') {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
}

struct StatSum {
    std::uint64_t logical = 0;
    std::uint64_t on_disk = 0;
};

// What du counts for files, worked out apart from the scan: st_blocks × 512
// of every regular file, a file of several links at the first link a
// pre-order walk in listing order meets; logical sizes at every link.
struct IndependentSums {
    StatSum total;
    std::map<fs::path, StatSum> top_folders;
    std::map<std::string, StatSum> types;
    std::map<fs::path, std::uint64_t> on_disk_per_link;  // 0 for a link met after the first

    explicit IndependentSums(const fs::path& root) {
        std::set<std::pair<dev_t, ino_t>> seen;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            struct stat st {};
            const bool read = ::lstat(it->path().c_str(), &st) == 0;
            EXPECT_TRUE(read) << it->path();
            if (!read || !S_ISREG(st.st_mode)) continue;
            const bool first = st.st_nlink == 1 || seen.emplace(st.st_dev, st.st_ino).second;
            const std::uint64_t on_disk = first ? static_cast<std::uint64_t>(st.st_blocks) * 512 : 0;
            on_disk_per_link[it->path()] = on_disk;
            const auto add = [&](StatSum& sum) {
                sum.logical += static_cast<std::uint64_t>(st.st_size);
                sum.on_disk += on_disk;
            };
            add(total);
            add(types[file_extension(it->path().native())]);
            const fs::path relative = it->path().lexically_relative(root);
            if (std::distance(relative.begin(), relative.end()) >= 2) add(top_folders[root / *relative.begin()]);
        }
    }
};

class OnDisk : public ::testing::Test {
protected:
    TempTree tree;
    // As the scan names it, so that paths compare as text.
    fs::path root = fs::canonical(tree.folder("root"));

    void build_fixture() {
        // Hard links inside one folder, across folders, and one outside the scan.
        write_bytes(root / "a/shared.bin", 100'000);
        fs::create_hard_link(root / "a/shared.bin", root / "a/shared-again.bin");
        fs::create_directories(root / "b");
        fs::create_hard_link(root / "a/shared.bin", root / "b/shared-elsewhere.bin");
        fs::create_hard_link(root / "a/shared.bin", tree.folder("outside") / "shared.bin");
        // Two links, both in b: counted once there.
        write_bytes(root / "b/pair.dat", 30'000);
        fs::create_hard_link(root / "b/pair.dat", root / "b/pair-twin.dat");
        // A sparse image: large, almost nothing allocated.
        const fs::path sparse = tree.file("root/c/disk.img", 64 << 20);
        {
            std::fstream out(sparse, std::ios::binary | std::ios::in | std::ios::out);
            out.seekp(1 << 20);
            out << std::string(8192, 'd');
        }
        // Exactly one block of the file system.
        struct stat folder {};
        ASSERT_EQ(::stat(root.c_str(), &folder), 0);
        write_bytes(root / "c/block.raw", static_cast<std::size_t>(folder.st_blksize));
        // Many small files, each taking a whole block for a few bytes.
        for (int i = 0; i < 1000; ++i) write_bytes(root / "many" / ("f" + std::to_string(i) + ".txt"), 1 + i % 7);
        write_bytes(root / "top.txt", 5000);
        ::sync();
    }
};

TEST_F(OnDisk, TotalsCountEachFileOnceWhereTheWalkFirstMeetsIt) {
    build_fixture();
    const IndependentSums expected(root);
    const auto report = scan(root);
    ASSERT_TRUE(report) << report.error();
    EXPECT_TRUE(report->allocation_known);
    EXPECT_FALSE(report->links_may_count_twice);

    // The logical figures count every link, as before.
    EXPECT_EQ(report->totals.logical_bytes, expected.total.logical);
    EXPECT_EQ(report->totals.files_scanned, 1000u + 8u);
    EXPECT_EQ(report->totals.allocated_bytes, expected.total.on_disk);
    // The fixture shows what it is meant to: sharing and sparseness make the
    // two figures differ in both directions.
    EXPECT_LT(expected.total.on_disk, expected.total.logical);

    ASSERT_EQ(report->folders.size(), expected.top_folders.size());
    for (const FolderEntry& folder : report->folders) {
        const StatSum& sum = expected.top_folders.at(folder.path);
        EXPECT_EQ(folder.bytes, sum.logical) << path_text(folder.path);
        EXPECT_EQ(folder.allocated_bytes, sum.on_disk) << path_text(folder.path);
    }
    // The many small files hold more on disk than their bytes.
    EXPECT_GT(expected.top_folders.at(root / "many").on_disk, expected.top_folders.at(root / "many").logical);

    std::uint64_t type_total = 0;
    for (const FileTypeEntry& type : report->file_types) {
        const StatSum& sum = expected.types.at(type.extension);
        EXPECT_EQ(type.bytes, sum.logical) << type.extension;
        EXPECT_EQ(type.allocated_bytes, sum.on_disk) << type.extension;
        type_total += type.allocated_bytes;
    }
    EXPECT_EQ(type_total, expected.total.on_disk);

    // The folder map: the root holds everything; every folder its own part.
    ASSERT_FALSE(report->folder_map.empty());
    EXPECT_EQ(report->folder_map.front().path, report->root);
    EXPECT_EQ(report->folder_map.front().allocated_bytes, expected.total.on_disk);
    for (const FolderEntry& folder : report->folder_map) {
        if (folder.path == report->root) continue;
        EXPECT_EQ(folder.allocated_bytes, expected.top_folders.at(folder.path).on_disk) << path_text(folder.path);
    }
}

TEST_F(OnDisk, FileEntriesCarryTheirOwnSpaceOnDiskAndTheirLinks) {
    build_fixture();
    const auto report = scan(root);
    ASSERT_TRUE(report) << report.error();
    std::map<std::string, const FileEntry*> by_name;
    for (const FileEntry& entry : report->largest_files) by_name[path_text(entry.path.path().filename())] = &entry;
    const auto blocks_of = [](const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0);
        return static_cast<std::uint64_t>(st.st_blocks) * 512;
    };
    struct Case {
        const char* name;
        fs::path path;
        std::uint32_t links;
    };
    const Case cases[] = {
        {"shared.bin", root / "a/shared.bin", 4},
        {"shared-again.bin", root / "a/shared-again.bin", 4},
        {"shared-elsewhere.bin", root / "b/shared-elsewhere.bin", 4},
        {"pair-twin.dat", root / "b/pair-twin.dat", 2},
        {"disk.img", root / "c/disk.img", 1},
        {"block.raw", root / "c/block.raw", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(by_name.contains(c.name));
        const FileEntry& entry = *by_name.at(c.name);
        // Every link shows the file's whole space: what it holds, not what it adds to a total.
        EXPECT_EQ(entry.allocated_bytes, blocks_of(c.path));
        EXPECT_EQ(entry.links, c.links);
    }
    EXPECT_EQ(by_name.at("disk.img")->bytes, 64u << 20);
    EXPECT_LT(by_name.at("disk.img")->allocated_bytes, 1u << 20);
}

#endif

}  // namespace
}  // namespace tidewell
