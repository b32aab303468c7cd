#include "scanner/report_compare.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "core/text.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t GIB = 1ULL << 30;

using Row = std::tuple<std::string, std::uint64_t, std::uint64_t, Presence>;

template <class Change>
std::vector<Row> rows(const std::vector<Change>& changes) {
    std::vector<Row> out;
    for (const Change& c : changes) out.emplace_back(path_text(c.path), c.bytes.before, c.bytes.after, c.presence);
    return out;
}

FileEntry file(const char* path, std::uint64_t bytes) {
    FileEntry entry;
    entry.path = fs::path(path);
    entry.bytes = bytes;
    return entry;
}

// Last week's report and today's: a folder grown by 1 GiB, a file added, a
// folder removed, a file shrunk, the rest as it was.
std::pair<ScanReport, ScanReport> week_apart() {
    ScanReport before;
    before.root = "/home";
    before.totals.logical_bytes = 10 * GIB;
    before.totals.files_scanned = 100;
    before.scanned_at = 1000;
    before.folder_map = {{"/home", 10 * GIB, 100},       {"/home/video", 6 * GIB, 10}, {"/home/video/raw", 4 * GIB, 4},
                         {"/home/old", 2 * GIB, 50},     {"/home/docs", 1 * GIB, 30},  {"/home/docs/tax", 100, 1}};
    before.folders = {{"/home/video", 6 * GIB, 10}, {"/home/old", 2 * GIB, 50}, {"/home/docs", 1 * GIB, 30}};
    before.largest_files = {file("/home/video/raw/a.mov", 3 * GIB), file("/home/old/b.iso", 2 * GIB),
                            file("/home/docs/c.pdf", 500)};

    ScanReport after;
    after.root = "/home";
    after.totals.logical_bytes = 9 * GIB;
    after.totals.files_scanned = 52;
    after.scanned_at = 2000;
    after.folder_map = {{"/home", 9 * GIB, 52},          {"/home/video", 7 * GIB, 11}, {"/home/video/raw", 5 * GIB, 5},
                        {"/home/docs", 1 * GIB, 30},     {"/home/docs/tax", 100, 1}};
    after.folders = {{"/home/video", 7 * GIB, 11}, {"/home/docs", 1 * GIB, 30}};
    after.largest_files = {file("/home/video/raw/a.mov", 3 * GIB), file("/home/video/raw/new.mov", 1 * GIB),
                           file("/home/docs/c.pdf", 200)};
    return {before, after};
}

TEST(ReportCompare, FindsEveryChangeOfTheFolderMapsAndTheFiles) {
    const auto [before, after] = week_apart();
    const ReportChanges changes = compare_reports(before, after);
    EXPECT_EQ(changes.basis, FolderBasis::folder_map);
    EXPECT_EQ(changes.before_time, std::optional<FileTime>(1000));
    EXPECT_EQ(changes.after_time, std::optional<FileTime>(2000));
    EXPECT_EQ(changes.logical_bytes.before, 10 * GIB);
    EXPECT_EQ(changes.logical_bytes.after, 9 * GIB);
    EXPECT_TRUE(changes.logical_bytes.shrank());
    EXPECT_EQ(changes.logical_bytes.amount(), GIB);
    EXPECT_EQ(changes.files_scanned.amount(), 48u);

    // The root is the total, so it is not among the folders; unchanged
    // folders are, after every change.
    EXPECT_EQ(rows(changes.folders), (std::vector<Row>{
                                         {"/home/old", 2 * GIB, 0, Presence::removed},
                                         {"/home/video", 6 * GIB, 7 * GIB, Presence::both},
                                         {"/home/video/raw", 4 * GIB, 5 * GIB, Presence::both},
                                         {"/home/docs", GIB, GIB, Presence::both},
                                         {"/home/docs/tax", 100, 100, Presence::both},
                                     }));
    EXPECT_EQ(rows(grown_folders(changes, 10)), (std::vector<Row>{
                                                    {"/home/video", 6 * GIB, 7 * GIB, Presence::both},
                                                    {"/home/video/raw", 4 * GIB, 5 * GIB, Presence::both},
                                                }));
    EXPECT_EQ(rows(grown_folders(changes, 1)).size(), 1u);
    EXPECT_EQ(rows(shrunk_folders(changes, 5)), (std::vector<Row>{{"/home/old", 2 * GIB, 0, Presence::removed}}));

    // Unchanged files are left out.
    EXPECT_EQ(rows(changes.files), (std::vector<Row>{
                                       {"/home/old/b.iso", 2 * GIB, 0, Presence::removed},
                                       {"/home/video/raw/new.mov", 0, GIB, Presence::added},
                                       {"/home/docs/c.pdf", 500, 200, Presence::both},
                                   }));
    EXPECT_EQ(rows(grown_files(changes, 10)), (std::vector<Row>{{"/home/video/raw/new.mov", 0, GIB, Presence::added}}));
    EXPECT_EQ(rows(shrunk_files(changes, 10)), (std::vector<Row>{
                                                   {"/home/old/b.iso", 2 * GIB, 0, Presence::removed},
                                                   {"/home/docs/c.pdf", 500, 200, Presence::both},
                                               }));
}

