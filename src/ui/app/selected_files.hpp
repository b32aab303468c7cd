// What the selection adds up to and what the review dialog receives: both
// walk the largest files, the temporary files and then the copies of the
// groups of duplicates, counting each selected path once, with the entry
// met first.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/app/app.hpp"

namespace tidewell {

SelectionTotals selection_totals(const std::optional<ScanReport>& report, const PathSet& selection,
                                 const DuplicateSearch* duplicates = nullptr);

// The recyclable selected entries, each path once, largest first; equal
// sizes keep the walking order.
std::vector<FileEntry> review_list(const std::optional<ScanReport>& report, const PathSet& selection,
                                   const DuplicateSearch* duplicates = nullptr);

// Shift+click: the paths of the recyclable entries of `list` that `rows`
// shows from the row of `anchor` to the row of `target`, both included, in
// view order. Only `target` (when recyclable) when either is not shown.
std::vector<std::filesystem::path> range_paths(const std::vector<FileEntry>& list,
                                               const std::vector<std::size_t>& rows,
                                               const std::optional<std::filesystem::path>& anchor,
                                               const std::filesystem::path& target);

}  // namespace tidewell
