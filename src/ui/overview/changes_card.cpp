// The Overview's "Since" card: what changed since the saved report the scan
// is compared with. The total; the folders that grew and shrank most, each
// the most specific folder that explains its change; the new or grown and
// the shrunk or gone big files. Rows open the usual folder and file menus.
#include <algorithm>

#include "core/paths.hpp"
#include "core/texts.hpp"
#include "core/text.hpp"
#include "core/utc_time.hpp"
#include "scanner/format_size.hpp"
#include "ui/text/format.hpp"
#include "ui/lists/list_view.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/window/views.hpp"
#include "ui/widgets/widgets.hpp"

namespace tidewell {
namespace {

using widgets::text;

// The row count asked of each of the four list builders in draw_changes_card.
constexpr std::size_t CHANGE_ROWS = 5;

// The card's texts, together.
constexpr std::string_view SINCE_UNKNOWN = tr(TextId::since_unknown);
constexpr std::string_view GREW_HEADING = tr(TextId::since_grew_heading);
constexpr std::string_view FILES_HEADING = tr(TextId::since_new_files_heading);
constexpr std::string_view NOTHING_GREW = tr(TextId::since_nothing_grew);
constexpr std::string_view NO_NEW_FILES = tr(TextId::since_no_new_files);
constexpr std::string_view TIME_FROM_FILE_NOTE = tr(TextId::since_time_from_file);
constexpr std::string_view TOP_FOLDERS_NOTE = tr(TextId::since_top_folders_only);
constexpr std::string_view NEW_MARK = tr(TextId::since_new_mark);
// Built at run time, unlike the texts above, because labelled returns a std::string; the button
// calls take its c_str.
const std::string CLOSE_LABEL = labelled(TextId::close, "comparison");

std::string since_title(const ReportChanges& changes) {
    // Without the earlier report's time the title cannot name a moment, so a fixed text is used.
    if (!changes.before_time) return std::string(SINCE_UNKNOWN);
    return fill(TextId::since_title, {utc_minute_text(*changes.before_time)});
}

std::string since_subtitle(const Comparison& comparison) {
    const ReportChanges& changes = comparison.changes;
    std::string out;
    if (changes.before_time && changes.after_time) {
        // The interval part appears only when both times are known: it uses the before-scan text
        // when the earlier report's time is not after the later one, the after-scan text
        // otherwise, and is joined to the file name with a middle dot.
        out = fill(*changes.before_time <= *changes.after_time ? TextId::since_before_scan : TextId::since_after_scan,
                   {interval_text(*changes.before_time, *changes.after_time)}) + " · ";
    }
    return out + fill(TextId::since_compared_with, {display_path_text(comparison.file_text)});
}

std::string total_line(const ReportChanges& changes) {
    const SizeChange& count = changes.files_scanned;
    // An unchanged file count uses the as-many-files text; otherwise the count is signed with +
    // when it grew and the minus sign when it shrank, and one file takes the singular text, e.g.
    // three fewer files give −3 in the plural text.
    const std::string files = count.amount() == 0 ? std::string(tr(TextId::since_as_many_files))
                                                  : fill(count.amount() == 1 ? TextId::one_file : TextId::many_files,
                                                         {std::string(count.grew() ? "+" : "−") + format_count(count.amount())});
    return fill(TextId::since_total,
                {format_size_change(changes.logical_bytes, "−"), format_size(changes.logical_bytes.after), files});
}

std::string_view presence_mark(Presence presence) {
    switch (presence) {
        case Presence::added: return NEW_MARK;
        case Presence::removed: return tr(TextId::since_gone_mark);
        case Presence::beyond_earlier_cut: return tr(TextId::since_new_or_grown_mark);
        case Presence::beyond_later_cut: return tr(TextId::since_gone_or_shrunk_mark);
        // Entries present in both reports carry no mark, so change_row adds nothing after the
        // amount.
        case Presence::both: break;
    }
    return {};
}

// Decides whether the card ends with the cut note.
bool beyond_a_cut(Presence presence) {
    return presence == Presence::beyond_earlier_cut || presence == Presence::beyond_later_cut;
}

// One row: the name (with the full path as hover text and `menu` on a
// secondary click) and the change at the right end, coloured by its direction.
template <class Menu>
void change_row(const FontSet& fonts, const std::filesystem::path& path, const SizeChange& change, Presence presence,
                float left_width, float right, Menu menu) {
    // The amount and its mark are measured first so the name is cut to the room left: the width
    // less the amount and a 12-pixel gap, never under 1; e.g. width 300 with an amount 80 wide
    // leaves 208.
    std::string amount = format_size_change(change, "−");
    if (const std::string_view mark = presence_mark(presence); !mark.empty()) amount += " " + std::string(mark);
    const float amount_width = widgets::text_size(fonts, amount, 13.5f, FontFamily::semibold).x;
    widgets::Row row;
    const bool hovered = widgets::text_ellipsis(fonts, entry_name(path), std::max(1.0f, left_width - amount_width - 12),
                                                14, FontFamily::proportional, palette::ink);
    // The row shows only the last component, so hovering reveals the full path.
    if (hovered) widgets::hover_text(display_path(path));
    // Called right after the name is drawn, while the name is the last item.
    menu();
    // right is the column's right edge taken before any row, so every amount ends at the same x.
    row.place_right(right, amount_width);
    text(fonts, amount, 13.5f, FontFamily::semibold, change_color(change));
}

void folder_rows(const App& app, std::string_view heading, std::string_view none,
                 const std::vector<FolderChange>& folders, float width, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    text(fonts, heading, 14.5f, FontFamily::semibold, palette::ink);
    if (folders.empty()) text(fonts, none, 13.5f, FontFamily::proportional, palette::muted);
    // Taken once, from the cursor after the heading, so all rows share one right edge.
    const float right = ImGui::GetCursorScreenPos().x + width;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // Every row uses the same widgets, so the index gives each its own ID scope.
        ImGui::PushID(static_cast<int>(i));
        const FolderChange& change = folders[i];
        change_row(fonts, change.path, change.bytes, change.presence, width, right, [&] {
            // A folder that is gone has nothing left to open.
            if (change.presence != Presence::removed) {
                // The menu gets a FolderEntry built from the later size, with a file count of 0
                // because the change carries none.
                folder_context_menu(app, FolderEntry{change.path, change.bytes.after, 0}, actions);
            }
        });
        ImGui::PopID();
    }
}

void file_rows(const App& app, std::string_view heading, std::string_view none, const std::vector<FileChange>& files,
               float width, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const ScanReport& report = *app.report;
    text(fonts, heading, 14.5f, FontFamily::semibold, palette::ink);
    if (files.empty()) text(fonts, none, 13.5f, FontFamily::proportional, palette::muted);
    const float right = ImGui::GetCursorScreenPos().x + width;
    for (std::size_t i = 0; i < files.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        // The current report's entry, so the menu can select it for review.
        const auto entry = std::find_if(report.largest_files.begin(), report.largest_files.end(),
                                        [&](const FileEntry& e) { return e.path == files[i].path; });
        change_row(fonts, files[i].path, files[i].bytes, files[i].presence, width, right, [&] {
            if (entry != report.largest_files.end()) file_context_menu(app, *entry, actions);
        });
        ImGui::PopID();
    }
}

// Two columns of change lists, each list in its own ID scope (their rows
// are numbered alike), every line starting at its column's left edge.
// Two columns of change lists, every line starting at its column's left edge.
template <class Left, class Right>
void two_columns(const widgets::Card& card, Left left, Right right) {
    const float gap = 28;
    // Each column takes half of what the gap leaves; e.g. content width 628 gives columns of 300.
    const float column = (card.content_width() - gap) * 0.5f;
    const ImVec2 top = ImGui::GetCursorPos();
    ImGui::BeginGroup();
    left(column);
    ImGui::EndGroup();
    const float left_bottom = ImGui::GetCursorPosY();
    // The right column starts at the same top as the left, one column and a gap across.
    ImGui::SetCursorPos(ImVec2(top.x + column + gap, top.y));
    ImGui::BeginGroup();
    right(column);
    ImGui::EndGroup();
    const float right_bottom = ImGui::GetCursorPosY();
    // The cursor moves below the taller column, and the empty Dummy item makes ImGui count that
    // position in the window's extent so later content starts there.
    ImGui::SetCursorPos(ImVec2(top.x, std::max(left_bottom, right_bottom)));
    ImGui::Dummy(ImVec2(0, 0));
}

}  // namespace

