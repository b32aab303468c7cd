// The comparison with a saved report in the window: the Overview's button
// and "Since" card, the Folders tab's change column, the card's file menu.
#include <gtest/gtest.h>

#include "core/text.hpp"
#include "core/utc_time.hpp"
#include "scanner/json_report.hpp"
#include "ui/lists/list_view.hpp"
#include "support/fixture.hpp"
#include "support/refused_threads.hpp"
#include "support/report_with_map.hpp"
#include "support/ui_harness.hpp"
#include "ui/app/app.hpp"
#include "ui/text/format.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t GIB = 1ULL << 30;
constexpr const char* COMPARE = "Compare with a saved report…";

FileEntry file(const char* path, std::uint64_t bytes) {
    FileEntry entry;
    entry.path = fs::path(path);
    entry.bytes = bytes;
    entry.can_recycle = true;
    return entry;
}

ScanReport last_week() {
    ScanReport report;
    report.root = "/home";
    report.totals.logical_bytes = 10 * GIB;
    report.totals.files_scanned = 100;
    report.scanned_at = parse_utc_timestamp("2026-12-09T14:03:00Z");
    report.folder_map = {{"/home", 10 * GIB, 100}, {"/home/video", 6 * GIB, 10}, {"/home/old", 2 * GIB, 50},
                         {"/home/docs", GIB, 30}};
    report.folders = {{"/home/video", 6 * GIB, 10}, {"/home/old", 2 * GIB, 50}, {"/home/docs", GIB, 30}};
    report.largest_files = {file("/home/video/a.mov", 3 * GIB)};
    return report;
}

ScanReport today() {
    ScanReport report;
    report.root = "/home";
    report.totals.logical_bytes = 9 * GIB;
    report.totals.files_scanned = 52;
    report.scanned_at = *parse_utc_timestamp("2026-12-16T15:00:00Z");
    report.folder_map = {{"/home", 9 * GIB, 52}, {"/home/video", 7 * GIB, 11}, {"/home/docs", GIB, 30}};
    report.folders = {{"/home/video", 7 * GIB, 11}, {"/home/docs", GIB, 30}, {"/home/tiny", 10, 1}};
    report.largest_files = {file("/home/video/a.mov", 3 * GIB), file("/home/video/new.mov", GIB)};
    return report;
}

class CompareTest : public testing::UiTest {
protected:
    // The report as a file, its folder map included.
    fs::path save(const ScanReport& report, const char* name) {
        return tree.file_with_text(name, testing::render_with_folder_map(report));
    }

    void show(ScanReport report) {
        app().report = std::move(report);
        ++app().report_generation;
    }

    // Chooses `saved` and waits for the worker's result to be taken.
    void compare_with(const fs::path& saved) {
        desktop.open_choice = std::optional<fs::path>(saved);
        click(COMPARE);
        settle();
    }

    void settle() {
        ASSERT_TRUE(testing::wait_until("the comparison to end", [&] {
            frame();
            return !app().compare_job;
        }));
    }

    // A comparison job whose result the test sends, when it likes.
    Sender<ComparisonResult> hold_job(std::string file_text) {
        auto [sender, receiver] = make_channel<ComparisonResult>();
        app().compare_job = CompareJob{std::move(receiver), CancelFlag{}, std::move(file_text), app().report_generation};
        return std::move(sender);
    }

    // The first item labelled `label`: the Since card is drawn above the
    // Overview's other cards.
    const ProbedItem* first(const std::string& label) {
        frame();
        for (const auto& item : ItemProbe::items()) {
            if (item.label == label) return &item;
        }
        return nullptr;
    }
    bool shows(const std::string& label) { return first(label) != nullptr; }

    testing::TempTree tree;
};

