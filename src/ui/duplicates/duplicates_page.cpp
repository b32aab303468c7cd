// The Duplicates tab: the search's controls and progress, then the groups,
// the most to free first, each with its copies. A copy left out of the
// selection is marked as kept; the keep rules fill the selection for one
// group or for all, and the review and cleanup are the lists' own.
#include <algorithm>
#include <array>

#include "core/text.hpp"
#include "core/texts.hpp"
#include "scanner/format_size.hpp"
#include "ui/duplicates/duplicate_choice.hpp"
#include "ui/text/format.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/window/views.hpp"
#include "ui/widgets/widgets.hpp"

namespace tidewell {
namespace {

// Size floors offered as buttons: 1, 10 and 100 MiB, since 1 << 20 is 1,048,576 bytes.
constexpr std::array<std::uint64_t, 3> FLOORS = {1ULL << 20, 10ULL << 20, 100ULL << 20};
// Every list row, heading or copy, takes exactly this height, which the clipper relies on to skip
// rows off screen.
constexpr float ROW_HEIGHT = 32;
// A copy's row: check box, "Kept" mark, path, age, then its Keep button.
constexpr float CHECK_INDENT = 12;
constexpr float MARK_INDENT = 44;
constexpr float PATH_INDENT = 90;
constexpr float AGE_COLUMN = 130;

using widgets::text;

// Draws the floor buttons, Find and, during a search, Stop on one wrapping row. Each widget's
// width goes to row.next before the widget is drawn, and clicks only append actions.
void draw_controls(const App& app, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    widgets::FlowRow row(8, 8);
    const std::string caption(tr(TextId::duplicate_floor));
    row.next(widgets::text_size(fonts, caption, 14, FontFamily::proportional).x);
    ImGui::AlignTextToFramePadding();
    text(fonts, caption, 14, FontFamily::proportional, palette::muted);
    for (const std::uint64_t floor : FLOORS) {
        // The ## suffix carries the floor in bytes, so each button has its own ID while showing
        // only the formatted size.
        const std::string label = format_size(floor) + "##floor" + std::to_string(floor);
        const bool current = app.duplicate_floor == floor;
        row.next(widgets::button_width(fonts, label.c_str(), current ? widgets::ButtonStyle::primary
                                                                      : widgets::ButtonStyle::normal));
        // The floor can't change while a search runs, and the current floor is drawn in the
        // primary style.
        if (widgets::button(fonts, label.c_str(), !app.duplicate_job,
                            current ? widgets::ButtonStyle::primary : widgets::ButtonStyle::normal)) {
            actions.push_back(ui_action::SetDuplicateFloor{floor});
        }
    }
    const char* find = tr(TextId::find_duplicates).data();
    row.next(widgets::button_width(fonts, find, widgets::ButtonStyle::primary));
    // Finding needs a report with duplicate candidates, nothing else running and no review open.
    const bool can_find = !app.busy() && !app.review && app.report && app.report->duplicate_candidates;
    if (widgets::button(fonts, find, can_find, widgets::ButtonStyle::primary)) actions.push_back(ui_action::FindDuplicates{});
    widgets::hover_text(tr(TextId::find_duplicates_hint).data());
    if (app.duplicate_job) {
        const char* stop = tr(TextId::stop).data();
        row.next(widgets::button_width(fonts, stop));
        // Stop is disabled once a stop has been asked for, so a second click adds no second
        // StopDuplicates.
        if (widgets::button(fonts, stop, !app.duplicate_job->stopping)) actions.push_back(ui_action::StopDuplicates{});
    }
}

void draw_progress(const App& app) {
    const FontSet& fonts = app.fonts();
    const DuplicateProgress& p = app.duplicate_job->progress;
    widgets::spinner(20, palette::teal);
    ImGui::SameLine();
    text(fonts, fill(TextId::duplicates_progress, {format_size(p.bytes_read), format_size(p.bytes_to_read)}), 14,
         FontFamily::proportional, palette::ink);
    // The ratio is taken in double so that large byte counts keep their precision. Nothing to read
    // shows 0 rather than dividing by zero, and the clamp keeps the bar within 0 to 1. For
    // example, 512 MiB read of 2 GiB gives 0.25.
    const float fraction = p.bytes_to_read == 0 ? 0.0f
                                                : static_cast<float>(static_cast<double>(p.bytes_read) /
                                                                     static_cast<double>(p.bytes_to_read));
    widgets::share_bar(std::clamp(fraction, 0.0f, 1.0f), ImGui::GetContentRegionAvail().x);
}

// Shows the group count and the space to free, or a none-found line naming the floor. The keep-all
// buttons appear only when there are groups, and the stopped and unreadable notes follow in either
// case.
void draw_summary(const App& app, const DuplicateSearch& search, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    if (search.groups.empty()) {
        text(fonts, fill(TextId::duplicates_none, {format_size(search.floor)}), 14, FontFamily::proportional,
             palette::muted, true);
    } else {
        text(fonts,
             fill(TextId::duplicates_summary, {format_count(search.groups.size()), format_size(search.reclaimable_bytes)}),
             16, FontFamily::semibold, palette::ink);
        widgets::FlowRow row(8, 8);
        const std::string all(tr(TextId::keep_rules_all));
        row.next(widgets::text_size(fonts, all, 14, FontFamily::proportional).x);
        ImGui::AlignTextToFramePadding();
        text(fonts, all, 14, FontFamily::proportional, palette::muted);
        const bool enabled = !app.cleanup_job;
        for (const auto& [rule, id] : {std::pair{KeepRule::newest, TextId::keep_newest}, {KeepRule::oldest, TextId::keep_oldest}}) {
            const std::string label = labelled(id, "all");
            row.next(widgets::button_width(fonts, label.c_str()));
            if (widgets::button(fonts, label.c_str(), enabled)) {
                // An empty group slot applies the rule to every group, and the action carries the
                // report generation current when the button was drawn.
                actions.push_back(ui_action::KeepInGroups{rule, std::nullopt, {}, 0, app.report_generation});
            }
        }
    }
    if (search.cancelled) text(fonts, tr(TextId::duplicates_stopped), 13, FontFamily::proportional, palette::muted, true);
    if (search.files_unreadable > 0) {
        text(fonts, fill(TextId::duplicates_unreadable, {format_count(search.files_unreadable)}), 13,
             FontFamily::proportional, palette::muted, true);
    }
}

// A group's heading: its figures and its own keep rules.
void draw_group_heading(const App& app, const DuplicateGroup& group, std::size_t g, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    ImGui::AlignTextToFramePadding();
    text(fonts,
         fill(TextId::duplicate_group,
              {format_size(group.bytes), format_count(group.copies.size()), format_size(group.reclaimable_bytes)}),
         14, FontFamily::semibold, palette::ink);
    for (const auto& [rule, id] : {std::pair{KeepRule::newest, TextId::keep_newest}, {KeepRule::oldest, TextId::keep_oldest}}) {
        ImGui::SameLine();
        // The second argument differs per group, which keeps the Newest and Oldest buttons of each
        // heading apart.
        const std::string label = labelled(id, "group" + std::to_string(g));
        if (widgets::button(fonts, label.c_str(), !app.cleanup_job)) {
            actions.push_back(ui_action::KeepInGroups{rule, g, {}, 0, app.report_generation});
        }
    }
}

// Draws one copy on a single line at fixed offsets from the row's left edge, with the age column
// and Keep button anchored to the right edge. For example, a 600 px row with a 60 px Keep button
// puts the age at 410 px.
void draw_copy_row(const App& app, const DuplicateGroup& group, std::size_t g, std::size_t c,
                   std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const DuplicateCopy& copy = group.copies[c];
    // The first link stands for the whole copy when it is selected or when its folder is kept
    // everywhere.
    const std::filesystem::path first = copy.paths.front().path();
    const bool selected = copy_selected(copy, app.selection.paths());
    const std::string keep = labelled(TextId::keep_this, "keep");
    const float left = ImGui::GetCursorPosX();
    const float right = left + ImGui::GetContentRegionAvail().x;
    const float keep_width = widgets::button_width(fonts, keep.c_str());
    const float age_left = right - keep_width - AGE_COLUMN;
    const float path_left = left + PATH_INDENT;
    // The row's texts are centred on its buttons by hand: drawn text does
    // not follow the line's frame alignment.
    const float text_top =
        ImGui::GetCursorPosY() +
        (ImGui::GetFrameHeight() - widgets::text_size(fonts, "Ag", 13.5f, FontFamily::proportional).y) * 0.5f;
    // Group, then copy, scope the row's widget IDs, so ##copy, the Keep button and ##copy_menu
    // stay distinct across rows.
    ImGui::PushID(static_cast<int>(g));
    ImGui::PushID(static_cast<int>(c));

    ImGui::SetCursorPosX(left + CHECK_INDENT);
    // Only a recyclable copy gets a check box; any other copy shows a dash with the protected
    // hint. The three style pushes and the font are undone by PopStyleVar(3) and PopFont.
    if (copy.can_recycle) {
        ImGui::PushFont(fonts.get(FontFamily::proportional, 14));
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3, 3));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 5);
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
        bool checked = selected;
        ImGui::BeginDisabled(app.cleanup_job.has_value());
        if (ImGui::Checkbox("##copy", &checked)) actions.push_back(ui_action::SetSelected{first, checked, true});
        ImGui::EndDisabled();
        ImGui::PopStyleVar(3);
        ImGui::PopFont();
    } else {
        ImGui::AlignTextToFramePadding();
        text(fonts, "–", 14, FontFamily::proportional, palette::muted);
        widgets::hover_text(tr(TextId::protected_hint).data());
    }
    // A copy with no selected link is one that stays, whichever rule or click left it out.
    if (!selected) {
        ImGui::SameLine();
        ImGui::SetCursorPosX(left + MARK_INDENT);
        ImGui::SetCursorPosY(text_top);
        text(fonts, tr(TextId::kept_mark), 12.5f, FontFamily::semibold, palette::teal);
    }

    ImGui::SameLine();
    ImGui::SetCursorPosX(path_left);
    ImGui::SetCursorPosY(text_top);
    std::string where = path_text(copy.paths.front());
    // A copy with several links shows its first link and the count of the rest, so three links
    // read as the first path followed by (+2). The hover lists every link.
    if (copy.paths.size() > 1) where += " (+" + std::to_string(copy.paths.size() - 1) + ")";
    // The path gets the room up to the age column less a 12 px gap, but never less than 40 px.
    widgets::text_ellipsis(fonts, where, std::max(40.0f, age_left - path_left - 12), 13.5f, FontFamily::proportional,
                           palette::ink, "##path");
    if (copy.paths.size() > 1) {
        std::string links;
        for (const CompactPath& link : copy.paths) links += path_text(link) + "\n";
        widgets::hover_text(links);
    }

    ImGui::SameLine();
    ImGui::SetCursorPosX(age_left);
    ImGui::SetCursorPosY(text_top);
    text(fonts, format_age(copy.modified), 12.5f, FontFamily::proportional, palette::muted);

    ImGui::SameLine();
    ImGui::SetCursorPosX(right - keep_width);
    // Keep sends this_copy with the copy's index in the fourth slot, so the chosen copy comes from
    // the click rather than a rule.
    if (widgets::button(fonts, keep.c_str(), !app.cleanup_job)) {
        actions.push_back(ui_action::KeepInGroups{KeepRule::this_copy, g, {}, c, app.report_generation});
    }
    // The context menu attaches to the Keep button, the last item drawn, and keeps the first
    // link's folder in every group.
    if (ImGui::BeginPopupContextItem("##copy_menu")) {
        widgets::close_popup_on_escape();
        if (ImGui::MenuItem(tr(TextId::keep_folder_everywhere).data())) {
            actions.push_back(ui_action::KeepInGroups{KeepRule::in_folder, std::nullopt, first.parent_path(), 0,
                                                      app.report_generation});
        }
        ImGui::EndPopup();
    }
    ImGui::PopID();
    ImGui::PopID();
}

}  // namespace

