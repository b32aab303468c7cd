/*
 * Tests the App without a window, through the UiTest harness: scans on a small real tree, held
 * scan and cleanup jobs fed by hand through channels, the one-job-at-a-time rule, keyboard
 * shortcuts, JSON export, timed notices, sorting, failed desktop hand-overs, selection by shown
 * rows, and clicks on the drawn toolbar and panels. The AppTest fixture builds three files of 300,
 * 200 and 100 bytes under "data" and points the fake desktop's default location and its one drive
 * at that tree. Real scans are awaited with finish_scan, which draws frames until the job is gone.
 * Held jobs let a test order progress, stop and finish messages exactly. Free tests at the end
 * check the drive-card arithmetic and the generated app icon pixel by pixel.
 */
#include "ui/app/app.hpp"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "core/text.hpp"
#include "core/texts.hpp"
#include "platform/file_system.hpp"
#include "support/fixture.hpp"
#include "support/refused_threads.hpp"
#ifndef _WIN32
#include "support/private_mounts.hpp"
#endif
#include "support/ui_harness.hpp"
#include "ui/lists/list_view.hpp"
#include "ui/window/views.hpp"
#include "ui/desktop/window_launch.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempTree;

// Three files in two subfolders plus one at the top give every scan of "data" a known result: 3
// files and 300 + 200 + 100 = 600 bytes, with a.bin the largest.
class AppTest : public testing::UiTest {
protected:
    // Runs before any test calls app(), which builds the App lazily, so the App already sees this
    // default location and drive list on the first frame.
    AppTest() {
        tree.file("data/a/one.bin", 300);
        tree.file("data/b/two.bin", 200);
        tree.file("data/top.bin", 100);
        desktop.default_location = tree / "data";
        // One drive rooted at the tree's root, 1000 total and 250 free; "Scan drive" and "↑
        // Parent" from "data" both lead to tree.root().
        desktop.drives = {DriveInfo{"Data", tree.root(), 1000, 250}};
    }

    // After a real scan the App holds the scanned path in canonical form, so expectations compare
    // against this; the path must exist for the dereference to hold a value.
    fs::path canonical(const fs::path& p) { return *platform::canonical_path(p); }

    // A scan job that lasts until the test sends its final message.
    Sender<ScanMessage> hold_scan(bool quick = false) {
        // The App gets the receiving end and the test keeps the sender, so no worker thread runs
        // and the job lasts until the test sends finished() or drops the sender.
        auto [sender, receiver] = make_channel<ScanMessage>();
        // Set straight into scan_job rather than through start_scan, so none of start_scan's
        // checks or its thread apply.
        app().scan_job = ScanJob{std::move(receiver), ScanProgress{}, tree / "data", desktop.now, CancelFlag{}, quick, false};
        return std::move(sender);
    }

    // A final message with a one-file, zero-byte report rooted at "/scanned"; a cancelled report
    // counts as partial in the location summary.
    static ScanMessage finished(bool cancelled) {
        ScanReport report;
        report.root = "/scanned";
        report.cancelled = cancelled;
        report.totals.files_scanned = 1;
        return ScanMessage{ScanMessage::Finished{std::move(report)}};
    }

    TempTree tree;
    testing::ScopedTemporaryFolder tmp{tree.folder("tmp")};
};

// The drive list is read once, when the App is built.
TEST_F(AppTest, StartsIdleAtTheDefaultLocationWithTheDrivesRead) {
    EXPECT_EQ(app().path, tree / "data");
    EXPECT_EQ(app().tab, Tab::Overview);
    EXPECT_FALSE(app().report);
    EXPECT_EQ(desktop.drive_reads, 1);
    // No report and no job gives this summary; a running job shows "Scanning…" instead.
    EXPECT_EQ(location_summary(app()), "Not scanned yet");
    // No job and no notice: no frame is asked for until there is input.
    EXPECT_FALSE(frame().next_frame_after);
}

