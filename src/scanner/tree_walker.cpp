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
// This file is the walk order and the reference single-thread walk. With a
// second processor, the read-ahead scheduler (read_ahead.hpp) lists the
// folders the walk will enter next on a helper thread; the items are those
// of the single-thread walk: same order, same errors, same skips.
#include "scanner/tree_walker.hpp"

#include <algorithm>
#include <exception>
#include <vector>

#include "core/paths.hpp"
#include "platform/file_system.hpp"
#include "scanner/read_ahead.hpp"
#include "scanner/walk_folders.hpp"

namespace tidewell {
namespace {

using namespace walk;

constexpr std::size_t MAX_HELD_FOLDERS = 64;
// An item whose name is found from its path.
constexpr std::size_t NAME_UNKNOWN = SIZE_MAX;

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
    // The read-ahead scheduler; none for the single-thread walk. Declared
    // last, so that its helper ends before the stack it reads goes.
    std::unique_ptr<ReadAhead> ahead;

    State(platform::FolderListing listing, NativeString root_path, const EntryMetadata& metadata, WalkMode mode)
        : path(std::move(root_path)), root_metadata(metadata), root(std::make_shared<Folder>()) {
        root->listing = std::move(listing);
        if (mode == WalkMode::read_ahead) {
            ahead = std::make_unique<ReadAhead>(frames);
            root->guard = &ahead->mutex;
            // No thread to be had: the single-thread walk gives the same items.
            if (!ahead->start()) {
                ahead.reset();
                root->guard = nullptr;
            }
        }
    }

    // --- Items -----------------------------------------------------------

    const WalkItem* yield(bool is_error, std::size_t depth, const std::optional<EntryMetadata>& metadata,
                          std::size_t name_length = NAME_UNKNOWN) {
        item.is_error = is_error;
        item.path = path;
        item.name = name_length == NAME_UNKNOWN ? final_name(item.path, NATIVE_SYNTAX)
                                                : item.path.substr(item.path.size() - name_length);
        item.depth = depth;
        item.metadata = metadata;
        enter_pending = !is_error && metadata && is_enterable(*metadata);
        return &item;
    }

    const WalkItem* yield_entry(Frame& top, const Batch& batch, std::size_t index) {
        const platform::ListedEntry& entry = batch.listing.entries[index];
        const NativeView name = batch.listing.name(entry);
        path.resize(top.path_length);
        append_name(path, name);
        last_entry = &entry;
        last_index = index;
        return yield(false, frames.size(),
                     entry.has_metadata ? std::optional<EntryMetadata>(entry.metadata) : std::nullopt, name.size());
    }

