// The records a scan produces. They are plain values: the scan worker builds
// them and moves them through the channel; the receiver owns them outright.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/channel.hpp"
#include "core/compact_path.hpp"
#include "core/file_info.hpp"

namespace tidewell {

inline constexpr std::size_t LARGEST_FILES_LIMIT = 3000;
inline constexpr std::size_t TEMPORARY_FILES_LIMIT = 10000;
inline constexpr std::chrono::seconds OLD_FILE_AGE{86400};
inline constexpr std::chrono::milliseconds PROGRESS_INTERVAL{150};

// A copy found identical to a file that is to move: see FileEntry::keep_one_of.
struct KeptCopy {
    CompactPath path;
    FileIdentity identity;
    std::uint64_t bytes = 0;
    FileTime modified = 0;
};

struct FileEntry {
    std::optional<FileIdentity> identity;
    // Kept as text: the lists hold thousands of paths, however deep.
    CompactPath path;
    std::uint64_t bytes = 0;
    std::optional<FileTime> modified;
    bool temporary = false;
    bool can_recycle = false;
    // The space on disk the file itself holds, and its hard links (0 when
    // unknown): a file with other links frees nothing while they remain.
    std::uint64_t allocated_bytes = 0;
    std::uint32_t links = 0;
    // Set for a duplicate: the copies meant to stay. It moves only while one
    // of them is still in its place as the search found it; with none
    // listed it never moves.
    std::optional<std::vector<KeptCopy>> keep_one_of;
    // The scan could not prove the file is still the one it listed (it
    // changed as it was read, or before its identity was completed): it
    // never moves, and its row says it changed rather than that it is
    // protected.
    bool unproven = false;
    // Only inside a scan, while the identity's generation is still to be
    // read (scanner/completed_identity.hpp): the change time the listing saw.
    std::optional<FileTime> listed_change_time;
};

struct FolderEntry {
    CompactPath path;
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    // On disk, a file of several links counted once in the scan (where the
    // walk met its first link).
    std::uint64_t allocated_bytes = 0;
};

// Bytes and files of one file-name extension (lower-cased text after the last
// dot; empty for names without one).
struct FileTypeEntry {
    std::string extension;
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    bool other = false;  // the group for extensions beyond the table's bound
    std::uint64_t allocated_bytes = 0;  // on disk, each file once
};

struct ScanProgress {
    std::string current_path;
    std::uint64_t files_scanned = 0;
    std::uint64_t logical_bytes = 0;
    std::uint64_t skipped_entries = 0;
    // Space on disk, a file of several links counted once.
    std::uint64_t allocated_bytes = 0;
};

class DuplicateCandidates;

struct ScanReport {
    std::filesystem::path root;
    std::vector<FileEntry> largest_files;
    std::vector<FileEntry> temporary_files;
    std::vector<FolderEntry> folders;
    // The largest folders at every depth, the root included, largest first
    // (on equal sizes the shallower first), so a folder's parent always comes
    // before it: the space map and the comparison with a saved report.
    std::vector<FolderEntry> folder_map;
    // Bytes and files by extension, largest first.
    std::vector<FileTypeEntry> file_types;
    ScanProgress totals;
    double seconds = 0.0;
    // When the scan finished (UTC); none for reports put together by hand.
    std::optional<FileTime> scanned_at;
    bool cancelled = false;
    // The set that lets a file of several links count once reached its
    // bound: the on-disk figures may count some links twice.
    bool links_may_count_twice = false;
    // The system reported each file's space on disk; where it did not, the
    // on-disk figures are not shown.
    bool allocation_known = false;
    // The files a search for duplicates may read (none for reports read
    // back from a file); shared, so copies of a report stay cheap.
    std::shared_ptr<const DuplicateCandidates> duplicate_candidates;
};

struct ScanMessage {
    struct Progress {
        ScanProgress progress;
    };
    struct Finished {
        ScanReport report;
    };
    struct Failed {
        std::string message;
    };
    std::variant<Progress, Finished, Failed> value;
};

// Set by the owner of a scan to ask it to stop; the worker only reads it.
class CancelFlag {
public:
    CancelFlag() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    void set() const { flag_->store(true, std::memory_order_relaxed); }
    bool is_set() const { return flag_->load(std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

struct ScanHandle {
    Receiver<ScanMessage> receiver;
    CancelFlag cancel;
};

inline std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t sum = a + b;
    return sum < a ? UINT64_MAX : sum;
}

}  // namespace tidewell
