// Where the panels put things: the item probe reports the rectangles of
// buttons, texts and named card frames, and these tests check them at the
// window's smallest and initial sizes with a long location.
#include <gtest/gtest.h>

#include "core/texts.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/text.hpp"
#include "imgui_internal.h"
#include "support/ui_harness.hpp"
#include "ui/cleanup/cleanup_views.hpp"
#include "ui/text/format.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/lists/list_table.hpp"
#include "ui/widgets/style.hpp"
#include "ui/window/views.hpp"
#include "ui/widgets/widgets.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// Width by height in display units. Only the last entry is 900 high, so it is the only size where
// EveryPageFitsOrScrollsWithEveryBanner also checks that nothing scrolls.
const ImVec2 WINDOW_SIZES[] = {{950, 650}, {1200, 820}, {1280, 900}};
// Half a unit of slack in every position check, since the probe reports float rectangles.
constexpr float TOLERANCE = 0.5f;
// The separator as a one-character string, so expectations about cut paths ("…" followed by a
// separator) hold for both '/' and '\\' platforms.
const std::string SEPARATOR(1, static_cast<char>(fs::path::preferred_separator));

// Builds /home plus eight folders of 48 characters each, about 400 characters in all. The tests
// expect a path this long to wrap or be cut in every panel that shows it.
fs::path long_location() {
    fs::path path = fs::path("/") / "home";
    for (int i = 0; i < 8; ++i) path /= "a-rather-long-folder-name-for-the-layout-check-" + std::to_string(i);
    return path;
}

// Formats a rectangle as (x, y)–(x, y) for failure messages; std::to_string prints six decimals.
std::string describe(const ImVec2& min, const ImVec2& max) {
    return "(" + std::to_string(min.x) + ", " + std::to_string(min.y) + ")–(" + std::to_string(max.x) + ", " +
           std::to_string(max.y) + ")";
}

// True when the item lies inside the frame less `margin` on every side.
::testing::AssertionResult inside(const ProbedItem* item, const ProbedFrame* frame, float margin) {
    // A missing item or frame fails as "not drawn", so callers can pass ItemProbe lookups in
    // without checking them first.
    if (item == nullptr || frame == nullptr) return ::testing::AssertionFailure() << "not drawn";
    // Each side is loosened by TOLERANCE. For example, with frame min.x 100 and margin 18, the
    // item's min.x must be at least 117.5.
    const bool ok = item->min.x >= frame->min.x + margin - TOLERANCE && item->min.y >= frame->min.y + margin - TOLERANCE &&
                    item->max.x <= frame->max.x - margin + TOLERANCE && item->max.y <= frame->max.y - margin + TOLERANCE;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "'" << item->label << "' at " << describe(item->min, item->max)
                                         << " is not inside " << frame->name << " " << describe(frame->min, frame->max)
                                         << " less " << margin;
}

// Vertical midpoint of the item's rectangle; the caller must pass a non-null item.
float centre_y(const ProbedItem* item) { return (item->min.y + item->max.y) * 0.5f; }

// Fixture shared by every test below; gtest builds a fresh one per test, so the constructor's
// settings start each test anew.
class LayoutTest : public testing::UiTest {
protected:
    LayoutTest() {
        // Applies the widget style before any frame, so the measured margins and heights are the
        // styled ones.
        apply_style();
        // Every test starts with the long location as the default folder, unless it sets its own.
        desktop.default_location = long_location();
        // A single drive, so the side panel lists exactly one entry.
        desktop.drives = {DriveInfo{"Data", "/", 1000, 250}};
    }

    // Sets the display size in ImGui's IO; the next frame() lays out at the new size.
    static void resize(ImVec2 size) { ImGui::GetIO().DisplaySize = size; }

    // A scan job that lasts until the test drops the sender.
    Sender<ScanMessage> hold_scan(const fs::path& root) {
        // The receiver goes into the app's scan job and the sender goes back to the caller.
        // Callers keep it, as in `auto scan = ...`, for as long as the job should run.
        auto [sender, receiver] = make_channel<ScanMessage>();
        // The job gets the given root and the fake desktop's current time, and starts with empty
        // progress.
        app().scan_job = ScanJob{std::move(receiver), ScanProgress{}, root, desktop.now, CancelFlag{}, false, false};
        return std::move(sender);
    }

    // Puts the pointer on the item and draws a frame; true when a tooltip
    // was shown in it.
    bool hover_shows_tooltip(const std::string& label) {
        // A first frame, so the probe has the item's current rectangle before the pointer moves.
        frame();
        const ProbedItem* item = ItemProbe::find(label);
        // Reports a missing item as a failure, then returns false so the caller's expectation also
        // fails.
        EXPECT_NE(item, nullptr) << label;
        if (item == nullptr) return false;
        // Points at the centre of the item.
        ImGui::GetIO().MousePos = ImVec2((item->min.x + item->max.x) * 0.5f, centre_y(item));
        // The second frame is the one where the hover and any tooltip are drawn.
        frame();
        // Moves the pointer outside the display, so frames drawn later by the caller are not
        // hovered.
        ImGui::GetIO().MousePos = ImVec2(-1, -1);
        // ImGui names its first tooltip window "##Tooltip_00". A window is Active only if it was
        // drawn in the last frame, so a tooltip left from an earlier frame does not count.
        const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
        return tooltip != nullptr && tooltip->Active;
    }

    // Every banner and card the page can show above its content at once.
    Sender<ScanMessage> show_every_banner() {
        app().status_message = "Couldn't open the Recycle Bin: no method available";
        RecycleOutcome outcome;
        // One moved file and six failures, so the cleanup result card has both a success part and
        // a list of failures to show.
        outcome.moved = {"/r/moved.bin"};
        outcome.moved_bytes = 10;
        for (int i = 0; i < 6; ++i) {
            outcome.failures.push_back(RecycleFailure{"/r/locked-" + std::to_string(i), "The file is in use."});
        }
        app().cleanup_result = outcome;
        // The held scan adds the progress card; the caller must keep the returned sender or the
        // scan ends.
        return hold_scan(long_location());
    }