ImU32 change_color(const SizeChange& change) {
    // Growth takes the warning colour, shrinking the teal one, and no change the muted one.
    if (change.grew()) return palette::warning_text;
    if (change.shrank()) return palette::teal_dark;
    return palette::muted;
}

void draw_changes_card(const App& app, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    widgets::Card card(widgets::surface_card(18), 0, "since");
    const Comparison* shown = app.shown_comparison();
    // Every state of the card shares this heading, whose Close button pushes CloseComparison.
    const auto heading = [&](const std::string& title) {
        widgets::Row row;
        text(fonts, title, 17, FontFamily::semibold, palette::ink);
        row.place_right(card.content_right(), widgets::button_width(fonts, CLOSE_LABEL.c_str(), widgets::ButtonStyle::small));
        if (widgets::button(fonts, CLOSE_LABEL.c_str(), true, widgets::ButtonStyle::small)) {
            actions.push_back(ui_action::CloseComparison{});
        }
    };
    if (shown == nullptr) {
        // The worker reads or compares; what an older comparison showed may no longer hold.
        heading(std::string(tr(TextId::comparing)));
        // The file text comes from the running compare job when there is one, otherwise from the
        // stored comparison.
        const std::string& file = app.compare_job ? app.compare_job->file_text : app.comparison->file_text;
        text(fonts, fill(TextId::since_compared_with, {display_path_text(file)}), 13, FontFamily::proportional, palette::muted, true);
        return;
    }
    const Comparison& comparison = *shown;
    const ReportChanges& changes = comparison.changes;
    heading(since_title(changes));
    text(fonts, since_subtitle(comparison), 13, FontFamily::proportional, palette::muted, true);
    widgets::vertical_space(6);
    text(fonts, total_line(changes), 16, FontFamily::semibold, change_color(changes.logical_bytes));
    // Each note appears only under its condition: the earlier time was taken from the file, or
    // folders were compared on the top-folders basis.
    if (changes.before_time_from_file) text(fonts, TIME_FROM_FILE_NOTE, 12.5f, FontFamily::proportional, palette::muted, true);
    if (changes.basis == FolderBasis::top_folders) {
        text(fonts, TOP_FOLDERS_NOTE, 12.5f, FontFamily::proportional, palette::muted, true);
    }
    widgets::vertical_space(10);

    // Each list is asked for CHANGE_ROWS entries; when all four come back empty the card ends with
    // a single nothing-changed line.
    const auto grown = explaining_folders(changes, true, CHANGE_ROWS);
    const auto grown_list = grown_files(changes, CHANGE_ROWS);
    const auto shrunk = explaining_folders(changes, false, CHANGE_ROWS);
    const auto shrunk_list = shrunk_files(changes, CHANGE_ROWS);
    if (grown.empty() && grown_list.empty() && shrunk.empty() && shrunk_list.empty()) {
        text(fonts, tr(TextId::since_nothing_changed), 13.5f, FontFamily::proportional, palette::muted);
        return;
    }
    // Tighter spacing for the four lists, popped once both pairs are drawn.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 5));
    // The grown and shrunk pairs number their rows alike, so each pair gets its own ID scope.
    ImGui::PushID("grown");
    two_columns(
        card, [&](float width) { folder_rows(app, GREW_HEADING, NOTHING_GREW, grown, width, actions); },
        [&](float width) { file_rows(app, FILES_HEADING, NO_NEW_FILES, grown_list, width, actions); });
    ImGui::PopID();
    widgets::vertical_space(8);
    ImGui::PushID("shrunk");
    two_columns(
        card,
        [&](float width) {
            folder_rows(app, tr(TextId::since_shrank_heading), tr(TextId::since_nothing_shrank), shrunk, width, actions);
        },
        [&](float width) {
            file_rows(app, tr(TextId::since_shrunk_files_heading), tr(TextId::since_no_shrunk_files), shrunk_list,
                      width, actions);
        });
    ImGui::PopID();
    ImGui::PopStyleVar();
    const auto cut = [](const auto& list) {
        return std::any_of(list.begin(), list.end(), [](const auto& c) { return beyond_a_cut(c.presence); });
    };
    // The note explaining the marks appears when any row in any of the four lists carries a
    // beyond-a-cut presence.
    if (cut(grown) || cut(grown_list) || cut(shrunk) || cut(shrunk_list)) {
        text(fonts, tr(TextId::since_cut_note), 12.5f, FontFamily::proportional, palette::muted, true);
    }
}

}  // namespace tidewell
