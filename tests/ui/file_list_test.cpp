// The list tabs drawn headless: what a user clicks, what it queues, and
// what is enabled while jobs run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/text.hpp"
#include "core/texts.hpp"
#include "imgui_internal.h"
#include "platform/file_system.hpp"
#include "scanner/format_size.hpp"
#include "support/fixture.hpp"
#include "support/ui_harness.hpp"
#include "ui/text/format.hpp"
#include "ui/lists/list_view.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/window/views.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// The report is built up in the fixture and copied into the App by show(), so a test can change
// `report` and show it again as a new report.
class FileListTest : public testing::UiTest {
protected:
    FileListTest() {
        // Largest first as the scan records them: big.iso, locked.dll (protected), notes.txt.
        report.root = tree.root();
        // Table positions follow this order: 0 is big.iso, 1 is locked.dll (not recyclable) and 2
        // is notes.txt.
        report.largest_files = {entry("big.iso", 300, true), entry("sys/locked.dll", 200, false),
                                entry("docs/notes.txt", 100, true)};
        report.temporary_files = {entry("docs/notes.txt", 100, true)};
        report.folders = {FolderEntry{tree / "sys", 200, 1}, FolderEntry{tree / "docs", 100, 1}};
        report.totals.logical_bytes = 600;
        desktop.default_location = tree.root();
    }

    FileEntry entry(const std::string& relative, std::uint64_t bytes, bool can_recycle) {
        FileEntry e;
        e.path = tree / relative;
        e.bytes = bytes;
        e.modified = file_time_now();
        e.can_recycle = can_recycle;
        return e;
    }

    void show(Tab tab) {
        // The copy plus a new generation makes the App treat it as a new report.
        app().report = report;
        ++app().report_generation;
        app().tab = tab;
        frame();
    }

    const ProbedItem& item(const std::string& label) {
        frame();
        const ProbedItem* found = ItemProbe::find(label);
        // Throws so a missing label fails with its name rather than through a null pointer.
        if (found == nullptr) throw std::runtime_error("no item labelled " + label);
        return *found;
    }

    bool present(const std::string& label) {
        frame();
        return ItemProbe::find(label) != nullptr;
    }

    // A point on the row of table position `row` away from its controls (the
    // middle of the table's width, where the modified and size cells are).
    ImVec2 row_point(std::size_t row) {
        const ProbedItem& first = item("##select0");
        const ProbedItem& header = item("Size  ↓##sort");
        // The row pitch is a 46-pixel row plus the style's vertical item spacing.
        const float pitch = 46 + ImGui::GetStyle().ItemSpacing.y;
        // The point is 40 pixels left of the size header, on row `row`: row 2 lies two pitches
        // below the first check box's centre.
        return ImVec2(header.min.x - 40, centre(first).y + pitch * static_cast<float>(row));
    }

    // Mouse button 1 is the right button, which opens the row menu.
    void right_click_row(std::size_t row) { click_at(row_point(row), 1); }

    // A key press of one frame, with the modifiers held meanwhile.
    void press(ImGuiKey key, bool ctrl = false) {
        ImGuiIO& io = ImGui::GetIO();
        const int code = 400 + key;
        // The key is mapped to a code of its own in KeysDown, held down for one frame, then
        // released.
        io.KeyMap[key] = code;
        io.KeyCtrl = ctrl;
        io.KeysDown[code] = true;
        frame();
        io.KeysDown[code] = false;
        io.KeyCtrl = false;
        // Two frames after the release let the key's effect be drawn.
        frame();
        frame();
    }

    // The table position of the first row drawn.
    std::optional<int> first_drawn_row() {
        frame();
        std::optional<int> first;
        for (const auto& i : ItemProbe::items()) {
            if (!i.label.starts_with("##select")) continue;
            // The row number follows the 8 characters of "##select", so "##select12" gives 12.
            const int row = std::stoi(i.label.substr(8));
            // The smallest label is the first row drawn; with no check box drawn the result is
            // empty.
            if (!first || row < *first) first = row;
        }
        return first;
    }

