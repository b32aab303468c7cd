// The Space map tab: a breadcrumb, the squarified map of the current folder
// and a small legend. A click on a folder opens it, Backspace or the mouse's
// back button goes up; files keep the file lists' menu and double click.
#include <algorithm>
#include <cmath>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "imgui.h"
#include "imgui_internal.h"
#include "scanner/file_types.hpp"
#include "scanner/format_size.hpp"
#include "ui/format.hpp"
#include "ui/item_probe.hpp"
#include "ui/list_table.hpp"
#include "ui/list_view.hpp"
#include "ui/palette.hpp"
#include "ui/views.hpp"
#include "ui/widgets.hpp"

namespace tidewell {
namespace {

using widgets::text;

// The map's texts, kept together.
constexpr const char* REST_NAME = "Smaller items";
constexpr const char* REST_HINT = "Files and folders too small to show on their own";
constexpr const char* FOLDER_HINT = "Click to open";
constexpr const char* FILE_HINT = "Double-click to reveal · right-click for more";
constexpr const char* NAVIGATION_HINT = "Click a folder to open it · Backspace goes back up";
constexpr const char* NOTHING_TO_MAP = "Nothing to map from this scan.";
constexpr const char* EMPTY_FOLDER = "This folder holds no data.";
constexpr const char* UP_LABEL = "↑ Up";
constexpr const char* LEGEND_FOLDER = "Folder";
constexpr const char* LEGEND_OTHER_FILES = "Other files";
constexpr const char* NO_EXTENSION = "No extension";

// Each tile is inset by GAP on every side, so two neighbouring tiles leave a 2-pixel strip of the
// map's hairline background between them.
constexpr float GAP = 1;  // the hairline between tiles
constexpr float LEGEND_HEIGHT = 26;
constexpr int MOUSE_BACK = 3;  // the toolkit's first extra button: "back" on most mice

// Interpolates each colour channel linearly and forces alpha to 1: t = 0 gives from, t = 1 gives
// to, and t = 0.5 gives the midpoint of each channel.
ImU32 blend(ImU32 from, ImU32 to, float t) {
    const ImVec4 a = palette::vec(from), b = palette::vec(to);
    return ImGui::ColorConvertFloat4ToU32(
        ImVec4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 1.0f));
}

// Weighted luma test that picks the label colour: a mid grey of 0.5 in every channel gives 0.5,
// which is below 0.55, so it counts as dark and gets white text.
bool is_dark(ImU32 color) {
    const ImVec4 c = palette::vec(color);
    return 0.299f * c.x + 0.587f * c.y + 0.114f * c.z < 0.55f;
}

// File types in the legend take these, in order; other files are muted.
constexpr ImU32 TYPE_COLORS[] = {palette::navy, palette::warning_text, palette::danger, palette::teal_dark,
                                 palette::muted};

// Muted, blended 55% toward the surface, so unranked files look paler than the ranked types in the
// legend.
ImU32 other_file_color() { return blend(palette::muted, palette::surface, 0.55f); }

// Ranks 0 to 4 index TYPE_COLORS and are softened 18% toward the surface; a negative rank or 5 and
// above gets the other-files colour.
ImU32 type_color(int rank) {
    if (rank >= 0 && rank < static_cast<int>(std::size(TYPE_COLORS))) return blend(TYPE_COLORS[rank], palette::surface, 0.18f);
    return other_file_color();
}

// Calm teal shades: the larger a folder's share of the view, the deeper.
ImU32 folder_color(double share) {
    // The share is clamped to 1, and its square root lifts small shares, so the blend runs from
    // 0.14 to 0.40 toward teal; for example, share 0.25 gives sqrt 0.5 and a blend of 0.14 + 0.13
    // = 0.27.
    return blend(palette::surface, palette::teal, 0.14f + 0.26f * static_cast<float>(std::sqrt(std::min(1.0, share))));
}

// An empty extension reads "No extension"; "pdf" becomes ".pdf".
std::string type_label(const std::string& extension) { return extension.empty() ? NO_EXTENSION : "." + extension; }

// The static string lets a reference be returned for the rest tile, which shows REST_NAME in place
// of its own name.
const std::string& shown_name(const MapTile& tile) {
    static const std::string rest_name = REST_NAME;
    return tile.item.kind == MapItem::Kind::rest ? rest_name : tile.name;
}

// A folder's shade is its share of the folder being viewed, not of the whole scan; a zero-byte
// current folder gives share 0. Rest tiles fall through to bar_track and are hatched by the
// caller.
ImU32 tile_fill(const ScanReport& report, const MapTile& tile, std::uint64_t folder_bytes) {
    switch (tile.item.kind) {
        case MapItem::Kind::folder: {
            const std::uint64_t bytes = report.folder_map[tile.item.index].bytes;
            return folder_color(folder_bytes == 0 ? 0.0 : static_cast<double>(bytes) / static_cast<double>(folder_bytes));
        }
        case MapItem::Kind::file:
            return type_color(tile.type_rank);
        case MapItem::Kind::rest:
            break;
    }
    return palette::bar_track;
}

// The path a tile stands for; empty for the rest.
std::filesystem::path tile_path(const ScanReport& report, const MapTile& tile) {
    switch (tile.item.kind) {
        case MapItem::Kind::folder:
            return report.folder_map[tile.item.index].path;
        case MapItem::Kind::file:
            return report.largest_files[tile.item.index].path;
        case MapItem::Kind::rest:
            break;
    }
    return {};
}

void hatch(ImDrawList* draw, ImVec2 min, ImVec2 max) {
    draw->PushClipRect(min, max, true);
    const ImU32 line = blend(palette::bar_track, palette::muted, 0.25f);
    for (float x = min.x - (max.y - min.y); x < max.x; x += 9) {
        draw->AddLine(ImVec2(x, max.y), ImVec2(x + (max.y - min.y), min.y), line);
    }
    draw->PopClipRect();
}

// The tile's name and size where they fit, clipped to the tile.
void tile_label(const FontSet& fonts, ImDrawList* draw, const std::string& name, ImU32 fill, std::uint64_t bytes,
                ImVec2 min, ImVec2 max) {
    // Labels are skipped when the padded area is under 24 by 13 pixels; the size line needs at
    // least 30 pixels of height and sits 16 pixels below the name.
    constexpr float pad = 6;
    const float width = max.x - min.x - 2 * pad;
    const float height = max.y - min.y - 2 * pad;
    ImFont* name_font = fonts.get(FontFamily::semibold, 13);
    if (width < 24 || height < 13 || name.empty()) return;
    const ImU32 color = is_dark(fill) ? palette::white : palette::ink;
    draw->PushClipRect(ImVec2(min.x + pad, min.y + pad), ImVec2(max.x - pad, max.y - pad), true);
    const char* end = name.c_str() + name.size();
    std::string shown = name;
    // A name too wide for the tile is first cut at the font's wrap point for that width, then
    // shortened until the name plus "…" fits.
    if (name_font->CalcTextSizeA(13, FLT_MAX, 0, name.c_str(), end).x > width) {
        shown.assign(name.c_str(), name_font->CalcWordWrapPositionA(1.0f, name.c_str(), end, width));
        while (!shown.empty() && name_font->CalcTextSizeA(13, FLT_MAX, 0, (shown + "…").c_str()).x > width) {
            shown.pop_back();
            while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xC0) == 0x80) shown.pop_back();
        }
        // The ellipsis is appended even when the loop emptied the name, so a very narrow tile
        // shows only "…".
        shown += "…";
    }
    draw->AddText(name_font, 13, ImVec2(min.x + pad, min.y + pad), color, shown.c_str());
    if (height >= 30) {
        ImFont* size_font = fonts.get(FontFamily::proportional, 12);
        const std::string size = format_size(bytes);
        draw->AddText(size_font, 12, ImVec2(min.x + pad, min.y + pad + 16), color, size.c_str());
    }
    draw->PopClipRect();
}

