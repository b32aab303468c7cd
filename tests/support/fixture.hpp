// Fixture trees built by the tests in a fresh temporary folder, removed
// afterwards, and helpers for the environment they run in. Works on both
// targets; the POSIX-only oddities (FIFOs, sockets) are marked.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/text.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace tidewell::testing {

namespace fs = std::filesystem;

class TempTree {
public:
    TempTree() {
        std::random_device entropy;
        for (int attempt = 0; attempt < 100; ++attempt) {
            root_ = fs::temp_directory_path() / ("tidewell-test-" + std::to_string(entropy()));
            if (fs::create_directory(root_)) return;
        }
        throw std::runtime_error("cannot create a fixture folder");
    }
    ~TempTree() {
        std::error_code ignored;
#ifndef _WIN32
        // Folders a test made unreadable must become removable again.
        for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0755);
        }
        for (const auto& entry : fs::directory_iterator(root_, ignored)) {
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) ::chmod(entry.path().c_str(), 0755);
        }
#endif
        fs::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const fs::path& root() const { return root_; }
    fs::path operator/(const fs::path& relative) const { return root_ / relative; }

    fs::path folder(const fs::path& relative) const {
        fs::create_directories(root_ / relative);
        return root_ / relative;
    }

    fs::path file(const fs::path& relative, std::uintmax_t bytes = 0) const {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        { std::ofstream(path, std::ios::binary); }
        fs::resize_file(path, bytes);
        return path;
    }

    fs::path file_with_text(const fs::path& relative, const std::string& text) const {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

#ifndef _WIN32
    fs::path fifo(const fs::path& relative) const {
        const fs::path path = root_ / relative;
        if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
        return path;
    }

    fs::path socket(const fs::path& relative) const {
        const fs::path path = root_ / relative;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.native().copy(address.sun_path, sizeof address.sun_path - 1);
        const int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::close(fd);
        if (bound != 0) throw std::runtime_error("bind failed");
        return path;
    }
#endif

private:
    fs::path root_;
};

// A name that is not valid Unicode: a stray byte on Linux, an unpaired
// surrogate on Windows. Its lossy text has U+FFFD in that place.
inline fs::path name_with_invalid_unicode(const std::string& before, const std::string& after) {
#ifdef _WIN32
    return fs::path(native_from_utf8(before) + wchar_t(0xD800) + native_from_utf8(after));
#else
    return fs::path(before + "\xFF" + after);
#endif
}

#ifdef _WIN32
inline bool running_under_wine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}
#endif

// The folder of the running test binary (build/tests/). The programs the
// tests start are found from it rather than from a path compiled in, so the
// test code compiles the same in any build folder and hits the shared cache.
inline fs::path test_binary_folder() {
#ifdef _WIN32
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path();
#else
    return fs::read_symlink("/proc/self/exe").parent_path();
#endif
}

inline std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Sets a file's last-write time to `age` before now.
inline void make_older(const fs::path& path, std::chrono::seconds age) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// Sets (or with nullopt removes) an environment variable for the life of
// the object.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const std::optional<std::string>& value) : name_(name) {
        old_ = get(name);
        set(name, value);
    }
    ~ScopedEnv() { set(name_, old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
#ifdef _WIN32
    static std::wstring wide(const std::string& s) { return native_from_utf8(s); }
    static std::optional<std::string> get(const std::string& name) {
        wchar_t buffer[32768];
        const DWORD n = GetEnvironmentVariableW(wide(name).c_str(), buffer, 32768);
        if (n == 0 || n >= 32768) return std::nullopt;
        return native_text(std::wstring_view(buffer, n));
    }
    static void set(const std::string& name, const std::optional<std::string>& value) {
        SetEnvironmentVariableW(wide(name).c_str(), value ? wide(*value).c_str() : nullptr);
    }
#else
    static std::optional<std::string> get(const std::string& name) {
        const char* v = std::getenv(name.c_str());
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void set(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
#endif
    std::string name_;
    std::optional<std::string> old_;
};

// Points the system temporary folder at `folder` for the life of the object.
class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const fs::path& folder)
#ifdef _WIN32
        : tmp_("TMP", folder.string()), temp_("TEMP", folder.string()) {}

private:
    ScopedEnv tmp_, temp_;
#else
        : tmpdir_("TMPDIR", folder.string()) {}

private:
    ScopedEnv tmpdir_;
#endif
};

}  // namespace tidewell::testing
