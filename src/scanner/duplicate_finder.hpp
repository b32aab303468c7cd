// Finding identical files among the candidates a scan collected. Files are
// grouped by size, then by a sample of their first and last bytes, then
// proved identical byte for byte; a group is reported only when every byte
// of every copy in it was compared. Hard links of one file are one copy.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "core/channel.hpp"
#include "core/compact_path.hpp"
#include "core/file_info.hpp"
#include "scanner/duplicate_candidates.hpp"
#include "scanner/records.hpp"

namespace tidewell {

struct DuplicateCopy {
    // The first link the scan met, then the copy's other links in the scan.
    std::vector<CompactPath> paths;
    FileIdentity identity;
    FileTime modified = 0;
    std::uint64_t allocated_bytes = 0;
    std::uint32_t links = 0;  // the file's hard links, 0 when unknown
    bool can_recycle = false;
};

struct DuplicateGroup {
    std::uint64_t bytes = 0;  // of one copy
    // What keeping one copy frees: see reclaimable_bytes_of.
    std::uint64_t reclaimable_bytes = 0;
    std::vector<DuplicateCopy> copies;  // by path
};

// What keeping one copy frees at best: the on-disk bytes of every copy but
// the one that frees least. A copy with hard links outside the scan frees
// nothing when it goes.
std::uint64_t reclaimable_bytes_of(const std::vector<DuplicateCopy>& copies);

struct DuplicateSearch {
    std::vector<DuplicateGroup> groups;  // the most reclaimable first
    std::uint64_t reclaimable_bytes = 0;
    std::uint64_t floor = 0;             // the smallest file size looked at
    std::uint64_t files_unreadable = 0;  // could not be read, or changed since the scan
    bool cancelled = false;
};

struct DuplicateProgress {
    std::uint64_t bytes_read = 0;
    std::uint64_t bytes_to_read = 0;  // grows once, when the samples are read
};

struct DuplicateSearchOptions {
    std::uint64_t floor = DUPLICATE_FLOOR;
    unsigned workers = 0;  // 0: one per usable processor, at most two
    std::function<void(const DuplicateProgress&)> progress;  // from any worker, at most every 100 ms
};

// Reads the files on workers and returns the groups; a set `cancel` ends
// the search early with what was proved so far.
DuplicateSearch find_duplicates(const DuplicateCandidates& candidates, const DuplicateSearchOptions& options,
                                const CancelFlag& cancel);

struct DuplicateMessage {
    // The result goes by pointer: a variant holding the whole search trips
    // GCC 12's uninitialized-use check where the channel moves it.
    std::variant<DuplicateProgress, std::unique_ptr<DuplicateSearch>> value;
};

struct DuplicateSearchHandle {
    Receiver<DuplicateMessage> receiver;
    CancelFlag cancel;
};

// The search on a detached worker, like a scan: progress, then the one
// result. Where no thread can be started the channel closes at once.
DuplicateSearchHandle spawn_duplicate_search(std::shared_ptr<const DuplicateCandidates> candidates,
                                             std::uint64_t floor);

}  // namespace tidewell
