// What changed between an earlier scan of a folder and a later one: the
// totals, every folder both reports know (from their folder maps, or from
// their top folders when either report has no map), and the largest files.
// A pure function of the two reports.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/compact_path.hpp"
#include "core/file_info.hpp"
#include "scanner/records.hpp"

namespace tidewell {

struct SizeChange {
    std::uint64_t before = 0;
    std::uint64_t after = 0;

    bool grew() const { return after > before; }
    bool shrank() const { return after < before; }
    std::uint64_t amount() const { return after > before ? after - before : before - after; }
};

// Whether an entry is in both reports, only the later one (new) or only the
// earlier one (gone); a missing side counts as 0 bytes. The lists are
// bounded, so an entry one side does not list may lie just under that side's
// cut: when it is bigger on the other side than the cut, it changed by at
// least the distance to the cut, and that side's size is the cut itself
// (an upper bound); when it is not bigger, it is not compared at all.
enum class Presence { both, added, removed, beyond_earlier_cut, beyond_later_cut };

struct FolderChange {
    CompactPath path;
    SizeChange bytes;
    Presence presence = Presence::both;
};

struct FileChange {
    CompactPath path;
    SizeChange bytes;
    Presence presence = Presence::both;
};

enum class FolderBasis { folder_map, top_folders };

struct ReportChanges {
    std::optional<FileTime> before_time;
    // The earlier report held no scan time; before_time is its file's date.
    bool before_time_from_file = false;
    std::optional<FileTime> after_time;
    SizeChange logical_bytes;
    SizeChange files_scanned;
    FolderBasis basis = FolderBasis::top_folders;
    // Every folder compared except the root (its change is the total's),
    // unchanged ones included; largest change first, then by path.
    std::vector<FolderChange> folders;
    // The largest files that are new, gone, grew or shrank; largest change
    // first, then by path.
    std::vector<FileChange> files;
    // Entries one side lists and the other may have left under its cut, or
    // whose display text two names share (they differ in invalid bytes).
    std::size_t folders_not_compared = 0;
    // A cancelled scan lists only what it reached.
    bool before_cancelled = false;
    bool after_cancelled = false;
    std::size_t files_not_compared = 0;
};

ReportChanges compare_reports(const ScanReport& before, const ScanReport& after);

// "new", "gone", "grew", "shrank", "same", or for an entry beyond a list's
// cut "new or grew" and "gone or shrank".
std::string_view change_word(Presence presence, const SizeChange& bytes);

// "+1.0 GiB", "-500 B", "0 B"; `minus` is the sign for a shrink.
std::string format_size_change(const SizeChange& bytes, std::string_view minus = "-");

// The first `limit` folders (or files) that grew, or that shrank, in the
// order of the comparison.
std::vector<FolderChange> grown_folders(const ReportChanges& changes, std::size_t limit);
std::vector<FolderChange> shrunk_folders(const ReportChanges& changes, std::size_t limit);
std::vector<FileChange> grown_files(const ReportChanges& changes, std::size_t limit);

// The most specific folders that explain the growth (or the shrinking): a
// folder counts only with the part of its change that its compared child
// folders do not explain, so one grown file deep down is one row, not one
// per level. Each row's `bytes` runs from the folder's earlier size by that
// part; largest part first, then by path.
std::vector<FolderChange> explaining_folders(const ReportChanges& changes, bool grew, std::size_t limit);
std::vector<FileChange> shrunk_files(const ReportChanges& changes, std::size_t limit);

}  // namespace tidewell
