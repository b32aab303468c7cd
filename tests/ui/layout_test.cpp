// Where the panels put things: the item probe reports the rectangles of
// buttons, texts and named card frames, and these tests check them at the
// window's smallest and initial sizes with a long location.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/text.hpp"
#include "imgui_internal.h"
#include "support/ui_harness.hpp"
#include "ui/format.hpp"
#include "ui/palette.hpp"
#include "ui/style.hpp"
#include "ui/views.hpp"
#include "ui/widgets.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

const ImVec2 WINDOW_SIZES[] = {{950, 650}, {1200, 820}};
constexpr float TOLERANCE = 0.5f;

fs::path long_location() {
    fs::path path = fs::path("/") / "home";
    for (int i = 0; i < 8; ++i) path /= "a-rather-long-folder-name-for-the-layout-check-" + std::to_string(i);
    return path;
}

std::string describe(const ImVec2& min, const ImVec2& max) {
    return "(" + std::to_string(min.x) + ", " + std::to_string(min.y) + ")–(" + std::to_string(max.x) + ", " +
           std::to_string(max.y) + ")";
}

// True when the item lies inside the frame less `margin` on every side.
::testing::AssertionResult inside(const ProbedItem* item, const ProbedFrame* frame, float margin) {
    if (item == nullptr || frame == nullptr) return ::testing::AssertionFailure() << "not drawn";
    const bool ok = item->min.x >= frame->min.x + margin - TOLERANCE && item->min.y >= frame->min.y + margin - TOLERANCE &&
                    item->max.x <= frame->max.x - margin + TOLERANCE && item->max.y <= frame->max.y - margin + TOLERANCE;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "'" << item->label << "' at " << describe(item->min, item->max)
                                         << " is not inside " << frame->name << " " << describe(frame->min, frame->max)
                                         << " less " << margin;
}

float centre_y(const ProbedItem* item) { return (item->min.y + item->max.y) * 0.5f; }

class LayoutTest : public testing::UiTest {
protected:
    LayoutTest() {
        apply_style();
        desktop.default_location = long_location();
        desktop.drives = {DriveInfo{"Data", "/", 1000, 250}};
    }

    static void resize(ImVec2 size) { ImGui::GetIO().DisplaySize = size; }

    // A scan job that lasts until the test drops the sender.
    Sender<ScanMessage> hold_scan(const fs::path& root) {
        auto [sender, receiver] = make_channel<ScanMessage>();
        app().scan_job = ScanJob{std::move(receiver), ScanProgress{}, root, desktop.now, CancelFlag{}, false, false};
        return std::move(sender);
    }

    // Puts the pointer on the item and draws a frame; true when a tooltip
    // was shown in it.
    bool hover_shows_tooltip(const std::string& label) {
        frame();
        const ProbedItem* item = ItemProbe::find(label);
        EXPECT_NE(item, nullptr) << label;
        if (item == nullptr) return false;
        ImGui::GetIO().MousePos = ImVec2((item->min.x + item->max.x) * 0.5f, centre_y(item));
        frame();
        ImGui::GetIO().MousePos = ImVec2(-1, -1);
        const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
        return tooltip != nullptr && tooltip->Active;
    }

