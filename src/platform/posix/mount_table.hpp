// The mount table (/proc/self/mountinfo), as far as Tidewell reads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::platform::posix {

struct MountEntry {
    std::string device;       // "major:minor"
    std::string root;         // the folder of its file system that the mount shows
    std::string mount_point;
    std::string type;
    std::string source;
};

// "\040" and friends in the mount table; "\x20" in /dev/disk/by-label.
std::string unescape_mount_text(std::string_view text);

// One line of the mount table with its escapes decoded; none for a line
// that is not one.
std::optional<MountEntry> parse_mount_line(std::string_view line);

// This process's mount table; empty where it cannot be read.
std::vector<MountEntry> read_mount_table();

// The mount points of mounts that show a Trash folder or a folder inside
// one (any user's: a folder named .Trash or .Trash-<anything>, or
// .local/share/Trash), whatever name they are mounted under.
std::vector<std::string> trash_mount_points(const std::vector<MountEntry>& mounts);

}  // namespace tidewell::platform::posix
