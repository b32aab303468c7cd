// The window's side of a cleanup: the report and selection after an
// outcome, the review dialog's rules, the result banner, and the whole road
// from the selection to the banner with the real Trash.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/text.hpp"
#include "core/texts.hpp"
#include "scanner/format_size.hpp"
#include "support/fixture.hpp"
#include "support/ui_harness.hpp"
#include "support/wait.hpp"
#include "ui/cleanup/cleanup_views.hpp"
#include "ui/window/views.hpp"

#ifndef _WIN32
#include "cleanup/cleanup_fixture.hpp"
#include "platform/posix/trash_seams.hpp"
#endif

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

// A root in the native path syntax, so paths joined under it match the ones each assertion builds
// the same way on either platform.
fs::path scanned_root() { return fs::path(NATIVE_SYNTAX == PathSyntax::windows ? "C:\\scanned" : "/scanned"); }

// The identity's second field takes the size, so the fixture's entries of different sizes get
// different identities; the allocation test below overrides it to make two paths links of one
// file.
FileEntry file(const fs::path& relative, std::uint64_t bytes) {
    FileEntry entry;
    entry.path = scanned_root() / relative;
    entry.bytes = bytes;
    entry.modified = 1;
    entry.identity = FileIdentity{1, bytes, 0, std::nullopt};
    entry.can_recycle = true;
    return entry;
}

// A folder row with its logical bytes and file count; its allocated bytes stay at their default.
FolderEntry folder(const fs::path& name, std::uint64_t bytes, std::uint64_t files) {
    return FolderEntry{scanned_root() / name, bytes, files};
}

// One frame's input with only Escape pressed, for checking when the dialog may be closed by key.
platform::FrameInput escape() {
    platform::FrameInput input;
    input.escape = true;
    return input;
}

// Keeps the list order, so assertions on the result also check that removal leaves the remaining
// entries in their former order.
std::vector<fs::path> paths_of(const std::vector<FileEntry>& entries) {
    std::vector<fs::path> out;
    for (const FileEntry& entry : entries) out.push_back(entry.path);
    return out;
}

// The fixture report has folders a, b and c sorted by size, four largest files not sorted by size,
// and b/mid.bin in both file lists. Four paths are selected; top.bin is not. Tests check each
// figure against these starting numbers.
class CleanupApp : public testing::UiTest {
protected:
    CleanupApp() {
        ScanReport r;
        r.root = scanned_root();
        r.folders = {folder("a", 1000, 3), folder("b", 900, 2), folder("c", 500, 1)};
        r.largest_files = {file("a/big.bin", 600), file("b/mid.bin", 400), file("top.bin", 100),
                           file("a/kept.bin", 300)};
        r.temporary_files = {file("b/mid.bin", 400), file("c/old.tmp", 50)};
        r.totals.files_scanned = 10;
        r.totals.logical_bytes = 2500;
        app().report = std::move(r);
        for (const char* p : {"a/big.bin", "b/mid.bin", "a/kept.bin", "c/old.tmp"}) {
            app().selection.insert(scanned_root() / p);
        }
    }

    // A cleanup that lasts until the test sends its outcome.
    Sender<RecycleOutcome> hold_cleanup() {
        // The job owns the receiver and the test keeps the sender, so the cleanup stays busy until
        // the test sends an outcome; dropping the sender without sending is how the lost-worker
        // test ends the job.
        auto [sender, receiver] = make_channel<RecycleOutcome>();
        app().review = std::vector<FileEntry>{file("a/big.bin", 600)};
        app().cleanup_job = CleanupJob{std::move(receiver), {}};
        return std::move(sender);
    }

    // A click on the backdrop, far from the centred dialog.
    void click_backdrop() { click_at(ImVec2(6, 6)); }
};

