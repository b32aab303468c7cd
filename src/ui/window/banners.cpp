// What the program is doing or has just done: the scan progress card, the
// status banner, the notice, and the card shown before anything is scanned.
#include <algorithm>

#include "core/text.hpp"
#include "core/texts.hpp"
#include "scanner/format_size.hpp"
#include "ui/cleanup/cleanup_views.hpp"
#include "ui/text/format.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/widgets/scroll_area.hpp"
#include "ui/window/views.hpp"
#include "ui/widgets/widgets.hpp"

namespace tidewell {
namespace {

using widgets::stat_tile;
using widgets::text;

constexpr std::size_t ROOT_LINES = 2;

// Spinner, headline and root on the left; from the right, Stop and the
// elapsed seconds. The text column wraps before that block.
void draw_progress_headline_row(const App& app, const widgets::Card& card, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const ScanJob& job = *app.scan_job;
    const float stop_width = widgets::button_width(fonts, tr(TextId::stop).data());
    const std::string seconds = format_elapsed(app.services().now() - job.started);
    const float seconds_width = widgets::text_size(fonts, seconds, 14, FontFamily::proportional).x;
    const float block_left = card.content_right() - stop_width - 8 - seconds_width;

    widgets::Row row;
    widgets::spinner(24, palette::teal);
    ImGui::SameLine(0, 6);
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(block_left - 12 - ImGui::GetWindowPos().x + ImGui::GetScrollX());
    text(fonts, progress_headline(job.stopping, job.quick), 16, FontFamily::semibold, palette::ink);
    // Broken between folders, and at most two lines so the card keeps its height.
    widgets::path_block(fonts, display_path(job.root), 14, palette::muted, ROOT_LINES,
                        block_left - 12 - ImGui::GetCursorScreenPos().x);
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();

    row.place_right(card.content_right(), stop_width);
    if (widgets::button(fonts, tr(TextId::stop).data(), !job.stopping)) actions.push_back(ui_action::StopScan{});
    row.place_right(block_left + seconds_width, seconds_width,
                    (ImGui::GetFrameHeight() - ImGui::GetTextLineHeight()) * 0.5f);
    text(fonts, seconds, 14, FontFamily::proportional, palette::muted);
}

void draw_progress_card(const App& app, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const ScanJob& job = *app.scan_job;
    widgets::Card card(widgets::surface_card(18), 0, "progress");
    draw_progress_headline_row(app, card, actions);
    widgets::vertical_space(10);
    bool first = true;
    for (const auto& [caption, value] : progress_tiles(job.progress)) {
        if (!first) ImGui::SameLine(0, 30);
        first = false;
        stat_tile(fonts, caption, value);
    }
    widgets::text_ellipsis(fonts, display_path_text(job.progress.current_path), card.content_width(), 12,
                           FontFamily::proportional, palette::muted, "##current_path");
}

// A banner: the text on the left, wrapping, and an optional button at the
// right end; text and button centred on each other.
void draw_message_row(const App& app, const std::string& message, const widgets::CardStyle& style, float width,
                      ImU32 color, const char* button, const char* probe_name, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    widgets::Card card(style, width, probe_name);
    const float button_width = button ? widgets::button_width(fonts, button) : 0;
    const float text_width = card.content_width() - (button ? button_width + 12 : 0);
    const float button_height = button ? ImGui::GetFrameHeight() : 0;
    const float text_height = [&] {
        ImGui::PushFont(fonts.get(FontFamily::proportional, 14));
        const float height = ImGui::CalcTextSize(message.c_str(), nullptr, false, text_width).y;
        ImGui::PopFont();
        return height;
    }();
    const float row_height = std::max(text_height, button_height);

    widgets::Row row;
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row.top() + (row_height - text_height) * 0.5f));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + text_width);
    text(fonts, message, 14, FontFamily::proportional, color);
    ImGui::PopTextWrapPos();
    if (button) {
        row.place_right(card.content_right(), button_width, (row_height - button_height) * 0.5f);
        if (widgets::button(fonts, button, true)) actions.push_back(ui_action::DismissMessage{});
    }
}

widgets::CardStyle message_card(ImU32 fill, ImU32 border) {
    return widgets::CardStyle{fill, border, border != 0 ? 1.0f : 0.0f, 10, {14, 10}, {14, 10}};
}

