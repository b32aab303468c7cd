#include "cleanup/recycle_files.hpp"

#include <expected>
#include <set>
#include <string>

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

std::expected<platform::Disposal, platform::NotRecycled> recycle_one(const std::filesystem::path& scan_root,
                                                                     const FileEntry& entry,
                                                                     const CleanupOptions& options) {
    // A duplicate moves only while a copy meant to stay is still there: the
    // check runs before the move and again right before the rename.
    const platform::RecycleRecheck checked = [scan_root, entry, started = options.scan_started]()
        -> std::expected<std::filesystem::path, std::string> {
        if (entry.keep_one_of && !kept_copy_remains(*entry.keep_one_of)) return std::unexpected(KEPT_COPY_GONE);
        return check_recyclable(scan_root, entry, started);
    };
    const auto final_path = checked();
    if (!final_path) return std::unexpected(platform::NotRecycled{final_path.error()});
    // The check proved an identity was recorded.
    auto disposal = platform::move_to_recycle_bin(*final_path, *entry.identity, checked, options.owner);
    if (!disposal) return disposal;
    // Confirmed by the system; the original path must no longer hold the
    // recorded file. Something else may already have taken the name (a
    // program recreating its lock or log file): that is not our file.
    const auto at_original = platform::read_file_identity(entry.path);
    if (at_original && at_original->identity == *entry.identity) {
        return std::unexpected(platform::NotRecycled{ORIGINAL_STILL_THERE, true});
    }
    return *disposal;
}

}  // namespace

RecycleOutcome recycle_files(const std::filesystem::path& scan_root, const std::vector<FileEntry>& entries,
                             const CleanupOptions& options) {
    RecycleOutcome outcome;
    std::set<std::filesystem::path, PathLess> seen;
    for (const FileEntry& entry : entries) {
        if (!seen.insert(entry.path).second) continue;
        if (options.stop.is_set()) {
            outcome.failures.push_back({entry.path, std::string(tr(TextId::not_attempted))});
            continue;
        }
        auto done = recycle_one(scan_root, entry, options);
        if (!done && done.error().left_its_place) {
            outcome.unconfirmed.push_back({entry.path, std::move(done.error().reason)});
            outcome.unconfirmed_bytes = saturating_add(outcome.unconfirmed_bytes, entry.bytes);
        } else if (!done) {
            outcome.failures.push_back({entry.path, std::move(done.error().reason)});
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
