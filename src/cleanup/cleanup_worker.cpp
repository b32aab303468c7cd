#include "cleanup/cleanup_worker.hpp"

#include <system_error>
#include <thread>
#include <utility>

#include "cleanup/recycle_files.hpp"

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
    try {
        std::thread(run_cleanup_worker, std::move(sender), std::move(scan_root), std::move(entries), owner).detach();
    } catch (const std::system_error&) {
        // The thread's arguments, the sender among them, are gone already.
    }
    return std::move(receiver);
}

}  // namespace tidewell
