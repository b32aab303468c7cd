// Moves the reviewed files to the Recycle Bin one at a time. A file counts
// as moved only when the system confirmed it reached the bin and its path
// no longer holds it afterwards; a file the shell deleted instead is
// reported as deleted; every other file is left in place with its reason.
#pragma once

#include <filesystem>
#include <vector>

#include "cleanup/recycle_outcome.hpp"
#include "platform/recycle_bin.hpp"
#include "scanner/records.hpp"

namespace tidewell {

// Blocking. A failure never stops the batch; a second entry with the same
// path produces no record at all. `owner` owns any question the system asks.
RecycleOutcome recycle_files(const std::filesystem::path& scan_root, const std::vector<FileEntry>& entries,
                             platform::RecycleOwner owner = 0);

}  // namespace tidewell
