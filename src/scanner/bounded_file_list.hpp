// A list that keeps only the N largest files, as a min-heap so the smallest
// kept entry is at hand: admission is one comparison, insertion logarithmic.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/paths.hpp"
#include "scanner/records.hpp"

namespace tidewell {

// The entry order that decides which of several equally small entries
// leaves a full list first.
inline bool entry_less(const FileEntry& a, const FileEntry& b) {
    if (a.bytes != b.bytes) return a.bytes < b.bytes;
    if (const auto order = compare_paths(a.path, b.path); order != 0) return order < 0;
    if (a.modified != b.modified) return a.modified < b.modified;  // absent sorts first
    if (a.identity != b.identity) return a.identity < b.identity;
    if (a.temporary != b.temporary) return !a.temporary;
    return !a.can_recycle && b.can_recycle;
}

class BoundedFileList {
public:
    explicit BoundedFileList(std::size_t capacity) : capacity_(capacity) {}

    // Whether a file of this size would be kept: the list has room, or the
    // size is strictly greater than the smallest kept one.
    bool admits(std::uint64_t bytes) const {
        return heap_.size() < capacity_ || (capacity_ > 0 && bytes > heap_.front().bytes);
    }

    void insert(FileEntry entry) {
        if (!admits(entry.bytes)) return;
        if (heap_.size() == capacity_) {
            std::pop_heap(heap_.begin(), heap_.end(), greater);
            heap_.pop_back();
        }
        heap_.push_back(std::move(entry));
        std::push_heap(heap_.begin(), heap_.end(), greater);
    }

    std::size_t size() const { return heap_.size(); }

    // The kept entries, largest first.
    std::vector<FileEntry> take_sorted() {
        std::vector<FileEntry> out = std::move(heap_);
        heap_.clear();
        std::stable_sort(out.begin(), out.end(), [](const FileEntry& a, const FileEntry& b) { return a.bytes > b.bytes; });
        return out;
    }

private:
    static bool greater(const FileEntry& a, const FileEntry& b) { return entry_less(b, a); }

    std::size_t capacity_;
    std::vector<FileEntry> heap_;
};

}  // namespace tidewell