// The share in the tooltip is of the whole scan's logical bytes, clamped to 1, and is 0 when the
// scan holds no bytes; the rest tile has no path and shows REST_NAME.
void hover_details(const App& app, const MapTile& tile) {
    const ScanReport& report = *app.report;
    const std::filesystem::path path = tile_path(report, tile);
    const double total = static_cast<double>(report.totals.logical_bytes);
    const float share = total > 0 ? static_cast<float>(std::min(1.0, static_cast<double>(tile.item.bytes) / total)) : 0;
    std::string details = path.empty() ? std::string(REST_NAME) : display_path(path);
    details += "\n" + format_size(tile.item.bytes) + " · " + format_percent(share, PercentStyle::share_of_scan);
    switch (tile.item.kind) {
        case MapItem::Kind::folder:
            details += "\n" + format_count(report.folder_map[tile.item.index].files) + " files · " + FOLDER_HINT;
            break;
        case MapItem::Kind::file:
            details += std::string("\n") + FILE_HINT;
            break;
        case MapItem::Kind::rest:
            details += std::string("\n") + REST_HINT;
            break;
    }
    // The font is pushed around SetTooltip so the tooltip uses the 13-pixel proportional face.
    ImGui::PushFont(app.fonts().get(FontFamily::proportional, 13));
    ImGui::SetTooltip("%s", details.c_str());
    ImGui::PopFont();
}