TEST_F(CompareTest, TheSinceCardShowsTheTotalTheGrownFoldersAndTheNewFiles) {
    show(today());
    EXPECT_FALSE(shows("Since 2026-12-09 14:03 UTC"));
    const fs::path saved = save(last_week(), "last-week.json");
    compare_with(saved);
    EXPECT_EQ(desktop.open_dialogs, 1);
    ASSERT_TRUE(app().comparison);
    EXPECT_FALSE(app().status_message);
    frame();
    EXPECT_NE(ItemProbe::find_frame("since"), nullptr);
    EXPECT_TRUE(shows("Since 2026-12-09 14:03 UTC"));
    EXPECT_TRUE(shows("7 days before this scan · compared with " + display_path_text(path_text(saved))));
    EXPECT_TRUE(shows("−1.0 GiB in total · now 9.0 GiB · −48 files"));
    EXPECT_TRUE(shows("video"));
    EXPECT_TRUE(shows("+1.0 GiB"));      // video grew
    EXPECT_TRUE(shows("+1.0 GiB new"));  // new.mov
    // What shrank or went is there too, beside what grew.
    EXPECT_TRUE(shows("Shrank most"));
    EXPECT_TRUE(shows("old"));
    EXPECT_TRUE(shows("−2.0 GiB gone"));
    EXPECT_TRUE(shows("Shrunk or gone files"));
    EXPECT_TRUE(shows("No large file is gone or smaller."));

    click("Close##comparison");
    EXPECT_FALSE(app().comparison);
}

// One new 1.5 GiB album deep in the music folder is one row, the album's,
// not one per level; a folder's own new file still shows it.
TEST_F(CompareTest, TheSinceCardShowsTheMostSpecificFolderOfAChange) {
    ScanReport before = last_week();
    before.folder_map = {{"/home", 10 * GIB, 100},        {"/home/music", 6 * GIB, 10},
                         {"/home/music/artist", 4 * GIB, 4}, {"/home/docs", GIB, 30},
                         {"/home/docs/tax", GIB / 2, 30}};
    ScanReport after = today();
    after.folder_map = {{"/home", 11 * GIB, 104},
                        {"/home/music", 6 * GIB + 3 * GIB / 2, 12},
                        {"/home/music/artist", 4 * GIB + 3 * GIB / 2, 5},
                        {"/home/music/artist/album", 3 * GIB / 2, 1},
                        {"/home/docs", GIB + 1024, 31},
                        {"/home/docs/tax", GIB / 2, 30}};
    show(after);
    compare_with(save(before, "before.json"));
    ASSERT_TRUE(app().comparison);
    EXPECT_TRUE(shows("album"));
    EXPECT_TRUE(shows("+1.5 GiB new"));
    EXPECT_FALSE(shows("artist"));
    EXPECT_FALSE(shows("music"));
    EXPECT_TRUE(shows("docs"));
    EXPECT_TRUE(shows("+1.0 KiB"));
}

TEST_F(CompareTest, RefusedOrCancelledChoicesLeaveNoComparison) {
    show(today());
    ScanReport elsewhere = last_week();
    elsewhere.root = "/srv";
    elsewhere.folder_map.clear();
    elsewhere.folders.clear();
    elsewhere.largest_files.clear();
    const fs::path foreign = save(elsewhere, "srv.json");
    const fs::path garbage = tree.file_with_text("garbage.json", "{\"cancelled\": tru");
    struct Case {
        platform::DialogResult choice;
        std::optional<std::string> status;
    };
    const Case cases[] = {
        {std::optional<fs::path>(), std::nullopt},
        {std::unexpected(std::string("No dialog program was found")), "No dialog program was found"},
        {std::optional<fs::path>(foreign),
         "Can't compare with " + path_text(foreign) + ": it is a report of /srv, not of /home"},
        {std::optional<fs::path>(garbage),
         "Can't compare with " + path_text(garbage) + ": the file ends early (it may be cut short)"},
    };
    for (const Case& c : cases) {
        app().status_message.reset();
        desktop.open_choice = c.choice;
        click(COMPARE);
        settle();
        EXPECT_FALSE(app().comparison);
        EXPECT_EQ(app().status_message, c.status);
    }

    auto [sender, receiver] = make_channel<ScanMessage>();
    app().scan_job = ScanJob{std::move(receiver), ScanProgress{}, "/home", desktop.now, CancelFlag{}, false, false};
    EXPECT_FALSE(enabled(COMPARE));
}

