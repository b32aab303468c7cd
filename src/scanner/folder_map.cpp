#include "scanner/folder_map.hpp"

#include <algorithm>

#include "core/paths.hpp"

namespace tidewell {
namespace {

// compare_paths for two paths of the walk. They are built from the
// canonical root with one separator between names, so text they share up
// to a separator is the same names: only what follows is compared name by
// name. Deep folders alike in size and depth share most of their text.
std::strong_ordering compare_walk_paths(NativeView a, NativeView b) {
    const std::size_t shared = static_cast<std::size_t>(
        std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    std::size_t from = shared;
    while (from > 0 && !paths_detail::is_separator(a[from - 1], NATIVE_SYNTAX)) --from;
    // The root and a drive or share prefix are read whole.
    const std::size_t root_length =
        NATIVE_SYNTAX == PathSyntax::windows ? paths_detail::windows_prefix_length(a) + 1 : 1;
    if (from <= root_length) from = 0;
    return compare_paths<NativeChar>(a.substr(from), b.substr(from), NATIVE_SYNTAX);
}

}  // namespace

bool BoundedFolderMap::ranks_above(std::uint64_t a_bytes, std::size_t a_depth, NativeView a_path, const Kept& b) const {
    if (a_bytes != b.bytes) return a_bytes > b.bytes;
    if (a_depth != b.depth) return a_depth < b.depth;
    return compare_walk_paths(a_path, paths_[b.path]) < 0;
}

void BoundedFolderMap::offer(NativeView path, std::size_t depth, std::uint64_t bytes, std::uint64_t files,
                             std::uint64_t allocated_bytes) {
    if (capacity_ == 0) return;
    const auto order = [this](const Kept& a, const Kept& b) { return heap_order(a, b); };
    Kept kept{bytes, static_cast<std::uint32_t>(depth), 0, files, allocated_bytes};
    // Until the map is full every folder is kept, and the heap is only made
    // once it is: no two folders rank alike, so which one a full heap lets
    // go of does not depend on the order it was built in.
    if (heap_.size() < capacity_) {
        // Grown once, not by doubling: every doubling copies what is kept
        // into memory touched for the first time.
        if (heap_.empty()) {
            heap_.reserve(std::min(capacity_, FOLDER_MAP_LIMIT));
            paths_.reserve(heap_.capacity());
        }
        kept.path = static_cast<std::uint32_t>(paths_.size());
        paths_.emplace_back(path);
        heap_.push_back(kept);
        if (heap_.size() == capacity_) std::make_heap(heap_.begin(), heap_.end(), order);
        return;
    }
    // The heap's front is its lowest-ranked folder.
    if (!ranks_above(bytes, depth, path, heap_.front())) return;
    std::pop_heap(heap_.begin(), heap_.end(), order);
    kept.path = heap_.back().path;
    heap_.pop_back();
    paths_[kept.path].assign(path);
    heap_.push_back(kept);
    std::push_heap(heap_.begin(), heap_.end(), order);
}

std::vector<FolderEntry> BoundedFolderMap::take_sorted() {
    std::sort(heap_.begin(), heap_.end(), [this](const Kept& a, const Kept& b) { return heap_order(a, b); });
    std::vector<FolderEntry> out;
    out.reserve(heap_.size());
    for (const Kept& kept : heap_) {
        out.push_back(
            FolderEntry{CompactPath(std::move(paths_[kept.path])), kept.bytes, kept.files, kept.allocated_bytes});
    }
    heap_ = {};
    paths_ = {};
    return out;
}

void FolderTotals::reach(std::size_t depth) {
    while (!open_.empty() && open_.back().depth >= depth) close_innermost();
}

void FolderTotals::open(NativeView path, std::size_t depth) {
    reach(depth);
    open_path_.assign(path);
    open_.push_back(Open{path.size(), depth, 0, 0, 0});
}

void FolderTotals::add_file(std::uint64_t bytes, std::uint64_t allocated_bytes) {
    if (open_.empty()) return;
    Open& folder = open_.back();
    folder.bytes = saturating_add(folder.bytes, bytes);
    folder.allocated_bytes = saturating_add(folder.allocated_bytes, allocated_bytes);
    ++folder.files;
}

void FolderTotals::close_innermost() {
    const Open done = open_.back();
    open_.pop_back();
    if (done.depth <= FOLDER_MAP_DEPTH_LIMIT) {
        map_.offer(NativeView(open_path_).substr(0, done.path_length), done.depth, done.bytes, done.files,
                   done.allocated_bytes);
    }
    if (open_.empty()) return;
    Open& parent = open_.back();
    parent.bytes = saturating_add(parent.bytes, done.bytes);
    parent.files = saturating_add(parent.files, done.files);
    parent.allocated_bytes = saturating_add(parent.allocated_bytes, done.allocated_bytes);
    open_path_.resize(parent.path_length);
}

std::vector<FolderEntry> FolderTotals::finish() {
    while (!open_.empty()) close_innermost();
    open_path_ = {};
    return map_.take_sorted();
}

std::size_t name_start_below(NativeView folder, NativeView path) {
    const auto is_separator = [](NativeChar c) {
        return c == NativeChar('/') || (NATIVE_SYNTAX == PathSyntax::windows && c == NativeChar('\\'));
    };
    if (path.size() <= folder.size() || !path.starts_with(folder)) return 0;
    if (!folder.empty() && is_separator(folder.back())) return folder.size();
    return is_separator(path[folder.size()]) ? folder.size() + 1 : 0;
}

void lower_map_totals(std::vector<FolderEntry>& map, NativeView file, std::uint64_t bytes,
                      std::uint64_t allocated_bytes) {
    for (FolderEntry& folder : map) {
        if (!holds_path(folder.path.native(), file)) continue;
        folder.bytes = folder.bytes > bytes ? folder.bytes - bytes : 0;
        folder.allocated_bytes = folder.allocated_bytes > allocated_bytes ? folder.allocated_bytes - allocated_bytes : 0;
        folder.files = folder.files > 0 ? folder.files - 1 : 0;
    }
}

}  // namespace tidewell
