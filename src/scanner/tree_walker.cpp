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
#include "scanner/tree_walker.hpp"

#include <deque>
#include <vector>

#include "core/paths.hpp"
#include "platform/file_system.hpp"

namespace tidewell {
namespace {

constexpr std::size_t MAX_HELD_FOLDERS = 64;
constexpr std::size_t MAX_SPARE_BATCHES = 8;

constexpr NativeChar SEPARATOR = NATIVE_SYNTAX == PathSyntax::windows ? NativeChar('\\') : NativeChar('/');

bool is_separator(NativeChar c) {
    return c == NativeChar('/') || (NATIVE_SYNTAX == PathSyntax::windows && c == NativeChar('\\'));
}

bool is_enterable(const EntryMetadata& m) { return m.is_directory() && !m.is_reparse_point(); }

struct Batch {
    platform::ListingBatch listing;
    std::size_t next = 0;  // the next entry to hand out
};

// A folder on the walk's stack.
struct Folder {
    platform::FolderListing listing;
    platform::FolderKey key;
    NativeString name;  // as its parent listed it; the root's is empty
    std::deque<std::unique_ptr<Batch>> batches;
    bool listing_done = false;
    bool error_owed = false;  // the listing broke off: an error item follows its batches

    bool has_entries_to_hand_out() const {
        for (const auto& b : batches) {
            if (b->next < b->listing.entries.size()) return true;
        }
        return !listing_done;
    }
};

struct Frame {
    std::unique_ptr<Folder> folder;
    std::size_t path_length = 0;
};

}  // namespace

WalkMode walk_mode_for_this_machine() {
    return platform::usable_processors() >= 2 ? WalkMode::read_ahead : WalkMode::single_thread;
}

struct TreeWalker::State {
    WalkMode mode;
    NativeString path;
    EntryMetadata root_metadata;
    std::unique_ptr<Folder> root;
    std::vector<Frame> frames;
    // frames[1 .. first_held) have given their handle up; the rest hold one.
    std::size_t first_held = 1;
    WalkItem item;
    bool started = false;
    bool finished = false;
    bool enter_pending = false;
    const platform::ListedEntry* last_entry = nullptr;  // in the top folder's front batch
    std::vector<std::unique_ptr<Batch>> spare_batches;

    State(platform::FolderListing listing, NativeString root_path, const EntryMetadata& metadata, WalkMode walk_mode)
        : mode(walk_mode), path(std::move(root_path)), root_metadata(metadata), root(std::make_unique<Folder>()) {
        root->listing = std::move(listing);
    }

    const WalkItem* yield(bool is_error, std::size_t depth, const std::optional<EntryMetadata>& metadata) {
        item.is_error = is_error;
        item.path = path;
        item.depth = depth;
        item.metadata = metadata;
        enter_pending = !is_error && metadata && is_enterable(*metadata);
        return &item;
    }

    const WalkItem* yield_entry(Frame& top, const Batch& batch, const platform::ListedEntry& entry) {
        path.resize(top.path_length);
        if (path.empty() || !is_separator(path.back())) path += SEPARATOR;
        path += batch.listing.name(entry);
        last_entry = &entry;
        return yield(false, frames.size(),
                     entry.has_metadata ? std::optional<EntryMetadata>(entry.metadata) : std::nullopt);
    }

    std::unique_ptr<Batch> new_batch() {
        if (spare_batches.empty()) return std::make_unique<Batch>();
        std::unique_ptr<Batch> b = std::move(spare_batches.back());
        spare_batches.pop_back();
        return b;
    }

    void recycle(std::unique_ptr<Batch> b) {
        if (spare_batches.size() >= MAX_SPARE_BATCHES) return;
        b->listing.clear();
        b->next = 0;
        spare_batches.push_back(std::move(b));
    }

    void read_more(Folder& folder) {
        std::unique_ptr<Batch> b = new_batch();
        const platform::ListingStatus status = folder.listing.read_batch(b->listing);
        if (status != platform::ListingStatus::more) {
            folder.listing_done = true;
            folder.error_owed = status == platform::ListingStatus::failed;
        }
        if (b->listing.entries.empty()) {
            recycle(std::move(b));
        } else {
            folder.batches.push_back(std::move(b));
        }
    }

    // Opens the directory yielded last (the root, first of all); false when
    // it cannot be listed.
    bool enter_last() {
        if (frames.empty()) {
            frames.push_back(Frame{std::move(root), path.size()});
            return true;
        }
        Folder& parent = *frames.back().folder;
        const platform::ListedEntry& entry = *last_entry;
        const NativeView name = parent.batches.front()->listing.name(entry);
        auto opened = parent.listing.open_child(name, entry.key, path);
        if (!opened) return false;
        auto child = std::make_unique<Folder>();
        child->listing = std::move(*opened);
        child->key = entry.key;
        child->name = NativeString(name);
        frames.push_back(Frame{std::move(child), path.size()});
        give_up_shallow_handles();
        return true;
    }

    void give_up_shallow_handles() {
        while (frames.size() - first_held > MAX_HELD_FOLDERS) {
            frames[first_held].folder->listing.release();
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
                } else {
                    // Lost: it was replaced or moved away while the walk was
                    // below it. What is left of it is not walked.
                    parent.batches.clear();
                    parent.listing_done = true;
                    parent.error_owed = true;
                }
            }
        }
        frames.pop_back();
        if (first_held > frames.size()) first_held = frames.size();
        if (first_held == 0) first_held = 1;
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
                if (batch.next < batch.listing.entries.size()) {
                    return yield_entry(top, batch, batch.listing.entries[batch.next++]);
                }
                recycle(std::move(folder.batches.front()));
                folder.batches.pop_front();
                continue;
            }
            if (!folder.listing_done) {
                read_more(folder);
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

    std::expected<FileSnapshot, std::string> read_identity() const {
        const std::filesystem::path fallback{NativeString(item.path)};
        if (item.is_error || frames.empty() || last_entry == nullptr || item.depth != frames.size()) {
            return platform::read_file_identity(fallback);
        }
        const Folder& folder = *frames.back().folder;
        return folder.listing.read_identity(folder.batches.front()->listing.name(*last_entry), item.path);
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

void TreeWalker::skip_contents() { state_->enter_pending = false; }

std::expected<FileSnapshot, std::string> TreeWalker::read_identity() const { return state_->read_identity(); }

}  // namespace tidewell