    static ScanReport small_report(bool with_skipped) {
        ScanReport report;
        report.root = long_location();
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
    const std::string scan_label = "Scan " + path_text(long_location());
    for (const ImVec2 size : WINDOW_SIZES) {
        SCOPED_TRACE(std::to_string(size.x) + " wide");
        resize(size);
        frame();
        const ProbedFrame* card = ItemProbe::find_frame("empty_state");
        for (const std::string& label : {scan_label, std::string("Choose folder…##empty"),
                                         std::string("Quick scan temp files##empty")}) {
            const ProbedItem* button = ItemProbe::find(label);
            ASSERT_NE(button, nullptr) << label;
            EXPECT_FALSE(button->disabled) << label;
            EXPECT_TRUE(inside(button, card, 18));
        }
    }
    // The cut button still scans the whole path it names.
    click(scan_label);
    EXPECT_EQ(app().status_message, path_text(long_location()) + " is not an accessible folder.");
}

TEST_F(LayoutTest, BannersKeepTheirMarginsAroundTextAndButton) {
    const std::string long_message = [] {
        std::string text = "Couldn't open the Recycle Bin:";
        for (int i = 0; i < 40; ++i) text += " something went wrong";
        return text;
    }();
    for (const ImVec2 size : WINDOW_SIZES) {
        SCOPED_TRACE(std::to_string(size.x) + " wide");
        resize(size);
        for (const std::string& message : {std::string("No dialog program was found."), long_message}) {
            SCOPED_TRACE(message.size());
            app().status_message = message;
            app().notice = Notice{"Path copied to the clipboard.", desktop.now};
            frame();
            const ProbedFrame* banner = ItemProbe::find_frame("status_banner");
            const ProbedItem* dismiss = ItemProbe::find("Dismiss");
            const ProbedItem* text = ItemProbe::find(message);
            ASSERT_TRUE(banner && dismiss && text);
            // 10 above and below the taller of text and button, 14 at the sides.
            const float row_top = std::min(text->min.y, dismiss->min.y);
            const float row_bottom = std::max(text->max.y, dismiss->max.y);
            EXPECT_NEAR(row_top - banner->min.y, 10, TOLERANCE);
            EXPECT_NEAR(banner->max.y - row_bottom, 10, TOLERANCE);
            EXPECT_NEAR(text->min.x - banner->min.x, 14, TOLERANCE);
            EXPECT_NEAR(banner->max.x - dismiss->max.x, 14, TOLERANCE);
            EXPECT_NEAR(centre_y(text), centre_y(dismiss), 1.0f);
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
    auto scan = hold_scan(long_location());
    for (const ImVec2 size : WINDOW_SIZES) {
        SCOPED_TRACE(std::to_string(size.x) + " wide");
        resize(size);
        frame();  // before the first progress message the current path is empty
        scan.send(ScanMessage{ScanMessage::Progress{ScanProgress{path_text(long_location() / "deeper" / "x.bin"), 1, 2, 0}}});
        frame();
        const ProbedFrame* card = ItemProbe::find_frame("progress");
        const ProbedItem* stop = ItemProbe::find("Stop");
        const ProbedItem* seconds = ItemProbe::find("0s");
        const ProbedItem* root = ItemProbe::find(display_path(long_location()));
        const ProbedItem* current = ItemProbe::find(path_text(long_location() / "deeper" / "x.bin"));
        ASSERT_TRUE(card && stop && seconds && root && current);
        EXPECT_TRUE(inside(stop, card, 18));
        EXPECT_NEAR(card->max.x - stop->max.x, 18, TOLERANCE);
        EXPECT_LT(seconds->max.x, stop->min.x);
        EXPECT_LE(root->max.x, seconds->min.x - 12 + TOLERANCE);  // wraps before the block
        EXPECT_TRUE(inside(current, card, 18));                   // one line, cut
        EXPECT_NEAR(current->max.y - current->min.y, ImGui::GetTextLineHeight(), 1.0f);
    }
}

TEST_F(LayoutTest, CardsEndOneMarginBelowTheirLastItem) {
    for (const bool skipped : {false, true}) {
        SCOPED_TRACE(skipped ? "with footnote" : "without footnote");
        app().report = small_report(skipped);
        frame();
        const ProbedFrame* summary = ItemProbe::find_frame("summary");
        const ProbedItem* last = skipped ? ItemProbe::find(std::string(*skipped_footnote(1))) : ItemProbe::find("0.0 s");
        ASSERT_TRUE(summary && last);
        EXPECT_NEAR(summary->max.y - last->max.y, 18, TOLERANCE);

        const ProbedFrame* files = ItemProbe::find_frame("biggest_files");
        const ProbedItem* reveal = ItemProbe::find("Reveal");  // the last row's
        ASSERT_TRUE(files && reveal);
        EXPECT_NEAR(files->max.y - reveal->max.y, 18, TOLERANCE);
        EXPECT_NEAR(files->max.x - reveal->max.x, 18, TOLERANCE);
        const ProbedItem* view_all = ItemProbe::find("View all##folders");
        EXPECT_TRUE(inside(view_all, ItemProbe::find_frame("top_folders"), 18));
    }
}

// However the content left the cursor, the frame ends one margin below the
// lowest item, and a space asked for at the end is kept.
TEST_F(LayoutTest, CardFrameEndsAtTheLowestItem) {
    struct Ending {
        const char* name;
        void (*finish)(const FontSet&);
        float extra;
    };
    const Ending endings[] = {
        {"after an item", [](const FontSet&) {}, 0},
        {"cursor set to the next line by hand", [](const FontSet&) { ImGui::SetCursorPosY(ImGui::GetCursorPosY()); }, 0},
        {"a shorter item placed last beside the text",
         [](const FontSet& fonts) {
             ImGui::SameLine();
             ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetTextLineHeight());
             widgets::text(fonts, "short", 12, FontFamily::proportional, palette::muted);
         },
         0},
        {"space asked for at the end", [](const FontSet&) { widgets::vertical_space(12); }, 12 + 8},
    };
    const FontSet fonts;
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        ItemProbe::clear();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 400));
        ImGui::Begin("##cards", nullptr, ImGuiWindowFlags_NoDecoration);
        {
            widgets::Card card(widgets::surface_card(18), 300, "card");
            widgets::text(fonts, "first line\nsecond line", 14, FontFamily::proportional, palette::ink);
            ending.finish(fonts);
        }
        ImGui::End();
        ImGui::Render();
        const ProbedFrame* card = ItemProbe::find_frame("card");
        const ProbedItem* text = ItemProbe::find("first line\nsecond line");
        ASSERT_TRUE(card && text);
        EXPECT_NEAR(text->min.y - card->min.y, 18, TOLERANCE);
        EXPECT_NEAR(card->max.y - text->max.y, 18 + ending.extra, TOLERANCE);
    }
}

