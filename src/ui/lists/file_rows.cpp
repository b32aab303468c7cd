// A row of the Largest files and Temporary files tabs: check box, name and
// folder, space on disk, age, size and the Copy and Reveal buttons; and the
// file menu, which the Overview's and the space map's files share.
#include <cstdio>
#include <string>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "core/texts.hpp"
#include "imgui.h"
#include "scanner/format_size.hpp"
#include "ui/lists/list_table.hpp"
#include "ui/lists/list_view.hpp"
#include "ui/text/format.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/widgets/widgets.hpp"
#include "ui/window/views.hpp"

namespace tidewell {

using widgets::text;

namespace list_table {

// Draws one file row, placing each cell in its own CellArea, and appends actions for clicks. The
// menu's open state is read before the background is drawn, so the row stays highlighted while its
// menu is open.
void draw_file_row(const App& app, const ListPageState& page, const FileEntry& entry, std::size_t index,
                   const ImRect& row, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const bool selected = app.selection.contains(entry.path);
    const bool cleaning = app.cleanup_job.has_value();
    const bool hovered = row_hovered(row);
    RowMenu menu("file_menu", entry.path);
    const bool menu_open = menu.is_open();
    draw_row_background(row, row_state(selected, hovered || menu_open, index), menu_open);
    const Columns columns = row_columns(app, row.Min.x, row.Max.x);
    const auto cell = [&](Cell c) { return cell_rect(columns, c, row.Min.y, row.Max.y); };

    {
        CellArea area("chk", index, cell(check_or_icon));
        if (entry.can_recycle) {
            ImGui::PushFont(fonts.get(FontFamily::proportional, 14));
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3, 3));
            ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 5);
            ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
            const float box = ImGui::GetFrameHeight();
            area.centre_vertically(box, (area.rect().GetWidth() - box) * 0.5f);
            char label[32];
            // The row index makes each check box ID unique within the list.
            std::snprintf(label, sizeof label, "##select%zu", index);
            bool checked = selected;
            ImGui::BeginDisabled(cleaning);
            if (ImGui::Checkbox(label, &checked)) {
                // A Shift-click asks for a range ending at this row over the rows shown; a plain
                // click sets just this path.
                if (ImGui::GetIO().KeyShift) {
                    actions.push_back(ui_action::SelectRange{entry.path, shown_rows(page)});
                } else {
                    actions.push_back(ui_action::SetSelected{entry.path, checked, true});
                }
            }
            ImGui::EndDisabled();
            ImGui::PopStyleVar(3);
            ImGui::PopFont();
        } else {
            const ImVec2 dash = widgets::text_size(fonts, "–", 14, FontFamily::proportional);
            area.centre_vertically(dash.y, (area.rect().GetWidth() - dash.x) * 0.5f);
            text(fonts, "–", 14, FontFamily::proportional, palette::muted);
            // A file that can't be recycled shows a dash, and its hint says whether the file
            // changed or is protected.
            widgets::hover_text(tr(entry.unproven ? TextId::changed : TextId::protected_hint).data());
        }
    }
    {
        CellArea area("name", index, cell(name));
        name_cell(fonts, area, entry.path);
    }
    // The on-disk and age cells are drawn only when row_columns provides those columns.
    if (columns.change) {
        CellArea area("disk", index, change_rect(columns, row.Min.y, row.Max.y));
        on_disk_cell(fonts, area, entry);
    }
    if (columns.third) {
        CellArea area("mod", index, cell(third));
        const std::string age =
            entry.temporary ? fill(TextId::temporary_age, {format_age(entry.modified)}) : format_age(entry.modified);
        area.centre_vertically(widgets::text_size(fonts, age, 12.5f, FontFamily::proportional).y);
        text(fonts, age, 12.5f, FontFamily::proportional, palette::muted);
    }
    {
        CellArea area("size", index, cell(size));
        const std::string bytes = format_size(entry.bytes);
        const ImVec2 extent = widgets::text_size(fonts, bytes, 14, FontFamily::semibold);
        // The text is right-aligned: its indent is the cell's width less the text's width.
        area.centre_vertically(extent.y, area.rect().GetWidth() - extent.x);
        text(fonts, bytes, 14, FontFamily::semibold, palette::ink);
    }
    {
        CellArea area("act", index, cell(Cell::actions));
        const int clicked = action_buttons(fonts, area, {tr(TextId::copy).data(), true, tr(TextId::copy_hint).data()},
                                           {tr(TextId::reveal).data(), true, tr(TextId::reveal_hint).data()});
        // Copy sends the path's display form, without the verbatim prefix, while Reveal passes the
        // path unchanged.
        if (clicked == 0) actions.push_back(ui_action::CopyPath{display_path(entry.path)});
        if (clicked == 1) actions.push_back(ui_action::RevealPath{entry.path});
    }

    // A double click on the row reveals the file, just as the Reveal button does.
    if (row_double_clicked(hovered)) actions.push_back(ui_action::RevealPath{entry.path});
    menu.draw(hovered, [&] { file_menu_entries(app, entry, actions); });
}

