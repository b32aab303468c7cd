// The walk keeps a stack of open folders. Each holds the batches of its
// listing read so far and not yet handed out (one, normally), so memory
// follows the depth of the tree and the size of a batch, not the size of a
// folder. Only the deepest MAX_HELD_FOLDERS folders (and the root) keep a
// system handle; a shallower folder gives its handle up and, if it still
// has entries to hand out when the walk comes back to it, takes it again
// through its child's parent link or by name from the root, each step
// checked against what was listed. A folder that cannot be taken again
// (it was replaced or moved away) ends with an error item; nothing above it
// is touched.
//
// Read-ahead. Every folder listed in a batch is a Folder object from the
// start, owned by nobody. A helper thread looks for the first one the walk
// will need (the top folder's next subfolders first, and within a folder it
// read ahead, that folder's own subfolders before its later siblings),
// claims it, opens it and reads its listing a batch at a time, within a
// window of folders and bytes. When the walk reaches a folder it takes it
// over: the batches read so far and the open listing become the walk's,
// and the walk goes on reading it alone. A folder the walk reaches first
// it claims and reads itself. Skipping a folder drops it and everything
// read below it; the helper stops there at its next step. The items are
// those of the single-thread walk: same order, same errors, same skips.
#include "scanner/tree_walker.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "core/paths.hpp"
#include "platform/file_system.hpp"
#include "scanner/tree_walker_seams.hpp"

namespace tidewell {

std::function<void(bool on_helper)> metadata_chunk_hook;

namespace {

constexpr std::size_t MAX_HELD_FOLDERS = 64;
constexpr std::size_t MAX_SPARE_BATCHES = 8;
// The read-ahead window: folders the helper holds open and bytes of
// listings it has read that the walk has not yet taken over.
constexpr std::size_t READ_AHEAD_FOLDERS = 64;
constexpr std::size_t READ_AHEAD_BYTES = 4u << 20;
// What one listed folder costs beside its batch entry, for the window.
constexpr std::size_t FOLDER_BYTES = 256;
// A batch of at least this many entries has its metadata read by both
// threads, a chunk at a time.
constexpr std::size_t SHARED_METADATA_MIN = 64;
constexpr std::size_t METADATA_CHUNK = 16;

constexpr NativeChar SEPARATOR = NATIVE_SYNTAX == PathSyntax::windows ? NativeChar('\\') : NativeChar('/');

bool is_separator(NativeChar c) {
    return c == NativeChar('/') || (NATIVE_SYNTAX == PathSyntax::windows && c == NativeChar('\\'));
}

bool is_enterable(const EntryMetadata& m) { return m.is_directory() && !m.is_reparse_point(); }

void append_name(NativeString& path, NativeView name) {
    if (path.empty() || !is_separator(path.back())) path += SEPARATOR;
    path += name;
}

// The read-ahead lock. Either thread holds it for well under a microsecond
// at a time, so a thread that finds it taken spins a little first: going to
// sleep in the kernel and being woken costs two system calls, far more than
// the wait.
class BriefLock {
public:
    void lock() {
        for (int i = 0; i < 64; ++i) {
            if (mutex_.try_lock()) return;
            relax();
        }
        mutex_.lock();
    }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

private:
    static void relax() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    std::mutex mutex_;
};

struct Folder;

struct Batch {
    platform::ListingBatch listing;
    // Read-ahead only: the Folder of every enterable entry, else null.
    std::vector<std::shared_ptr<Folder>> children;
    std::size_t next = 0;         // the next entry to hand out
    std::size_t search_from = 0;  // the helper has nothing to do before this child

    std::size_t bytes() const {
        std::size_t folders = 0;
        for (const auto& c : children) folders += c != nullptr;
        return listing.bytes() + children.capacity() * sizeof(children[0]) + folders * FOLDER_BYTES;
    }
};

enum class Owner : unsigned char { nobody, helper, walk };

struct Folder {
    platform::FolderListing listing;
    platform::FolderKey key;
    NativeString name;  // as its parent listed it; the root's is empty
    NativeString path;  // read-ahead where folders are opened by path
    std::vector<std::unique_ptr<Batch>> batches;  // read, not yet handed out
    bool listing_done = false;
    bool error_owed = false;  // the listing broke off or never opened: an error item follows