// Starting counts, read before the outcome is applied, so each assertion below checks for exactly
// one new drive read and one new report generation.
TEST_F(CleanupApp, AnOutcomeTakesTheMovedFilesOutOfTheReportAndTheSelection) {
    const int reads = desktop.drive_reads;
    const std::uint64_t generation = app().report_generation;
    RecycleOutcome outcome;
    outcome.moved = {scanned_root() / "a/big.bin", scanned_root() / "b/mid.bin", scanned_root() / "top.bin"};
    outcome.failures = {RecycleFailure{scanned_root() / "a/kept.bin", "File changed since scanning."}};
    // Totals fall by this figure, not by the sizes in the lists: 2500 - 1100 = 1400.
    outcome.moved_bytes = 1100;

    app().apply_recycle_outcome(outcome);

    const ScanReport& r = *app().report;
    // b/mid.bin is in both lists and lowers b once; top.bin lies directly
    // in the root and changes no folder. Re-sorted, ties in former order.
    ASSERT_EQ(r.folders.size(), 3u);
    // Traced: a 1000 - 600 = 400 with 2 files, b 900 - 400 = 500 with 1 file, c stays 500. So b
    // and c tie at 500 and keep their former order, and a sinks to last.
    EXPECT_EQ(r.folders[0].path, scanned_root() / "b");
    EXPECT_EQ(r.folders[0].bytes, 500u);
    EXPECT_EQ(r.folders[0].files, 1u);
    EXPECT_EQ(r.folders[1].path, scanned_root() / "c");
    EXPECT_EQ(r.folders[1].bytes, 500u);
    EXPECT_EQ(r.folders[2].path, scanned_root() / "a");
    EXPECT_EQ(r.folders[2].bytes, 400u);
    EXPECT_EQ(r.folders[2].files, 2u);
    // Ten files less the three moved ones; the failed kept.bin still counts.
    EXPECT_EQ(r.totals.files_scanned, 7u);
    EXPECT_EQ(r.totals.logical_bytes, 1400u);
    EXPECT_EQ(paths_of(r.largest_files), std::vector<fs::path>{scanned_root() / "a/kept.bin"});
    EXPECT_EQ(paths_of(r.temporary_files), std::vector<fs::path>{scanned_root() / "c/old.tmp"});
    // The failed file stays selected.
    EXPECT_EQ(app().selection.size(), 2u);
    EXPECT_TRUE(app().selection.contains(scanned_root() / "a/kept.bin"));
    EXPECT_TRUE(app().selection.contains(scanned_root() / "c/old.tmp"));
    EXPECT_EQ(app().report_generation, generation + 1);
    // Even an outcome that changed nothing leads to one drive read, as the all-failed test also
    // shows.
    EXPECT_EQ(desktop.drive_reads, reads + 1);
    ASSERT_TRUE(app().cleanup_result);
    EXPECT_EQ(app().cleanup_result->moved, outcome.moved);
}

// Files the shell deleted instead of recycling are gone too: out of the
// lists, the totals and the selection, and shown apart in the banner.
TEST_F(CleanupApp, FilesDeletedInsteadOfRecycledLeaveTheListsToo) {
    RecycleOutcome outcome;
    outcome.moved = {scanned_root() / "top.bin"};
    outcome.moved_bytes = 100;
    outcome.deleted = {scanned_root() / "a/big.bin"};
    // Deleted files count like moved ones: 10 - 2 = 8 files and 2500 - 100 - 600 = 1800 bytes.
    outcome.deleted_bytes = 600;

    app().apply_recycle_outcome(outcome);

    const ScanReport& r = *app().report;
    EXPECT_EQ(paths_of(r.largest_files), (std::vector<fs::path>{scanned_root() / "b/mid.bin", scanned_root() / "a/kept.bin"}));
    EXPECT_EQ(r.totals.files_scanned, 8u);
    EXPECT_EQ(r.totals.logical_bytes, 1800u);
    EXPECT_FALSE(app().selection.contains(scanned_root() / "a/big.bin"));
    // Folder a falls to 1000 - 600 = 400, below c at 500, so it moves to the end.
    EXPECT_EQ(r.folders.back().path, scanned_root() / "a");
    EXPECT_EQ(r.folders.back().bytes, 400u);
    // The banner is drawn only on the next frame, so the text lookups must come after it.
    frame();
    EXPECT_NE(ItemProbe::find(deleted_heading(1, 600)), nullptr) << "the banner names the permanent delete";
    EXPECT_NE(ItemProbe::find(path_text(scanned_root() / "a/big.bin")), nullptr);
}

