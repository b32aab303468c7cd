// Start-up of the Windows program: what a graphics driver without OpenGL 3
// leads to, and the box that reports a start failure.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/paths.hpp"
#include "platform/win32/opengl_version.hpp"
#include "support/fixture.hpp"
#include "support/run_process.hpp"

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

TEST(StartFailure, OpenGlBelowThreeEndsWithTheMessageAndExitCodeOne) {
    // Set by the test command; a Windows process cannot pass it on to Mesa itself.
    wchar_t forced[8] = {};
    if (GetEnvironmentVariableW(L"MESA_GL_VERSION_OVERRIDE", forced, 8) == 0 || std::wstring(forced) != L"2.1") {
        GTEST_SKIP() << "needs Mesa's driver with MESA_GL_VERSION_OVERRIDE=2.1 (the win32_start_failure test under Wine)";
    }
    const std::string message = "the graphics driver offers only OpenGL 2.1";
    WindowModeProcess program;
    ASSERT_TRUE(program.started()) << GetLastError();

    const auto code = program.wait(60s);
    ASSERT_TRUE(code) << "the program neither failed nor ended";
    EXPECT_EQ(*code, 1u);
    EXPECT_TRUE(program.error_stream().starts_with("Tidewell failed to start: " + message)) << program.error_stream();
}

}  // namespace
}  // namespace tidewell