    void wheel_at(ImVec2 point, float notches) {
        ImGuiIO& io = ImGui::GetIO();
        // The pointer is placed for a frame first, so the wheel goes to the window under it.
        io.MousePos = point;
        frame();
        io.MouseWheel = notches;
        frame();
        io.MouseWheel = 0;
        frame();
        frame();
    }

    void add_files(std::vector<FileEntry>& list, int count) {
        // Sizes fall as i rises, so the list is already largest first.
        for (int i = 0; i < count; ++i) list.push_back(entry("t/f" + std::to_string(i), 100000 - i, true));
    }

    testing::TempTree tree;
    ScanReport report;
};

TEST_F(FileListTest, HeadersSortAndShowTheDirection) {
    show(Tab::LargestFiles);
    EXPECT_TRUE(present("Size  ↓##sort"));
    EXPECT_TRUE(present("Name##sort"));
    EXPECT_TRUE(present("Modified##sort"));
    click("Size  ↓##sort");
    EXPECT_FALSE(app().sort_descending);
    EXPECT_TRUE(present("Size  ↑##sort"));
    // Ascending by size reverses the three rows.
    EXPECT_EQ(views.list.rows, (std::vector<std::size_t>{2, 1, 0}));
    // The whole header cell sorts, not only its label.
    const ProbedItem& name_header = item("Name##sort");
    // The header cell is more than 200 pixels wide, so a click at its centre lands away from the
    // label.
    EXPECT_GT(name_header.max.x - name_header.min.x, 200.0f);
    click("Name##sort");  // the name starts ascending, clicked in the cell's middle
    EXPECT_EQ(app().sort_column, SORT_NAME);
    EXPECT_FALSE(app().sort_descending);
    EXPECT_TRUE(present("Name  ↑##sort"));
    click("Modified##sort");  // the time starts descending
    EXPECT_EQ(app().sort_column, SORT_MODIFIED_OR_FILES);
    EXPECT_TRUE(app().sort_descending);

    // On the Folders tab the third column counts files instead of showing a time.
    app().tab = Tab::Folders;  // the third column counts files there
    EXPECT_TRUE(present("Files  ↓##sort"));
    EXPECT_FALSE(present("Modified  ↓##sort"));
    app().tab = Tab::TemporaryFiles;
    EXPECT_TRUE(present("Modified  ↓##sort"));
}

TEST_F(FileListTest, TheOnDiskColumnSortsAndMarksFilesWithOtherLinks) {
    show(Tab::LargestFiles);
    EXPECT_FALSE(present("On disk##sort")) << "no column where the scan did not read the space on disk";

    report.allocation_known = true;
    report.largest_files[0].allocated_bytes = 4096;   // big.iso
    report.largest_files[1].allocated_bytes = 12288;  // locked.dll
    // Four links means three other links, shown as "+3 links"; a file with one link gets no mark.
    report.largest_files[2].allocated_bytes = 8192;   // notes.txt, with three other links
    report.largest_files[2].links = 4;
    report.largest_files[1].links = 1;
    show(Tab::LargestFiles);
    EXPECT_TRUE(present(format_size(12288)));
    EXPECT_TRUE(present("+3 links"));
    EXPECT_FALSE(present("+0 links"));
    click("On disk##sort");  // the space starts descending
    EXPECT_EQ(app().sort_column, SORT_ON_DISK);
    EXPECT_TRUE(app().sort_descending);
    EXPECT_TRUE(present("On disk  ↓##sort"));
    // On disk, largest first: locked.dll 12288, notes.txt 8192, big.iso 4096.
    EXPECT_EQ(views.list.rows, (std::vector<std::size_t>{1, 2, 0}));
    // The link mark says why the space is shared.
    ImGui::GetIO().MousePos = centre(item("+3 links"));
    frame();
    frame();
    // ImGui names the first tooltip window "##Tooltip_00".
    const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    EXPECT_TRUE(tooltip != nullptr && tooltip->Active);
}

