// The last look before recycling: every file with its size and full path,
// what moving them means, and one red button. While the cleanup runs the
// dialog stays open, shows that it is busy and cannot be closed.
#include <algorithm>
#include <cmath>

#include "cleanup/freed_space.hpp"
#include "core/texts.hpp"
#include "scanner/format_size.hpp"
#include "ui/cleanup/cleanup_views.hpp"
#include "ui/text/format.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/widgets/scroll_area.hpp"
#include "ui/widgets/widgets.hpp"

namespace tidewell {
namespace {

constexpr const char* POPUP_ID = "##review_dialog";
constexpr float CONTENT_WIDTH = 720;
constexpr float PADDING = 26;
constexpr float LIST_HEIGHT = 320;
constexpr std::size_t PATH_LINES = 2;
constexpr float SEPARATOR_GAP = 6;
std::string files_text(std::size_t files) { return count_phrase(files, TextId::one_file, TextId::many_files); }

// Each file takes the same height, its path in at most PATH_LINES lines, so
// that only the rows in view are laid out however long the list is.
struct RowMetrics {
    float size_height;
    float path_top;  // below the row's top
    float separator; // below the row's top
    float pitch;     // from one row's top to the next
};

RowMetrics row_metrics(const FontSet& fonts) {
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const float size_height = widgets::text_size(fonts, "Ag", 12.5f, FontFamily::semibold).y;
    const float line = widgets::text_size(fonts, "Ag", 12.5f, FontFamily::proportional).y;
    const float path_top = size_height + spacing;
    const float separator = path_top + line * PATH_LINES + SEPARATOR_GAP;
    return {size_height, path_top, separator, separator + 1 + SEPARATOR_GAP};
}

// `keeps_other_links` marks, by row, the files whose removal frees nothing.
void draw_file_rows(const FontSet& fonts, const std::vector<FileEntry>& files, const std::vector<bool>& keeps_other_links,
                    const RowMetrics& metrics) {
    const float left = ImGui::GetCursorScreenPos().x;
    const float width = ImGui::GetContentRegionAvail().x;
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(files.size()), metrics.pitch);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const FileEntry& file = files[static_cast<std::size_t>(i)];
            const float top = ImGui::GetCursorScreenPos().y;
            ImGui::PushID(i);
            widgets::text(fonts, format_size(file.bytes), 12.5f, FontFamily::semibold, palette::teal_dark);
            if (keeps_other_links[static_cast<std::size_t>(i)]) {
                ImGui::SameLine();
                widgets::text(fonts, tr(TextId::frees_nothing), 12.5f, FontFamily::proportional, palette::muted);
                widgets::hover_text(tr(TextId::other_links_hint));
            }
            ImGui::SetCursorScreenPos(ImVec2(left, top + metrics.path_top));
            widgets::path_block(fonts, display_path(file.path), 12.5f, palette::ink, PATH_LINES);
            ImGui::PopID();
            const float line = std::floor(top + metrics.separator) + 0.5f;
            ImGui::GetWindowDrawList()->AddLine(ImVec2(left, line), ImVec2(left + width, line), palette::hairline);
            // Every row takes exactly one pitch.
            ImGui::SetCursorScreenPos(ImVec2(left, top));
            ImGui::Dummy(ImVec2(width, metrics.pitch - ImGui::GetStyle().ItemSpacing.y));
        }
    }
}

}  // namespace

std::string review_subtitle(std::size_t files, std::uint64_t bytes) {
    return fill(TextId::review_subtitle, {files_text(files), format_size(bytes)});
}

std::string review_frees_line(std::uint64_t bytes) { return fill(TextId::review_frees, {format_size(bytes)}); }

std::string move_button_label(std::size_t files) { return fill(TextId::move_files, {files_text(files)}); }

