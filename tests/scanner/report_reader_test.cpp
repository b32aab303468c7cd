/*
 * Tests the report reader, both parse_report on text and read_report on a file, against what the
 * report writers produce (render_with_folder_map, render_report, write_report). Most tests build
 * the small, self-consistent report from small_report_with_map, render it, and either read it back
 * field by field or use replaced to change one member before parsing, expecting one exact refusal
 * text. Other tests cover an older report with no format, time or folder map, whose scan time then
 * comes from the file's modification time. They also cover the text-length bound that writer and
 * reader share, trailing whitespace, missing files, a very large report, and check_same_root.
 */
#include "scanner/report_reader.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/text.hpp"
#include "core/utc_time.hpp"
#include "scanner/folder_map.hpp"
#include "scanner/json_report.hpp"
#include "support/fixture.hpp"
#include "support/report_with_map.hpp"
#include "support/widest_report.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// A fixed file-time value for the report's scan time; it has a fraction of a second, so the round
// trip test must expect it truncated.
constexpr FileTime SCANNED_AT = 134'000'000'000'000'000ULL;  // 2025-08-18T14:13:20Z

// Every number here agrees with every other so the reader's cross-checks pass: the map's root
// entry holds the totals (7000 bytes, 5 files), the top folders sum to 4000 + 1000 = 5000 and the
// largest files to 3000 + 1000 = 4000, both within 7000, and every path lies under /data. The
// refusal cases edit one of these numbers or snippets to cross exactly one bound.
ScanReport small_report_with_map() {
    ScanReport report;
    report.root = "/data";
    // Read back in this order as files_scanned 5, logical_bytes 7000 and skipped_entries 2.
    report.totals = ScanProgress{"", 5, 7000, 2};
    report.seconds = 1.5;
    report.scanned_at = SCANNED_AT;
    // Largest first; the round trip test expects /data/a as the second entry.
    report.folders = {FolderEntry{"/data/b", 4000, 3}, FolderEntry{"/data/a", 1000, 1}};
    // The first entry is the scanned root itself, carrying the whole scan's bytes and files.
    report.folder_map = {FolderEntry{"/data", 7000, 5}, FolderEntry{"/data/b", 4000, 3},
                         FolderEntry{"/data/b/deep", 3000, 1}, FolderEntry{"/data/a", 1000, 1}};
    FileEntry big;
    big.path = "/data/b/deep/disk.img";
    big.bytes = 3000;
    big.can_recycle = true;
    FileEntry temp;
    temp.path = "/data/a/old.tmp";
    temp.bytes = 1000;
    temp.temporary = true;
    // temp sits in both lists, so the same file appears twice in one report.
    report.largest_files = {big, temp};
    report.temporary_files = {temp};
    return report;
}

// Replaces only the first occurrence of from. If from is missing, it records a test failure naming
// it and returns the text unchanged, so a snippet that no longer matches the rendered form fails
// loudly instead of quietly testing the good report.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// What today's build wrote before reports carried a format, a scan time and
// a folder map.
constexpr std::string_view OLD_FORMAT_REPORT = R"({
  "cancelled": false,
  "files_scanned": 3,
  "folders": [
    {
      "bytes": 900,
      "files": 2,
      "path": "/data/big"
    }
  ],
  "largest_files": [
    {
      "bytes": 800,
      "can_recycle": true,
      "path": "/data/big/a.bin",
      "temporary": false
    }
  ],
  "logical_bytes": 1000,
  "notes": "Logical sizes.",
  "root": "/data",
  "seconds": 0.25,
  "skipped_entries": 0,
  "temporary_files": []
})";

TEST(ReportReader, ReadsBackWhatTheWriterWrites) {
    const auto read = parse_report(testing::render_with_folder_map(small_report_with_map()));
    ASSERT_TRUE(read) << read.error();
    const ScanReport expected = small_report_with_map();
    EXPECT_EQ(read->root, expected.root);
    EXPECT_EQ(read->totals.logical_bytes, 7000u);
    EXPECT_EQ(read->totals.files_scanned, 5u);
    EXPECT_EQ(read->totals.skipped_entries, 2u);
    EXPECT_EQ(read->seconds, 1.5);
    // The written time keeps whole seconds only, so the expected value drops the sub-second ticks
    // by integer division and multiplication.
    EXPECT_EQ(read->scanned_at, std::optional<FileTime>(SCANNED_AT / FILE_TIME_TICKS_PER_SECOND * FILE_TIME_TICKS_PER_SECOND));
    ASSERT_EQ(read->folder_map.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read->folder_map[i].path, expected.folder_map[i].path);
        EXPECT_EQ(read->folder_map[i].bytes, expected.folder_map[i].bytes);
        EXPECT_EQ(read->folder_map[i].files, expected.folder_map[i].files);
    }
    ASSERT_EQ(read->folders.size(), 2u);
    EXPECT_EQ(read->folders[1].path, fs::path("/data/a"));
    ASSERT_EQ(read->largest_files.size(), 2u);
    EXPECT_EQ(read->largest_files[0].path, fs::path("/data/b/deep/disk.img"));
    EXPECT_TRUE(read->largest_files[0].can_recycle);
    EXPECT_TRUE(read->largest_files[1].temporary);
}

