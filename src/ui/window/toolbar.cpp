// The row of scan commands under the view's title.
#include <algorithm>

#include "core/text.hpp"
#include "core/texts.hpp"
#include "ui/text/format.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/window/views.hpp"
#include "ui/widgets/widgets.hpp"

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
        // The folder Scan will scan, read-only: drawn as a label on a quiet
        // ground, not as a field that seems to take typing.
        widgets::Card box(widgets::CardStyle{palette::control_weak, 0, 0, 8, {12, 6}, {12, 6}}, location_width,
                          "location_box");
        widgets::text_ellipsis(fonts, location, location_width - 24, 14, FontFamily::proportional, palette::ink,
                               "##location");
    }
    ImGui::EndGroup();

    row.next(widgets::button_width(fonts, tr(TextId::scan).data(), ButtonStyle::primary));
    if (widgets::button(fonts, tr(TextId::scan).data(), idle, ButtonStyle::primary)) actions.push_back(ui_action::ScanFolder{app.path});
    widgets::hover_text(tr(TextId::scan_hint).data());

    row.next(widgets::button_width(fonts, tr(TextId::choose_folder).data()));
    if (widgets::button(fonts, tr(TextId::choose_folder).data(), idle)) actions.push_back(ui_action::ChooseFolder{});
    widgets::hover_text(tr(TextId::choose_folder_hint).data());

    const auto parent = parent_folder(app.path);
    row.next(widgets::button_width(fonts, tr(TextId::parent).data()));
    if (widgets::button(fonts, tr(TextId::parent).data(), idle && parent.has_value()) && parent) {
        actions.push_back(ui_action::ScanFolder{*parent});
    }
    widgets::hover_text(tr(TextId::parent_hint).data());

    row.next(widgets::button_width(fonts, tr(TextId::quick_scan).data()));
    if (widgets::button(fonts, tr(TextId::quick_scan).data(), idle)) actions.push_back(ui_action::QuickScanTemp{});
    const auto temporary = app.services().temporary_folder();
    widgets::hover_text(fill(TextId::quick_scan_about, {temporary ? path_text(*temporary) : std::string()}));

    row.next(widgets::button_width(fonts, tr(TextId::refresh_drives).data()));
    if (widgets::button(fonts, tr(TextId::refresh_drives).data(), true)) actions.push_back(ui_action::RefreshDrives{});

    row.next(widgets::button_width(fonts, tr(TextId::export_json).data()));
    if (widgets::button(fonts, tr(TextId::export_json).data(), idle && app.report.has_value())) {
        actions.push_back(ui_action::ExportJson{});
    }
}

}  // namespace tidewell
