#include "ui/app/selected_files.hpp"

#include <algorithm>

#include "ui/duplicates/duplicate_choice.hpp"

namespace tidewell {
namespace {

// Calls `take` for the first entry of each selected path, in walking order.
template <class Take>
void for_each_selected_once(const ScanReport& report, const PathSet& selection, const DuplicateSearch* duplicates,
                            bool recyclable_only, Take take) {
    PathSet counted;
    for (const auto* list : {&report.largest_files, &report.temporary_files}) {
        for (const FileEntry& entry : *list) {
            if (recyclable_only && !entry.can_recycle) continue;
            if (selection.contains(entry.path) && counted.insert(entry.path).second) take(entry);
        }
    }
    if (duplicates == nullptr) return;
    for (const DuplicateGroup& group : duplicates->groups) {
        for (const DuplicateCopy& copy : group.copies) {
            if (recyclable_only && !copy.can_recycle) continue;
            for (const CompactPath& link : copy.paths) {
                if (selection.contains(link.path()) && counted.insert(link.path()).second) {
                    take(duplicate_entry(group, copy, link.path()));
                }
            }
        }
    }
}

}  // namespace

SelectionTotals selection_totals(const std::optional<ScanReport>& report, const PathSet& selection,
                                 const DuplicateSearch* duplicates) {
    SelectionTotals totals;
    if (!report || selection.empty()) return totals;
    for_each_selected_once(*report, selection, duplicates, false, [&](const FileEntry& entry) {
        ++totals.files;
        totals.bytes = saturating_add(totals.bytes, entry.bytes);
    });
    return totals;
}

std::vector<FileEntry> review_list(const std::optional<ScanReport>& report, const PathSet& selection,
                                   const DuplicateSearch* duplicates) {
    std::vector<FileEntry> files;
    if (!report || selection.empty()) return files;
    for_each_selected_once(*report, selection, duplicates, true, [&](const FileEntry& entry) { files.push_back(entry); });
    // A file of a group of duplicates, however it was selected, moves only
    // while a copy that stays is still in place.
    if (duplicates != nullptr) attach_kept_copies(files, *duplicates, DuplicateIndex(*duplicates), selection);
    std::stable_sort(files.begin(), files.end(), [](const FileEntry& a, const FileEntry& b) { return a.bytes > b.bytes; });
    return files;
}

std::vector<std::filesystem::path> range_paths(const std::vector<FileEntry>& list,
                                               const std::vector<std::size_t>& rows,
                                               const std::optional<std::filesystem::path>& anchor,
                                               const std::filesystem::path& target) {
    const auto position = [&](const std::filesystem::path& path) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] < list.size() && PathEqual{}(list[rows[i]].path, path)) return i;
        }
        return std::nullopt;
    };
    const auto to = position(target);
    if (!to) return {};
    const auto from = anchor ? position(*anchor) : std::nullopt;
    const std::size_t first = from ? std::min(*from, *to) : *to;
    const std::size_t last = from ? std::max(*from, *to) : *to;
    std::vector<std::filesystem::path> paths;
    for (std::size_t i = first; i <= last; ++i) {
        if (rows[i] < list.size() && list[rows[i]].can_recycle) paths.push_back(list[rows[i]].path);
    }
    return paths;
}

}  // namespace tidewell
