// The list page of the Largest files, Temporary files and Folders tabs: the
// quick-scan banner, the filter bar, the footnote and the table card with its
// sortable header and virtualised rows.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "core/texts.hpp"
#include "imgui.h"
#include "imgui_stdlib.h"
#include "scanner/format_size.hpp"
#include "ui/text/bidi.hpp"
#include "ui/text/format.hpp"
#include "ui/lists/list_table.hpp"
#include "ui/lists/list_view.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/widgets/scroll_area.hpp"
#include "ui/window/views.hpp"
#include "ui/widgets/widgets.hpp"

namespace tidewell {

using widgets::text;

namespace {

using namespace list_table;

// The note under the filter bar: what the tab's list holds.
std::string_view list_footnote(Tab tab) {
    switch (tab) {
        case Tab::LargestFiles:
            return tr(TextId::footnote_largest_files);
        case Tab::TemporaryFiles:
            return tr(TextId::footnote_temporary_files);
        case Tab::Folders:
            return tr(TextId::footnote_folders);
        case Tab::Overview:
        case Tab::SpaceMap:
        case Tab::Duplicates:
            break;
    }
    return {};
}

void draw_quick_scan_banner(const App& app, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    widgets::Card banner(widgets::CardStyle{palette::teal_soft, 0, 0, 10, {14, 10}, {14, 10}});
    const auto temporary = app.services().temporary_folder();
    text(fonts,
         fill(TextId::quick_scan_about, {temporary ? path_text(*temporary) : std::string()}),
         14, FontFamily::proportional, palette::teal_dark, true);
    const std::string label_text = labelled(TextId::quick_scan, "banner");
    const char* label = label_text.c_str();
    const float width = widgets::button_width(fonts, label);
    widgets::place_right(banner.content_right(), width, ImGui::GetCursorScreenPos().y);
    if (widgets::button(fonts, label, !app.busy())) actions.push_back(ui_action::QuickScanTemp{});
}

// The filter field's width, and the least it gives up to the controls beside it.
constexpr float FILTER_FIELD_WIDTH = 340;
constexpr float FILTER_FIELD_MIN_WIDTH = 160;

// Size or size on disk for the folder views: two buttons, the one in force
// filled, at the right end of the row that starts at `top`.
float size_switch_width(const App& app) {
    const FontSet& fonts = app.fonts();
    return widgets::button_width(fonts, labelled(TextId::size_basis, "basis").c_str(), widgets::ButtonStyle::primary) + 4 +
           widgets::button_width(fonts, labelled(TextId::size_on_disk, "basis").c_str(), widgets::ButtonStyle::primary);
}

void draw_size_switch(const App& app, float right, float top, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const bool on_disk = app.shows_size_on_disk();
    const std::string size_label = labelled(TextId::size_basis, "basis");
    const std::string disk_label = labelled(TextId::size_on_disk, "basis");
    const float disk_width = widgets::button_width(fonts, disk_label.c_str(), widgets::ButtonStyle::primary);
    const float size_width = widgets::button_width(fonts, size_label.c_str(), widgets::ButtonStyle::primary);
    const float spacing = 4;
    widgets::place_right(right - disk_width - spacing, size_width, top);
    const auto style = [](bool current) { return current ? widgets::ButtonStyle::primary : widgets::ButtonStyle::normal; };
    if (widgets::button(fonts, size_label.c_str(), true, style(!on_disk)) && on_disk) {
        actions.push_back(ui_action::ShowSizeOnDisk{false});
    }
    widgets::place_right(right, disk_width, top);
    if (widgets::button(fonts, disk_label.c_str(), true, style(on_disk)) && !on_disk) {
        actions.push_back(ui_action::ShowSizeOnDisk{true});
    }
    widgets::hover_text(tr(TextId::size_on_disk_hint));
}

// The filter field, "Clear", the count and, on the file tabs, "Select all
// shown"; on Folders, the size switch. The view is computed again after the field, so that what was typed
// or cleared in this frame shows at once; true when that changed the view.
bool draw_filter_bar(const App& app, ListPageState& page, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const bool file_tab = app.tab != Tab::Folders;
    const ImVec2 row_start = ImGui::GetCursorScreenPos();
    const float row_top_screen = row_start.y;
    const float row_right = widgets::available_right();
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // What follows the field on the row: "Clear", the count and, at the right
    // end, "Select all shown" or the size switch. The count is taken as wide
    // as it can get, so the field keeps its width while typing.
    const std::string widest_count = fill(TextId::shown_of, {format_count(current_list_size(*app.report, app.tab)),
                                                             format_count(current_list_size(*app.report, app.tab))});
    const float count_width = widgets::text_size(fonts, widest_count, 14, FontFamily::proportional).x;
    // Room for "Clear" is kept while the field is empty too, so that the
    // field does not narrow under the first letter typed.
    const float clear_width = widgets::button_width(fonts, tr(TextId::clear).data()) + spacing;
    const float end_width = file_tab ? widgets::button_width(fonts, tr(TextId::select_all_shown).data())
                            : app.report->allocation_known ? size_switch_width(app)
                                                           : 0;
    // The field gives up width down to a floor; below that the right-hand
    // control goes to a line of its own.
    const float room = row_right - row_start.x;
    const float beside = clear_width + spacing + count_width;
    const float end_room = end_width > 0 ? spacing + end_width : 0;
    const bool end_on_own_line = end_width > 0 && FILTER_FIELD_MIN_WIDTH + beside + end_room > room;
    const float field_width = std::clamp(room - beside - (end_on_own_line ? 0 : end_room), FILTER_FIELD_MIN_WIDTH,
                                         FILTER_FIELD_WIDTH);
    ImGui::PushFont(fonts.get(FontFamily::proportional, 14));
    ImGui::SetNextItemWidth(field_width);
    if (app.filter_focus_requested()) ImGui::SetKeyboardFocusHere();
    ImGui::InputTextWithHint("##filter", file_tab ? tr(TextId::filter_files).data() : tr(TextId::filter_folders).data(),
                             &page.filter_text);
    // Escape leaves the field; here it also empties it.
    if (ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        page.filter_text.clear();
    }
    const float row_height = ImGui::GetItemRectSize().y;
    ImGui::PopFont();
    if (!page.filter_text.empty()) {
        ImGui::SameLine();
        if (widgets::button(fonts, tr(TextId::clear).data(), true)) page.filter_text.clear();
    }
    const bool view_changed = refresh_view(app, page);
    const std::string count =
        fill(TextId::shown_of, {format_count(page.rows.size()), format_count(current_list_size(*app.report, app.tab))});
    // Placed rather than put on the same line, which would lower the text to
    // the field's text baseline on top of the centring.
    const float text_height = widgets::text_size(fonts, count, 14, FontFamily::proportional).y;
    widgets::place_right(ImGui::GetItemRectMax().x + spacing, 0, row_top_screen + (row_height - text_height) * 0.5f);
    text(fonts, count, 14, FontFamily::proportional, palette::muted);
    const float end_top = end_on_own_line ? row_top_screen + row_height + ImGui::GetStyle().ItemSpacing.y : row_top_screen;
    if (file_tab) {
        const char* label = tr(TextId::select_all_shown).data();
        widgets::place_right(row_right, end_width, end_top);
        if (widgets::button(fonts, label, !app.cleanup_job)) actions.push_back(ui_action::SelectAllShown{shown_rows(page)});
        widgets::hover_text(tr(TextId::select_all_shown_hint).data());
    } else if (app.report->allocation_known) {
        draw_size_switch(app, row_right, end_top, actions);
    }
    // The next line starts below the field (and the control on its own
    // line) on every tab, whatever the row's items did to the cursor.
    ImGui::SetCursorScreenPos(row_start);
    ImGui::Dummy(ImVec2(0, end_top - row_top_screen + row_height));
    return view_changed;
}

void header_button(const App& app, unsigned column, const char* name, const CellArea& cell, bool right_aligned,
                   std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const bool current = app.sort_column == column;
    std::string label = name;
    if (current) label += app.sort_descending ? "  ↓" : "  ↑";
    const ImVec2 extent = widgets::text_size(fonts, label, 12.5f, FontFamily::proportional);
    const float x = right_aligned ? cell.rect().GetWidth() - extent.x : 0;
    // The whole cell sorts, not only its label.
    cell.centre_vertically(HEADER_HEIGHT);
    const ImVec2 pos(ImGui::GetCursorScreenPos().x + x, ImGui::GetCursorScreenPos().y);
    const std::string id = label + "##sort";
    const bool clicked = ImGui::InvisibleButton(id.c_str(), ImVec2(std::max(1.0f, cell.rect().GetWidth()), HEADER_HEIGHT));
    widgets::label_last_item(id.c_str());
    if (clicked) actions.push_back(ui_action::SortBy{column});
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImGui::SetCursorScreenPos(ImVec2(pos.x, pos.y + (HEADER_HEIGHT - extent.y) * 0.5f));
    text(fonts, label, 12.5f, FontFamily::proportional, current ? palette::teal_dark : palette::muted);
}

void draw_header(const App& app, float left, float right, std::vector<UiAction>& actions) {
    const float top = ImGui::GetCursorScreenPos().y;
    const float bottom = top + HEADER_HEIGHT;
    const Columns columns = row_columns(app, left, right);
    {
        CellArea cell("head", name, cell_rect(columns, name, top, bottom));
        header_button(app, SORT_NAME, tr(TextId::column_name).data(), cell, false, actions);
    }
    if (columns.change && app.tab != Tab::Folders) {
        CellArea cell("head", 6, change_rect(columns, top, bottom));
        header_button(app, SORT_ON_DISK, tr(TextId::column_on_disk).data(), cell, true, actions);
    }
    if (columns.change && app.tab == Tab::Folders) {
        CellArea cell("head", 5, change_rect(columns, top, bottom));
        header_button(app, SORT_CHANGE, tr(TextId::column_change).data(), cell, true, actions);
    }
    if (columns.third) {
        CellArea cell("head", third, cell_rect(columns, third, top, bottom));
        header_button(app, SORT_MODIFIED_OR_FILES, app.tab == Tab::Folders ? tr(TextId::column_files).data() : tr(TextId::column_modified).data(), cell, false, actions);
    }
    {
        CellArea cell("head", size, cell_rect(columns, size, top, bottom));
        const bool folders_on_disk = app.tab == Tab::Folders && app.shows_size_on_disk();
        header_button(app, SORT_SIZE, tr(folders_on_disk ? TextId::column_on_disk : TextId::column_size).data(), cell,
                      true, actions);
    }
    // A hairline below, with 6 units of space on either side.
    const float line = bottom + 6;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(left, line), ImVec2(right, line), palette::hairline);
    ImGui::SetCursorScreenPos(ImVec2(left, line + 6));
}

void draw_rows(const App& app, const ListPageState& page, std::vector<UiAction>& actions) {
    const ScanReport& report = *app.report;
    const float pitch = ROW_HEIGHT + ImGui::GetStyle().ItemSpacing.y;
    const float left = ImGui::GetCursorScreenPos().x;
    const float right = left + ImGui::GetContentRegionAvail().x;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(page.rows.size()), pitch);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const auto index = static_cast<std::size_t>(i);
            const std::size_t entry = page.rows[index];
            const float top = ImGui::GetCursorScreenPos().y;
            const ImRect row(left, top, right, top + ROW_HEIGHT);
            if (app.tab == Tab::Folders) {
                if (entry < report.folders.size()) {
                    draw_folder_row(app, report.folders[entry], app.shown_total_bytes(), index, row, actions);
                }
            } else {
                const auto& list = app.tab == Tab::TemporaryFiles ? report.temporary_files : report.largest_files;
                if (entry < list.size()) draw_file_row(app, page, list[entry], index, row, actions);
            }
            // Every row takes exactly one pitch, drawn or not.
            ImGui::SetCursorScreenPos(row.Min);
            ImGui::Dummy(ImVec2(right - left, ROW_HEIGHT));
        }
    }
}

