#include "scanner/report_compare.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "core/text.hpp"
#include "scanner/folder_map.hpp"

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

// Two reports whose largest-files lists are full and alike: f0 to f2999,
// 1000 bytes and up.
std::pair<ScanReport, ScanReport> full_file_lists() {
    ScanReport before, after;
    before.root = after.root = "/r";
    for (std::size_t i = 0; i < LARGEST_FILES_LIMIT; ++i) {
        const std::string name = "/r/f" + std::to_string(i);
        before.largest_files.push_back(file(name.c_str(), 1000 + i));
        after.largest_files.push_back(file(name.c_str(), 1000 + i));
    }
    return {before, after};
}

// The largest-files lists stop at their limit: a file missing from a full
// list counts as new or gone only when it is bigger than that list's
// smallest entry, else it may just have been left off.
TEST(ReportCompare, AFullFileListOnlySpeaksForFilesAboveItsSmallestEntry) {
    auto [before, after] = full_file_lists();
    // Later f0 (1000 bytes, the smallest) and f1 (1001) are off the list. A
    // 1000-byte file may have sat just below the earlier list, and f0 may
    // sit just below the later one: neither is reported. A 5000-byte file
    // would have been listed before, and f1 would be listed now: one is new
    // or grew from at most the earlier cut, the other gone or shrunk to at
    // most the later cut; each side's bound is that cut.
    after.largest_files[0] = file("/r/small-newcomer", 1000);
    after.largest_files[1] = file("/r/big-newcomer", 5000);
    const ReportChanges changes = compare_reports(before, after);
    EXPECT_EQ(rows(changes.files), (std::vector<Row>{{"/r/big-newcomer", 1000, 5000, Presence::beyond_earlier_cut},
                                                     {"/r/f1", 1001, 1000, Presence::beyond_later_cut}}));
    EXPECT_EQ(changes.files_not_compared, 2u);

    // With room left in both lists every difference counts.
    before.largest_files.resize(10);
    after.largest_files.resize(10);
    EXPECT_EQ(compare_reports(before, after).files.size(), 4u);
}

// Maps as a scan keeps them: the highest-ranked FOLDER_MAP_LIMIT folders.
struct Folder {
    std::string path;
    std::size_t depth;
    std::uint64_t bytes;
    std::uint64_t files;
};
std::vector<FolderEntry> scanned_map(const std::vector<Folder>& folders) {
    BoundedFolderMap map(FOLDER_MAP_LIMIT);
    for (const Folder& f : folders) map.offer(fs::path(f.path).native(), f.depth, f.bytes, f.files);
    return map.take_sorted();
}

// 20,010 one-file folders, more than a map keeps: whichever of them either
// side left under its cut is neither new nor gone. Five big folders are new
// (or grew from under the earlier cut), and a folder deleted from a parent
// whose listed children hold all of it is proved gone.
TEST(ReportCompare, FoldersAcrossTheMapsCutAreNeitherNewNorGone) {
    constexpr std::size_t SMALL = 20'010;
    std::vector<Folder> common;
    for (std::size_t i = 0; i < SMALL; ++i) common.push_back({"/r/d" + std::to_string(100000 + i), 1, 1000, 1});
    const auto with_root = [](std::vector<Folder> folders) {
        std::uint64_t bytes = 0, files = 0;
        for (const Folder& f : folders) {
            if (f.depth == 1) bytes += f.bytes, files += f.files;
        }
        folders.push_back({"/r", 0, bytes, files});
        return folders;
    };
    std::vector<Folder> earlier = common, later = common;
    earlier.push_back({"/r/pack", 1, 4 * GIB, 2});
    earlier.push_back({"/r/pack/keep", 2, 2 * GIB, 1});
    earlier.push_back({"/r/pack/old", 2, 2 * GIB, 1});
    later.push_back({"/r/pack", 1, 2 * GIB, 1});
    later.push_back({"/r/pack/keep", 2, 2 * GIB, 1});
    for (int i = 0; i < 5; ++i) later.push_back({"/r/big" + std::to_string(i), 1, GIB, 1});

    ScanReport before, after;
    before.root = after.root = "/r";
    before.folder_map = scanned_map(with_root(earlier));
    after.folder_map = scanned_map(with_root(later));
    ASSERT_EQ(before.folder_map.size(), FOLDER_MAP_LIMIT);
    const ReportChanges changes = compare_reports(before, after);

    std::vector<Row> changed;
    for (const FolderChange& c : changes.folders) {
        if (c.bytes.amount() != 0) changed.emplace_back(path_text(c.path), c.bytes.before, c.bytes.after, c.presence);
    }
    EXPECT_EQ(changed, (std::vector<Row>{
                           {"/r/pack", 4 * GIB, 2 * GIB, Presence::both},
                           {"/r/pack/old", 2 * GIB, 0, Presence::removed},
                           {"/r/big0", 1000, GIB, Presence::beyond_earlier_cut},
                           {"/r/big1", 1000, GIB, Presence::beyond_earlier_cut},
                           {"/r/big2", 1000, GIB, Presence::beyond_earlier_cut},
                           {"/r/big3", 1000, GIB, Presence::beyond_earlier_cut},
                           {"/r/big4", 1000, GIB, Presence::beyond_earlier_cut},
                       }));
    // The earlier map holds 19,996 small folders beside its four big ones,
    // the later 19,992 beside its eight: four are listed on one side only.
    EXPECT_EQ(changes.folders_not_compared, 4u);
}

