/*
 * Checks the report's JSON text and how it reaches disk. render_report is compared three ways:
 * with a reference built as a JsonValue tree and printed by to_pretty_json; with a fixed text
 * holding every member but folder_map and file_types; and with the text after space-on-disk values
 * are added. Helpers cut whole members or lines out of the text so the rest can be compared
 * exactly. Members come out in key order at two-space indent. write_report must create a new file
 * and never overwrite one, return the OS error text on failure, and, on POSIX, leave no file when
 * a write or close fails.
 */
#include "scanner/json_report.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>

#include <cerrno>

#include "platform/posix/new_file.hpp"
#include "support/private_mounts.hpp"
#endif

#include "core/text.hpp"
#include "core/utc_time.hpp"
#include "platform/os_error.hpp"
#include "support/fixture.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

ScanReport report_with_awkward_names() {
    ScanReport report;
    report.root = "/data";
    FileEntry big;
    // Quote and backslash characters the writer must escape, as the layout shows.
    big.path = "/data/a \"q\"\\b.iso";
    big.bytes = 4096;
    big.can_recycle = true;
    // The identity is set yet appears nowhere in the expected layout, so the writer leaves it out.
    big.identity = FileIdentity{1, 2};
    FileEntry old;
    old.path = fs::path("/data/tmp") / testing::name_with_invalid_unicode("x", ".log");
    old.bytes = 10;
    old.temporary = true;
    report.largest_files = {big, old};
    report.temporary_files = {old};
    report.folders = {FolderEntry{"/data/tmp", 10, 1}};
    // The path, 3 files scanned, 4106 logical bytes (4096 + 10) and 1 skipped entry, as the
    // layout's members show.
    report.totals = ScanProgress{"/data/tmp/x.log", 3, 4106, 1};
    report.seconds = 0.25;
    return report;
}

#ifdef _WIN32
// JSON escapes the Windows backslash as two, and the C++ literal doubles each again. The fixed
// "/data/tmp" part keeps its slash, since only the join adds the native separator.
#define SEP "\\\\"
#else
#define SEP "/"
#endif

// The report's layout as it was before the space map's members were added;
// every one of these members must stay exactly as it is.
std::string layout_without_map_members() {
    // Keys come in sorted order at every level, and the notes text is spliced in from
    // REPORT_NOTES.
    return std::string(
        "{\n"
        "  \"cancelled\": false,\n"
        "  \"files_scanned\": 3,\n"
        "  \"folders\": [\n"
        "    {\n"
        "      \"bytes\": 10,\n"
        "      \"files\": 1,\n"
        "      \"path\": \"/data/tmp\"\n"
        "    }\n"
        "  ],\n"
        "  \"format\": 1,\n"
        "  \"largest_files\": [\n"
        "    {\n"
        "      \"bytes\": 4096,\n"
        "      \"can_recycle\": true,\n"
        "      \"path\": \"/data/a \\\"q\\\"\\\\b.iso\",\n"
        "      \"temporary\": false\n"
        "    },\n"
        "    {\n"
        "      \"bytes\": 10,\n"
        "      \"can_recycle\": false,\n"
        "      \"path\": \"/data/tmp" SEP "x\xEF\xBF\xBD.log\",\n"
        "      \"temporary\": true\n"
        "    }\n"
        "  ],\n"
        "  \"logical_bytes\": 4106,\n"
        "  \"notes\": \"") + std::string(REPORT_NOTES) + "\",\n"
        "  \"root\": \"/data\",\n"
        "  \"seconds\": 0.25,\n"
        "  \"skipped_entries\": 1,\n"
        "  \"temporary_files\": [\n"
        "    {\n"
        "      \"bytes\": 10,\n"
        "      \"can_recycle\": false,\n"
        "      \"path\": \"/data/tmp" SEP "x\xEF\xBF\xBD.log\",\n"
        "      \"temporary\": true\n"
        "    }\n"
        "  ]\n"
        "}";
}

// The text without one top-level member (its key line through its closing line).
std::string without_member(std::string text, const std::string& key) {
    // The match needs a leading newline and exactly two spaces of indent, so nested members, which
    // are indented deeper, are never cut.
    const std::size_t start = text.find("\n  \"" + key + "\": ");
    if (start == std::string::npos) return text;
    std::size_t end = text.find('\n', start + 1);
    // A key line ending in "[" opens a list, so the cut runs through its closing "\n  ]", four
    // characters past where that match starts.
    if (text[end - 1] == '[') end = text.find("\n  ]", start) + 4;
    // The member's trailing comma goes with it, and so does the newline before the key. For
    // example, cutting file_types leaves the cancelled line followed directly by the files_scanned
    // line.
    if (text[end] == ',') ++end;
    return text.erase(start, end - start);
}

