// The navy column on the left: mark, navigation, scan location, privacy
// card, Recycle Bin button.
#include <string>

#include "core/text.hpp"
#include "core/texts.hpp"
#include "scanner/format_size.hpp"
#include "ui/lists/list_view.hpp"
#include "ui/text/format.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/window/views.hpp"
#include "ui/widgets/widgets.hpp"

namespace tidewell {
namespace {

using widgets::text;
using widgets::vertical_space;

constexpr const char* PRIVACY_TEXT = tr(TextId::privacy).data();
constexpr const char* OWNERSHIP_NOTICE = tr(TextId::ownership).data();
constexpr std::size_t LOCATION_LINES = 3;
constexpr float SHORT_WINDOW_HEIGHT = 760;

void draw_mark() {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(32, 32));
    const ImVec2 c(pos.x + 16, pos.y + 16);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddCircleFilled(c, 16, palette::teal, 48);
    draw->AddCircle(c, 7.5f, palette::white, 32, 2.5f);
    draw->AddCircleFilled(ImVec2(c.x + 7, c.y - 7), 3, palette::white, 16);
}

}  // namespace

std::string location_summary(const App& app) {
    if (app.scan_job) return std::string(tr(TextId::scanning));
    if (app.report && compare_paths(app.report->root, app.path) == 0) {
        std::string summary = fill(TextId::location_figures, {count_phrase(app.report->totals.files_scanned, TextId::file_one, TextId::file_many),
                                                              format_size(app.report->totals.logical_bytes)});
        if (app.report->cancelled) summary += tr(TextId::partial_suffix);
        return summary;
    }
    return std::string(tr(TextId::not_scanned));
}

void draw_navigation(const App& app, float row_height, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 2));
    for (const Tab tab : ALL_TABS) {
        const char* label = tr(tab_title(tab)).data();
        const bool current = app.tab == tab;
        const ImVec2 min = ImGui::GetCursorScreenPos();
        const float width = ImGui::GetContentRegionAvail().x;
        const std::string id = std::string("##nav_") + label;
        const bool clicked = ImGui::InvisibleButton(id.c_str(), ImVec2(width, row_height));
        const bool hovered = ImGui::IsItemHovered();
        const ImVec2 max(min.x + width, min.y + row_height);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        if (current) {
            draw->AddRectFilled(min, max, palette::side_current, 10);
            draw->AddRectFilled(ImVec2(min.x, min.y + 10), ImVec2(min.x + 3, min.y + row_height - 10), palette::teal, 2);
        } else if (hovered) {
            draw->AddRectFilled(min, max, palette::side_hover, 10);
        }
        ImFont* label_font = fonts.get(current ? FontFamily::semibold : FontFamily::proportional, 14.5f);
        const ImVec2 label_size = label_font->CalcTextSizeA(14.5f, FLT_MAX, 0, label);
        draw->AddText(label_font, 14.5f, ImVec2(min.x + 16, min.y + (row_height - label_size.y) * 0.5f),
                      current ? palette::white : palette::side_text, label);
        if (app.report && is_list_tab(tab)) {
            const std::string counted = format_count(current_list_size(*app.report, tab));
            ImFont* count_font = fonts.get(FontFamily::proportional, 12.0f);
            const ImVec2 count_size = count_font->CalcTextSizeA(12.0f, FLT_MAX, 0, counted.c_str());
            draw->AddText(count_font, 12.0f, ImVec2(max.x - 12 - count_size.x, min.y + (row_height - count_size.y) * 0.5f),
                          palette::side_caption, counted.c_str());
        }
        if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (clicked) actions.push_back(ui_action::SetTab{tab});
    }
    ImGui::PopStyleVar();
}

void draw_side_panel(const App& app, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    widgets::begin_panel("##side_panel", viewport->WorkPos, ImVec2(SIDE_PANEL_WIDTH, viewport->WorkSize.y),
                         palette::navy, ImVec2(16, 24));

    // The separator between the panel and the page, in the panel's last
    // column: outside the content's clipping, which stops short of the
    // panel's margins.
    const ImVec2 window_pos = ImGui::GetWindowPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(window_pos, ImVec2(window_pos.x + SIDE_PANEL_WIDTH, window_pos.y + viewport->WorkSize.y));
    draw->AddLine(ImVec2(window_pos.x + SIDE_PANEL_WIDTH - 1, window_pos.y),
                  ImVec2(window_pos.x + SIDE_PANEL_WIDTH - 1, window_pos.y + viewport->WorkSize.y), palette::hairline);
    draw->PopClipRect();

    const float brand_top = ImGui::GetCursorPosY();
    draw_mark();
    ImGui::SameLine();
    const float name_height = widgets::text_size(fonts, tr(TextId::app_name).data(), 21, FontFamily::semibold).y;
    ImGui::SetCursorPosY(brand_top + (32 - name_height) * 0.5f);
    text(fonts, tr(TextId::app_name).data(), 21, FontFamily::semibold, palette::white);
    ImGui::SetCursorPosY(brand_top + 32 + ImGui::GetStyle().ItemSpacing.y);
    text(fonts, tr(TextId::tagline).data(), 12.5f, FontFamily::proportional, palette::side_caption);
    // A short window closes the gaps between the groups, so the Trash button
    // and the notice below it stay on screen.
    const bool short_window = viewport->WorkSize.y < SHORT_WINDOW_HEIGHT;
    vertical_space(short_window ? 12 : 28);
    draw_navigation(app, short_window ? 34.0f : 40.0f, actions);
    vertical_space(short_window ? 12 : 28);

    text(fonts, tr(TextId::current_scan_root).data(), 11, FontFamily::proportional, palette::side_caption);
    vertical_space(2);
    // A few lines at most, so the panel's buttons stay on screen at the smallest window.
    widgets::path_block(fonts, display_path(app.path), 13.5f, palette::white, LOCATION_LINES);
    text(fonts, location_summary(app), 12, FontFamily::proportional, palette::side_text);
    vertical_space(short_window ? 12 : 24);

    {
        widgets::Card card(widgets::CardStyle{palette::side_hover, 0, 0, 12, {14, 14}, {14, 14}});
        text(fonts, tr(TextId::privacy_heading).data(), 13.5f, FontFamily::semibold, palette::white);
        vertical_space(2);
        text(fonts, PRIVACY_TEXT, 12, FontFamily::proportional, palette::side_text, true);
    }
    vertical_space(12);

    ImGui::PushStyleColor(ImGuiCol_Button, palette::side_current);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, palette::side_hover);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, palette::side_hover);
    ImGui::PushStyleColor(ImGuiCol_Text, palette::white);
    if (widgets::button(fonts, tr(TextId::open_bin).data(), true, widgets::ButtonStyle::normal,
                        ImVec2(ImGui::GetContentRegionAvail().x, 32))) {
        actions.push_back(ui_action::OpenRecycleBin{});
    }
    ImGui::PopStyleColor(4);
    vertical_space(10);
    text(fonts, OWNERSHIP_NOTICE, 11.5f, FontFamily::proportional, palette::side_caption);
    ImGui::End();
}

}  // namespace tidewell
