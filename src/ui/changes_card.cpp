// The Overview's "Since" card: what changed since the saved report the scan
// is compared with. The total, the folders that grew most and the new or
// grown big files, whose rows open the usual folder and file menus.
#include <algorithm>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "core/utc_time.hpp"
#include "scanner/format_size.hpp"
#include "ui/format.hpp"
#include "ui/list_view.hpp"
#include "ui/palette.hpp"
#include "ui/views.hpp"
#include "ui/widgets.hpp"

namespace tidewell {
namespace {

using widgets::text;

constexpr std::size_t CHANGE_ROWS = 5;

// The card's texts, together.
constexpr std::string_view SINCE_TITLE = "Since ";
constexpr std::string_view SINCE_UNKNOWN = "Since the saved report";
constexpr std::string_view GREW_HEADING = "Grew most";
constexpr std::string_view FILES_HEADING = "New or grown files";
constexpr std::string_view NOTHING_GREW = "No folder grew.";
constexpr std::string_view NO_NEW_FILES = "No large file is new or bigger.";
constexpr std::string_view TIME_FROM_FILE_NOTE =
    "The saved report holds no scan time: the date is when its file was last written.";
constexpr std::string_view TOP_FOLDERS_NOTE = "The saved report has no folder map: only the top folders compare.";
constexpr std::string_view NEW_MARK = "new";
constexpr const char* CLOSE_LABEL = "Close##comparison";

std::string since_title(const ReportChanges& changes) {
    if (!changes.before_time) return std::string(SINCE_UNKNOWN);
    return std::string(SINCE_TITLE) + utc_minute_text(*changes.before_time);
}

std::string since_subtitle(const Comparison& comparison) {
    const ReportChanges& changes = comparison.changes;
    std::string out;
    if (changes.before_time && changes.after_time) {
        out = interval_text(*changes.before_time, *changes.after_time) +
              (*changes.before_time <= *changes.after_time ? " before this scan" : " after this scan") + " · ";
    }
    return out + "compared with " + display_path_text(comparison.file_text);
}

std::string total_line(const ReportChanges& changes) {
    const SizeChange& count = changes.files_scanned;
    const std::string files = count.amount() == 0 ? "as many files"
                                                  : std::string(count.grew() ? "+" : "−") + format_count(count.amount()) +
                                                        (count.amount() == 1 ? " file" : " files");
    return format_size_change(changes.logical_bytes, "−") + " in total · now " +
           format_size(changes.logical_bytes.after) + " · " + files;
}

// One row: the name (with the full path as hover text and `menu` on a
// secondary click) and the change at the right end, coloured by its direction.
template <class Menu>
void change_row(const FontSet& fonts, const std::filesystem::path& path, const SizeChange& change, bool added,
                float left_width, float right, Menu menu) {
    std::string amount = format_size_change(change, "−");
    if (added) amount += " " + std::string(NEW_MARK);
    const float amount_width = widgets::text_size(fonts, amount, 13.5f, FontFamily::semibold).x;
    widgets::Row row;
    const bool hovered = widgets::text_ellipsis(fonts, entry_name(path), std::max(1.0f, left_width - amount_width - 12),
                                                14, FontFamily::proportional, palette::ink);
    if (hovered) widgets::hover_text(display_path(path));
    menu();
    row.place_right(right, amount_width);
    text(fonts, amount, 13.5f, FontFamily::semibold, change_color(change));
}

void grown_folder_rows(const App& app, float width, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    text(fonts, GREW_HEADING, 14.5f, FontFamily::semibold, palette::ink);
    const auto folders = grown_folders(app.comparison->changes, CHANGE_ROWS);
    if (folders.empty()) text(fonts, NOTHING_GREW, 13.5f, FontFamily::proportional, palette::muted);
    const float right = ImGui::GetCursorScreenPos().x + width;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        change_row(fonts, folders[i].path, folders[i].bytes, folders[i].presence == Presence::added, width, right,
                   [&] { folder_context_menu(app, FolderEntry{folders[i].path, folders[i].bytes.after, 0}, actions); });
        ImGui::PopID();
    }
}

void grown_file_rows(const App& app, float width, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const ScanReport& report = *app.report;
    text(fonts, FILES_HEADING, 14.5f, FontFamily::semibold, palette::ink);
    const auto files = grown_files(app.comparison->changes, CHANGE_ROWS);
    if (files.empty()) text(fonts, NO_NEW_FILES, 13.5f, FontFamily::proportional, palette::muted);
    const float right = ImGui::GetCursorScreenPos().x + width;
    for (std::size_t i = 0; i < files.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        // The current report's entry, so the menu can select it for review.
        const auto entry = std::find_if(report.largest_files.begin(), report.largest_files.end(),
                                        [&](const FileEntry& e) { return e.path == files[i].path; });
        change_row(fonts, files[i].path, files[i].bytes, files[i].presence == Presence::added, width, right, [&] {
            if (entry != report.largest_files.end()) file_context_menu(app, *entry, actions);
        });
        ImGui::PopID();
    }
}

}  // namespace

ImU32 change_color(const SizeChange& change) {
    if (change.grew()) return palette::warning_text;
    if (change.shrank()) return palette::teal_dark;
    return palette::muted;
}

void draw_changes_card(const App& app, std::vector<UiAction>& actions) {
    const Comparison& comparison = *app.comparison;
    const ReportChanges& changes = comparison.changes;
    const FontSet& fonts = app.fonts();
    widgets::Card card(widgets::surface_card(18), 0, "since");
    {
        widgets::Row row;
        text(fonts, since_title(changes), 17, FontFamily::semibold, palette::ink);
        row.place_right(card.content_right(), widgets::button_width(fonts, CLOSE_LABEL, widgets::ButtonStyle::small));
        if (widgets::button(fonts, CLOSE_LABEL, true, widgets::ButtonStyle::small)) {
            actions.push_back(ui_action::CloseComparison{});
        }
    }
    text(fonts, since_subtitle(comparison), 13, FontFamily::proportional, palette::muted, true);
    widgets::vertical_space(6);
    text(fonts, total_line(changes), 16, FontFamily::semibold, change_color(changes.logical_bytes));
    if (changes.before_time_from_file) text(fonts, TIME_FROM_FILE_NOTE, 12.5f, FontFamily::proportional, palette::muted, true);
    if (changes.basis == FolderBasis::top_folders) {
        text(fonts, TOP_FOLDERS_NOTE, 12.5f, FontFamily::proportional, palette::muted, true);
    }
    widgets::vertical_space(10);

    const float gap = 28;
    const float column = (card.content_width() - gap) * 0.5f;
    const ImVec2 top = ImGui::GetCursorPos();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 5));
    // Groups, so every line of a column starts at the column's left edge.
    // Each column its own ID scope: their rows are numbered alike.
    ImGui::BeginGroup();
    ImGui::PushID("grown_folders");
    grown_folder_rows(app, column, actions);
    ImGui::PopID();
    ImGui::EndGroup();
    const float left_bottom = ImGui::GetCursorPosY();
    ImGui::SetCursorPos(ImVec2(top.x + column + gap, top.y));
    ImGui::BeginGroup();
    ImGui::PushID("grown_files");
    grown_file_rows(app, column, actions);
    ImGui::PopID();
    ImGui::EndGroup();
    const float right_bottom = ImGui::GetCursorPosY();
    ImGui::SetCursorPos(ImVec2(top.x, std::max(left_bottom, right_bottom)));
    ImGui::Dummy(ImVec2(0, 0));
    ImGui::PopStyleVar();
}

}  // namespace tidewell
