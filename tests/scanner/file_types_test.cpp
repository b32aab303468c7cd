#include "scanner/file_types.hpp"

#include <gtest/gtest.h>

#include "scanner/scan_engine.hpp"
#include "support/fixture.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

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
    EXPECT_EQ(report->file_types[2].extension, "");
    EXPECT_EQ(report->file_types[2].bytes, 3u);
    std::uint64_t bytes = 0, files = 0;
    for (const FileTypeEntry& type : report->file_types) {
        bytes += type.bytes;
        files += type.files;
    }
    EXPECT_EQ(bytes, report->totals.logical_bytes);
    EXPECT_EQ(files, report->totals.files_scanned);
}

}  // namespace
}  // namespace tidewell