    // Starts from small_report and adds `files` recyclable entries to both the largest and the
    // temporary lists. Their sizes count down from 1000, so for 40 files they run from 1000 to 961
    // bytes.
    static ScanReport report_with_files(int files) {
        ScanReport report = small_report(false);
        for (int i = 0; i < files; ++i) {
            FileEntry file;
            // Each name is distinct and contains "file", so filters and probe lookups can tell the
            // rows apart.
            file.path = fs::path("/r/many") / ("file-" + std::to_string(i) + ".bin");
            file.bytes = static_cast<std::uint64_t>(1000 - i);
            file.can_recycle = true;
            report.largest_files.push_back(file);
            report.temporary_files.push_back(file);
        }
        return report;
    }

    // The scrolling page to the right of the side panel; it is null until a frame has drawn it.
    static ImGuiWindow* page() { return ImGui::FindWindowByName("##result_page"); }

    // The list table's scrolling rows, or the Overview's scroll area.
    static ImGuiWindow* page_area(const char* id) {
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            // ImGui builds a child window's name from its parent's name and the child's id, so a
            // substring search for the id finds the child. Active leaves out children that were
            // not drawn in the last frame.
            if (window->ParentWindow == page() && window->Active && std::string(window->Name).find(id) != std::string::npos) {
                return window;
            }
        }
        return nullptr;
    }

    // Turns the wheel over the page's top margin, outside any inner scroll area.
    void wheel_over_page(float notches) {
        // Draws a frame first, so the page exists at its current size before the wheel is turned.
        frame();
        ImGuiIO& io = ImGui::GetIO();
        // Points just right of the side panel, 10 units from the top.
        io.MousePos = ImVec2(SIDE_PANEL_WIDTH + 10, 10);
        // Negative notches scroll down and positive ones scroll up; ±100 goes far past either end.
        io.MouseWheel = notches;
        frame();
        // Clears the wheel after its frame, so the scroll is applied only once.
        io.MouseWheel = 0;
        io.MousePos = ImVec2(-1, -1);
        // Two further frames let the new scroll position reach the drawn layout before the caller
        // reads any rectangle.
        frame();
        frame();
    }

    // Three folders and three files of 300, 200 and 100 bytes (400 − 100·i for i = 1..3). The
    // totals give 3 items and 600 bytes, the sum of the three.
    static ScanReport small_report(bool with_skipped) {
        ScanReport report;
        report.root = long_location();
        // One skipped item when asked for; CardsEndOneMarginBelowTheirLastItem uses this to make
        // the summary show its footnote.
        report.totals = ScanProgress{"", 3, 600, with_skipped ? 1u : 0u};
        for (int i = 1; i <= 3; ++i) {
            const std::uint64_t bytes = static_cast<std::uint64_t>(400 - 100 * i);
            report.folders.push_back(FolderEntry{fs::path("/r") / ("folder-" + std::to_string(i)), bytes, 1});
            FileEntry file;
            file.path = fs::path("/r") / ("file-" + std::to_string(i) + ".bin");
            file.bytes = bytes;
            report.largest_files.push_back(file);
        }
        return report;
    }
};

TEST_F(LayoutTest, EmptyStateButtonsWrapInsideTheirCard) {
    // The expected label carries the whole path text, so the button is found by its full label
    // even when it is drawn shortened.
    const std::string scan_label = "Scan " + path_text(long_location());
    for (const ImVec2 size : WINDOW_SIZES) {
        SCOPED_TRACE(std::to_string(size.x) + " wide");
        resize(size);
        frame();
        // The empty-state card is drawn only while there is no report, which is the case for a
        // fresh fixture.
        const ProbedFrame* card = ItemProbe::find_frame("empty_state");
        for (const std::string& label : {scan_label, std::string("Choose folder…##empty"),
                                         std::string("Quick scan temp files##empty")}) {
            const ProbedItem* button = ItemProbe::find(label);
            ASSERT_NE(button, nullptr) << label;
            EXPECT_FALSE(button->disabled) << label;
            // 18 is the card's inner margin; a button wrapped onto a new line must still keep it.
            EXPECT_TRUE(inside(button, card, 18));
        }
    }
    // The cut button still scans the whole path it names.
    click(scan_label);
    // The message names the full, uncut path, which shows the click scanned the real location and
    // not the shortened label text.
    EXPECT_EQ(app().status_message, path_text(long_location()) + " is not an accessible folder.");
}

