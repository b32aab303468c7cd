// The Linux desktop hand-overs: showing a file in the file manager with its
// fall-back to the containing folder, opening a Trash that was never used,
// failures that xdg-open reports after the call returned, and the dialog
// programs run off the calling thread. Stand-in programs on PATH record how
// they were called.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "platform/dialogs.hpp"
#include "platform/posix/file_manager.hpp"
#include "platform/shell.hpp"
#include "support/fixture.hpp"
#include "support/wait.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TempTree;

class DesktopHandOver : public ::testing::Test {
protected:
    DesktopHandOver() { fs::create_directory(tree / "bin"); }

    // A stand-in for `name` that writes its arguments, one a line, to
    // calls/NAME, then runs `then` (a shell command).
    void program(const std::string& name, const std::string& then = "exit 0") {
        const fs::path script = tree / "bin" / name;
        tree.file_with_text("bin/" + name, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" +
                                               (tree / "calls").string() + "/" + name + ".tmp'\n/bin/mv '" +
                                               (tree / "calls").string() + "/" + name + ".tmp' '" +
                                               (tree / "calls").string() + "/" + name + "'\n" + then + "\n");
        fs::permissions(script, fs::perms::owner_all);
    }

    // What the stand-in was called with; empty when it was not called
    // within `wait`, which a test that expects no call makes short.
    std::string calls(const std::string& name, std::chrono::milliseconds wait = testing::EVENT_TIMEOUT) const {
        const fs::path written = tree / "calls" / name;
        if (!testing::wait_until("a call of " + name, [&] { return fs::exists(written); }, wait)) return {};
        return testing::read_all(written);
    }

    // A late-failure receiver and what it was told, if anything, within `wait`.
    struct LateReport {
        std::shared_ptr<std::promise<std::string>> promise = std::make_shared<std::promise<std::string>>();
        std::future<std::string> told = promise->get_future();
        platform::LateFailure receiver() const {
            return [promise = promise](std::string error) { promise->set_value(std::move(error)); };
        }
        std::optional<std::string> within(std::chrono::milliseconds wait) {
            if (told.wait_for(wait) != std::future_status::ready) return std::nullopt;
            return told.get();
        }
    };

    TempTree tree;
    fs::path calls_folder = tree.folder("calls");
    ScopedEnv path{"PATH", (tree / "bin").string()};
    ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", std::string("unix:path=/nonexistent")};
};