// A real scan on its own thread: report_generation goes from 0 to 1 with the first report, and the
// path takes its canonical form.
TEST_F(AppTest, AScanRunsDrainsAndReplacesTheReport) {
    app().start_scan(tree / "data", false);
    ASSERT_TRUE(app().scan_job);
    EXPECT_EQ(location_summary(app()), "Scanning…");
    // Three files: the report may arrive before the first frame, so the
    // frame interval of a running job is checked on a held job instead.
    finish_scan();
    ASSERT_TRUE(app().report);
    EXPECT_EQ(app().report->totals.files_scanned, 3u);
    EXPECT_EQ(app().path, canonical(tree / "data"));
    EXPECT_EQ(app().report_generation, 1u);
    EXPECT_EQ(app().tab, Tab::Overview);
    EXPECT_EQ(location_summary(app()), "3 files · 600 B");
    EXPECT_FALSE(frame().next_frame_after);
}

// The quick scan moves to the temporary-files tab when it finishes; an ordinary scan leaves the
// tab the user chose.
TEST_F(AppTest, QuickScanSwitchesToTemporaryFilesAndANormalScanKeepsTheView) {
    desktop.temporary = tree / "tmp";
    app().apply(ui_action::SetTab{Tab::Folders});
    app().apply(ui_action::QuickScanTemp{});
    ASSERT_TRUE(app().scan_job);
    EXPECT_TRUE(app().scan_job->quick);
    finish_scan();
    EXPECT_EQ(app().tab, Tab::TemporaryFiles);

    app().apply(ui_action::SetTab{Tab::Folders});
    app().apply(ui_action::ScanFolder{tree / "data"});
    finish_scan();
    EXPECT_EQ(app().tab, Tab::Folders);
}

TEST_F(AppTest, FailuresKeepThePreviousReportAndSelection) {
    app().start_scan(tree / "data", false);
    finish_scan();
    const fs::path kept = app().report->largest_files.front().path;
    app().apply(ui_action::SetSelected{kept, true});

    // A missing folder is refused before any job starts, so the previous report, its generation
    // and the path all stay.
    app().start_scan(tree / "missing", false);
    EXPECT_FALSE(app().scan_job);
    EXPECT_EQ(app().status_message, path_text(tree / "missing") + " is not an accessible folder.");
    EXPECT_EQ(app().report_generation, 1u);
    EXPECT_EQ(app().path, canonical(tree / "data"));

#ifndef _WIN32
    // A link to a folder passes start_scan's check and the scan itself then fails, which shows
    // that a failed scan also keeps the report and the selection.
    fs::create_directory_symlink(tree / "data", tree / "link");
    app().apply(ui_action::QuickScanTemp{});  // no temporary folder known: nothing happens
    EXPECT_FALSE(app().scan_job);
    app().start_scan(tree / "link", false);
    EXPECT_FALSE(app().status_message);  // cleared by a started scan
    finish_scan();
    EXPECT_EQ(app().status_message, "Scan failed: " + std::string(tr(TextId::not_ordinary_folder)));
    EXPECT_EQ(app().report_generation, 1u);
    EXPECT_TRUE(app().selection.contains(kept));
#endif
    // A new report empties the selection.
    app().start_scan(tree / "data", false);
    finish_scan();
    EXPECT_TRUE(app().selection.empty());
}

TEST_F(AppTest, AScanWhoseThreadCannotStartFailsAndKeepsTheReport) {
    app().start_scan(tree / "data", false);
    finish_scan();
    {
        // Thread starts fail only inside this scope; the failure is not reported by start_scan but
        // appears at the next frame, as a scanner that stopped without results.
        testing::RefusedThreadStarts refused;
        app().start_scan(tree / "data", false);
    }
    frame();
    EXPECT_FALSE(app().scan_job);
    EXPECT_EQ(app().status_message, "Scan failed: the scanner stopped unexpectedly before returning results");
    EXPECT_EQ(app().report_generation, 1u);
    // Nothing is left behind that blocks the next scan.
    app().start_scan(tree / "data", false);
    finish_scan();
    EXPECT_EQ(app().report_generation, 2u);
}

