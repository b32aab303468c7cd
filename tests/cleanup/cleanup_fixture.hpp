// Fixtures of the cleanup tests: scanned folders with entries read the way
// the scan reads them, and a bin each target can prove files reached (the
// real Trash in a fixture home on Linux, a scripted shell operation under
// Wine). On Linux also private mounts and an unprivileged child process.
#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/texts.hpp"
#include "platform/file_system.hpp"
#include "scanner/records.hpp"
#include "support/fixture.hpp"

#ifdef _WIN32
#include "cleanup/fake_file_operation.hpp"
#else
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#endif

namespace tidewell::testing {

// The refusals for a file the cleanup will not move, as the user reads them.
// Most are spelt out rather than taken from the table, so that a changed
// text is noticed.
inline constexpr const char* CHANGED = "File changed since scanning. Scan again before recycling.";
inline constexpr const char* MOVED = "File location changed or is outside the scanned folder. Scan again.";
inline constexpr const char* LINKED = tr(TextId::linked).data();

// A fixture folder under its canonical path, as a scan root is recorded;
// the paths it hands out are in that form too (on Windows with the verbatim
// prefix), as the scan records them.
class ScannedTree : public TempTree {
public:
    ScannedTree() : canonical_(*platform::canonical_path(root())) {}
    const fs::path& scan_root() const { return canonical_; }

