// The selection's side of duplicates: which copies a selection holds, what
// the keep rules choose, and the copies each reviewed duplicate is kept
// by. One copy of every group always stays out of the selection.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "ui/app/app.hpp"

namespace tidewell {

// Every link of every copy, by path: its group and copy.
class DuplicateIndex {
public:
    struct Place {
        std::size_t group = 0;
        std::size_t copy = 0;
    };
    DuplicateIndex() = default;
    explicit DuplicateIndex(const DuplicateSearch& search);
    std::optional<Place> find(const std::filesystem::path& path) const;

private:
    std::unordered_map<std::filesystem::path, Place, PathHash, PathEqual> places_;
};

// Whether some link of the copy is selected.
bool copy_selected(const DuplicateCopy& copy, const PathSet& selection);

// Whether selecting `path` as well would select a link of every copy of its group.
bool selects_last_copy(const DuplicateSearch& search, const DuplicateIndex& index, const PathSet& selection,
                       const std::filesystem::path& path);

// The copy `rule` keeps: the newest or oldest by last-write time (the first
// by path among equals), or the first in `folder`; none when no copy lies
// directly in `folder`.
std::optional<std::size_t> kept_copy(const DuplicateGroup& group, KeepRule rule, const std::filesystem::path& folder);

// A selected link of a copy as the review and the selection bar take it.
FileEntry duplicate_entry(const DuplicateGroup& group, const DuplicateCopy& copy, const std::filesystem::path& link);

// Gives each entry that is a link of a copy in a group the copies of that
// group with no link selected: the entry moves only while one of them stays.
void attach_kept_copies(std::vector<FileEntry>& entries, const DuplicateSearch& search, const DuplicateIndex& index,
                        const PathSet& selection);

// Takes moved paths out of the groups; a copy with no link left goes, and
// so does a group with fewer than two copies. True when anything changed.
bool drop_moved(DuplicateSearch& search, const PathSet& moved);

}  // namespace tidewell