// The way back up: a crumb per kept folder from the root, and "↑ Up".
void draw_breadcrumb(const App& app, const SpaceMapCache& cache, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const ScanReport& report = *app.report;
    widgets::Row row;
    for (std::size_t i = 0; i < cache.trail.size(); ++i) {
        const FolderEntry& folder = report.folder_map[cache.trail[i]];
        const std::string name = i == 0 ? display_path(folder.path) : entry_name(folder.path);
        if (i > 0) {
            ImGui::SameLine(0, 6);
            text(fonts, "›", 14, FontFamily::proportional, palette::muted);
            ImGui::SameLine(0, 6);
        }
        // A per-crumb ID keeps the repeated "##crumb" labels distinct.
        ImGui::PushID(static_cast<int>(i));
        const bool last = i + 1 == cache.trail.size();
        if (last) {
            text(fonts, name, 14, FontFamily::semibold, palette::ink);
        } else {
            if (widgets::text_ellipsis(fonts, name, 220, 14, FontFamily::proportional, palette::teal_dark, "##crumb")) {
                ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
                widgets::hover_text(display_path(folder.path));
            }
            widgets::label_last_item((name + "##crumb").c_str());
            if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) actions.push_back(ui_action::OpenMapFolder{folder.path});
        }
        ImGui::PopID();
    }
    const float up_width = widgets::button_width(fonts, UP_LABEL, widgets::ButtonStyle::small);
    row.place_right(widgets::available_right(), up_width, -3);
    // Up is enabled only below the root, and it opens the second-to-last folder of the trail.
    if (widgets::button(fonts, UP_LABEL, cache.trail.size() > 1, widgets::ButtonStyle::small) &&
        cache.trail.size() > 1) {
        actions.push_back(ui_action::OpenMapFolder{report.folder_map[cache.trail[cache.trail.size() - 2]].path});
    }
}

