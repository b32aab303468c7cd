#include "platform/location_roots.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/posix/mount_table.hpp"

namespace tidewell::platform {
namespace {

// Virtual file systems and trash folders are never scanned.
constexpr const char* EXCLUDED_FOLDERS[] = {"/proc", "/sys", "/dev", "/run"};

// The operating system's own folders: scanned, never recycled from.
constexpr const char* PROTECTED_FOLDERS[] = {"/usr",   "/bin",   "/sbin",    "/lib",     "/lib32", "/lib64",
                                             "/libx32", "/boot", "/etc",     "/opt",     "/var/lib", "/snap"};

std::string home_trash() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (data_home != nullptr && data_home[0] == '/') return std::string(data_home) + "/Trash";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/Trash";
    return {};
}

}  // namespace

LocationRoots read_location_roots() {
    LocationRoots roots;
    roots.excluded_folders.assign(std::begin(EXCLUDED_FOLDERS), std::end(EXCLUDED_FOLDERS));
    if (std::string trash = home_trash(); !trash.empty()) {
        // Scanned paths are resolved: a home reached through a link
        // (/home -> /var/home) shows its Trash under the resolved name.
        if (char* real = ::realpath(trash.c_str(), nullptr)) {
            if (trash != real) roots.excluded_folders.emplace_back(real);
            std::free(real);
        }
        roots.excluded_folders.push_back(std::move(trash));
    }
    // A Trash folder mounted elsewhere (a bind mount of another user's
    // .Trash-1001/files, say) is a Trash all the same under its new name.
    for (std::string& point : posix::trash_mount_points(posix::read_mount_table())) {
        roots.excluded_folders.push_back(std::move(point));
    }
    roots.protected_folders.assign(std::begin(PROTECTED_FOLDERS), std::end(PROTECTED_FOLDERS));
    roots.protected_folders.insert(roots.protected_folders.end(), roots.excluded_folders.begin(),
                                   roots.excluded_folders.end());
    roots.excluded_names = {".trash", ".trash-" + std::to_string(::getuid())};
    // Every user's Trash, not only ours: moving another user's trashed
    // files into our own Trash would put them out of their owner's reach.
    roots.protected_name_prefixes = {".trash-"};
    roots.protected_name_runs = {{".local", "share", "trash"}};
    // Nor are they listed: like the Recycle Bin, every user's Trash is
    // left out of the scan.
    roots.excluded_name_prefixes = roots.protected_name_prefixes;
    roots.excluded_name_runs = roots.protected_name_runs;
    return roots;
}

}  // namespace tidewell::platform