TEST_F(LayoutTest, BannersKeepTheirMarginsAroundTextAndButton) {
    // The opening plus 40 repeats comes to about 870 characters, enough to wrap over several lines
    // at every width.
    const std::string long_message = [] {
        std::string text = "Couldn't open the Recycle Bin:";
        for (int i = 0; i < 40; ++i) text += " something went wrong";
        return text;
    }();
    for (const ImVec2 size : WINDOW_SIZES) {
        SCOPED_TRACE(std::to_string(size.x) + " wide");
        resize(size);
        for (const std::string& message : {std::string("No dialog program was found."), long_message}) {
            // Traces the message length, which is enough to tell the short case from the long one.
            SCOPED_TRACE(message.size());
            app().status_message = message;
            // A notice is shown at the same time, so its own margins and its place below the
            // banner are checked alongside.
            app().notice = Notice{"Path copied to the clipboard.", desktop.now};
            frame();
            const ProbedFrame* banner = ItemProbe::find_frame("status_banner");
            const ProbedItem* dismiss = ItemProbe::find("Dismiss");
            const ProbedItem* text = ItemProbe::find(message);
            // All three must be drawn before any offset is computed from them.
            ASSERT_TRUE(banner && dismiss && text);
            // 10 above and below the taller of text and button, 14 at the sides.
            const float row_top = std::min(text->min.y, dismiss->min.y);
            const float row_bottom = std::max(text->max.y, dismiss->max.y);
            EXPECT_NEAR(row_top - banner->min.y, 10, TOLERANCE);
            EXPECT_NEAR(banner->max.y - row_bottom, 10, TOLERANCE);
            EXPECT_NEAR(text->min.x - banner->min.x, 14, TOLERANCE);
            EXPECT_NEAR(banner->max.x - dismiss->max.x, 14, TOLERANCE);
            // Text and button share a centre line within one unit, whichever of the two is taller.
            EXPECT_NEAR(centre_y(text), centre_y(dismiss), 1.0f);
            // The long text wraps before the button instead of running under it.
            EXPECT_LT(text->max.x, dismiss->min.x);

            const ProbedFrame* notice = ItemProbe::find_frame("notice");
            const ProbedItem* notice_text = ItemProbe::find("Path copied to the clipboard.");
            ASSERT_TRUE(notice && notice_text);
            EXPECT_NEAR(notice_text->min.y - notice->min.y, 10, TOLERANCE);
            EXPECT_NEAR(notice->max.y - notice_text->max.y, 10, TOLERANCE);
            EXPECT_LT(banner->max.y, notice->min.y);  // the message above the notice
        }
    }
}

TEST_F(LayoutTest, ProgressCardKeepsItsTextColumnBeforeTheRightBlock) {
    // The sender stays alive through every size, so the progress card is shown throughout.
    auto scan = hold_scan(long_location());
    for (const ImVec2 size : WINDOW_SIZES) {
        SCOPED_TRACE(std::to_string(size.x) + " wide");
        resize(size);
        frame();  // before the first progress message the current path is empty
        // Sends one progress update whose current path is a file below the long location.
        scan.send(ScanMessage{ScanMessage::Progress{ScanProgress{path_text(long_location() / "deeper" / "x.bin"), 1, 2, 0}}});
        frame();
        const ProbedFrame* card = ItemProbe::find_frame("progress");
        const ProbedItem* stop = ItemProbe::find("Stop");
        // Nothing here moves desktop.now after the job was given it as its start time, so the
        // elapsed time reads "0s".
        const ProbedItem* seconds = ItemProbe::find("0s");
        const ProbedItem* current = ItemProbe::find(path_text(long_location() / "deeper" / "x.bin"));
        const ProbedItem* root = nullptr;  // cut in the middle: its start, "…" and its last folder
        // Looks for the cut root label: it starts with /home, contains "…" plus a separator, ends
        // with the last folder's name, and lies vertically inside the card. If several match, the
        // last one wins.
        for (const ProbedItem& item : ItemProbe::items()) {
            if (card && item.label.starts_with(path_text(fs::path("/home"))) && item.label.find("…" + SEPARATOR) != std::string::npos &&
                item.label.ends_with(SEPARATOR + long_location().filename().string()) &&
                item.min.y > card->min.y && item.max.y < card->max.y) {
                root = &item;
            }
        }
        ASSERT_TRUE(card && stop && seconds && root && current);
        // The cut root takes at most two lines.
        EXPECT_LE(root->max.y - root->min.y, 2 * ImGui::GetTextLineHeight() + TOLERANCE);
        EXPECT_TRUE(inside(stop, card, 18));
        // Stop sits exactly one margin (18) from the card's right edge.
        EXPECT_NEAR(card->max.x - stop->max.x, 18, TOLERANCE);
        EXPECT_LT(seconds->max.x, stop->min.x);
        // The root's text column ends at least 12 before the elapsed time, the left edge of the
        // right-hand block.
        EXPECT_LE(root->max.x, seconds->min.x - 12 + TOLERANCE);  // wraps before the block
        EXPECT_TRUE(inside(current, card, 18));                   // one line, cut
        // The current path is a single line high, so it is cut rather than wrapped.
        EXPECT_NEAR(current->max.y - current->min.y, ImGui::GetTextLineHeight(), 1.0f);
    }
}

TEST_F(LayoutTest, CardsEndOneMarginBelowTheirLastItem) {
    // The summary card ends differently with and without the skipped-items footnote; both endings
    // are checked.
    for (const bool skipped : {false, true}) {
        SCOPED_TRACE(skipped ? "with footnote" : "without footnote");
        app().report = small_report(skipped);
        frame();
        const ProbedFrame* summary = ItemProbe::find_frame("summary");
        // With one skipped item the footnote is the summary's last item; without it, the last item
        // is the "0.0 s" duration.
        const ProbedItem* last = skipped ? ItemProbe::find(std::string(*skipped_footnote(1))) : ItemProbe::find("0.0 s");
        ASSERT_TRUE(summary && last);
        // The card ends one margin, 18, below whichever item is last.
        EXPECT_NEAR(summary->max.y - last->max.y, 18, TOLERANCE);

        const ProbedFrame* files = ItemProbe::find_frame("biggest_files");
        const ProbedItem* reveal = ItemProbe::find("Reveal");  // the last row's
        ASSERT_TRUE(files && reveal);
        EXPECT_NEAR(files->max.y - reveal->max.y, 18, TOLERANCE);
        // Reveal is also right-aligned at the card's inner margin.
        EXPECT_NEAR(files->max.x - reveal->max.x, 18, TOLERANCE);
        const ProbedItem* view_all = ItemProbe::find("View all##folders");
        // The folders card's "View all" button must lie fully inside its own card.
        EXPECT_TRUE(inside(view_all, ItemProbe::find_frame("top_folders"), 18));
    }
}