TEST(ReportReader, OldReportWithoutFormatTimeOrMapTakesTheFileTime) {
    testing::TempTree tree;
    const fs::path file = tree / "old.json";
    std::ofstream(file, std::ios::binary) << OLD_FORMAT_REPORT;
    // Moves the file's modification time a week back; with no scan time in the text, the reader
    // takes this one and sets time_from_file.
    testing::make_older(file, std::chrono::hours(24 * 7));
    const FileTime week_ago = file_time_now() - 7ULL * 86400 * FILE_TIME_TICKS_PER_SECOND;

    const auto read = read_report(file);
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(read->time_from_file);
    ASSERT_TRUE(read->report.scanned_at);
    // Allows a minute's worth of ticks for the time between make_older and the file_time_now call
    // above.
    EXPECT_NEAR(static_cast<double>(*read->report.scanned_at), static_cast<double>(week_ago),
                60.0 * FILE_TIME_TICKS_PER_SECOND);
    EXPECT_TRUE(read->report.folder_map.empty());
    ASSERT_EQ(read->report.folders.size(), 1u);
    EXPECT_EQ(read->report.folders[0].bytes, 900u);
}

TEST(ReportReader, RefusesHostileOrForeignTextWithItsReason) {
    const std::string good = testing::render_with_folder_map(small_report_with_map());
    // 5001 opening brackets that are never closed; the depth bound must refuse the text before the
    // missing closers are reached.
    std::string deep = "[";
    for (int i = 0; i < 5000; ++i) deep += "[";
    // 3001 empty objects, one past the 3000 entries a report keeps. The trailing "unused": [ lets
    // the original list's opening bracket and entries follow as another member, so the JSON stays
    // well formed. The count must be refused before the empty entries' missing fields are noticed.
    std::string full_list = "\"largest_files\": [";
    for (int i = 0; i < 3001; ++i) full_list += std::string(i ? "," : "") + "{}";
    full_list += "], \"unused\": [";
    struct Case {
        std::string text;
        std::string reason;
    };
    // Members are written in sorted order, so folder_map comes before folders, and the first
    // "bytes": 4000 or "path": "/data/a" is in the map. Entries are counted from 1. Byte offsets
    // are counted from 1, so "hello" fails at byte 1. Sums are checked against 7000: 6999 + 1000 =
    // 7999, and 4000 + 3001 = 7001. The folders snippet is anchored on the "format" member that
    // follows that list. A year of 9025 is accepted, while 2025-02-30 is refused as a date that
    // does not exist.
    const Case cases[] = {
        {good.substr(0, good.size() / 2), "the file ends early (it may be cut short)"},
        {"", "the file is empty"},
        {" \n", "the file is empty"},
        {"hello", "not a Tidewell report (not valid JSON at byte 1)"},
        {"[1, 2]", "not a Tidewell report (the file holds no JSON object)"},
        {R"({"name": "a shopping list"})", "not a Tidewell report (it has no \"files_scanned\")"},
        {replaced(good, "\"format\": 1", "\"format\": 2"),
         "it was written by a newer Tidewell (report format 2; this version reads format 1)"},
        {replaced(good, "\"format\": 1", "\"format\": \"1\""), "\"format\" is not a report format number"},
        {replaced(good, "\"logical_bytes\": 7000", "\"logical_bytes\": \"7000\""),
         "the report: \"logical_bytes\" is not a whole number from 0 to 2^64 - 1"},
        {replaced(good, "\"logical_bytes\": 7000", "\"logical_bytes\": -7000"),
         "the report: \"logical_bytes\" is not a whole number from 0 to 2^64 - 1"},
        {replaced(good, "\"logical_bytes\": 7000", "\"logical_bytes\": 18446744073709551616"),
         "the report: \"logical_bytes\" is not a whole number from 0 to 2^64 - 1"},
        {replaced(good, "\"logical_bytes\": 7000", "\"logical_bytes\": 1e999"),
         "a number in it is too large to be a size or a count"},
        {replaced(good, "\"bytes\": 4000", "\"bytes\": 4000.5"),
         "\"folder_map\" entry 2: \"bytes\" is not a whole number from 0 to 2^64 - 1"},
        {replaced(good, "\"bytes\": 4000", "\"bytes\": 18446744073709551615"),
         "\"folder_map\" entry 2 holds more than the whole scan"},
        {replaced(good, "\"bytes\": 3000,\n      \"can_recycle\": true", "\"bytes\": 6999,\n      \"can_recycle\": true"),
         "the largest files add up to more than the whole scan"},
        {replaced(good, "\"bytes\": 1000,\n      \"files\": 1,\n      \"path\": \"/data/a\"\n    }\n  ],\n  \"format",
                           "\"bytes\": 3001,\n      \"files\": 1,\n      \"path\": \"/data/a\"\n    }\n  ],\n  \"format"),
         "the top folders add up to more than the whole scan"},
        {replaced(good, "\"cancelled\": false", "\"cancelled\": 0"), "the report: \"cancelled\" is not true or false"},
        {replaced(good, "\"folders\": [", "\"folders\": 3, \"unused\": ["), "\"folders\" is not a list"},
        {replaced(good, "\"root\": \"/data\"", "\"root\": \"/data\", \"root\": \"/elsewhere\""),
         "the member \"root\" appears twice in one object"},
        {replaced(good, "\"path\": \"/data/a\"", "\"path\": \"/data/b\""), "/data/b is listed twice in \"folder_map\""},
        {replaced(good, "\"path\": \"/data/a\"", "\"path\": \"/etc\""),
         "\"folder_map\" entry 4 (/etc) is not inside the scanned folder"},
        {replaced(good, "\"path\": \"/data/a\"", "\"path\": \"/data/../etc\""),
         "\"folder_map\" entry 4 (/data/../etc) is not inside the scanned folder"},
        {replaced(good, "\"files\": 3", "\"filez\": 3"), "\"folder_map\" entry 2 has no \"files\""},
        {replaced(good, "\"scanned_at\": \"2025", "\"scanned_at\": \"9025"), ""},
        {replaced(good, "\"scanned_at\": \"2025-08-18", "\"scanned_at\": \"2025-02-30"),
         "\"scanned_at\" is not a time of the form YYYY-MM-DDTHH:MM:SSZ"},
        {replaced(good, "\"notes\"", "\"padding\": " + deep + ", \"notes\""), "it is nested deeper than any Tidewell report"},
        {replaced(good, "\"largest_files\": [", full_list),
         "\"largest_files\" holds more than the 3000 entries a report keeps"},
        {replaced(good, "\"root\": \"/data\"", "\"root\": \"\""), "the report names no scanned folder"},
        {replaced(good, "\"/data/a/old.tmp\"", "\"/data/a/\xC3(.tmp\""),
         "not a Tidewell report (not valid JSON at byte " +
             std::to_string(good.find("\"/data/a/old.tmp\"") + 11) + ")"},
    };
    // For the bad UTF-8 case, the quoted path starts at find(...), "/data/a/" fills the next eight
    // bytes and the lead byte follows; the reported offset +11 is the 1-based position of the byte
    // after it.
    for (const Case& c : cases) {
        const auto read = parse_report(c.text);
        // An empty reason marks text that must be accepted.
        if (c.reason.empty()) {
            EXPECT_TRUE(read) << c.text << "\n" << read.error();
            continue;
        }
        ASSERT_FALSE(read) << c.text;
        // Only the first 400 bytes are shown, because some case texts run to many kilobytes.
        EXPECT_EQ(read.error(), c.reason) << c.text.substr(0, 400);
    }
}