// 3,010 files, more than a list keeps: a file that grew from under the
// earlier cut is not "new", and a 5 GiB file shrunk to 10 B is not "gone".
TEST(ReportCompare, FilesAcrossTheListsCutAreNeitherNewNorGone) {
    auto [before, after] = full_file_lists();
    // The earlier scan's 5 GiB file, and the later scan's grown one, each
    // in place of the list's smallest entry.
    before.largest_files[0] = file("/r/huge.iso", 5 * GIB);
    after.largest_files[0] = file("/r/grown.log", GIB);
    const ReportChanges changes = compare_reports(before, after);
    EXPECT_EQ(rows(changes.files), (std::vector<Row>{{"/r/huge.iso", 5 * GIB, 1001, Presence::beyond_later_cut},
                                                     {"/r/grown.log", 1001, GIB, Presence::beyond_earlier_cut}}));
    EXPECT_EQ(change_word(changes.files[0].presence, changes.files[0].bytes), "gone or shrank");
    EXPECT_EQ(change_word(changes.files[1].presence, changes.files[1].bytes), "new or grew");
}

// A saved report holds display text and a scan the system's names: a name
// that is not valid UTF-8 is the same entry on both sides. Two names that
// differ only in their invalid bytes share one text, and are not paired.
TEST(ReportCompare, NamesThatAreNotValidUnicodeCompareByTheirDisplayText) {
    if (NATIVE_SYNTAX == PathSyntax::windows) GTEST_SKIP() << "names are bytes on Linux";
    ScanReport before, after;
    before.root = after.root = "/r";
    const std::string shown = "/r/bad" + std::string(REPLACEMENT_CHARACTER);
    before.folder_map = {{"/r", 30, 3},
                         {fs::path(shown), 10, 1},
                         {fs::path(shown + "/x"), 10, 1},
                         {fs::path("/r/twin" + std::string(REPLACEMENT_CHARACTER)), 10, 1}};
    after.folder_map = {{"/r", 30, 3},
                        {fs::path("/r/bad\xff"), 10, 1},
                        {fs::path("/r/bad\xff/x"), 10, 1},
                        {fs::path("/r/twin\xfe"), 5, 1},
                        {fs::path("/r/twin\xfd"), 5, 0}};
    before.largest_files = {file((shown + "/x/f").c_str(), 10)};
    after.largest_files = {file("/r/bad\xff/x/f", 10)};
    const ReportChanges changes = compare_reports(before, after);
    for (const FolderChange& c : changes.folders) {
        EXPECT_EQ(c.presence, Presence::both) << path_text(c.path);
        EXPECT_EQ(c.bytes.amount(), 0u) << path_text(c.path);
    }
    EXPECT_EQ(changes.folders.size(), 2u);
    EXPECT_EQ(changes.folders_not_compared, 3u);
    EXPECT_TRUE(changes.files.empty());
}

}  // namespace
}  // namespace tidewell