TEST_F(DesktopHandOver, ShowsTheItemThroughTheBusWhenAFileManagerAnswers) {
    program("gdbus");
    program("xdg-open");
    const fs::path file = tree.file("a b/c%d.txt");
    ASSERT_TRUE(platform::posix::show_in_file_manager(file, 2s));
    const std::string asked = calls("gdbus");
    EXPECT_NE(asked.find("org.freedesktop.FileManager1.ShowItems\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("['file://" + (tree / "a%20b" / "c%25d.txt").string() + "']\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("--timeout\n2\n"), std::string::npos) << asked;
    EXPECT_EQ(calls("xdg-open", 300ms), "");
}

// No file manager on the bus: it refuses at once, never answers, or only
// dbus-send is there and fails. Each time the containing folder opens.
TEST_F(DesktopHandOver, OpensTheContainingFolderWhenNoFileManagerAnswers) {
    struct Case {
        const char* name;
        const char* client;
        const char* then;
    };
    const Case cases[] = {
        {"gdbus refuses", "gdbus", "exit 1"},
        {"gdbus never answers", "gdbus", "exec /bin/sleep 30"},
        {"dbus-send refuses", "dbus-send", "exit 1"},
    };
    const fs::path file = tree.file("folder/x.bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(tree / "bin");
        fs::remove_all(calls_folder);
        fs::create_directory(tree / "bin");
        fs::create_directory(calls_folder);
        program(c.client, c.then);
        program("xdg-open");
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(platform::posix::show_in_file_manager(file, 200ms));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_NE(calls(c.client), "");
        EXPECT_EQ(calls("xdg-open"), (tree / "folder").string() + "\n");
    }
}

TEST_F(DesktopHandOver, RevealWithoutABusOpensTheFolderAndSaysWhenNothingCan) {
    ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    const fs::path file = tree.file("folder/x.bin");
    const auto missing = platform::reveal_in_file_manager(file, {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No file manager could be started: xdg-open was not found.");

    program("gdbus");  // never used without a bus
    program("xdg-open");
    ASSERT_TRUE(platform::reveal_in_file_manager(file, {}));
    EXPECT_EQ(calls("xdg-open"), (tree / "folder").string() + "\n");
    EXPECT_EQ(calls("gdbus", 300ms), "");
}

TEST_F(DesktopHandOver, RevealReturnsAtOnceAndFallsBackLater) {
    program("gdbus", "exec /bin/sleep 30");
    program("xdg-open");
    const fs::path file = tree.file("folder/x.bin");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(platform::reveal_in_file_manager(file, {}));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(calls("xdg-open"), (tree / "folder").string() + "\n");
}

TEST_F(DesktopHandOver, ANeverUsedTrashGetsItsFoldersAndOpens) {
    program("xdg-open");
    ScopedEnv data_home("XDG_DATA_HOME", (tree / "data" / "share").string());
    for (const bool desktop : {false, true}) {
        SCOPED_TRACE(desktop ? "on a desktop" : "without a desktop");
        fs::remove_all(tree / "data");
        fs::remove_all(calls_folder);
        fs::create_directory(calls_folder);
        ScopedEnv current_desktop("XDG_CURRENT_DESKTOP",
                                  desktop ? std::optional<std::string>("GNOME") : std::nullopt);
        ASSERT_TRUE(platform::open_recycle_bin_folder({}));
        for (const char* folder : {"files", "info"}) {
            struct stat st {};
            ASSERT_EQ(::stat((tree / "data" / "share" / "Trash" / folder).c_str(), &st), 0) << folder;
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
        }
        EXPECT_EQ(calls("xdg-open"),
                  (desktop ? std::string("trash:///") : (tree / "data" / "share" / "Trash" / "files").string()) + "\n");
    }
}

// xdg-open's exit status is its verdict: a refusal comes back late with
// its meaning; the Trash falls back to its folder before giving up.
TEST_F(DesktopHandOver, XdgOpenRefusalsAreReportedLate) {
    ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    ScopedEnv data_home("XDG_DATA_HOME", (tree / "data").string());
    ScopedEnv current_desktop("XDG_CURRENT_DESKTOP", std::string("GNOME"));
    const fs::path file = tree.file("folder/x.bin");
    const std::string trash_files = (tree / "data" / "Trash" / "files").string();
    struct Case {
        const char* name;
        const char* xdg_open;  // what the stand-in does after recording its call
        bool reveal;
        std::optional<std::string> late;
        std::string last_call;
    };
    const Case cases[] = {
        {"reveal refused", "exit 3", true, "xdg-open found no program to open it (exit status 3).",
         (tree / "folder").string()},
        {"reveal opened", "exit 0", true, std::nullopt, (tree / "folder").string()},
        {"trash and its folder refused", "exit 4", false,
         "the program xdg-open chose could not open it (exit status 4).", trash_files},
        {"trash: refused, its folder opened", "[ \"$1\" = trash:/// ] && exit 3; exit 0", false, std::nullopt,
         trash_files},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(calls_folder);
        fs::create_directory(calls_folder);
        program("xdg-open", c.xdg_open);
        LateReport report;
        const auto started = c.reveal ? platform::reveal_in_file_manager(file, report.receiver())
                                      : platform::open_recycle_bin_folder(report.receiver());
        ASSERT_TRUE(started) << started.error();
        EXPECT_EQ(report.within(c.late ? testing::EVENT_TIMEOUT : 1500ms), c.late);
        EXPECT_EQ(calls("xdg-open"), c.last_call + "\n");
    }
}

// An xdg-open that runs the file manager itself does not return: after the
// answer time it counts as done.
TEST_F(DesktopHandOver, AnXdgOpenStillRunningHasDoneItsPart) {
    ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    program("xdg-open", "exec /bin/sleep 30");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(platform::posix::show_in_file_manager(tree.file("folder/x.bin"), 300ms));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

class DialogPrograms : public DesktopHandOver {};

// The picker is a program of its own: asking returns at once and the
// answer comes from another thread when it ends.
TEST_F(DialogPrograms, TheFolderPickerAnswersFromAnotherThread) {
    const fs::path chosen = tree.folder("chosen one");
    program("zenity", "/bin/sleep 1\necho '" + chosen.string() + "'");
    std::promise<std::pair<platform::DialogResult, std::thread::id>> answered;
    const auto asked = std::chrono::steady_clock::now();
    platform::ask_for_folder("Choose a folder to scan", tree / "start",
                             [&](platform::DialogResult result) {
                                 answered.set_value({std::move(result), std::this_thread::get_id()});
                             });
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 800ms);
    auto future = answered.get_future();
    ASSERT_EQ(future.wait_for(testing::EVENT_TIMEOUT), std::future_status::ready);
    const auto [result, thread] = future.get();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, std::optional<fs::path>(chosen));
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_NE(calls("zenity").find("--filename=" + (tree / "start").string() + "/\n"), std::string::npos);
}

TEST_F(DialogPrograms, WithoutADialogProgramTheAnswerSaysSoAtOnce) {
    std::optional<platform::DialogResult> answer;
    platform::ask_for_save_file("Export scan report", "tidewell-report.json", "JSON", "json",
                                [&](platform::DialogResult result) { answer = std::move(result); });
    ASSERT_TRUE(answer);
    ASSERT_FALSE(*answer);
    EXPECT_EQ(answer->error(), "No dialog program was found: install zenity or kdialog to choose folders and files.");
}

// The export only ever writes a new file, so the dialog must not offer to
// replace one.
TEST_F(DialogPrograms, TheSaveDialogDoesNotConfirmReplacing) {
    program("zenity", "echo /somewhere/report.json");
    const auto chosen = platform::pick_save_file("Export scan report", "tidewell-report.json", "JSON", "json");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, std::optional<fs::path>("/somewhere/report.json"));
    const std::string asked = calls("zenity");
    EXPECT_NE(asked.find("--save\n"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("overwrite"), std::string::npos) << asked;
}

}  // namespace
}  // namespace tidewell