// With a held job the test controls each message; progress messages queue up until a frame drains
// them.
TEST_F(AppTest, StopKeepsTheJobUntilThePartialReportArrives) {
    auto scan = hold_scan();
    scan.send(ScanMessage{ScanMessage::Progress{ScanProgress{"/a", 5, 10, 0}}});
    scan.send(ScanMessage{ScanMessage::Progress{ScanProgress{"/b", 7, 20, 1}}});
    EXPECT_EQ(frame().next_frame_after, JOB_FRAME_INTERVAL);  // frames keep coming while it runs
    // The two progress messages are drained in one frame and only the last, 7 files, stays.
    EXPECT_EQ(app().scan_job->progress.files_scanned, 7u);    // only the newest is kept
    app().apply(ui_action::StopScan{});
    EXPECT_TRUE(app().scan_job->stopping);
    EXPECT_TRUE(app().scan_job->cancel.is_set());
    frame();
    // Stopping only sets the cancel flag; the job stays until the worker's final message arrives.
    ASSERT_TRUE(app().scan_job);
    scan.send(finished(true));
    frame();
    EXPECT_FALSE(app().scan_job);
    ASSERT_TRUE(app().report);
    EXPECT_EQ(app().path, "/scanned");
    // From finished(true): files_scanned 1, no bytes, and cancelled marks the summary partial.
    EXPECT_EQ(location_summary(app()), "1 file · 0 B · partial");

    // A worker that vanishes without a final message.
    { auto gone = hold_scan(); }
    frame();
    EXPECT_FALSE(app().scan_job);
    EXPECT_EQ(app().status_message, "Scan failed: the scanner stopped unexpectedly before returning results");
}

// While any job runs, requests that would start another one are ignored, while selection changes
// still apply until a cleanup runs.
TEST_F(AppTest, OneJobAtATime) {
    auto scan = hold_scan();
    const fs::path scanning = app().scan_job->root;
    // While a scan runs: F5, Ctrl+O, other scans and the review are ignored.
    platform::FrameInput keys;
    keys.f5 = true;
    keys.ctrl_o = true;
    frame(keys);
    EXPECT_EQ(desktop.folder_dialogs, 0);
    app().start_scan(tree / "data" / "a", false);
    EXPECT_EQ(app().scan_job->root, scanning);
    app().apply(ui_action::SetSelected{tree / "x", true});
    EXPECT_EQ(app().selection.size(), 1u);  // selection changes are carried out
    app().apply(ui_action::OpenReview{});
    EXPECT_FALSE(app().review);
    // Closing during a scan closes the window and tells the scan to stop.
    platform::FrameInput close;
    close.close_requested = true;
    // Closing during a scan is allowed; the App sets the cancel flag rather than holding the
    // window open.
    EXPECT_FALSE(frame(close).cancel_close);
    EXPECT_TRUE(app().scan_job->cancel.is_set());
    scan.send(finished(true));
    frame();
    EXPECT_TRUE(app().selection.empty());  // a new report empties the selection
    app().apply(ui_action::SetSelected{tree / "x", true});

    // While a cleanup runs the window refuses to close and the selection is frozen.
    auto [sender, receiver] = make_channel<RecycleOutcome>();
    // A cleanup job installed by hand, its outcome withheld until the test sends one.
    app().cleanup_job = CleanupJob{std::move(receiver), {}};
    app().review = std::vector<FileEntry>{};
    // A cleanup is not cancelled like a scan, so the close request is refused and cancel_close is
    // true.
    EXPECT_TRUE(frame(close).cancel_close);
    app().apply(ui_action::ClearSelection{});
    EXPECT_EQ(app().selection.size(), 1u);
    platform::FrameInput escape;
    escape.escape = true;
    frame(escape);
    EXPECT_TRUE(app().review);  // Escape does nothing while the cleanup runs
    app().start_scan(tree / "data", false);
    EXPECT_FALSE(app().scan_job);
    // Once the outcome is taken in a frame, the job ends, the review closes and the result is kept
    // for display.
    sender.send(RecycleOutcome{});
    frame();
    EXPECT_FALSE(app().cleanup_job);
    EXPECT_FALSE(app().review);
    EXPECT_TRUE(app().cleanup_result);
}

// F5 rescans app().path, which is still the default location; Ctrl+O asks the fake desktop for a
// folder, which answers at once, so the scan starts in the same frame.
TEST_F(AppTest, ShortcutsWhenIdle) {
    platform::FrameInput f5;
    f5.f5 = true;
    frame(f5);
    ASSERT_TRUE(app().scan_job);
    EXPECT_EQ(app().scan_job->root, tree / "data");
    finish_scan();

    desktop.folder_choice = std::optional<fs::path>(tree / "data" / "a");
    platform::FrameInput ctrl_o;
    ctrl_o.ctrl_o = true;
    frame(ctrl_o);
    EXPECT_EQ(desktop.folder_dialogs, 1);
    // The folder dialog starts at the current path, canonical after the first scan.
    EXPECT_EQ(desktop.folder_dialog_start, canonical(tree / "data"));
    ASSERT_TRUE(app().scan_job);
    finish_scan();

    // With the review dialog open Escape closes it and F5 does nothing.
    app().review = std::vector<FileEntry>{};
    platform::FrameInput both;
    both.escape = true;
    both.f5 = true;
    frame(both);
    EXPECT_FALSE(app().review);
    EXPECT_FALSE(app().scan_job);
}

