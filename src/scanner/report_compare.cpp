#include "scanner/report_compare.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "scanner/folder_map.hpp"
#include "scanner/format_size.hpp"

namespace tidewell {
namespace {

// A saved report holds display text (U+FFFD for whatever was not valid
// Unicode) and a scan holds the system's names, so both sides are keyed by
// their display text: like is compared with like. The text is hashed and
// compared component by component, like the paths themselves.
struct TextHash {
    std::size_t operator()(std::string_view text) const { return hash_path<char>(text, NATIVE_SYNTAX); }
};
struct TextEqual {
    bool operator()(std::string_view a, std::string_view b) const {
        return a == b || compare_paths<char>(a, b, NATIVE_SYNTAX) == 0;
    }
};

constexpr std::size_t AMBIGUOUS = SIZE_MAX;

// One side's entries by display text. Two names that differ only in invalid
// bytes share a text; such a text is ambiguous and never paired.
template <class Entry>
class SideIndex {
public:
    explicit SideIndex(const std::vector<Entry>& entries) : entries_(entries) {
        texts_.reserve(entries.size());
        for (const Entry& entry : entries) texts_.push_back(path_text(entry.path));
        index_.reserve(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto [slot, fresh] = index_.emplace(texts_[i], i);
            if (!fresh) slot->second = AMBIGUOUS;
        }
    }

    const std::vector<Entry>& entries() const { return entries_; }
    const std::string& text(std::size_t i) const { return texts_[i]; }
    // The entry's position, AMBIGUOUS, or nothing.
    std::optional<std::size_t> find(std::string_view text) const {
        const auto found = index_.find(text);
        if (found == index_.end()) return std::nullopt;
        return found->second;
    }

private:
    const std::vector<Entry>& entries_;
    std::vector<std::string> texts_;
    std::unordered_map<std::string_view, std::size_t, TextHash, TextEqual> index_;
};

// What one side's bounded list says about an entry it does not hold.
struct ListCut {
    // The list was full: an entry no bigger than this may just have been left off.
    std::optional<std::uint64_t> floor;
};

template <class Entry>
ListCut cut_of(const std::vector<Entry>& list, std::size_t limit) {
    if (list.size() < limit) return {};
    return ListCut{std::min_element(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
                       return a.bytes < b.bytes;
                   })->bytes};
}

// Folders of one side's map whose listed children hold all their bytes
// and files: any other folder inside them is absent or empty.
class CompleteFolders {
public:
    explicit CompleteFolders(const SideIndex<FolderEntry>& side) {
        std::unordered_map<std::string_view, Sum, TextHash, TextEqual> children;
        for (std::size_t i = 0; i < side.entries().size(); ++i) {
            const auto parent = parent_folder<char>(side.text(i), NATIVE_SYNTAX);
            if (!parent) continue;
            Sum& sum = children[*parent];
            sum.bytes = saturating_add(sum.bytes, side.entries()[i].bytes);
            sum.files = saturating_add(sum.files, side.entries()[i].files);
        }
        for (const auto& [text, sum] : children) {
            const auto at = side.find(text);
            if (!at || *at == AMBIGUOUS) continue;
            const FolderEntry& folder = side.entries()[*at];
            if (sum.bytes == folder.bytes && sum.files == folder.files) complete_.emplace(text);
        }
    }

    // True when the folder is proved to hold nothing on this side.
    bool proves_empty(std::string_view folder_text) const {
        const auto parent = parent_folder<char>(folder_text, NATIVE_SYNTAX);
        return parent && complete_.contains(*parent);
    }

private:
    struct Sum {
        std::uint64_t bytes = 0;
        std::uint64_t files = 0;
    };
    std::unordered_set<std::string_view, TextHash, TextEqual> complete_;
};

// Names below the root: a folder deeper than the map's depth limit is
// never in a map, so its absence from one proves nothing.
std::size_t names_in(std::string_view text) {
    std::size_t names = 0;
    ComponentCursor<char> cursor(text, NATIVE_SYNTAX);
    while (const auto component = cursor.next()) names += component->kind == ComponentKind::name ? 1 : 0;
    return names;
}

template <class Change>
void sort_by_change(std::vector<Change>& changes) {
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
        if (a.bytes.amount() != b.bytes.amount()) return a.bytes.amount() > b.bytes.amount();
        return compare_paths(a.path, b.path) < 0;
    });
}