// The space on disk a cleanup gives back: a file counts only when every
// link of it goes, in the review dialog before and in the banner after.
TEST_F(CleanupApp, TheReviewAndTheBannerSayWhatEmptyingTheBinFrees) {
    ScanReport& r = *app().report;
    r.allocation_known = true;
    r.totals.allocated_bytes = 20000;
    r.folders[0].allocated_bytes = 9000;
    // Copies the entry with its allocation, link count and an identity index; entries with the
    // same index stand for links of one file.
    const auto on_disk = [](FileEntry entry, std::uint64_t allocated, std::uint32_t links, std::uint64_t index) {
        entry.allocated_bytes = allocated;
        entry.links = links;
        entry.identity = FileIdentity{1, index, 0, std::nullopt};
        return entry;
    };
    // big.bin and kept.bin are two links of one file; mid.bin has a link outside the lists.
    r.largest_files = {on_disk(file("a/big.bin", 600), 4096, 2, 77), on_disk(file("b/mid.bin", 400), 8192, 2, 78),
                       on_disk(file("top.bin", 100), 1024, 1, 79), on_disk(file("a/kept.bin", 600), 4096, 2, 77)};
    // The temporary list holds mid.bin, whose second link is in neither list.
    r.temporary_files = {r.largest_files[1]};

    struct Case {
        const char* name;
        std::vector<std::size_t> reviewed;  // into the largest files
        std::uint64_t freed;
        std::size_t frees_nothing_rows;
    };
    // First case: both links of index 77 are reviewed, so its 4096 counts once, plus 1024 for
    // top.bin. Second case: one link of 77 and mid.bin, whose other link is outside, so those two
    // rows free nothing and only 1024 remains.
    const Case cases[] = {
        {"every link of the shared file", {0, 3, 2}, 4096 + 1024, 0},
        {"one link of each shared file", {0, 1, 2}, 1024, 2},
        {"no link of a shared file", {2}, 1024, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FileEntry> review;
        for (const std::size_t i : c.reviewed) review.push_back(r.largest_files[i]);
        app().review = review;
        // The dialog fits itself to its content over its first frames, so the lines are checked
        // after the second frame.
        frame();
        frame();
        EXPECT_NE(ItemProbe::find(review_frees_line(c.freed)), nullptr);
        std::size_t marked = 0;
        // Counts rows labelled as freeing nothing by their exact label.
        for (const auto& item : ItemProbe::items()) marked += item.label == tr(TextId::frees_nothing) ? 1 : 0;
        EXPECT_EQ(marked, c.frees_nothing_rows);
    }
    app().review.reset();

    RecycleOutcome outcome;
    outcome.moved = {scanned_root() / "a/big.bin", scanned_root() / "a/kept.bin", scanned_root() / "top.bin"};
    outcome.moved_bytes = 1300;
    app().apply_recycle_outcome(outcome);
    // The freed figure is taken from the moved paths with the links rule: 4096 once for the pair
    // plus 1024.
    EXPECT_EQ(app().cleanup_frees, std::optional<std::uint64_t>(4096 + 1024));
    // Only the single-link file leaves the on-disk totals: where a shared
    // file counted is not kept.
    EXPECT_EQ(app().report->totals.allocated_bytes, 20000u - 1024);
    // Folder a ends last because its logical bytes fall to zero; its allocated figure keeps 9000
    // because the shared file's allocation is not taken from any folder.
    EXPECT_EQ(app().report->folders.back().allocated_bytes, 9000u);
    frame();
    EXPECT_NE(ItemProbe::find(cleanup_frees_line(4096 + 1024)), nullptr);
}

// Zeroed totals and a folder smaller than the moved file: each subtraction below would wrap an
// unsigned count, so the test checks that it stops at zero instead.
TEST_F(CleanupApp, TotalsNeverGoBelowZero) {
    app().report->totals = {};
    app().report->folders = {folder("a", 100, 0)};
    RecycleOutcome outcome;
    outcome.moved = {scanned_root() / "a/big.bin"};
    outcome.moved_bytes = 600;
    app().apply_recycle_outcome(outcome);
    EXPECT_EQ(app().report->totals.files_scanned, 0u);
    EXPECT_EQ(app().report->totals.logical_bytes, 0u);
    EXPECT_EQ(app().report->folders[0].bytes, 0u);
    EXPECT_EQ(app().report->folders[0].files, 0u);
}

TEST_F(CleanupApp, AnOutcomeWhereEverythingFailedChangesNoFigure) {
    // A full copy of the report, so the figures after the outcome can be compared with those
    // before it.
    const ScanReport before = *app().report;
    const int reads = desktop.drive_reads;
    RecycleOutcome outcome;
    outcome.failures = {RecycleFailure{scanned_root() / "a/big.bin", "reason"}};
    app().apply_recycle_outcome(outcome);
    EXPECT_EQ(paths_of(app().report->largest_files), paths_of(before.largest_files));
    EXPECT_EQ(paths_of(app().report->temporary_files), paths_of(before.temporary_files));
    EXPECT_EQ(app().report->folders[0].bytes, before.folders[0].bytes);
    EXPECT_EQ(app().report->totals.logical_bytes, before.totals.logical_bytes);
    // Nothing moved, so all four selected paths stay selected.
    EXPECT_EQ(app().selection.size(), 4u);
    EXPECT_EQ(desktop.drive_reads, reads + 1);
    // A banner is still set even though nothing moved, so the failures can be shown.
    EXPECT_TRUE(app().cleanup_result);
}

TEST_F(CleanupApp, ALostWorkerClosesTheDialogWithAMessageAndLeavesTheReport) {
    { const auto sender = hold_cleanup(); }
    const int reads = desktop.drive_reads;
    frame();
    EXPECT_FALSE(app().cleanup_job);
    EXPECT_FALSE(app().review);
    EXPECT_FALSE(app().cleanup_result);
    EXPECT_EQ(app().status_message,
              tr(TextId::cleanup_vanished));
    EXPECT_EQ(app().report->largest_files.size(), 4u);
    EXPECT_EQ(app().selection.size(), 4u);
    // The lost job still leads to one drive read, like a finished one.
    EXPECT_EQ(desktop.drive_reads, reads + 1);
}

TEST_F(CleanupApp, StartingACleanupKeepsTheDialogOpenAndClearsTheLastResult) {
    // A stale banner and an open, empty review, so the test can check that start_cleanup clears
    // the first and keeps the second.
    app().cleanup_result = RecycleOutcome{};
    app().review = std::vector<FileEntry>{};
    app().start_cleanup();
    EXPECT_TRUE(app().cleanup_job);
    EXPECT_TRUE(app().review);
    EXPECT_FALSE(app().cleanup_result);
    // The test harness's finish_cleanup runs the job to its end; afterwards the review has closed
    // and the new result is shown.
    finish_cleanup();
    EXPECT_FALSE(app().review);
    EXPECT_TRUE(app().cleanup_result);
}

TEST_F(CleanupApp, NoCleanupStartsWithoutAReportOrDuringAScan) {
    app().review = std::vector<FileEntry>{};
    auto [sender, receiver] = make_channel<ScanMessage>();
    // A running scan job whose sender stays alive, so the scan counts as busy while start_cleanup
    // is tried.
    app().scan_job = ScanJob{std::move(receiver), ScanProgress{}, scanned_root(), desktop.now, CancelFlag{}, false, false};
    app().start_cleanup();
    EXPECT_FALSE(app().cleanup_job);
    app().scan_job.reset();
    // With no scan but also no report, the second attempt must be refused as well.
    app().report.reset();
    app().start_cleanup();
    EXPECT_FALSE(app().cleanup_job);
}

TEST_F(CleanupApp, TheDialogClosesByCancelEscapeOrBackdropWhenIdle) {
    // Each way is run in turn on a freshly opened dialog; SCOPED_TRACE names the failing one by
    // its index.
    const std::vector<std::function<void()>> ways = {
        [&] { click("Cancel"); },
        [&] { frame(escape()); },
        [&] { click_backdrop(); },
    };
    for (std::size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        app().review = std::vector<FileEntry>{file("a/big.bin", 600)};
        // Two frames, so the dialog has settled before the click or key arrives.
        frame();
        frame();
        ways[i]();
        EXPECT_FALSE(app().review);
        frame();
        // The rest of the window takes input again.
        EXPECT_TRUE(enabled("Clear selection"));
        click("Clear selection");
        EXPECT_TRUE(app().selection.empty());
        // Clear selection emptied the selection, so it is refilled before the next way is tried.
        app().selection.insert(scanned_root() / "a/big.bin");
    }
}

TEST_F(CleanupApp, AnEmptyReviewHasADisabledMoveButtonAndCancelStillCloses) {
    app().review = std::vector<FileEntry>{};
    frame();
    // With nothing to move, the button reads 0 files and is disabled, while Cancel still works.
    EXPECT_FALSE(enabled(fill(TextId::move_files, {"0 files"})));
    EXPECT_TRUE(enabled("Cancel"));
    click("Cancel");
    EXPECT_FALSE(app().review);
}

// While busy, Escape and the backdrop close nothing; Cancel gives way to
// Stop, which asks the worker to stop and then waits for its outcome.
TEST_F(CleanupApp, WhileBusyTheDialogIsFrozenButCanBeStopped) {
    // Held in a named variable for the whole test, so the job stays busy until the explicit send.
    const Sender<RecycleOutcome> sender = hold_cleanup();
    frame();
    EXPECT_FALSE(enabled(fill(TextId::move_files, {"1 file"})));
    // While busy, Cancel is not drawn at all; Stop takes its place.
    EXPECT_EQ(ItemProbe::find("Cancel"), nullptr);
    frame(escape());
    click_backdrop();
    EXPECT_TRUE(app().review);
    EXPECT_TRUE(app().cleanup_job);
    // Neither Escape nor the backdrop click may set the stop flag.
    EXPECT_FALSE(app().cleanup_job->stop.is_set());

    click("Stop");
    ASSERT_TRUE(app().cleanup_job);
    EXPECT_TRUE(app().cleanup_job->stop.is_set());
    // Stop is disabled after one press and a stopping line appears, while the dialog waits for the
    // outcome.
    EXPECT_FALSE(enabled("Stop"));
    EXPECT_NE(ItemProbe::find(std::string(tr(TextId::stopping_cleanup))), nullptr);
    // Only the outcome closes the dialog, on the frame that receives it.
    sender.send(RecycleOutcome{});
    frame();
    EXPECT_FALSE(app().review);
}

// Closing the window during a cleanup is refused with the question to stop
// it; once the worker has answered, the window closes.
TEST_F(CleanupApp, ClosingDuringACleanupAsksToStopIt) {
    const Sender<RecycleOutcome> sender = hold_cleanup();
    platform::FrameInput close;
    close.close_requested = true;
    // The close is refused at once; the question to stop appears on the following frame.
    EXPECT_TRUE(frame(close).cancel_close);
    frame();
    EXPECT_NE(ItemProbe::find(std::string(tr(TextId::stop_cleanup_to_close))), nullptr);
    click("Stop");
    // Pressing Stop only sets the flag, so closing is still refused until the worker has sent its
    // outcome.
    EXPECT_TRUE(frame(close).cancel_close) << "the file in hand is not finished yet";
    sender.send(RecycleOutcome{});
    frame();
    EXPECT_FALSE(frame(close).cancel_close);
}

// Files in the bin without proof leave the lists, the totals and the
// selection like moved ones, and are shown apart with their reasons.
TEST_F(CleanupApp, UnconfirmedFilesLeaveTheListsAndAreShownApart) {
    RecycleOutcome outcome;
    outcome.moved = {scanned_root() / "top.bin"};
    outcome.moved_bytes = 100;
    outcome.unconfirmed = {RecycleFailure{scanned_root() / "a/big.bin", "Couldn't confirm that the file reached the Trash."}};
    // Unconfirmed files count like moved ones: 10 - 2 = 8 files and 2500 - 100 - 600 = 1800 bytes.
    outcome.unconfirmed_bytes = 600;

    app().apply_recycle_outcome(outcome);

    const ScanReport& r = *app().report;
    EXPECT_EQ(paths_of(r.largest_files), (std::vector<fs::path>{scanned_root() / "b/mid.bin", scanned_root() / "a/kept.bin"}));
    EXPECT_EQ(r.totals.files_scanned, 8u);
    EXPECT_EQ(r.totals.logical_bytes, 1800u);
    EXPECT_FALSE(app().selection.contains(scanned_root() / "a/big.bin"));
    frame();
    EXPECT_NE(ItemProbe::find(cleanup_headline(outcome)), nullptr);
    EXPECT_NE(ItemProbe::find(unconfirmed_heading(1, 600)), nullptr);
    EXPECT_NE(ItemProbe::find(failure_line(outcome.unconfirmed[0])), nullptr);
    // The unconfirmed file has its own heading and reason line, and no failures heading is drawn
    // when nothing was left in place.
    EXPECT_EQ(ItemProbe::find(failures_heading(1)), nullptr) << "nothing was left in place";
}

TEST_F(CleanupApp, TheBannerOpensTheRecycleBinAndIsDismissed) {
    RecycleOutcome outcome;
    outcome.moved = {scanned_root() / "a/big.bin"};
    outcome.moved_bytes = 600;
    // The banner is set directly, without running a cleanup; the fake desktop counts how often the
    // bin is opened.
    app().cleanup_result = outcome;
    click(std::string(tr(TextId::open_bin)));
    EXPECT_EQ(desktop.recycle_bin_opened, 1);
    click("Dismiss");
    EXPECT_FALSE(app().cleanup_result);
}

TEST(CleanupTexts, CountFilesInTheSingularAndThePlural) {
    EXPECT_EQ(review_subtitle(1, 10), "1 file · 10 B in total. Check every path below.");
    EXPECT_EQ(review_subtitle(0, 0), "0 files · 0 B in total. Check every path below.");
    EXPECT_EQ(move_button_label(1), fill(TextId::move_files, {"1 file"}));
    EXPECT_EQ(move_button_label(3), fill(TextId::move_files, {"3 files"}));
    // Counts of a thousand or more are grouped with commas.
    EXPECT_EQ(move_button_label(3000), fill(TextId::move_files, {"3,000 files"}));
    EXPECT_EQ(failures_heading(1), "1 file could not be moved and were left in place:");
    EXPECT_EQ(failures_heading(2), "2 files could not be moved and were left in place:");

    RecycleOutcome outcome;
    EXPECT_EQ(cleanup_headline(outcome), tr(TextId::nothing_moved));
    outcome.moved = {"x"};
    outcome.moved_bytes = 1;
    EXPECT_EQ(cleanup_headline(outcome), fill(TextId::moved_files, {"1 file", "1 B"}));
    outcome.moved = {"x", "y"};
    outcome.moved_bytes = 2048;
    EXPECT_EQ(cleanup_headline(outcome), fill(TextId::moved_files, {"2 files", format_size(2048)}));
    EXPECT_EQ(deleted_heading(1, 10), fill(TextId::deleted_heading, {"1 file", "10 B"}));
    EXPECT_EQ(deleted_heading(2, 20), fill(TextId::deleted_heading, {"2 files", "20 B"}));
    // moved_bytes is still 2048 from above; only the count changes, so the headline takes its
    // number from the size of the moved list.
    outcome.moved.assign(1234, "x");
    EXPECT_EQ(cleanup_headline(outcome), fill(TextId::moved_files, {"1,234 files", format_size(2048)}));
}

TEST(CleanupTexts, AFailureShowsThePathAsStoredWithReplacementCharacters) {
    // A file name that is not valid Unicode; the line must still show the rest of the path, with a
    // replacement character in place of the bad part.
    const fs::path path = scanned_root() / testing::name_with_invalid_unicode("bad", ".txt");
    EXPECT_EQ(failure_line(RecycleFailure{path, "reason"}),
              path_text(scanned_root()) + (NATIVE_SYNTAX == PathSyntax::windows ? "\\" : "/") + "bad" +
                  std::string(REPLACEMENT_CHARACTER) + ".txt — reason");
}

#ifdef _WIN32
// The scan records long paths with the verbatim prefix; nobody reads it.
TEST(CleanupTexts, AFailureShowsThePathWithoutTheVerbatimPrefix) {
    // Both the drive form and the UNC form of the verbatim prefix are removed; the UNC form turns
    // back into a path starting with two backslashes.
    EXPECT_EQ(failure_line(RecycleFailure{fs::path(L"\\\\?\\C:\\data\\f.txt"), "reason"}), "C:\\data\\f.txt — reason");
    EXPECT_EQ(failure_line(RecycleFailure{fs::path(L"\\\\?\\UNC\\server\\share\\f.txt"), "reason"}),
              "\\\\server\\share\\f.txt — reason");
}
#endif

#ifndef _WIN32

// From the selection to the banner through the App, with the real scan and
// the real Trash of a fixture home.
class CleanupEndToEnd : public testing::UiTest {
protected:
    // The hooks capture a test's local atomics by reference, so the hook is cleared before those
    // locals are gone and before the next test starts.
    ~CleanupEndToEnd() override { platform::posix::trash_step_hook = nullptr; }

    TempTree tree;
    // Temporary files go inside the tree for the test's lifetime.
    testing::ScopedTemporaryFolder tmp{tree.folder("tmp")};
    // The Trash is placed under this HOME, which is why the assertions read
    // home/.local/share/Trash.
    testing::ScopedEnv home{"HOME", tree.folder("home").string()};
    // XDG_DATA_HOME is unset, so the Trash location comes from HOME and not from the machine's own
    // setting.
    testing::ScopedEnv data_home{"XDG_DATA_HOME", std::nullopt};
};

TEST_F(CleanupEndToEnd, ReviewConfirmAndBanner) {
    // 300 + 200 + 100 bytes; the two files that are moved give the 500 checked below.
    tree.file_with_text("data/a/one.bin", std::string(300, '1'));
    tree.file_with_text("data/b/two.bin", std::string(200, '2'));
    tree.file_with_text("data/changed.bin", std::string(100, '3'));
    desktop.default_location = tree / "data";
    app().start_scan(tree / "data", false);
    finish_scan();
    ASSERT_TRUE(app().report);
    for (const FileEntry& entry : app().report->largest_files) {
        app().apply(ui_action::SetSelected{entry.path, true});
    }
    // One byte larger than at scan time, so the worker must refuse this file and keep it in place.
    tree.file_with_text("data/changed.bin", std::string(101, '3'));  // changed after the scan

    click("Review selected (3)");
    ASSERT_TRUE(app().review);
    EXPECT_EQ(app().review->size(), 3u);
    // The dialog fits itself to its content over its first frames.
    frame();
    frame();

    // The worker waits at its first step until the test has looked.
    std::atomic<bool> release{false};
    // Runs on the worker thread at every trash step, and spins until release is set, so the
    // cleanup stays busy while the test checks that the dialog is frozen.
    platform::posix::trash_step_hook = [&](platform::posix::TrashStep) {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    };
    click(fill(TextId::move_files, {"3 files"}));
    ASSERT_TRUE(app().cleanup_job);
    EXPECT_FALSE(enabled(fill(TextId::move_files, {"3 files"})));
    EXPECT_TRUE(enabled("Stop"));
    // Escape, a backdrop click and a window close all arrive while the worker is held; none may
    // close the dialog.
    frame(escape());
    click_at(ImVec2(6, 6));
    platform::FrameInput close;
    close.close_requested = true;
    EXPECT_TRUE(frame(close).cancel_close);
    EXPECT_TRUE(app().review);
    // finish_cleanup waits for a worker that spins in the hook until this is set, so it must come
    // first.
    release = true;

    finish_cleanup();
    EXPECT_FALSE(app().review);
    ASSERT_TRUE(app().cleanup_result);
    const RecycleOutcome& outcome = *app().cleanup_result;
    EXPECT_EQ(outcome.moved.size(), 2u);
    EXPECT_EQ(outcome.moved_bytes, 500u);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].reason, "File changed since scanning. Scan again before recycling.");
    EXPECT_EQ(testing::read_all(tree / "home/.local/share/Trash/files/one.bin"), std::string(300, '1'));
    EXPECT_EQ(testing::read_all(tree / "home/.local/share/Trash/files/two.bin"), std::string(200, '2'));
    EXPECT_TRUE(fs::exists(tree / "data/changed.bin"));
    // The changed file stays listed and selected; the report lost the rest.
    EXPECT_EQ(app().report->largest_files.size(), 1u);
    EXPECT_EQ(app().selection.size(), 1u);
    EXPECT_EQ(app().report->totals.logical_bytes, 100u);

    click("Dismiss");
    EXPECT_FALSE(app().cleanup_result);
}