// However the content left the cursor, the frame ends one margin below the
// lowest item, and a space asked for at the end is kept.
TEST_F(LayoutTest, CardFrameEndsAtTheLowestItem) {
    // One way of leaving the cursor after the card's content. `extra` is the space expected below
    // the text beyond the 18 margin.
    struct Ending {
        const char* name;
        // A plain function pointer; the captureless lambdas below convert to it.
        void (*finish)(const FontSet&);
        float extra;
    };
    const Ending endings[] = {
        {"after an item", [](const FontSet&) {}, 0},
        {"cursor set to the next line by hand", [](const FontSet&) { ImGui::SetCursorPosY(ImGui::GetCursorPosY()); }, 0},
        {"a shorter item placed last beside the text",
         [](const FontSet& fonts) {
             ImGui::SameLine();
             // Moves the cursor back up one line, so the smaller 12-size text sits beside the
             // second line and the last item placed is not the lowest.
             ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetTextLineHeight());
             widgets::text(fonts, "short", 12, FontFamily::proportional, palette::muted);
         },
         0},
        {"space asked for at the end", [](const FontSet&) { widgets::vertical_space(12); }, 12 + 8},
    };
    // A default FontSet for the text widgets in this test.
    const FontSet fonts;
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        // Clears the probe, so the lookups below see only this loop's frame.
        ItemProbe::clear();
        // This test drives an ImGui frame itself instead of calling frame(), drawing one bare 400
        // × 400 window with only the card in it.
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 400));
        ImGui::Begin("##cards", nullptr, ImGuiWindowFlags_NoDecoration);
        {
            // The inner braces end the card's scope before ImGui::End, so whatever the Card does
            // on destruction happens inside the window and after the ending has run.
            widgets::Card card(widgets::surface_card(18), 300, "card");
            widgets::text(fonts, "first line\nsecond line", 14, FontFamily::proportional, palette::ink);
            ending.finish(fonts);
        }
        ImGui::End();
        // Render closes the frame that NewFrame opened, so the next loop pass can start a new one.
        ImGui::Render();
        const ProbedFrame* card = ItemProbe::find_frame("card");
        const ProbedItem* text = ItemProbe::find("first line\nsecond line");
        ASSERT_TRUE(card && text);
        // The top margin is the 18 given to surface_card.
        EXPECT_NEAR(text->min.y - card->min.y, 18, TOLERANCE);
        EXPECT_NEAR(card->max.y - text->max.y, 18 + ending.extra, TOLERANCE);
    }
}

TEST_F(LayoutTest, CentralAreaMarginsAndTheToolbarRow) {
    for (const ImVec2 size : WINDOW_SIZES) {
        SCOPED_TRACE(std::to_string(size.x) + " wide");
        resize(size);
        // A short location first, so the toolbar fits on one row for the centring check.
        desktop.default_location = "/data";
        // Resetting the app makes it pick up the new default location.
        app_.reset();
        frame();
        const ProbedItem* title = ItemProbe::find("Overview");
        ASSERT_NE(title, nullptr);
        // The title starts 34 to the right of the side panel and 28 from the top.
        EXPECT_NEAR(title->min.x, SIDE_PANEL_WIDTH + 34, TOLERANCE);
        EXPECT_NEAR(title->min.y, 28, TOLERANCE);
        // The Overview's scroll area ends 20 above the window's bottom.
        const ImGuiWindow* page = ImGui::FindWindowByName("##result_page");
        ASSERT_NE(page, nullptr);
        const ImGuiWindow* overview = nullptr;
        // Takes the last active child of the page in window order; unlike page_area, it does not
        // filter by name.
        for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            if (window->ParentWindow == page && window->Active) overview = window;
        }
        ASSERT_NE(overview, nullptr);
        // 20 is the page's bottom margin.
        EXPECT_NEAR(overview->Pos.y + overview->Size.y, size.y - 20, TOLERANCE);

        // The location box sits centred on the row of buttons.
        const ProbedFrame* box = ItemProbe::find_frame("location_box");
        const ProbedItem* scan = ItemProbe::find("Scan");
        ASSERT_TRUE(box && scan);
        // The location box's vertical centre matches the Scan button's.
        EXPECT_NEAR((box->min.y + box->max.y) * 0.5f, centre_y(scan), TOLERANCE);

        // With a long location the toolbar wraps and nothing passes the right margin.
        desktop.default_location = long_location();
        app_.reset();
        frame();
        // Each toolbar button must end inside the 34-unit right margin, even when the long
        // location has wrapped the row.
        for (const char* label : {"Scan", "Choose folder…", "↑ Parent", "Quick scan temp files", "Refresh drives",
                                  "Export JSON…"}) {
            const ProbedItem* button = ItemProbe::find(label);
            ASSERT_NE(button, nullptr) << label;
            EXPECT_LE(button->max.x, size.x - 34 + TOLERANCE) << label;
        }
        ASSERT_NE(ItemProbe::find_frame("location_box"), nullptr);
        EXPECT_LE(ItemProbe::find_frame("location_box")->max.x, size.x - 34 + TOLERANCE);
    }
}

// The vertices of `color` that a window draws inside their clip rectangles.
std::vector<ImVec2> visible_vertices(const ImGuiWindow* window, ImU32 color) {
    // Walks each draw command's indices, not the raw vertex buffer, so every vertex can be checked
    // against the clip rectangle of the command that drew it.
    std::vector<ImVec2> found;
    const ImDrawList& draw = *window->DrawList;
    unsigned offset = 0;
    for (const ImDrawCmd& command : draw.CmdBuffer) {
        for (unsigned i = 0; i < command.ElemCount; ++i) {
            // The indices of successive commands follow each other, so the running offset plus i
            // is this command's i-th index. A vertex shared by several triangles is added once per
            // use; callers only test whether any vertex matches.
            const ImDrawVert& vertex = draw.VtxBuffer[draw.IdxBuffer[static_cast<int>(offset + i)]];
            const ImVec4& clip = command.ClipRect;
            // Matches the exact colour, and allows half a unit beyond the clip rectangle on every
            // side.
            if (vertex.col == color && vertex.pos.x >= clip.x - 0.5f && vertex.pos.x <= clip.z + 0.5f &&
                vertex.pos.y >= clip.y - 0.5f && vertex.pos.y <= clip.w + 0.5f) {
                found.push_back(vertex.pos);
            }
        }
        offset += command.ElemCount;
    }
    return found;
}