TEST_F(FileListTest, FoldersSwitchBetweenSizeAndSizeOnDiskForTheSession) {
    show(Tab::Folders);
    EXPECT_FALSE(present("Size on disk##basis"));

    report.allocation_known = true;
    report.folders[0].allocated_bytes = 8192;   // sys
    report.folders[1].allocated_bytes = 40960;  // docs: many small files
    report.totals.allocated_bytes = 49152;
    show(Tab::Folders);
    // By size sys (200) comes before docs (100); on disk docs (40960) comes before sys (8192),
    // which reverses the rows below.
    EXPECT_EQ(views.list.rows, (std::vector<std::size_t>{0, 1}));
    click("Size on disk##basis");
    EXPECT_TRUE(app().size_on_disk);
    EXPECT_TRUE(app().shows_size_on_disk());
    EXPECT_TRUE(present("On disk  ↓##sort"));
    EXPECT_EQ(views.list.rows, (std::vector<std::size_t>{1, 0}));
    EXPECT_TRUE(present(format_size(40960)));
    EXPECT_TRUE(present(std::string(tr(TextId::size_on_disk_hint))));
    EXPECT_EQ(app().shown_bytes(report.folders[1]), 40960u);
    EXPECT_EQ(app().shown_total_bytes(), 49152u);

    // A new report keeps the choice.
    show(Tab::Folders);
    EXPECT_TRUE(app().size_on_disk);
    EXPECT_EQ(views.list.rows, (std::vector<std::size_t>{1, 0}));
    click("Size##basis");
    EXPECT_FALSE(app().size_on_disk);
    EXPECT_TRUE(present("Size  ↓##sort"));
    EXPECT_EQ(views.list.rows, (std::vector<std::size_t>{0, 1}));
}

TEST_F(FileListTest, CheckBoxesAndMenusSelectOnlyRecyclableFiles) {
    show(Tab::LargestFiles);
    EXPECT_TRUE(present("##select0"));
    // locked.dll cannot be recycled, so its row has no check box.
    EXPECT_FALSE(present("##select1"));  // protected: a dash instead of a check box
    click("##select2");
    EXPECT_TRUE(app().selection.contains(tree / "docs/notes.txt"));
    // The same file is selected on the other list too.
    app().tab = Tab::TemporaryFiles;
    frame();
    EXPECT_TRUE(present("Review selected (1)"));
    app().tab = Tab::LargestFiles;

    // locked.dll's menu can reveal it but offers neither selection item.
    right_click_row(1);
    EXPECT_TRUE(present(std::string(tr(TextId::reveal_menu))));
    EXPECT_FALSE(present("Add to selection"));
    EXPECT_FALSE(present("Remove from selection"));
    // A click far from the menu closes it.
    click_at(ImVec2(1, 1));  // closes the menu

    right_click_row(2);
    click("Remove from selection");
    EXPECT_TRUE(app().selection.empty());
    right_click_row(0);
    click("Add to selection");
    EXPECT_TRUE(app().selection.contains(tree / "big.iso"));
    right_click_row(0);
    click("Scan containing folder");
    finish_scan();  // a scan this small may end within the click's frames
    ASSERT_TRUE(app().report);
    // The scan's root is the folder's canonical path.
    EXPECT_EQ(app().report->root, *platform::canonical_path(tree.root()));
}

// A file the scan could not prove unchanged cannot be recycled either, but
// its row says it changed, not that its location is protected.
TEST_F(FileListTest, AFileThatChangedAsItWasScannedSaysSoInsteadOfProtected) {
    // Not recyclable and unproven; at 50 bytes it sorts last, so it is table position 3.
    FileEntry changed = entry("moved.bin", 50, false);
    changed.unproven = true;
    report.largest_files.push_back(changed);
    show(Tab::LargestFiles);
    const std::string changed_text(tr(TextId::changed)), protected_text(tr(TextId::protected_row));
    EXPECT_FALSE(present("##select3"));

    right_click_row(3);
    EXPECT_TRUE(present(changed_text));
    EXPECT_FALSE(present(protected_text));
    EXPECT_FALSE(present("Add to selection"));
    click_at(ImVec2(1, 1));  // closes the menu

    right_click_row(1);  // locked.dll, protected
    EXPECT_TRUE(present(protected_text));
    EXPECT_FALSE(present(changed_text));
}