// The writer's longest text, a path of MAX_REPORT_TEXT_BYTES, reads back;
// the writer writes no longer one, and the reader refuses any longer text
// before it has held it whole.
TEST(ReportReader, TheLongestTextAReportHoldsIsTheBoundOfBoth) {
    testing::TempTree tree;
    ScanReport report = small_report_with_map();
    const std::string root = path_text(report.root);
    FileEntry longest;
    // Root, a slash and the x's add up to exactly MAX_REPORT_TEXT_BYTES bytes of path.
    longest.path = path_from_utf8(root + "/" + std::string(MAX_REPORT_TEXT_BYTES - root.size() - 1, 'x'));
    longest.bytes = 1;
    report.largest_files.push_back(longest);
    ASSERT_TRUE(write_report(report, tree / "longest.json"));
    const auto read = read_report(tree / "longest.json");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->report.largest_files.back().path, longest.path);

    // One byte past the bound: the writer refuses, and the check below confirms it left no file
    // behind.
    report.largest_files.back().path = path_from_utf8(path_text(longest.path) + "y");
    const auto refused = write_report(report, tree / "longer.json");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "a path in the scan is longer than a report holds (16.0 MiB at most)");
    EXPECT_FALSE(fs::exists(tree / "longer.json"));

    // The text's length is over the bound by 8192 bytes plus the braces and key.
    const std::string text_too_long = "{\"notes\": \"" + std::string(MAX_REPORT_TEXT_BYTES + 8192, 'n') + "\"}";
    const auto hostile = parse_report(text_too_long);
    ASSERT_FALSE(hostile);
    EXPECT_EQ(hostile.error(), "it holds a text longer than any Tidewell report (16.0 MiB at most)");
}

