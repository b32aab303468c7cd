// The Folders tab's row: a folder icon, the share of the scan as a bar under
// the name, the file count, the size with its percentage, and the folder
// menu that the Overview's "Top folders" card reuses.
#include <algorithm>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "core/texts.hpp"
#include "scanner/format_size.hpp"
#include "ui/text/format.hpp"
#include "ui/lists/list_table.hpp"
#include "ui/lists/list_view.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/window/views.hpp"
#include "ui/widgets/widgets.hpp"

namespace tidewell {

using widgets::text;

// Gives the part of the scan's bytes that the folder holds, from 0 to 1. A zero total returns 0
// instead of dividing by zero, and the result is capped at 1 so the bar under the name never runs
// past its cell. For example, 3 GiB of a 12 GiB total gives 0.25, and 13 GiB of 12 GiB gives 1.0.
double folder_share(std::uint64_t bytes, std::uint64_t total_bytes) {
    if (total_bytes == 0) return 0.0;
    return std::min(1.0, static_cast<double>(bytes) / static_cast<double>(total_bytes));
}

namespace list_table {
namespace {

// The folder's change since the compared report, right-aligned: the signed
// size, and below it where it started ("new", "from" the earlier size, or
// "from at most" the saved report's cut for a folder it left under the cut);
// a dash for a folder the comparison does not reach; an ellipsis while the
// comparison is worked out.
void draw_change_cell(const FontSet& fonts, const CellArea& area, const FolderChangeIndex* changes,
                      const std::filesystem::path& path) {
    const ImRect& r = area.rect();
    // A null index means the comparison is not ready yet. The glyph is right-aligned by passing
    // the cell width minus its own width as the x offset.
    if (changes == nullptr) {
        const ImVec2 extent = widgets::text_size(fonts, "…", 14, FontFamily::proportional);
        area.centre_vertically(extent.y, r.GetWidth() - extent.x);
        text(fonts, "…", 14, FontFamily::proportional, palette::muted);
        widgets::hover_text(tr(TextId::comparing));
        return;
    }
    // The index is keyed by path, so a folder absent from it gets the dash.
    const auto found = changes->find(path);
    if (found == changes->end()) {
        const ImVec2 extent = widgets::text_size(fonts, "—", 14, FontFamily::proportional);
        area.centre_vertically(extent.y, r.GetWidth() - extent.x);
        text(fonts, "—", 14, FontFamily::proportional, palette::muted);
        widgets::hover_text(tr(TextId::since_not_in_saved_folders).data());
        return;
    }
    const FolderChange& change = found->second;
    const std::string amount = format_size_change(change.bytes, "−");
    const std::string before = format_size(change.bytes.before);
    // Only `added` reads "new" and only `beyond_earlier_cut` reads "from at most". Every other
    // presence, `beyond_later_cut` included, reads "from" with the earlier size.
    const std::string origin = change.presence == Presence::added ? std::string(tr(TextId::change_new))
                               : change.presence == Presence::beyond_earlier_cut
                                   ? fill(TextId::change_from_at_most, {before})
                                   : fill(TextId::change_from, {before});
    // Both lines are right-aligned to the cell edge. The amount sits 6 units below the top and the
    // origin starts right under it, one amount-height lower.
    const ImVec2 amount_extent = widgets::text_size(fonts, amount, 14, FontFamily::semibold);
    const ImVec2 origin_extent = widgets::text_size(fonts, origin, 11.5f, FontFamily::proportional);
    ImGui::SetCursorScreenPos(ImVec2(r.Max.x - amount_extent.x, r.Min.y + 6));
    text(fonts, amount, 14, FontFamily::semibold, change_color(change.bytes));
    ImGui::SetCursorScreenPos(ImVec2(r.Max.x - origin_extent.x, r.Min.y + 6 + amount_extent.y));
    text(fonts, origin, 11.5f, FontFamily::proportional, palette::muted);
    // Beyond a list's cut the change is a least amount; the card's note says why.
    if (change.presence == Presence::beyond_earlier_cut || change.presence == Presence::beyond_later_cut) {
        widgets::hover_text(tr(TextId::since_cut_note));
    }
}

// Draws a 16 by 12 body centred on the point, with a 7 by 4 tab at its top left. The tab overlaps
// the body by one unit, so the two read as one shape.
void draw_folder_icon(float centre_x, float centre_y) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 body_min(centre_x - 8, centre_y - 6);
    draw->AddRectFilled(body_min, ImVec2(centre_x + 8, centre_y + 6), palette::teal, 2);
    draw->AddRectFilled(ImVec2(body_min.x, body_min.y - 3), ImVec2(body_min.x + 7, body_min.y + 1), palette::teal, 1);
}

}  // namespace

void draw_folder_row(const App& app, const FolderEntry& folder, std::uint64_t total_bytes, std::size_t index,
                     const ImRect& row, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const bool busy = app.busy();
    const bool hovered = row_hovered(row);
    // The menu's open state is read before the background is drawn, so the row stays highlighted
    // and outlined while its menu is open.
    RowMenu menu("folder_menu", folder.path);
    const bool menu_open = menu.is_open();
    // The row another view asked to show is marked like a selected file.
    const bool shown = app.shown_folder && folder.path == *app.shown_folder;
    draw_row_background(row, row_state(shown, hovered || menu_open, index), menu_open);
    const Columns columns = row_columns(app, row.Min.x, row.Max.x);
    // Each cell's span is taken from the same `columns`, worked out once for this row's edges.
    const auto cell = [&](Cell c) { return cell_rect(columns, c, row.Min.y, row.Max.y); };
    // The size or the size on disk, as the switch says; `total_bytes` is the scan's in the same measure.
    const std::uint64_t folder_bytes = app.shown_bytes(folder);
    const double share = folder_share(folder_bytes, total_bytes);

    // x = left + 24 is the middle of the icon cell, which runs from left + 8 to left + 40.
    draw_folder_icon(row.Min.x + 24, (row.Min.y + row.Max.y) * 0.5f);
    const ImRect name_span = cell(name);
    // The bar spans the share of the name cell's width and is 3 units high, just above the row's
    // bottom. For example, a 300-unit name cell with a share of 0.25 gets a 75-unit bar.
    const float bar_width = (name_span.Max.x - name_span.Min.x) * static_cast<float>(share);
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(name_span.Min.x, row.Max.y - 5),
                                              ImVec2(name_span.Min.x + bar_width, row.Max.y - 2),
                                              (palette::teal & ~IM_COL32_A_MASK) | IM_COL32(0, 0, 0, 140), 1);
    {
        // Each CellArea lives in its own block, so its clip rect and IDs are popped before the
        // next cell pushes its own.
        CellArea area("name", index, name_span);
        name_cell(fonts, area, folder.path);
    }
    if (columns.change) {
        CellArea area("change", index, change_rect(columns, row.Min.y, row.Max.y));
        const Comparison* shown = app.shown_comparison();
        // With no comparison to show, a null index is passed and the cell shows the ellipsis.
        draw_change_cell(fonts, area, shown ? &shown->folders : nullptr, folder.path);
    }
    if (columns.third) {
        CellArea area("files", index, cell(third));
        // The file count is centred vertically, in a smaller muted font than the size.
        const std::string files = count_phrase(folder.files, TextId::file_one, TextId::file_many);
        area.centre_vertically(widgets::text_size(fonts, files, 12.5f, FontFamily::proportional).y);
        text(fonts, files, 12.5f, FontFamily::proportional, palette::muted);
    }
    {
        CellArea area("size", index, cell(size));
        const std::string bytes = format_size(folder_bytes);
        // The percentage comes from the same share as the bar, so the two always agree.
        const std::string percent = format_percent(static_cast<float>(share), PercentStyle::share_of_scan);
        const ImVec2 bytes_extent = widgets::text_size(fonts, bytes, 14, FontFamily::semibold);
        const ImVec2 percent_extent = widgets::text_size(fonts, percent, 11.5f, FontFamily::proportional);
        const ImRect& r = area.rect();
        ImGui::SetCursorScreenPos(ImVec2(r.Max.x - bytes_extent.x, r.Min.y + 6));
        text(fonts, bytes, 14, FontFamily::semibold, palette::ink);
        ImGui::SetCursorScreenPos(ImVec2(r.Max.x - percent_extent.x, r.Min.y + 6 + bytes_extent.y));
        text(fonts, percent, 11.5f, FontFamily::proportional, palette::muted);
    }
    {
        CellArea area("act", index, cell(Cell::actions));
        // The first button is the rightmost one. Scanning is disabled while the app is busy, and
        // revealing is always enabled. Index 0 means scan and index 1 means reveal; -1 means
        // neither was clicked.
        const int clicked = action_buttons(fonts, area, {tr(TextId::open).data(), !busy, tr(TextId::scan_this_folder).data()}, {tr(TextId::reveal).data(), true, nullptr});
        if (clicked == 0) actions.push_back(ui_action::ScanFolder{folder.path});
        if (clicked == 1) actions.push_back(ui_action::RevealPath{folder.path});
    }

