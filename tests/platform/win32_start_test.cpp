// Start-up of the Windows program: what a graphics driver without OpenGL 3
// leads to, and the box that reports a start failure.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "platform/dialogs.hpp"
#include "platform/win32/opengl_version.hpp"
#include "support/fixture.hpp"
#include "support/run_process.hpp"
#include "platform/win32_windows.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(OpenGlVersion, ThreeZeroOrLaterIsUsable) {
    struct Case {
        const char* reported;
        bool usable;
    };
    const Case cases[] = {
        {"3.0", true},
        {"3.3.0 NVIDIA 535.54", true},
        {"4.6 (Compatibility Profile) Mesa 22.3.6", true},
        {"10.0", true},
        {"2.1 Mesa 22.3.6", false},
        {"1.1.0", false},
        {"2.99", false},
        {"", false},
        {nullptr, false},
        {"OpenGL ES 3.2", false},
        {"3", false},
    };
    for (const Case& c : cases) {
        const auto checked = platform::win32::check_opengl_version(c.reported);
        EXPECT_EQ(checked.has_value(), c.usable) << (c.reported ? c.reported : "(null)");
    }
    EXPECT_EQ(platform::win32::check_opengl_version("2.1 Mesa 22.3.6").error(),
              "the graphics driver offers only OpenGL 2.1 Mesa 22.3.6; OpenGL 3.0 or later is needed");
    EXPECT_EQ(platform::win32::check_opengl_version(nullptr).error(),
              "the graphics driver did not report its OpenGL version; OpenGL 3.0 or later is needed");
}

// The program in window mode, its error stream in a file.
class WindowModeProcess {
public:
    WindowModeProcess() {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        err_ = CreateFileW((scratch_ / "err").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        std::wstring command = quote_windows_argument<wchar_t>(testing::tidewell_binary());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdError = err_;
        started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                  &process_) != 0;
    }
    ~WindowModeProcess() {
        if (started_) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
        CloseHandle(err_);
    }
    WindowModeProcess(const WindowModeProcess&) = delete;
    WindowModeProcess& operator=(const WindowModeProcess&) = delete;

    bool started() const { return started_; }
    DWORD id() const { return process_.dwProcessId; }
    bool running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

    // The exit code, or nothing when the process is still running after `limit`.
    std::optional<DWORD> wait(std::chrono::milliseconds limit) const {
        if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return {};
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }
    std::string error_stream() const { return testing::read_all(scratch_ / "err"); }

private:
    testing::TempTree scratch_;
    HANDLE err_ = INVALID_HANDLE_VALUE;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

TEST(StartFailure, OpenGlBelowThreeShowsTheBoxThenEndsWithExitCodeOne) {
    // Set by the test command; a Windows process cannot pass it on to Mesa itself.
    wchar_t forced[8] = {};
    if (!testing::running_under_wine() || GetEnvironmentVariableW(L"MESA_GL_VERSION_OVERRIDE", forced, 8) == 0 ||
        std::wstring(forced) != L"2.1") {
        GTEST_SKIP() << "needs Mesa's driver with MESA_GL_VERSION_OVERRIDE=2.1 (the win32_start_failure test under Wine)";
    }
    WindowModeProcess program;
    ASSERT_TRUE(program.started()) << GetLastError();

    HWND box = testing::wait_for_window(program.id(), L"Tidewell could not start", [&] { return !program.running(); });
    ASSERT_NE(box, nullptr) << "no error box; the program ended with " << program.wait(0ms).value_or(STILL_ACTIVE);
    const std::vector<std::wstring> texts = testing::static_texts(box);
    EXPECT_FALSE(program.wait(500ms)) << "the program ended while its box was open";
    PostMessageW(box, WM_COMMAND, IDOK, 0);

    const auto code = program.wait(60s);
    ASSERT_TRUE(code) << "the program did not end after its box was closed";
    EXPECT_EQ(*code, 1u);
    const std::string message = "the graphics driver offers only OpenGL 2.1";
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(native_text(texts[0]).starts_with(message)) << native_text(texts[0]);
    EXPECT_EQ(program.error_stream(), "Tidewell failed to start: " + native_text(texts[0]) + "\n");
}

// The box is modal: it waits for the user even when the thread's queue
// holds a quit message (as it did after the failed window was destroyed).
TEST(ErrorBox, StaysUntilClosedEvenWithAQuitMessageQueued) {
    std::atomic<bool> returned = false;
    std::wstring seen_text;
    std::thread closer([&] {
        HWND box = testing::wait_for_window(GetCurrentProcessId(), L"Tidewell box test", [&] { return returned.load(); });
        if (box == nullptr) return;
        const auto texts = testing::static_texts(box);
        if (!texts.empty()) seen_text = texts[0];
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    PostQuitMessage(0);
    platform::show_error_box("Tidewell box test", "the message \xE2\x80\x94 with a dash");
    returned = true;
    closer.join();
    EXPECT_EQ(seen_text, L"the message \u2014 with a dash");
}

}  // namespace
}  // namespace tidewell
