/*
 * Checks the command-line front end at two levels. `parse_arguments`, `summary_text` and
 * `progress_line` are called in-process on argument lists built by `args` and on hand-made
 * reports. The `CommandLine` fixture instead runs the built program through `run_tidewell` on a
 * fresh `TempTree`, and compares exit code, standard output and standard error exactly. In the
 * cases shown, help exits 0; argument errors and report files that cannot be written exit 2 before
 * any scan; and a scan that fails, or a window or thread that cannot start, exits 1. Tests that
 * depend on the platform sit under `_WIN32` checks. The Windows ones also compare the program's
 * own split of a raw command line with the system's.
 */
#include "entry/command_line.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "core/text.hpp"
#include "core/texts.hpp"
#include "core/visible_text.hpp"
#include "core/windows_arguments.hpp"
#include "platform/directory_walker.hpp"
#include "platform/file_system.hpp"
#include "platform/os_error.hpp"
#include "support/argument_list.hpp"
#include "support/fixture.hpp"
#include "support/refused_threads.hpp"
#include "support/run_process.hpp"
#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "support/junction.hpp"
#endif

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using testing::run_tidewell;
using testing::ScopedTemporaryFolder;
using testing::TempTree;

using testing::args;

TEST(ParseArguments, FollowsTheCommandLineRules) {
    using O = ParsedArguments::Outcome;
    struct Case {
        std::vector<platform::Argument> arguments;
        O outcome;
        std::optional<std::string> scan;
        std::optional<std::string> json;
    };
    // Whatever follows `--scan` is its path, even "--json"; the last `--scan` wins; `--json` may
    // come first; a trailing `--json` with no file leaves `json_path` empty and the outcome stays
    // `scan`; `-h` or `--help` anywhere wins over unknown arguments; option names are
    // case-sensitive; and a lone `--scan` is `missing_scan`.
    const Case cases[] = {
        {args({"--scan", "A"}), O::scan, "A", std::nullopt},
        {args({"--scan", "A", "--scan", "B"}), O::scan, "B", std::nullopt},
        {args({"--scan", "C:\\Data", "--json"}), O::scan, "C:\\Data", std::nullopt},
        {args({"--scan", "--json"}), O::scan, "--json", std::nullopt},
        {args({"--json", "out.json", "--scan", "X"}), O::scan, "X", "out.json"},
        {args({"--json", "out.json"}), O::missing_scan, std::nullopt, "out.json"},
        {args({"--scan", "X", "-h"}), O::help, "X", std::nullopt},
        {args({"--help", "-x"}), O::help, std::nullopt, std::nullopt},
        {args({"-x"}), O::unknown_argument, std::nullopt, std::nullopt},
        {args({"--SCAN", "X"}), O::unknown_argument, std::nullopt, std::nullopt},
        {args({"--scan"}), O::missing_scan, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const ParsedArguments parsed = parse_arguments(c.arguments);
        EXPECT_EQ(parsed.outcome, c.outcome);
        // Only the text of each optional path is compared, so the check does not depend on the
        // native form stored beside it.
        EXPECT_EQ(parsed.scan_path ? std::optional(parsed.scan_path->text) : std::nullopt, c.scan);
        EXPECT_EQ(parsed.json_path ? std::optional(parsed.json_path->text) : std::nullopt, c.json);
    }
    // `unknown` holds the offending argument exactly as given, for the error message.
    EXPECT_EQ(parse_arguments(args({"-x"})).unknown, "-x");
}

// No Windows name holds a quote: one in a path means the command line was
// split at a quoted folder that ends in a backslash. Elsewhere it is a name.
TEST(ParseArguments, APathWithAQuoteIsRefusedOnlyOnWindows) {
    using O = ParsedArguments::Outcome;
    // The syntax is passed explicitly, so the Windows rule is tested on every build.
    const auto windows = parse_arguments(args({"--scan", R"(D:" --json out.json)"}), PathSyntax::windows);
    EXPECT_EQ(windows.outcome, O::quoted_path);
    // The whole argument, including the text that should have become separate options, is reported
    // back.
    EXPECT_EQ(windows.unknown, R"(D:" --json out.json)");
    // The quote check applies to the `--json` path as well as the scan path.
    const auto report = parse_arguments(args({"--scan", "C:\\", "--json", R"(a"b.json)"}), PathSyntax::windows);
    EXPECT_EQ(report.outcome, O::quoted_path);
    EXPECT_EQ(report.unknown, R"(a"b.json)");
    // A later --scan replaces the quoted one; -h still wins.
    EXPECT_EQ(parse_arguments(args({"--scan", R"(D:")", "--scan", "D:\\"}), PathSyntax::windows).outcome, O::scan);
    EXPECT_EQ(parse_arguments(args({"--scan", R"(D:")", "-h"}), PathSyntax::windows).outcome, O::help);
    // Under POSIX syntax a quote is an ordinary name character, so the same text is accepted.
    EXPECT_EQ(parse_arguments(args({"--scan", R"(/tmp/say "hi")"}), PathSyntax::posix).outcome, O::scan);
}

TEST(SummaryText, TheFirstFigureLineGivesTheSpaceOnDiskWhereTheScanReadIt) {
    ScanReport report;
    report.root = "/data";
    // The positional fields are path, files, bytes and skipped, matching "3 files, 4.0 KiB, 2
    // skipped" below.
    report.totals = ScanProgress{"", 3, 4096, 2};
    report.totals.allocated_bytes = 8192;
    report.seconds = 0.5;
    // The figure line is the text between the first and the second newline.
    const auto figure_line = [](const ScanReport& r) {
        const std::string text = summary_text(r);
        const std::size_t start = text.find('\n') + 1;
        return text.substr(start, text.find('\n', start) - start);
    };
    // Without `allocation_known` the allocated 8192 bytes are not shown at all.
    EXPECT_EQ(figure_line(report), "  3 files, 4.0 KiB, 2 skipped, 0.5 s");
    report.allocation_known = true;
    EXPECT_EQ(figure_line(report), "  3 files, 4.0 KiB (8.0 KiB on disk), 2 skipped, 0.5 s");
    report.links_may_count_twice = true;
    // The hard-link note appears inside the on-disk brackets, so it only shows alongside the
    // allocated size.
    EXPECT_EQ(figure_line(report), "  3 files, 4.0 KiB (8.0 KiB on disk, some hard links may count twice), 2 skipped, 0.5 s");
}

TEST(ProgressLine, PlainCountsAndFormattedSize) {
    // File counts print without separators while bytes get one decimal; the leading carriage
    // return returns to the start of the line so each update overwrites the last, and the trailing
    // spaces cover leftovers of a longer earlier line.
    EXPECT_EQ(progress_line(ScanProgress{"/ignored", 12345, 1536, 7}),
              "\rScanning… 12345 files, 1.5 KiB, 7 skipped    ");
}

// Members initialise in declaration order, so `tree` must stay first: `tmpdir` and `root` are both
// made from it, and `tmpdir` is given the sibling folder "elsewhere", not `root`.
class CommandLine : public ::testing::Test {
protected:
    TempTree tree;
    ScopedTemporaryFolder tmpdir{tree.folder("elsewhere")};
    fs::path root = tree.folder("root");
    // Resolves `root` the way the program does, so expected paths match what it prints; the
    // dereference relies on `root` existing.
    std::string canonical_root() const { return path_text(*platform::canonical_path(root)); }
    // As the summary prints it: without the long-path prefix.
    std::string printed_root() const { return display_path_text(canonical_root()); }
};

TEST_F(CommandLine, AScanWhoseThreadCannotStartExitsOne) {
    tree.file("root/a.bin", 10);
    const std::string root_text = path_text(root);
    // While this guard is in scope the scan's thread cannot start, which is the failure under
    // test.
    testing::RefusedThreadStarts refused;
    ::testing::internal::CaptureStderr();
    // `run_command_line` is called in-process, so the guard above affects it.
    const int code = run_command_line({{"--scan", "--scan"}, {root, root_text}});
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The exit code is checked on every build, the message only outside Windows.
    EXPECT_EQ(code, 1);
#ifndef _WIN32
    EXPECT_EQ(err, "\nScan stopped unexpectedly before returning results\n");
#endif
}

#ifndef _WIN32

TEST_F(CommandLine, UsageAndArgumentErrors) {
    // Help and every argument error print the usage to standard error and nothing to standard
    // output.
    const std::string usage(USAGE_TEXT);
    const auto help = run_tidewell({"--scan", "X", "-h"});
    EXPECT_EQ(help.exit_code, 0);
    // Help prints only the usage and still exits 0, even though `--scan X` came before `-h`.
    EXPECT_EQ(help.err, usage);
    EXPECT_EQ(help.out, "");

    const auto unknown = run_tidewell({"-x"});
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_EQ(unknown.err, "Unknown argument: -x\n" + usage);

    const auto missing = run_tidewell({"--json", "out.json"});
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_EQ(missing.err, "Missing --scan PATH\n" + usage);

    // An empty argument is unknown, so the message ends right after the colon.
    const auto empty = run_tidewell({""});
    EXPECT_EQ(empty.exit_code, 2);
    EXPECT_EQ(empty.err, "Unknown argument: \n" + usage);
}

TEST_F(CommandLine, RefusesPathsThatAreNotFoldersOrNotOrdinary) {
    tree.file("root/file.txt", 3);
    // A symlink to `root` passes the folder check, which would exit 2, and is only refused by the
    // scan itself, which exits 1.
    fs::create_directory_symlink(root, tree / "link");
    struct Case {
        std::string path;
        int exit_code;
        std::string err;
    };
    // Only a missing path or a file fails the up-front check with 2; the link and /proc are real
    // folders that the scan refuses.
    const Case cases[] = {
        {(tree / "missing").string(), 2, (tree / "missing").string() + " is not an accessible folder\n"},
        {(root / "file.txt").string(), 2, (root / "file.txt").string() + " is not an accessible folder\n"},
        {(tree / "link").string(), 1,
         "\nScan failed: " + std::string(tr(TextId::not_ordinary_folder)) + "\n"},
        {"/proc", 1, "\nScan failed: " + std::string(tr(TextId::excluded_location)) + "\n"},
    };
    for (const Case& c : cases) {
        const auto result = run_tidewell({"--scan", c.path});
        EXPECT_EQ(result.exit_code, c.exit_code) << c.path;
        EXPECT_EQ(result.err, c.err) << c.path;
        EXPECT_EQ(result.out, "") << c.path;
    }
}

TEST_F(CommandLine, SummaryListsTopTenFoldersAndTopTwentyFiles) {
    // Twelve folders of 2000–2011 bytes and twelve loose files of 100–111 bytes give more than ten
    // folders and twenty files, so both lists are cut.
    for (int i = 0; i < 12; ++i) tree.file("root/dir" + std::to_string(i) + "/f", 2000 + i);
    for (int i = 0; i < 12; ++i) tree.file("root/loose" + std::to_string(i), 100 + i);
    tree.file("root/tiny", 1023);
    tree.file("root/dir0/half", 1536);
    // The fifo and the socket are not ordinary files and make the 2 skipped entries.
    tree.fifo("root/pipe");
    tree.socket("root/sock");

    const auto result = run_tidewell({"--scan", root.string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    std::istringstream lines(result.out);
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);) out.push_back(line);
    // Three figure lines, then a blank line and a heading before each list: 10 folders, 1 file
    // type and 20 files, 40 lines in all.
    ASSERT_EQ(out.size(), 3u + 2 + 10 + 3 + 2 + 20);
    EXPECT_EQ(out[0], "Scan of " + printed_root());
    // The fixture's files hold no blocks: they are sparse.
    const std::string links_note = platform::LISTING_READS_LINKS ? "" : ", some hard links may count twice";
    // The on-disk part appears only where the listing reads allocation, and the hard-link note
    // only where it cannot read links, as in the SummaryText test.
    const std::string on_disk = platform::listing_reads_allocation() ? R"( \(0 B on disk)" + links_note + R"(\))" : "";
    // 26 files: 24066 bytes in the dirN/f files, 1266 in the loose ones, plus 1023 and 1536, make
    // 27891 bytes, and 27891 / 1024 prints as 27.2 KiB.
    EXPECT_TRUE(std::regex_match(out[1], std::regex("  26 files, 27\\.2 KiB" + on_disk + R"(, 2 skipped, \d+\.\d s)")))
        << out[1];
    EXPECT_EQ(out[2], "  0 temporary files older than 24 h (0 B)");
    EXPECT_EQ(out[3], "");
    EXPECT_EQ(out[4], "Top folders:");
    // dir0 comes first with 2000 + 1536 = 3536 bytes, 3.5 KiB.
    EXPECT_EQ(out[5], "      3.5 KiB  " + printed_root() + "/dir0");
    EXPECT_EQ(out[15], "");
    EXPECT_EQ(out[16], "File types:");
    // None of the names has a dot, so all 26 files form one "no extension" group.
    EXPECT_EQ(out[17], "     27.2 KiB  no extension (26 files)");
    EXPECT_EQ(out[18], "");
    EXPECT_EQ(out[19], "Largest files:");
    // dir11/f, at 2011 bytes, is the largest file.
    EXPECT_EQ(out[20], "      2.0 KiB  " + printed_root() + "/dir11/f");
    // tiny is the 14th largest (after the twelve dirN/f files and half), so it is inside the top
    // twenty, and at 1023 bytes it prints in bytes rather than KiB.
    const auto tiny = std::find(out.begin(), out.end(), "       1023 B  " + printed_root() + "/tiny");
    EXPECT_NE(tiny, out.end());
    const auto half = std::find(out.begin(), out.end(), "      1.5 KiB  " + printed_root() + "/dir0/half");
    EXPECT_NE(half, out.end());
    // A fast scan prints at most one progress line, then always a line break.
    EXPECT_TRUE(std::regex_match(result.err, std::regex("(\rScanning… \\d+ files, [^\n]*)?\n"))) << result.err;
}

TEST_F(CommandLine, SummaryListsTheFiveLargestFileTypes) {
    // a.iso and sub/B.ISO make one ".iso" group of 6000 bytes (5.9 KiB), so extensions are grouped
    // regardless of case and shown in lower case.
    tree.file("root/a.iso", 5000);
    tree.file("root/sub/B.ISO", 1000);
    tree.file("root/c.txt", 300);
    tree.file("root/d.log", 200);
    tree.file("root/e.mp4", 100);
    tree.file("root/f.gz", 50);
    // Seven files fall into six types, so the smallest, .zip, is left out of the five listed.
    tree.file("root/g.zip", 10);
    const auto result = run_tidewell({"--scan", root.string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const auto types = result.out.find("\nFile types:\n");
    ASSERT_NE(types, std::string::npos) << result.out;
    // The expected text runs from the "File types" heading up to the "Largest files" heading.
    EXPECT_EQ(result.out.substr(types, result.out.find("\nLargest files:") - types),
              "\nFile types:\n"
              "      5.9 KiB  .iso (2 files)\n"
              "        300 B  .txt (1 file)\n"
              "        200 B  .log (1 file)\n"
              "        100 B  .mp4 (1 file)\n"
              "         50 B  .gz (1 file)\n");
}

TEST_F(CommandLine, OddFileNamesAreEscapedInTheJsonReport) {
    // This name needs every JSON string escape: a quote, a backslash, a tab, a newline and a 0x01
    // control byte.
    tree.file_with_text("root/q\"uote\\back\ttab\nline\x01.txt", "abc");
    // The 0xFF byte is not valid UTF-8 on its own.
    tree.file("root/bad\xFF.bin", 5);
    const fs::path out = tree / "report.json";
    const auto result = run_tidewell({"--scan", root.string(), "--json", out.string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // With `--json` standard output holds only the confirmation line.
    EXPECT_EQ(result.out, "Report written to " + out.string() + "\n");
    const std::string json = testing::read_all(out);
    // The space on disk comes first where the scan read it; the members after it are as they were.
    EXPECT_EQ(json.starts_with("{\n  \"allocated_bytes\": "), platform::listing_reads_allocation()) << json;
    EXPECT_NE(json.find("\n  \"cancelled\": false,\n  \"file_types\": [\n"), std::string::npos) << json;
    // Both odd names are counted as files.
    EXPECT_NE(json.find("\n  \"files_scanned\": 2,\n"), std::string::npos) << json;
    EXPECT_NE(json.find("\"path\": \"" + canonical_root() + "/q\\\"uote\\\\back\\ttab\\nline\\u0001.txt\""),
              std::string::npos)
        << json;
    // In the report the invalid byte is replaced by a valid UTF-8 sequence, so the JSON stays
    // readable.
    EXPECT_NE(json.find("/bad\xEF\xBF\xBD.bin\",\n      \"temporary\": false"), std::string::npos) << json;
    EXPECT_NE(json.find("\"root\": \"" + canonical_root() + "\""), std::string::npos);
}

TEST_F(CommandLine, DuplicatesInTheSummaryAndTheReport) {
    // `--duplicates` without `--scan` fails in the same way as `--json` alone.
    const auto alone = run_tidewell({"--duplicates"});
    EXPECT_EQ(alone.exit_code, 2);
    EXPECT_EQ(alone.err, "Missing --scan PATH\n" + std::string(USAGE_TEXT));

    // 3 << 20 is 3 MiB; the third file has the same size but other bytes, so an equal size alone
    // does not make it a duplicate.
    const std::string bytes(3 << 20, 'x');
    tree.file_with_text("root/a/copy.bin", bytes);
    tree.file_with_text("root/b/copy.bin", bytes);
    tree.file_with_text("root/b/other.bin", std::string(3 << 20, 'y'));
    const auto result = run_tidewell({"--scan", root.string(), "--duplicates"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The space to free is the size times the copies minus one: 3 MiB × (2 − 1) = 3 MiB.
    const std::string expected = "\nDuplicates (files of at least 1.0 MiB):\n"
                                 "  3.0 MiB to free: 2 copies of 3.0 MiB\n"
                                 "    " + printed_root() + "/a/copy.bin\n"
                                 "    " + printed_root() + "/b/copy.bin\n"
                                 "  Keeping one copy of each group would free 3.0 MiB (2 copies in 1 group).\n";
    EXPECT_TRUE(result.out.ends_with(expected)) << result.out;

    const fs::path out = tree / "report.json";
    const auto exported = run_tidewell({"--scan", root.string(), "--duplicates", "--json", out.string()});
    ASSERT_EQ(exported.exit_code, 0) << exported.err;
    const std::string json = testing::read_all(out);
    // 3145728 is 3 × 1048576, the size of one copy; each copy is written as its own array of
    // paths.
    EXPECT_NE(json.find("  \"duplicates\": [\n    {\n      \"bytes\": 3145728,\n      \"copies\": [\n        [\n          \"" +
                        canonical_root() + "/a/copy.bin\"\n        ],\n        [\n          \"" + canonical_root() +
                        "/b/copy.bin\"\n        ]\n      ],\n      \"reclaimable_bytes\": 3145728\n    }\n  ],\n"),
              std::string::npos)
        << json;
}

// An existing or unusable report file is refused before the scan, with
// the file's name, and an existing file is left as it was.
TEST_F(CommandLine, ExportNeverTouchesAnExistingFile) {
    tree.file("root/a", 1);
    const fs::path existing = tree.file_with_text("exists.json", "keep me");
    // The report file is checked before the scan, so nothing is written to standard output and the
    // file keeps its content.
    const auto taken = run_tidewell({"--scan", root.string(), "--json", existing.string()});
    EXPECT_EQ(taken.exit_code, 2);
    EXPECT_EQ(taken.out, "");
    // The message quotes the system error text with its number.
    EXPECT_EQ(taken.err, "Can't write the report to " + existing.string() + ": File exists (os error 17)\n");
    EXPECT_EQ(testing::read_all(existing), "keep me");

    const fs::path nowhere_path = tree / "none/r.json";
    const auto nowhere = run_tidewell({"--scan", root.string(), "--json", nowhere_path.string()});
    EXPECT_EQ(nowhere.exit_code, 2);
    EXPECT_EQ(nowhere.err,
              "Can't write the report to " + nowhere_path.string() + ": No such file or directory (os error 2)\n");
    // A missing folder is not created to hold the report.
    EXPECT_FALSE(fs::exists(nowhere_path));
}

TEST_F(CommandLine, AWindowThatCannotStartSaysSoAndExitsOne) {
    // With both display variables unset the window cannot open; a run with no arguments tries to
    // open it.
    testing::ScopedEnv no_x("DISPLAY", std::nullopt);
    testing::ScopedEnv no_wayland("WAYLAND_DISPLAY", std::nullopt);
    const auto result = run_tidewell({});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.err.starts_with("Tidewell failed to start: ")) << result.err;
}

TEST_F(CommandLine, UnreadableFoldersAsRootAndInsideTheTree) {
    // Root can read any folder, so a root run needs setpriv to run the program unprivileged, and
    // the test is skipped without it.
    if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is needed to drop root";
    tree.file("root/open/a.bin", 4);
    tree.file("root/closed/b.bin", 4);
    // `closed` keeps only owner permissions, so the unprivileged run cannot list it.
    fs::permissions(root / "closed", fs::perms::owner_all);
    const auto inside = run_tidewell({"--scan", root.string()}, testing::unprivileged_prefix());
    ASSERT_EQ(inside.exit_code, 0) << inside.err;
    // Only open/a.bin is counted; the unreadable folder inside the tree is skipped and the scan
    // still exits 0.
    EXPECT_NE(inside.out.find("  1 files, 4 B (0 B on disk), 1 skipped, "), std::string::npos) << inside.out;

    const auto refused = run_tidewell({"--scan", (root / "closed").string()}, testing::unprivileged_prefix());
    EXPECT_EQ(refused.exit_code, 1);
    // When the scan root itself cannot be read the scan fails with exit 1 instead of skipping it.
    EXPECT_EQ(refused.err, "\nScan failed: Cannot read this folder: Permission denied (os error 13)\n");
}

#else

TEST_F(CommandLine, UsageGoesToTheErrorStream) {
    const auto help = run_tidewell({"-h"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.err, std::string(USAGE_TEXT));
    // "/scan" is unknown as well: only the dashed forms are options.
    const auto unknown = run_tidewell({"/scan"});
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_EQ(unknown.err, "Unknown argument: /scan\n" + std::string(USAGE_TEXT));
}

TEST_F(CommandLine, SummaryShowsVerbatimPathsAndNonAsciiNames) {
    tree.file(fs::path(L"root\\caf\u00E9 \u65E5\u672C\\\U0001F600.bin"), 1536);
    const auto result = run_tidewell({path_text(root)});
    // A path given alone is not taken as the folder to scan.
    EXPECT_EQ(result.exit_code, 2);  // a path alone is not an argument
    const auto scan = run_tidewell({"--scan", path_text(root)});
    ASSERT_EQ(scan.exit_code, 0) << scan.err;
    // The canonical root carries the "\\?\" long-path prefix, which `printed_root` strips.
    EXPECT_TRUE(canonical_root().starts_with("\\\\?\\"));
    EXPECT_TRUE(scan.out.starts_with("Scan of " + printed_root() + "\n")) << scan.out;
    // Non-ASCII names reach the summary as UTF-8 bytes.
    EXPECT_NE(scan.out.find("      1.5 KiB  " + printed_root() + "\\caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\\\xF0\x9F\x98\x80.bin\n"),
              std::string::npos)
        << scan.out;
}

TEST_F(CommandLine, AJunctionIsAnAccessibleFolderThatTheScanRefuses) {
    // Only Wine reporting `ERROR_NOT_SUPPORTED` skips the test; any other failure to make the
    // junction fails it.
    if (!testing::make_junction(tree / "link", root)) {
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_SUPPORTED && testing::running_under_wine()) {
            GTEST_SKIP() << "this Wine cannot set reparse points, so it has no junctions";
        }
        FAIL() << "cannot make a junction: error " << error;
    }
    const auto result = run_tidewell({"--scan", path_text(tree / "link")});
    EXPECT_EQ(result.exit_code, 1);
    // Like the Linux symlink, the junction gets past the argument check and is refused by the scan
    // with exit 1.
    EXPECT_EQ(result.err, "\nScan failed: " + std::string(tr(TextId::not_ordinary_folder)) + "\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(CommandLine, ExportWritesVerbatimRootsAndNeverReplacesAFile) {
    tree.file("root/a.bin", 2);
    const fs::path report = tree / "report.json";
    const auto written = run_tidewell({"--scan", path_text(root), "--json", path_text(report)});
    ASSERT_EQ(written.exit_code, 0) << written.err;
    EXPECT_EQ(written.out, "Report written to " + path_text(report) + "\n");
    std::string escaped;
    // Each backslash is doubled so the expected root matches its JSON string form.
    for (char c : canonical_root()) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_NE(testing::read_all(report).find("\"root\": \"" + escaped + "\""), std::string::npos);

    const auto again = run_tidewell({"--scan", path_text(root), "--json", path_text(report)});
    EXPECT_EQ(again.exit_code, 2);
    // A second export to the same file is refused with system error 80, whose message comes from
    // `os_error_text`.
    EXPECT_EQ(again.err, "Can't write the report to " + path_text(report) + ": " + platform::os_error_text(80) + "\n");
}

// The usual split is exactly the system's, so the second reading changes
// nothing but the backslash before a closing quote.
TEST(SplitWindowsArguments, TheUsualSplitIsTheSystems) {
    // The lines cover a quoted trailing backslash, escaped and doubled quotes, an empty argument,
    // a quoted program path and a tab between arguments.
    const std::wstring lines[] = {
        LR"(t.exe --scan "D:\")",
        LR"(t.exe --scan "D:\" --json "C:\out dir\r.json")",
        LR"(t.exe --scan "D:\\" a\\\"b "c d" e\f)",
        LR"("C:\Program Files\t.exe" "" "a""b" x"y"z)",
        L"t.exe \"\\\\server\\share\\\"\t--json x",
        LR"(t.exe D:\" x)",
    };
    for (const std::wstring& line : lines) {
        int count = 0;
        wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
        ASSERT_NE(argv, nullptr);
        // The system's first entry, the program name, is dropped to match the split under test.
        const std::vector<std::wstring> system(argv + 1, argv + count);
        // The array from `CommandLineToArgvW` is freed once it has been copied.
        LocalFree(argv);
        EXPECT_EQ(split_windows_arguments<wchar_t>(line), system) << path_text(fs::path(line));
    }
}

// `--scan "D:\"` as people type it: the backslash before the closing quote
// is kept and the options after it still count; a quote that cannot be read
// that way is refused with the way to write it.
TEST_F(CommandLine, AQuotedFolderEndingInABackslashIsReadAsMeant) {
    tree.file("root/a.bin", 1536);
    // This builds "root\" with the closing quote straight after the backslash, as a user types a
    // folder.
    const std::wstring quoted_root = L"\"" + root.wstring() + L"\\\"";

    const auto alone = testing::run_tidewell_line(L"--scan " + quoted_root);
    ASSERT_EQ(alone.exit_code, 0) << alone.err;
    EXPECT_TRUE(alone.out.starts_with("Scan of " + printed_root() + "\n")) << alone.out;

    const fs::path report = tree / "my report.json";
    const auto with_options =
        testing::run_tidewell_line(L"--scan " + quoted_root + L" --json \"" + report.wstring() + L"\"");
    ASSERT_EQ(with_options.exit_code, 0) << with_options.err;
    EXPECT_EQ(with_options.out, "Report written to " + path_text(report) + "\n");
    EXPECT_TRUE(fs::exists(report));

    // With text after the closing quote the split path contains a quote, so it is refused with
    // exit 2 and the hint on how to write it.
    const auto refused = testing::run_tidewell_line(L"--scan " + quoted_root + L"x");
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.err, "A path cannot contain a quotation mark: " + path_text(root) + "\"x\n" +
                               std::string(QUOTED_PATH_HINT));
    EXPECT_EQ(refused.out, "");
}

#endif

}  // namespace
}  // namespace tidewell
