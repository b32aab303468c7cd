// The built program as a file: which DLLs it lets in, and the resources
// (manifest, icon) Windows reads from it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>

#include "core/paths.hpp"
#include "platform/win32_windows.hpp"
#include "support/fixture.hpp"
#include "support/run_process.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path beside_this_test(const wchar_t* name) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path() / name;
}

// Starts `program` with `arguments`; in window mode closes the window once it
// is up. Returns the exit code.
std::optional<DWORD> run_to_the_end(const fs::path& program, const std::wstring& arguments, bool window) {
    std::wstring command = quote_windows_argument<wchar_t>(program.wstring());
    if (!arguments.empty()) command += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return std::nullopt;
    }
    if (window) {
        const auto ended = [&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; };
        if (HWND hwnd = testing::wait_for_window(process.dwProcessId, L"Tidewell", ended)) {
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        }
    }
    std::optional<DWORD> code;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
        DWORD exit_code = 0;
        GetExitCodeProcess(process.hProcess, &exit_code);
        code = exit_code;
    } else {
        TerminateProcess(process.hProcess, 99);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// DLLs that are not Known DLLs are looked for beside the program first; the
// program must never pick up such a file, in either mode.
TEST(Executable, DllsPlantedBesideTheProgramAreNeverLoaded) {
    testing::TempTree tree;
    const fs::path program = tree / "tidewell.exe";
    ASSERT_TRUE(CopyFileW(testing::tidewell_binary().c_str(), program.c_str(), TRUE)) << GetLastError();
    const wchar_t* planted[] = {L"opengl32.dll", L"dwmapi.dll"};
    for (const wchar_t* name : planted) {
        ASSERT_TRUE(CopyFileW(beside_this_test(L"planted_library.dll").c_str(), (tree / name).c_str(), TRUE));
    }
    const fs::path scanned = tree.folder("empty");

    struct Mode {
        const char* name;
        std::wstring arguments;
        bool window;
        DWORD exit_code;
    };
    const Mode modes[] = {
        {"command line", L"--scan " + quote_windows_argument<wchar_t>(scanned.wstring()), false, 0},
        {"window", L"", true, 0},
    };
    for (const Mode& mode : modes) {
        EXPECT_EQ(run_to_the_end(program, mode.arguments, mode.window), mode.exit_code) << mode.name;
        for (const wchar_t* name : planted) {
            const fs::path marker = tree / (std::wstring(name) + L".loaded");
            EXPECT_FALSE(fs::exists(marker)) << mode.name << ": the planted " << fs::path(name).string() << " was loaded";
        }
    }
}

}  // namespace
}  // namespace tidewell