    // Read-ahead state, guarded by the read-ahead mutex while the walk does
    // not own the folder.
    Owner owner = Owner::nobody;
    bool busy = false;          // the helper works on it outside the lock
    bool dropped = false;       // skipped or lost: nothing more is read below it
    bool open_failed = false;   // it could not be opened (an error item when entered)
    bool settled = false;       // nothing for the helper in it, for now
    bool counted_open = false;  // counted among the window's open folders
    int handle_users = 0;       // helper opens of children through its handle
    std::size_t held_bytes = 0;  // its batches' bytes counted in the window

    bool has_entries_to_hand_out() const {
        for (const auto& b : batches) {
            if (b->next < b->listing.entries.size()) return true;
        }
        return !listing_done;
    }
};

struct Frame {
    std::shared_ptr<Folder> folder;
    std::size_t path_length = 0;
};

}  // namespace

WalkMode walk_mode_for_this_machine() {
    return platform::usable_processors() >= 2 ? WalkMode::read_ahead : WalkMode::single_thread;
}

struct TreeWalker::State {
    NativeString path;
    EntryMetadata root_metadata;
    std::shared_ptr<Folder> root;
    std::vector<Frame> frames;
    // frames[1 .. first_held) have given their handle up; the rest hold one.
    std::size_t first_held = 1;
    WalkItem item;
    bool started = false;
    bool finished = false;
    bool enter_pending = false;
    const platform::ListedEntry* last_entry = nullptr;  // in the top folder's front batch
    std::size_t last_index = 0;
    std::vector<std::unique_ptr<Batch>> spare_batches;

    // Read-ahead; all below is unused by the single-thread walk.
    bool read_ahead = false;
    BriefLock mutex;
    std::condition_variable_any helper_wakeup;
    std::condition_variable_any walk_wakeup;
    // Batches the walk has finished, for the helper to read into again.
    std::vector<std::unique_ptr<Batch>> helper_spares;
    // The metadata of a big batch the walk is reading, offered to the helper
    // chunk by chunk (`offer` counts the offers; the helper takes each once).
    // A chunk whose read failed on the helper is counted as done and handed
    // back (`returned_from`), for the walk to read again.
    struct SharedRead {
        static constexpr std::size_t NONE = SIZE_MAX;
        const platform::FolderListing* listing = nullptr;
        platform::ListingBatch* batch = nullptr;
        std::size_t size = 0;
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> done{0};
        std::atomic<std::size_t> returned_from{NONE};
    } shared_read;
    std::uint64_t offer = 0;
    bool offer_open = false;
    std::uint64_t offer_taken = 0;
    bool helper_in_offer = false;
    // frames[0 .. settled_below) are known to hold nothing for the helper, so
    // that its search does not walk a deep stack on every wake-up.
    std::size_t settled_below = 0;
    // Why the helper sleeps: it found nothing to do, or its window is full.
    // It is woken for new work in the first case, and only once the window
    // has drained to half in the second, so that it works in bursts.
    enum class Idle { no, no_work, window_full } helper_idle = Idle::no;
    bool stop = false;
    // The helper failed and has ended; the walk carries on alone.
    bool helper_failed = false;
    std::size_t window_folders = 0;
    std::size_t window_bytes = 0;
    std::thread helper;

    State(platform::FolderListing listing, NativeString root_path, const EntryMetadata& metadata, WalkMode mode)
        : path(std::move(root_path)), root_metadata(metadata), root(std::make_shared<Folder>()) {
        root->listing = std::move(listing);
        root->owner = Owner::walk;
        root->settled = true;
        if (mode == WalkMode::read_ahead) {
            // The helper's spares never grow under the lock.
            helper_spares.reserve(MAX_SPARE_BATCHES);
            try {
                read_ahead = true;
                helper = std::thread([this] { run_helper(); });
            } catch (...) {
                // No thread to be had: the single-thread walk gives the same items.
                read_ahead = false;
            }
        }
    }

    ~State() {
        if (!helper.joinable()) return;
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        helper_wakeup.notify_all();
        helper.join();
    }

    // --- Items -----------------------------------------------------------

    const WalkItem* yield(bool is_error, std::size_t depth, const std::optional<EntryMetadata>& metadata) {
        item.is_error = is_error;
        item.path = path;
        item.depth = depth;
        item.metadata = metadata;
        enter_pending = !is_error && metadata && is_enterable(*metadata);
        return &item;
    }

