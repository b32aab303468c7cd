/*
 * Turns one tab's list in a scan report into the row indices the table shows. rows_of keeps the
 * entries whose lower-cased path text contains the filter needle, and stable_sorted orders the
 * kept indices by the chosen column's key. refresh_view drives it: current_view_key gathers every
 * input that shapes the rows (needle, direction, effective column, tab, report generation, type
 * filter, compared report). Only when that key differs from the page's stored one are the rows
 * recomputed, narrowed by keep_file_type and stored with the new key. shown_rows hands the stored
 * rows on with the tab and generation they were built for.
 */
#include "ui/lists/list_view.hpp"

#include <algorithm>
#include <compare>
#include <numeric>
#include <type_traits>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "scanner/file_types.hpp"

namespace tidewell {
namespace {

// Three-way comparisons of two entries by one column; the sort flips them
// for a descending order so that equal entries keep their list order.
template <class Entry, class Key>
std::vector<std::size_t> stable_sorted(std::vector<std::size_t> rows, const std::vector<Entry>& list, bool descending,
                                       Key key) {
    using KeyType = decltype(key(list.front()));
    // Each kept row's key is computed once per view, not once per comparison.
    std::vector<KeyType> keys;
    // Keys are stored by position in rows, so keys[i] belongs to rows[i]; the decltype above is
    // unevaluated, so list.front() is never called, even on an empty list.
    keys.reserve(rows.size());
    for (const std::size_t row : rows) keys.push_back(key(list[row]));
    std::vector<std::size_t> order(rows.size());
    // The sort permutes positions rather than rows so the keys vector can be indexed directly;
    // e.g. rows {7, 2, 9} with keys {30, 10, 30} ascending give order {1, 0, 2} and the result {2,
    // 7, 9}, the equal keys keeping their list order.
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::weak_ordering c = keys[a] <=> keys[b];
        return descending ? c > 0 : c < 0;
    });
    std::vector<std::size_t> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t i : order) sorted.push_back(rows[i]);
    return sorted;
}

// Absent times come before any time: optional's ordering does exactly that.
std::optional<FileTime> modified_key(const FileEntry& e) { return e.modified; }
std::uint64_t files_key(const FolderEntry& e) { return e.files; }

template <class Entry>
std::uint64_t size_key(const Entry& e) {
    return e.bytes;
}

template <class Entry>
std::uint64_t on_disk_key(const Entry& e) {
    return e.allocated_bytes;
}

template <class Entry>
std::string name_key(const Entry& e) {
    return to_lower(entry_name(e.path));
}

// The signed change in bytes; none for a folder the comparison does not reach.
std::optional<std::int64_t> change_key(const FolderChangeIndex* changes, const FolderEntry& e) {
    // Without a comparison a folder has no change, which ranks below every change when ascending
    // and after all of them when descending.
    if (changes == nullptr) return std::nullopt;
    const auto found = changes->find(e.path);
    if (found == changes->end()) return std::nullopt;
    const SizeChange& bytes = found->second.bytes;
    // The unsigned amount is clamped to INT64_MAX before the cast, so the negation for a shrink
    // stays in range.
    const auto amount = static_cast<std::int64_t>(std::min<std::uint64_t>(bytes.amount(), INT64_MAX));
    return bytes.shrank() ? -amount : amount;
}

template <class Entry, class ThirdKey>
std::vector<std::size_t> rows_of(const std::vector<Entry>& list, std::string_view needle, unsigned column,
                                 bool descending, ThirdKey third, const FolderChangeIndex* changes = nullptr) {
    std::vector<std::size_t> rows;
    rows.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // refresh_view passes the needle through filter_needle, which lower-cases it to match the
        // lower-cased path text; an empty needle keeps every entry.
        if (needle.empty() || to_lower(path_text(list[i].path)).find(needle) != std::string::npos) rows.push_back(i);
    }
    // Zero or one row is already in order, so computing keys is skipped.
    if (rows.size() < 2) return rows;
    switch (column) {
        case SORT_NAME:
            return stable_sorted(std::move(rows), list, descending, name_key<Entry>);
        case SORT_MODIFIED_OR_FILES:
            return stable_sorted(std::move(rows), list, descending, third);
        case SORT_ON_DISK:
            return stable_sorted(std::move(rows), list, descending, on_disk_key<Entry>);
        case SORT_CHANGE:
            // Only the Folders list has a change key; on the file tabs, or without a comparison,
            // the change column falls through to sorting by size.
            if constexpr (std::is_same_v<Entry, FolderEntry>) {
                if (changes != nullptr) {
                    return stable_sorted(std::move(rows), list, descending,
                                         [&](const FolderEntry& e) { return change_key(changes, e); });
                }
            }
            [[fallthrough]];
        default:
            return stable_sorted(std::move(rows), list, descending, size_key<Entry>);
    }
}

}  // namespace

