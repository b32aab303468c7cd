/*
 * Checks whether any recorded copy of a duplicate still sits unchanged at its path.
 */
#include "cleanup/kept_copy.hpp"

#include "platform/file_system.hpp"

namespace tidewell {

bool kept_copy_remains(const std::vector<KeptCopy>& kept) {
    for (const KeptCopy& copy : kept) {
        const auto now = platform::read_file_identity(copy.path);
        // One matching copy suffices; unreadable paths are skipped.
        if (now && (now->attributes & attribute::NOT_A_PLAIN_FILE) == 0 && now->identity == copy.identity &&
            now->bytes == copy.bytes && now->modified == copy.modified) {
            return true;
        }
    }
    return false;
}

}  // namespace tidewell