void draw_legend(const App& app, const SpaceMapCache& cache) {
    const FontSet& fonts = app.fonts();
    // Swatches are drawn straight onto the draw list, so the Dummy reserves their space in the
    // layout before the label follows on the same line.
    const auto swatch = [&](ImU32 fill, const std::string& label, bool hatched) {
        const ImVec2 pos = ImGui::GetCursorScreenPos();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 min(pos.x, pos.y + 4), max(pos.x + 12, pos.y + 16);
        draw->AddRectFilled(min, max, fill, 3);
        if (hatched) hatch(draw, min, max);
        ImGui::Dummy(ImVec2(16, 18));
        ImGui::SameLine(0, 2);
        text(fonts, label, 12.5f, FontFamily::proportional, palette::muted);
        ImGui::SameLine(0, 14);
    };
    // The folder swatch uses share 0.25. Legend entry i gets type_color(i), matching the rank
    // given to that extension's tiles; the other-files swatch appears only when cache.other_types
    // is set.
    swatch(folder_color(0.25), LEGEND_FOLDER, false);
    for (std::size_t i = 0; i < cache.legend.size(); ++i) {
        swatch(type_color(static_cast<int>(i)), type_label(cache.legend[i]), false);
    }
    if (cache.other_types) swatch(other_file_color(), LEGEND_OTHER_FILES, false);
    swatch(palette::bar_track, REST_NAME, true);
    ImGui::NewLine();
}

// The file menu of the lists, for the file whose tile was right-clicked.
void draw_file_menu(const App& app, const SpaceMapCache& cache, std::vector<UiAction>& actions) {
    // Runs every frame so the popup opened in draw_map stays up; the right-clicked file is found
    // again by native path among largest_files, and the menu closes if it is no longer there.
    if (!ImGui::BeginPopup("##map_file_menu")) return;
    const auto& files = app.report->largest_files;
    const auto file = std::find_if(files.begin(), files.end(),
                                   [&](const FileEntry& e) { return e.path.native() == cache.menu_file.native(); });
    if (file == files.end()) {
        ImGui::CloseCurrentPopup();  // moved meanwhile
    } else {
        list_table::file_menu_entries(app, *file, actions);
    }
    ImGui::EndPopup();
}

// The tiles, their labels and what the pointer does over them.
void draw_map(const App& app, SpaceMapCache& cache, ImVec2 origin, ImVec2 size, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const ScanReport& report = *app.report;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImGui::SetCursorScreenPos(origin);
    // One invisible button covers the whole map, taking hover and left and right clicks. tile_at
    // gets the pointer relative to the map's origin.
    ImGui::InvisibleButton("##space_map", size, ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    widgets::label_last_item("##space_map");
    const bool map_hovered = ImGui::IsItemHovered();
    const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const MapTile* hovered = map_hovered ? tile_at(cache.tiles, mouse.x - origin.x, mouse.y - origin.y) : nullptr;

    // The current folder's bytes are the denominator for every folder tile's shade.
    const std::uint64_t folder_bytes = report.folder_map[*cache.folder_index].bytes;
    // The background is filled with the hairline colour, which shows through the gaps between
    // tiles.
    draw->AddRectFilled(origin, ImVec2(origin.x + size.x, origin.y + size.y), palette::hairline, 6);
    const bool probing = ItemProbe::active();
    for (const MapTile& tile : cache.tiles) {
        const ImVec2 min(origin.x + tile.rect.x0 + GAP, origin.y + tile.rect.y0 + GAP);
        const ImVec2 max(origin.x + tile.rect.x1 - GAP, origin.y + tile.rect.y1 - GAP);
        // Tiles no larger than twice GAP in either direction vanish after the inset and are
        // skipped.
        if (max.x <= min.x || max.y <= min.y) continue;
        // Only file tiles can be selected; a selected one gets the soft teal fill and a 2-pixel
        // dark border in place of its type colour.
        const bool selected = tile.item.kind == MapItem::Kind::file &&
                              app.selection.contains(report.largest_files[tile.item.index].path);
        const ImU32 fill = selected ? palette::teal_soft : tile_fill(report, tile, folder_bytes);
        draw->AddRectFilled(min, max, fill, 3);
        if (tile.item.kind == MapItem::Kind::rest) hatch(draw, min, max);
        if (selected) draw->AddRect(min, max, palette::teal_dark, 3, 0, 2);
        tile_label(fonts, draw, shown_name(tile), fill, tile.item.bytes, min, max);
        if (probing) ItemProbe::record_text(shown_name(tile), min, max);
    }
    // The menu is drawn before the early return, so it stays open when the pointer is off every
    // tile.
    draw_file_menu(app, cache, actions);
    if (hovered == nullptr) return;
    draw->AddRect(ImVec2(origin.x + hovered->rect.x0 + GAP, origin.y + hovered->rect.y0 + GAP),
                  ImVec2(origin.x + hovered->rect.x1 - GAP, origin.y + hovered->rect.y1 - GAP), palette::teal, 3, 0, 2);
    hover_details(app, *hovered);
    switch (hovered->item.kind) {
        case MapItem::Kind::folder:
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            // A single left click opens a folder; files react to a double click (reveal) and to a
            // right-button release, which stores the path in cache.menu_file for draw_file_menu.
            if (clicked) actions.push_back(ui_action::OpenMapFolder{report.folder_map[hovered->item.index].path});
            break;
        case MapItem::Kind::file: {
            const FileEntry& file = report.largest_files[hovered->item.index];
            if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) actions.push_back(ui_action::RevealPath{file.path});
            if (ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
                cache.menu_file = file.path;
                ImGui::OpenPopup("##map_file_menu");
            }
            break;
        }
        case MapItem::Kind::rest:
            break;
    }
}