TEST_F(FileListTest, RowButtonsAndDoubleClick) {
    show(Tab::LargestFiles);
    click("Reveal");  // the last row's
    ASSERT_EQ(desktop.revealed.size(), 1u);
    EXPECT_EQ(desktop.revealed.back(), tree / "docs/notes.txt");
    click("Copy");
    EXPECT_EQ(app().notice->text, "Path copied to the clipboard.");
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), display_path(tree / "docs/notes.txt"));
    double_click_at(row_point(0));
    // A double click on the row reveals the file without touching its check box.
    ASSERT_EQ(desktop.revealed.size(), 2u);
    EXPECT_EQ(desktop.revealed.back(), tree / "big.iso");
    EXPECT_TRUE(app().selection.empty());  // the check box was not touched
}

TEST_F(FileListTest, SelectAllShownTakesTheShownRecyclableRows) {
    show(Tab::LargestFiles);
    // The needle in upper case with a trailing space still matches only notes.txt.
    views.list.filter_text = "NOTES ";
    click("Select all shown");
    EXPECT_EQ(app().selection.size(), 1u);
    EXPECT_TRUE(app().selection.contains(tree / "docs/notes.txt"));
    views.list.filter_text.clear();
    click("Select all shown");
    EXPECT_EQ(app().selection.size(), 2u);
    // With no filter all three rows are shown, but locked.dll is never selected.
    EXPECT_FALSE(app().selection.contains(tree / "sys/locked.dll"));

    app().tab = Tab::Folders;
    EXPECT_FALSE(present("Select all shown"));
}

TEST_F(FileListTest, WhatJobsDisable) {
    show(Tab::LargestFiles);
    app().selection.insert(tree / "big.iso");
    // A scan: selection still works, scanning elsewhere and the review do not.
    auto [scan_sender, scan_receiver] = make_channel<ScanMessage>();
    // A faked scan that never ends keeps the job running while the checks below run.
    app().scan_job = ScanJob{std::move(scan_receiver), ScanProgress{}, tree.root(), desktop.now, CancelFlag{}, false, false};
    EXPECT_TRUE(enabled("##select0"));
    EXPECT_TRUE(enabled("Select all shown"));
    EXPECT_TRUE(enabled("Clear selection"));
    EXPECT_FALSE(enabled("Review selected (1)"));
    right_click_row(0);
    EXPECT_FALSE(enabled("Scan containing folder"));
    // The selection can change during a scan; only the scan and review actions cannot.
    EXPECT_TRUE(enabled("Remove from selection"));
    click_at(ImVec2(1, 1));
    app().scan_job.reset();

    // A cleanup: the selection is frozen everywhere.
    auto [cleanup_sender, cleanup_receiver] = make_channel<RecycleOutcome>();
    // A faked cleanup job with no result yet.
    app().cleanup_job = CleanupJob{std::move(cleanup_receiver)};
    EXPECT_FALSE(enabled("##select0"));
    EXPECT_FALSE(enabled("Select all shown"));
    EXPECT_FALSE(enabled("Clear selection"));
    EXPECT_FALSE(enabled("Review selected (1)"));
    right_click_row(0);
    EXPECT_FALSE(enabled("Remove from selection"));
}

TEST_F(FileListTest, SelectionBarCountsAndOpensTheReview) {
    EXPECT_EQ(selected_files_text(1), "1 file selected");
    EXPECT_EQ(selected_files_text(2), "2 files selected");
    // Thousands are grouped with commas.
    EXPECT_EQ(selected_files_text(1234), "1,234 files selected");
    EXPECT_EQ(review_button_label(1234), "Review selected (1,234)");

    show(Tab::LargestFiles);
    EXPECT_FALSE(present("Clear selection"));  // no bar without a selection
    click("##select0");
    click("##select2");
    click("Review selected (2)");
    ASSERT_TRUE(app().review);
    ASSERT_EQ(app().review->size(), 2u);
    // The review lists big.iso first.
    EXPECT_EQ(app().review->front().path, tree / "big.iso");
    app().review.reset();
    click("Clear selection");
    EXPECT_TRUE(app().selection.empty());
}