// Stop while the worker is inside a move (held by a seam right before the
// rename): that file is finished with its proof, the others are untouched
// and reported as not attempted.
TEST_F(CleanupEndToEnd, StopFinishesTheFileInHandAndLeavesTheRest) {
    // Each file's content is its own name, so the test can later tell which file reached the Trash
    // and that the others are untouched.
    for (const char* name : {"one.bin", "two.bin", "three.bin"}) tree.file_with_text(fs::path("data") / name, name);
    app().start_scan(tree / "data", false);
    finish_scan();
    ASSERT_TRUE(app().report);
    for (const FileEntry& entry : app().report->largest_files) app().apply(ui_action::SetSelected{entry.path, true});
    click("Review selected (3)");
    frame();
    frame();

    std::atomic<bool> in_hand{false};
    std::atomic<bool> release{false};
    // Holds only at the checked step, after the first file has been checked and before it is
    // moved, and flags that the worker has got there.
    platform::posix::trash_step_hook = [&](platform::posix::TrashStep step) {
        if (step != platform::posix::TrashStep::checked) return 0;
        in_hand = true;
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    };
    click(move_button_label(3));
    // Stop must be pressed while a file is in hand, so the test waits for the flag before clicking
    // it.
    ASSERT_TRUE(testing::wait_until("the first file in hand", [&] { return in_hand.load(); }));
    click("Stop");
    // Released after Stop, so the worker finishes the file in hand and then sees the stop request
    // before it starts the next one.
    release = true;
    finish_cleanup();

    ASSERT_TRUE(app().cleanup_result);
    const RecycleOutcome& outcome = *app().cleanup_result;
    ASSERT_EQ(outcome.moved.size(), 1u);
    ASSERT_EQ(outcome.failures.size(), 2u);
    const fs::path moved_name = outcome.moved[0].filename();
    EXPECT_EQ(testing::read_all(tree / "home/.local/share/Trash/files" / moved_name), moved_name.string());
    // The moved file has both its contents in files and its .trashinfo entry in info.
    EXPECT_TRUE(fs::exists(tree / "home/.local/share/Trash/info" / (moved_name.string() + ".trashinfo")));
    for (const RecycleFailure& failure : outcome.failures) {
        EXPECT_EQ(failure.reason, tr(TextId::not_attempted));
        // Each file that was not attempted still holds its original content at its original path.
        EXPECT_EQ(testing::read_all(failure.path), failure.path.filename().string());
    }
    EXPECT_EQ(app().report->largest_files.size(), 2u);
}