std::string filter_needle(std::string_view filter_text) { return to_lower(trim_white_space(filter_text)); }

std::string entry_name(const std::filesystem::path& path) {
    const std::string text = path_text(path);
    const auto name = final_name<char>(text, NATIVE_SYNTAX);
    return name.empty() ? text : std::string(name);
}

std::size_t current_list_size(const ScanReport& report, Tab tab) {
    switch (tab) {
        case Tab::LargestFiles:
            return report.largest_files.size();
        case Tab::TemporaryFiles:
            return report.temporary_files.size();
        case Tab::Folders:
            return report.folders.size();
        case Tab::Overview:
        case Tab::SpaceMap:
        case Tab::Duplicates:
            break;
    }
    return 0;
}

std::vector<std::size_t> compute_rows(const ScanReport& report, Tab tab, std::string_view needle, unsigned column,
                                      bool descending, const FolderChangeIndex* changes) {
    switch (tab) {
        case Tab::LargestFiles:
            return rows_of(report.largest_files, needle, column, descending, modified_key);
        case Tab::TemporaryFiles:
            return rows_of(report.temporary_files, needle, column, descending, modified_key);
        case Tab::Folders:
            return rows_of(report.folders, needle, column, descending, files_key, changes);
        case Tab::Overview:
        case Tab::SpaceMap:
        case Tab::Duplicates:
            break;
    }
    return {};
}

void keep_file_type(std::vector<std::size_t>& rows, const ScanReport& report, Tab tab, const std::string& extension) {
    if (tab != Tab::LargestFiles && tab != Tab::TemporaryFiles) return;
    // Only the two file tabs have extensions to match; rows past the end of the list are dropped
    // along with rows of other types.
    const auto& list = tab == Tab::TemporaryFiles ? report.temporary_files : report.largest_files;
    std::erase_if(rows, [&](std::size_t row) { return row >= list.size() || file_extension(list[row].path.native()) != extension; });
}

unsigned effective_sort_column(const App& app) {
    // The Folders tab's Size column stands for space on disk while that is shown, so both the view
    // key and the sort see SORT_ON_DISK; e.g. Folders, column 0, on-disk shown gives 3.
    if (app.tab == Tab::Folders && app.sort_column == SORT_SIZE && app.shows_size_on_disk()) return SORT_ON_DISK;
    return app.sort_column;
}

ViewKey current_view_key(const App& app, const ListPageState& page) {
    ViewKey key{filter_needle(page.filter_text), app.sort_descending, effective_sort_column(app), app.tab,
                app.report_generation, app.type_filter, {}};
    if (const Comparison* comparison = app.shown_comparison()) {
        // The file text and the comparison's generation both enter the key, so comparing the same
        // file again still changes the key and rebuilds the rows.
        key.comparison = comparison->file_text + '\n' + std::to_string(comparison->generation);
    }
    return key;
}

bool refresh_view(const App& app, ListPageState& page) {
    ViewKey key = current_view_key(app, page);
    // An unchanged key means the stored rows still fit, so nothing is recomputed.
    if (page.key == key) return false;
    const Comparison* comparison = app.shown_comparison();
    const FolderChangeIndex* changes = comparison ? &comparison->folders : nullptr;
    page.rows = app.report ? compute_rows(*app.report, key.tab, key.needle, key.column, key.descending, changes)
                           : std::vector<std::size_t>{};
    // The type filter runs after sorting; erasing keeps the sorted order of the remaining rows.
    if (app.report && key.extension) keep_file_type(page.rows, *app.report, key.tab, *key.extension);
    page.key = std::move(key);
    return true;
}

ui_action::ShownRows shown_rows(const ListPageState& page) {
    // Rows not yet computed belong to no tab, so an action carrying them is refused.
    if (!page.key) return {};
    // The tab and report generation travel with the indices, since the indices only mean something
    // against that tab's list in that report.
    return ui_action::ShownRows{page.key->tab, page.key->generation, page.rows};
}

}  // namespace tidewell
