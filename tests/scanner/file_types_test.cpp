/*
 * Checks how a file's type is taken from its path and how sizes are totalled per type.
 * file_extension is run against a table of names. FileTypeTotals takes one path and byte count per
 * add call and is read once through take_sorted, which returns one entry per type, largest first,
 * with types beyond its capacity folded into a single entry whose other flag is set. The last test
 * runs scan_folder on a temporary tree and checks the per-type sums against the scan's own totals.
 */
#include "scanner/file_types.hpp"

#include <gtest/gtest.h>

#include <map>

#include "scanner/scan_engine.hpp"
#include "support/fixture.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// Only the last name in the path counts, and only the text after its last dot. "archive.tar.gz"
// gives "gz", and "/d/..x" gives "x" because its last dot is not the name's first character. A
// name whose only dot leads, or whose last dot ends it, gives "".
TEST(FileTypes, ExtensionIsTheLowerCasedTextAfterTheNamesLastDot) {
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"/d/movie.MKV", "mkv"},
        {"/d/archive.tar.gz", "gz"},
        {"/d/README", ""},
        {"/d/.bashrc", ""},   // a hidden name, not a type
        {"/d/.cache.db", "db"},
        {"/d/trailing.", ""},
        {"/d.dir/plain", ""},  // a dot in a folder name is no extension
        {"/d/photo.JPEG", "jpeg"},
        {"/d/..x", "x"},
        {"/d/.hidden.", ""},
        {"plain.txt", "txt"},  // a name with no folder before it
        {".profile", ""},
        {"/d/\xC3\x9C" "ber.\xC3\x84" "B", "\xC3\xA4" "b"},  // Unicode lower-case, not just ASCII
        {"/d/x.AB\xC3\x84", "ab\xC3\xA4"},  // ASCII first, then a letter that needs the full mapping
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_extension(path_from_utf8(c.path).native()), c.extension) << c.path;
    }
}

TEST(FileTypes, TotalsPerTypeLargestFirstWithTheOverflowInOneGroup) {
    FileTypeTotals totals(3);
    const struct {
        const char* path;
        std::uint64_t bytes;
    } files[] = {
        {"/d/a.TXT", 10}, {"/d/b.txt", 5},  {"/d/c", 7},     {"/d/d.iso", 40},
        {"/d/e.log", 3},  {"/d/f.mp4", 4},  {"/d/g.iso", 2}, {"/d/h.txt", 0},
    };
    for (const auto& f : files) totals.add(path_from_utf8(f.path).native(), f.bytes);
    const auto types = totals.take_sorted();
    // Capacity 3 goes to the first three types seen: txt (10 + 5 + 0 bytes in 3 files, so a
    // zero-byte file still counts), no extension, and iso (40 + 2). log and mp4 come after the
    // table is full and share the other group, 3 + 4 = 7 bytes in 2 files, listed after the
    // no-extension group though both hold 7.
    ASSERT_EQ(types.size(), 4u);
    const struct {
        const char* extension;
        std::uint64_t bytes, files;
        bool other;
    } expected[] = {{"iso", 42, 2, false}, {"txt", 15, 3, false}, {"", 7, 1, false}, {"", 7, 2, true}};
    for (std::size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(types[i].extension, expected[i].extension) << i;
        EXPECT_EQ(types[i].bytes, expected[i].bytes) << i;
        EXPECT_EQ(types[i].files, expected[i].files) << i;
        EXPECT_EQ(types[i].other, expected[i].other) << i;
    }
}