// Scanned and reviewed, then deleted by another program and written anew
// with the same size and the old mtime: on ext4 the new file takes the
// freed inode number. The window's cleanup leaves it where it is.
TEST_F(CleanupEndToEnd, AFileReplacedUnderItsOldInodeNumberIsLeftInPlace) {
    tree.file_with_text("data/f.bin", "reviewed");
    app().start_scan(tree / "data", false);
    finish_scan();
    ASSERT_TRUE(app().report);
    ASSERT_EQ(app().report->largest_files.size(), 1u);
    app().apply(ui_action::SetSelected{app().report->largest_files[0].path, true});
    // The file is removed and written anew under the same inode number; on a file system that
    // gives a new number the case cannot arise, so the test is skipped.
    if (!testing::replace_reusing_inode(tree / "data/f.bin", "replaced")) {
        GTEST_SKIP() << "this file system did not reuse the inode";
    }

    click("Review selected (1)");
    frame();
    frame();
    click(move_button_label(1));
    finish_cleanup();

    ASSERT_TRUE(app().cleanup_result);
    EXPECT_TRUE(app().cleanup_result->moved.empty());
    ASSERT_EQ(app().cleanup_result->failures.size(), 1u);
    // The same size and identity as at scan time do not let the replacement pass: it is refused as
    // changed since scanning.
    EXPECT_EQ(app().cleanup_result->failures[0].reason, "File changed since scanning. Scan again before recycling.");
    EXPECT_EQ(testing::read_all(tree / "data/f.bin"), "replaced");
    EXPECT_FALSE(fs::exists(tree / "home/.local/share/Trash/files/f.bin"));
    // The refused file stays in the report's list.
    EXPECT_EQ(app().report->largest_files.size(), 1u);
}

#endif

}  // namespace
}  // namespace tidewell
