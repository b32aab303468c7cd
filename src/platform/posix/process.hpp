// Starting helper programs without a shell.
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::platform::posix {

// The program's full path when it is on PATH.
std::optional<std::string> find_program(const std::string& name);

// A copy of the process environment ("NAME=value" entries), for programs
// started from a thread of its own: such a thread reads no process-wide
// state that another thread may change.
using Environment = std::vector<std::string>;
Environment current_environment();

// Starts the program detached (it is reparented at once, so it never
// becomes a zombie) and returns without waiting for it. Fails when it cannot
// be started. Without `environment` it gets the process's own.
std::expected<void, std::string> spawn_detached(const std::vector<std::string>& argv,
                                                const Environment* environment = nullptr);

struct Captured {
    int exit_code = -1;
    std::string out;
};

// Runs the program to its end and returns what it wrote to standard output.
std::expected<Captured, std::string> run_and_capture(const std::vector<std::string>& argv);

// Runs the program with its standard streams on /dev/null and waits at most
// `timeout` for it; then it is killed. Returns its exit code, or an error
// when it could not be started or had to be killed.
std::expected<int, std::string> run_with_timeout(const std::vector<std::string>& argv,
                                                 std::chrono::milliseconds timeout,
                                                 const Environment* environment = nullptr);

}  // namespace tidewell::platform::posix