ScanReport report_with_map() {
    ScanReport report = report_with_awkward_names();
    // The root's map entry holds all 4106 bytes in 3 files, matching the totals.
    report.folder_map = {FolderEntry{"/data", 4106, 3}, FolderEntry{"/data/tmp", 10, 1}};
    report.file_types = {FileTypeEntry{"iso", 4096, 1, false}, FileTypeEntry{"", 10, 2, true}};
    return report;
}

// How the report was written before it was streamed: the whole document as
// a tree, then printed. The streamed text must be the same, byte for byte.
// GCC 12 false positive: moving a value's variant as an array grows reads
// only the alternative it holds, yet is reported as maybe uninitialized.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
std::string rendered_as_a_tree(const ScanReport& report, JsonValue::Object extra) {
    const auto files = [](const std::vector<FileEntry>& entries) {
        JsonValue::Array array;
        for (const FileEntry& e : entries) {
            array.push_back(JsonValue::Object{{"bytes", e.bytes},
                                              {"can_recycle", e.can_recycle},
                                              {"path", path_text(e.path)},
                                              {"temporary", e.temporary}});
        }
        return array;
    };
    const auto folders = [](const std::vector<FolderEntry>& entries) {
        JsonValue::Array array;
        for (const FolderEntry& f : entries) {
            array.push_back(JsonValue::Object{{"bytes", f.bytes}, {"files", f.files}, {"path", path_text(f.path)}});
        }
        return array;
    };
    JsonValue::Array types;
    for (const FileTypeEntry& t : report.file_types) {
        types.push_back(JsonValue::Object{{"bytes", t.bytes}, {"extension", t.extension}, {"files", t.files}, {"other", t.other}});
    }
    JsonValue::Object document{
        {"cancelled", report.cancelled},
        {"file_types", types},
        {"files_scanned", report.totals.files_scanned},
        {"folder_map", folders(report.folder_map)},
        {"folders", folders(report.folders)},
        {"format", REPORT_FORMAT},
        {"largest_files", files(report.largest_files)},
        {"logical_bytes", report.totals.logical_bytes},
        {"notes", std::string(REPORT_NOTES)},
        {"root", path_text(report.root)},
        {"seconds", report.seconds},
        {"skipped_entries", report.totals.skipped_entries},
        {"temporary_files", files(report.temporary_files)},
    };
    // scanned_at is written only when set, as utc_timestamp text.
    if (report.scanned_at) document.emplace("scanned_at", utc_timestamp(*report.scanned_at));
    // The extra members are merged after the scan's own. The tests pass folder_map, a key that
    // clashes with them, so the streamed writer must resolve a clash exactly as merge does.
    document.merge(extra);
    return to_pretty_json(document);
}
#pragma GCC diagnostic pop

TEST(JsonReport, TheStreamedTextIsTheTreesTextByteForByte) {
    ScanReport full = report_with_map();
    full.scanned_at = 134'000'000'000'000'000ULL;
    full.cancelled = true;
    // A seconds value small enough to be written with an exponent.
    full.seconds = 1234.5e-9;
    // The copy gets a path holding a bell, an escape sequence and a newline, and a later type
    // holds a tab, so both writers must escape control characters alike.
    full.largest_files.push_back(full.largest_files.front());
    full.largest_files.back().path = "/data/bell\a\x1b[0m\nline";
    full.file_types.push_back(FileTypeEntry{"t\tab", 1, 1, false});
    const JsonValue::Object changes{{"changes", JsonValue::Object{{"basis", "folder_map"}, {"rows", JsonValue::Array{}}}},
                                    {"aardvark", 1.0},
                                    {"folder_map", "replaced?"},
                                    {"zebra", JsonValue::Array{JsonValue(true), JsonValue()}}};
    // A default report covers empty lists and an unset scanned_at.
    const ScanReport bare;
    const ScanReport reports[] = {report_with_awkward_names(), full, bare};
    for (const ScanReport& report : reports) {
        EXPECT_EQ(render_report(report), rendered_as_a_tree(report, {}));
        // The changes' keys fall before, between and after the report's own, so the extra members
        // must land in key order in the streamed text too.
        EXPECT_EQ(render_report(report, changes), rendered_as_a_tree(report, changes));
    }
}