// The space map keeps its open folder when the same root is scanned again and returns to the root
// when a different folder is scanned.
TEST_F(AppTest, ScanningTheSameFolderAgainKeepsTheSpaceMapsPlace) {
    app().start_scan(tree / "data", false);
    finish_scan();
    const auto a = std::find_if(app().report->folder_map.begin(), app().report->folder_map.end(),
                                [](const FolderEntry& f) { return f.path.filename() == "a"; });
    ASSERT_NE(a, app().report->folder_map.end());
    const std::filesystem::path folder = a->path;
    app().apply(ui_action::OpenMapFolder{folder});
    platform::FrameInput f5;
    f5.f5 = true;
    frame(f5);
    finish_scan();
    EXPECT_EQ(app().map_folder, folder);
    // Another folder starts at its root.
    app().start_scan(tree / "data" / "b", false);
    finish_scan();
    EXPECT_TRUE(app().map_folder.empty());
}

// No report means no save dialog; a cancelled dialog changes nothing; a chosen path is written and
// announced; an existing file or a dialog error becomes the status message.
TEST_F(AppTest, ExportFlow) {
    app().apply(ui_action::ExportJson{});
    EXPECT_EQ(desktop.save_dialogs, 0);  // no report, no dialog
    app().start_scan(tree / "data", false);
    finish_scan();

    app().apply(ui_action::ExportJson{});  // cancelled
    EXPECT_EQ(desktop.save_dialogs, 1);
    EXPECT_FALSE(app().notice);
    EXPECT_FALSE(app().status_message);

    const fs::path target = tree / "report.json";
    desktop.save_choice = std::optional<fs::path>(target);
    app().apply(ui_action::ExportJson{});
    ASSERT_TRUE(app().notice);
    EXPECT_EQ(app().notice->text, "Report saved to " + path_text(target));
    const std::string written = testing::read_all(target);
    EXPECT_TRUE(written.starts_with("{\n")) << written;
    EXPECT_NE(written.find("\n  \"cancelled\": false,\n"), std::string::npos) << written;

    // The file exists now: the writer never replaces it.
    app().apply(ui_action::ExportJson{});
    ASSERT_TRUE(app().status_message);
    EXPECT_TRUE(app().status_message->starts_with("Couldn't export the report: ")) << *app().status_message;

    // An error from the dialog itself is shown as it came, without the export prefix.
    desktop.save_choice = std::unexpected(std::string("No dialog program was found."));
    app().apply(ui_action::ExportJson{});
    EXPECT_EQ(app().status_message, "No dialog program was found.");
}

#ifndef _WIN32
// A 16 KiB tmpfs filled by a 64 KiB write, so the export runs out of space; it needs a private
// mount namespace, else the test is skipped.
TEST_F(AppTest, ExportToAFullDiskSaysSoAndLeavesNoFile) {
    const fs::path full = tree.folder("full");
    if (!testing::enter_private_mount_namespace()) GTEST_SKIP() << "no private mount namespace (needs root)";
    const testing::SmallTmpfs disk(full, 16 * 1024);
    ASSERT_TRUE(disk.mounted());
    std::ofstream(full / "filler", std::ios::binary) << std::string(64 * 1024, 'x');
    app().start_scan(tree / "data", false);
    finish_scan();

    desktop.save_choice = std::optional<fs::path>(full / "report.json");
    app().apply(ui_action::ExportJson{});
    EXPECT_EQ(app().status_message, "Couldn't export the report: No space left on device (os error 28)");
    EXPECT_FALSE(app().notice);
    EXPECT_FALSE(fs::exists(full / "report.json"));
}
#endif