// The row of the folder the App asked to show, once per request: a filter
// that hides it is cleared so that it shows.
std::optional<std::size_t> row_to_show(const App& app, ListPageState& page) {
    if (app.tab != Tab::Folders || page.shown_folder_request == app.shown_folder_request) return std::nullopt;
    page.shown_folder_request = app.shown_folder_request;
    if (!app.shown_folder) return std::nullopt;
    const auto find = [&]() -> std::optional<std::size_t> {
        const auto& folders = app.report->folders;
        for (std::size_t i = 0; i < page.rows.size(); ++i) {
            if (page.rows[i] < folders.size() && folders[page.rows[i]].path == *app.shown_folder) return i;
        }
        return std::nullopt;
    };
    if (const auto row = find()) return row;
    if (page.filter_text.empty()) return std::nullopt;
    page.filter_text.clear();
    refresh_view(app, page);
    return find();
}

void draw_table_card(const App& app, const ListPageState& page, bool view_changed, std::optional<std::size_t> show_row,
                     std::vector<UiAction>& actions) {
    constexpr float padding = 10;
    constexpr const char* body_id = LIST_ROWS_ID;
    widgets::Card card(widgets::CardStyle{palette::surface, palette::hairline, 1, 14, {padding, padding},
                                          {padding, padding}},
                       0, "table");
    const float left = ImGui::GetCursorScreenPos().x;
    const float width = card.content_width();
    const float pitch = ROW_HEIGHT + ImGui::GetStyle().ItemSpacing.y;
    const float rows_height = static_cast<float>(page.rows.size()) * pitch - ImGui::GetStyle().ItemSpacing.y;
    // What is left of the page below the header, down to the card's bottom margin.
    const float header_block = HEADER_HEIGHT + 12 + 1;
    // Never shorter than a few rows: the page scrolls instead.
    const float body_height = std::max(MIN_BODY_ROWS * pitch - ImGui::GetStyle().ItemSpacing.y,
                                       ImGui::GetContentRegionAvail().y - header_block - padding);
    // The scroll bar narrows the rows; the header follows them.
    const bool scrolls = rows_height > body_height;
    draw_header(app, left, left + width - (scrolls ? ImGui::GetStyle().ScrollbarSize : 0), actions);

    if (page.rows.empty()) {
        widgets::vertical_space(24);
        const bool filtered = !trim_white_space(page.filter_text).empty();
        const char* message = filtered ? tr(TextId::no_matches).data() : tr(TextId::nothing_to_show).data();
        const float text_width = widgets::text_size(app.fonts(), message, 14, FontFamily::proportional).x;
        ImGui::SetCursorScreenPos(ImVec2(left + (width - text_width) * 0.5f, ImGui::GetCursorScreenPos().y));
        text(app.fonts(), message, 14, FontFamily::proportional, palette::muted);
        return;
    }
    if (view_changed) imgui_internals::scroll_child_to_top(body_id);
    list_wheel_step(body_id, pitch);
    ImGui::BeginChild(body_id, ImVec2(width, body_height), false, ImGuiWindowFlags_NoBackground);
    list_page_keys(pitch);
    draw_rows(app, page, actions);
    // Centred in the body; the scroll takes effect on the next frame, once
    // the body knows the height of all its rows.
    if (show_row) ImGui::SetScrollY(std::max(0.0f, static_cast<float>(*show_row) * pitch - (body_height - ROW_HEIGHT) * 0.5f));
    ImGui::EndChild();
}

}  // namespace