    const WalkItem* yield_entry(Frame& top, const Batch& batch, std::size_t index) {
        const platform::ListedEntry& entry = batch.listing.entries[index];
        path.resize(top.path_length);
        append_name(path, batch.listing.name(entry));
        last_entry = &entry;
        last_index = index;
        return yield(false, frames.size(),
                     entry.has_metadata ? std::optional<EntryMetadata>(entry.metadata) : std::nullopt);
    }

    const WalkItem* next() {
        if (finished) return nullptr;
        if (!started) {
            started = true;
            return yield(false, 0, root_metadata);
        }
        if (enter_pending) {
            enter_pending = false;
            if (!enter_last()) return yield(true, frames.size(), std::nullopt);
        }
        while (!frames.empty()) {
            Frame& top = frames.back();
            Folder& folder = *top.folder;
            if (!folder.batches.empty()) {
                Batch& batch = *folder.batches.front();
                if (batch.next < batch.listing.entries.size()) return yield_entry(top, batch, batch.next++);
                finish_front_batch(folder);
                continue;
            }
            if (!folder.listing_done) {
                read_more(folder, top.path_length);
                continue;
            }
            if (folder.error_owed) {
                folder.error_owed = false;
                path.resize(top.path_length);
                return yield(true, frames.size() - 1, std::nullopt);
            }
            leave_folder();
        }
        finished = true;
        return nullptr;
    }

    void skip_contents() {
        if (!enter_pending) return;
        enter_pending = false;
        if (!read_ahead || frames.empty()) return;
        const std::shared_ptr<Folder>& child = frames.back().folder->batches.front()->children[last_index];
        std::lock_guard lock(mutex);
        drop(*child);
        wake_helper_for_room();
    }

    std::expected<FileSnapshot, std::string> read_identity() const {
        if (item.is_error || frames.empty() || last_entry == nullptr || item.depth != frames.size()) {
            return platform::read_file_identity(std::filesystem::path(NativeString(item.path)));
        }
        if constexpr (platform::LISTING_READS_IDENTITY) {
            // The listing read the entry itself a moment ago; reading it
            // again by name would only read the same thing.
            if (last_entry->has_metadata) {
                const EntryMetadata& m = last_entry->metadata;
                return FileSnapshot{m.attributes, m.reparse_tag, m.bytes, m.modified, last_entry->identity};
            }
        }
        const Folder& folder = *frames.back().folder;
        return folder.listing.read_identity(folder.batches.front()->listing.name(*last_entry), item.path);
    }

    // --- Batches ---------------------------------------------------------

    std::unique_ptr<Batch> new_batch() {
        if (spare_batches.empty()) return std::make_unique<Batch>();
        std::unique_ptr<Batch> b = std::move(spare_batches.back());
        spare_batches.pop_back();
        return b;
    }

    // Keeps a finished batch for another read. With the read-ahead lock
    // held (`locked`), what the walk's own spares have no room for goes to
    // the helper's.
    void recycle(std::unique_ptr<Batch> b, bool locked) {
        std::vector<std::unique_ptr<Batch>>& spares =
            spare_batches.size() < MAX_SPARE_BATCHES || !locked ? spare_batches : helper_spares;
        if (spares.size() >= MAX_SPARE_BATCHES) return;
        b->listing.clear();
        b->children.clear();
        b->next = 0;
        b->search_from = 0;
        spares.push_back(std::move(b));
    }

    // A Folder for every entry that the walk would enter; false when there
    // is none.
    static bool add_children(Batch& b, NativeView parent_path) {
        bool any = false;
        b.children.assign(b.listing.entries.size(), nullptr);
        for (std::size_t i = 0; i < b.listing.entries.size(); ++i) {
            const platform::ListedEntry& e = b.listing.entries[i];
            if (!e.has_metadata || !is_enterable(e.metadata)) continue;
            auto child = std::make_shared<Folder>();
            child->key = e.key;
            child->name = NativeString(b.listing.name(e));
            if constexpr (platform::OPENS_FOLDERS_BY_PATH) {
                child->path = NativeString(parent_path);
                append_name(child->path, child->name);
            }
            b.children[i] = std::move(child);
            any = true;
        }
        return any;
    }