TEST_F(LayoutTest, SidePanelSeparatorIsDrawnWhereItShows) {
    frame();
    const ImGuiWindow* panel = ImGui::FindWindowByName("##side_panel");
    ASSERT_NE(panel, nullptr);
    // The separator runs along the panel's right edge, half a unit in from it.
    const float line_x = SIDE_PANEL_WIDTH - 0.5f;
    bool visible = false;
    for (const ImVec2& vertex : visible_vertices(panel, palette::hairline)) {
        // A vertex within 1.5 of that line counts, which allows for vertices on either side of a
        // line with some thickness.
        if (std::abs(vertex.x - line_x) <= 1.5f) visible = true;
    }
    EXPECT_TRUE(visible) << "no separator vertex inside its clip rectangle";
}

// The bar's border shows on all four sides, from end to end.
TEST_F(LayoutTest, SelectionBarBorderRunsAroundTheBar) {
    // Six largest files (three base, three added), with the last one selected, so the selection
    // bar is drawn on the Largest files tab.
    app().report = report_with_files(3);
    app().tab = Tab::LargestFiles;
    app().selection.insert(app().report->largest_files.back().path);
    for (const ImVec2 size : WINDOW_SIZES) {
        SCOPED_TRACE(std::to_string(size.x) + " wide");
        resize(size);
        frame();
        const ImGuiWindow* bar = ImGui::FindWindowByName("##selection_bar");
        ASSERT_NE(bar, nullptr);
        const std::vector<ImVec2> border = visible_vertices(bar, palette::hairline);
        // True when any border vertex satisfies the given corner test.
        const auto reaches = [&](auto at_corner) { return std::any_of(border.begin(), border.end(), at_corner); };
        const float left = bar->Pos.x, right = bar->Pos.x + bar->Size.x;
        const float top = bar->Pos.y, bottom = bar->Pos.y + bar->Size.y;
        // The line's inner edge lies within 2 units of the bar's edges.
        EXPECT_TRUE(reaches([&](ImVec2 v) { return v.x <= left + 2.5f && v.y <= top + 2.5f; }));
        EXPECT_TRUE(reaches([&](ImVec2 v) { return v.x >= right - 2.5f && v.y <= top + 2.5f; }));
        EXPECT_TRUE(reaches([&](ImVec2 v) { return v.x <= left + 2.5f && v.y >= bottom - 2.5f; }));
        EXPECT_TRUE(reaches([&](ImVec2 v) { return v.x >= right - 2.5f && v.y >= bottom - 2.5f; }));
    }
}

// Filled buttons darken on hover and keep an outline of their own colour.
TEST_F(LayoutTest, FilledButtonsDarkenOnHover) {
    app().report = report_with_files(3);
    // Reviewing a single file opens the dialog whose move button is labelled for one file.
    app().review = std::vector<FileEntry>{app().report->largest_files.front()};
    const std::string label = move_button_label(1);
    // The colours drawn over the button once the dialog has settled (it
    // learns its list's height in its first frames).
    const auto colors_over_button = [&](bool hovered) {
        for (int i = 0; i < 3; ++i) frame();
        const ProbedItem* button = ItemProbe::find(label);
        EXPECT_NE(button, nullptr);
        std::vector<ImU32> colors;
        if (button == nullptr) return colors;
        const ImVec2 min = button->min, max = button->max;
        // Points at the button's centre for the hovered case; otherwise moves the pointer outside
        // the display.
        ImGui::GetIO().MousePos = hovered ? ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f) : ImVec2(-1, -1);
        frame();
        frame();
        // The button must not have moved during the extra frames, so the colours collected below
        // belong to the same rectangle.
        EXPECT_EQ(ItemProbe::find(label)->min.y, min.y);
        for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            if (!window->Active) continue;
            // Gathers the colour of every vertex inside the button's rectangle across all active
            // windows, whichever window draws it.
            for (const ImDrawVert& v : window->DrawList->VtxBuffer) {
                if (v.pos.x >= min.x && v.pos.x <= max.x && v.pos.y >= min.y && v.pos.y <= max.y) colors.push_back(v.col);
            }
        }
        return colors;
    };
    const auto has = [](const std::vector<ImU32>& colors, ImU32 c) {
        return std::find(colors.begin(), colors.end(), c) != colors.end();
    };
    const auto resting = colors_over_button(false);
    // At rest the button draws its danger colour and not the darker one.
    EXPECT_TRUE(has(resting, palette::danger));
    EXPECT_FALSE(has(resting, palette::danger_dark));
    const auto hovered = colors_over_button(true);
    EXPECT_TRUE(has(hovered, palette::danger_dark));
    // Hovered, it draws the darker danger colour, and teal does not appear over it.
    EXPECT_FALSE(has(hovered, palette::teal));
}

TEST_F(LayoutTest, DisabledButtonsShowNoHoverTextUnlessMeantTo) {
    app().report = small_report(false);  // no empty-state card with its own "Choose folder…"
    // With no scan running, the toolbar's Choose folder button shows its tooltip.
    EXPECT_TRUE(hover_shows_tooltip("Choose folder…"));
    // The held scan disables the toolbar for the rest of the test, because `scan` lives until the
    // test ends.
    auto scan = hold_scan("/data");
    EXPECT_FALSE(hover_shows_tooltip("Choose folder…"));
    EXPECT_FALSE(hover_shows_tooltip("Scan"));

    // The review button explains itself while it waits.
    app().report->largest_files[0].can_recycle = true;
    app().selection.insert(app().report->largest_files[0].path);
    EXPECT_TRUE(hover_shows_tooltip(review_button_label(1)));
}