TEST(ReportCompare, WithoutAMapOnEitherSideOnlyTheTopFoldersCompare) {
    auto [before, after] = week_apart();
    before.folder_map.clear();  // a report written before the map existed
    const ReportChanges changes = compare_reports(before, after);
    EXPECT_EQ(changes.basis, FolderBasis::top_folders);
    EXPECT_EQ(rows(changes.folders), (std::vector<Row>{
                                         {"/home/old", 2 * GIB, 0, Presence::removed},
                                         {"/home/video", 6 * GIB, 7 * GIB, Presence::both},
                                         {"/home/docs", GIB, GIB, Presence::both},
                                     }));
}

TEST(ReportCompare, FoldersMatchComponentByComponentAndEqualSizesSortByPath) {
    ScanReport before, after;
    before.root = after.root = "/r";
    before.folders = {{"/r/b/", 10, 1}, {"/r/a", 10, 1}};
    after.folders = {{"/r/a", 30, 1}, {"/r//b", 30, 1}};
    const ReportChanges changes = compare_reports(before, after);
    ASSERT_EQ(changes.folders.size(), 2u);
    EXPECT_EQ(path_text(changes.folders[0].path), "/r/a");
    EXPECT_EQ(changes.folders[1].presence, Presence::both);
}

// The largest-files lists stop at their limit: a file missing from a full
// list counts as new or gone only when it is bigger than that list's
// smallest entry, else it may just have been left off.
TEST(ReportCompare, AFullFileListOnlySpeaksForFilesAboveItsSmallestEntry) {
    ScanReport before, after;
    before.root = after.root = "/r";
    for (std::size_t i = 0; i < LARGEST_FILES_LIMIT; ++i) {
        const std::string name = "/r/f" + std::to_string(i);
        before.largest_files.push_back(file(name.c_str(), 1000 + i));
        after.largest_files.push_back(file(name.c_str(), 1000 + i));
    }
    // Later f0 (1000 bytes, the smallest) and f1 (1001) are off the list. A
    // 1000-byte file may have sat just below the earlier list, and f0 may
    // sit just below the later one: neither is reported. A 5000-byte file
    // would have been listed before, and f1 would be listed now: one is new,
    // the other gone (or shrunk below the list, which it cannot tell apart).
    after.largest_files[0] = file("/r/small-newcomer", 1000);
    after.largest_files[1] = file("/r/big-newcomer", 5000);
    const ReportChanges changes = compare_reports(before, after);
    EXPECT_EQ(rows(changes.files), (std::vector<Row>{{"/r/big-newcomer", 0, 5000, Presence::added},
                                                     {"/r/f1", 1001, 0, Presence::removed}}));

    // With room left in both lists every difference counts.
    before.largest_files.resize(10);
    after.largest_files.resize(10);
    EXPECT_EQ(compare_reports(before, after).files.size(), 4u);
}

}  // namespace
}  // namespace tidewell