    // Reads chunks of the offered batch's metadata until none is left. Every
    // chunk taken is counted as done, even when its read throws: the other
    // thread waits for the count. Nothing between taking a chunk and the try
    // may throw (an atomic add and a minimum). A chunk that fails on the
    // helper is handed back for the walk to read; one that fails on the walk
    // is the walk's own error, raised once the helper is out of the batch.
    void read_offered_chunks(bool on_helper) {
        SharedRead& r = shared_read;
        for (;;) {
            const std::size_t from = r.next.fetch_add(METADATA_CHUNK, std::memory_order_relaxed);
            if (from >= r.size) return;
            const std::size_t to = std::min(from + METADATA_CHUNK, r.size);
            try {
                if (metadata_chunk_hook) metadata_chunk_hook(on_helper);
                r.listing->read_metadata(*r.batch, from, to);
            } catch (...) {
                if (on_helper) r.returned_from.store(from, std::memory_order_relaxed);
                r.done.fetch_add(to - from, std::memory_order_release);
                throw;
            }
            r.done.fetch_add(to - from, std::memory_order_release);
        }
    }

    // The metadata of a big batch is read by both threads: the helper is
    // offered chunks of it while the walk reads the others, so that a large
    // folder is not read by one thread alone.
    void read_metadata_shared(const platform::FolderListing& listing, platform::ListingBatch& batch) {
        const std::size_t size = batch.entries.size();
        if (size < SHARED_METADATA_MIN) {
            listing.read_metadata(batch, 0, size);
            return;
        }
        SharedRead& r = shared_read;
        r.listing = &listing;
        r.batch = &batch;
        r.size = size;
        r.next.store(0, std::memory_order_relaxed);
        r.done.store(0, std::memory_order_relaxed);
        r.returned_from.store(SharedRead::NONE, std::memory_order_relaxed);
        {
            std::lock_guard lock(mutex);
            ++offer;
            offer_open = true;
            helper_wakeup.notify_one();
        }
        std::exception_ptr own_error;
        try {
            read_offered_chunks(false);
        } catch (...) {
            own_error = std::current_exception();
        }
        // The helper finishes the chunk it holds: a few reads. It counts the
        // chunk even when it fails, so this ends.
        for (unsigned spins = 0; r.done.load(std::memory_order_acquire) < size; ++spins) {
            if (spins > 1000) std::this_thread::yield();
        }
        {
            std::unique_lock lock(mutex);
            offer_open = false;
            walk_wakeup.wait(lock, [&] { return !helper_in_offer; });
        }
        if (own_error) std::rethrow_exception(own_error);
        if (const std::size_t from = r.returned_from.load(std::memory_order_relaxed); from != SharedRead::NONE) {
            listing.read_metadata(batch, from, std::min(from + METADATA_CHUNK, size));
        }
    }

    void read_more(Folder& folder, std::size_t path_length) {
        std::unique_ptr<Batch> b = new_batch();
        platform::ListingStatus status;
        if (read_ahead && !platform::NAMES_COME_WITH_METADATA) {
            status = folder.listing.read_names(b->listing);
            read_metadata_shared(folder.listing, b->listing);
        } else {
            status = folder.listing.read_batch(b->listing);
        }
        const bool done = status != platform::ListingStatus::more;
        const bool failed = status == platform::ListingStatus::failed;
        if (b->listing.entries.empty()) {
            recycle(std::move(b), false);
            folder.listing_done = done;
            folder.error_owed = failed;
            return;
        }
        if (!read_ahead) {
            folder.listing_done = done;
            folder.error_owed = failed;
            folder.batches.push_back(std::move(b));
            return;
        }
        const bool has_folders = add_children(*b, NativeView(path).substr(0, path_length));
        std::lock_guard lock(mutex);
        folder.listing_done = done;
        folder.error_owed = failed;
        folder.batches.push_back(std::move(b));
        if (has_folders) {
            folder.settled = false;
            settled_below = std::min(settled_below, frames.size() - 1);
            wake_helper_for_work();
        }
    }

    void finish_front_batch(Folder& folder) {
        std::unique_lock lock(mutex, std::defer_lock);
        if (read_ahead) lock.lock();
        std::unique_ptr<Batch> b = std::move(folder.batches.front());
        folder.batches.erase(folder.batches.begin());
        recycle(std::move(b), lock.owns_lock());
    }

    // --- Folders on the stack --------------------------------------------

