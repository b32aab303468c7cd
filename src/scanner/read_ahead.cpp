#include "scanner/read_ahead.hpp"

#include <algorithm>
#include <exception>
#include <optional>

#include "scanner/tree_walker_seams.hpp"

namespace tidewell {

std::function<void(bool on_helper, bool joining)> metadata_chunk_hook;

namespace walk {
namespace {

// The read-ahead window: folders the helper holds open and bytes of
// listings it has read that the walk has not yet taken over.
constexpr std::size_t READ_AHEAD_FOLDERS = 64;
constexpr std::size_t READ_AHEAD_BYTES = 4u << 20;
// The helper refills its window in bursts of half of it, a batch a folder
// at least: finished batches kept for that many reads spare it growing a
// new batch (and the walk freeing it) for each.
constexpr std::size_t HELPER_SPARE_BATCHES = READ_AHEAD_FOLDERS / 2;
// A batch of at least this many entries has its metadata read by both
// threads, a chunk at a time.
constexpr std::size_t SHARED_METADATA_MIN = 64;
constexpr std::size_t METADATA_CHUNK = 16;

}  // namespace

ReadAhead::ReadAhead(const std::vector<Frame>& walk_frames) : frames(walk_frames) {
    // The helper's spares never grow under the lock.
    locked_.helper_spares.reserve(HELPER_SPARE_BATCHES);
}

ReadAhead::~ReadAhead() {
    if (!helper.joinable()) return;
    {
        std::lock_guard lock(mutex);
        locked().stop = true;
    }
    wakeup[helper_side].notify_all();
    helper.join();
}

bool ReadAhead::start() {
    try {
        helper = std::thread([this] { run_helper(); });
        return true;
    } catch (...) {
        return false;
    }
}

void ReadAhead::unsettle(Folder& folder, std::size_t index) {
    folder.locked().settled = false;
    locked().settled_below = std::min(locked().settled_below, index);
}

void ReadAhead::stack_shrunk(std::size_t size) { locked().settled_below = std::min(locked().settled_below, size); }

void ReadAhead::stop_lending(std::unique_lock<BriefLock>& lock, Folder& folder) {
    folder.locked().lends_handle = false;
    wakeup[walk_side].wait(lock, [&] { return folder.locked().handle_users == 0; });
}

void ReadAhead::keep_spare(std::unique_ptr<Batch>& batch) {
    if (locked().helper_spares.size() < HELPER_SPARE_BATCHES) locked().helper_spares.push_back(std::move(batch));
}

// Reads chunks of the offered batch's metadata until none is left. A chunk
// that fails on the joining thread is handed back for the reader to read;
// one that fails on the reader is its own error.
void ReadAhead::read_offered_chunks(SharedRead& r, bool on_helper, bool joining) {
    for (;;) {
        const std::size_t from = r.next.fetch_add(METADATA_CHUNK, std::memory_order_relaxed);
        if (from >= r.size) return;
        const std::size_t to = std::min(from + METADATA_CHUNK, r.size);
        try {
            if (metadata_chunk_hook) metadata_chunk_hook(on_helper, joining);
            r.listing->read_metadata(*r.batch, from, to);
        } catch (...) {
            if (joining) r.returned_from.store(from, std::memory_order_relaxed);
            throw;
        }
    }
}

void ReadAhead::read_metadata_shared(const platform::FolderListing& listing, platform::ListingBatch& batch) {
    read_shared(walk_side, listing, batch);
}

// The metadata of a big batch is read by both threads: the other thread is
// offered chunks of it while this one reads the rest, so that a large
// folder is not read by one thread alone.
void ReadAhead::read_shared(Side side, const platform::FolderListing& listing, platform::ListingBatch& batch) {
    const std::size_t size = batch.entries.size();
    if (size < SHARED_METADATA_MIN) {
        listing.read_metadata(batch, 0, size);
        return;
    }
    const Side other = side == walk_side ? helper_side : walk_side;
    SharedRead& r = reads[side];
    r.listing = &listing;
    r.batch = &batch;
    r.size = size;
    r.next.store(0, std::memory_order_relaxed);
    r.returned_from.store(SharedRead::NONE, std::memory_order_relaxed);
    {
        std::lock_guard lock(mutex);
        OfferTurns& turns = locked().turns[side];
        ++turns.count;
        turns.open = true;
        wakeup[other].notify_all();
    }
    std::exception_ptr own_error;
    try {
        read_offered_chunks(r, side == helper_side, false);
    } catch (...) {
        own_error = std::current_exception();
        // The chunks nobody has taken are taken now and left unread, so that
        // the other thread stops at the chunk in its hands.
        r.next.store(size, std::memory_order_relaxed);
    }
    // Every chunk is taken. The other thread, if it joined, finishes the one
    // in its hands (a few reads) and says so under the lock.
    {
        std::unique_lock lock(mutex);
        locked().turns[side].open = false;
        wakeup[side].wait(lock, [&] { return !locked().turns[side].joined; });
    }
    if (own_error) std::rethrow_exception(own_error);
    if (const std::size_t from = r.returned_from.load(std::memory_order_relaxed); from != SharedRead::NONE) {
        listing.read_metadata(batch, from, std::min(from + METADATA_CHUNK, size));
    }
}

// Called with `lock` held: reads chunks of the `side`'s open offer, not
// joined yet, on the other thread; false when there is none. The reader
// is woken when this thread is out.
bool ReadAhead::join_offer(Side side, std::unique_lock<BriefLock>& lock) {
    OfferTurns& turns = locked().turns[side];
    if (!turns.open || turns.taken == turns.count) return false;
    turns.taken = turns.count;
    turns.joined = true;
    lock.unlock();
    std::exception_ptr error;
    try {
        read_offered_chunks(reads[side], side == walk_side, true);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    locked().turns[side].joined = false;
    wakeup[side].notify_all();
    if (error) std::rethrow_exception(error);
    return true;
}

// The walk reaches `folder`: waits for the helper's step on it to land,
// then owns it. False when it could not be opened.
bool ReadAhead::take_over(Folder& folder) {
    std::unique_lock lock(mutex);
    // The helper is reading it right now. Rather than wait idle, the walk
    // reads with it, or does the next read-ahead step itself meanwhile.
    while (folder.locked().busy) {
        if (join_offer(helper_side, lock)) continue;
        Job job;
        if (find_job(job, false) && window_allows(job)) {
            start_job(job);
            lock.unlock();
            std::exception_ptr error;
            try {
                work_on(job, false);
            } catch (...) {
                error = std::current_exception();
            }
            if (error) {
                // Freed after the lock, with the job.
                Garbage garbage;
                lock.lock();
                undo_step(job, garbage);
                lock.unlock();
                job = Job{};
                std::rethrow_exception(error);
            }
            job = Job{};  // may hold the last reference to a dropped folder
            lock.lock();
        } else {
            wakeup[walk_side].wait(lock);
        }
    }
    Folder::Shared& f = folder.locked();
    if (f.owner == Owner::helper) {
        locked().window_bytes -= f.held_bytes;
        f.held_bytes = 0;
        if (f.counted_open) locked().window_folders -= 1;
        f.counted_open = false;
        wake_for_room();
    }
    f.owner = Owner::walk;
    f.settled = true;
    return !f.open_failed;
}

// Called with the lock held. Nothing more is read below `folder`; what
// was read is let go (by the helper, if it is working on it now).
void ReadAhead::drop(Folder& folder, Garbage* garbage) {
    folder.locked().dropped = true;
    folder.locked().settled = true;
    if (!folder.locked().busy) let_go(folder, garbage);
}

// Takes `folder`'s batches (and its handle, unless the helper is opening
// a child through it) out of the window. They go to `garbage`, where the
// folders below go with them; without one (a folder inside what is let go
// already) they stay where they are, to be freed with it.
void ReadAhead::let_go(Folder& folder, Garbage* garbage) {
    Folder::Shared& f = folder.locked();
    for (auto& b : folder.batches) {
        for (auto& c : b->children) {
            if (c) drop(*c, nullptr);
        }
    }
    locked().window_bytes -= f.held_bytes;
    f.held_bytes = 0;
    if (f.counted_open) locked().window_folders -= 1;
    f.counted_open = false;
    f.lends_handle = false;
    if (garbage == nullptr) return;
    garbage->batches = std::move(folder.batches);
    folder.batches.clear();
    // The helper may be opening a child through it right now; its step
    // closes the handle when it lands.
    if (f.handle_users == 0) garbage->listing = std::move(folder.listing);
}

// The first folder in the order the walk will need them with work for
// the helper: a folder nobody has opened, or one it is reading.
bool ReadAhead::find_job(Job& job, bool leave_next_to_walk) {
    bool pending = false;
    for (std::size_t i = frames.size(); i-- > locked().settled_below;) {
        const std::shared_ptr<Folder>& frame = frames[i].folder;
        if (frame->locked().settled) continue;
        bool frame_pending = false;
        if (search_below(frame, job, frame_pending, leave_next_to_walk && i + 1 == frames.size())) return true;
        if (frame_pending) {
            pending = true;
        } else {
            frame->locked().settled = true;
        }
    }
    if (!pending) locked().settled_below = frames.size();
    return false;
}

// The first folder the top folder has left unopened is the walk's own:
// the walk gets there next and opens it at once, and the helper takes
// the one after. Had the helper taken it, the walk would only wait.
// A folder is settled only when nothing below it is being read right
// now: what that read finds may be work (`pending` says so).
bool ReadAhead::search_below(const std::shared_ptr<Folder>& folder, Job& job, bool& pending, bool top) {
    const bool can_open = folder->locked().lends_handle;
    bool left_to_the_walk = !top;
    for (auto& b : folder->batches) {
        while (b->search_from < b->children.size() &&
               (!b->children[b->search_from] || b->children[b->search_from]->locked().settled)) {
            ++b->search_from;
        }
        for (std::size_t i = b->search_from; i < b->children.size(); ++i) {
            const std::shared_ptr<Folder>& child = b->children[i];
            if (!child) continue;
            const Folder::Shared& c = child->locked();
            if (c.settled) continue;
            if (c.owner == Owner::nobody) {
                if (!can_open) continue;
                if (!left_to_the_walk) {
                    left_to_the_walk = true;
                    continue;
                }
                job = Job{child, folder, {}};
                return true;
            }
            if (c.owner != Owner::helper) continue;
            if (c.busy) {
                pending = true;
                continue;
            }
            bool child_pending = false;
            if (search_below(child, job, child_pending)) return true;
            if (!child->listing_done) {
                job = Job{child, nullptr, {}};
                return true;
            }
            if (child_pending) {
                pending = true;
            } else {
                child->locked().settled = true;
            }
        }
    }
    return false;
}

bool ReadAhead::window_allows(const Job& job) const {
    if (locked().window_bytes >= READ_AHEAD_BYTES) return false;
    return job.parent == nullptr || locked().window_folders < READ_AHEAD_FOLDERS;
}

void ReadAhead::run_helper() {
    // Declared before the lock, so that what they hold is freed outside it.
    Job job;
    Garbage garbage;
    std::unique_lock lock(mutex);
    try {
        for (;;) {
            if (locked().stop) return;
            if (join_offer(walk_side, lock)) continue;
            const bool found = find_job(job, true);
            if (!found || !window_allows(job)) {
                job.folder.reset();  // still listed in a batch: not the last reference
                job.parent.reset();
                locked().helper_idle = found ? Idle::window_full : Idle::no_work;
                wakeup[helper_side].wait(lock);
                locked().helper_idle = Idle::no;
                continue;
            }
            start_job(job);
            lock.unlock();
            work_on(job, true);
            job = Job{};  // may hold the last reference to a dropped folder
            lock.lock();
        }
    } catch (...) {
        if (!lock.owns_lock()) lock.lock();
        undo_step(job, garbage);
    }
}

// Called with the lock held when a step fails on either thread (nothing
// but memory running out can make it) before it landed: it is undone, so
// that the walk can take the folder over alone. A step that landed (a
// failed shared read does) leaves nothing to undo. The helper ends after
// this; the walk's failure reaches its caller.
void ReadAhead::undo_step(Job& job, Garbage& garbage) {
    if (job.folder && job.folder->locked().busy) {
        Folder& folder = *job.folder;
        Folder::Shared& f = folder.locked();
        f.busy = false;
        if (job.parent) {
            // Never opened, as far as anyone knows: the walk opens it.
            f.owner = Owner::nobody;
            Folder::Shared& p = job.parent->locked();
            if (--p.handle_users == 0 && p.dropped) garbage.parent_listing = std::move(job.parent->listing);
        } else {
            // Its listing moved on past a batch that is lost.
            folder.listing_done = true;
            folder.error_owed = true;
        }
        if (f.dropped) let_go(folder, &garbage);
    }
    wakeup[walk_side].notify_all();
}

// Called with the lock held: the job's folder is the helper's now.
void ReadAhead::start_job(Job& job) {
    if (locked().helper_spares.empty()) {
        job.batch = std::make_unique<Batch>();
    } else {
        job.batch = std::move(locked().helper_spares.back());
        locked().helper_spares.pop_back();
    }
    job.folder->locked().busy = true;
    if (job.parent) {
        job.folder->locked().owner = Owner::helper;
        ++job.parent->locked().handle_users;
    }
}

// Opens the job's folder if it is new, then reads one batch of it. A
// shared metadata read that fails on this thread still lands the step,
// with the batch marked for the walk to finish, and then throws.
void ReadAhead::work_on(Job& job, bool on_helper) {
    Folder& folder = *job.folder;
    std::optional<std::expected<platform::FolderListing, std::string>> opened;
    if (job.parent) opened = job.parent->listing.open_child(folder.name, folder.key, folder.path);
    platform::FolderListing* listing = job.parent ? (*opened ? &**opened : nullptr) : &folder.listing;
    std::unique_ptr<Batch> batch = std::move(job.batch);
    platform::ListingStatus status = platform::ListingStatus::failed;
    std::exception_ptr read_error;
    if (listing != nullptr) {
        if constexpr (platform::NAMES_COME_WITH_METADATA) {
            status = listing->read_batch(batch->listing);
        } else {
            status = listing->read_names(batch->listing);
            try {
                read_shared(on_helper ? helper_side : walk_side, *listing, batch->listing);
            } catch (...) {
                read_error = std::current_exception();
                batch->metadata_unread = true;
            }
        }
        add_children(*batch, folder.path, &mutex);
        // The folder is busy: nobody else looks at its batches now.
        folder.batches.reserve(folder.batches.size() + 1);
    }

    // Nothing below may throw: a step either lands whole or not at all.
    // What it lets go of is freed after the lock.
    Garbage garbage;
    {
        std::lock_guard lock(mutex);
        Folder::Shared& f = folder.locked();
        if (job.parent) {
            Folder::Shared& p = job.parent->locked();
            if (--p.handle_users == 0) {
                if (p.dropped) garbage.parent_listing = std::move(job.parent->listing);
                wakeup[walk_side].notify_all();  // the walk may wait to give the handle up
            }
            if (*opened) {
                folder.listing = std::move(**opened);
                f.counted_open = true;
                f.lends_handle = true;
                ++locked().window_folders;
            } else {
                f.open_failed = true;
            }
        }
        if (listing != nullptr) {
            folder.listing_done = status != platform::ListingStatus::more;
            folder.error_owed = status == platform::ListingStatus::failed;
            if (!batch->listing.entries.empty()) {
                const std::size_t bytes = batch->bytes();
                f.held_bytes += bytes;
                locked().window_bytes += bytes;
                folder.batches.push_back(std::move(batch));
            }
        } else {
            folder.listing_done = true;
        }
        if (batch) {
            batch->reset();  // empty: it listed nothing
            keep_spare(batch);
        }
        f.busy = false;
        if (f.dropped) let_go(folder, &garbage);
        wakeup[walk_side].notify_all();
        // A step the walk did itself may have found work for a sleeping helper.
        wake_for_work();
    }
    if (read_error) std::rethrow_exception(read_error);
}

void ReadAhead::wake_for_work() {
    if (locked().helper_idle == Idle::no_work) wakeup[helper_side].notify_one();
}

void ReadAhead::wake_for_room() {
    if (locked().helper_idle == Idle::window_full && locked().window_folders <= READ_AHEAD_FOLDERS / 2 &&
        locked().window_bytes <= READ_AHEAD_BYTES / 2) {
        wakeup[helper_side].notify_one();
    }
}

}  // namespace walk
}  // namespace tidewell