TEST(ReportReader, WhitespaceAfterTheReportIsStillTheReport) {
    testing::TempTree tree;
    const fs::path file = tree / "spaced.json";
    // A mebibyte of spaces and a newline follow a report that carries its own scan time, so the
    // time must not come from the file.
    std::ofstream(file, std::ios::binary) << render_report(small_report_with_map()) << std::string(1 << 20, ' ') << "\n";
    const auto read = read_report(file);
    ASSERT_TRUE(read) << read.error();
    EXPECT_FALSE(read->time_from_file);
}

TEST(ReportReader, MissingFileAndFolderGiveTheSystemsReason) {
    testing::TempTree tree;
    // A missing file's error carries the system's own error text.
    const auto missing = read_report(tree / "nothing.json");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("(os error"), std::string::npos) << missing.error();
    // A folder given as the report path is also refused.
    EXPECT_FALSE(read_report(tree.root()));
}

// Whatever the writer writes, the reader takes, however large the file:
// 130,000 folders with the longest names directly inside the root, a full
// folder map and 3,000 files 1,024 folders deep.
TEST(ReportReader, TheWidestRootsReportRoundTrips) {
    const ScanReport report = testing::widest_report();
    testing::TempTree tree;
    const fs::path file = tree / "wide.json";
    ASSERT_TRUE(write_report(report, file));
    // The written file is over 48 MiB.
    EXPECT_GT(fs::file_size(file), 48u << 20);  // past the one bound on the size the reader had
    const auto read = read_report(file);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->report.folders.size(), testing::WIDEST_ROOT_FOLDERS);
    // The map is full to FOLDER_MAP_LIMIT entries.
    EXPECT_EQ(read->report.folder_map.size(), FOLDER_MAP_LIMIT);
    EXPECT_EQ(read->report.folders.back().path, report.folders.back().path);
    ASSERT_EQ(read->report.largest_files.size(), LARGEST_FILES_LIMIT);
    EXPECT_EQ(read->report.largest_files.back().path, report.largest_files.back().path);
}

// Two names that differ only in bytes that are not valid Unicode are both
// written as the same display text: the report is Tidewell's own, and reads.
TEST(ReportReader, NamesThatShareADisplayTextAreNotDuplicates) {
    // Both added map entries show the same text, so the reader must compare something other than
    // the shown text; 4 + 2 = 6 entries read back.
    const std::string shown = "/data/a" + std::string(REPLACEMENT_CHARACTER);
    ScanReport report = small_report_with_map();
    report.folder_map.push_back(FolderEntry{path_from_utf8(shown), 10, 1});
    report.folder_map.push_back(FolderEntry{path_from_utf8(shown), 20, 1});
    const auto read = parse_report(testing::render_with_folder_map(report));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->folder_map.size(), 6u);
}

TEST(ReportReader, ARootOtherThanTheScannedOneIsRefused) {
    const ScanReport saved = small_report_with_map();
    EXPECT_TRUE(check_same_root(saved, "/data"));
    // A trailing separator on the same root still counts as the same root.
    EXPECT_TRUE(check_same_root(saved, "/data/"));
    const auto other = check_same_root(saved, "/home");
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error(), "it is a report of /data, not of /home");
}

}  // namespace
}  // namespace tidewell
