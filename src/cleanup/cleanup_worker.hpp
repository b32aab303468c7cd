// The cleanup worker: recycles its own copy of the reviewed files on a
// thread of its own and sends exactly one outcome back.
#pragma once

#include <filesystem>
#include <vector>

#include "cleanup/recycle_files.hpp"
#include "cleanup/recycle_outcome.hpp"
#include "core/channel.hpp"
#include "scanner/records.hpp"

namespace tidewell {

// The worker body: recycles the entries and sends the outcome, dropped when
// the receiver is gone. Should anything escape it, nothing is sent and the
// receiver sees the channel close without an outcome.
void run_cleanup_worker(Sender<RecycleOutcome> sender, std::filesystem::path scan_root,
                        std::vector<FileEntry> entries, CleanupOptions options = {});

// Starts the worker body on a new detached thread and returns the receiving
// end. Where no thread can be started the channel closes at once. The
// options' owner is the window that owns any question the system asks on
// the way; its stop flag stays shared with the caller.
Receiver<RecycleOutcome> spawn_cleanup(std::filesystem::path scan_root, std::vector<FileEntry> entries,
                                       CleanupOptions options = {});

}  // namespace tidewell
