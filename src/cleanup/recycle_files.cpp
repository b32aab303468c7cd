#include "cleanup/recycle_files.hpp"

#include <expected>
#include <set>
#include <string>

#include "cleanup/check_recyclable.hpp"
#include "core/paths.hpp"
#include "core/texts.hpp"
#include "platform/file_system.hpp"
#include "platform/recycle_bin.hpp"

namespace tidewell {
namespace {

constexpr const char* ORIGINAL_STILL_THERE = tr(TextId::original_still_there).data();

struct PathLess {
    bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const {
        return compare_paths(a, b) < 0;
    }
};

std::expected<void, std::string> recycle_one(const std::filesystem::path& scan_root, const FileEntry& entry) {
    const auto final_path = check_recyclable(scan_root, entry);
    if (!final_path) return std::unexpected(final_path.error());
    // The check proved an identity was recorded.
    const platform::RecycleRecheck recheck = [scan_root, entry] { return check_recyclable(scan_root, entry); };
    if (auto confirmed = platform::move_to_recycle_bin(*final_path, *entry.identity, recheck); !confirmed) {
        return std::unexpected(std::move(confirmed.error()));
    }
    // Confirmed by the system; the original path must be gone too. Any
    // failure to open it, links followed and whatever the error, counts as gone.
    if (platform::canonical_path(entry.path)) return std::unexpected(ORIGINAL_STILL_THERE);
    return {};
}

}  // namespace

RecycleOutcome recycle_files(const std::filesystem::path& scan_root, const std::vector<FileEntry>& entries) {
    RecycleOutcome outcome;
    std::set<std::filesystem::path, PathLess> seen;
    for (const FileEntry& entry : entries) {
        if (!seen.insert(entry.path).second) continue;
        if (auto moved = recycle_one(scan_root, entry)) {
            outcome.moved.push_back(entry.path);
            outcome.moved_bytes = saturating_add(outcome.moved_bytes, entry.bytes);
        } else {
            outcome.failures.push_back({entry.path, std::move(moved.error())});
        }
    }
    return outcome;
}

}  // namespace tidewell
