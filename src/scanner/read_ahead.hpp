// The read-ahead scheduler of the tree walk: a helper thread that lists the
// folders the walk will enter next, ahead of it and within a bounded
// window, and reads the metadata of big batches together with the walk.
//
// Every folder listed in a batch is a Folder object from the start, owned
// by nobody. The helper looks for the first one the walk will need (the top
// folder's next subfolders first, and within a folder it read ahead, that
// folder's own subfolders before its later siblings), claims it, opens it
// and reads its listing a batch at a time, within a window of folders and
// bytes. When the walk reaches a folder it takes it over: the batches read
// so far and the open listing become the walk's, and the walk goes on
// reading it alone. A folder the walk reaches first it claims and reads
// itself. A big batch has its metadata read by both threads, whichever of
// them listed it: the helper joins the walk's between its steps, and the
// walk joins the helper's while it waits for it. Skipping a folder drops it
// and everything read below it; the helper stops there at its next step. A
// helper that fails ends and leaves every folder as the walk can take it
// over alone.
//
// Who touches what. `mutex` guards, in one place (Debug builds check each
// access: Folder::locked() and ReadAhead::locked()):
// - of every Folder: its Folder::Shared fields (owner, busy, dropped,
//   open_failed, settled, counted_open, lends_handle, handle_users,
//   held_bytes);
// - of a Folder the walk does not own: batches, listing, listing_done,
//   error_owed (while `busy`, the helper alone touches them, outside the
//   lock; nobody else looks at a busy folder);
// - of a Folder the walk owns: its batches (the helper's search reads them);
//   its listing is the walk's alone, but the helper opens children through
//   it while `lends_handle`, so the walk clears that flag and waits for the
//   helper's opens to end before it gives the handle up or closes it;
// - Batch::search_from, and the children of the batches the helper reads;
// - the walk's stack of frames: the walk pushes and pops under the lock and
//   reads it without (it is the only writer); the helper reads it locked;
// - ReadAhead::Locked below. The shared reads of the two offers are not:
//   their chunk counter is an atomic, and their listing, batch and size are
//   written by the reading thread before an offer is published under the
//   lock.
// Nothing that can take long happens under the lock: opening, closing and
// giving up handles, reading listings, and freeing what was read (let go
// into a Garbage that is emptied once the lock is released).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "scanner/walk_folders.hpp"

namespace tidewell::walk {

class ReadAhead {
public:
    // `frames` is the walk's stack; it outlives this object.
    explicit ReadAhead(const std::vector<Frame>& frames);
    ~ReadAhead();  // stops the helper and waits for it
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Starts the helper; false when the system gives no thread.
    bool start();

    // What a drop lets go of, freed (and closed) by its holder once the
    // lock is released.
    struct Garbage {
        std::vector<std::unique_ptr<Batch>> batches;
        platform::FolderListing listing;
        // A dropped parent's handle, once the helper's last open through it ends.
        platform::FolderListing parent_listing;
    };

    // The walk's side. Those marked "locked" are called with `mutex` held.

    // Reads a batch's metadata, sharing big batches with the helper. A
    // failure on the walk's thread is thrown once the helper is out of the
    // batch; the entries left unread have no metadata.
    void read_metadata_shared(const platform::FolderListing& listing, platform::ListingBatch& batch);
    // The walk reaches `folder`: waits for the helper's step on it to land,
    // then owns it. False when it could not be opened.
    bool take_over(Folder& folder);
    // Locked. Nothing more is read below `folder`. What was read goes to
    // `garbage`, or without one stays in place, to be freed with a batch
    // that lists the folder; what the helper reads now, at its step's end.
    void drop(Folder& folder, Garbage* garbage);
    // Locked. `folder`, at frames[index] or about to be pushed there, may
    // hold work for the helper again.
    void unsettle(Folder& folder, std::size_t index);
    // Locked. The stack has shrunk to `size` frames.
    void stack_shrunk(std::size_t size);
    // Locked: wakes a helper that sleeps for want of work / of room.
    void wake_for_work();
    void wake_for_room();
    // Locked. The walk is about to give `folder`'s handle up: from now on the
    // helper opens nothing through it, and this waits (with `lock` on
    // `mutex`) until the opens under way have ended.
    void stop_lending(std::unique_lock<BriefLock>& lock, Folder& folder);
    // Locked. Keeps a finished, emptied batch for the helper's next read, if
    // there is room; else leaves it to the caller to free.
    void keep_spare(std::unique_ptr<Batch>& batch);

    BriefLock mutex;

private:
    // The metadata of a big batch one thread is reading, offered to the
    // other chunk by chunk. `next` hands the chunks out; a chunk whose read
    // failed on the joining thread is handed back (`returned_from`) for
    // the reader to read again. The reader finishes once the other thread
    // is out (`joined`); it never counts chunks.
    struct SharedRead {
        static constexpr std::size_t NONE = SIZE_MAX;
        const platform::FolderListing* listing = nullptr;
        platform::ListingBatch* batch = nullptr;
        std::size_t size = 0;
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> returned_from{NONE};
    };
    // `count` counts the offers of one thread; the other joins each at most once.
    struct OfferTurns {
        std::uint64_t count = 0;
        bool open = false;
        std::uint64_t taken = 0;
        bool joined = false;
    };
    enum Side { walk_side = 0, helper_side = 1 };

    struct Job {
        std::shared_ptr<Folder> folder;
        std::shared_ptr<Folder> parent;  // for a folder still to be opened
        std::unique_ptr<Batch> batch;    // what the step reads into
    };

    // Why the helper sleeps: it found nothing to do, or its window is full.
    // It is woken for new work in the first case, and only once the window
    // has drained to half in the second, so that it works in bursts.
    enum class Idle { no, no_work, window_full };

    // Everything of the scheduler that lives under `mutex`.
    struct Locked {
        // Batches the walk has finished, for the helper to read into again.
        std::vector<std::unique_ptr<Batch>> helper_spares;
        // The walk's offers, joined by the helper between its steps; the
        // helper's, joined by the walk while it waits for the helper's step
        // on the folder it needs.
        OfferTurns turns[2];
        // frames[0 .. settled_below) are known to hold nothing for the
        // helper, so that its search does not walk a deep stack on every
        // wake-up.
        std::size_t settled_below = 0;
        Idle helper_idle = Idle::no;
        bool stop = false;
        std::size_t window_folders = 0;
        std::size_t window_bytes = 0;
    };
    Locked& locked() {
        expect_locked(&mutex);
        return locked_;
    }
    const Locked& locked() const {
        expect_locked(&mutex);
        return locked_;
    }

    void read_shared(Side side, const platform::FolderListing& listing, platform::ListingBatch& batch);
    bool join_offer(Side side, std::unique_lock<BriefLock>& lock);
    void read_offered_chunks(SharedRead& r, bool on_helper, bool joining);
    void let_go(Folder& folder, Garbage* garbage);
    bool find_job(Job& job, bool leave_next_to_walk);
    bool search_below(const std::shared_ptr<Folder>& folder, Job& job, bool& pending, bool top = false);
    bool window_allows(const Job& job) const;
    void run_helper();
    void undo_step(Job& job, Garbage& garbage);
    void start_job(Job& job);
    void work_on(Job& job, bool on_helper);

    const std::vector<Frame>& frames;
    std::condition_variable_any wakeup[2];  // the walk's and the helper's
    SharedRead reads[2];                    // the walk's and the helper's offers
    Locked locked_;
    std::thread helper;
};

}  // namespace tidewell::walk