// At every size, with every banner shown, the page's parts stay reachable:
// the table or the Overview keeps a usable height and the page scrolls to
// them; without banners at a roomy size nothing scrolls and the table fills
// the page down to its bottom margin.
TEST_F(LayoutTest, EveryPageFitsOrScrollsWithEveryBanner) {
    // MIN_BODY_ROWS rows, each ROW_HEIGHT plus an 8 gap, minus the gap after the last row. For
    // example, 5 rows of 30 would give 5 × 38 − 8 = 182.
    const float min_rows = list_table::MIN_BODY_ROWS * (list_table::ROW_HEIGHT + 8) - 8;
    struct Page {
        Tab tab;
        const char* title;
        const char* area;
        float min_height;
    };
    // The three list tabs share the "##rows" child and the smallest table height; the Overview's
    // scroll area must keep at least 200.
    const Page pages[] = {{Tab::LargestFiles, "Largest files", "##rows", min_rows},
                          {Tab::TemporaryFiles, "Temporary files", "##rows", min_rows},
                          {Tab::Folders, "Folders", "##rows", min_rows},
                          {Tab::Overview, "Overview", "##overview", 200}};
    for (const ImVec2 size : WINDOW_SIZES) {
        for (const Page& p : pages) {
            SCOPED_TRACE(std::to_string(size.x) + " wide, " + p.title);
            resize(size);
            // A fresh app for each case, so the banners from the previous case are gone.
            app_.reset();
            app().report = report_with_files(40);
            app().tab = p.tab;
            // Two frames, so child sizes that depend on the previous frame have settled.
            frame();
            frame();
            ASSERT_NE(page_area(p.area), nullptr);
            if (size.y >= 900) {
                EXPECT_EQ(page()->ScrollMax.y, 0);
                // List tables end 30 above the bottom (the 20 margin plus 10); the Overview ends
                // at the 20 margin.
                EXPECT_NEAR(page_area(p.area)->Rect().Max.y, size.y - 20 - (p.tab == Tab::Overview ? 0 : 10), 1.0f);
            }

            // The returned sender keeps the progress card up until this loop pass ends.
            auto scan = show_every_banner();
            frame();
            frame();
            const ImGuiWindow* area = page_area(p.area);
            ASSERT_NE(area, nullptr);
            // With every banner shown, the area still keeps its minimum height and pushes the page
            // to scroll instead of shrinking.
            EXPECT_GE(area->Size.y, p.min_height - TOLERANCE);
            // Scrolls the page all the way down, so the area's end must come into view above the
            // bottom margin.
            wheel_over_page(-100);
            area = page_area(p.area);
            EXPECT_LE(area->Rect().Max.y, size.y - 20 + TOLERANCE) << "the page does not scroll to its end";
            EXPECT_GE(area->Rect().Min.y, 0);
            // Back at the top, the page's scroll is zero and the banner's Dismiss is drawn again.
            wheel_over_page(100);
            EXPECT_EQ(page()->Scroll.y, 0);
            EXPECT_NE(ItemProbe::find("Dismiss"), nullptr);
        }
    }
}

TEST_F(LayoutTest, LongRootStaysAFewLinesCutInTheMiddle) {
    fs::path root = fs::path("/") / "home";
    // Twenty long folder names, each starting with multi-byte characters, then a final short
    // folder.
    for (int i = 0; i < 20; ++i) root /= "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0-folder-with-a-long-name-" + std::to_string(i);
    root /= "final-folder";
    desktop.default_location = root;
    for (const ImVec2 size : WINDOW_SIZES) {
        SCOPED_TRACE(std::to_string(size.x) + " wide");
        resize(size);
        app_.reset();
        frame();
        const ProbedItem* location = nullptr;
        for (const ProbedItem& item : ItemProbe::items()) {
            // The location label is the one starting with /home that contains a line break; if
            // several match, the last one is taken.
            if (item.label.starts_with(path_text(fs::path("/home"))) && item.label.find("\n") != std::string::npos) location = &item;
        }
        ASSERT_NE(location, nullptr);
        // Three lines at most, however long the path is.
        EXPECT_LE(location->max.y - location->min.y, 3 * ImGui::GetTextLineHeight() + TOLERANCE);
        // It ends at least 16 inside the side panel's width.
        EXPECT_LE(location->max.x, SIDE_PANEL_WIDTH - 16 + TOLERANCE);
        // The middle is cut and the end is kept as "…", a separator and the last folder.
        EXPECT_TRUE(location->label.ends_with("…" + SEPARATOR + "final-folder")) << location->label;
        const ProbedItem* recycle_bin = ItemProbe::find(tr(TextId::open_bin).data());
        ASSERT_NE(recycle_bin, nullptr);
        // The recycle-bin entry stays on screen, 24 above the window's bottom, despite the tall
        // location text.
        EXPECT_LE(recycle_bin->max.y, size.y - 24 + TOLERANCE);
        // Hovering the cut location shows a tooltip.
        EXPECT_TRUE(hover_shows_tooltip(location->label));
    }
}