// Right-aligns the space on disk. A file with other links gets a second line counting them, and
// the two lines are centred together with a 1 px gap.
void on_disk_cell(const FontSet& fonts, const CellArea& cell, const FileEntry& entry) {
    const std::string bytes = format_size(entry.allocated_bytes);
    const float width = cell.rect().GetWidth();
    const ImVec2 extent = widgets::text_size(fonts, bytes, 12.5f, FontFamily::proportional);
    if (entry.links <= 1) {
        cell.centre_vertically(extent.y, width - extent.x);
        text(fonts, bytes, 12.5f, FontFamily::proportional, palette::muted);
        return;
    }
    // A quiet second line: the space is shared with the file's other links.
    const std::string links = entry.links == 2 ? std::string(tr(TextId::one_other_link))
                                               : fill(TextId::other_links, {std::to_string(entry.links - 1)});
    const ImVec2 links_extent = widgets::text_size(fonts, links, 11.5f, FontFamily::proportional);
    const float top = cell.rect().Min.y + (cell.rect().GetHeight() - extent.y - links_extent.y - 1) * 0.5f;
    ImGui::SetCursorScreenPos(ImVec2(cell.rect().Max.x - extent.x, top));
    text(fonts, bytes, 12.5f, FontFamily::proportional, palette::muted);
    ImGui::SetCursorScreenPos(ImVec2(cell.rect().Max.x - links_extent.x, top + extent.y + 1));
    text(fonts, links, 11.5f, FontFamily::proportional, palette::muted);
    widgets::hover_text(tr(TextId::other_links_hint));
}

// Holds only the menu's items, so callers open and end the popup around it. Scanning the folder
// and showing it in the map are offered only when parent_folder finds a parent.
void file_menu_entries(const App& app, const FileEntry& entry, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    ImGui::PushFont(fonts.get(FontFamily::proportional, 14));
    if (ImGui::MenuItem(tr(TextId::reveal_menu).data())) actions.push_back(ui_action::RevealPath{entry.path});
    if (ImGui::MenuItem(tr(TextId::copy_path).data())) actions.push_back(ui_action::CopyPath{display_path(entry.path)});
    if (const auto parent = parent_folder(entry.path)) {
        // The scan item is shown but disabled while the app is busy.
        if (ImGui::MenuItem(tr(TextId::scan_containing_folder).data(), nullptr, false, !app.busy())) {
            actions.push_back(ui_action::ScanFolder{*parent});
        }
        // This item is hidden on the space map tab itself, and the tab change is pushed before the
        // folder to open.
        if (app.tab != Tab::SpaceMap && ImGui::MenuItem(tr(TextId::show_in_space_map).data())) {
            actions.push_back(ui_action::SetTab{Tab::SpaceMap});
            actions.push_back(ui_action::OpenMapFolder{*parent});
        }
    }
    // Only the separator's vertical spacing is widened, then restored.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 6));
    ImGui::Separator();
    ImGui::PopStyleVar();
    if (entry.can_recycle) {
        const bool selected = app.selection.contains(entry.path);
        // The item toggles the file's selection and is disabled during cleanup.
        if (ImGui::MenuItem(selected ? tr(TextId::remove_from_selection).data() : tr(TextId::add_to_selection).data(), nullptr, false,
                            !app.cleanup_job)) {
            actions.push_back(ui_action::SetSelected{entry.path, !selected});
        }
    } else {
        text(fonts, tr(entry.unproven ? TextId::changed : TextId::protected_row).data(), 12, FontFamily::proportional,
             palette::muted);
    }
    ImGui::PopFont();
}

}  // namespace list_table

// Opens the shared file menu as a context popup on the last drawn item, and Escape closes it.
void file_context_menu(const App& app, const FileEntry& entry, std::vector<UiAction>& actions) {
    if (ImGui::BeginPopupContextItem("##file_menu")) {
        list_table::file_menu_entries(app, entry, actions);
        widgets::close_popup_on_escape();
        ImGui::EndPopup();
    }
}

}  // namespace tidewell