// Draws whichever state applies and stops there: no report, a running search with its progress, no
// search yet, or the results.
void draw_duplicates_page(const App& app, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    if (!app.report) {
        text(fonts, tr(TextId::duplicates_need_scan), 14, FontFamily::proportional, palette::muted, true);
        return;
    }
    draw_controls(app, actions);
    widgets::vertical_space(10);
    if (app.duplicate_job) {
        draw_progress(app);
        return;
    }
    if (!app.duplicates) {
        text(fonts, tr(TextId::duplicates_not_searched), 14, FontFamily::proportional, palette::muted, true);
        return;
    }
    const DuplicateSearch& search = *app.duplicates;
    draw_summary(app, search, actions);
    widgets::vertical_space(8);
    // One row per group heading and per copy, so that thousands of groups
    // cost only the rows on screen.
    std::vector<std::pair<std::size_t, std::size_t>> rows;  // group, copy (SIZE_MAX: the heading)
    // Groups and copies are flattened into one list. Two groups of 3 and 2 copies give 7 rows,
    // with (0, SIZE_MAX) and (1, SIZE_MAX) as their headings.
    for (std::size_t g = 0; g < search.groups.size(); ++g) {
        rows.emplace_back(g, SIZE_MAX);
        for (std::size_t c = 0; c < search.groups[g].copies.size(); ++c) rows.emplace_back(g, c);
    }
    // The child takes the remaining height but at least 120 px, so the list keeps some room in a
    // short window.
    ImGui::BeginChild("##duplicate_groups", ImVec2(0, std::max(120.0f, ImGui::GetContentRegionAvail().y)), false);
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(rows.size()), ROW_HEIGHT);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const auto [g, c] = rows[static_cast<std::size_t>(i)];
            const float top = ImGui::GetCursorPosY();
            if (c == SIZE_MAX) {
                draw_group_heading(app, search.groups[g], g, actions);
            } else {
                draw_copy_row(app, search.groups[g], g, c, actions);
            }
            // The cursor moves a full row below the row's top whatever was drawn, which keeps
            // every row at ROW_HEIGHT as the clipper assumes.
            ImGui::SetCursorPosY(top + ROW_HEIGHT);
        }
    }
    ImGui::EndChild();
}

}  // namespace tidewell