TEST_F(FileListTest, FilterEditsShowInTheSameFrame) {
    show(Tab::LargestFiles);
    click("##filter");
    ImGui::GetIO().AddInputCharactersUTF8("notes");
    frame();
    EXPECT_EQ(views.list.filter_text, "notes");
    ASSERT_TRUE(views.list.key);
    // The list's key and rows follow the typing in the same frame.
    EXPECT_EQ(views.list.key->needle, "notes");
    EXPECT_EQ(views.list.rows, std::vector<std::size_t>{2});

    // Escape in the field empties it.
    ImGuiIO& io = ImGui::GetIO();
    // Escape is mapped to a code of its own for one frame while the field has focus.
    io.KeyMap[ImGuiKey_Escape] = 300;
    io.KeysDown[300] = true;
    frame();
    io.KeysDown[300] = false;
    EXPECT_EQ(views.list.filter_text, "");
    EXPECT_EQ(views.list.rows.size(), 3u);

    views.list.filter_text = "zzz";
    frame();
    EXPECT_TRUE(views.list.rows.empty());
    click("Clear");
    EXPECT_EQ(views.list.filter_text, "");
    EXPECT_EQ(views.list.rows.size(), 3u);

    // Ctrl+F puts the typing into the field.
    platform::FrameInput ctrl_f;
    ctrl_f.ctrl_f = true;
    // One frame for Ctrl+F to focus the field, and one more before the typing arrives.
    frame(ctrl_f);
    frame();
    io.AddInputCharactersUTF8("big");
    frame();
    EXPECT_EQ(views.list.filter_text, "big");
}

TEST_F(FileListTest, TenThousandRowsDrawOnlyWhatIsVisibleAndKeepTheirScroll) {
    report.temporary_files.clear();
    // Sizes 10000 down to 1, so index 9999 is the smallest file.
    for (int i = 0; i < 10000; ++i) report.temporary_files.push_back(entry("t/f" + std::to_string(i), 10000 - i, true));
    show(Tab::TemporaryFiles);
    const auto drawn_check_boxes = [&] {
        frame();
        int n = 0;
        for (const auto& i : ItemProbe::items()) n += i.label.starts_with("##select") ? 1 : 0;
        return n;
    };
    EXPECT_GT(drawn_check_boxes(), 3);
    // Between 4 and 39 check boxes are drawn out of 10000 rows.
    EXPECT_LT(drawn_check_boxes(), 40);

    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = centre(item("##select1"));
    io.MouseWheel = -20;
    frame();
    io.MouseWheel = 0;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(present("##select0"));
    const ProbedItem* kept = nullptr;
    for (const auto& i : ItemProbe::items()) if (i.label.starts_with("##select")) { kept = &i; break; }
    ASSERT_NE(kept, nullptr);
    const std::string first_shown = kept->label;
    // The same first label on the next frame shows the scroll position holds.
    EXPECT_TRUE(present(first_shown));  // the same rows frame after frame

    click("Size  ↓##sort");  // a new view starts at the top
    EXPECT_TRUE(present("##select0"));
    // Ascending, the 1-byte file at index 9999 comes first and the list starts at the top again.
    EXPECT_EQ(views.list.rows.front(), 9999u);
}

TEST_F(FileListTest, EmptyAndOutOfRangeRows) {
    report.largest_files.clear();
    show(Tab::LargestFiles);
    EXPECT_FALSE(present("##select0"));
    // Rows that no longer point into the list are skipped, not drawn.
    report.largest_files = {entry("a", 1, true)};
    show(Tab::LargestFiles);
    // Index 5 points past the one-file list and is skipped; index 0 at table position 1 is drawn
    // as "##select1", so labels number table positions, not file indexes.
    views.list.rows = {5, 0};
    EXPECT_FALSE(present("##select0"));
    EXPECT_TRUE(present("##select1"));
}

