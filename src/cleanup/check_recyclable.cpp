#include "cleanup/check_recyclable.hpp"

#include "core/paths.hpp"
#include "core/text.hpp"
#include "core/texts.hpp"
#include "platform/file_system.hpp"
#include "platform/recycle_checks.hpp"
#include "scanner/location_rules.hpp"

namespace tidewell {
namespace {

constexpr const char* NOT_DISPLAYABLE = tr(TextId::not_displayable).data();
constexpr const char* PROTECTED = tr(TextId::protected_location).data();
constexpr const char* NOT_LOCAL = tr(TextId::not_local).data();
constexpr const char* MOVED = tr(TextId::moved_elsewhere).data();
constexpr const char* LINKED = tr(TextId::linked).data();
constexpr const char* CHANGED = tr(TextId::changed).data();
constexpr const char* NOT_A_FILE = tr(TextId::not_a_file).data();

// On Windows the file index carries the file record's sequence number,
// which changes whenever the record passes to a new file: the index is its
// own generation there. The rule below is for POSIX file systems.
constexpr bool IDENTITIES_MAY_LACK_A_GENERATION = NATIVE_SYNTAX == PathSyntax::posix;

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) { return compare_paths(a, b) == 0; }

bool is_unchanged(const FileSnapshot& snapshot, const FileEntry& entry) {
    return (snapshot.attributes & attribute::REPARSE_POINT) == 0 && (snapshot.attributes & CHANGED_KIND_MASK) == 0 &&
           snapshot.bytes == entry.bytes && entry.modified && *entry.modified == snapshot.modified &&
           entry.identity && *entry.identity == snapshot.identity;
}

}  // namespace

bool identity_is_unprovable(const FileIdentity& recorded, ScanStart scan_started) {
    if (recorded.generation || recorded.birth_time % FILE_TIME_TICKS_PER_SECOND != 0) return false;
    if (!scan_started) return true;
    const FileTime scan_second = *scan_started - *scan_started % FILE_TIME_TICKS_PER_SECOND;
    return recorded.birth_time >= scan_second;
}

std::expected<std::filesystem::path, std::string> check_recyclable(const std::filesystem::path& scan_root,
                                                                   const FileEntry& entry, ScanStart scan_started) {
    if (!path_is_valid_unicode(entry.path)) return std::unexpected(NOT_DISPLAYABLE);
    if (!entry.can_recycle || is_protected_location(entry.path)) return std::unexpected(PROTECTED);

    const auto root = platform::canonical_path(scan_root);
    if (!root) return std::unexpected(std::string(tr(TextId::scan_folder_unavailable)) + root.error());
    const auto file = platform::canonical_path(entry.path);
    if (!file) return std::unexpected(std::string(tr(TextId::file_unavailable)) + file.error());

    const auto local = platform::is_on_local_drive(*file);
    if (!local) return std::unexpected(std::string(tr(TextId::file_unavailable)) + local.error());
    if (!*local) return std::unexpected(NOT_LOCAL);

    // A file replaced by a link resolves elsewhere; it is the link that says why.
    if (!same_path(*file, entry.path)) {
        const auto own = platform::read_own_attributes(entry.path, platform::MountRoots::ordinary);
        if (own && (*own & LINK_OR_CLOUD_MASK) != 0 && (*own & attribute::DIRECTORY) == 0) {
            return std::unexpected(LINKED);
        }
    }
    if (same_path(*file, *root) || !is_same_or_under(*file, *root) || !same_path(*file, entry.path)) {
        return std::unexpected(MOVED);
    }

    // Every level up to the drive root, links not followed. Below the
    // scanned folder a mounted volume leads elsewhere just as a link does.
    std::filesystem::path level = entry.path;
    for (;;) {
        const bool inside_scan = is_same_or_under(level, *root) && !same_path(level, *root);
        const auto attributes = platform::read_own_attributes(
            level, inside_scan ? platform::MountRoots::as_links : platform::MountRoots::ordinary);
        if (!attributes) return std::unexpected(attributes.error());
        if ((*attributes & attribute::DEVICE) != 0) return std::unexpected(NOT_A_FILE);
        if ((*attributes & LINK_OR_CLOUD_MASK) != 0) return std::unexpected(LINKED);
        auto parent = parent_folder(level);
        if (!parent) break;
        level = std::move(*parent);
    }

    const auto snapshot = platform::read_file_identity(entry.path);
    if (!snapshot) return std::unexpected(snapshot.error());
    if (!is_unchanged(*snapshot, entry)) return std::unexpected(CHANGED);
    if (IDENTITIES_MAY_LACK_A_GENERATION && identity_is_unprovable(*entry.identity, scan_started)) {
        return std::unexpected(std::string(tr(TextId::cannot_prove_unchanged)));
    }
    return *file;
}

}  // namespace tidewell
