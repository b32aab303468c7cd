#include "cleanup/cleanup_worker.hpp"

#include <utility>

#include "cleanup/recycle_files.hpp"
#include "core/detached_thread.hpp"

namespace tidewell {

void run_cleanup_worker(Sender<RecycleOutcome> sender, std::filesystem::path scan_root,
                        std::vector<FileEntry> entries, platform::RecycleOwner owner) {
    try {
        sender.send(recycle_files(scan_root, entries, owner));
    } catch (...) {
        // The closed channel tells the window that the worker was lost.
    }
}

Receiver<RecycleOutcome> spawn_cleanup(std::filesystem::path scan_root, std::vector<FileEntry> entries,
                                       platform::RecycleOwner owner) {
    auto [sender, receiver] = make_channel<RecycleOutcome>();
    start_detached_thread([sender = std::move(sender), scan_root = std::move(scan_root),
                           entries = std::move(entries), owner]() mutable {
        run_cleanup_worker(std::move(sender), std::move(scan_root), std::move(entries), owner);
    });
    return std::move(receiver);
}

}  // namespace tidewell