TEST_F(FileListTest, FolderRowsOpenRevealAndDrillDown) {
    // docs holds 50 bytes and sys 5, so docs is listed first.
    tree.file("docs/inner/deep.txt", 40);
    tree.file("docs/notes.txt", 10);
    tree.file("sys/locked.dll", 5);
    app().start_scan(tree.root(), false);
    finish_scan();
    app().tab = Tab::Folders;
    frame();
    // Largest first: docs, then sys. A point on each row away from its buttons.
    const auto row_points = [&] {
        frame();
        std::vector<ImVec2> rows;
        for (const auto& i : ItemProbe::items()) {
            // A point 300 pixels left of each row's Open button.
            if (i.label == "Open") rows.push_back(ImVec2(i.min.x - 300, centre(i).y));
        }
        return rows;
    };
    {
        auto [sender, receiver] = make_channel<ScanMessage>();
        app().scan_job = ScanJob{std::move(receiver), ScanProgress{}, tree.root(), desktop.now, CancelFlag{}, false, false};
        // During a scan, opening or scanning a folder is off, while revealing and copying still
        // work.
        EXPECT_FALSE(enabled("Open"));
        EXPECT_TRUE(enabled("Reveal"));
        // Right-clicks sys, the second row.
        click_at(row_points().at(1), 1);
        EXPECT_FALSE(enabled("Scan this folder"));
        click("Copy path");
        EXPECT_EQ(std::string(ImGui::GetClipboardText()), display_path(app().report->folders[1].path));
        app().scan_job.reset();
    }
    const std::vector<ImVec2> rows = row_points();
    ASSERT_EQ(rows.size(), 2u);
    click("Reveal");
    ASSERT_EQ(desktop.revealed.size(), 1u);
    // The Reveal that click() finds is the last row's, sys.
    EXPECT_EQ(desktop.revealed.back().filename(), "sys");

    // Opening a folder scans it; the tab stays and lists its subfolders.
    double_click_at(rows[0]);
    finish_scan();
    EXPECT_EQ(app().tab, Tab::Folders);
    EXPECT_EQ(app().report->root, *platform::canonical_path(tree / "docs"));
    ASSERT_EQ(app().report->folders.size(), 1u);
    EXPECT_EQ(app().report->folders[0].path.filename(), "inner");
}

TEST_F(FileListTest, OverviewCardsOpenTheRowMenus) {
    tree.file("docs/notes.txt", 10);
    app().start_scan(tree.root(), false);
    finish_scan();
    // notes.txt is the only file in the Overview's biggest files card.
    click_at(centre(item("notes.txt")), 1);  // in "Biggest files"
    click("Copy path");
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), display_path(app().report->largest_files[0].path));
    click_at(centre(item("notes.txt")), 1);
    click("Add to selection");
    EXPECT_EQ(app().selection.size(), 1u);
    click_at(centre(item("docs")), 1);  // in "Top folders"
    click("Scan this folder");
    finish_scan();
    EXPECT_EQ(app().report->root.filename(), "docs");
}

TEST_F(FileListTest, LongListsMoveByWheelAndPageKeys) {
    report.temporary_files.clear();
    add_files(report.temporary_files, 10000);
    show(Tab::TemporaryFiles);
    ASSERT_EQ(first_drawn_row(), 0);
    const float pitch = 46 + ImGui::GetStyle().ItemSpacing.y;

    wheel_at(centre(item("##select1")), -1);
    // One notch down from the top makes row 3 the first drawn.
    EXPECT_EQ(first_drawn_row(), 3) << "one notch moves three rows";
    wheel_at(centre(item("##select4")), 1);
    EXPECT_EQ(first_drawn_row(), 0);

    const ImGuiWindow* rows = nullptr;
    // The table's rows are drawn in a child window whose name contains "##rows".
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (std::string(window->Name).find("##rows") != std::string::npos) rows = window;
    }
    ASSERT_NE(rows, nullptr);
    // A page is the rows window's height less one row: a 500-pixel window at a 50-pixel pitch
    // moves 9 rows.
    const float page_rows = (rows->Size.y - pitch) / pitch;
    press(ImGuiKey_PageDown);
    const int after_page = first_drawn_row().value_or(-1);
    // Rows are compared to within one row, and two pages to within two.
    EXPECT_NEAR(after_page, page_rows, 1.0f);
    press(ImGuiKey_PageDown);
    EXPECT_NEAR(first_drawn_row().value_or(-1), 2 * page_rows, 2.0f);
    press(ImGuiKey_PageUp);
    // PageUp goes back exactly to where the first page stopped.
    EXPECT_EQ(first_drawn_row(), after_page);
    press(ImGuiKey_End);
    EXPECT_TRUE(present("##select9999"));
    press(ImGuiKey_Home);
    EXPECT_EQ(first_drawn_row(), 0);

    // While the filter field takes the keys, they stay there.
    click("##filter");
    press(ImGuiKey_End);
    EXPECT_EQ(first_drawn_row(), 0);
    EXPECT_FALSE(present("##select9999"));
}