TEST_F(CompareTest, TheFoldersTabGainsAChangeColumn) {
    show(today());
    app().tab = Tab::Folders;
    EXPECT_FALSE(shows("Change"));
    app().tab = Tab::Overview;
    compare_with(save(last_week(), "last-week.json"));
    app().tab = Tab::Folders;
    EXPECT_TRUE(shows("Change"));
    EXPECT_TRUE(shows("+1.0 GiB"));
    EXPECT_TRUE(shows("from 6.0 GiB"));  // video
    EXPECT_TRUE(shows("0 B"));
    EXPECT_TRUE(shows("from 1.0 GiB"));  // docs, unchanged
    EXPECT_TRUE(shows("—"));             // tiny: in neither folder map
    // The change column comes between the name and the file count.
    const ProbedItem* change = first("+1.0 GiB");
    const ProbedItem* files = first("11 files");
    ASSERT_TRUE(change && files);
    EXPECT_LT(change->max.x, files->min.x);

    // The column sorts: a click gives the largest growth first, the next the
    // largest shrink; folders the comparison does not reach rank lowest.
    click("Change##sort");
    EXPECT_EQ(app().sort_column, SORT_CHANGE);
    frame();
    EXPECT_EQ(views.list.rows, (std::vector<std::size_t>{0, 1, 2}));
    click("Change  ↓##sort");
    frame();
    EXPECT_EQ(views.list.rows, (std::vector<std::size_t>{2, 1, 0}));
}

// A folder the saved report left under its folder map's cut was new or grew
// from at most that cut: the column says so, not "from" a size it never had.
TEST_F(CompareTest, TheChangeColumnSaysWhenTheEarlierSizeIsABound) {
    show(today());
    Comparison comparison;
    comparison.saved = std::make_shared<const SavedReport>(SavedReport{last_week(), false});
    comparison.file_text = "last-week.json";
    const FolderChange changes[] = {
        {"/home/video", {6 * GIB, 7 * GIB}, Presence::beyond_earlier_cut},
        {"/home/docs", {2 * GIB, GIB}, Presence::beyond_later_cut},
        {"/home/tiny", {0, 10}, Presence::added},
    };
    for (const FolderChange& change : changes) {
        comparison.changes.folders.push_back(change);
        comparison.folders.emplace(change.path.path(), change);
    }
    comparison.generation = app().report_generation;
    app().comparison = std::move(comparison);
    app().tab = Tab::Folders;
    EXPECT_TRUE(shows("from at most 6.0 GiB"));
    EXPECT_FALSE(shows("from 6.0 GiB"));
    EXPECT_TRUE(shows("from 2.0 GiB"));
    EXPECT_TRUE(shows("new"));
}

TEST_F(CompareTest, ANewFileOpensTheUsualFileMenu) {
    show(today());
    compare_with(save(last_week(), "last-week.json"));
    const ProbedItem* name = first("new.mov");
    ASSERT_NE(name, nullptr);
    click_at(centre(*name), 1);
    click("Add to selection");
    EXPECT_TRUE(app().selection.contains(fs::path("/home/video/new.mov")));
}

TEST_F(CompareTest, TheChangesFollowTheReportAndEndWithAnotherFolder) {
    show(today());
    compare_with(save(last_week(), "last-week.json"));
    EXPECT_TRUE(shows("+1.0 GiB new"));
    // A cleanup moved the new file away: the report changes, and so do the changes.
    ScanReport cleaned = today();
    cleaned.largest_files.pop_back();
    cleaned.totals.logical_bytes -= GIB;
    show(cleaned);
    // The worker compares again; meanwhile the card says so and shows none of the old changes.
    EXPECT_TRUE(shows("Comparing with the saved report…"));
    EXPECT_FALSE(shows("+1.0 GiB new"));
    settle();
    EXPECT_FALSE(shows("+1.0 GiB new"));
    EXPECT_TRUE(shows("−2.0 GiB in total · now 8.0 GiB · −48 files"));

    ScanReport other = today();
    other.root = "/srv";
    show(other);
    frame();
    EXPECT_FALSE(app().comparison);
}