    // A double click also scans the folder and follows the same busy rule as the button.
    // row_double_clicked ignores double clicks that land on the row's own controls.
    if (row_double_clicked(hovered) && !busy) actions.push_back(ui_action::ScanFolder{folder.path});
    // The menu is drawn last; its entries go into the same `actions` list as the row's buttons.
    menu.draw(hovered, [&] { folder_menu_entries(app, folder, actions); });
}

void folder_menu_entries(const App& app, const FolderEntry& folder, std::vector<UiAction>& actions) {
    // The font is pushed here, so callers outside a list row get the same look.
    ImGui::PushFont(app.fonts().get(FontFamily::proportional, 14));
    if (ImGui::MenuItem(tr(TextId::scan_this_folder).data(), nullptr, false, !app.busy())) {
        actions.push_back(ui_action::ScanFolder{folder.path});
    }
    if (ImGui::MenuItem(tr(TextId::reveal_menu).data())) actions.push_back(ui_action::RevealPath{folder.path});
    // The copied text is the display form of the path, not the raw filesystem path.
    if (ImGui::MenuItem(tr(TextId::copy_path).data())) actions.push_back(ui_action::CopyPath{display_path(folder.path)});
    // Thanks to short-circuiting, the item is not even created on the Space map tab. Its two
    // actions are pushed in order: switch the tab, then open the folder.
    if (app.tab != Tab::SpaceMap && ImGui::MenuItem(tr(TextId::show_in_space_map).data())) {
        actions.push_back(ui_action::SetTab{Tab::SpaceMap});
        actions.push_back(ui_action::OpenMapFolder{folder.path});
    }
    if (app.tab != Tab::Folders && ImGui::MenuItem(tr(TextId::show_in_folders).data())) {
        actions.push_back(ui_action::ShowInFolders{folder.path});
    }
    ImGui::PopFont();
}

}  // namespace list_table

// Opens on a secondary click on the item submitted just before this call, as BeginPopupContextItem
// does, and reuses the row menu's entries.
void folder_context_menu(const App& app, const FolderEntry& folder, std::vector<UiAction>& actions) {
    if (ImGui::BeginPopupContextItem("##folder_menu")) {
        list_table::folder_menu_entries(app, folder, actions);
        widgets::close_popup_on_escape();
        ImGui::EndPopup();
    }
}

}  // namespace tidewell