void draw_review_dialog(const App& app, std::vector<UiAction>& actions) {
    const ImGuiID id = ImGui::GetID(POPUP_ID);
    if (!app.review) {
        // The toolkit keeps a modal open until it is closed; the dialog follows `review`.
        imgui_internals::close_popup(id);
        return;
    }
    if (!ImGui::IsPopupOpen(id, ImGuiPopupFlags_None)) ImGui::OpenPopup(id);

    const FontSet& fonts = app.fonts();
    const std::vector<FileEntry>& files = *app.review;
    const bool busy = app.cleanup_job.has_value();
    std::uint64_t total = 0;
    for (const FileEntry& entry : files) total = saturating_add(total, entry.bytes);

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(CONTENT_WIDTH + 2 * PADDING, 0));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, palette::surface);
    ImGui::PushStyleColor(ImGuiCol_Border, palette::hairline);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(PADDING, PADDING));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 14);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 1);
    const bool open = ImGui::BeginPopupModal(POPUP_ID, nullptr,
                                             ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                                 ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
    if (!open) return;

    widgets::text(fonts, tr(TextId::review_title).data(), 22, FontFamily::semibold, palette::ink);
    widgets::text(fonts, review_subtitle(files.size(), total), 14, FontFamily::proportional, palette::muted);
    // What the files give back on disk once the bin is emptied; worked out
    // again each frame, which a few thousand files cost nothing against drawing.
    const bool on_disk = app.report && app.report->allocation_known;
    const FreedSpace freed = on_disk ? freed_space(files) : FreedSpace{0, std::vector<bool>(files.size(), false)};
    if (on_disk) {
        widgets::text(fonts, review_frees_line(freed.bytes), 14, FontFamily::semibold, palette::teal_dark);
    }
    widgets::vertical_space(8);
    {
        widgets::Card note(widgets::CardStyle{palette::teal_soft, 0, 0, 10, {14, 10}, {14, 10}}, CONTENT_WIDTH);
        widgets::text(fonts, tr(TextId::review_note), 14, FontFamily::proportional, palette::teal_dark, true);
    }
    widgets::vertical_space(10);
    {
        widgets::Card list(widgets::CardStyle{palette::faint, palette::hairline, 1, 10, {10, 10}, {10, 10}},
                           CONTENT_WIDTH);
        const RowMetrics metrics = row_metrics(fonts);
        list_wheel_step("##review_files", metrics.pitch);
        scroll_area("##review_files", CONTENT_WIDTH - 20, LIST_HEIGHT,
                    [&] { draw_file_rows(fonts, files, freed.keeps_other_links, metrics); });
    }
    widgets::vertical_space(12);

    const bool stopping = busy && app.cleanup_job->stopping;
    if (busy && app.cleanup_job->close_asked && !stopping) {
        widgets::text(fonts, tr(TextId::stop_cleanup_to_close), 14, FontFamily::semibold, palette::danger, true);
        widgets::vertical_space(8);
    }
    const float row_top = ImGui::GetCursorPosY();
    const float row_height = ImGui::GetFrameHeight();
    if (busy) {
        ImGui::SetCursorPosY(row_top + (row_height - 18) * 0.5f);
        widgets::spinner(18, palette::teal);
        ImGui::SameLine(0, 8);
        ImGui::SetCursorPosY(row_top + (row_height - ImGui::GetTextLineHeight()) * 0.5f);
        widgets::text(fonts, tr(stopping ? TextId::stopping_cleanup : TextId::moving_files).data(), 14,
                      FontFamily::proportional, palette::muted);
    }
    // Laid out from the right edge: the move button, then Cancel.
    const std::string move_label = move_button_label(files.size());
    const float move_width = widgets::button_width(fonts, move_label.c_str(), widgets::ButtonStyle::danger);
    // While the cleanup runs, Cancel gives way to Stop.
    const std::string cancel_label = labelled(busy ? TextId::stop : TextId::cancel, "review");
    const float cancel_width = widgets::button_width(fonts, cancel_label.c_str());
    const float right = ImGui::GetCursorStartPos().x + CONTENT_WIDTH;
    ImGui::SetCursorPos(ImVec2(right - move_width, row_top));
    if (widgets::button(fonts, move_label.c_str(), !files.empty() && !busy, widgets::ButtonStyle::danger)) {
        actions.push_back(ui_action::StartCleanup{});
    }
    ImGui::SetCursorPos(ImVec2(right - move_width - ImGui::GetStyle().ItemSpacing.x - cancel_width, row_top));
    if (widgets::button(fonts, cancel_label.c_str(), !stopping)) {
        if (busy) {
            actions.push_back(ui_action::StopCleanup{});
        } else {
            actions.push_back(ui_action::CloseReview{});
        }
    }

    // A click on the backdrop asks the dialog to close.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
        !ImGui::IsWindowHovered(ImGuiHoveredFlags_RootAndChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByPopup |
                                ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
        !ImGui::IsWindowAppearing()) {
        actions.push_back(ui_action::CloseReview{});
    }
    ImGui::EndPopup();
}

}  // namespace tidewell
