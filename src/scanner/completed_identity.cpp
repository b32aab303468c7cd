#include "scanner/completed_identity.hpp"

#include "platform/file_system.hpp"

namespace tidewell {

std::optional<FileIdentity> completed_identity(const std::filesystem::path& path, const ListedFile& listed) {
    // One open handle answers every field and reads the generation, so
    // nothing can be swapped between the comparison and that read.
    const auto now = platform::read_file_identity(path);
    if (!now || (now->attributes & attribute::NOT_A_PLAIN_FILE) != 0) return std::nullopt;
    // A replacement can reuse the inode number and whole-second time and be
    // given the size and last-write time; its change time says when it
    // came, which nobody can set.
    if (now->identity.volume_serial != listed.identity.volume_serial ||
        now->identity.file_index != listed.identity.file_index ||
        now->identity.birth_time != listed.identity.birth_time || now->bytes != listed.bytes ||
        now->modified != listed.modified || now->changed != listed.changed) {
        return std::nullopt;
    }
    return now->identity;
}

}  // namespace tidewell