void draw_centred_note(const App& app, const char* note) {
    widgets::vertical_space(24);
    const float width = widgets::text_size(app.fonts(), note, 14, FontFamily::proportional).x;
    // Centres the note in the remaining width, never shifting it left of the cursor.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - width) * 0.5f));
    text(app.fonts(), note, 14, FontFamily::proportional, palette::muted);
}

}  // namespace

// With no report the empty state is drawn; a report with no folders gets a note. Otherwise the
// breadcrumb, hint, map and legend are stacked, then Backspace and mouse-back are handled.
void draw_space_map_page(const App& app, SpaceMapCache& cache, std::vector<UiAction>& actions) {
    if (!app.report) {
        draw_empty_state(app, actions);
        return;
    }
    const ScanReport& report = *app.report;
    if (report.folder_map.empty()) {
        draw_centred_note(app, NOTHING_TO_MAP);
        return;
    }
    // The trail is known before the map's size: lay out at the last size first.
    refresh_space_map(cache, report, app.report_generation, app.map_folder, cache.width, cache.height);
    draw_breadcrumb(app, cache, actions);
    text(app.fonts(), NAVIGATION_HINT, 12, FontFamily::proportional, palette::muted);
    widgets::vertical_space(4);

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    // The map gets the floored remaining width, and the remaining height less the legend and an
    // 8-pixel gap, but never under 80 pixels.
    const ImVec2 size(std::floor(available.x), std::floor(std::max(80.0f, available.y - LEGEND_HEIGHT - 8)));
    // The second refresh lays out the tiles at the size actually available now.
    refresh_space_map(cache, report, app.report_generation, app.map_folder, size.x, size.y);
    if (cache.tiles.empty()) {
        draw_centred_note(app, EMPTY_FOLDER);
    } else {
        draw_map(app, cache, origin, size, actions);
        // The legend starts 8 pixels below the map.
        ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + size.y + 8));
        draw_legend(app, cache);
    }

    // Back up one level: Backspace (not while typing) or the mouse's back button.
    const bool can_go_up = cache.trail.size() > 1 && !app.review;
    const bool backspace = !ImGui::GetIO().WantTextInput &&
                           ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Backspace), false);
    const bool mouse_back = ImGui::IsMouseClicked(MOUSE_BACK);
    if (can_go_up && (backspace || mouse_back)) {
        actions.push_back(ui_action::OpenMapFolder{report.folder_map[cache.trail[cache.trail.size() - 2]].path});
    }
}

}  // namespace tidewell
