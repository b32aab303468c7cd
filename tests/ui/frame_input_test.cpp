// The window's input and frame scheduling, through the shells' own frame
// driver: key and button changes that arrive together before one frame all
// count, and after anything happens frames go on by themselves until one
// changes nothing, so what a click opened is drawn with the pointer still.
#include <gtest/gtest.h>

#include "core/texts.hpp"

#include <functional>

#include "ui/cleanup/cleanup_views.hpp"
#include "support/fixture.hpp"
#include "support/headless_shell.hpp"
#include "support/ui_harness.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessShell;
using testing::drawn_window;

class FrameInputTest : public testing::UiTest {
protected:
    FrameInputTest() {
        desktop.default_location = tree.root();
        report.root = tree.root();
        for (const char* name : {"big.iso", "notes.txt"}) {
            FileEntry entry;
            entry.path = tree.file(name, 10);
            entry.bytes = name[0] == 'b' ? 3000 : 1000;
            entry.can_recycle = true;
            report.largest_files.push_back(entry);
        }
        report.totals.files_scanned = 2;
        report.totals.logical_bytes = 4000;
    }

    void show(Tab tab) {
        app().report = report;
        ++app().report_generation;
        app().tab = tab;
        shell.after_event(app_window());
    }

    // Where an item is, after the frames so far.
    ImVec2 at(const std::string& label) {
        shell.frame(app_window());
        const ProbedItem* item = ItemProbe::find(label);
        EXPECT_NE(item, nullptr) << "no item labelled " << label;
        return item ? centre(*item) : ImVec2(-1, -1);
    }

    // The pointer comes to rest on `label` first, as a person's would.
    void rest_on(const std::string& label) {
        ImGui::GetIO().MousePos = at(label);
        shell.after_event(app_window());
    }

    // The last frame drew the toolkit window `name` at its final size with
    // `item` inside it, and that picture is final, so the window can sleep.
    void expect_drawn_and_settled(const char* name, const char* item) {
        const ImGuiWindow* window = drawn_window(name);
        ASSERT_NE(window, nullptr) << name << " was never drawn";
        EXPECT_EQ(window->Size.x, window->SizeFull.x);
        EXPECT_EQ(window->Size.y, window->SizeFull.y);
        const ProbedItem* inside = ItemProbe::find(item);
        ASSERT_NE(inside, nullptr) << item;
        EXPECT_TRUE(window->Rect().Contains(ImRect(inside->min, inside->max))) << item;
        EXPECT_TRUE(shell.picture_is_final(app_window()));
        EXPECT_FALSE(shell.driver.settler.settling());
    }

    testing::TempTree tree;
    ScanReport report;
    HeadlessShell shell;
};

// Key presses and releases, and a button's press and release, pushed
// together as automation, remote desktops and fast typists send them.
TEST_F(FrameInputTest, APressAndReleaseBeforeOneFrameStillCount) {
    struct Case {
        const char* name;
        std::function<void()> send;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"F5 rescans",
         [this] { shell.tap_key(HeadlessShell::F5); },
         [this] { return app().scan_job.has_value() || app().report.has_value(); }},
        {"Ctrl+F puts the typing into the filter",
         [this] {
             show(Tab::LargestFiles);
             auto& input = shell.driver.input;
             input.key(HeadlessShell::CTRL, true);
             shell.tap_key(HeadlessShell::KEY_F);
             input.key(HeadlessShell::CTRL, false);
             shell.after_event(app_window());
             ImGui::GetIO().AddInputCharactersUTF8("big");
         },
         [this] { return views.list.filter_text == "big"; }},
        {"Escape closes the review dialog",
         [this] {
             app().report = report;
             app().review = report.largest_files;
             shell.after_event(app_window());
             shell.tap_key(HeadlessShell::ESCAPE);
         },
         [this] { return !app().review.has_value(); }},
        {"a button's click",
         [this] { shell.tap_button(at("Refresh drives")); },
         [this] { return desktop.drive_reads == 2; }},
        {"a check box's click",
         [this] {
             show(Tab::LargestFiles);
             shell.tap_button(at("##select0"));
         },
         [this] { return app().selection.size() == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_.reset();
        desktop.drive_reads = 0;
        shell.after_event(app_window());
        c.send();
        shell.after_event(app_window());
        EXPECT_TRUE(c.done());
        EXPECT_FALSE(shell.driver.input.pending());
    }
}

TEST_F(FrameInputTest, ADoubleClickSentAtOnceIsSeenAsOne) {
    show(Tab::LargestFiles);
    const ImVec2 name = at("##select0");
    const ImVec2 row(name.x + 200, name.y);
    ImGui::GetIO().MousePos = row;
    shell.after_event(app_window());
    for (int i = 0; i < 2; ++i) {
        shell.driver.input.button(0, true);
        shell.driver.input.button(0, false);
    }
    shell.after_event(app_window());
    EXPECT_EQ(desktop.revealed, std::vector<fs::path>{report.largest_files[0].path});
}

// The review dialog sizes itself to its content over several frames; all
// of them run after the click, with the pointer still, and then the window
// rests.
TEST_F(FrameInputTest, AClickWithThePointerStillDrawsTheReviewDialog) {
    show(Tab::LargestFiles);
    app().selection.insert(report.largest_files[0].path);
    rest_on("Review selected (1)");
    shell.tap_button(ImGui::GetIO().MousePos);
    shell.after_event(app_window());

    ASSERT_TRUE(app().review.has_value());
    // The final picture includes the fully dimmed backdrop.
    expect_drawn_and_settled("##review_dialog", move_button_label(1).c_str());
}

TEST_F(FrameInputTest, ARightClickWithThePointerStillDrawsTheRowMenu) {
    show(Tab::LargestFiles);
    const ImVec2 box = at("##select0");
    ImGui::GetIO().MousePos = ImVec2(box.x + 200, box.y);
    shell.after_event(app_window());
    shell.tap_button(ImGui::GetIO().MousePos, 1);
    shell.after_event(app_window());

    expect_drawn_and_settled("##Popup_", tr(TextId::reveal_menu).data());
}

// Frames stop once one changes nothing, and a view that keeps changing on
// its own is given up on rather than drawn for ever.
TEST(FrameSettler, SettlesOnAnUnchangedFrameAndGivesUpOnARestlessOne) {
    using Clock = platform::FrameSettler::Clock;
    const auto start = Clock::now();
    const auto ms = [&](int n) { return start + std::chrono::milliseconds(n); };

    platform::FrameSettler settler;
    settler.frame_done(true, false, 1, ms(0));
    EXPECT_TRUE(settler.settling()) << "input is always followed by a frame";
    settler.frame_done(false, false, 2, ms(16));
    EXPECT_TRUE(settler.settling()) << "the frame looked different";
    settler.frame_done(false, true, 2, ms(32));
    EXPECT_TRUE(settler.settling()) << "a window is still appearing";
    settler.frame_done(false, false, 2, ms(48));
    EXPECT_FALSE(settler.settling());

    // A new picture every frame, with no input.
    int frames = 0;
    for (int t = 64;; t += 16) {
        settler.frame_done(false, false, static_cast<std::uint64_t>(t), ms(t));
        if (!settler.settling()) break;
        ++frames;
    }
    // At 16 ms a frame the time runs out after the frame count.
    EXPECT_LE(frames, platform::FrameSettler::SETTLE_TIME.count() / 16 + 1);
    EXPECT_GE(frames, platform::FrameSettler::SETTLE_FRAMES);
}

}  // namespace
}  // namespace tidewell
