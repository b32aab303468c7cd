// Which rows of the current list the table shows, and in which order: the
// filter on the whole path text and the stable sorts of the three columns.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ui/app/app.hpp"
#include "ui/app/view_state.hpp"

namespace tidewell {

// Sort column codes, shared by the three list tabs.
inline constexpr unsigned SORT_SIZE = 0;
inline constexpr unsigned SORT_NAME = 1;
inline constexpr unsigned SORT_MODIFIED_OR_FILES = 2;  // modified on the file tabs, file count on Folders
inline constexpr unsigned SORT_ON_DISK = 3;  // space on disk: a column of the file tabs, Size on Folders when switched

// The column the rows are sorted by: the Folders tab's Size column sorts by
// space on disk while it shows it.
unsigned effective_sort_column(const App& app);
inline constexpr unsigned SORT_CHANGE = 4;  // the Folders tab's change since a compared report

// The filter as it is matched: Unicode white space trimmed at both ends,
// then lower-cased.
std::string filter_needle(std::string_view filter_text);

// The entry's name as shown: its last component as text, or the whole path
// text when it has none.
std::string entry_name(const std::filesystem::path& path);

// The number of entries in the tab's list (0 on the Overview or without a report).
std::size_t current_list_size(const ScanReport& report, Tab tab);

// Indices into the tab's list that `needle` accepts, stably sorted by `column`;
// the change column sorts by `changes` (folders it does not reach rank below any change).
std::vector<std::size_t> compute_rows(const ScanReport& report, Tab tab, std::string_view needle, unsigned column,
                                      bool descending, const FolderChangeIndex* changes = nullptr);

// A folder's share of the scan: bytes over the total, at most 1; 0 when the
// total is 0.
double folder_share(std::uint64_t bytes, std::uint64_t total_bytes);

// Keeps the rows of the file tabs whose file has this extension; other tabs keep every row.
void keep_file_type(std::vector<std::size_t>& rows, const ScanReport& report, Tab tab, const std::string& extension);

ViewKey current_view_key(const App& app, const ListPageState& page);

// Rebuilds the page's rows when their key has changed; true when it did.
// The only code that changes `rows` and `key`.
bool refresh_view(const App& app, ListPageState& page);

// The page's rows as an action carries them.
ui_action::ShownRows shown_rows(const ListPageState& page);

}  // namespace tidewell