    // Opens the directory yielded last (the root, first of all); false when
    // it cannot be listed.
    bool enter_last() {
        if (frames.empty()) {
            push_frame(Frame{root, path.size()});
            return true;
        }
        Folder& parent = *frames.back().folder;
        Batch& batch = *parent.batches.front();
        std::shared_ptr<Folder> child;
        if (read_ahead) {
            child = batch.children[last_index];
            if (!take_over(*child)) return false;
        } else {
            child = std::make_shared<Folder>();
            child->key = last_entry->key;
            child->name = NativeString(batch.listing.name(*last_entry));
        }
        if (!child->listing.is_held()) {
            auto opened = parent.listing.open_child(batch.listing.name(*last_entry), last_entry->key, path);
            if (!opened) return false;
            child->listing = std::move(*opened);
        }
        push_frame(Frame{std::move(child), path.size()});
        give_up_shallow_handles();
        return true;
    }

    void push_frame(Frame frame) {
        frame.folder->owner = Owner::walk;
        if (!read_ahead) {
            frames.push_back(std::move(frame));
            return;
        }
        std::lock_guard lock(mutex);
        frame.folder->settled = false;
        settled_below = std::min(settled_below, frames.size());
        frames.push_back(std::move(frame));
    }

    void give_up_shallow_handles() {
        while (frames.size() - first_held > MAX_HELD_FOLDERS) {
            Folder& folder = *frames[first_held].folder;
            if (read_ahead) {
                std::unique_lock lock(mutex);
                walk_wakeup.wait(lock, [&] { return folder.handle_users == 0; });
                folder.listing.release();
            } else {
                folder.listing.release();
            }
            ++first_held;
        }
    }

    // Takes the handle of frames[k] again on the way back up from `child`.
    bool take_handle_again(std::size_t k, const Folder& child) {
        Folder& folder = *frames[k].folder;
        if (folder.listing.reacquire_through_child(child.listing, folder.key)) return true;
        // The child was moved away from it: go down by name from the root,
        // the nearest folder that still holds its handle.
        std::vector<NativeView> names;
        std::vector<platform::FolderKey> keys;
        for (std::size_t i = 1; i <= k; ++i) {
            names.push_back(frames[i].folder->name);
            keys.push_back(frames[i].folder->key);
        }
        return folder.listing.reacquire_from(frames[0].folder->listing, names, keys);
    }

    void leave_folder() {
        std::unique_lock lock(mutex, std::defer_lock);
        if (read_ahead) lock.lock();
        if (frames.size() >= 2) {
            const std::size_t k = frames.size() - 2;
            Folder& parent = *frames[k].folder;
            // Through ".." costs one open, so it is taken even when the parent
            // has nothing left: that keeps the way up cheap for the folders
            // above it. The slow way (by name from the root) only when needed.
            const bool cheap = frames.back().folder->listing.is_held();
            if (!parent.listing.is_held() && (cheap || parent.has_entries_to_hand_out())) {
                if (take_handle_again(k, *frames.back().folder)) {
                    first_held = k;
                    parent.settled = false;
                    settled_below = std::min(settled_below, k);
                    if (read_ahead) wake_helper_for_work();
                } else {
                    // Lost: it was replaced or moved away while the walk was
                    // below it. What is left of it is not walked.
                    for (auto& b : parent.batches) {
                        for (std::size_t i = b->next; i < b->children.size(); ++i) {
                            if (b->children[i]) drop(*b->children[i]);
                        }
                    }
                    parent.batches.clear();
                    parent.listing_done = true;
                    parent.error_owed = true;
                    if (read_ahead) wake_helper_for_room();
                }
            }
        }
        frames.pop_back();
        settled_below = std::min(settled_below, frames.size());
        if (first_held > frames.size()) first_held = frames.size();
        if (first_held == 0) first_held = 1;
    }

    // --- Read-ahead: the walk's side -------------------------------------

    void wake_helper_for_work() {
        if (helper_idle == Idle::no_work) helper_wakeup.notify_one();
    }

    void wake_helper_for_room() {
        if (helper_idle == Idle::window_full && window_folders <= READ_AHEAD_FOLDERS / 2 &&
            window_bytes <= READ_AHEAD_BYTES / 2) {
            helper_wakeup.notify_one();
        }
    }