TEST_F(LayoutTest, PathLinesBreakAtSeparatorsAndCutTheMiddle) {
    // One unit per character, so widths read as character counts.
    const auto measure = [](std::string_view s) {
        float n = 0;
        // Bytes of the form 10xxxxxx continue a UTF-8 sequence and count zero, so a two-byte
        // character counts as one unit.
        for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1.0f : 0.0f;
        return n;
    };
    struct Case {
        const char* name;
        std::string path;
        float width;
        std::size_t max_lines;
        std::vector<std::string> expected;
    };
    // Worked case "too many lines": at width 7 with 2 lines, the first line keeps "/aa/bb/" (7
    // units) and the last keeps "…/gg/hh", where "…" counts as one unit, for 7 in all.
    const Case cases[] = {
        {"fits", "/home/user", 20, 3, {"/home/user"}},
        {"after the last separator that fits", "/home/user/documents", 12, 3, {"/home/user/", "documents"}},
        {"a name longer than a line breaks inside", "/abcdefghij", 5, 3, {"/abcd", "efghi", "j"}},
        {"too many lines: the middle gives way", "/aa/bb/cc/dd/ee/ff/gg/hh", 7, 2, {"/aa/bb/", "…/gg/hh"}},
        {"one line: the end with its separator", "/aa/bb/cc/dd", 7, 1, {"…/cc/dd"}},
        {"a final name longer than the line", "/aa/bb/abcdefghijkl", 7, 2, {"/aa/bb/", "…ghijkl"}},
        {"Windows separators", "C:\\Users\\me\\Desktop\\x", 12, 2, {"C:\\Users\\me\\", "Desktop\\x"}},
        {"code points stay whole", "/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 2, 2, {"/\xC3\xA9", "…\xC3\xA9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // path_lines takes the path, the width, the line limit and the measuring function, and
        // returns the lines in order.
        const auto lines = widgets::path_lines(c.path, c.width, c.max_lines, measure);
        EXPECT_EQ(lines, c.expected);
        for (const std::string& line : lines) {
            // Every returned line fits the width and stays valid UTF-8, whichever case produced
            // it.
            EXPECT_LE(measure(line), c.width) << line;
            EXPECT_TRUE(is_valid_utf8(line)) << line;
        }
    }
}

// The notice and a starting scan leave the table where it is while the
// pointer is on it: the notice lies over the page, and the progress card
// waits for a pending click to end.
TEST_F(LayoutTest, NoticeAndProgressCardDoNotMoveTheRows) {
    for (const ImVec2 size : {ImVec2(950, 650), ImVec2(1280, 900)}) {
        SCOPED_TRACE(std::to_string(size.x) + " wide");
        resize(size);
        app_.reset();
        app().report = report_with_files(40);
        app().tab = Tab::LargestFiles;
        frame();
        // The sort header's position before anything is shown over the page; later frames must
        // keep it.
        const ImVec2 header = ItemProbe::find("Size  ↓##sort")->min;
        const ProbedItem* copy = ItemProbe::find("Copy");
        ASSERT_NE(copy, nullptr);
        // Remembers the Copy button's centre, so the later press can land on the same row.
        const ImVec2 copy_at((copy->min.x + copy->max.x) * 0.5f, centre_y(copy));
        click("Copy");
        // Clicking Copy shows the notice.
        ASSERT_TRUE(app().notice_visible());
        frame();
        EXPECT_EQ(ItemProbe::find("Size  ↓##sort")->min.y, header.y);
        const ProbedFrame* notice = ItemProbe::find_frame("notice");
        ASSERT_NE(notice, nullptr);
        // The notice stays within the page's margins: right of the side panel plus 34, and at
        // least 16 above the window's bottom.
        EXPECT_GE(notice->min.x, SIDE_PANEL_WIDTH + 34 - TOLERANCE);
        EXPECT_LE(notice->max.y, size.y - 16 + TOLERANCE);
        // The notice takes no pointer: what lies under it does.
        ImGui::GetIO().MousePos = ImVec2((notice->min.x + notice->max.x) * 0.5f, (notice->min.y + notice->max.y) * 0.5f);
        frame();
        const ImGuiWindow* hovered = ImGui::GetCurrentContext()->HoveredWindow;
        ASSERT_NE(hovered, nullptr);
        // The window under the pointer belongs to the page, not to the notice.
        EXPECT_EQ(hovered->RootWindow, page());
        // Removes the notice, so it is out of the way for the press that follows.
        app().notice.reset();

        // A press on a row, and the scan starts meanwhile.
        ImGuiIO& io = ImGui::GetIO();
        // 300 to the left of Copy, on the same row.
        io.MousePos = ImVec2(copy_at.x - 300, copy_at.y);
        io.MouseDown[0] = true;
        frame();
        // The scan starts while the button is still held.
        auto scan = hold_scan("/data");
        frame();
        // The progress card is held back while the press is pending, and the header stays where it
        // was.
        EXPECT_EQ(ItemProbe::find("Stop"), nullptr);
        EXPECT_EQ(ItemProbe::find("Size  ↓##sort")->min.y, header.y);
        io.MouseDown[0] = false;
        frame();
        EXPECT_EQ(ItemProbe::find("Stop"), nullptr) << "a second click may still come";
        // After 30 more frames with no further click, the card appears.
        for (int i = 0; i < 30; ++i) frame();
        EXPECT_NE(ItemProbe::find("Stop"), nullptr);
        // Once shown it stays, clicks or not.
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
        EXPECT_NE(ItemProbe::find("Stop"), nullptr);
        io.MousePos = ImVec2(-1, -1);
        // Ends the job and draws a frame, so the next scan starts from a page without the card.
        app().scan_job.reset();
        frame();
        // With the pointer away from the rows the card comes at once.
        auto next = hold_scan("/data");
        frame();
        EXPECT_NE(ItemProbe::find("Stop"), nullptr);
        app().scan_job.reset();
    }
}

TEST_F(LayoutTest, FilterRowIsCentredAndTheTableStaysPutAcrossTabs) {
    for (const ImVec2 size : {ImVec2(950, 650), ImVec2(1280, 900)}) {
        SCOPED_TRACE(std::to_string(size.x) + " wide");
        resize(size);
        app_.reset();
        app().report = report_with_files(5);
        // The gaps measured for the first tab and filter become the reference that every later
        // combination must match.
        std::optional<float> header_top;
        std::optional<float> footnote_top;
        for (const Tab tab : {Tab::LargestFiles, Tab::TemporaryFiles, Tab::Folders}) {
            app().tab = tab;
            // Each tab is drawn with an empty filter and with the filter "file".
            for (const std::string filter : {"", "file"}) {
                SCOPED_TRACE(tr(tab_title(tab)));
                views.list.filter_text = filter;
                frame();
                frame();
                const ProbedItem* field = ItemProbe::find("##filter");
                const ProbedItem* count = nullptr;
                for (const ProbedItem& item : ItemProbe::items()) {
                    // The count label ends in " shown"; if several match, the last one is taken.
                    if (item.label.ends_with(" shown")) count = &item;
                }
                ASSERT_TRUE(field && count);
                EXPECT_NEAR(centre_y(count), centre_y(field), 1.0f);
                // The footnote (one line or two) starts as far below the
                // field, and the table as far below the footnote, on every tab.
                const ProbedItem* footnote = nullptr;
                for (const ProbedItem& item : ItemProbe::items()) {
                    // The footnote is recognised by either of its two openings, one for the file
                    // lists and one for folder totals.
                    if (item.label.starts_with("Up to ") || item.label.starts_with("Folder totals")) footnote = &item;
                }
                const ProbedItem* header = ItemProbe::find("Name##sort");
                ASSERT_TRUE(header && footnote);
                if (!header_top) header_top = header->min.y - footnote->max.y;
                EXPECT_NEAR(header->min.y - footnote->max.y, *header_top, TOLERANCE);
                if (!footnote_top) footnote_top = footnote->min.y - field->min.y;
                EXPECT_NEAR(footnote->min.y - field->min.y, *footnote_top, TOLERANCE);
            }
        }
    }
}

// The window as Windows draws it at a display scale: sizes in points, the
// installed faces rasterised at the scale and drawn back down by it.
struct ScaledWindow {
    // Name shown in the trace, the display scale, and the window's size in points.
    const char* name;
    float scale;
    ImVec2 points;
};

TEST_F(LayoutTest, TheListsFitTheWindowAtEveryScale) {
    const ScaledWindow windows[] = {
        // 144 DPI on a 1280 × 900 screen: the window, limited to the work
        // area, has a client of about 1280 × 830 pixels.
        {"scale 1.5 on 1280 × 900", 1.5f, ImVec2(1280 / 1.5f, 830 / 1.5f)},
        {"the smallest window", 1.0f, ImVec2(950, 650)},
        {"1280 × 900", 1.0f, ImVec2(1280, 900)},
    };
    for (const ScaledWindow& window : windows) {
        SCOPED_TRACE(window.name);
        resize(window.points);
        // Fonts are rasterised at the scale and drawn back down by its inverse; at scale 1.5 this
        // is about 0.667.
        ImGui::GetIO().FontGlobalScale = 1.0f / window.scale;
        // A new App with fonts installed from the platform's font files at this scale; views are
        // reset so no list state carries over from the previous window.
        app_ = std::make_unique<App>(std::make_unique<testing::FakeServices>(desktop),
                                     install_fonts(platform::find_font_files(), window.scale));
        views = ViewState{};
        ScanReport report = report_with_files(40);
        // Sets allocation_known on the report before the Folders tab is checked for its "Size on
        // disk" control.
        report.allocation_known = true;
        // A long file name in the first row, used below to check the name column's width.
        report.largest_files[0].path = fs::path("/r/videos") / "holiday-video-2023-final-cut-with-music.mkv";
        report.largest_files[0].bytes = 5000;  // the first row
        app().report = report;
        // The right edge the page's content must not pass, 34 in from the window's edge.
        const float page_right = window.points.x - 34;
        for (const Tab tab : {Tab::LargestFiles, Tab::Folders}) {
            SCOPED_TRACE(tr(tab_title(tab)));
            app().tab = tab;
            frame();
            frame();
            const ProbedItem* field = ItemProbe::find("##filter");
            const ProbedItem* count = nullptr;
            for (const ProbedItem& item : ItemProbe::items()) {
                // Only the count label that contains " of " and ends with " shown" is taken.
                if (item.label.find(" of ") != std::string::npos && item.label.ends_with(" shown")) count = &item;
            }
            const ProbedItem* end = ItemProbe::find(tab == Tab::Folders ? "Size on disk" : "Select all shown");
            ASSERT_TRUE(field && count && end);
            // The right-hand control is on the page, beside the count or on a line of its own below the field.
            EXPECT_LE(end->max.x, page_right + TOLERANCE);
            // The right-hand control either sits right of the count or has wrapped onto a line
            // below the field.
            EXPECT_GE(end->min.x, field->max.x);
            EXPECT_TRUE(end->min.x >= count->max.x || end->min.y >= field->max.y)
                << describe(end->min, end->max) << " covers the count " << describe(count->min, count->max);
            EXPECT_LE(count->max.x, page_right + TOLERANCE);

            // The headers stay in order, none over the next, and end within the table.
            std::vector<const ProbedItem*> headers;
            for (const ProbedItem& item : ItemProbe::items()) {
                // Headers come in the probe's order; each must end before the next one begins.
                if (item.label.ends_with("##sort")) headers.push_back(&item);
            }
            ASSERT_GE(headers.size(), 2u);
            for (std::size_t i = 0; i + 1 < headers.size(); ++i) {
                EXPECT_LE(headers[i]->max.x, headers[i + 1]->min.x + TOLERANCE) << headers[i]->label;
            }
            EXPECT_LE(headers.back()->max.x, page_right + TOLERANCE);
        }
        // A long name keeps room for most of itself.
        app().tab = Tab::LargestFiles;
        frame();
        const ProbedItem* name = ItemProbe::find("holiday-video-2023-final-cut-with-music.mkv");
        ASSERT_NE(name, nullptr);
        // The long name gets at least the table's minimum name width at every scale.
        EXPECT_GE(name->max.x - name->min.x, list_table::NAME_MIN_WIDTH - TOLERANCE);
    }
    // FontGlobalScale lives in ImGui's IO, so it is put back to 1 after the last window.
    ImGui::GetIO().FontGlobalScale = 1.0f;
}

}  // namespace
}  // namespace tidewell
