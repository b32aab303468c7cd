#include "scanner/report_compare.hpp"

#include <algorithm>
#include <unordered_map>

#include "core/paths.hpp"
#include "scanner/format_size.hpp"

namespace tidewell {
namespace {

// Paths by their native text, without copying them; hashed and compared
// component by component like the paths themselves.
struct TextHash {
    std::size_t operator()(std::basic_string_view<NativeChar> text) const {
        return hash_path<NativeChar>(text, NATIVE_SYNTAX);
    }
};
struct TextEqual {
    bool operator()(std::basic_string_view<NativeChar> a, std::basic_string_view<NativeChar> b) const {
        return a == b || compare_paths<NativeChar>(a, b, NATIVE_SYNTAX) == 0;
    }
};
using PathIndex = std::unordered_map<std::basic_string_view<NativeChar>, std::size_t, TextHash, TextEqual>;

template <class Change>
void sort_by_change(std::vector<Change>& changes) {
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
        if (a.bytes.amount() != b.bytes.amount()) return a.bytes.amount() > b.bytes.amount();
        return compare_paths(a.path, b.path) < 0;
    });
}

// Pairs the entries of two lists by path: present on both sides, or on one
// with 0 bytes on the other. `counts_when_missing(entry, side_lacking_it)`
// says whether an entry missing on one side means it is really new or gone.
template <class Entry, class Change, class Counts>
std::vector<Change> pair_up(const std::vector<Entry>& before, const std::vector<Entry>& after, const Counts& counts,
                            const std::filesystem::path& skip) {
    const TextEqual same;
    PathIndex earlier;
    earlier.reserve(before.size());
    for (std::size_t i = 0; i < before.size(); ++i) earlier.emplace(before[i].path.native(), i);
    std::vector<bool> matched(before.size(), false);
    std::vector<Change> changes;
    changes.reserve(std::max(before.size(), after.size()));
    for (const Entry& entry : after) {
        const NativeString& path = entry.path.native();
        if (same(path, skip.native())) continue;
        const auto found = earlier.find(path);
        if (found != earlier.end()) {
            matched[found->second] = true;
            changes.push_back(Change{path, SizeChange{before[found->second].bytes, entry.bytes}, Presence::both});
        } else if (counts(entry, before)) {
            changes.push_back(Change{path, SizeChange{0, entry.bytes}, Presence::added});
        }
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        const NativeString& path = before[i].path.native();
        if (matched[i] || same(path, skip.native()) || !counts(before[i], after)) continue;
        changes.push_back(Change{path, SizeChange{before[i].bytes, 0}, Presence::removed});
    }
    sort_by_change(changes);
    return changes;
}

template <class Change, class Keep>
std::vector<Change> first_matching(const std::vector<Change>& changes, std::size_t limit, Keep keep) {
    std::vector<Change> out;
    for (const Change& change : changes) {
        if (out.size() >= limit) break;
        if (keep(change)) out.push_back(change);
    }
    return out;
}

}  // namespace

ReportChanges compare_reports(const ScanReport& before, const ScanReport& after) {
    ReportChanges changes;
    changes.before_time = before.scanned_at;
    changes.after_time = after.scanned_at;
    changes.logical_bytes = {before.totals.logical_bytes, after.totals.logical_bytes};
    changes.files_scanned = {before.totals.files_scanned, after.totals.files_scanned};

    // Folder maps hold folders of every depth; a report without one (older
    // reports) only knows the folders directly inside the root.
    const bool maps = !before.folder_map.empty() && !after.folder_map.empty();
    changes.basis = maps ? FolderBasis::folder_map : FolderBasis::top_folders;
    const auto folder_counts = [](const FolderEntry&, const std::vector<FolderEntry>&) { return true; };
    changes.folders = pair_up<FolderEntry, FolderChange>(maps ? before.folder_map : before.folders,
                                                         maps ? after.folder_map : after.folders, folder_counts,
                                                         after.root);

    // The file lists keep only the largest files: when the side lacking a file
    // was full and the file is no bigger than that side's smallest entry, it
    // may simply have been left off, and nothing is said about it.
    const auto floor_of = [](const std::vector<FileEntry>& list) -> std::optional<std::uint64_t> {
        if (list.size() < LARGEST_FILES_LIMIT) return std::nullopt;
        return std::min_element(list.begin(), list.end(),
                                [](const FileEntry& a, const FileEntry& b) { return a.bytes < b.bytes; })
            ->bytes;
    };
    const auto before_floor = floor_of(before.largest_files), after_floor = floor_of(after.largest_files);
    const auto file_counts = [&](const FileEntry& entry, const std::vector<FileEntry>& lacking) {
        const auto& floor = &lacking == &before.largest_files ? before_floor : after_floor;
        return !floor || entry.bytes > *floor;
    };
    std::vector<FileChange> files =
        pair_up<FileEntry, FileChange>(before.largest_files, after.largest_files, file_counts, std::filesystem::path());
    std::erase_if(files, [](const FileChange& change) { return change.bytes.amount() == 0; });
    changes.files = std::move(files);
    return changes;
}

std::string_view change_word(Presence presence, const SizeChange& bytes) {
    if (presence == Presence::added) return "new";
    if (presence == Presence::removed) return "gone";
    return bytes.grew() ? "grew" : bytes.shrank() ? "shrank" : "same";
}

std::string format_size_change(const SizeChange& bytes, std::string_view minus) {
    if (bytes.amount() == 0) return "0 B";
    return std::string(bytes.grew() ? "+" : minus) + format_size(bytes.amount());
}

std::vector<FolderChange> grown_folders(const ReportChanges& changes, std::size_t limit) {
    return first_matching(changes.folders, limit, [](const FolderChange& c) { return c.bytes.grew(); });
}

std::vector<FolderChange> shrunk_folders(const ReportChanges& changes, std::size_t limit) {
    return first_matching(changes.folders, limit, [](const FolderChange& c) { return c.bytes.shrank(); });
}

std::vector<FileChange> grown_files(const ReportChanges& changes, std::size_t limit) {
    return first_matching(changes.files, limit, [](const FileChange& c) { return c.bytes.grew(); });
}

std::vector<FileChange> shrunk_files(const ReportChanges& changes, std::size_t limit) {
    return first_matching(changes.files, limit, [](const FileChange& c) { return c.bytes.shrank(); });
}

}  // namespace tidewell