void draw_list_page(const App& app, ListPageState& page, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    if (app.tab == Tab::TemporaryFiles) {
        draw_quick_scan_banner(app, actions);
        widgets::vertical_space(10);
    }
    if (!app.report) {
        draw_empty_state(app, actions);
        return;
    }
    if (app.type_filter && app.tab != Tab::Folders) {
        draw_type_filter_note(app, actions);
        widgets::vertical_space(8);
    }
    bool view_changed = refresh_view(app, page);
    view_changed = draw_filter_bar(app, page, actions) || view_changed;
    const std::optional<std::size_t> show_row = row_to_show(app, page);
    // Ctrl+A outside the filter field selects what "Select all shown" would.
    const ImGuiIO& io = ImGui::GetIO();
    if (app.tab != Tab::Folders && io.KeyCtrl && list_keys_free() &&
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_A), false)) {
        actions.push_back(ui_action::SelectAllShown{shown_rows(page)});
    }
    widgets::vertical_space(8);
    text(fonts, list_footnote(app.tab), 12, FontFamily::proportional, palette::muted, true);
    if (app.tab == Tab::Folders && app.shows_size_on_disk()) {
        text(fonts, tr(TextId::size_on_disk_hint), 12, FontFamily::proportional, palette::muted, true);
    }
    widgets::vertical_space(6);
    draw_table_card(app, page, view_changed, show_row, actions);
}

}  // namespace tidewell
