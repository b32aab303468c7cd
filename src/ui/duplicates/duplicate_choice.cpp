/*
 * Answers the selection's questions about a duplicate search through a path index. DuplicateIndex
 * maps each link's path to its group and copy positions. selects_last_copy and attach_kept_copies
 * look a path up there, then walk the rest of its group. kept_copy picks a copy index by rule,
 * duplicate_entry turns a selected link into a FileEntry, and drop_moved prunes the search after
 * files move. The index stores positions, so it fits only the search it was built from, and the
 * positions shift when drop_moved erases copies or groups.
 */
#include "ui/duplicates/duplicate_choice.hpp"

#include <algorithm>

#include "core/paths.hpp"

namespace tidewell {

DuplicateIndex::DuplicateIndex(const DuplicateSearch& search) {
    for (std::size_t g = 0; g < search.groups.size(); ++g) {
        for (std::size_t c = 0; c < search.groups[g].copies.size(); ++c) {
            // emplace leaves an existing key alone, so a path listed twice keeps the first group
            // and copy it was found in.
            for (const CompactPath& link : search.groups[g].copies[c].paths) places_.emplace(link.path(), Place{g, c});
        }
    }
}

std::optional<DuplicateIndex::Place> DuplicateIndex::find(const std::filesystem::path& path) const {
    const auto it = places_.find(path);
    if (it == places_.end()) return std::nullopt;
    return it->second;
}

bool copy_selected(const DuplicateCopy& copy, const PathSet& selection) {
    return std::any_of(copy.paths.begin(), copy.paths.end(),
                       [&](const CompactPath& link) { return selection.contains(link.path()); });
}

bool selects_last_copy(const DuplicateSearch& search, const DuplicateIndex& index, const PathSet& selection,
                       const std::filesystem::path& path) {
    const auto place = index.find(path);
    // A path not in the index, or a place beyond the search's groups, answers false rather than
    // indexing out of range.
    if (!place || place->group >= search.groups.size()) return false;
    const DuplicateGroup& group = search.groups[place->group];
    // Only the other copies are checked, since the path's own copy counts as about to be selected.
    // A group whose only copy is this one answers true, because the loop has nothing to reject.
    for (std::size_t c = 0; c < group.copies.size(); ++c) {
        if (c != place->copy && !copy_selected(group.copies[c], selection)) return false;
    }
    return true;
}

std::optional<std::size_t> kept_copy(const DuplicateGroup& group, KeepRule rule, const std::filesystem::path& folder) {
    std::optional<std::size_t> kept;
    for (std::size_t c = 0; c < group.copies.size(); ++c) {
        const DuplicateCopy& copy = group.copies[c];
        switch (rule) {
            case KeepRule::newest:
                // Strict comparisons keep the earlier index on a tie, so of two copies with the
                // same time the first stays kept.
                if (!kept || copy.modified > group.copies[*kept].modified) kept = c;
                break;
            case KeepRule::oldest:
                if (!kept || copy.modified < group.copies[*kept].modified) kept = c;
                break;
            case KeepRule::in_folder:
                // Only the first link's folder is compared, and only the first match is taken; a
                // copy whose other links lie in `folder` does not count.
                if (!kept && compare_paths(copy.paths.front().parent_path(), folder) == 0) kept = c;
                break;
            // this_copy chooses nothing here, so the result stays empty; an empty group gives an
            // empty result for every rule.
            case KeepRule::this_copy:
                break;
        }
    }
    return kept;
}

FileEntry duplicate_entry(const DuplicateGroup& group, const DuplicateCopy& copy, const std::filesystem::path& link) {
    FileEntry entry;
    entry.identity = copy.identity;
    entry.path = link;
    entry.bytes = group.bytes;
    entry.modified = copy.modified;
    entry.can_recycle = copy.can_recycle;
    // What the review says the selection frees comes from these two.
    entry.allocated_bytes = copy.allocated_bytes;
    entry.links = copy.links;
    return entry;
}

void attach_kept_copies(std::vector<FileEntry>& entries, const DuplicateSearch& search, const DuplicateIndex& index,
                        const PathSet& selection) {
    for (FileEntry& entry : entries) {
        const auto place = index.find(entry.path);
        if (!place || place->group >= search.groups.size()) continue;
        const DuplicateGroup& group = search.groups[place->group];
        std::vector<KeptCopy> kept;
        for (std::size_t c = 0; c < group.copies.size(); ++c) {
            const DuplicateCopy& copy = group.copies[c];
            // The entry's own copy is skipped even when unselected, so the list holds only copies
            // that would remain if this entry moved. Entries not found in the index keep their
            // keep_one_of unchanged.
            if (c == place->copy || copy_selected(copy, selection)) continue;
            kept.push_back(KeptCopy{copy.paths.front(), copy.identity, group.bytes, copy.modified});
        }
        entry.keep_one_of = std::move(kept);
    }
}

bool drop_moved(DuplicateSearch& search, const PathSet& moved) {
    bool changed = false;
    for (DuplicateGroup& group : search.groups) {
        for (DuplicateCopy& copy : group.copies) {
            // `changed` reports only removed paths; the copy and group erasures below follow from
            // them or from groups already under two copies.
            changed |= std::erase_if(copy.paths, [&](const CompactPath& link) { return moved.contains(link.path()); }) > 0;
        }
        std::erase_if(group.copies, [](const DuplicateCopy& copy) { return copy.paths.empty(); });
        group.reclaimable_bytes = reclaimable_bytes_of(group.copies);
    }
    // Totals are rebuilt from the surviving groups, and saturating_add caps the sum instead of
    // letting it wrap.
    std::erase_if(search.groups, [](const DuplicateGroup& group) { return group.copies.size() < 2; });
    search.reclaimable_bytes = 0;
    for (const DuplicateGroup& group : search.groups) {
        search.reclaimable_bytes = saturating_add(search.reclaimable_bytes, group.reclaimable_bytes);
    }
    return changed;
}

}  // namespace tidewell
