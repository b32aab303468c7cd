// A list that keeps only the N largest files, as a min-heap so the smallest
// kept entry is at hand: admission is one comparison, insertion logarithmic.
// The heap moves small keys; the entries stay in their slots, where the one
// a new entry displaces leaves its slot to it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
        const auto order = [this](const Key& a, const Key& b) { return greater(a, b); };
        Key key{entry.bytes, static_cast<std::uint32_t>(entries_.size())};
        if (heap_.size() == capacity_) {
            std::pop_heap(heap_.begin(), heap_.end(), order);
            key.slot = heap_.back().slot;
            heap_.pop_back();
            entries_[key.slot] = std::move(entry);
        } else {
            entries_.push_back(std::move(entry));
        }
        heap_.push_back(key);
        std::push_heap(heap_.begin(), heap_.end(), order);
    }

    std::size_t size() const { return heap_.size(); }

    // The kept entries, largest first; equal sizes in the heap's order.
    std::vector<FileEntry> take_sorted() {
        // The entries are put in the heap's order where they lie, so that
        // the list is never held twice.
        std::vector<FileEntry> out = std::move(entries_);
        entries_.clear();
        std::vector<std::uint32_t> from(heap_.size());  // out[i] is to come from out[from[i]]
        for (std::size_t i = 0; i < heap_.size(); ++i) from[i] = heap_[i].slot;
        heap_ = {};
        for (std::uint32_t start = 0; start < from.size(); ++start) {
            if (from[start] == start) continue;
            FileEntry first = std::move(out[start]);
            std::uint32_t at = start;
            while (from[at] != start) {
                const std::uint32_t next = from[at];
                out[at] = std::move(out[next]);
                from[at] = at;
                at = next;
            }
            out[at] = std::move(first);
            from[at] = at;
        }
        std::stable_sort(out.begin(), out.end(), [](const FileEntry& a, const FileEntry& b) { return a.bytes > b.bytes; });
        return out;
    }

private:
    struct Key {
        std::uint64_t bytes;
        std::uint32_t slot;  // into entries_
    };
    // The heap's order: entry_less reversed, which looks at the entries
    // themselves only for equal sizes.
    bool greater(const Key& a, const Key& b) const {
        if (a.bytes != b.bytes) return a.bytes > b.bytes;
        return entry_less(entries_[b.slot], entries_[a.slot]);
    }

    std::size_t capacity_;
    std::vector<Key> heap_;
    std::vector<FileEntry> entries_;
};

}  // namespace tidewell
