// Runs the real tidewell binary and captures what it wrote and its exit code.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "support/fixture.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace tidewell::testing {

struct ProcessResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

#ifdef _WIN32

// The program is built one level above the test binaries, in the build folder.
inline std::wstring tidewell_binary() {
    return (test_binary_folder().parent_path() / L"tidewell.exe").wstring();
}

// Runs the program with `arguments` written into its command line as they
// stand, quotes and backslashes as a person typed them.
inline ProcessResult run_tidewell_line(const std::wstring& arguments) {
    TempTree scratch;
    const fs::path out_path = scratch / "out", err_path = scratch / "err";
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const auto open = [&](const fs::path& p) {
        return CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE out = open(out_path), err = open(err_path);
    std::wstring command = quote_windows_argument<wchar_t>(tidewell_binary()) + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    ProcessResult result;
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        result.exit_code = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    result.out = read_all(out_path);
    result.err = read_all(err_path);
    return result;
}

inline ProcessResult run_tidewell(const std::vector<std::string>& arguments) {
    std::wstring line;
    for (const std::string& a : arguments) {
        if (!line.empty()) line += L" ";
        line += quote_windows_argument<wchar_t>(native_from_utf8(a));
    }
    return run_tidewell_line(line);
}

#else

// `prefix` runs before the binary (for example setpriv to drop root).
inline ProcessResult run_tidewell(const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& prefix = {}) {
    TempTree scratch;
    const std::string out_path = (scratch / "out").string();
    const std::string err_path = (scratch / "err").string();

    std::vector<std::string> argv_text = prefix;
    // The program is built one level above the test binaries, in the build folder.
    argv_text.push_back((test_binary_folder().parent_path() / "tidewell").string());
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ProcessResult result;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = read_all(out_path);
    result.err = read_all(err_path);
    return result;
}

// Drops root for tests of permission errors (root ignores permission bits).
inline std::vector<std::string> unprivileged_prefix() {
    if (::geteuid() != 0) return {};
    return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

#endif

}  // namespace tidewell::testing
