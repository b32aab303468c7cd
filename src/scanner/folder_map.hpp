// The space map's data: the largest folders of a walk at every depth with
// their totals, kept in memory bounded by their number whatever the tree.
//
// Folders rank by bytes, then the shallower first, then by path. A parent
// holds at least its children's bytes and is shallower, so it always ranks
// above them: the kept set is closed under "parent of", and sorting by rank
// puts every parent before its children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/text.hpp"
#include "scanner/records.hpp"

namespace tidewell {

inline constexpr std::size_t FOLDER_MAP_LIMIT = 20000;
// Folders deeper than this below the root are not offered (their bytes still
// count in their ancestors): a map is not read that deep, and every kept
// path costs memory by its number of names.
inline constexpr std::size_t FOLDER_MAP_DEPTH_LIMIT = 64;

// Keeps the `capacity` highest-ranked folders offered to it, as a min-heap
// so the lowest kept one is at hand: admission is one comparison.
class BoundedFolderMap {
public:
    explicit BoundedFolderMap(std::size_t capacity) : capacity_(capacity) {}

    void offer(NativeView path, std::size_t depth, std::uint64_t bytes, std::uint64_t files,
               std::uint64_t allocated_bytes = 0);
    std::size_t size() const { return heap_.size(); }
    // The kept folders, highest rank first.
    std::vector<FolderEntry> take_sorted();

private:
    // The heap moves these small records; the paths stay in `paths_`, where
    // the folder a new one displaces leaves its text for the new one.
    struct Kept {
        std::uint64_t bytes = 0;
        std::uint32_t depth = 0;
        std::uint32_t path = 0;  // index into paths_
        std::uint64_t files = 0;
        std::uint64_t allocated_bytes = 0;
    };
    // True when a ranks above b.
    bool ranks_above(std::uint64_t a_bytes, std::size_t a_depth, NativeView a_path, const Kept& b) const;
    bool heap_order(const Kept& a, const Kept& b) const { return ranks_above(a.bytes, a.depth, paths_[a.path], b); }

    std::size_t capacity_;
    std::vector<Kept> heap_;
    std::vector<NativeString> paths_;
};

// Folder totals over a pre-order walk. The walk tells which folders it
// enters and the depth of every item; a folder is complete when an item at
// its depth or above arrives (or the walk ends), and is then offered to the
// map. Only the chain of open folders is held, with one path text for the
// deepest of them.
class FolderTotals {
public:
    explicit FolderTotals(std::size_t capacity = FOLDER_MAP_LIMIT) : map_(capacity) {}

    // An item at `depth` arrives: every open folder at that depth or deeper is complete.
    void reach(std::size_t depth);
    // The folder just reached will be entered; its path extends the open one's.
    void open(NativeView path, std::size_t depth);
    // A file inside the innermost open folder, and the space on disk it adds.
    void add_file(std::uint64_t bytes, std::uint64_t allocated_bytes = 0);
    // Completes every open folder and hands over the kept ones, highest rank first.
    std::vector<FolderEntry> finish();

private:
    struct Open {
        std::size_t path_length = 0;
        std::size_t depth = 0;
        std::uint64_t bytes = 0;
        std::uint64_t files = 0;
        std::uint64_t allocated_bytes = 0;
    };
    void close_innermost();

    BoundedFolderMap map_;
    std::vector<Open> open_;
    NativeString open_path_;
};

// Where the first name below `folder` starts in `path`, or 0 when `path` is
// not below it. Scan paths are built from the canonical root with one
// separator between names, so their text alone tells this.
std::size_t name_start_below(NativeView folder, NativeView path);
inline bool holds_path(NativeView folder, NativeView path) { return name_start_below(folder, path) != 0; }

// A file of `bytes` left the disk: every kept folder that holds it loses
// its bytes, one file and the space on disk the file counted for there.
void lower_map_totals(std::vector<FolderEntry>& map, NativeView file, std::uint64_t bytes,
                      std::uint64_t allocated_bytes = 0);

}  // namespace tidewell
