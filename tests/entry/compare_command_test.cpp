/*
 * Checks the `--compare` option, which sets a new scan against a report saved earlier with
 * `--json`. `parse_arguments` is tested for the option alone, and `changes_text` is fed a
 * hand-built `ReportChanges` to fix its layout and notes. The `CompareCommand` fixture then runs
 * the program on a `TempTree`: it exports a report, changes the tree and scans again with the
 * saved file. From that run it checks the printed changes and the changes section of a new JSON
 * report. It also checks that errors in the saved report exit 2 with one line, and how names with
 * invalid or control bytes appear.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/json.hpp"
#include "core/text.hpp"
#include "core/utc_time.hpp"
#include "core/visible_text.hpp"
#include "entry/command_line.hpp"
#include "platform/file_system.hpp"
#include "platform/os_error.hpp"
#include "scanner/report_reader.hpp"
#include "support/argument_list.hpp"
#include "support/fixture.hpp"
#include "support/run_process.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using testing::run_tidewell;
using testing::TempTree;

constexpr std::uint64_t GIB = 1ULL << 30;
// One day in `FileTime` ticks.
constexpr FileTime DAY = 86400 * FILE_TIME_TICKS_PER_SECOND;

using testing::args;

// A trailing newline adds no empty entry, and a last line without one is still kept.
std::vector<std::string> lines_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(ParseArguments, CompareTakesTheEarlierReport) {
    using O = ParsedArguments::Outcome;
    // `--compare` may come before `--scan`.
    const ParsedArguments both = parse_arguments(args({"--compare", "old.json", "--scan", "A"}));
    EXPECT_EQ(both.outcome, O::scan);
    ASSERT_TRUE(both.compare_path);
    EXPECT_EQ(both.compare_path->text, "old.json");
    EXPECT_EQ(parse_arguments(args({"--compare", "old.json"})).outcome, O::missing_scan);
    // `--compare` with nothing after it is its own outcome, different from a missing scan.
    EXPECT_EQ(parse_arguments(args({"--scan", "A", "--compare"})).outcome, O::missing_compare_file);
    // The word after `--compare` is always its file, so "-h" here is a path and not a request for
    // help.
    EXPECT_EQ(parse_arguments(args({"--scan", "A", "--compare", "-h"})).compare_path->text, "-h");
}

TEST(ChangesText, SinceTheEarlierScanInTheSummarysStyle) {
    ReportChanges changes;
    changes.before_time = *parse_utc_timestamp("2026-12-09T14:03:59Z");
    // 7 days and 5 ticks later; the interval prints as "7 days".
    changes.after_time = *changes.before_time + 7 * DAY + 5;
    // The total grows from 10 GiB to 11 GiB and the file count falls from 100 to 88, which gives
    // "+1.0 GiB" and "-12 files".
    changes.logical_bytes = {10 * GIB, 11 * GIB};
    changes.files_scanned = {100, 88};
    changes.basis = FolderBasis::folder_map;
    for (int i = 0; i < 12; ++i) {
        const std::string path = "/home/grew" + std::to_string(i);
        // Each folder grew by just over 1 GiB, by a little less each time, so grew0 leads and only
        // grew0–grew9 are listed.
        changes.folders.push_back({path, SizeChange{0, GIB + 12 - static_cast<std::uint64_t>(i)}, Presence::both});
    }
    // A removed folder shrinks by its whole size and is marked "(gone)".
    changes.folders.push_back({"/home/old", SizeChange{2048, 0}, Presence::removed});
    // An unchanged folder appears in neither list.
    changes.folders.push_back({"/home/same", SizeChange{5, 5}, Presence::both});
    // c.pdf shrank by 300 bytes and d.pdf grew by 200; the added file is marked "(new)".
    changes.files = {{"/home/grew0/new.mov", SizeChange{0, 1536}, Presence::added},
                     {"/home/docs/c.pdf", SizeChange{500, 200}, Presence::both},
                     {"/home/docs/d.pdf", SizeChange{100, 300}, Presence::both}};

    const auto lines = lines_of(changes_text(changes));
    // 24 lines: the two heading lines, then a blank line and a heading before each list of 10
    // folders, 2 files, 1 folder and 1 file.
    ASSERT_EQ(lines.size(), 24u);
    // The earlier time is printed to the minute, so its 59 seconds are dropped.
    EXPECT_EQ(lines[0], "Since 2026-12-09 14:03 UTC (7 days before this scan):");
    EXPECT_EQ(lines[1], "  +1.0 GiB in total, now 11.0 GiB; -12 files");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "Grew most:");
    EXPECT_EQ(lines[4], "     +1.0 GiB  /home/grew0");
    EXPECT_EQ(lines[13], "     +1.0 GiB  /home/grew9");
    EXPECT_EQ(lines[15], "New or grown files:");
    EXPECT_EQ(lines[16], "     +1.5 KiB  /home/grew0/new.mov (new)");
    EXPECT_EQ(lines[17], "       +200 B  /home/docs/d.pdf");
    EXPECT_EQ(lines[19], "Shrank most:");
    EXPECT_EQ(lines[20], "     -2.0 KiB  /home/old (gone)");
    EXPECT_EQ(lines[22], "Shrunk or gone files:");
    EXPECT_EQ(lines[23], "       -300 B  /home/docs/c.pdf");

    changes.before_time_from_file = true;
    changes.basis = FolderBasis::top_folders;
    changes.logical_bytes = {5, 5};
    changes.files_scanned = {1, 1};
    const auto notes = lines_of(changes_text(changes));
    // Equal totals print as "0 B" and "0 files" with no sign.
    EXPECT_EQ(notes[1], "  0 B in total, now 5 B; 0 files");
    // A time taken from the file and a comparison of only top folders each add a note line under
    // the totals.
    EXPECT_EQ(notes[2], "  The saved report holds no scan time: the date is when its file was last written.");
    EXPECT_EQ(notes[3], "  The saved report has no folder map: only the top folders compare.");

    // A cancelled saved report is compared, with a warning; with nothing
    // changed one line says so instead of empty headings.
    changes.before_cancelled = true;
    changes.folders.clear();
    changes.files.clear();
    const auto quiet = lines_of(changes_text(changes));
    // Six lines: the heading, the totals, three notes, and the no-change line.
    ASSERT_EQ(quiet.size(), 6u);
    EXPECT_EQ(quiet[4], "  The saved report is of a cancelled scan: folders it did not reach show as new.");
    EXPECT_EQ(quiet[5], "  No folder or large file changed.");
}

class CompareCommand : public ::testing::Test {
protected:
    TempTree tree;
    testing::ScopedTemporaryFolder tmpdir{tree.folder("elsewhere")};
    fs::path root = tree.folder("root");
    // An empty `relative` gives the resolved root itself.
    std::string canonical(const fs::path& relative = {}) const {
        const fs::path base = *platform::canonical_path(root);
        // In the system's own separators, as the program prints them.
        return path_text(relative.empty() ? base : (base / relative).make_preferred());
    }
    // As the summary prints it: without the long-path prefix.
    std::string printed(const fs::path& relative = {}) const { return display_path_text(canonical(relative)); }
};

// A report exported last time, then a folder grown by 1 GiB, a file added, a
// folder removed and a file shrunk; the rescan compared with the report.
TEST_F(CompareCommand, PrintsWhatChangedSinceTheSavedReport) {
    tree.file("root/video/a.mov", 4096);
    tree.file("root/old/b.iso", 8192);
    tree.file("root/docs/c.pdf", 3000);
    const fs::path saved = tree / "last-week.json";
    const auto exported = run_tidewell({"--scan", path_text(root), "--json", path_text(saved)});
    ASSERT_EQ(exported.exit_code, 0) << exported.err;

    // The new 1 GiB file outweighs every other change, so the video folder leads the growth.
    tree.file("root/video/raw.mov", GIB);
    tree.file("root/docs/new.txt", 700);
    fs::remove_all(root / "old");
    fs::resize_file(root / "docs" / "c.pdf", 1000);

    const auto result = run_tidewell({"--scan", path_text(root), "--compare", path_text(saved)});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto lines = lines_of(result.out);
    const auto since = std::find(lines.begin(), lines.end(), "Largest files:");
    // The ordinary summary is still printed together with the comparison.
    ASSERT_NE(since, lines.end());
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    const auto since_line = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Since "); });
    ASSERT_NE(since_line, lines.end()) << result.out;
    // The rescan follows straight after the export, so the gap is under a minute.
    EXPECT_TRUE(since_line->ends_with(" UTC (less than a minute before this scan):")) << *since_line;
    // The total went from 15288 bytes to 1 GiB + 5796 bytes, just under 1 GiB more, so the change
    // prints as 1024.0 MiB; the files go from 3 to 4.
    EXPECT_TRUE(has("  +1024.0 MiB in total, now 1.0 GiB; +1 file")) << result.out;
    EXPECT_TRUE(has("     +1.0 GiB  " + printed("video"))) << result.out;
    EXPECT_TRUE(has("     +1.0 GiB  " + printed("video/raw.mov") + " (new)")) << result.out;
    EXPECT_TRUE(has("       +700 B  " + printed("docs/new.txt") + " (new)")) << result.out;
    EXPECT_TRUE(has("     -8.0 KiB  " + printed("old") + " (gone)")) << result.out;
    // docs went from 3000 bytes to 1000 + 700 = 1700, down 1300, which prints as 1.3 KiB.
    EXPECT_TRUE(has("     -1.3 KiB  " + printed("docs"))) << result.out;
}

TEST_F(CompareCommand, WithJsonTheReportGainsAChangesSectionAndStaysReadable) {
    tree.file("root/a/one.bin", 100);
    const fs::path saved = tree / "old.json";
    ASSERT_EQ(run_tidewell({"--scan", path_text(root), "--json", path_text(saved)}).exit_code, 0);
    tree.file("root/a/two.bin", 50);

    const fs::path next = tree / "new.json";
    const auto result = run_tidewell({"--scan", path_text(root), "--compare", path_text(saved), "--json", path_text(next)});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // With `--json` the changes go into the report, and standard output holds only the
    // confirmation line.
    EXPECT_EQ(result.out, "Report written to " + path_text(next) + "\n");
    const std::string json = testing::read_all(next);
    EXPECT_NE(json.find("  \"changes\": {\n    \"basis\": "), std::string::npos) << json;
    // The totals before and after: 100 bytes, then 150.
    EXPECT_NE(json.find("\"logical_bytes\": {\n      \"after\": 150,\n      \"before\": 100\n    }"), std::string::npos)
        << json;
    // The path as JSON writes it (backslashes doubled on Windows).
    const std::string two = to_pretty_json(JsonValue(canonical("a/two.bin")));
    EXPECT_NE(json.find("\"change\": \"new\",\n        \"path\": " + two), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"since_source\": \"scanned_at\""), std::string::npos) << json;
    // The new report compares in its turn.
    const auto again = read_report(next);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->report.totals.logical_bytes, 150u);
}

TEST_F(CompareCommand, ArgumentAndReportErrorsExitTwoWithOneLine) {
    tree.file("root/a.bin", 1);
    const fs::path other = tree.folder("other");
    const fs::path other_report = tree / "other.json";
    // A valid report of another folder, to check that a report of a different root is refused.
    ASSERT_EQ(run_tidewell({"--scan", path_text(other), "--json", path_text(other_report)}).exit_code, 0);
    const fs::path not_a_report = tree.file_with_text("list.json", "{\"shopping\": [\"milk\"]}");
    const std::string usage(USAGE_TEXT);
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    // Only argument errors add the usage; errors in the saved report print one line, and all of
    // them exit 2 before any scan.
    const Case cases[] = {
        {{"--compare", path_text(other_report)}, "Missing --scan PATH\n" + usage},
        {{"--scan", path_text(root), "--compare"}, "Missing the earlier report after --compare\n" + usage},
        {{"--scan", path_text(root), "--compare", path_text(tree / "none.json")},
         "Can't compare with " + path_text(tree / "none.json") + ": " + platform::os_error_text(2) + "\n"},
        {{"--scan", path_text(root), "--compare", path_text(not_a_report)},
         "Can't compare with " + path_text(not_a_report) + ": not a Tidewell report (it has no \"files_scanned\")\n"},
        {{"--scan", path_text(root), "--compare", path_text(other_report)},
         "Can't compare with " + path_text(other_report) + ": it is a report of " +
             display_path_text(path_text(*platform::canonical_path(other))) + ", not of " + printed() + "\n"},
    };
    for (const Case& c : cases) {
        const auto result = run_tidewell(c.arguments);
        EXPECT_EQ(result.exit_code, 2) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
}

// Names that are not valid UTF-8, and two that differ only in their invalid
// bytes, in a root whose own name is not valid UTF-8: the saved report holds
// display text, the rescan the system's names, and an unchanged tree is
// unchanged.
TEST_F(CompareCommand, AnUnchangedTreeWithInvalidNamesIsUnchanged) {
    if (NATIVE_SYNTAX == PathSyntax::windows) GTEST_SKIP() << "names are bytes on Linux";
    const fs::path odd_root = tree.folder("root\xff");
    tree.file("root\xff/bad\xff/f\xfe", 5 << 20);
    // twin\xfe and twin\xfd differ only in their invalid byte, which the saved report stores as
    // display text, so they must still match the two folders of the rescan.
    tree.file("root\xff/twin\xfe/a", 100);
    tree.file("root\xff/twin\xfd/b", 200);
    const fs::path saved = tree / "odd.json";
    ASSERT_EQ(run_tidewell({"--scan", odd_root.string(), "--json", path_text(saved)}).exit_code, 0);
    const auto result = run_tidewell({"--scan", odd_root.string(), "--compare", path_text(saved)});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // An unchanged tree must print the no-change line and mark nothing as new or gone.
    EXPECT_NE(result.out.find("  No folder or large file changed.\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("(new)"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("(gone)"), std::string::npos) << result.out;
}

// A name holding an escape sequence, a bell and a newline is printed with
// them escaped, in the summary, in the lines of a comparison and among the
// duplicates.
TEST_F(CompareCommand, ControlCharactersInNamesNeverReachTheTerminal) {
    if (NATIVE_SYNTAX == PathSyntax::windows) GTEST_SKIP() << "such names are refused by Windows";
    // The name holds an escape sequence that clears a terminal, a bell and a newline.
    const std::string hostile = "a\x1b[2Jb\ac\nd";
    const fs::path saved = tree / "before.json";
    // The report is saved before the hostile folder exists, so both the folder and the file show
    // as new.
    ASSERT_EQ(run_tidewell({"--scan", path_text(root), "--json", path_text(saved)}).exit_code, 0);
    tree.file_with_text("root/" + hostile + "/" + hostile, std::string(4096, 'c'));
    const auto result = run_tidewell({"--scan", path_text(root), "--compare", path_text(saved)});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // No raw escape or bell byte may reach standard output.
    for (const char control : {'\x1b', '\x07'}) EXPECT_EQ(result.out.find(control), std::string::npos);
    const std::string shown = "a\\x1b[2Jb\\x07c\\nd";
    const auto lines = lines_of(result.out);
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("     +4.0 KiB  " + printed(shown) + " (new)")) << result.out;
    EXPECT_TRUE(has("     +4.0 KiB  " + printed(shown) + "/" + shown + " (new)")) << result.out;
    // The same escaped path appears, without a sign, in the ordinary list of largest files.
    EXPECT_TRUE(has("      4.0 KiB  " + printed(shown) + "/" + shown)) << result.out;

    // Two identical 1 MiB files meet the 1.0 MiB duplicate limit, so the hostile name is listed as
    // a copy.
    const std::string big(1 << 20, 'x');
    tree.file_with_text("root/" + hostile + "/" + hostile + ".big", big);
    tree.file_with_text("root/plain.big", big);
    const auto duplicates = run_tidewell({"--scan", path_text(root), "--duplicates"});
    ASSERT_EQ(duplicates.exit_code, 0) << duplicates.err;
    for (const char control : {'\x1b', '\x07'}) EXPECT_EQ(duplicates.out.find(control), std::string::npos);
    const auto duplicate_lines = lines_of(duplicates.out);
    const std::string duplicate_row = "    " + printed(shown) + "/" + shown + ".big";
    EXPECT_NE(std::find(duplicate_lines.begin(), duplicate_lines.end(), duplicate_row), duplicate_lines.end())
        << duplicates.out;
}

}  // namespace
}  // namespace tidewell
