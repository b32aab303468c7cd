// What the walk order (tree_walker.cpp) and the read-ahead scheduler
// (read_ahead.cpp) share: a listed folder, the batches of its listing, and
// a place on the walk's stack. Internal to the scanner.
#pragma once

#include <atomic>
#include <cassert>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "platform/directory_walker.hpp"

namespace tidewell::walk {

// Finished batches kept for another read, by each thread.
inline constexpr std::size_t MAX_SPARE_BATCHES = 8;
// What one listed folder costs beside its batch entry, for the window.
inline constexpr std::size_t FOLDER_BYTES = 256;

inline constexpr NativeChar SEPARATOR = NATIVE_SYNTAX == PathSyntax::windows ? NativeChar('\\') : NativeChar('/');

inline bool is_separator(NativeChar c) {
    return c == NativeChar('/') || (NATIVE_SYNTAX == PathSyntax::windows && c == NativeChar('\\'));
}

inline bool is_enterable(const EntryMetadata& m) { return m.is_directory() && !m.is_reparse_point(); }

inline void append_name(NativeString& path, NativeView name) {
    if (path.empty() || !is_separator(path.back())) path += SEPARATOR;
    path += name;
}

// The read-ahead lock. Either thread holds it for well under a microsecond
// at a time, so a thread that finds it taken spins a little first: going to
// sleep in the kernel and being woken costs two system calls, far more than
// the wait. Debug builds remember which thread holds it, so that every field
// that lives under it can check that it is read or written under it.
class BriefLock {
public:
    void lock() {
        take();
        note_holder(std::this_thread::get_id());
    }
    void unlock() {
        note_holder(std::thread::id());
        mutex_.unlock();
    }
    // Whether the calling thread holds it; always true in a release build.
    bool held_here() const {
#ifndef NDEBUG
        return holder_.load(std::memory_order_relaxed) == std::this_thread::get_id();
#else
        return true;
#endif
    }

private:
    void take() {
        for (int i = 0; i < 64; ++i) {
            if (mutex_.try_lock()) return;
            relax();
        }
        mutex_.lock();
    }
    void note_holder([[maybe_unused]] std::thread::id id) {
#ifndef NDEBUG
        holder_.store(id, std::memory_order_relaxed);
#endif
    }
    static void relax() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    std::mutex mutex_;
#ifndef NDEBUG
    std::atomic<std::thread::id> holder_{};
#endif
};

// Where a field lives under the read-ahead lock: in a Debug build, a thread
// that reaches it without the lock stops the program here. `lock` is null
// in the single-thread walk, which has no lock and no second thread.
inline void expect_locked([[maybe_unused]] const BriefLock* lock) { assert(lock == nullptr || lock->held_here()); }

struct Folder;

struct Batch {
    platform::ListingBatch listing;
    // Read-ahead only: the Folder of every enterable entry, else null.
    std::vector<std::shared_ptr<Folder>> children;
    std::size_t next = 0;         // the next entry to hand out
    std::size_t search_from = 0;  // the helper has nothing to do before this child
    // A shared read of its metadata failed part-way: the entries without
    // metadata are read again (and their folders added) before the walk
    // hands out the first of them.
    bool metadata_unread = false;

    std::size_t bytes() const {
        std::size_t folders = 0;
        for (const auto& c : children) folders += c != nullptr;
        return listing.bytes() + children.capacity() * sizeof(children[0]) + folders * FOLDER_BYTES;
    }
    // Empty again, its memory kept for the next read.
    void reset() {
        listing.clear();
        children.clear();
        next = 0;
        search_from = 0;
        metadata_unread = false;
    }
};

enum class Owner : unsigned char { nobody, helper, walk };

// A listed folder. Which thread may touch which field, and under which
// lock, is written down in read_ahead.hpp; the fields that live under the
// read-ahead lock whoever owns the folder are reached through locked().
struct Folder {
    platform::FolderListing listing;
    platform::FolderKey key;
    NativeString name;  // as its parent listed it; the root's is empty
    NativeString path;  // read-ahead where folders are opened by path
    std::vector<std::unique_ptr<Batch>> batches;  // read, not yet handed out
    bool listing_done = false;
    bool error_owed = false;  // the listing broke off or never opened: an error item follows

    // The read-ahead state of the folder.
    struct Shared {
        Owner owner = Owner::nobody;
        bool busy = false;          // the helper works on it outside the lock
        bool dropped = false;       // skipped or lost: nothing more is read below it
        bool open_failed = false;   // it could not be opened (an error item when entered)
        bool settled = false;       // nothing for the helper in it, for now
        bool counted_open = false;  // counted among the window's open folders
        // Its handle is open and stays open while the helper opens children
        // through it; the walk clears this before it gives the handle up.
        bool lends_handle = false;
        int handle_users = 0;        // helper opens of children through its handle
        std::size_t held_bytes = 0;  // its batches' bytes counted in the window
    };
    Shared& locked() {
        expect_locked(guard);
        return shared_;
    }
    const Shared& locked() const {
        expect_locked(guard);
        return shared_;
    }
    // The read-ahead lock; null in the single-thread walk.
    const BriefLock* guard = nullptr;

    bool has_entries_to_hand_out() const {
        for (const auto& b : batches) {
            if (b->next < b->listing.entries.size()) return true;
        }
        return !listing_done;
    }

private:
    Shared shared_;
};

struct Frame {
    std::shared_ptr<Folder> folder;
    std::size_t path_length = 0;
};

// A Folder, guarded by `lock`, for every entry that the walk would enter
// and that has none yet; returns how many were added. `parent_path` names
// the batch's folder.
inline std::size_t add_children(Batch& b, NativeView parent_path, const BriefLock* lock) {
    std::size_t count = 0;
    b.children.resize(b.listing.entries.size());
    for (std::size_t i = 0; i < b.listing.entries.size(); ++i) {
        const platform::ListedEntry& e = b.listing.entries[i];
        if (b.children[i] || !e.has_metadata || !is_enterable(e.metadata)) continue;
        auto child = std::make_shared<Folder>();
        child->guard = lock;
        child->key = e.key;
        child->name = NativeString(b.listing.name(e));
        if constexpr (platform::OPENS_FOLDERS_BY_PATH) {
            child->path = NativeString(parent_path);
            append_name(child->path, child->name);
        }
        b.children[i] = std::move(child);
        ++count;
    }
    return count;
}

}  // namespace tidewell::walk