TEST_F(LayoutTest, CentralAreaMarginsAndTheToolbarRow) {
    for (const ImVec2 size : WINDOW_SIZES) {
        SCOPED_TRACE(std::to_string(size.x) + " wide");
        resize(size);
        desktop.default_location = "/data";
        app_.reset();
        frame();
        const ProbedItem* title = ItemProbe::find("Overview");
        ASSERT_NE(title, nullptr);
        EXPECT_NEAR(title->min.x, SIDE_PANEL_WIDTH + 34, TOLERANCE);
        EXPECT_NEAR(title->min.y, 28, TOLERANCE);
        // The Overview's scroll area ends 20 above the window's bottom.
        const ImGuiWindow* page = ImGui::FindWindowByName("##result_page");
        ASSERT_NE(page, nullptr);
        const ImGuiWindow* overview = nullptr;
        for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            if (window->ParentWindow == page && window->Active) overview = window;
        }
        ASSERT_NE(overview, nullptr);
        EXPECT_NEAR(overview->Pos.y + overview->Size.y, size.y - 20, TOLERANCE);

        // The location box sits centred on the row of buttons.
        const ProbedFrame* box = ItemProbe::find_frame("location_box");
        const ProbedItem* scan = ItemProbe::find("Scan");
        ASSERT_TRUE(box && scan);
        EXPECT_NEAR((box->min.y + box->max.y) * 0.5f, centre_y(scan), TOLERANCE);

        // With a long location the toolbar wraps and nothing passes the right margin.
        desktop.default_location = long_location();
        app_.reset();
        frame();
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

TEST_F(LayoutTest, SidePanelSeparatorIsDrawnWhereItShows) {
    frame();
    const ImGuiWindow* panel = ImGui::FindWindowByName("##side_panel");
    ASSERT_NE(panel, nullptr);
    const ImDrawList& draw = *panel->DrawList;
    const float line_x = SIDE_PANEL_WIDTH - 0.5f;
    bool visible = false;
    unsigned offset = 0;
    for (const ImDrawCmd& command : draw.CmdBuffer) {
        for (unsigned i = 0; i < command.ElemCount; ++i) {
            const ImDrawVert& vertex = draw.VtxBuffer[draw.IdxBuffer[static_cast<int>(offset + i)]];
            if (vertex.col == palette::hairline && std::abs(vertex.pos.x - line_x) <= 1.5f &&
                command.ClipRect.x <= line_x && command.ClipRect.z >= line_x) {
                visible = true;
            }
        }
        offset += command.ElemCount;
    }
    EXPECT_TRUE(visible) << "no separator vertex inside its clip rectangle";
}

TEST_F(LayoutTest, DisabledButtonsShowNoHoverTextUnlessMeantTo) {
    app().report = small_report(false);  // no empty-state card with its own "Choose folder…"
    EXPECT_TRUE(hover_shows_tooltip("Choose folder…"));
    auto scan = hold_scan("/data");
    EXPECT_FALSE(hover_shows_tooltip("Choose folder…"));
    EXPECT_FALSE(hover_shows_tooltip("Scan"));

    // The review button explains itself while it waits.
    app().report->largest_files[0].can_recycle = true;
    app().selection.insert(app().report->largest_files[0].path);
    EXPECT_TRUE(hover_shows_tooltip(review_button_label(1)));
}

}  // namespace
}  // namespace tidewell