// The comparison's worker hands back a result for the report it was given;
// the window shows it only if the report on show is still that one.
TEST_F(CompareTest, AResultForAnOlderReportIsNeverShown) {
    show(today());
    const fs::path saved = save(last_week(), "last-week.json");
    Sender<ComparisonResult> worker = hold_job(path_text(saved));
    EXPECT_TRUE(shows("Comparing with the saved report…"));
    EXPECT_TRUE(shows("compared with " + display_path_text(path_text(saved))));

    // A rescan finished meanwhile: the new file is gone from it.
    ScanReport rescanned = today();
    rescanned.largest_files.pop_back();
    show(rescanned);
    ASSERT_TRUE(worker.send(compare_with_saved(saved, today())));
    frame();
    // The old changes were not taken; the saved report is compared again.
    EXPECT_FALSE(app().shown_comparison());
    ASSERT_TRUE(app().compare_job);
    EXPECT_EQ(app().compare_job->generation, app().report_generation);
    settle();
    ASSERT_TRUE(app().shown_comparison());
    EXPECT_FALSE(shows("+1.0 GiB new"));
    EXPECT_TRUE(shows("Since 2026-12-09 14:03 UTC"));
}

TEST_F(CompareTest, ANewComparisonSupersedesTheRunningOne) {
    show(today());
    Sender<ComparisonResult> first = hold_job("first.json");
    const CancelFlag first_cancel = app().compare_job->cancel;
    const fs::path second = save(last_week(), "second.json");
    compare_with(second);
    EXPECT_TRUE(first_cancel.is_set());
    // The first worker's result finds nobody listening.
    EXPECT_FALSE(first.send(std::unexpected(std::string("the file ends early"))));
    ASSERT_TRUE(app().shown_comparison());
    EXPECT_EQ(app().comparison->file_text, path_text(second));
    EXPECT_FALSE(app().status_message);

    // The card's Close ends a comparison still being worked out too.
    Sender<ComparisonResult> third = hold_job("third.json");
    click("Close##comparison");
    EXPECT_FALSE(app().comparison);
    EXPECT_FALSE(app().compare_job);
    EXPECT_FALSE(third.send(std::unexpected(std::string("late"))));
}

TEST_F(CompareTest, TheWindowClosesWhileAComparisonRuns) {
    show(today());
    Sender<ComparisonResult> worker = hold_job("big.json");
    platform::FrameInput close;
    close.close_requested = true;
    EXPECT_FALSE(frame(close).cancel_close);
    // A comparison is no job that blocks a scan, and frames keep coming for its result.
    EXPECT_FALSE(app().busy());
    EXPECT_TRUE(enabled("Scan"));
    EXPECT_TRUE(frame().next_frame_after);
    app_.reset();
    EXPECT_FALSE(worker.send(std::unexpected(std::string("late"))));
}

TEST_F(CompareTest, AWorkerThatNeverStartsIsReportedOnce) {
    show(today());
    {
        testing::RefusedThreadStarts refused;
        compare_with(save(last_week(), "last-week.json"));
    }
    EXPECT_FALSE(app().comparison);
    EXPECT_EQ(app().status_message, "The comparison with the saved report stopped unexpectedly.");
    // A comparison that loses its worker on a later report ends.
    compare_with(save(last_week(), "last-week.json"));
    ASSERT_TRUE(app().shown_comparison());
    {
        testing::RefusedThreadStarts refused;
        show(today());
        settle();
    }
    EXPECT_FALSE(app().comparison);
    frame();
    EXPECT_FALSE(app().compare_job);
}

// A root whose name is not valid UTF-8 is saved as display text; the
// comparison pairs it with the scanned root by that text and keeps going
// over later reports.
TEST_F(CompareTest, ARootThatIsNotValidTextStaysCompared) {
    ScanReport odd = today();
    odd.root = "/home/r\xff";
    for (auto* list : {&odd.folder_map, &odd.folders}) {
        for (FolderEntry& folder : *list) folder.path = fs::path("/home/r\xff" + path_text(folder.path).substr(5));
    }
    for (FileEntry& entry : odd.largest_files) entry.path = fs::path("/home/r\xff" + path_text(entry.path).substr(5));
    show(odd);
    compare_with(save(odd, "odd.json"));
    ASSERT_TRUE(app().shown_comparison());
    EXPECT_TRUE(shows("No folder or large file changed."));
    show(odd);
    settle();
    ASSERT_TRUE(app().shown_comparison());
    EXPECT_TRUE(shows("No folder or large file changed."));
}

}  // namespace
}  // namespace tidewell
