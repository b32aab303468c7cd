// The row of scan commands under the view's title.
#include <algorithm>

#include "core/text.hpp"
#include "ui/format.hpp"
#include "ui/palette.hpp"
#include "ui/views.hpp"
#include "ui/widgets.hpp"

namespace tidewell {

void draw_toolbar(const App& app, std::vector<UiAction>& actions) {
    using widgets::ButtonStyle;
    const FontSet& fonts = app.fonts();
    const bool idle = !app.busy();
    widgets::FlowRow row(8, 8);

    const std::string location = display_path(app.path);
    const float location_width =
        std::min(widgets::text_size(fonts, location, 14, FontFamily::proportional).x + 24 + 2,
                 ImGui::GetContentRegionAvail().x);
    row.next(location_width);
    // The box is lower than the buttons: centred on the row.
    const float box_height = widgets::text_size(fonts, location, 14, FontFamily::proportional).y + 12;
    ImGui::BeginGroup();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (ImGui::GetFrameHeight() - box_height) * 0.5f));
    {
        widgets::Card box(widgets::CardStyle{palette::surface, palette::hairline, 1, 8, {12, 6}, {12, 6}},
                          location_width, "location_box");
        widgets::text_ellipsis(fonts, location, location_width - 24, 14, FontFamily::proportional, palette::ink,
                               "##location");
    }
    ImGui::EndGroup();

    row.next(widgets::button_width(fonts, "Scan", ButtonStyle::primary));
    if (widgets::button(fonts, "Scan", idle, ButtonStyle::primary)) actions.push_back(ui_action::ScanFolder{app.path});
    widgets::hover_text("Scan this location (F5)");

    row.next(widgets::button_width(fonts, "Choose folder…"));
    if (widgets::button(fonts, "Choose folder…", idle)) actions.push_back(ui_action::ChooseFolder{});
    widgets::hover_text("Ctrl+O");

    const auto parent = parent_folder(app.path);
    row.next(widgets::button_width(fonts, "↑ Parent"));
    if (widgets::button(fonts, "↑ Parent", idle && parent.has_value()) && parent) {
        actions.push_back(ui_action::ScanFolder{*parent});
    }
    widgets::hover_text("Scan the parent folder");

    row.next(widgets::button_width(fonts, "Quick scan temp files"));
    if (widgets::button(fonts, "Quick scan temp files", idle)) actions.push_back(ui_action::QuickScanTemp{});
    const auto temporary = app.services().temporary_folder();
    widgets::hover_text("Quick scan checks " + (temporary ? path_text(*temporary) : std::string()) +
                        " for files last modified over 24 hours ago. Review them carefully: older files may still be "
                        "needed.");

    row.next(widgets::button_width(fonts, "Refresh drives"));
    if (widgets::button(fonts, "Refresh drives", true)) actions.push_back(ui_action::RefreshDrives{});

    row.next(widgets::button_width(fonts, "Export JSON…"));
    if (widgets::button(fonts, "Export JSON…", idle && app.report.has_value())) {
        actions.push_back(ui_action::ExportJson{});
    }
}

}  // namespace tidewell
