/*
 * Starts helper programs with posix_spawn, never through a shell, and collects them with waitpid.
 * Each entry copies argv and the optional environment into owned strings and builds
 * null-terminated pointer arrays over them; with no environment given, the child gets environ.
 * run_and_capture pipes the child's standard output and reads it to the end before waiting.
 * run_with_timeout and run_for_a_while share start_and_wait, which polls every 10 ms up to a
 * deadline. They differ only in what they do with a child that is still running: kill and reap it,
 * or leave it to a detached reaper thread.
 */
#include "platform/posix/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "core/texts.hpp"
#include "platform/os_error.hpp"

// The process environment: copied by current_environment, and passed to children when no copy is
// given.
extern char** environ;

namespace tidewell::platform::posix {
namespace {

// The pointers point into argv's strings, so argv must outlive the result and must not be resized;
// every caller keeps both in locals. The reference is non-const because posix_spawn wants char*
// entries.
std::vector<char*> c_argv(std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (std::string& a : argv) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

// A null-terminated pointer array over `environment`, or the process's own.
std::vector<char*> c_environment(const Environment* environment, std::vector<std::string>& storage) {
    // An empty result means "use environ". A given but empty Environment still yields one null
    // pointer, so the child then gets an empty environment rather than the process's own.
    if (environment == nullptr) return {};
    // The copy gives mutable strings that live as long as the caller's storage, which is as long
    // as the spawn needs them.
    storage = *environment;
    return c_argv(storage);
}

char** environment_or_own(std::vector<char*>& pointers) { return pointers.empty() ? environ : pointers.data(); }

pid_t wait_retrying(pid_t pid, int& status, int options) {
    pid_t done = 0;
    // Only EINTR is retried; any other failure returns a negative value with errno set.
    while ((done = ::waitpid(pid, &status, options)) < 0 && errno == EINTR) {
    }
    return done;
}

// -1 stands for any status that is not a normal exit, such as death by a signal.
int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Starts the program with its standard streams on /dev/null.
std::expected<pid_t, std::string> spawn_quiet(const std::vector<std::string>& argv_in, const Environment* environment) {
    std::vector<std::string> argv = argv_in;
    std::vector<char*> args = c_argv(argv);
    std::vector<std::string> environment_storage;
    std::vector<char*> environment_pointers = c_environment(environment, environment_storage);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Each of descriptors 0, 1 and 2 is opened read-write on /dev/null in the child before exec.
    for (const int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment_or_own(environment_pointers));
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno.
    if (spawned != 0) return std::unexpected(os_error_text(spawned));
    return pid;
}

// Waits until the program ends or the deadline passes: its wait status, or
// nothing while it still runs.
std::expected<std::optional<int>, std::string> wait_until(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        int status = 0;
        const pid_t done = wait_retrying(pid, status, WNOHANG);
        // With WNOHANG, 0 means the child is still running, and the loop falls through to the
        // deadline check.
        if (done == pid) return status;
        if (done < 0) return std::unexpected(last_os_error_text());
        // An empty optional reports a child that is still running, not a failure; the caller
        // decides its fate.
        if (std::chrono::steady_clock::now() >= deadline) return std::optional<int>();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

Environment current_environment() {
    Environment copy;
    for (char** entry = environ; *entry != nullptr; ++entry) copy.emplace_back(*entry);
    return copy;
}

std::optional<std::string> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    // With PATH unset these folders are searched. An empty PATH, or empty entries such as "a::b",
    // are skipped rather than taken as the current folder.
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            struct stat st {};
            // The candidate must be a regular file that the real user may execute; folders with a
            // matching name are passed over.
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

std::expected<Captured, std::string> run_and_capture(const std::vector<std::string>& argv_in,
                                                     const Environment* environment) {
    std::vector<std::string> argv = argv_in;
    std::vector<char*> args = c_argv(argv);
    std::vector<std::string> environment_storage;
    std::vector<char*> environment_pointers = c_environment(environment, environment_storage);
    int out[2];
    // Both ends are close-on-exec so that the child keeps only the descriptor 1 that dup2 gives
    // it, which does not inherit the flag.
    if (::pipe2(out, O_CLOEXEC) != 0) return std::unexpected(last_os_error_text());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment_or_own(environment_pointers));
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return std::unexpected(os_error_text(spawned));
    }
    Captured captured;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            captured.out.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(out[0]);
    int status = 0;
    // Waiting comes only after the pipe is drained, so a child with much output never blocks on a
    // full pipe while the parent waits for it.
    wait_retrying(pid, status, 0);
    captured.exit_code = exit_code_of(status);
    return captured;
}

namespace {

struct Waited {
    pid_t pid;
    std::optional<int> status;  // nothing while it still runs
};

// Starts the program quietly and waits for it at most `timeout`.
std::expected<Waited, std::string> start_and_wait(const std::vector<std::string>& argv,
                                                  std::chrono::milliseconds timeout, const Environment* environment) {
    const auto pid = spawn_quiet(argv, environment);
    if (!pid) return std::unexpected(pid.error());
    const auto status = wait_until(*pid, std::chrono::steady_clock::now() + timeout);
    if (!status) return std::unexpected(status.error());
    return Waited{*pid, *status};
}

}  // namespace

std::expected<int, std::string> run_with_timeout(const std::vector<std::string>& argv,
                                                 std::chrono::milliseconds timeout,
                                                 const Environment* environment) {
    const auto waited = start_and_wait(argv, timeout, environment);
    if (!waited) return std::unexpected(waited.error());
    if (!waited->status) {
        ::kill(waited->pid, SIGKILL);
        int ignored = 0;
        wait_retrying(waited->pid, ignored, 0);
        return std::unexpected(fill(TextId::no_answer_within, {std::to_string(timeout.count())}));
    }
    return exit_code_of(*waited->status);
}

std::expected<std::optional<int>, std::string> run_for_a_while(const std::vector<std::string>& argv,
                                                               std::chrono::milliseconds timeout,
                                                               const Environment* environment) {
    const auto waited = start_and_wait(argv, timeout, environment);
    if (!waited) return std::unexpected(waited.error());
    if (waited->status) return exit_code_of(*waited->status);
    // Still running: somebody must collect it when it ends.
    try {
        // The pid is captured by value, so the detached thread needs nothing from this frame.
        std::thread([child = waited->pid] {
            int ignored = 0;
            wait_retrying(child, ignored, 0);
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread it stays a zombie until the program ends; harmless.
    }
    return std::optional<int>();
}

}  // namespace tidewell::platform::posix
