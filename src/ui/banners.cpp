// What the program is doing or has just done: the scan progress card, the
// status banner, the notice, and the card shown before anything is scanned.
#include <chrono>

#include "core/text.hpp"
#include "scanner/format_size.hpp"
#include "ui/cleanup_views.hpp"
#include "ui/format.hpp"
#include "ui/palette.hpp"
#include "ui/views.hpp"
#include "ui/widgets.hpp"

namespace tidewell {
namespace {

using widgets::stat_tile;
using widgets::text;

void draw_progress_card(const App& app, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const ScanJob& job = *app.scan_job;
    widgets::Card card(widgets::surface_card(18));
    const float right = card.content_right();
    const float row_top = ImGui::GetCursorPosY();

    widgets::spinner(24, palette::teal);
    ImGui::SameLine(0, 6);
    ImGui::BeginGroup();
    const char* headline = job.stopping ? "Stopping — keeping what was found so far…"
                           : job.quick  ? "Scanning temporary files…"
                                        : "Scanning…";
    text(fonts, headline, 16, FontFamily::semibold, palette::ink);
    text(fonts, display_path(job.root), 14, FontFamily::proportional, palette::muted);
    ImGui::EndGroup();
    const float row_bottom = ImGui::GetCursorPosY();

    // From the right: Stop, then the elapsed seconds.
    const float stop_width = widgets::button_width(fonts, "Stop");
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(app.services().now() - job.started);
    const std::string seconds = std::to_string(elapsed.count()) + "s";
    const float seconds_width = widgets::text_size(fonts, seconds, 14, FontFamily::proportional).x;
    const float window_x = ImGui::GetWindowPos().x - ImGui::GetScrollX();
    ImGui::SetCursorPos(ImVec2(right - stop_width - window_x, row_top));
    if (widgets::button(fonts, "Stop", !job.stopping)) actions.push_back(ui_action::StopScan{});
    ImGui::SetCursorPos(ImVec2(right - stop_width - 8 - seconds_width - window_x,
                               row_top + (ImGui::GetFrameHeight() - ImGui::GetTextLineHeight()) * 0.5f));
    text(fonts, seconds, 14, FontFamily::proportional, palette::muted);
    ImGui::SetCursorPosY(std::max(row_bottom, ImGui::GetCursorPosY()));

    widgets::vertical_space(10);
    stat_tile(fonts, "Files scanned", format_count(job.progress.files_scanned));
    ImGui::SameLine(0, 30);
    stat_tile(fonts, "Size found", format_size(job.progress.logical_bytes));
    ImGui::SameLine(0, 30);
    stat_tile(fonts, "Skipped entries", format_count(job.progress.skipped_entries));
    widgets::text_ellipsis(fonts, display_path_text(job.progress.current_path), card.content_width(), 12,
                           FontFamily::proportional, palette::muted);
}

void draw_message_row(const App& app, const std::string& message, ImU32 fill, ImU32 color, const char* button,
                      std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    widgets::Card card(widgets::CardStyle{fill, 0, 0, 10, {14, 10}, {14, 10}});
    const float button_width = button ? widgets::button_width(fonts, button) : 0;
    const float text_width = card.content_width() - (button ? button_width + 12 : 0);
    const float top = ImGui::GetCursorPosY();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + text_width);
    text(fonts, message, 14, FontFamily::proportional, color);
    ImGui::PopTextWrapPos();
    if (button) {
        const float bottom = ImGui::GetCursorPosY();
        ImGui::SetCursorPos(ImVec2(card.content_right() - button_width - ImGui::GetWindowPos().x + ImGui::GetScrollX(),
                                   top - (ImGui::GetFrameHeight() - ImGui::GetTextLineHeight()) * 0.5f));
        if (widgets::button(fonts, button, true)) actions.push_back(ui_action::DismissMessage{});
        ImGui::SetCursorPosY(std::max(bottom, ImGui::GetCursorPosY()));
    }
}

}  // namespace

void draw_banners(const App& app, std::vector<UiAction>& actions) {
    if (app.status_message) {
        draw_message_row(app, *app.status_message, palette::rose_soft, palette::danger, "Dismiss", actions);
        widgets::vertical_space(10);
    }
    if (app.notice_visible()) {
        draw_message_row(app, app.notice->text, palette::teal_soft, palette::teal_dark, nullptr, actions);
        widgets::vertical_space(10);
    }
    if (app.cleanup_result) {
        draw_cleanup_result_banner(app, actions);
        widgets::vertical_space(12);
    }
    if (app.scan_job) {
        draw_progress_card(app, actions);
        widgets::vertical_space(14);
    }
}

void draw_empty_state(const App& app, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    widgets::Card card(widgets::surface_card(18));
    if (app.scan_job) {
        text(fonts, "Results will appear here when the scan finishes.", 17, FontFamily::semibold, palette::ink);
        return;
    }
    text(fonts, "Nothing scanned yet", 18, FontFamily::semibold, palette::ink);
    text(fonts,
         "Tidewell doesn't look at anything until you ask. Scan a drive or a folder to see what is taking up space.",
         14, FontFamily::proportional, palette::muted, true);
    widgets::vertical_space(8);
    const bool idle = !app.busy();
    const std::string scan_label = "Scan " + path_text(app.path) + "##empty_scan";
    if (widgets::button(fonts, scan_label.c_str(), idle, widgets::ButtonStyle::primary)) {
        actions.push_back(ui_action::ScanFolder{app.path});
    }
    ImGui::SameLine();
    if (widgets::button(fonts, "Choose folder…##empty", idle)) actions.push_back(ui_action::ChooseFolder{});
    ImGui::SameLine();
    if (widgets::button(fonts, "Quick scan temp files##empty", idle)) actions.push_back(ui_action::QuickScanTemp{});
}

}  // namespace tidewell