// A notice lasts four whole seconds: still visible at 3999 ms, gone at 4000 ms, and frames are
// asked for at NOTICE_FRAME_INTERVAL only while it shows.
TEST_F(AppTest, NoticeExpiresAfterFourWholeSecondsAndFramesStop) {
    app().apply(ui_action::CopyPath{"C:\\x"});
    EXPECT_EQ(app().notice->text, "Path copied to the clipboard.");
    EXPECT_STREQ(ImGui::GetClipboardText(), "C:\\x");
    EXPECT_EQ(frame().next_frame_after, NOTICE_FRAME_INTERVAL);
    desktop.now += 3999ms;
    EXPECT_TRUE(app().notice_visible());
    EXPECT_EQ(frame().next_frame_after, NOTICE_FRAME_INTERVAL);
    desktop.now += 1ms;
    EXPECT_FALSE(app().notice_visible());
    EXPECT_FALSE(frame().next_frame_after);
}

// Column 1 is the name column; the steps run in order, each starting from the state the previous
// one left.
TEST_F(AppTest, SortByTurnsTheSortedColumnAroundAndStartsANewColumnInItsOwnOrder) {
    struct Step {
        unsigned column;
        bool descending;  // afterwards
        const char* why;
    };
    const Step steps[] = {
        {2, true, "a column other than the name starts descending"},
        {2, false, "the same column again turns the order around"},
        {1, false, "the name column starts ascending"},
        {2, true, "back from the name, descending again"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        app().apply(ui_action::SortBy{step.column});
        EXPECT_EQ(app().sort_column, step.column);
        EXPECT_EQ(app().sort_descending, step.descending);
    }
}

// Each hand-over returns an error at once; the App prefixes it with the matching text and keeps it
// until DismissMessage.
TEST_F(AppTest, AFailedHandOverToTheDesktopBecomesTheStatusMessageUntilDismissed) {
    struct Case {
        const char* name;
        UiAction action;
        std::string shown;
    };
    desktop.reveal_result = std::unexpected(std::string("This path is no longer available."));
    desktop.recycle_bin_result = std::unexpected(std::string("no file manager"));
    const Case cases[] = {
        {"reveal", ui_action::RevealPath{tree / "gone"},
         std::string(tr(TextId::reveal_failed)) + "This path is no longer available."},
        {"open the bin", ui_action::OpenRecycleBin{}, std::string(tr(TextId::open_bin_failed)) + "no file manager"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app().apply(c.action);
        EXPECT_EQ(app().status_message, c.shown);
        app().apply(ui_action::DismissMessage{});
        EXPECT_FALSE(app().status_message);
    }
    EXPECT_EQ(desktop.revealed, std::vector<fs::path>{tree / "gone"});
    EXPECT_EQ(desktop.recycle_bin_opened, 1);
}

// Counts relative to the reads done when app() built the App.
TEST_F(AppTest, RefreshDrivesReadsThemAgain) {
    app();
    const int reads = desktop.drive_reads;
    app().apply(ui_action::RefreshDrives{});
    EXPECT_EQ(desktop.drive_reads, reads + 1);
}

// Row 99 lies past the three largest files and is passed over, so three files are selected; the
// review opens with the 300-byte file first.
TEST_F(AppTest, SelectAllShownPassesOverRowsBeyondTheListAndReviewTakesTheSelection) {
    app().start_scan(tree / "data", false);
    finish_scan();
    app().tab = Tab::LargestFiles;
    app().apply(ui_action::SelectAllShown{{Tab::LargestFiles, app().report_generation, {0, 1, 2, 99}}});
    EXPECT_EQ(app().selection.size(), 3u);
    app().apply(ui_action::OpenReview{});
    ASSERT_TRUE(app().review);
    ASSERT_EQ(app().review->size(), 3u);
    EXPECT_EQ(app().review->front().bytes, 300u);
}

// Shown rows carry their tab and report generation, and the App ignores rows whose tab or
// generation does not match the current one.
TEST_F(AppTest, SelectAllShownTakesOnlyRowsComputedForTheShownFileTab) {
    app().start_scan(tree / "data", false);
    finish_scan();
    // Rows of the Folders table index folders, not files: shown on the
    // Folders tab, or still there when the tab has just changed, they pick
    // nothing.
    app().tab = Tab::Folders;
    refresh_view(app(), views.list);
    ASSERT_FALSE(views.list.rows.empty());
    app().apply(ui_action::SelectAllShown{shown_rows(views.list)});
    app().tab = Tab::LargestFiles;
    app().apply(ui_action::SelectAllShown{shown_rows(views.list)});
    app().apply(ui_action::SelectRange{tree / "data/top.bin", shown_rows(views.list)});
    EXPECT_TRUE(app().selection.empty());

    // Rows of the report before a rescan pick nothing either.
    refresh_view(app(), views.list);
    const ui_action::ShownRows before_rescan = shown_rows(views.list);
    // Raised by hand to stand for a rescan, so the rows computed just before are now stale.
    ++app().report_generation;
    app().apply(ui_action::SelectAllShown{before_rescan});
    app().apply(ui_action::SelectRange{tree / "data/top.bin", before_rescan});
    EXPECT_TRUE(app().selection.empty());

    // Rows recomputed for the LargestFiles tab and the current generation select all three files.
    refresh_view(app(), views.list);
    app().apply(ui_action::SelectAllShown{shown_rows(views.list)});
    EXPECT_EQ(app().selection.size(), 3u);
}

// Drawing, headless: the panels queue actions and show enabled states.
TEST_F(AppTest, ToolbarFollowsTheJobAndTheReport) {
    // Drawn-state checks: each enabled() call draws a fresh frame and reads the item's disabled
    // flag.
    EXPECT_TRUE(enabled("Scan"));
    EXPECT_FALSE(enabled("Export JSON…"));
    EXPECT_TRUE(enabled("↑ Parent"));
    click("Scan");
    ASSERT_TRUE(app().scan_job);
    EXPECT_EQ(app().scan_job->root, tree / "data");
    finish_scan();
    auto scan = hold_scan();
    for (const char* label : {"Scan", "Choose folder…", "↑ Parent", "Quick scan temp files", "Export JSON…"}) {
        EXPECT_FALSE(enabled(label)) << label;
    }
    EXPECT_TRUE(enabled("Refresh drives"));
    EXPECT_TRUE(enabled("Stop"));
    EXPECT_FALSE(enabled("Scan drive"));
    click("Stop");
    EXPECT_TRUE(app().scan_job->stopping);
    EXPECT_FALSE(enabled("Stop"));
    scan.send(finished(true));
    frame();
    EXPECT_TRUE(enabled("Export JSON…"));
    // The finished() report set the path to "/scanned"; reset so that Parent goes from "data" to
    // the tree's root.
    app().path = tree / "data";

    click("↑ Parent");
    ASSERT_TRUE(app().scan_job);
    EXPECT_EQ(app().scan_job->root, tree.root());
    finish_scan();
    // A path at the file system root has no parent, so the button is disabled.
    app().path = fs::path(tree.root().root_path());
    EXPECT_FALSE(enabled("↑ Parent"));
}

// Panels queue actions when clicked; unlabelled side-panel entries are found by window and ID.
TEST_F(AppTest, PanelsQueueTheirActions) {
    click(std::string(tr(TextId::open_bin)));
    EXPECT_EQ(desktop.recycle_bin_opened, 1);
    click_in_window("##side_panel", "##nav_Folders");
    EXPECT_EQ(app().tab, Tab::Folders);
    click_in_window("##side_panel", "##nav_Overview");
    EXPECT_EQ(app().tab, Tab::Overview);

    app().start_scan(tree / "missing", false);
    // The missing-folder scan above left a status message, so a Dismiss button is drawn.
    click("Dismiss");
    EXPECT_FALSE(app().status_message);

    click("Scan " + path_text(tree / "data"));  // the empty-state card
    ASSERT_TRUE(app().scan_job);
    finish_scan();
    click("View all##folders");
    EXPECT_EQ(app().tab, Tab::Folders);
    app().apply(ui_action::SetTab{Tab::Overview});
    click("View all##files");
    EXPECT_EQ(app().tab, Tab::LargestFiles);
    app().apply(ui_action::SetTab{Tab::Overview});
    click("Reveal");
    ASSERT_EQ(desktop.revealed.size(), 1u);
    EXPECT_EQ(desktop.revealed[0].filename(), "top.bin");  // the last of three rows, smallest
    click("Scan drive");
    ASSERT_TRUE(app().scan_job);
    EXPECT_EQ(app().scan_job->root, tree.root());
    finish_scan();
}

// Used fraction is (total − free) / total: 1000 and 250 give 0.75, 10 and 1 give 0.9; more free
// than total, or a total of zero, gives 0.
TEST(DriveCards, UsageAndTheCurrentDrive) {
    const DriveInfo c{"", "C:\\", 1000, 250};
    EXPECT_FLOAT_EQ(drive_used_fraction(c), 0.75f);
    EXPECT_FLOAT_EQ(drive_used_fraction(DriveInfo{"", "/", 1000, 2000}), 0.0f);  // more free than total
    EXPECT_FLOAT_EQ(drive_used_fraction(DriveInfo{"", "/", 0, 0}), 0.0f);
    EXPECT_FLOAT_EQ(drive_used_fraction(DriveInfo{"", "/", 10, 1}), 0.9f);
    EXPECT_TRUE(drive_holds(DriveInfo{"", "/", 1, 0}, "/home/a"));
    // In this case a drive root differing only in letter case from the path still holds it.
    EXPECT_TRUE(drive_holds(DriveInfo{"", "/media/USB", 1, 0}, "/media/usb/photos"));
    EXPECT_FALSE(drive_holds(DriveInfo{"", "/media/usb", 1, 0}, "/home/a"));
}

// 64 × 64 pixels of four bytes each, RGBA in row order, so pixel (x, y) starts at (y · 64 + x) ·
// 4.
TEST(AppIcon, DiscRingDotAndTransparentCorners) {
    const auto icon = make_app_icon();
    ASSERT_EQ(icon.size(), 64u * 64u * 4u);
    const auto pixel = [&](int x, int y) {
        const std::size_t i = (static_cast<std::size_t>(y) * 64 + static_cast<std::size_t>(x)) * 4;
        return std::array<int, 4>{icon[i], icon[i + 1], icon[i + 2], icon[i + 3]};
    };
    EXPECT_EQ(pixel(0, 0), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(31, 31), (std::array<int, 4>{13, 148, 136, 255}));  // centre of the disc
    EXPECT_EQ(pixel(31, 11), (std::array<int, 4>{255, 255, 255, 255}));  // on the ring (r = 20.5)
    EXPECT_EQ(pixel(48, 13), (std::array<int, 4>{255, 255, 255, 255}));  // the dot, off the ring
    EXPECT_EQ(pixel(31, 3), (std::array<int, 4>{13, 148, 136, 255}));   // disc outside the ring
}

// The other sizes of the icon file: the same drawing, each part where it
// is at 64 and about as large, with blended rather than stair-stepped edges.
TEST(AppIcon, EverySizeIsTheSameDrawingWithSmoothEdges) {
    // With no size given, the icon is the 64-pixel drawing.
    EXPECT_EQ(make_app_icon(64), make_app_icon());
    for (const int size : APP_ICON_SIZES) {
        SCOPED_TRACE(size);
        const auto icon = make_app_icon(size);
        ASSERT_EQ(icon.size(), static_cast<std::size_t>(size) * size * 4);
        // The pixel that holds the point (u, v) of the 64-pixel drawing.
        const auto at = [&](float u, float v) {
            // Maps a point of the 64-pixel drawing to this size by truncation: at size 32 the
            // point (47, 16) reads pixel (23, 8).
            const auto x = static_cast<std::size_t>(u * size / 64), y = static_cast<std::size_t>(v * size / 64);
            const std::size_t i = (y * size + x) * 4;
            return std::array<int, 4>{icon[i], icon[i + 1], icon[i + 2], icon[i + 3]};
        };
        EXPECT_EQ(at(0.5f, 0.5f)[3], 0);                                    // a corner
        EXPECT_EQ(at(32, 32), (std::array<int, 4>{13, 148, 136, 255}));      // the disc's centre
        EXPECT_GT(at(32, 52.75f)[0], 128) << "the ring is mostly white";    // mid-ring, below the centre
        EXPECT_GT(at(47, 16)[0], 128) << "the dot is mostly white";
        EXPECT_LT(at(32, 27)[0], 128) << "inside the ring is teal";
        // The disc covers π · 31² of 64² units, whatever the size.
        double coverage = 0;
        bool blended = false;
        for (std::size_t i = 3; i < icon.size(); i += 4) {
            coverage += icon[i] / 255.0;
            blended = blended || (icon[i] > 0 && icon[i] < 255);
        }
        EXPECT_NEAR(coverage / (static_cast<double>(size) * size), 3.14159 * 31 * 31 / (64.0 * 64.0), 0.03);
        // Every size except APP_ICON_SIZE must have at least one partly transparent pixel, showing
        // blended edges.
        if (size != APP_ICON_SIZE) {
            EXPECT_TRUE(blended);
        }
    }
}

}  // namespace
}  // namespace tidewell
