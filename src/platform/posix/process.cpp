#include "platform/posix/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/os_error.hpp"

extern char** environ;

namespace tidewell::platform::posix {
namespace {

std::vector<char*> c_argv(std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (std::string& a : argv) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

// A null-terminated pointer array over `environment`, or the process's own.
std::vector<char*> c_environment(const Environment* environment, std::vector<std::string>& storage) {
    if (environment == nullptr) return {};
    storage = *environment;
    return c_argv(storage);
}

char** environment_or_own(std::vector<char*>& pointers) { return pointers.empty() ? environ : pointers.data(); }

}  // namespace

Environment current_environment() {
    Environment copy;
    for (char** entry = environ; *entry != nullptr; ++entry) copy.emplace_back(*entry);
    return copy;
}

std::optional<std::string> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            struct stat st {};
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return std::nullopt;
}

std::expected<void, std::string> spawn_detached(const std::vector<std::string>& argv_in,
                                                const Environment* environment) {
    std::vector<std::string> argv = argv_in;
    std::vector<char*> args = c_argv(argv);
    std::vector<std::string> environment_storage;
    std::vector<char*> environment_pointers = c_environment(environment, environment_storage);
    char** const envp = environment_or_own(environment_pointers);
    // The grandchild reports a failed exec through this pipe; a successful
    // exec closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return std::unexpected(last_os_error_text());
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return std::unexpected(os_error_text(error));
    }
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            const int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                ::dup2(devnull, 0);
                ::dup2(devnull, 1);
                ::dup2(devnull, 2);
            }
            ::execve(args[0], args.data(), envp);
            const int error = errno;
            [[maybe_unused]] auto ignored = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An interrupted read must not pass for a successful exec.
    int exec_error = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &exec_error, sizeof exec_error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == sizeof exec_error) return std::unexpected(os_error_text(exec_error));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::unexpected("The program could not be started.");
    return {};
}

std::expected<Captured, std::string> run_and_capture(const std::vector<std::string>& argv_in) {
    std::vector<std::string> argv = argv_in;
    std::vector<char*> args = c_argv(argv);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::unexpected(last_os_error_text());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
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
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    captured.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return captured;
}

std::expected<int, std::string> run_with_timeout(const std::vector<std::string>& argv_in,
                                                 std::chrono::milliseconds timeout,
                                                 const Environment* environment) {
    std::vector<std::string> argv = argv_in;
    std::vector<char*> args = c_argv(argv);
    std::vector<std::string> environment_storage;
    std::vector<char*> environment_pointers = c_environment(environment, environment_storage);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment_or_own(environment_pointers));
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::unexpected(os_error_text(spawned));

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return std::unexpected(last_os_error_text());
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return std::unexpected("No answer within " + std::to_string(timeout.count()) + " ms.");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tidewell::platform::posix
