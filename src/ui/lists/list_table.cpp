// The table frame's drawing shared by the file and folder rows: row
// backgrounds, the columns of the current tab, the action buttons and the
// name cell.
#include "ui/lists/list_table.hpp"

#include "core/paths.hpp"
#include "imgui.h"
#include "ui/lists/list_view.hpp"
#include "ui/text/bidi.hpp"
#include "ui/text/format.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/widgets/widgets.hpp"

namespace tidewell::list_table {

// Hover and selection override the odd/plain striping. `plain` falls through to the surface
// colour, like the card behind the rows.
ImU32 row_fill(RowState state) {
    switch (state) {
        case RowState::selected:
            return palette::teal_soft;
        case RowState::hovered:
            return palette::row_hover;
        case RowState::odd:
            return palette::faint;
        case RowState::plain:
            break;
    }
    return palette::surface;
}

// Folders wants the change column only during a comparison. The file tabs want the on-disk column
// when the report knows allocation sizes. fit_columns may still drop it to keep the name's minimum
// width.
Columns row_columns(const App& app, float left, float right) {
    const bool change_column = app.tab == Tab::Folders ? app.comparison.has_value()
                                                       : app.report && app.report->allocation_known;
    return fit_columns(left, right, change_column);
}

void draw_row_background(const ImRect& row, RowState state, bool menu_open) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 min(row.Min.x, row.Min.y + 1);
    const ImVec2 max(row.Max.x, row.Max.y - 1);
    draw->AddRectFilled(min, max, row_fill(state), 8);
    // The outline follows the same inset, rounded shape as the fill.
    if (menu_open) draw->AddRect(min, max, palette::teal, 8);
}

int action_buttons(const FontSet& fonts, const CellArea& cell, const SmallButton& right, const SmallButton& left) {
    constexpr float gap = 6;
    const float right_width = widgets::button_width(fonts, right.label, widgets::ButtonStyle::small);
    const float left_width = widgets::button_width(fonts, left.label, widgets::ButtonStyle::small);
    // The button height is one line of small text plus 6 units of padding.
    const float height = widgets::text_size(fonts, "Ag", 12.5f, FontFamily::proportional).y + 6;
    int clicked = -1;
    const float width = cell.rect().GetWidth();
    // Buttons are placed from the right edge. For example, in a 132-wide cell with buttons 50 and
    // 60 wide, the right one starts at x 82 and the left one at 82 − 6 − 60 = 16.
    cell.centre_vertically(height, width - right_width);
    if (widgets::button(fonts, right.label, right.enabled, widgets::ButtonStyle::small)) clicked = 0;
    if (right.hover != nullptr) widgets::hover_text(right.hover);
    cell.centre_vertically(height, width - right_width - gap - left_width);
    if (widgets::button(fonts, left.label, left.enabled, widgets::ButtonStyle::small)) clicked = 1;
    if (left.hover != nullptr) widgets::hover_text(left.hover);
    return clicked;
}

void name_cell(const FontSet& fonts, const CellArea& cell, const std::filesystem::path& path) {
    const float width = cell.rect().GetWidth();
    // A column with no width draws nothing at all.
    if (width <= 0) return;
    ImGui::SetCursorScreenPos(ImVec2(cell.rect().Min.x, cell.rect().Min.y + 6));
    // The full path appears as hover text only when text_ellipsis returns true.
    if (widgets::text_ellipsis(fonts, display_order(entry_name(path)), width, 14, FontFamily::proportional, palette::ink, "##name")) {
        widgets::hover_text(path_text(path));
    }
    const auto parent = parent_folder(path);
    const std::string folder = parent ? display_order(display_path(*parent)) : std::string();
    // With no parent, or an empty display path, the cell keeps to a single line.
    if (folder.empty()) return;
    // The folder line starts one unit below the bottom of the name line.
    ImGui::SetCursorScreenPos(ImVec2(cell.rect().Min.x, ImGui::GetItemRectMax().y + 1));
    widgets::text_ellipsis(fonts, folder, width, 11.5f, FontFamily::proportional, palette::muted, "##folder");
}

}  // namespace tidewell::list_table
