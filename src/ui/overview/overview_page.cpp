// The Overview: drives, the last scan, what changed since a saved report,
// its largest folders and files and its file types.
#include <algorithm>

#include "core/text.hpp"
#include "core/texts.hpp"
#include "scanner/format_size.hpp"
#include "ui/text/format.hpp"
#include "ui/lists/list_view.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/widgets/scroll_area.hpp"
#include "ui/window/views.hpp"
#include "ui/widgets/widgets.hpp"

namespace tidewell {
namespace {

using widgets::text;

constexpr std::size_t OVERVIEW_ROWS = 8;
// The Overview's scroll area is never shorter than this; below it the page scrolls.
constexpr float OVERVIEW_MIN_HEIGHT = 200;

void badge(const FontSet& fonts, std::string_view label, ImU32 color, ImU32 fill) {
    widgets::Card frame(widgets::CardStyle{fill, 0, 0, 10, {9, 2}, {9, 2}},
                        widgets::text_size(fonts, label, 12, FontFamily::proportional).x + 18, "badge");
    text(fonts, label, 12, FontFamily::proportional, color);
}

// A heading with a small "View all" button at the right end of the row.
void card_header(const App& app, const char* heading, const widgets::Card& card, Tab target, const char* id,
                 std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    widgets::Row row;
    text(fonts, heading, 16.5f, FontFamily::semibold, palette::ink);
    const std::string label = labelled(TextId::view_all, id);
    row.place_right(card.content_right(), widgets::button_width(fonts, label.c_str(), widgets::ButtonStyle::small));
    if (widgets::button(fonts, label.c_str(), true, widgets::ButtonStyle::small)) {
        actions.push_back(ui_action::SetTab{target});
    }
}

void draw_summary_card(const App& app, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const ScanReport& report = *app.report;
    widgets::Card card(widgets::surface_card(18), 0, "summary");
    {
        widgets::Row row;
        text(fonts, tr(TextId::last_scan).data(), 17, FontFamily::semibold, palette::ink);
        ImGui::SameLine();
        badge(fonts, scan_badge(report.cancelled), report.cancelled ? palette::warning_text : palette::teal_dark,
              report.cancelled ? palette::warning_fill : palette::teal_soft);
        const char* COMPARE_LABEL = tr(TextId::compare_with_report).data();
        row.place_right(card.content_right(), widgets::button_width(fonts, COMPARE_LABEL, widgets::ButtonStyle::small));
        if (widgets::button(fonts, COMPARE_LABEL, !app.busy(), widgets::ButtonStyle::small)) {
            actions.push_back(ui_action::CompareWithReport{});
        }
        widgets::hover_text(tr(TextId::compare_hint).data());
    }
    text(fonts, display_path(report.root), 14, FontFamily::proportional, palette::muted, true);
    widgets::vertical_space(8);

    widgets::FlowRow row(30, 8);
    for (const auto& [caption, value] : summary_tiles(report)) {
        const float width = std::max(widgets::text_size(fonts, caption, 12, FontFamily::proportional).x,
                                     widgets::text_size(fonts, value, 19, FontFamily::semibold).x);
        row.next(width);
        widgets::stat_tile(fonts, caption, value);
    }
    if (const auto footnote = skipped_footnote(report.totals.skipped_entries)) {
        text(fonts, *footnote, 12.5f, FontFamily::proportional, palette::muted, true);
    }
    if (report.allocation_known && report.links_may_count_twice) {
        text(fonts, tr(TextId::links_may_count_twice), 12.5f, FontFamily::proportional, palette::muted, true);
    }
}

void draw_top_folders(const App& app, float width, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const ScanReport& report = *app.report;
    widgets::Card card(widgets::surface_card(18), width, "top_folders");
    card_header(app, tr(TextId::top_folders).data(), card, Tab::Folders, "folders", actions);
    if (report.folders.empty()) {
        text(fonts, tr(TextId::no_folders).data(), 14, FontFamily::proportional, palette::muted);
        return;
    }
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 4));
    for (std::size_t i = 0; i < report.folders.size() && i < OVERVIEW_ROWS; ++i) {
        const FolderEntry& folder = report.folders[i];
        if (i > 0) widgets::vertical_space(4);
        ImGui::PushID(static_cast<int>(i));
        const std::string size = format_size(folder.bytes);
        const float size_width = widgets::text_size(fonts, size, 13.5f, FontFamily::semibold).x;
        const float name_width = card.content_width() - size_width - 12;
        widgets::Row row;
        const bool hovered = widgets::text_ellipsis(fonts, entry_name(folder.path), name_width, 14,
                                                    FontFamily::proportional, palette::teal_dark);
        if (hovered) {
            widgets::hover_text(path_text(folder.path) + "\n" + std::string(tr(TextId::click_to_scan_folder)));
            if (!app.busy()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        }
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left) && !app.busy()) {
            actions.push_back(ui_action::ScanFolder{folder.path});
        }
        folder_context_menu(app, folder, actions);
        row.place_right(card.content_right(), size_width);
        text(fonts, size, 13.5f, FontFamily::semibold, palette::ink);
        const double total = static_cast<double>(report.totals.logical_bytes);
        widgets::share_bar(total > 0 ? static_cast<float>(static_cast<double>(folder.bytes) / total) : 0.0f,
                  card.content_width());
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
}

