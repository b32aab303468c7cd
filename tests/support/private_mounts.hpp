// Bind mounts for tests, made in a private mount namespace so that nothing
// outside the test process ever sees them. Linux only; needs root.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace tidewell::testing {

// Moves the test process into a mount namespace of its own (once) whose
// mounts do not propagate back. False where that is not allowed.
inline bool enter_private_mount_namespace() {
    static const bool entered = [] {
        if (::unshare(CLONE_NEWNS) != 0) return false;
        return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return entered;
}

// Binds `source` onto `target` for the life of the object.
class BindMount {
public:
    BindMount(const std::filesystem::path& source, const std::filesystem::path& target) : target_(target) {
        mounted_ = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount() {
        if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::filesystem::path target_;
    bool mounted_ = false;
};

// A memory file system of `bytes` on `target` for the life of the object:
// a disk that fills up at once.
class SmallTmpfs {
public:
    SmallTmpfs(const std::filesystem::path& target, std::size_t bytes) : target_(target) {
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tmpfs", target.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool mounted() const { return mounted_; }

private:
    std::filesystem::path target_;
    bool mounted_ = false;
};

}  // namespace tidewell::testing
