// The panels of the window. They read the App and queue UiAction values;
// the only other thing they change is their own page's state (ViewState).
#pragma once

#include <vector>

#include "ui/app/app.hpp"
#include "ui/app/selected_files.hpp"
#include "ui/app/view_state.hpp"

namespace tidewell {

inline constexpr float SIDE_PANEL_WIDTH = 244.0f;

void draw_side_panel(const App& app, std::vector<UiAction>& actions);
void draw_navigation(const App& app, float row_height, std::vector<UiAction>& actions);
void draw_toolbar(const App& app, std::vector<UiAction>& actions);
void draw_banners(const App& app, std::vector<UiAction>& actions);
// The short-lived notice, over the bottom of the current window (the page).
void draw_notice_overlay(const App& app);
void draw_empty_state(const App& app, std::vector<UiAction>& actions);
void draw_drive_cards(const App& app, std::vector<UiAction>& actions);
// The central area above `bottom_inset` (the selection bar's height); the
// list page and the space map keep their state in `views`.
void draw_result_page(const App& app, ViewState& views, float bottom_inset, std::vector<UiAction>& actions);

// The Overview tab: drives, the last scan and its cards, in a scroll area
// of its own.
void draw_overview_page(const App& app, std::vector<UiAction>& actions);
// The Overview's card of what changed since the compared saved report.
void draw_changes_card(const App& app, std::vector<UiAction>& actions);
// The colour of a size change: growth warm, shrinking teal, none muted.
ImU32 change_color(const SizeChange& change);

// The list page of the Largest files, Temporary files and Folders tabs.
void draw_list_page(const App& app, ListPageState& page, std::vector<UiAction>& actions);
// The id of the list table's scrolling rows, a child of the result page.
inline constexpr const char* LIST_ROWS_ID = "##rows";
// The Space map tab; it lays the map out again when the report, the folder
// or the size changed.
void draw_space_map_page(const App& app, SpaceMapCache& map, std::vector<UiAction>& actions);
void draw_duplicates_page(const App& app, std::vector<UiAction>& actions);
// The Overview's File types card, and the note above a list showing one type.
void draw_file_types_card(const App& app, std::vector<UiAction>& actions);
void draw_type_filter_note(const App& app, std::vector<UiAction>& actions);

// The bar along the bottom while files are selected; returns its height.
float draw_selection_bar(const App& app, const SelectionTotals& totals, std::vector<UiAction>& actions);

// The selection bar's texts: plain digits, no thousands separators.
std::string selected_files_text(std::uint64_t files);
std::string review_button_label(std::uint64_t files);

// Row menus, opened by a secondary click on the last item drawn; the
// Overview's cards reuse the lists' menus.
void file_context_menu(const App& app, const FileEntry& entry, std::vector<UiAction>& actions);
void folder_context_menu(const App& app, const FolderEntry& folder, std::vector<UiAction>& actions);

// Drive card rules, shared with the tests.
float drive_used_fraction(const DriveInfo& drive);
bool drive_holds(const DriveInfo& drive, const std::filesystem::path& location);

// The side panel's one-line summary of the current location.
std::string location_summary(const App& app);

}  // namespace tidewell
