// Moves the reviewed files to the Recycle Bin, in batches whose waits for
// the disk are shared, each file checked and moved on its own. A file counts
// as moved only when the system confirmed it reached the bin and its path
// no longer holds it afterwards; a file the shell deleted instead is
// reported as deleted; a file in the bin without that proof is reported
// apart; every other file is left in place with its reason.
#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

#include "cleanup/check_recyclable.hpp"
#include "cleanup/recycle_outcome.hpp"
#include "platform/recycle_bin.hpp"
#include "scanner/records.hpp"

namespace tidewell {

struct CleanupOptions {
    // Owns any question the system asks.
    platform::RecycleOwner owner = 0;
    // When the scan that recorded the files began.
    ScanStart scan_started;
    // Once set, no further file is begun: the file in hand is finished
    // (never left between its move and the move's proof), and the rest are
    // reported as not attempted.
    CancelFlag stop;
    // A batch of checked files moves once it has been filling this long,
    // so that a slow check cannot hold back the files already checked.
    std::chrono::milliseconds batch_time{100};
};

// Blocking. A failure never stops the batch; a second entry with the same
// path produces no record at all.
RecycleOutcome recycle_files(const std::filesystem::path& scan_root, const std::vector<FileEntry>& entries,
                             const CleanupOptions& options = {});

}  // namespace tidewell
