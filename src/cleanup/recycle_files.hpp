// Moves the reviewed files to the Recycle Bin one at a time. A file counts
// as moved only when the system confirmed it reached the bin and its path
// is gone afterwards; every other file is left in place with its reason.
#pragma once

#include <filesystem>
#include <vector>

#include "cleanup/recycle_outcome.hpp"
#include "scanner/records.hpp"

namespace tidewell {

// Blocking. A failure never stops the batch; a second entry with the same
// path produces no record at all.
RecycleOutcome recycle_files(const std::filesystem::path& scan_root, const std::vector<FileEntry>& entries);

}  // namespace tidewell
