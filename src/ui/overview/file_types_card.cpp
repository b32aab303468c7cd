// The Overview's File types card, and the note above a file list that shows
// one type only.
#include <algorithm>

#include "core/texts.hpp"
#include "scanner/file_types.hpp"
#include "scanner/format_size.hpp"
#include "ui/text/format.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/window/views.hpp"
#include "ui/widgets/widgets.hpp"

namespace tidewell {
namespace {

using widgets::text;

// The card's texts, kept together.
constexpr const char* CARD_HEADING = tr(TextId::file_types_heading).data();
constexpr const char* NO_TYPES = tr(TextId::no_files).data();
constexpr const char* NO_EXTENSION = tr(TextId::no_extension).data();
constexpr const char* OTHER_TYPES = tr(TextId::other_types).data();
constexpr const char* OTHER_TYPES_HINT = tr(TextId::other_types_hint).data();
constexpr const char* SHOW_TYPE_HINT = tr(TextId::show_type_hint).data();
constexpr const char* ONLY_NO_EXTENSION = tr(TextId::only_no_extension).data();
constexpr const char* SHOW_ALL_TYPES = tr(TextId::show_all_types).data();

constexpr std::size_t CARD_ROWS = 8;

std::string type_name(const FileTypeEntry& type) {
    if (type.other) return OTHER_TYPES;
    return type.extension.empty() ? NO_EXTENSION : "." + type.extension;
}

}  // namespace

void draw_file_types_card(const App& app, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const ScanReport& report = *app.report;
    widgets::Card card(widgets::surface_card(18), 0, "file_types");
    text(fonts, CARD_HEADING, 16.5f, FontFamily::semibold, palette::ink);
    if (report.file_types.empty()) {
        text(fonts, NO_TYPES, 14, FontFamily::proportional, palette::muted);
        return;
    }
    const double total = static_cast<double>(report.totals.logical_bytes);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 4));
    for (std::size_t i = 0; i < report.file_types.size() && i < CARD_ROWS; ++i) {
        const FileTypeEntry& type = report.file_types[i];
        if (i > 0) widgets::vertical_space(4);
        ImGui::PushID(static_cast<int>(i));
        const std::string size = format_size(type.bytes);
        const std::string files = fill(type.files == 1 ? TextId::one_file : TextId::many_files, {format_count(type.files)});
        const float size_width = widgets::text_size(fonts, size, 13.5f, FontFamily::semibold).x;
        const float files_width = widgets::text_size(fonts, files, 12.5f, FontFamily::proportional).x;
        const float name_width = card.content_width() - size_width - files_width - 28;
        widgets::Row row;
        const std::string name = type_name(type);
        const bool hovered = widgets::text_ellipsis(fonts, name, name_width, 14, FontFamily::proportional,
                                                    type.other ? palette::muted : palette::teal_dark, "##type");
        widgets::label_last_item((name + "##type").c_str());
        if (hovered) {
            widgets::hover_text(type.other ? OTHER_TYPES_HINT : SHOW_TYPE_HINT);
            if (!type.other) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        }
        if (!type.other && ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
            actions.push_back(ui_action::ShowFileType{type.extension});
        }
        row.place_right(card.content_right() - size_width - 16, files_width, 1);
        text(fonts, files, 12.5f, FontFamily::proportional, palette::muted);
        row.place_right(card.content_right(), size_width);
        text(fonts, size, 13.5f, FontFamily::semibold, palette::ink);
        widgets::share_bar(total > 0 ? static_cast<float>(static_cast<double>(type.bytes) / total) : 0.0f,
                           card.content_width());
        ImGui::PopID();
    }
    ImGui::PopStyleVar();
}

namespace {

// Why the Largest files tab lists fewer files of a type than the scan found:
// it holds only the largest files of all. Empty when it lists them all.
std::string listed_of_type(const App& app, const std::string& extension) {
    if (app.tab != Tab::LargestFiles || !app.report) return {};
    const ScanReport& report = *app.report;
    const auto type = std::find_if(report.file_types.begin(), report.file_types.end(),
                                   [&](const FileTypeEntry& t) { return !t.other && t.extension == extension; });
    if (type == report.file_types.end()) return {};
    const auto listed = static_cast<std::uint64_t>(std::count_if(
        report.largest_files.begin(), report.largest_files.end(),
        [&](const FileEntry& f) { return file_extension(f.path.native()) == extension; }));
    if (listed >= type->files) return {};
    return fill(TextId::type_listed_share,
                {format_count(listed), format_count(type->files), format_count(report.largest_files.size())});
}

}  // namespace

void draw_type_filter_note(const App& app, std::vector<UiAction>& actions) {
    if (!app.type_filter) return;
    const FontSet& fonts = app.fonts();
    widgets::Card note(widgets::CardStyle{palette::teal_soft, 0, 0, 10, {14, 8}, {14, 8}});
    const std::string message = app.type_filter->empty()
                                    ? std::string(ONLY_NO_EXTENSION)
                                    : fill(TextId::only_type, {"." + *app.type_filter});
    const std::string listed = listed_of_type(app, *app.type_filter);
    widgets::Row row;
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 3);
    text(fonts, message, 14, FontFamily::proportional, palette::teal_dark);
    if (!listed.empty()) {
        ImGui::SameLine(0, 8);
        text(fonts, listed, 12.5f, FontFamily::proportional, palette::muted);
    }
    const float width = widgets::button_width(fonts, SHOW_ALL_TYPES, widgets::ButtonStyle::small);
    row.place_right(note.content_right(), width);
    if (widgets::button(fonts, SHOW_ALL_TYPES, true, widgets::ButtonStyle::small)) {
        actions.push_back(ui_action::ClearFileType{});
    }
}

}  // namespace tidewell