TEST(JsonReport, KeepsEveryEarlierMemberByteForByte) {
    const std::string text = render_report(report_with_map());
    // Cutting the two list members must leave the fixed text exactly, so adding them moved or
    // altered nothing else.
    EXPECT_EQ(without_member(without_member(text, "file_types"), "folder_map"), layout_without_map_members());
    // The layout splices in REPORT_NOTES itself, so only this count catches a change to the notes
    // text.
    EXPECT_EQ(REPORT_NOTES.size(), 279u);
}

// The text without every line that holds one of `keys`.
std::string without_lines(const std::string& text, std::initializer_list<std::string> keys) {
    std::string out;
    std::size_t from = 0;
    while (from < text.size()) {
        // Each line keeps its newline; a last line with none runs to the end of the text.
        std::size_t end = text.find('\n', from);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(from, end - from);
        bool drop = false;
        // A key matches at any depth, so every entry's member of that name is dropped too.
        for (const std::string& key : keys) drop = drop || line.find("\"" + key + "\": ") != std::string::npos;
        if (!drop) out += line;
        from = end;
    }
    return out;
}

ScanReport report_on_disk() {
    ScanReport report = report_with_map();
    report.allocation_known = true;
    // 12288 is the two files' 8192 + 4096, and the root of folder_map holds the same.
    report.totals.allocated_bytes = 12288;
    report.largest_files[0].allocated_bytes = 8192;
    report.largest_files[0].links = 3;
    report.largest_files[1].allocated_bytes = 4096;
    report.largest_files[1].links = 1;
    // The temporary entry is the same file as the second largest, so it carries the same space on
    // disk and link count.
    report.temporary_files[0] = report.largest_files[1];
    report.folders[0].allocated_bytes = 4096;
    report.folder_map[0].allocated_bytes = 12288;
    report.folder_map[1].allocated_bytes = 4096;
    report.file_types[0].allocated_bytes = 8192;
    report.file_types[1].allocated_bytes = 4096;
    return report;
}

TEST(JsonReport, SpaceOnDiskJoinsEveryEntryAndChangesNoEarlierMember) {
    const std::string text = render_report(report_on_disk());
    // Every earlier member keeps its value and its place.
    EXPECT_EQ(without_lines(text, {"allocated_bytes", "links", "hard_links_counted_once"}),
              render_report(report_with_map()));
    const auto has = [&](const std::string& part) { return text.find(part) != std::string::npos; };
    // Sorted keys put allocated_bytes first in each object and hard_links_counted_once between
    // format and largest_files. Since the text with those lines dropped equals the text rendered
    // without disk values, the disk members only add lines.
    EXPECT_TRUE(text.starts_with("{\n  \"allocated_bytes\": 12288,\n"));
    EXPECT_TRUE(has("  \"format\": 1,\n  \"hard_links_counted_once\": true,\n"));
    EXPECT_TRUE(has("      \"allocated_bytes\": 8192,\n"
                    "      \"bytes\": 4096,\n"
                    "      \"can_recycle\": true,\n"
                    "      \"links\": 3,\n"));
    EXPECT_TRUE(has("      \"allocated_bytes\": 12288,\n      \"bytes\": 4106,\n      \"files\": 3,\n"));
    EXPECT_TRUE(has("      \"allocated_bytes\": 4096,\n      \"bytes\": 10,\n      \"extension\": \"\",\n"));

    ScanReport bounded = report_on_disk();
    bounded.links_may_count_twice = true;
    EXPECT_NE(render_report(bounded).find("\"hard_links_counted_once\": false,"), std::string::npos);
}

