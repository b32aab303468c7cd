#include "cleanup/recycle_files.hpp"

#include <expected>
#include <set>
#include <string>

#include "cleanup/check_recyclable.hpp"
#include "cleanup/kept_copy.hpp"
#include "core/paths.hpp"
#include "core/texts.hpp"
#include "platform/file_system.hpp"

namespace tidewell {
namespace {

constexpr const char* ORIGINAL_STILL_THERE = tr(TextId::original_still_there).data();
constexpr const char* KEPT_COPY_GONE = tr(TextId::kept_copy_gone).data();

struct PathLess {
    bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const {
        return compare_paths(a, b) < 0;
    }
};

std::expected<platform::Disposal, std::string> recycle_one(const std::filesystem::path& scan_root,
                                                           const FileEntry& entry, platform::RecycleOwner owner) {
    // A duplicate moves only while a copy meant to stay is still there: the
    // check runs before the move and again right before the rename.
    const auto checked = [scan_root, entry]() -> std::expected<std::filesystem::path, std::string> {
        if (entry.keep_one_of && !kept_copy_remains(*entry.keep_one_of)) return std::unexpected(KEPT_COPY_GONE);
        return check_recyclable(scan_root, entry);
    };
    const auto final_path = checked();
    if (!final_path) return std::unexpected(final_path.error());
    // The check proved an identity was recorded.
    const platform::RecycleRecheck recheck = checked;
    const auto disposal = platform::move_to_recycle_bin(*final_path, *entry.identity, recheck, owner);
    if (!disposal) return std::unexpected(disposal.error());
    // Confirmed by the system; the original path must no longer hold the
    // recorded file. Something else may already have taken the name (a
    // program recreating its lock or log file): that is not our file.
    const auto at_original = platform::read_file_identity(entry.path);
    if (at_original && at_original->identity == *entry.identity) return std::unexpected(ORIGINAL_STILL_THERE);
    return *disposal;
}

}  // namespace

RecycleOutcome recycle_files(const std::filesystem::path& scan_root, const std::vector<FileEntry>& entries,
                             platform::RecycleOwner owner) {
    RecycleOutcome outcome;
    std::set<std::filesystem::path, PathLess> seen;
    for (const FileEntry& entry : entries) {
        if (!seen.insert(entry.path).second) continue;
        auto done = recycle_one(scan_root, entry, owner);
        if (!done) {
            outcome.failures.push_back({entry.path, std::move(done.error())});
        } else if (*done == platform::Disposal::deleted) {
            outcome.deleted.push_back(entry.path);
            outcome.deleted_bytes = saturating_add(outcome.deleted_bytes, entry.bytes);
        } else {
            outcome.moved.push_back(entry.path);
            outcome.moved_bytes = saturating_add(outcome.moved_bytes, entry.bytes);
        }
    }
    return outcome;
}

}  // namespace tidewell