// Short ASCII extensions are looked up by a packed key, the rest by their
// text: both ways must land a type in one group, and a full table's new
// types in "other" however often they come back.
TEST(FileTypes, EveryTypeLandsInOneGroupWhicheverWayItIsLookedUp) {
    const char* names[] = {
        "a.TXT", "b.txt", "c.tXt", "plain", ".hidden", "dot.", "d.abcdefghijklmnop", "e.ABCDEFGHIJKLMNOP",
        "f.abcdefghijklmnopq", "g.ABCDEFGHIJKLMNOPQ", "h.\xC3\x84", "i.\xC3\xA4", "j.x\xC3\x84", "k.X\xC3\xA4",
        "/d/l.txt", "m..txt",
    };
    FileTypeTotals totals;
    std::map<std::string, std::uint64_t> expected;
    // Each name is added twice, so every type is looked up again after it already has a group; a
    // lookup that missed would open a second group for the same text.
    for (int round = 0; round < 2; ++round) {
        for (const char* name : names) {
            const auto native = path_from_utf8(name).native();
            totals.add(native, 1);
            // The expectation is keyed by file_extension itself, so the five names ending in txt,
            // whatever their case or folder, must meet in one group of 10 files.
            ++expected[file_extension(native)];
        }
    }
    // Enough other types to make the packed index grow more than once.
    for (int i = 0; i < 300; ++i) {
        // 300 distinct digit-only extensions, each added twice; the default capacity must hold
        // them all, as no entry may be other.
        const auto native = path_from_utf8("n." + std::to_string(i)).native();
        totals.add(native, 1);
        totals.add(native, 1);
        expected[std::to_string(i)] += 2;
    }
    std::map<std::string, std::uint64_t> got;
    for (const FileTypeEntry& type : totals.take_sorted()) {
        EXPECT_FALSE(type.other);
        EXPECT_TRUE(got.emplace(type.extension, type.files).second) << "two groups for '" << type.extension << "'";
    }
    EXPECT_EQ(got, expected);

    FileTypeTotals full(2);
    // With capacity 2, x and y get the groups. c.z, d.Z and f.z form one new type that lands in
    // other with 3 files, more than y's 1, so membership goes by arrival, not size, while e.x
    // still reaches its group after the table is full.
    for (const char* name : {"a.x", "b.y", "c.z", "d.Z", "e.x", "f.z"}) full.add(path_from_utf8(name).native(), 1);
    const auto types = full.take_sorted();
    ASSERT_EQ(types.size(), 3u);
    std::map<std::string, std::uint64_t> kept;
    // The other group is stored under "(other)" so its empty extension cannot clash with a real
    // group for names that have none.
    for (const FileTypeEntry& type : types) kept[type.other ? "(other)" : type.extension] = type.files;
    EXPECT_EQ(kept, (std::map<std::string, std::uint64_t>{{"x", 2}, {"y", 1}, {"(other)", 3}}));
}

TEST(FileTypes, ScanTotalsEveryCountedFileAndNothingSkipped) {
    testing::TempTree tree;
    const fs::path root = tree.folder("root");
    tree.file("root/a.txt", 10);
    tree.file("root/sub/B.TXT", 20);
    tree.file("root/sub/deeper/c.bin", 5);
    tree.file("root/notes", 3);
    tree.file("root/$Recycle.Bin/S-1/old.bin", 1000);  // an excluded folder counts nowhere
    auto [sender, receiver] = make_channel<ScanMessage>();
    const auto report = scan_folder(root, CancelFlag{}, sender);
    ASSERT_TRUE(report) << report.error();
    ASSERT_EQ(report->file_types.size(), 3u);
    EXPECT_EQ(report->file_types[0].extension, "txt");
    EXPECT_EQ(report->file_types[0].bytes, 30u);
    EXPECT_EQ(report->file_types[0].files, 2u);
    EXPECT_EQ(report->file_types[1].extension, "bin");
    // txt is 10 + 20 bytes from two folders and both cases, bin holds 5, and notes has no
    // extension and holds 3.
    EXPECT_EQ(report->file_types[2].extension, "");
    EXPECT_EQ(report->file_types[2].bytes, 3u);
    std::uint64_t bytes = 0, files = 0;
    for (const FileTypeEntry& type : report->file_types) {
        bytes += type.bytes;
        files += type.files;
    }
    // Summing every group must give the scan's logical bytes and file count, 38 bytes in 4 files
    // here.
    EXPECT_EQ(bytes, report->totals.logical_bytes);
    EXPECT_EQ(files, report->totals.files_scanned);
}

}  // namespace
}  // namespace tidewell
