/*
 * Reads /proc/self/mountinfo into MountEntry records and finds the mounts that show a Trash
 * folder. read_mount_table passes each line to parse_mount_line and keeps only the lines it
 * accepts, with their octal and hex escapes decoded. trash_mount_points then tests each entry's
 * root, the folder of its file system that the mount shows rather than where it is mounted, with
 * lies_in_a_trash. Names are compared after ASCII lower-casing, so ".Trash-1000" and ".trash-1000"
 * count alike.
 */
#include "platform/posix/mount_table.hpp"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/paths.hpp"

namespace tidewell::platform::posix {
namespace {

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char matters: bytes of UTF-8 names are negative as char, and tolower on
    // a negative value other than EOF is undefined.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Whether a path of names lies in a Trash folder: a name ".trash" (the
// volume's shared Trash) or beginning ".trash-" (a user's volume Trash),
// or the names ".local", "share", "trash" in a row (a user's home Trash).
bool lies_in_a_trash(std::string_view path) {
    std::vector<std::string> names;
    // The root component is skipped so that only real names are matched; "/.Trash-1000/files"
    // gives ".trash-1000" and "files" and matches on the first.
    for (const auto& component : split_components<char>(path, PathSyntax::posix)) {
        if (component.kind == ComponentKind::root) continue;
        names.push_back(lower_ascii(component.text));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == ".trash" || names[i].starts_with(".trash-")) return true;
        // The i + 2 bound keeps the three-name run inside the vector;
        // "/home/u/.local/share/Trash/files" matches at i = 2.
        if (i + 2 < names.size() && names[i] == ".local" && names[i + 1] == "share" && names[i + 2] == "trash") {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string unescape_mount_text(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // i + 3 < size makes sure all four characters of the escape exist; a backslash too near
        // the end is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += static_cast<char>(std::strtol(std::string(text.substr(i + 2, 2)).c_str(), nullptr, 16));
            i += 3;
        } else if (text[i] == '\\' && i + 3 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            // For example "\040" reads "040" in base 8, which is 32, a space. The i += 3 and the
            // loop's ++i then step past all four characters.
            out += static_cast<char>(std::strtol(std::string(text.substr(i + 1, 3)).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<MountEntry> parse_mount_line(std::string_view line) {
    // id parent major:minor root mount-point options [optional fields…] - type source super-options
    std::istringstream fields{std::string(line)};
    std::string id, parent, device, root, mount_point, options;
    // These are the six fixed fields; a line with fewer is rejected.
    if (!(fields >> id >> parent >> device >> root >> mount_point >> options)) return std::nullopt;
    std::string field;
    // The optional fields vary in number, so they are skipped up to the "-" separator. A line that
    // never has one fails the next check.
    while (fields >> field && field != "-") {
    }
    if (field != "-") return std::nullopt;
    // The device stays as "major:minor" text, the form fuse_mount_is_block_backed builds to
    // compare against.
    MountEntry entry{std::move(device), unescape_mount_text(root), unescape_mount_text(mount_point), {}, {}};
    fields >> entry.type >> entry.source;
    entry.source = unescape_mount_text(entry.source);
    return entry;
}

std::vector<MountEntry> read_mount_table() {
    std::vector<MountEntry> mounts;
    // If the file cannot be opened, getline fails at once and the result is empty.
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        if (auto entry = parse_mount_line(line)) mounts.push_back(std::move(*entry));
    }
    return mounts;
}

std::vector<std::string> trash_mount_points(const std::vector<MountEntry>& mounts) {
    std::vector<std::string> points;
    for (const MountEntry& mount : mounts) {
        if (lies_in_a_trash(mount.root)) points.push_back(mount.mount_point);
    }
    return points;
}

}  // namespace tidewell::platform::posix
