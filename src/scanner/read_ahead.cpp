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
// A batch of at least this many entries has its metadata read by both
// threads, a chunk at a time.
constexpr std::size_t SHARED_METADATA_MIN = 64;
constexpr std::size_t METADATA_CHUNK = 16;

}  // namespace

ReadAhead::ReadAhead(const std::vector<Frame>& walk_frames) : frames(walk_frames) {
    // The helper's spares never grow under the lock.
    helper_spares.reserve(MAX_SPARE_BATCHES);
}

ReadAhead::~ReadAhead() {
    if (!helper.joinable()) return;
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    helper_wakeup.notify_all();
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
    folder.settled = false;
    settled_below = std::min(settled_below, index);
}

void ReadAhead::stack_shrunk(std::size_t size) { settled_below = std::min(settled_below, size); }

void ReadAhead::wait_until_unused(std::unique_lock<BriefLock>& lock, const Folder& folder) {
    walk_wakeup.wait(lock, [&] { return folder.handle_users == 0; });
}

void ReadAhead::keep_spare(std::unique_ptr<Batch> batch) {
    if (helper_spares.size() >= MAX_SPARE_BATCHES) return;
    batch->reset();
    helper_spares.push_back(std::move(batch));
}

// Reads chunks of the offered batch's metadata until none is left. Every
// chunk taken is counted as done, even when its read throws: the other
// thread waits for the count. Nothing between taking a chunk and the try
// may throw (an atomic add and a minimum). A chunk that fails on the
// joining thread is handed back for the reader to read; one that fails on
// the reader is its own error, raised once the other thread is out of the
// batch.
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
            r.done.fetch_add(to - from, std::memory_order_release);
            throw;
        }
        r.done.fetch_add(to - from, std::memory_order_release);
    }
}

void ReadAhead::read_metadata_shared(const platform::FolderListing& listing, platform::ListingBatch& batch) {
    read_shared(walk_offer, listing, batch, false);
}

// The metadata of a big batch is read by both threads: the other thread is
// offered chunks of it while this one reads the rest, so that a large
// folder is not read by one thread alone.
void ReadAhead::read_shared(Offer& offer, const platform::FolderListing& listing, platform::ListingBatch& batch,
                            bool on_helper) {
    const std::size_t size = batch.entries.size();
    if (size < SHARED_METADATA_MIN) {
        listing.read_metadata(batch, 0, size);
        return;
    }
    SharedRead& r = offer.read;
    r.listing = &listing;
    r.batch = &batch;
    r.size = size;
    r.next.store(0, std::memory_order_relaxed);
    r.done.store(0, std::memory_order_relaxed);
    r.returned_from.store(SharedRead::NONE, std::memory_order_relaxed);
    std::condition_variable_any& own_wakeup = on_helper ? helper_wakeup : walk_wakeup;
    {
        std::lock_guard lock(mutex);
        ++offer.count;
        offer.open = true;
        if (on_helper) {
            walk_wakeup.notify_all();
        } else {
            helper_wakeup.notify_one();
        }
    }
    std::exception_ptr own_error;
    try {
        read_offered_chunks(r, on_helper, false);
    } catch (...) {
        own_error = std::current_exception();
    }
    // The other thread finishes the chunk it holds: a few reads. It counts
    // the chunk even when it fails, so this ends.
    for (unsigned spins = 0; r.done.load(std::memory_order_acquire) < size; ++spins) {
        if (spins > 1000) std::this_thread::yield();
    }
    {
        std::unique_lock lock(mutex);
        offer.open = false;
        own_wakeup.wait(lock, [&] { return !offer.joined; });
    }
    if (own_error) std::rethrow_exception(own_error);
    if (const std::size_t from = r.returned_from.load(std::memory_order_relaxed); from != SharedRead::NONE) {
        listing.read_metadata(batch, from, std::min(from + METADATA_CHUNK, size));
    }
}

