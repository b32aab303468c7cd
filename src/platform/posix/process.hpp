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

struct Captured {
    int exit_code = -1;
    std::string out;
};

// Runs the program to its end and returns what it wrote to standard output.
// Without `environment` it gets the process's own.
std::expected<Captured, std::string> run_and_capture(const std::vector<std::string>& argv,
                                                     const Environment* environment = nullptr);

// Runs the program with its standard streams on /dev/null and waits at most
// `timeout` for it; then it is killed. Returns its exit code, or an error
// when it could not be started or had to be killed.
std::expected<int, std::string> run_with_timeout(const std::vector<std::string>& argv,
                                                 std::chrono::milliseconds timeout,
                                                 const Environment* environment = nullptr);

// Like run_with_timeout, but a program still running after `timeout` is left
// to run (nothing: no verdict yet) and reaped by a thread of its own when it
// ends.
std::expected<std::optional<int>, std::string> run_for_a_while(const std::vector<std::string>& argv,
                                                               std::chrono::milliseconds timeout,
                                                               const Environment* environment = nullptr);

}  // namespace tidewell::platform::posix
