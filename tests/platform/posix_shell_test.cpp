// The Linux desktop hand-overs: showing a file in the file manager with its
// fall-back to the containing folder, and opening a Trash that was never
// used. Stand-in programs on PATH record how they were called.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/posix/file_manager.hpp"
#include "platform/shell.hpp"
#include "support/fixture.hpp"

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
    // within `wait`.
    std::string calls(const std::string& name, std::chrono::milliseconds wait = 5s) const {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!fs::exists(tree / "calls" / name) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        return fs::exists(tree / "calls" / name) ? testing::read_all(tree / "calls" / name) : std::string();
    }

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
    const auto missing = platform::reveal_in_file_manager(file);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No file manager could be started: xdg-open was not found.");

    program("gdbus");  // never used without a bus
    program("xdg-open");
    ASSERT_TRUE(platform::reveal_in_file_manager(file));
    EXPECT_EQ(calls("xdg-open"), (tree / "folder").string() + "\n");
    EXPECT_EQ(calls("gdbus", 300ms), "");
}

TEST_F(DesktopHandOver, RevealReturnsAtOnceAndFallsBackLater) {
    program("gdbus", "exec /bin/sleep 30");
    program("xdg-open");
    const fs::path file = tree.file("folder/x.bin");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(platform::reveal_in_file_manager(file));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(calls("xdg-open", 10s), (tree / "folder").string() + "\n");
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
        ASSERT_TRUE(platform::open_recycle_bin_folder());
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

}  // namespace
}  // namespace tidewell