    fs::path folder(const fs::path& relative) const {
        TempTree::folder(relative);
        return at(relative);
    }
    fs::path file(const fs::path& relative, std::uintmax_t bytes = 0) const {
        TempTree::file(relative, bytes);
        return at(relative);
    }
    fs::path file_with_text(const fs::path& relative, const std::string& text) const {
        TempTree::file_with_text(relative, text);
        return at(relative);
    }
    // Native separators: after the verbatim prefix "/" is no separator.
    fs::path at(fs::path relative) const { return canonical_ / relative.make_preferred(); }

private:
    fs::path canonical_;
};

// The record a scan would keep for the file as it is now.
inline FileEntry entry_for(const fs::path& path) {
    FileEntry entry;
    entry.path = path;
    entry.can_recycle = true;
    if (const auto snapshot = platform::read_file_identity(path)) {
        entry.identity = snapshot->identity;
        entry.bytes = snapshot->bytes;
        entry.modified = snapshot->modified;
    }
    return entry;
}

inline std::vector<fs::path> sorted_listing(const fs::path& folder) {
    std::vector<fs::path> names;
    std::error_code ignored;
    for (const auto& item : fs::directory_iterator(folder, ignored)) names.push_back(item.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

#ifdef _WIN32

// The scripted shell operation, moving recycled files into a folder of the
// fixture; every script row is set per test.
class TestBin {
public:
    explicit TestBin(const TempTree& tree) : folder_(tree.folder("bin")) {
        FakeScript script;
        script.bin = folder_;
        FakeFileOperation::install(std::move(script));
    }
    ~TestBin() { FakeFileOperation::uninstall(); }
    std::vector<fs::path> contents() const { return sorted_listing(folder_); }
    fs::path item(const fs::path& name) const { return folder_ / name; }

private:
    fs::path folder_;
};

#else

// The real Trash of a fixture home: HOME points into the fixture and
// XDG_DATA_HOME is unset, so the trash is ~/.local/share/Trash there.
class TestBin {
public:
    explicit TestBin(const TempTree& tree)
        : home_(tree.folder("home")), home_env_("HOME", home_.string()), data_env_("XDG_DATA_HOME", std::nullopt) {}
    fs::path trash() const { return home_ / ".local/share/Trash"; }
    std::vector<fs::path> contents() const { return sorted_listing(trash() / "files"); }
    std::vector<fs::path> infos() const { return sorted_listing(trash() / "info"); }
    fs::path item(const fs::path& name) const { return trash() / "files" / name; }
    const fs::path& home() const { return home_; }

private:
    fs::path home_;
    ScopedEnv home_env_;
    ScopedEnv data_env_;
};

// Enters a private mount namespace for the rest of this process (the
// calling thread and the threads it starts later): mounts made afterwards
// are invisible outside and vanish with the process. The reason when this
// system does not allow it.
inline std::optional<std::string> private_mount_namespace() {
    static const std::optional<std::string> failure = []() -> std::optional<std::string> {
        if (::unshare(CLONE_NEWNS) != 0) return std::string("no private mount namespace: ") + std::strerror(errno);
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return std::string("mounts cannot be made private: ") + std::strerror(errno);
        }
        return std::nullopt;
    }();
    return failure;
}

// A mount inside the private namespace, detached again at the end.
class ScopedMount {
public:
    // A bind mount of `source` at `target`.
    ScopedMount(const fs::path& source, const fs::path& target) : target_(target) {
        ok_ = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (!ok_) error_ = std::strerror(errno);
    }
    // A tmpfs with the given options at `target`.
    ScopedMount(const std::string& tmpfs_options, const fs::path& target) : target_(target) {
        ok_ = ::mount("tmpfs", target.c_str(), "tmpfs", 0, tmpfs_options.c_str()) == 0;
        if (!ok_) error_ = std::strerror(errno);
    }
    ~ScopedMount() {
        if (ok_) ::umount2(target_.c_str(), MNT_DETACH);
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    fs::path target_;
    bool ok_ = false;
    std::string error_;
};

// An ext4 image with 128-byte inodes (like ext2 and ext3: no birth time,
// whole-second times, but an inode generation), loop-mounted at `target`
// inside the private namespace; the image lives beside it.
class WholeSecondVolume {
public:
    explicit WholeSecondVolume(const fs::path& target) : target_(target) {
        const fs::path image = target.parent_path() / (target.filename().string() + ".img");
        std::ofstream(image, std::ios::binary).close();
        fs::resize_file(image, 8 << 20);
        const std::string make = "mkfs.ext4 -q -F -I 128 '" + image.string() + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) {
            error_ = "mkfs.ext4 is not available";
            return;
        }
        const std::string mount = "mount -o loop '" + image.string() + "' '" + target.string() + "' >/dev/null 2>&1";
        ok_ = std::system(mount.c_str()) == 0;
        if (!ok_) error_ = "this system cannot loop-mount an image";
    }
    ~WholeSecondVolume() {
        if (ok_) ::umount2(target_.c_str(), MNT_DETACH);
    }
    WholeSecondVolume(const WholeSecondVolume&) = delete;
    WholeSecondVolume& operator=(const WholeSecondVolume&) = delete;
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    fs::path target_;
    bool ok_ = false;
    std::string error_;
};

#define TIDEWELL_REQUIRE_MOUNTS()                                                          \
    do {                                                                                   \
        if (const auto why = ::tidewell::testing::private_mount_namespace()) GTEST_SKIP() << *why; \
    } while (false)

inline constexpr uid_t NOBODY = 65534;

// Runs `body` in a forked child as the unprivileged user 65534 (root
// ignores permission bits) and returns the text it produced; nullopt when
// the child could not drop root or did not end normally.
inline std::optional<std::string> run_unprivileged(const std::function<std::string()>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        ::close(pipe_fds[0]);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(NOBODY, NOBODY, NOBODY) != 0 ||
                                 ::setresuid(NOBODY, NOBODY, NOBODY) != 0)) {
            ::_exit(3);
        }
        std::string out;
        try {
            out = body();
        } catch (...) {
            ::_exit(4);
        }
        const char* data = out.data();
        std::size_t left = out.size();
        while (left > 0) {
            const ssize_t n = ::write(pipe_fds[1], data, left);
            if (n <= 0) ::_exit(5);
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

// Deletes the file and writes `text` (of the same size) under its name with
// the old mtime, the way a program replaces a file; ext4 then hands the new
// file the freed inode number. False when this file system gave it another
// number, so that the replacement is not the case a test wants.
inline bool replace_reusing_inode(const fs::path& file, const std::string& text) {
    struct stat before {};
    if (::lstat(file.c_str(), &before) != 0) return false;
    const auto time = fs::last_write_time(file);
    fs::remove(file);
    std::ofstream(file, std::ios::binary) << text;
    fs::last_write_time(file, time);
    struct stat after {};
    return ::lstat(file.c_str(), &after) == 0 && after.st_ino == before.st_ino && after.st_dev == before.st_dev &&
           after.st_size == before.st_size;
}

inline void give_to_nobody(const fs::path& path) {
    if (::chown(path.c_str(), NOBODY, NOBODY) != 0) throw std::runtime_error("chown failed");
}

#endif

}  // namespace tidewell::testing