// Called with `lock` held: reads chunks of an open offer not joined yet;
// false when there is none. The reader is woken when this thread is out.
bool ReadAhead::join_offer(Offer& offer, std::unique_lock<BriefLock>& lock, bool on_helper) {
    if (!offer.open || offer.taken == offer.count) return false;
    offer.taken = offer.count;
    offer.joined = true;
    lock.unlock();
    std::exception_ptr error;
    try {
        read_offered_chunks(offer.read, on_helper, true);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    offer.joined = false;
    (on_helper ? walk_wakeup : helper_wakeup).notify_all();
    if (error) std::rethrow_exception(error);
    return true;
}

// The walk reaches `folder`: waits for the helper's step on it to land,
// then owns it. False when it could not be opened.
bool ReadAhead::take_over(Folder& folder) {
    std::unique_lock lock(mutex);
    // The helper is reading it right now. Rather than wait idle, the walk
    // reads with it, or does the next read-ahead step itself meanwhile.
    while (folder.busy) {
        if (join_offer(helper_offer, lock, false)) continue;
        Job job;
        if (find_job(job, false) && window_allows(job)) {
            start_job(job);
            lock.unlock();
            work_on(job, false);
            lock.lock();
        } else {
            walk_wakeup.wait(lock);
        }
    }
    if (folder.owner == Owner::helper) {
        window_bytes -= folder.held_bytes;
        folder.held_bytes = 0;
        if (folder.counted_open) window_folders -= 1;
        folder.counted_open = false;
        wake_for_room();
    }
    folder.owner = Owner::walk;
    folder.settled = true;
    return !folder.open_failed;
}

// Called with the lock held. Nothing more is read below `folder`; what
// was read is let go (by the helper, if it is working on it now).
void ReadAhead::drop(Folder& folder) {
    folder.dropped = true;
    folder.settled = true;
    if (!folder.busy) let_go(folder);
}

void ReadAhead::let_go(Folder& folder) {
    for (auto& b : folder.batches) {
        for (auto& c : b->children) {
            if (c) drop(*c);
        }
    }
    folder.batches.clear();
    window_bytes -= folder.held_bytes;
    folder.held_bytes = 0;
    if (folder.counted_open) window_folders -= 1;
    folder.counted_open = false;
    // The helper may be opening a child through it right now.
    if (folder.handle_users == 0) folder.listing = platform::FolderListing();
}

// The first folder in the order the walk will need them with work for
// the helper: a folder nobody has opened, or one it is reading.
bool ReadAhead::find_job(Job& job, bool leave_next_to_walk) {
    bool pending = false;
    for (std::size_t i = frames.size(); i-- > settled_below;) {
        const std::shared_ptr<Folder>& frame = frames[i].folder;
        if (frame->settled) continue;
        bool frame_pending = false;
        if (search_below(frame, job, frame_pending, leave_next_to_walk && i + 1 == frames.size())) return true;
        if (frame_pending) {
            pending = true;
        } else {
            frame->settled = true;
        }
    }
    if (!pending) settled_below = frames.size();
    return false;
}

// The first folder the top folder has left unopened is the walk's own:
// the walk gets there next and opens it at once, and the helper takes
// the one after. Had the helper taken it, the walk would only wait.
// A folder is settled only when nothing below it is being read right
// now: what that read finds may be work (`pending` says so).
bool ReadAhead::search_below(const std::shared_ptr<Folder>& folder, Job& job, bool& pending, bool top) {
    const bool can_open = folder->listing.is_held();
    bool left_to_the_walk = !top;
    for (auto& b : folder->batches) {
        while (b->search_from < b->children.size() &&
               (!b->children[b->search_from] || b->children[b->search_from]->settled)) {
            ++b->search_from;
        }
        for (std::size_t i = b->search_from; i < b->children.size(); ++i) {
            const std::shared_ptr<Folder>& child = b->children[i];
            if (!child || child->settled) continue;
            if (child->owner == Owner::nobody) {
                if (!can_open) continue;
                if (!left_to_the_walk) {
                    left_to_the_walk = true;
                    continue;
                }
                job = Job{child, folder, {}};
                return true;
            }
            if (child->owner != Owner::helper) continue;
            if (child->busy) {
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
                child->settled = true;
            }
        }
    }
    return false;
}

bool ReadAhead::window_allows(const Job& job) const {
    if (window_bytes >= READ_AHEAD_BYTES) return false;
    return job.parent == nullptr || window_folders < READ_AHEAD_FOLDERS;
}

void ReadAhead::run_helper() {
    std::unique_lock lock(mutex);
    Job job;
    try {
        for (;;) {
            if (stop) return;
            if (join_offer(walk_offer, lock, true)) continue;
            const bool found = find_job(job, true);
            if (!found || !window_allows(job)) {
                job = Job{};
                helper_idle = found ? Idle::window_full : Idle::no_work;
                helper_wakeup.wait(lock);
                helper_idle = Idle::no;
                continue;
            }
            start_job(job);
            lock.unlock();
            work_on(job, true);
            lock.lock();
            job = Job{};
        }
    } catch (...) {
        if (!lock.owns_lock()) lock.lock();
        abandon(job);
    }
}

// Called with the lock held when the helper fails (nothing but memory
// running out can make it): it ends, and leaves every folder as the walk
// can take it over alone. The step in hand had not landed (work_on's
// locked part cannot throw).
void ReadAhead::abandon(Job& job) {
    helper_failed = true;
    if (job.folder && job.folder->busy) {
        Folder& folder = *job.folder;
        folder.busy = false;
        if (job.parent) {
            // Never opened, as far as anyone knows: the walk opens it.
            folder.owner = Owner::nobody;
            if (--job.parent->handle_users == 0 && job.parent->dropped) {
                job.parent->listing = platform::FolderListing();
            }
        } else {
            // Its listing moved on past a batch that is lost.
            folder.listing_done = true;
            folder.error_owed = true;
        }
        if (folder.dropped) let_go(folder);
    }
    job = Job{};
    walk_wakeup.notify_all();
}

// Called with the lock held: the job's folder is the helper's now.
void ReadAhead::start_job(Job& job) {
    if (helper_spares.empty()) {
        job.batch = std::make_unique<Batch>();
    } else {
        job.batch = std::move(helper_spares.back());
        helper_spares.pop_back();
    }
    job.folder->busy = true;
    if (job.parent) {
        job.folder->owner = Owner::helper;
        ++job.parent->handle_users;
    }
}

// Opens the job's folder if it is new, then reads one batch of it.
void ReadAhead::work_on(Job& job, bool on_helper) {
    Folder& folder = *job.folder;
    std::optional<std::expected<platform::FolderListing, std::string>> opened;
    if (job.parent) opened = job.parent->listing.open_child(folder.name, folder.key, folder.path);
    platform::FolderListing* listing = job.parent ? (*opened ? &**opened : nullptr) : &folder.listing;
    std::unique_ptr<Batch> batch = std::move(job.batch);
    platform::ListingStatus status = platform::ListingStatus::failed;
    if (listing != nullptr) {
        if constexpr (platform::NAMES_COME_WITH_METADATA) {
            status = listing->read_batch(batch->listing);
        } else {
            status = listing->read_names(batch->listing);
            read_shared(on_helper ? helper_offer : walk_offer, *listing, batch->listing, on_helper);
        }
        add_children(*batch, folder.path);
        // The folder is busy: nobody else looks at its batches now.
        folder.batches.reserve(folder.batches.size() + 1);
    }

    // Nothing below may throw: a step either lands whole or not at all.
    std::lock_guard lock(mutex);
    if (job.parent) {
        if (--job.parent->handle_users == 0 && job.parent->dropped) job.parent->listing = platform::FolderListing();
        if (*opened) {
            folder.listing = std::move(**opened);
            folder.counted_open = true;
            ++window_folders;
        } else {
            folder.open_failed = true;
        }
    }
    if (listing != nullptr) {
        folder.listing_done = status != platform::ListingStatus::more;
        folder.error_owed = status == platform::ListingStatus::failed;
        if (!batch->listing.entries.empty()) {
            const std::size_t bytes = batch->bytes();
            folder.held_bytes += bytes;
            window_bytes += bytes;
            folder.batches.push_back(std::move(batch));
        }
    } else {
        folder.listing_done = true;
    }
    if (batch && helper_spares.size() < MAX_SPARE_BATCHES) {
        batch->reset();
        helper_spares.push_back(std::move(batch));
    }
    folder.busy = false;
    if (folder.dropped) let_go(folder);
    walk_wakeup.notify_all();
    // A step the walk did itself may have found work for a sleeping helper.
    wake_for_work();
}

void ReadAhead::wake_for_work() {
    if (helper_idle == Idle::no_work) helper_wakeup.notify_one();
}

void ReadAhead::wake_for_room() {
    if (helper_idle == Idle::window_full && window_folders <= READ_AHEAD_FOLDERS / 2 &&
        window_bytes <= READ_AHEAD_BYTES / 2) {
        helper_wakeup.notify_one();
    }
}

}  // namespace walk
}  // namespace tidewell