TEST_F(FileListTest, RowMenuClosesOnEscapeAndMarksItsRow) {
    show(Tab::LargestFiles);
    const auto outlined = [&](std::size_t row) {
        frame();
        const ImVec2 point = row_point(row);
        for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            if (std::string(window->Name).find("##rows") == std::string::npos) continue;
            for (const ImDrawVert& v : window->DrawList->VtxBuffer) {
                // A teal vertex within 23 pixels, half a row, of the row's centre means that row
                // is outlined.
                if (v.col == palette::teal && std::abs(v.pos.y - point.y) < 23) return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(outlined(1));
    right_click_row(1);
    EXPECT_TRUE(present(tr(TextId::reveal_menu).data()));
    // The pointer leaves the row, yet the outline stays while the menu is open.
    ImGui::GetIO().MousePos = ImVec2(-1, -1);  // the pointer leaves the row: the mark stays
    EXPECT_TRUE(outlined(1));
    EXPECT_FALSE(outlined(0));
    press(ImGuiKey_Escape);
    EXPECT_FALSE(present(tr(TextId::reveal_menu).data()));
    EXPECT_FALSE(outlined(1));

    // The Overview's menus close the same way.
    app().tab = Tab::Overview;
    click_at(centre(item("notes.txt")), 1);
    EXPECT_TRUE(present("Copy path"));
    press(ImGuiKey_Escape);
    EXPECT_FALSE(present("Copy path"));
}

TEST_F(FileListTest, ShiftClickSelectsARangeAndCtrlASelectsAllShown) {
    report.largest_files.push_back(entry("e.bin", 50, true));
    report.largest_files.push_back(entry("f.bin", 40, true));
    show(Tab::LargestFiles);  // big.iso, locked.dll (protected), notes.txt, e.bin, f.bin
    const auto shift_click = [&](const std::string& label) {
        ImGui::GetIO().KeyShift = true;
        click(label);
        ImGui::GetIO().KeyShift = false;
    };
    click("##select0");
    // Positions 0 to 3 are selected except locked.dll: big.iso, notes.txt and e.bin, but not
    // f.bin.
    shift_click("##select3");
    EXPECT_EQ(app().selection.size(), 3u);
    EXPECT_TRUE(app().selection.contains(tree / "e.bin"));
    EXPECT_FALSE(app().selection.contains(tree / "sys/locked.dll"));
    EXPECT_FALSE(app().selection.contains(tree / "f.bin"));

    // The range runs in view order, from the last plain click.
    click("Clear selection");
    click("Size  ↓##sort");  // ascending: f.bin, e.bin, notes.txt, locked.dll, big.iso
    click("##select4");      // big.iso
    // Clicking twice leaves big.iso unselected, but it is still the anchor of the next
    // shift-click.
    click("##select4");      // and off again: still the anchor
    // Positions 1 to 4 in ascending order give e.bin, notes.txt and big.iso, skipping locked.dll;
    // f.bin at position 0 stays out.
    shift_click("##select1");
    EXPECT_EQ(app().selection.size(), 3u);
    EXPECT_TRUE(app().selection.contains(tree / "big.iso"));
    EXPECT_TRUE(app().selection.contains(tree / "docs/notes.txt"));
    EXPECT_TRUE(app().selection.contains(tree / "e.bin"));

    // Ctrl+A: the shown recyclable rows, only outside the filter field.
    click("Clear selection");
    click("##filter");
    // ".bin" shows e.bin and f.bin only.
    ImGui::GetIO().AddInputCharactersUTF8(".bin");
    frame();
    press(ImGuiKey_A, true);
    EXPECT_TRUE(app().selection.empty()) << "Ctrl+A in the field selects its text";
    click_at(ImVec2(1, 1));  // leaves the field
    press(ImGuiKey_A, true);
    // Outside the field, Ctrl+A selects the two shown .bin rows.
    EXPECT_EQ(app().selection.size(), 2u);
    EXPECT_TRUE(app().selection.contains(tree / "f.bin"));

    // The same rules as "Select all shown": nothing changes during a cleanup.
    auto [sender, receiver] = make_channel<RecycleOutcome>();
    app().cleanup_job = CleanupJob{std::move(receiver)};
    views.list.filter_text.clear();
    press(ImGuiKey_A, true);
    // During a cleanup neither Ctrl+A nor a range selection changes anything, so the count stays
    // at 2.
    app().apply(ui_action::SelectRange{tree / "big.iso", shown_rows(views.list)});
    EXPECT_EQ(app().selection.size(), 2u);
    app().cleanup_job.reset();
    app().tab = Tab::Folders;
    app().selection.clear();
    // The Folders tab lists no files, so Ctrl+A selects nothing.
    press(ImGuiKey_A, true);
    EXPECT_TRUE(app().selection.empty());
}

TEST_F(FileListTest, ReviewDialogDrawsOnlyTheRowsInView) {
    std::vector<FileEntry> files;
    add_files(files, 10000);
    fs::path deep = tree.root();
    for (int i = 0; i < 30; ++i) deep /= "a-long-folder-name-" + std::to_string(i);
    // A file under thirty long folder names is added as the last row.
    files.push_back(entry("x", 1, true));
    files.back().path = deep / "last.bin";
    app().review = files;
    // Only labels that start with the t/ folder's display path are counted as drawn rows.
    const std::string prefix = display_path(tree / "t");
    const auto drawn = [&] {
        frame();  // a dialog's first frame only measures it
        frame();
        std::vector<std::string> paths;
        for (const auto& i : ItemProbe::items()) {
            if (i.label.starts_with(prefix)) paths.push_back(i.label);
        }
        return paths;
    };
    const auto first = drawn();
    ASSERT_FALSE(first.empty());
    EXPECT_LT(first.size(), 12u);
    EXPECT_EQ(first.front(), display_path(tree / "t/f0"));

    const ProbedItem* row = ItemProbe::find(display_path(tree / "t/f1"));
    ASSERT_NE(row, nullptr);
    const ImVec2 row_at = centre(*row);
    wheel_at(row_at, -1);
    EXPECT_EQ(drawn().front(), display_path(tree / "t/f3"));
    // A huge wheel turn stops at the end of the list.
    wheel_at(row_at, -100000);
    const auto last = drawn();
    EXPECT_LT(last.size(), 12u);
    EXPECT_EQ(last.back(), display_path(tree / "t/f9999"));
    // The deep path at the end shows in two lines, its middle cut; whole on hover.
    const ProbedItem* cut = nullptr;
    for (const auto& i : ItemProbe::items()) {
        // The label ends with the separator and last.bin and contains an ellipsis, so its middle
        // was cut.
        if (i.label.ends_with(path_text(fs::path("x") / "last.bin").substr(1)) && i.label.find("…") != std::string::npos) {
            cut = &i;
        }
    }
    ASSERT_NE(cut, nullptr);
    // One line break means the path is shown on exactly two lines.
    EXPECT_EQ(std::count(cut->label.begin(), cut->label.end(), '\n'), 1);
    ImGui::GetIO().MousePos = centre(*cut);
    frame();
    frame();
    const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    EXPECT_TRUE(tooltip != nullptr && tooltip->Active);
}

}  // namespace
}  // namespace tidewell