// True while a click on the list's rows may still be under way: a button is
// held or a second click could still make a double click, with the pointer
// over the rows as they were last drawn.
bool click_pending_on_rows() {
    const std::optional<ImRect> rows = imgui_internals::drawn_child_rect(LIST_ROWS_ID);
    if (!rows || !ImGui::IsMouseHoveringRect(rows->Min, rows->Max, false)) return false;
    const ImGuiIO& io = ImGui::GetIO();
    for (int button = 0; button < ImGuiMouseButton_COUNT; ++button) {
        if (io.MouseDown[button]) return true;
        if (ImGui::GetTime() - io.MouseClickedTime[button] < io.MouseDoubleClickTime) return true;
    }
    return false;
}

// The progress card arrives above the list only once no click on its rows is
// pending, so a scan started from a row does not slide another row under the
// pointer; once shown it stays for the rest of the scan.
bool progress_card_shown(const App& app) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID("##progress_card_shown");
    if (!app.scan_job) {
        storage->SetBool(key, false);
        return false;
    }
    if (storage->GetBool(key, false)) return true;
    if (app.tab != Tab::Overview && click_pending_on_rows()) return false;
    storage->SetBool(key, true);
    return true;
}

}  // namespace

void draw_banners(const App& app, std::vector<UiAction>& actions) {
    if (app.status_message) {
        draw_message_row(app, *app.status_message, message_card(palette::rose_soft, 0), 0, palette::danger, tr(TextId::dismiss).data(),
                         "status_banner", actions);
        widgets::vertical_space(10);
    }
    if (app.cleanup_result) {
        draw_cleanup_result_banner(app, actions);
        widgets::vertical_space(12);
    }
    if (progress_card_shown(app)) {
        draw_progress_card(app, actions);
        widgets::vertical_space(14);
    }
}

void draw_notice_overlay(const App& app) {
    if (!app.notice_visible()) return;
    // Over the page's bottom edge, centred, as wide as its text needs: it
    // moves nothing and lets clicks through to what lies under it.
    constexpr float margin = 34;
    const ImVec2 page_pos = ImGui::GetWindowPos();
    const ImVec2 page_size = ImGui::GetWindowSize();
    const widgets::CardStyle style = message_card(palette::teal_soft, palette::teal);
    const float padding_x = style.padding_min.x + style.padding_max.x;
    ImGui::PushFont(app.fonts().get(FontFamily::proportional, 14));
    const float text_width = ImGui::CalcTextSize(app.notice->text.c_str()).x;
    const float width = std::min(page_size.x - 2 * margin, text_width + padding_x + 1);
    const float text_height = ImGui::CalcTextSize(app.notice->text.c_str(), nullptr, false, width - padding_x).y;
    ImGui::PopFont();
    // Sized here rather than fitted, so that it shows where it belongs from its first frame.
    const float height = text_height + style.padding_min.y + style.padding_max.y;
    ImGui::SetNextWindowPos(ImVec2(page_pos.x + page_size.x * 0.5f, page_pos.y + page_size.y - 16), ImGuiCond_Always,
                            ImVec2(0.5f, 1.0f));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin("##notice", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar(2);
    std::vector<UiAction> none;
    draw_message_row(app, app.notice->text, style, width, palette::teal_dark, nullptr, "notice", none);
    ImGui::End();
}

void draw_empty_state(const App& app, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    widgets::Card card(widgets::surface_card(18), 0, "empty_state");
    if (app.scan_job) {
        text(fonts, tr(TextId::results_later).data(), 17, FontFamily::semibold, palette::ink);
        return;
    }
    text(fonts, tr(TextId::nothing_scanned).data(), 18, FontFamily::semibold, palette::ink);
    text(fonts,
         tr(TextId::nothing_scanned_about),
         14, FontFamily::proportional, palette::muted, true);
    widgets::vertical_space(8);
    // The buttons wrap like the toolbar; a long path is cut inside its button.
    const bool idle = !app.busy();
    const std::string scan_label = fill(TextId::scan_path, {path_text(app.path)}) + "##empty_scan";
    const float scan_width =
        std::min(widgets::button_width(fonts, scan_label.c_str(), widgets::ButtonStyle::primary), card.content_width());
    widgets::FlowRow row(8, 8);
    row.next(scan_width);
    if (widgets::button_fitting(fonts, scan_label.c_str(), scan_width, idle, widgets::ButtonStyle::primary)) {
        actions.push_back(ui_action::ScanFolder{app.path});
    }
    row.next(widgets::button_width(fonts, tr(TextId::choose_folder).data()));
    if (widgets::button(fonts, labelled(TextId::choose_folder, "empty").c_str(), idle)) actions.push_back(ui_action::ChooseFolder{});
    row.next(widgets::button_width(fonts, tr(TextId::quick_scan).data()));
    if (widgets::button(fonts, labelled(TextId::quick_scan, "empty").c_str(), idle)) actions.push_back(ui_action::QuickScanTemp{});
}

}  // namespace tidewell
