// One card per drive: label, mount point, usage bar, free space, Scan drive.
#include <algorithm>
#include <cmath>

#include "core/text.hpp"
#include "core/texts.hpp"
#include "scanner/format_size.hpp"
#include "ui/text/format.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/window/views.hpp"
#include "ui/widgets/widgets.hpp"

namespace tidewell {
namespace {

// Width of each card's content; the card itself is 36 wider for its 18-pixel padding on each side,
// and the bar and label widths derive from it.
constexpr float CARD_CONTENT_WIDTH = 250;

void draw_drive_icon() {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // The Dummy reserves the 30-pixel square as an item, so the shapes drawn at the saved position
    // do not overlap what follows.
    ImGui::Dummy(ImVec2(30, 30));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(pos, ImVec2(pos.x + 30, pos.y + 30), palette::teal_soft, 8);
    const ImVec2 c(pos.x + 15, pos.y + 15);
    draw->AddRectFilled(ImVec2(c.x - 8, c.y - 4.5f), ImVec2(c.x + 8, c.y + 4.5f), palette::teal, 2);
    draw->AddCircleFilled(ImVec2(c.x + 4.5f, c.y), 1.5f, palette::white, 12);
}

void draw_drive_card(const App& app, const DriveInfo& drive, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    // The card whose drive holds the app's path gets a teal, thicker border.
    const bool current = drive_holds(drive, app.path);
    widgets::Card card(widgets::CardStyle{palette::surface, current ? palette::teal : palette::hairline,
                                          current ? 1.5f : 1.0f, 14, {18, 18}, {18, 18}},
                       CARD_CONTENT_WIDTH + 36, "drive");
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 6));
    ImGui::PushID(path_text(drive.mount_point).c_str());  // drives often share a label
    draw_drive_icon();
    ImGui::SameLine();
    ImGui::BeginGroup();
    // The label width leaves room for the 30-pixel icon and the 8-pixel item spacing.
    widgets::text_ellipsis(fonts, drive_label(drive), CARD_CONTENT_WIDTH - 38, 14.5f, FontFamily::semibold,
                           palette::ink, "##drive_label");
    widgets::text(fonts, path_text(drive.mount_point), 12, FontFamily::proportional, palette::muted);
    ImGui::EndGroup();
    widgets::vertical_space(4);

    const float used = drive_used_fraction(drive);
    const ImVec2 bar = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(CARD_CONTENT_WIDTH, 8));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(bar, ImVec2(bar.x + CARD_CONTENT_WIDTH, bar.y + 8), palette::bar_track, 4);
    const float fill = used * CARD_CONTENT_WIDTH;
    // A fill under one pixel is not drawn; e.g. 0.3% of 250 is 0.75.
    if (fill >= 1) {
        draw->AddRectFilled(bar, ImVec2(bar.x + fill, bar.y + 8),
                            drive_usage_high(used) ? palette::high_usage : palette::teal, 4);
    }
    widgets::text(fonts, tidewell::fill(TextId::free_of, {format_size(drive.free_bytes), format_size(drive.total_bytes)}), 13.5f,
                  FontFamily::semibold, palette::ink);

    const std::string percent = format_percent(used, PercentStyle::drive_usage);
    const float percent_width = widgets::text_size(fonts, percent, 12.5f, FontFamily::proportional).x;
    const float row_top = ImGui::GetCursorPosY();
    // The percent text is centred on the button's frame height, then the cursor returns to the row
    // top for the button.
    ImGui::SetCursorPosY(row_top + (ImGui::GetFrameHeight() - widgets::text_size(fonts, percent, 12.5f, FontFamily::proportional).y) * 0.5f);
    widgets::text(fonts, percent, 12.5f, FontFamily::proportional, palette::muted);
    // The gap pushes the button toward the right edge, rounded to 1/32 pixel and at least 8; e.g.
    // a percent 30 wide gives 250 − 30 − 106 = 114.
    const float gap = std::max(8.0f, std::round((CARD_CONTENT_WIDTH - percent_width - 106) * 32.0f) / 32.0f);
    ImGui::SameLine(0, gap);
    ImGui::SetCursorPosY(row_top);
    // Disabled while the app is busy; a press asks to scan the drive's mount point.
    if (widgets::button(fonts, tr(TextId::scan_drive).data(), !app.busy())) actions.push_back(ui_action::ScanFolder{drive.mount_point});
    ImGui::PopID();
    ImGui::PopStyleVar();
}

}  // namespace

float drive_used_fraction(const DriveInfo& drive) {
    if (drive.total_bytes == 0) return 0.0f;
    // Free space above the total counts as nothing used, and the fraction is capped at 1; e.g.
    // total 500 and free 125 give 0.75.
    const std::uint64_t used = drive.free_bytes > drive.total_bytes ? 0 : drive.total_bytes - drive.free_bytes;
    return static_cast<float>(std::min(1.0, static_cast<double>(used) / static_cast<double>(drive.total_bytes)));
}

bool drive_holds(const DriveInfo& drive, const std::filesystem::path& location) {
    // A case-insensitive prefix test on the display texts of the location and the mount point.
    return to_lower(display_path(location)).starts_with(to_lower(display_path(drive.mount_point)));
}

void draw_drive_cards(const App& app, std::vector<UiAction>& actions) {
    widgets::FlowRow row(14, 14);
    for (const DriveInfo& drive : app.drives) {
        // The flow row is given each card's full outer width before the card is drawn.
        row.next(CARD_CONTENT_WIDTH + 36);
        draw_drive_card(app, drive, actions);
    }
}

}  // namespace tidewell
