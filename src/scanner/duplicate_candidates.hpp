// The files a search for duplicates may look at, collected while the scan
// walks: every ordinary file of at least DUPLICATE_FLOOR bytes with a known
// identity. A file is kept as its folder's number and its name, so a folder
// of many large files stores its path once, and a record costs some 100
// bytes beside its name.
//
// Memory is bounded: past MAX_DUPLICATE_CANDIDATES files, or names past
// MAX_DUPLICATE_CANDIDATE_TEXT bytes, the floor doubles and the files under
// it are let go, as often as needed. The search then covers the largest
// files, and says from which size on (`floor()`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/compact_path.hpp"
#include "core/file_info.hpp"
#include "core/text.hpp"

namespace tidewell {

inline constexpr std::uint64_t DUPLICATE_FLOOR = 1ULL << 20;
inline constexpr std::size_t MAX_DUPLICATE_CANDIDATES = 2'000'000;
inline constexpr std::size_t MAX_DUPLICATE_CANDIDATE_TEXT = 128ULL << 20;

struct DuplicateCandidate {
    std::uint64_t bytes = 0;
    std::uint64_t allocated_bytes = 0;
    FileIdentity identity{};
    FileTime modified = 0;
    std::uint32_t folder = 0;  // into the folders' list
    std::uint32_t name_offset = 0;
    std::uint32_t name_size = 0;
    std::uint32_t links = 0;  // the file's hard links, 0 when unknown
    bool can_recycle = false;
    // As FileEntry::listed_change_time, in the room a flag leaves.
    bool generation_deferred = false;
    FileTime listed_change_time = 0;
};

class DuplicateCandidates {
public:
    explicit DuplicateCandidates(std::uint64_t floor = DUPLICATE_FLOOR, std::size_t max_files = MAX_DUPLICATE_CANDIDATES,
                                 std::size_t max_text = MAX_DUPLICATE_CANDIDATE_TEXT);

    bool admits(std::uint64_t bytes) const { return bytes >= floor_; }
    // `path` is the file's full path; its folder part is compared with the
    // last folder added, so the files of one folder share it.
    void add(NativeView path, DuplicateCandidate candidate);

    const std::vector<DuplicateCandidate>& files() const { return files_; }
    // Passes each file and its path to `revise`, which may change the file
    // or return false to let it go.
    template <class Revise>
    void revise(Revise revise) {
        std::erase_if(files_, [&](DuplicateCandidate& c) { return !revise(c, path_of(c)); });
    }
    CompactPath path_of(const DuplicateCandidate& c) const;
    // Files under this size were never kept, or let go to stay in bounds.
    std::uint64_t floor() const { return floor_; }
    // What the store holds, in bytes.
    std::size_t memory_bytes() const {
        return files_.capacity() * sizeof(DuplicateCandidate) + (names_.capacity() + folder_names_.capacity()) * sizeof(NativeChar) +
               folders_.capacity() * sizeof(folders_[0]);
    }

private:
    void raise_floor();
    NativeView folder_text(std::uint32_t folder) const;

    std::uint64_t floor_;
    std::size_t max_files_;
    std::size_t max_text_;
    std::vector<DuplicateCandidate> files_;
    NativeString names_;
    NativeString folder_names_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> folders_;  // offset and size in folder_names_
};

}  // namespace tidewell
