/*
 * Runs one recycle of a reviewed file list on a detached thread and passes its single outcome back
 * through a channel, of which the caller keeps only the receiving end.
 */
#include "cleanup/cleanup_worker.hpp"

#include <utility>

#include "core/detached_thread.hpp"

namespace tidewell {

void run_cleanup_worker(Sender<RecycleOutcome> sender, std::filesystem::path scan_root,
                        std::vector<FileEntry> entries, CleanupOptions options) {
    try {
        sender.send(recycle_files(scan_root, entries, options));
    } catch (...) {
        // The closed channel tells the window that the worker was lost.
    }
}

Receiver<RecycleOutcome> spawn_cleanup(std::filesystem::path scan_root, std::vector<FileEntry> entries,
                                       CleanupOptions options) {
    auto [sender, receiver] = make_channel<RecycleOutcome>();
    // The thread owns moved copies of everything; if no thread starts, the lambda and its sender
    // are destroyed here, so the receiver reads disconnected at once.
    start_detached_thread([sender = std::move(sender), scan_root = std::move(scan_root),
                           entries = std::move(entries), options = std::move(options)]() mutable {
        run_cleanup_worker(std::move(sender), std::move(scan_root), std::move(entries), std::move(options));
    });
    return std::move(receiver);
}

}  // namespace tidewell