void draw_biggest_files(const App& app, float width, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const ScanReport& report = *app.report;
    widgets::Card card(widgets::surface_card(18), width, "biggest_files");
    card_header(app, tr(TextId::biggest_files).data(), card, Tab::LargestFiles, "files", actions);
    if (report.largest_files.empty()) {
        text(fonts, tr(TextId::no_files).data(), 14, FontFamily::proportional, palette::muted);
        return;
    }
    std::vector<const FileEntry*> files;
    files.reserve(report.largest_files.size());
    for (const FileEntry& entry : report.largest_files) files.push_back(&entry);
    std::stable_sort(files.begin(), files.end(), [](const FileEntry* a, const FileEntry* b) { return a->bytes > b->bytes; });
    for (std::size_t i = 0; i < files.size() && i < OVERVIEW_ROWS; ++i) {
        const FileEntry& file = *files[i];
        ImGui::PushID(static_cast<int>(i));
        const float reveal_width = widgets::button_width(fonts, tr(TextId::reveal).data(), widgets::ButtonStyle::small);
        const std::string size = format_size(file.bytes);
        const float size_width = widgets::text_size(fonts, size, 13.5f, FontFamily::semibold).x;
        const float name_width = card.content_width() - reveal_width - size_width - 24;
        const float text_offset = 3;  // centres the text on the small button
        widgets::Row row;
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + text_offset);
        if (widgets::text_ellipsis(fonts, entry_name(file.path), name_width, 14, FontFamily::proportional,
                                   palette::ink)) {
            widgets::hover_text(display_path(file.path));
        }
        file_context_menu(app, file, actions);
        row.place_right(card.content_right() - reveal_width - 12, size_width, text_offset);
        text(fonts, size, 13.5f, FontFamily::semibold, palette::ink);
        row.place_right(card.content_right(), reveal_width);
        if (widgets::button(fonts, tr(TextId::reveal).data(), true, widgets::ButtonStyle::small)) {
            actions.push_back(ui_action::RevealPath{file.path});
        }
        ImGui::PopID();
    }
}

void draw_overview(const App& app, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    text(fonts, tr(TextId::drives).data(), 16.5f, FontFamily::semibold, palette::ink);
    if (app.drives.empty()) {
        text(fonts, tr(TextId::no_drives).data(), 14, FontFamily::proportional, palette::muted);
    } else {
        draw_drive_cards(app, actions);
    }
    widgets::vertical_space(20);
    if (!app.report) {
        draw_empty_state(app, actions);
        return;
    }
    draw_summary_card(app, actions);
    widgets::vertical_space(16);
    if (app.comparison || app.compare_job) {
        draw_changes_card(app, actions);
        widgets::vertical_space(16);
    }

    const float gap = ImGui::GetStyle().ItemSpacing.x * 2;
    const float column = (ImGui::GetContentRegionAvail().x - gap) * 0.5f;
    const ImVec2 top = ImGui::GetCursorPos();
    draw_top_folders(app, column, actions);
    const float left_bottom = ImGui::GetCursorPosY();
    ImGui::SetCursorPos(ImVec2(top.x + column + gap, top.y));
    draw_biggest_files(app, column, actions);
    const float right_bottom = ImGui::GetCursorPosY();
    ImGui::SetCursorPos(ImVec2(top.x, std::max(left_bottom, right_bottom)));
    ImGui::Dummy(ImVec2(0, 0));
    widgets::vertical_space(16);
    draw_file_types_card(app, actions);
}

}  // namespace

void draw_overview_page(const App& app, std::vector<UiAction>& actions) {
    ImGui::BeginChild("##overview", ImVec2(0, std::max(OVERVIEW_MIN_HEIGHT, ImGui::GetContentRegionAvail().y)), false);
    list_page_keys(ImGui::GetTextLineHeightWithSpacing() * 2);
    draw_overview(app, actions);
    ImGui::EndChild();
}

}  // namespace tidewell
