// The read-only, depth-first, pre-order walk of one folder tree. The root
// comes first at depth 0; a folder's entries follow it in listing order;
// links, junctions and mount points are yielded but never entered; a folder
// that cannot be listed (or whose listing breaks off) yields an error item
// after what was read of it. Memory stays flat: listings are read a batch
// at a time, and only the deepest folders keep a system handle.
//
// The order of the walk is decided here, once for every system; the
// platform layer only opens folders, reads listings and reads identities.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/file_info.hpp"
#include "core/text.hpp"
#include "platform/directory_walker.hpp"

namespace tidewell {

struct WalkItem {
    bool is_error = false;
    // Full path of the entry (or of the folder that failed); valid until the
    // next call to next().
    NativeView path;
    // Its final name: the end of `path` (for the root and an error, the
    // final name of `path`).
    NativeView name;
    std::size_t depth = 0;
    // Absent when the entry's metadata could not be read.
    std::optional<EntryMetadata> metadata;
};

enum class WalkMode {
    // Everything on the caller's thread: the reference walk.
    single_thread,
    // A helper thread lists the folders the walk will enter next, ahead of
    // it and within a bounded window; the items are the same.
    read_ahead,
};

// read_ahead where a second processor is there to run the helper.
WalkMode walk_mode_for_this_machine();

class TreeWalker {
public:
    // Walks the open root: `listing` is its open listing, `root_path` its
    // canonical path, `root_metadata` what the root item reports.
    TreeWalker(platform::FolderListing listing, NativeString root_path, const EntryMetadata& root_metadata,
               WalkMode mode);
    // Opens `root` (not following a link) and walks it from its canonical path.
    static std::expected<TreeWalker, std::string> open(const std::filesystem::path& root, WalkMode mode);

    ~TreeWalker();
    TreeWalker(TreeWalker&&) noexcept;
    TreeWalker& operator=(TreeWalker&&) noexcept;

    // The next item, or nullptr when the walk is over.
    const WalkItem* next();
    // Do not enter the directory yielded last.
    void skip_contents();
    // read_file_identity for the entry yielded last: where the listing read
    // the entry's identity with it (ListedEntry::has_identity), that read; else
    // opened relative to its already open folder where the system allows it.
    std::expected<FileSnapshot, std::string> read_identity() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace tidewell