TEST(JsonReport, WritesTheFolderMapAndFileTypesInOrder) {
    const std::string text = render_report(report_with_map());
    const std::string expected_types =
        "  \"file_types\": [\n"
        "    {\n"
        "      \"bytes\": 4096,\n"
        "      \"extension\": \"iso\",\n"
        "      \"files\": 1,\n"
        "      \"other\": false\n"
        "    },\n"
        "    {\n"
        "      \"bytes\": 10,\n"
        "      \"extension\": \"\",\n"
        "      \"files\": 2,\n"
        "      \"other\": true\n"
        "    }\n"
        "  ],\n"
        "  \"files_scanned\": 3,\n"
        "  \"folder_map\": [\n"
        "    {\n"
        "      \"bytes\": 4106,\n"
        "      \"files\": 3,\n"
        "      \"path\": \"/data\"\n"
        "    },\n"
        "    {\n"
        "      \"bytes\": 10,\n"
        "      \"files\": 1,\n"
        "      \"path\": \"/data/tmp\"\n"
        "    }\n"
        "  ],\n"
        "  \"folders\": [\n";
    // file_types comes before files_scanned because "_" sorts before "s" in ASCII, and folder_map
    // comes before folders for the same reason, so both new lists sit between cancelled and
    // folders.
    EXPECT_NE(text.find("  \"cancelled\": false,\n" + expected_types), std::string::npos) << text;
}

TEST(JsonReport, EmptyListsStayOnTheKeyLine) {
    ScanReport report;
    report.root = "/e";
    report.cancelled = true;
    report.seconds = 4.2e-6;
    // The text ends at the closing brace with no newline after it, and the last member,
    // temporary_files, takes no comma.
    const std::string text = render_report(report);
    EXPECT_NE(text.find("  \"cancelled\": true,\n"), std::string::npos);
    EXPECT_NE(text.find("  \"file_types\": [],\n"), std::string::npos);
    EXPECT_NE(text.find("  \"folder_map\": [],\n"), std::string::npos);
    EXPECT_NE(text.find("  \"folders\": [],\n"), std::string::npos);
    EXPECT_NE(text.find("  \"largest_files\": [],\n"), std::string::npos);
    EXPECT_NE(text.find("  \"seconds\": 4.2e-6,\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("  \"temporary_files\": []\n}"));
}

TEST(JsonReport, WritesANewFileAndNeverReplacesOne) {
    testing::TempTree tree;
    const auto target = tree / "report.json";
    ASSERT_TRUE(write_report(report_with_awkward_names(), target));
    // A successful write leaves exactly the text render_report returns.
    EXPECT_EQ(testing::read_all(target), render_report(report_with_awkward_names()));

    const auto existing = tree.file_with_text("keep.json", "precious");
    const auto again = write_report(report_with_awkward_names(), existing);
    // The existing file makes the write fail with the OS error text, and its contents stay as they
    // were.
    ASSERT_FALSE(again);
#ifdef _WIN32
    EXPECT_EQ(again.error(), platform::os_error_text(80));  // ERROR_FILE_EXISTS
#else
    EXPECT_EQ(again.error(), "File exists (os error 17)");
#endif
    EXPECT_EQ(testing::read_all(existing), "precious");

    // A target whose folders do not exist fails with the OS's own not-found text.
    const auto missing = write_report(report_with_awkward_names(), tree / "no" / "such" / "dir.json");
    ASSERT_FALSE(missing);
#ifdef _WIN32
    EXPECT_EQ(missing.error(), platform::os_error_text(3));  // ERROR_PATH_NOT_FOUND
#else
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
#endif
}

#ifndef _WIN32
// A report that could not be written whole is an error and leaves no file.
TEST(JsonReport, AWriteThatFailsLeavesNoFile) {
    testing::TempTree tree;
    const auto full = tree.folder("full");
    if (!testing::enter_private_mount_namespace()) GTEST_SKIP() << "no private mount namespace (needs root)";
    const testing::SmallTmpfs disk(full, 16 * 1024);
    ASSERT_TRUE(disk.mounted());
    ScanReport big = report_with_awkward_names();
    // 2000 copies of the largest entry make the text far larger than the 16 KiB disk, so the write
    // runs out of space part way through.
    big.largest_files.assign(2000, big.largest_files.front());
    const auto written = write_report(big, full / "report.json");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "No space left on device (os error 28)");
    EXPECT_FALSE(fs::exists(full / "report.json"));
}

TEST(JsonReport, ACloseThatFailsIsAnErrorAndLeavesNoFile) {
    testing::TempTree tree;
    const auto target = tree / "report.json";
    // The close hook really closes the descriptor, then reports EDQUOT, so all the data is written
    // but the close fails. write_new_file_closing_with must return that error and remove the file
    // it made.
    const auto written = platform::posix::write_new_file_closing_with(target, "{}", [](int fd) {
        ::close(fd);
        errno = EDQUOT;
        return -1;
    });
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "Disk quota exceeded (os error 122)");
    EXPECT_FALSE(fs::exists(target));
}
#endif

}  // namespace
}  // namespace tidewell
