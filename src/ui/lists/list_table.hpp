// The table frame shared by the file and folder rows: row height, the cells'
// geometry and their ID scopes, and the row background.
#pragma once

#include <cstddef>
#include <vector>

#include "core/paths.hpp"
#include "imgui.h"
#include "imgui_internal.h"
#include "ui/app/app.hpp"
#include "ui/app/view_state.hpp"
#include "ui/widgets/widgets.hpp"

namespace tidewell::list_table {

inline constexpr float ROW_HEIGHT = 46;
inline constexpr float HEADER_HEIGHT = 26;
// The table's body is never shorter than this many rows; below that the page scrolls.
inline constexpr float MIN_BODY_ROWS = 3;

enum Cell { check_or_icon = 0, name = 1, third = 2, size = 3, actions = 4 };

// While the scan is compared with a saved report, the Folders tab shows
// each folder's change in a column taken from the name's width, just before
// the file count. The file tabs show each file's space on disk in the same
// place, where the report holds the figures.
inline constexpr float CHANGE_COLUMN_WIDTH = 112;
// The name keeps at least this width: where the row is too narrow for that
// (a small window, or a large display scale), the change or on-disk column
// goes first, then the third column (modified, files).
inline constexpr float NAME_MIN_WIDTH = 180;

// The columns of a table's rows, worked out once from the row's edges.
struct Columns {
    float left = 0;
    float right = 0;
    bool change = false;  // the change or on-disk column is shown
    bool third = true;    // the modified or files column is shown

    float name_right() const { return right - (third ? 384 : 264) - (change ? CHANGE_COLUMN_WIDTH : 0); }
};

inline Columns fit_columns(float left, float right, bool wants_change_column) {
    Columns columns{left, right, wants_change_column, true};
    const float name_left = left + 40;
    if (columns.change && columns.name_right() - name_left < NAME_MIN_WIDTH) columns.change = false;
    if (columns.name_right() - name_left < NAME_MIN_WIDTH) columns.third = false;
    return columns;
}

// A cell's span of a row from `top` to `bottom`; nothing for a column left out.
inline ImRect cell_rect(const Columns& columns, Cell cell, float top, float bottom) {
    const float left = columns.left;
    const float right = columns.right;
    switch (cell) {
        case check_or_icon:
            return {left + 8, top, left + 40, bottom};
        case name:
            return {left + 40, top, columns.name_right(), bottom};
        case third:
            return columns.third ? ImRect(right - 370, top, right - 250, bottom) : ImRect(right - 250, top, right - 250, bottom);
        case size:
            return {right - 250, top, right - 148, bottom};
        case actions:
            break;
    }
    return {right - 140, top, right - 8, bottom};
}

// The columns of the current tab's rows between `left` and `right`.
Columns row_columns(const App& app, float left, float right);

// The change or on-disk column, between the name and the third column.
inline ImRect change_rect(const Columns& columns, float top, float bottom) {
    const float end = columns.right - (columns.third ? 384 : 264);
    return {end - CHANGE_COLUMN_WIDTH + 14, top, end, bottom};
}

// A cell's own area: an ID scope made of a short tag and the row index,
// clipped to the cell, with the cursor at its top left.
class CellArea {
public:
    CellArea(const char* tag, std::size_t row, const ImRect& rect) : rect_(rect) {
        ImGui::PushID(tag);
        ImGui::PushID(static_cast<int>(row));
        ImGui::PushClipRect(rect.Min, ImVec2(std::max(rect.Min.x, rect.Max.x), rect.Max.y), true);
        ImGui::SetCursorScreenPos(rect.Min);
    }
    ~CellArea() {
        ImGui::PopClipRect();
        ImGui::PopID();
        ImGui::PopID();
    }
    CellArea(const CellArea&) = delete;
    CellArea& operator=(const CellArea&) = delete;

    const ImRect& rect() const { return rect_; }
    // Places the cursor so that an item `height` high is centred vertically, `x` from the left.
    void centre_vertically(float height, float x = 0) const {
        ImGui::SetCursorScreenPos(ImVec2(rect_.Min.x + x, rect_.Min.y + (rect_.GetHeight() - height) * 0.5f));
    }

private:
    ImRect rect_;
};

enum class RowState { plain, odd, hovered, selected };

inline RowState row_state(bool selected, bool hovered, std::size_t row) {
    if (selected) return RowState::selected;
    if (hovered) return RowState::hovered;
    return row % 2 == 1 ? RowState::odd : RowState::plain;
}

ImU32 row_fill(RowState state);

// The row's background, inset one unit at the top and the bottom; the row
// whose menu is open is outlined as well.
void draw_row_background(const ImRect& row, RowState state, bool menu_open = false);

// True while the pointer is over the row and nothing (a menu, a dialog) covers it.
inline bool row_hovered(const ImRect& row) {
    return ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(row.Min, row.Max, false);
}

// A double click with the primary button on the row itself, not on one of its controls.
inline bool row_double_clicked(bool hovered) {
    return hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && !ImGui::IsAnyItemHovered();
}

// The row's menu, opened by a secondary click on the row and closed by
// Escape. It is keyed by the entry's path, not the row, so a menu never
// shows another entry's actions.
class RowMenu {
public:
    RowMenu(const char* scope, const std::filesystem::path& key) {
        ImGui::PushID(scope);
        ImGui::PushID(static_cast<int>(PathHash{}(key)));
        id_ = ImGui::GetID("##menu");
        ImGui::PopID();
        ImGui::PopID();
    }

    bool is_open() const { return ImGui::IsPopupOpen(id_, ImGuiPopupFlags_None); }

    template <class Entries>
    void draw(bool hovered, Entries entries) {
        if (hovered && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) ImGui::OpenPopupEx(id_);
        if (ImGui::BeginPopupEx(id_, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                         ImGuiWindowFlags_NoSavedSettings)) {
            entries();
            widgets::close_popup_on_escape();
            ImGui::EndPopup();
        }
    }

private:
    ImGuiID id_ = 0;
};

// Two small buttons laid out from the right of the actions cell, centred
// vertically; the first label is the rightmost. Returns which one was
// clicked (0 or 1), or -1.
struct SmallButton {
    const char* label;
    bool enabled;
    const char* hover;  // nullptr: none
};
int action_buttons(const FontSet& fonts, const CellArea& cell, const SmallButton& right, const SmallButton& left);

// The name on one line with the full path as hover text, and below it the
// folder that holds it; both cut with an ellipsis.
void name_cell(const FontSet& fonts, const CellArea& cell, const std::filesystem::path& path);
// The file's space on disk and, on a file with other hard links, how many.
void on_disk_cell(const FontSet& fonts, const CellArea& cell, const FileEntry& entry);

// The entries of the file menu, inside an open popup.
void file_menu_entries(const App& app, const FileEntry& entry, std::vector<UiAction>& actions);
void folder_menu_entries(const App& app, const FolderEntry& folder, std::vector<UiAction>& actions);

// One row of each kind, drawn over `row` (the full table width, one row high).
// A Shift+click on a file's check box selects a range of the page's rows.
void draw_file_row(const App& app, const ListPageState& page, const FileEntry& entry, std::size_t index,
                   const ImRect& row, std::vector<UiAction>& actions);
void draw_folder_row(const App& app, const FolderEntry& folder, std::uint64_t total_bytes, std::size_t index,
                     const ImRect& row, std::vector<UiAction>& actions);

}  // namespace tidewell::list_table