// How an entry that one side lacks is told: proved absent there (new or
// gone, 0 bytes on that side), beyond that side's cut (changed by at least
// the distance to the cut), or not comparable (it may simply be unlisted).
enum class Missing { absent, beyond_cut, unknown };

Missing judge_missing(std::uint64_t present_bytes, const ListCut& lacking_cut, bool proved_absent) {
    if (!lacking_cut.floor || proved_absent) return Missing::absent;
    if (present_bytes > *lacking_cut.floor) return Missing::beyond_cut;
    return Missing::unknown;
}

// Pairs the entries of two lists by display text. `proved_absent(text,
// side_lacking_it)` says whether the lacking side shows the entry cannot be
// there, beyond what its cut says.
template <class Entry, class Change, class Proof>
std::vector<Change> pair_up(const SideIndex<Entry>& before, const SideIndex<Entry>& after, const ListCut& before_cut,
                            const ListCut& after_cut, const Proof& proved_absent, std::string_view skip,
                            std::size_t& not_compared) {
    const TextEqual same;
    std::vector<Change> changes;
    changes.reserve(std::max(before.entries().size(), after.entries().size()));
    for (std::size_t i = 0; i < after.entries().size(); ++i) {
        const std::string& text = after.text(i);
        if (!skip.empty() && same(text, skip)) continue;
        const Entry& entry = after.entries()[i];
        const auto mine = after.find(text);
        const auto found = before.find(text);
        if (*mine == AMBIGUOUS || (found && *found == AMBIGUOUS)) {
            ++not_compared;
        } else if (found) {
            changes.push_back(Change{entry.path, SizeChange{before.entries()[*found].bytes, entry.bytes}, Presence::both});
        } else {
            switch (judge_missing(entry.bytes, before_cut, proved_absent(text, false))) {
                case Missing::absent:
                    changes.push_back(Change{entry.path, SizeChange{0, entry.bytes}, Presence::added});
                    break;
                case Missing::beyond_cut:
                    changes.push_back(
                        Change{entry.path, SizeChange{*before_cut.floor, entry.bytes}, Presence::beyond_earlier_cut});
                    break;
                case Missing::unknown: ++not_compared; break;
            }
        }
    }
    for (std::size_t i = 0; i < before.entries().size(); ++i) {
        const std::string& text = before.text(i);
        if (!skip.empty() && same(text, skip)) continue;
        const auto mine = before.find(text);
        const auto found = after.find(text);
        if (*mine == AMBIGUOUS || (found && *found == AMBIGUOUS)) {
            ++not_compared;
            continue;
        }
        if (found) continue;
        const Entry& entry = before.entries()[i];
        switch (judge_missing(entry.bytes, after_cut, proved_absent(text, true))) {
            case Missing::absent:
                changes.push_back(Change{entry.path, SizeChange{entry.bytes, 0}, Presence::removed});
                break;
            case Missing::beyond_cut:
                changes.push_back(
                    Change{entry.path, SizeChange{entry.bytes, *after_cut.floor}, Presence::beyond_later_cut});
                break;
            case Missing::unknown: ++not_compared; break;
        }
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
    changes.before_cancelled = before.cancelled;
    changes.after_cancelled = after.cancelled;

    // Folder maps hold folders of every depth; a report without one (older
    // reports) only knows the folders directly inside the root, all of them.
    const bool maps = !before.folder_map.empty() && !after.folder_map.empty();
    changes.basis = maps ? FolderBasis::folder_map : FolderBasis::top_folders;
    const SideIndex<FolderEntry> before_folders(maps ? before.folder_map : before.folders);
    const SideIndex<FolderEntry> after_folders(maps ? after.folder_map : after.folders);
    const ListCut before_folder_cut = maps ? cut_of(before.folder_map, FOLDER_MAP_LIMIT) : ListCut{};
    const ListCut after_folder_cut = maps ? cut_of(after.folder_map, FOLDER_MAP_LIMIT) : ListCut{};
    const CompleteFolders before_complete(before_folders), after_complete(after_folders);
    // A folder missing from a full map is proved absent (or empty) there when
    // its parent is listed with children that hold all of it.
    const auto folder_absent = [&](std::string_view text, bool lacking_is_after) {
        return (lacking_is_after ? after_complete : before_complete).proves_empty(text);
    };
    changes.folders = pair_up<FolderEntry, FolderChange>(before_folders, after_folders, before_folder_cut,
                                                         after_folder_cut, folder_absent, path_text(after.root),
                                                         changes.folders_not_compared);

    // A file missing from a full list is proved absent when its folder is
    // proved empty on that side: missing from that side's map, and its
    // parent listed with children that hold all of it.
    const SideIndex<FileEntry> before_files(before.largest_files), after_files(after.largest_files);
    const std::size_t root_names = names_in(path_text(after.root));
    const auto file_absent = [&](std::string_view text, bool lacking_is_after) {
        if (!maps) return false;
        const auto folder = parent_folder<char>(text, NATIVE_SYNTAX);
        if (!folder || names_in(*folder) > root_names + FOLDER_MAP_DEPTH_LIMIT) return false;
        const SideIndex<FolderEntry>& side = lacking_is_after ? after_folders : before_folders;
        if (const auto at = side.find(*folder)) return *at != AMBIGUOUS && side.entries()[*at].files == 0;
        const ListCut& cut = lacking_is_after ? after_folder_cut : before_folder_cut;
        return !cut.floor || (lacking_is_after ? after_complete : before_complete).proves_empty(*folder);
    };
    std::vector<FileChange> files = pair_up<FileEntry, FileChange>(
        before_files, after_files, cut_of(before.largest_files, LARGEST_FILES_LIMIT),
        cut_of(after.largest_files, LARGEST_FILES_LIMIT), file_absent, {}, changes.files_not_compared);
    std::erase_if(files, [](const FileChange& change) { return change.bytes.amount() == 0; });
    changes.files = std::move(files);
    return changes;
}

std::string_view change_word(Presence presence, const SizeChange& bytes) {
    switch (presence) {
        case Presence::added: return "new";
        case Presence::removed: return "gone";
        case Presence::beyond_earlier_cut: return "new or grew";
        case Presence::beyond_later_cut: return "gone or shrank";
        case Presence::both: break;
    }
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

std::vector<FolderChange> explaining_folders(const ReportChanges& changes, bool grew, std::size_t limit) {
    // Signed changes in 128 bits: two sizes of up to 2^64 - 1 apart.
    __extension__ using Wide = __int128;
    const auto delta = [](const SizeChange& c) { return Wide(c.after) - Wide(c.before); };
    std::vector<std::string> texts;
    texts.reserve(changes.folders.size());
    std::unordered_map<std::string_view, std::size_t, TextHash, TextEqual> index;
    for (const FolderChange& change : changes.folders) texts.push_back(path_text(change.path));
    for (std::size_t i = 0; i < texts.size(); ++i) index.emplace(texts[i], i);
    std::vector<Wide> own(changes.folders.size());
    for (std::size_t i = 0; i < texts.size(); ++i) own[i] = delta(changes.folders[i].bytes);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto parent = parent_folder<char>(texts[i], NATIVE_SYNTAX);
        if (!parent) continue;
        if (const auto found = index.find(*parent); found != index.end()) own[found->second] -= delta(changes.folders[i].bytes);
    }
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < own.size(); ++i) {
        if (grew ? own[i] > 0 : own[i] < 0) kept.push_back(i);
    }
    const auto amount = [&](std::size_t i) { return own[i] < 0 ? -own[i] : own[i]; };
    std::sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
        if (amount(a) != amount(b)) return amount(a) > amount(b);
        return compare_paths(changes.folders[a].path, changes.folders[b].path) < 0;
    });
    if (kept.size() > limit) kept.resize(limit);
    std::vector<FolderChange> out;
    out.reserve(kept.size());
    for (const std::size_t i : kept) {
        FolderChange change = changes.folders[i];
        // The row's own part: from its earlier size by what its children leave unexplained.
        const Wide after = std::clamp<Wide>(Wide(change.bytes.before) + own[i], 0, Wide(UINT64_MAX));
        change.bytes.after = static_cast<std::uint64_t>(after);
        if (change.bytes.amount() == 0) continue;
        out.push_back(std::move(change));
    }
    return out;
}

std::vector<FileChange> grown_files(const ReportChanges& changes, std::size_t limit) {
    return first_matching(changes.files, limit, [](const FileChange& c) { return c.bytes.grew(); });
}

std::vector<FileChange> shrunk_files(const ReportChanges& changes, std::size_t limit) {
    return first_matching(changes.files, limit, [](const FileChange& c) { return c.bytes.shrank(); });
}

}  // namespace tidewell