    // The walk reaches `folder`: waits for the helper's step on it to land,
    // then owns it. False when it could not be opened.
    bool take_over(Folder& folder) {
        std::unique_lock lock(mutex);
        // The helper is reading it right now. Rather than wait idle, the walk
        // does the next read-ahead step itself meanwhile.
        while (folder.busy) {
            Job job;
            if (find_job(job, false) && window_allows(job)) {
                start_job(job);
                lock.unlock();
                work_on(job);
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
            wake_helper_for_room();
        }
        folder.owner = Owner::walk;
        folder.settled = true;
        return !folder.open_failed;
    }

    // Called with the lock held. Nothing more is read below `folder`; what
    // was read is let go (by the helper, if it is working on it now).
    void drop(Folder& folder) {
        folder.dropped = true;
        folder.settled = true;
        if (!folder.busy) let_go(folder);
    }

    void let_go(Folder& folder) {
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

    // --- Read-ahead: the helper ------------------------------------------

    struct Job {
        std::shared_ptr<Folder> folder;
        std::shared_ptr<Folder> parent;  // for a folder still to be opened
        std::unique_ptr<Batch> batch;    // what the step reads into
    };

    // The first folder in the order the walk will need them with work for
    // the helper: a folder nobody has opened, or one it is reading.
    bool find_job(Job& job, bool leave_next_to_walk) {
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
    bool search_below(const std::shared_ptr<Folder>& folder, Job& job, bool& pending, bool top = false) {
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

    bool window_allows(const Job& job) const {
        if (window_bytes >= READ_AHEAD_BYTES) return false;
        return job.parent == nullptr || window_folders < READ_AHEAD_FOLDERS;
    }

    void run_helper() {
        std::unique_lock lock(mutex);
        Job job;
        try {
            for (;;) {
                if (stop) return;
                if (offer_open && offer_taken != offer) {
                    offer_taken = offer;
                    helper_in_offer = true;
                    lock.unlock();
                    read_offered_chunks(true);
                    lock.lock();
                    helper_in_offer = false;
                    walk_wakeup.notify_all();
                    continue;
                }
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
                work_on(job);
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
    void abandon(Job& job) {
        helper_failed = true;
        helper_in_offer = false;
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
    void start_job(Job& job) {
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
    void work_on(Job& job) {
        Folder& folder = *job.folder;
        std::optional<std::expected<platform::FolderListing, std::string>> opened;
        if (job.parent) opened = job.parent->listing.open_child(folder.name, folder.key, folder.path);
        platform::FolderListing* listing = job.parent ? (*opened ? &**opened : nullptr) : &folder.listing;
        std::unique_ptr<Batch> batch = std::move(job.batch);
        platform::ListingStatus status = platform::ListingStatus::failed;
        if (listing != nullptr) {
            status = listing->read_batch(batch->listing);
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
            batch->listing.clear();
            batch->children.clear();
            helper_spares.push_back(std::move(batch));
        }
        folder.busy = false;
        if (folder.dropped) let_go(folder);
        walk_wakeup.notify_all();
        // A step the walk did itself may have found work for a sleeping helper.
        wake_helper_for_work();
    }
};

TreeWalker::TreeWalker(platform::FolderListing listing, NativeString root_path, const EntryMetadata& root_metadata,
                       WalkMode mode)
    : state_(std::make_unique<State>(std::move(listing), std::move(root_path), root_metadata, mode)) {}

std::expected<TreeWalker, std::string> TreeWalker::open(const std::filesystem::path& root, WalkMode mode) {
    auto opened = platform::ScanRoot::open(root);
    if (!opened) return std::unexpected(opened.error());
    auto canonical = opened->canonical_path();
    if (!canonical) return std::unexpected(canonical.error());
    auto listing = opened->open_listing(*canonical);
    if (!listing) return std::unexpected(listing.error());
    return TreeWalker(std::move(*listing), canonical->native(), opened->metadata(), mode);
}

TreeWalker::~TreeWalker() = default;
TreeWalker::TreeWalker(TreeWalker&&) noexcept = default;
TreeWalker& TreeWalker::operator=(TreeWalker&&) noexcept = default;

const WalkItem* TreeWalker::next() { return state_->next(); }

void TreeWalker::skip_contents() { state_->skip_contents(); }

std::expected<FileSnapshot, std::string> TreeWalker::read_identity() const { return state_->read_identity(); }

}  // namespace tidewell
