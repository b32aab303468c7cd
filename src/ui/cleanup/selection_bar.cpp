// The bar along the bottom of the window while files are selected: how many
// and how large, "Clear selection" and the way to the review dialog.
#include <string>

#include "core/texts.hpp"
#include "scanner/format_size.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/text/format.hpp"
#include "ui/window/views.hpp"
#include "ui/widgets/widgets.hpp"

namespace tidewell {

// The singular text is used only for exactly one file, so zero selected files reads with the
// plural form.
std::string selected_files_text(std::uint64_t files) {
    return fill(files == 1 ? TextId::files_selected_one : TextId::files_selected_many, {format_count(files)});
}

std::string review_button_label(std::uint64_t files) { return fill(TextId::review_selected, {format_count(files)}); }

// Lays out a panel along the bottom of the main viewport, to the right of the side panel, and
// returns the height it took. That height is one button row plus the vertical padding. For
// example, a 16-pixel text line with FramePadding.y of 4 gives a 24-pixel row and a 48-pixel
// panel.
float draw_selection_bar(const App& app, const SelectionTotals& totals, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const ImVec2 padding(28, 12);
    const std::string review = review_button_label(totals.files);
    const float row_height =
        widgets::text_size(fonts, review, 14, FontFamily::semibold).y + ImGui::GetStyle().FramePadding.y * 2;
    const float height = row_height + padding.y * 2;

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The top is set so that the panel's bottom edge lands exactly on the work area's bottom.
    const ImVec2 pos(viewport->WorkPos.x + SIDE_PANEL_WIDTH, viewport->WorkPos.y + viewport->WorkSize.y - height);
    const ImVec2 size(viewport->WorkSize.x - SIDE_PANEL_WIDTH, height);
    widgets::begin_panel("##selection_bar", pos, size, palette::surface, padding);
    // The border lies in the panel's margins, outside the content's clipping.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    draw->AddRect(pos, ImVec2(pos.x + size.x, pos.y + size.y), palette::hairline);
    // Popping right away restores the content clipping for everything drawn after the border.
    draw->PopClipRect();

    const float top = ImGui::GetCursorPosY();
    const float top_screen = ImGui::GetCursorScreenPos().y;
    const float right = widgets::available_right();
    // Moves only the cursor's Y, so texts of different font sizes share one vertical centre with
    // the buttons. For example, a 24-pixel row and an 18-pixel text put the text 3 pixels below
    // the row's top.
    const auto centred = [&](std::string_view s, float font_size, FontFamily family) {
        ImGui::SetCursorPosY(top + (row_height - widgets::text_size(fonts, s, font_size, family).y) * 0.5f);
    };
    const std::string count = selected_files_text(totals.files);
    centred(count, 15, FontFamily::semibold);
    widgets::text(fonts, count, 15, FontFamily::semibold, palette::ink);
    ImGui::SameLine(0, 14);
    const std::string total = fill(TextId::selection_total, {format_size(totals.bytes)});
    centred(total, 14, FontFamily::proportional);
    widgets::text(fonts, total, 14, FontFamily::proportional, palette::muted);

    // From the right: the review button, then "Clear selection".
    const float review_width = widgets::button_width(fonts, review.c_str(), widgets::ButtonStyle::primary);
    // Both widths are measured first because the buttons are placed from the right edge. Review
    // sits flush right, and Clear selection ends 8 pixels to its left.
    const float clear_width = widgets::button_width(fonts, tr(TextId::clear_selection).data());
    ImGui::SameLine();
    widgets::place_right(right - review_width - 8, clear_width, top_screen);
    // Clear selection is disabled only while a cleanup job exists, whereas Review follows
    // app.busy().
    if (widgets::button(fonts, tr(TextId::clear_selection).data(), !app.cleanup_job)) actions.push_back(ui_action::ClearSelection{});
    ImGui::SameLine();
    widgets::place_right(right, review_width, top_screen);
    const bool can_review = !app.busy();
    if (widgets::button(fonts, review.c_str(), can_review, widgets::ButtonStyle::primary)) {
        actions.push_back(ui_action::OpenReview{});
    }
    // The hint is forced to show on the disabled button, so hovering it explains why it does
    // nothing.
    if (!can_review) widgets::hover_text(tr(TextId::wait_for_job).data(), widgets::WhenDisabled::show);
    ImGui::End();
    return height;
}

}  // namespace tidewell
