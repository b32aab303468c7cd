// Answers from the desktop that come after the request returned: the folder
// picker and the save dialog answering while the window keeps running, and
// hand-overs to the file manager that fail late, shown as the status message.
#include <gtest/gtest.h>

#include "core/texts.hpp"

#include <thread>

#include "support/fixture.hpp"
#include "support/headless_imgui.hpp"
#include "support/ui_harness.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Calls `answer` on a thread of its own, as the dialog programs' waiters do.
template <typename Answer, typename Value>
void answer_from_another_thread(Answer& answer, Value value) {
    // Fails with "nothing asked" when the fake desktop has stored no callback, so an empty
    // callable is never called.
    ASSERT_TRUE(answer) << "nothing asked";
    // The thread is joined before returning, which keeps the by-reference capture of `value` valid
    // and means the answer has been handed over before the test runs its next frame.
    std::thread([&] { answer(std::move(value)); }).join();
}

// Each test delivers the desktop's answers itself: dialogs wait instead of answering at once, and
// the picker starts in the temporary tree.
class DesktopReplies : public testing::UiTest {
protected:
    DesktopReplies() {
        // The picker's start folder, checked against tree.root() in the folder picker test.
        desktop.default_location = tree.root();
        // Held answers are left in desktop.held_answer for answer_from_another_thread to deliver
        // later.
        desktop.hold_dialog_answers = true;
    }
    testing::TempTree tree;
};

TEST_F(DesktopReplies, LateHandOverFailuresBecomeTheStatusMessage) {
    struct Case {
        UiAction action;
        std::string shown;
    };
    const fs::path file = tree.file("a.txt");
    const Case cases[] = {
        {ui_action::RevealPath{file}, std::string(tr(TextId::reveal_failed)) + "xdg-open failed (exit status 9)."},
        {ui_action::OpenRecycleBin{}, std::string(tr(TextId::open_bin_failed)) + "xdg-open failed (exit status 9)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Cleared so a case's message cannot be one left over from the previous case.
        app().status_message.reset();
        app().apply(c.action);
        // At least one frame runs between the request and the failure, so the test shows the
        // message does not appear before the failure arrives.
        frame();
        EXPECT_FALSE(app().status_message) << "nothing failed yet";
        // The failure text arrives on another thread, as a hand-over program's exit would be
        // noticed by a waiter.
        answer_from_another_thread(desktop.late_failure, std::string("xdg-open failed (exit status 9)."));
        // The first frame after the failure must show it: the status message is set from the
        // failure with the action's own prefix text.
        const platform::FrameOutput output = frame();
        EXPECT_EQ(app().status_message, c.shown);
        // A true `changed` asks for another frame, so the message is drawn even with no input
        // event to wake the window.
        EXPECT_TRUE(output.changed) << "the message is drawn without waiting for input";
    }
}

// The picker stays open while frames run; asking again meanwhile opens no
// second one; its answer starts the scan, or cancels, or explains.
TEST_F(DesktopReplies, TheFolderPickerAnswersWhileTheWindowRuns) {
    // Each case pairs the picker's answer with whether a scan starts and the status message
    // expected afterwards.
    struct Case {
        const char* name;
        platform::DialogResult choice;
        bool scans;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {"chosen", std::optional<fs::path>(tree.folder("data")), true, std::nullopt},
        {"cancelled", std::optional<fs::path>(), false, std::nullopt},
        {"no dialog program", std::unexpected(std::string("No dialog program was found.")), false,
         "No dialog program was found."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping the App gives each case one with no picker open and no scan from the previous
        // case.
        app_.reset();
        // Reset so the check below counts only this case's dialogs.
        desktop.folder_dialogs = 0;
        app().apply(ui_action::ChooseFolder{});
        // Ctrl+O asks for the picker a second time while the first is still open; the count of 1
        // below shows it was refused.
        platform::FrameInput ctrl_o;
        ctrl_o.ctrl_o = true;
        frame(ctrl_o);
        frame();
        EXPECT_EQ(desktop.folder_dialogs, 1);
        EXPECT_TRUE(app().folder_dialog_open());
        EXPECT_EQ(desktop.folder_dialog_start, tree.root());

        // The chosen folder starts a scan, an empty optional cancels quietly, and an error becomes
        // the status message.
        answer_from_another_thread(desktop.held_answer, c.choice);
        frame();
        EXPECT_FALSE(app().folder_dialog_open());
        EXPECT_EQ(app().scan_job.has_value(), c.scans);
        EXPECT_EQ(app().status_message, c.message);
        // Ends any scan this case started, so the next case does not begin with one running.
        finish_scan();
    }
    // Closed, so the next request opens the picker again.
    app().apply(ui_action::ChooseFolder{});
    // folder_dialogs was last reset in the final case, so 2 counts that case's picker plus this
    // request; the closed picker opens again.
    EXPECT_EQ(desktop.folder_dialogs, 2);
}

// The save dialog does not ask to replace a file; an existing name is
// refused by the writer with its reason.
TEST_F(DesktopReplies, TheSaveDialogsAnswerWritesTheReportOnlyToANewFile) {
    // A finished scan gives the export a report to write.
    app().start_scan(tree.folder("data"), false);
    finish_scan();
    const fs::path target = tree / "report.json";
    // The first pass writes report.json; in the second pass the same name already exists from the
    // first.
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "existing name" : "new name");
        app().notice.reset();
        app().apply(ui_action::ExportJson{});
        // The second request comes while the first dialog is open, so it opens none; save_dialogs
        // is never reset, so the second pass expects 2 in total.
        app().apply(ui_action::ExportJson{});
        EXPECT_EQ(desktop.save_dialogs, exists ? 2 : 1) << "one dialog at a time";
        answer_from_another_thread(desktop.held_answer, platform::DialogResult(std::optional<fs::path>(target)));
        frame();
        // An existing name is refused by the writer: the reason goes to the status message and no
        // "saved" notice appears.
        if (exists) {
            ASSERT_TRUE(app().status_message);
            EXPECT_TRUE(app().status_message->starts_with("Couldn't export the report: ")) << *app().status_message;
            EXPECT_FALSE(app().notice);
        } else {
            ASSERT_TRUE(app().notice);
            EXPECT_EQ(app().notice->text, "Report saved to " + path_text(target));
        }
        // In both passes the file starts as a JSON object, so the refused second write leaves a
        // file that still begins the way the first write left it.
        EXPECT_TRUE(testing::read_all(target).starts_with("{\n"));
    }
}

