// Runs the real tidewell binary and captures what it wrote and its exit code.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.hpp"

extern char** environ;

namespace tidewell::testing {

struct ProcessResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// `prefix` runs before the binary (for example setpriv to drop root).
inline ProcessResult run_tidewell(const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& prefix = {}) {
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                          ("tidewell-run-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    const std::string out_path = (scratch / "out").string();
    const std::string err_path = (scratch / "err").string();

    std::vector<std::string> argv_text = prefix;
    argv_text.push_back(TIDEWELL_BINARY);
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
    std::filesystem::remove_all(scratch);
    return result;
}

// Drops root for tests of permission errors (root ignores permission bits).
inline std::vector<std::string> unprivileged_prefix() {
    if (::geteuid() != 0) return {};
    return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

}  // namespace tidewell::testing
