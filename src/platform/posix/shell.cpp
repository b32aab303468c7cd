#include "platform/shell.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "core/percent_encoding.hpp"
#include "core/text.hpp"
#include "core/texts.hpp"
#include "platform/os_error.hpp"
#include "platform/posix/file_manager.hpp"
#include "platform/posix/home_trash.hpp"
#include "platform/posix/mount_table.hpp"
#include "platform/posix/process.hpp"

namespace tidewell::platform {
namespace {

// A file URI; everything but unreserved characters and "/" is escaped, so
// the text is also safe inside the D-Bus argument syntax.
std::string file_uri(const std::string& path) { return "file://" + percent_encode_path(path); }

bool has_session_bus() { return std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr; }

constexpr const char* NO_FILE_MANAGER = tr(TextId::no_file_manager).data();

// The bus client's command for ShowItems that waits for the answer, when a
// session bus and a client exist.
std::optional<std::vector<std::string>> show_items_command(const std::filesystem::path& path,
                                                           std::chrono::milliseconds timeout) {
    if (!has_session_bus()) return std::nullopt;
    const std::string uri = file_uri(path.native());
    if (const auto gdbus = posix::find_program("gdbus")) {
        const auto seconds = std::max<long long>(1, std::chrono::ceil<std::chrono::seconds>(timeout).count());
        return std::vector<std::string>{*gdbus, "call", "--session", "--timeout", std::to_string(seconds), "--dest",
                                        "org.freedesktop.FileManager1", "--object-path",
                                        "/org/freedesktop/FileManager1", "--method",
                                        "org.freedesktop.FileManager1.ShowItems", "['" + uri + "']", ""};
    }
    if (const auto dbus_send = posix::find_program("dbus-send")) {
        return std::vector<std::string>{*dbus_send, "--session", "--print-reply",
                                        "--reply-timeout=" + std::to_string(timeout.count()),
                                        "--dest=org.freedesktop.FileManager1", "--type=method_call",
                                        "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                                        "array:string:" + uri, "string:"};
    }
    return std::nullopt;
}

// What showing a file takes, found out on the calling thread so that the
// thread that waits for the answer reads nothing process-wide.
struct FileManagerPlan {
    std::filesystem::path path;
    std::optional<std::vector<std::string>> show_items;
    std::optional<std::string> xdg_open;
    posix::Environment environment;
};

FileManagerPlan plan_file_manager(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
    return {path, show_items_command(path, timeout), posix::find_program("xdg-open"), posix::current_environment()};
}

// What xdg-open's exit status says went wrong (its documented codes).
std::string xdg_open_failure(int exit_code) {
    switch (exit_code) {
        case 1: return std::string(tr(TextId::xdg_open_refused));
        case 2: return std::string(tr(TextId::xdg_open_not_found));
        case 3: return std::string(tr(TextId::xdg_open_no_program));
        case 4: return std::string(tr(TextId::xdg_open_program_failed));
        case -1: return std::string(tr(TextId::xdg_open_ended));
        default: return fill(TextId::xdg_open_failed, {std::to_string(exit_code)});
    }
}

// Opens `target` with xdg-open and waits for its verdict. Some desktops'
// xdg-open runs the application in the foreground: one still running after
// `verdict_time` has done its part.
std::expected<void, std::string> open_with_xdg_open(const std::string& xdg_open, const std::string& target,
                                                    const posix::Environment& environment,
                                                    std::chrono::milliseconds verdict_time) {
    const auto ended = posix::run_for_a_while({xdg_open, target}, verdict_time, &environment);
    if (!ended) return std::unexpected(ended.error());
    if (*ended && **ended != 0) return std::unexpected(xdg_open_failure(**ended));
    return {};
}

std::expected<void, std::string> carry_out(const FileManagerPlan& plan, std::chrono::milliseconds timeout) {
    if (plan.show_items) {
        // A bus without a file manager fails at once or never answers.
        const auto answered = posix::run_with_timeout(*plan.show_items, timeout + std::chrono::seconds(1),
                                                      &plan.environment);
        if (answered && *answered == 0) return {};
    }
    if (!plan.xdg_open) return std::unexpected(NO_FILE_MANAGER);
    return open_with_xdg_open(*plan.xdg_open, plan.path.parent_path().native(), plan.environment, timeout);
}

// Runs `work` on a thread of its own and hands a failure to `late`.
std::expected<void, std::string> in_background(std::function<std::expected<void, std::string>()> work,
                                               LateFailure late) {
    try {
        std::thread([work = std::move(work), late = std::move(late)] {
            if (auto done = work(); !done && late) late(std::move(done.error()));
        }).detach();
    } catch (const std::system_error& error) {
        return std::unexpected(os_error_text(error.code().value()));
    }
    return {};
}


std::string real_path(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

std::map<std::string, std::string> labels_by_device() {
    std::map<std::string, std::string> labels;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/disk/by-label", ignored)) {
        labels[real_path(entry.path().string())] = posix::unescape_mount_text(entry.path().filename().string());
    }
    return labels;
}

}  // namespace

namespace posix {

std::expected<void, std::string> show_in_file_manager(const std::filesystem::path& path,
                                                      std::chrono::milliseconds timeout) {
    return carry_out(plan_file_manager(path, timeout), timeout);
}

}  // namespace posix

std::expected<void, std::string> reveal_in_file_manager(const std::filesystem::path& path, LateFailure late) {
    FileManagerPlan plan = plan_file_manager(path, posix::FILE_MANAGER_ANSWER_TIMEOUT);
    if (!plan.show_items && !plan.xdg_open) return std::unexpected(NO_FILE_MANAGER);
    // The answers may take seconds; the window's thread does not wait for them.
    return in_background([plan = std::move(plan)] { return carry_out(plan, posix::FILE_MANAGER_ANSWER_TIMEOUT); },
                         std::move(late));
}

std::expected<void, std::string> open_recycle_bin_folder(LateFailure late) {
    const auto xdg_open = posix::find_program("xdg-open");
    if (!xdg_open) return std::unexpected(NO_FILE_MANAGER);
    const std::string trash = posix::home_trash_folder();
    if (trash.empty()) return std::unexpected(std::string(tr(TextId::trash_no_home)));
    // A Trash that was never used has no folders yet: make them as the
    // freedesktop.org layout has them.
    for (const std::string& folder : {trash + "/files", trash + "/info"}) {
        if (const int error = posix::make_private_folders(folder)) return std::unexpected(os_error_text(error));
    }
    // Desktops understand the trash: location; elsewhere, or when that
    // fails, open the folder itself.
    const bool on_a_desktop = std::getenv("XDG_CURRENT_DESKTOP") != nullptr;
    auto open_trash = [xdg_open = *xdg_open, files = trash + "/files", on_a_desktop,
                       environment = posix::current_environment()]() -> std::expected<void, std::string> {
        const auto verdict_time = posix::FILE_MANAGER_ANSWER_TIMEOUT;
        if (on_a_desktop && open_with_xdg_open(xdg_open, "trash:///", environment, verdict_time)) return {};
        return open_with_xdg_open(xdg_open, files, environment, verdict_time);
    };
    return in_background(std::move(open_trash), std::move(late));
}

bool path_exists(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<Disk> list_disks() {
    std::vector<Disk> disks;
    const auto labels = labels_by_device();
    std::set<std::string> seen;
    for (const posix::MountEntry& mount : posix::read_mount_table()) {
        // Block devices only, no loop devices, and each volume's own root
        // (a bind mount of a subfolder is the same volume again).
        if (mount.root != "/" || !mount.source.starts_with("/dev/") || mount.device.starts_with("7:")) continue;
        struct stat st {};
        if (::stat(mount.source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
        const std::string& mount_point = mount.mount_point;
        if (!seen.insert(mount_point).second) continue;
        struct statvfs vfs {};
        Disk disk;
        disk.mount_point = mount_point;
        if (::statvfs(mount_point.c_str(), &vfs) == 0) {
            disk.total_bytes = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
            disk.free_bytes = static_cast<std::uint64_t>(vfs.f_bfree) * vfs.f_frsize;
        }
        if (const auto label = labels.find(real_path(mount.source)); label != labels.end()) disk.name = lossy_utf8(label->second);
        disks.push_back(std::move(disk));
    }
    return disks;
}

std::filesystem::path default_scan_location() {
    struct stat st {};
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/' && ::stat(home, &st) == 0 && S_ISDIR(st.st_mode)) return home;
    return "/";
}

}  // namespace tidewell::platform