#ifndef _WIN32
// The real desktop services with stand-in programs on PATH: the picker runs
// off the window's thread, and xdg-open's refusal comes back as a message.
class LinuxDesktopReplies : public ::testing::Test {
protected:
    LinuxDesktopReplies() {
        testing::create_headless_context();
        fs::create_directory(tree / "bin");
    }
    ~LinuxDesktopReplies() override {
        // The App is destroyed first, while the ImGui context it drew into still exists.
        app_.reset();
        ImGui::DestroyContext();
    }

    // Writes a shell script under bin/ and makes it executable by its owner, so the services run
    // it as `name`.
    void program(const std::string& name, const std::string& body) {
        tree.file_with_text("bin/" + name, "#!/bin/sh\n" + body + "\n");
        fs::permissions(tree / "bin" / name, fs::perms::owner_all);
    }

    App& app() {
        // Made on first use with the real system services, not the fake desktop, after the
        // fixture's environment variables are set.
        if (!app_) app_ = std::make_unique<App>(make_system_services(), FontSet{});
        return *app_;
    }

    platform::FrameOutput frame() {
        ImGui::NewFrame();
        // Empty input: only the App's own wake-ups and pending answers drive the frame.
        const platform::FrameOutput output = app().update({}, views_);
        ImGui::Render();
        return output;
    }

    // Runs frames, as the window's wake-ups would, until `done`.
    template <typename Done>
    ::testing::AssertionResult frames_until(std::string_view what, Done done) {
        // Each poll runs a frame, so answers from other threads are taken while waiting.
        return testing::wait_until(what, [&] {
            frame();
            return done();
        });
    }

    testing::TempTree tree;
    testing::ScopedEnv path{"PATH", (tree / "bin").string()};
    // The session bus variable is unset for the test.
    testing::ScopedEnv no_bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    std::unique_ptr<App> app_;
    ViewState views_;
};

TEST_F(LinuxDesktopReplies, ThePickerRunsWhileFramesGoOnAndItsChoiceStartsTheScan) {
    const fs::path chosen = tree.folder("chosen");
    tree.file("chosen/a.bin", 10);
    program("zenity", "/bin/sleep 1\necho '" + chosen.string() + "'");
    const auto asked = std::chrono::steady_clock::now();
    app().apply(ui_action::ChooseFolder{});
    frame();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 800ms) << "the window waited for the picker";
    // No scan yet: the picker has not answered.
    EXPECT_FALSE(app().scan_job);
    // Frames run until the answer arrives and the scan it starts hands back a report; on timeout
    // the status message is printed.
    ASSERT_TRUE(frames_until("the chosen folder's report", [&] { return app().report.has_value(); })) << app().status_message.value_or("");
    EXPECT_EQ(app().report->root, chosen);
}

TEST_F(LinuxDesktopReplies, AnXdgOpenThatRefusesIsReportedForRevealAndTheTrash) {
    // The data folder and the desktop name are set for the whole test, and xdg-open is replaced by
    // a script that exits with status 3.
    testing::ScopedEnv data_home("XDG_DATA_HOME", (tree / "data").string());
    testing::ScopedEnv on_a_desktop("XDG_CURRENT_DESKTOP", std::string("GNOME"));
    program("xdg-open", "exit 3");
    struct Case {
        UiAction action;
        std::string shown;
    };
    const Case cases[] = {
        {ui_action::RevealPath{tree.file("x/a.txt")},
         std::string(tr(TextId::reveal_failed)) + "xdg-open found no program to open it (exit status 3)."},
        {ui_action::OpenRecycleBin{},
         std::string(tr(TextId::open_bin_failed)) + "xdg-open found no program to open it (exit status 3)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        app().status_message.reset();
        app().apply(c.action);
        // apply returns before xdg-open exits, so no message exists yet.
        EXPECT_FALSE(app().status_message) << "the failure is only known later";
        EXPECT_TRUE(frames_until("the late failure's status message", [&] { return app().status_message.has_value(); }));
        // Exit status 3 is reported as "found no program to open it", after the action's own
        // prefix.
        EXPECT_EQ(app().status_message, c.shown);
    }
}
#endif

}  // namespace
}  // namespace tidewell