    const WalkItem* next() {
        if (finished) return nullptr;
        if (!started) {
            started = true;
            return yield(false, 0, root_metadata);
        }
        if (enter_pending) {
            // A failure inside leaves it pending: the next call tries again.
            const bool entered = enter_last();
            enter_pending = false;
            if (!entered) return yield(true, frames.size(), std::nullopt);
        }
        while (!frames.empty()) {
            Frame& top = frames.back();
            Folder& folder = *top.folder;
            if (!folder.batches.empty()) {
                Batch& batch = *folder.batches.front();
                if (batch.metadata_unread) read_unread_metadata(top, batch);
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
        if (!ahead || frames.empty()) return;
        const std::shared_ptr<Folder>& child = frames.back().folder->batches.front()->children[last_index];
        ReadAhead::Garbage garbage;  // freed after the lock
        std::lock_guard lock(ahead->mutex);
        ahead->drop(*child, &garbage);
        ahead->wake_for_room();
    }

    std::expected<FileSnapshot, std::string> read_identity() const {
        if (item.is_error || frames.empty() || last_entry == nullptr || item.depth != frames.size()) {
            return platform::read_file_identity(std::filesystem::path(NativeString(item.path)));
        }
        // The listing read the entry's identity with its metadata a moment
        // ago; reading it again by name would only read the same thing.
        if (last_entry->has_metadata && last_entry->has_identity) {
            const EntryMetadata& m = last_entry->metadata;
            return FileSnapshot{m.attributes,           m.reparse_tag,          m.bytes,
                                m.modified,             last_entry->identity,   last_entry->changed,
                                last_entry->generation_deferred};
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

    // The read-ahead lock, where there is a helper; else nothing.
    std::unique_lock<BriefLock> lock_read_ahead() {
        return ahead ? std::unique_lock(ahead->mutex) : std::unique_lock<BriefLock>();
    }

    // Keeps a finished batch for another read. It is emptied (which lets go
    // of the folders it listed) outside the read-ahead lock, so that the
    // helper does not wait on the walk's frees; what the walk's own spares
    // have no room for goes to the helper's.
    void recycle(std::unique_ptr<Batch> b) {
        b->reset();
        if (spare_batches.size() < MAX_SPARE_BATCHES) {
            spare_batches.push_back(std::move(b));
            return;
        }
        if (!ahead) return;
        const auto lock = lock_read_ahead();
        ahead->keep_spare(b);
    }

    void finish_front_batch(Folder& folder) {
        std::unique_ptr<Batch> b;
        {
            const auto lock = lock_read_ahead();
            b = std::move(folder.batches.front());
            folder.batches.erase(folder.batches.begin());
        }
        recycle(std::move(b));
    }

    // A shared metadata read that fails on the walk's thread lands the
    // batch all the same, marked for its unread entries to be read again,
    // and throws: the walk's caller may ask for the next item again.
    void read_more(Folder& folder, std::size_t path_length) {
        std::unique_ptr<Batch> b = new_batch();
        platform::ListingStatus status;
        std::exception_ptr read_error;
        if (ahead && !platform::NAMES_COME_WITH_METADATA) {
            status = folder.listing.read_names(b->listing);
            try {
                ahead->read_metadata_shared(folder.listing, b->listing);
            } catch (...) {
                read_error = std::current_exception();
                b->metadata_unread = true;
            }
        } else {
            status = folder.listing.read_batch(b->listing);
        }
        const bool done = status != platform::ListingStatus::more;
        const bool failed = status == platform::ListingStatus::failed;
        if (b->listing.entries.empty()) {
            recycle(std::move(b));
            folder.listing_done = done;
            folder.error_owed = failed;
            return;
        }
        if (!ahead) {
            folder.listing_done = done;
            folder.error_owed = failed;
            folder.batches.push_back(std::move(b));
            return;
        }
        const std::size_t folders = add_children(*b, NativeView(path).substr(0, path_length), &ahead->mutex);
        // The first folder this one lists is left to the walk: a lone new
        // one is work for the helper only after earlier ones. Waking the
        // helper for nothing costs two context switches, on every level
        // of a deep chain.
        const bool work_for_helper = folders >= 2 || (folders == 1 && !folder.batches.empty());
        {
            std::lock_guard lock(ahead->mutex);
            folder.listing_done = done;
            folder.error_owed = failed;
            folder.batches.push_back(std::move(b));
            if (folders > 0) ahead->unsettle(folder, frames.size() - 1);
            if (work_for_helper) ahead->wake_for_work();
        }
        if (read_error) std::rethrow_exception(read_error);
    }

    // The entries of the top folder's front batch that a failed shared
    // read left without metadata are read now, one by one, and the folders
    // among them join the batch's children.
    void read_unread_metadata(const Frame& top, Batch& batch) {
        Folder& folder = *top.folder;
        for (std::size_t i = 0; i < batch.listing.entries.size(); ++i) {
            if (!batch.listing.entries[i].has_metadata) folder.listing.read_metadata(batch.listing, i, i + 1);
        }
        std::lock_guard lock(ahead->mutex);
        if (add_children(batch, NativeView(path).substr(0, top.path_length), &ahead->mutex) > 0) {
            ahead->unsettle(folder, frames.size() - 1);
            ahead->wake_for_work();
        }
        batch.metadata_unread = false;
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
        if (ahead) {
            child = batch.children[last_index];
            if (!ahead->take_over(*child)) return false;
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
        const auto lock = lock_read_ahead();
        Folder::Shared& f = frame.folder->locked();
        f.owner = Owner::walk;
        f.lends_handle = frame.folder->listing.is_held();
        if (ahead) ahead->unsettle(*frame.folder, frames.size());
        frames.push_back(std::move(frame));
    }

    // Giving a handle up is a system call (on Windows, the rest of the
    // listing is read first): done once the helper no longer uses it, and
    // outside the lock.
    void give_up_shallow_handles() {
        while (frames.size() - first_held > MAX_HELD_FOLDERS) {
            Folder& folder = *frames[first_held].folder;
            if (ahead) {
                auto lock = lock_read_ahead();
                ahead->stop_lending(lock, folder);
            }
            folder.listing.release();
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
        // Taking the parent's handle back opens folders: done before the
        // lock is taken. The parent is the walk's, and lends its handle to
        // nobody while it has none.
        bool regained = false;
        bool lost = false;
        const std::size_t k = frames.size() - 2;  // the parent, when there is one
        if (frames.size() >= 2) {
            Folder& parent = *frames[k].folder;
            // Through ".." costs one open, so it is taken even when the parent
            // has nothing left: that keeps the way up cheap for the folders
            // above it. The slow way (by name from the root) only when needed.
            const bool cheap = frames.back().folder->listing.is_held();
            if (!parent.listing.is_held() && (cheap || parent.has_entries_to_hand_out())) {
                regained = take_handle_again(k, *frames.back().folder);
                lost = !regained;
            }
        }
        // Declared before the lock: what they hold is freed and closed
        // once it is let go.
        std::vector<std::unique_ptr<Batch>> lost_batches;
        std::shared_ptr<Folder> leaving;
        platform::FolderListing closing;
        const auto lock = lock_read_ahead();
        if (regained) {
            Folder& parent = *frames[k].folder;
            first_held = k;
            parent.locked().lends_handle = true;
            if (ahead && parent.has_entries_to_hand_out()) {
                ahead->unsettle(parent, k);
                ahead->wake_for_work();
            }
        } else if (lost) {
            // It was replaced or moved away while the walk was below it.
            // What is left of it is not walked.
            Folder& parent = *frames[k].folder;
            if (ahead) {
                for (auto& b : parent.batches) {
                    for (std::size_t i = b->next; i < b->children.size(); ++i) {
                        if (b->children[i]) ahead->drop(*b->children[i], nullptr);
                    }
                }
                ahead->wake_for_room();
            }
            lost_batches = std::move(parent.batches);
            parent.batches.clear();
            parent.listing_done = true;
            parent.error_owed = true;
        }
        Folder& top = *frames.back().folder;
        top.locked().lends_handle = false;
        // Nothing is left in it for the helper: its search steps over it
        // from now on instead of looking at it again on every step.
        top.locked().settled = true;
        // The helper may still be opening a skipped child through it; the
        // handle then goes with the folder.
        if (top.locked().handle_users == 0) closing = std::move(top.listing);
        leaving = std::move(frames.back().folder);
        frames.pop_back();
        if (ahead) ahead->stack_shrunk(frames.size());
        if (first_held > frames.size()) first_held = frames.size();
        if (first_held == 0) first_held = 1;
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
