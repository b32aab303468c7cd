// The Space map tab: a breadcrumb, the squarified map of the current folder
// with its sub-folders nested inside, and a legend of what the view holds.
// A click on a folder opens it, Backspace or the mouse's back button goes
// up, the arrow keys move between tiles; files and folders keep the lists'
// menus and double click.
#include <algorithm>
#include <cmath>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "core/texts.hpp"
#include "imgui.h"
#include "imgui_internal.h"
#include "scanner/file_types.hpp"
#include "scanner/format_size.hpp"
#include "ui/text/bidi.hpp"
#include "ui/text/format.hpp"
#include "ui/widgets/item_probe.hpp"
#include "ui/lists/list_table.hpp"
#include "ui/lists/list_view.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/window/views.hpp"
#include "ui/widgets/widgets.hpp"

namespace tidewell {
namespace {

using widgets::text;

// The map's texts, kept together.
constexpr const char* REST_NAME = tr(TextId::map_rest_name).data();
constexpr const char* REST_HINT = tr(TextId::map_rest_hint).data();
constexpr const char* FOLDER_HINT = tr(TextId::map_folder_hint).data();
constexpr const char* FILE_HINT = tr(TextId::map_file_hint).data();
constexpr const char* NAVIGATION_HINT = tr(TextId::map_navigation_hint).data();
constexpr const char* NOTHING_TO_MAP = tr(TextId::map_nothing_to_map).data();
constexpr const char* EMPTY_FOLDER = tr(TextId::map_empty_folder).data();
constexpr const char* UP_LABEL = tr(TextId::map_up).data();
constexpr const char* LEGEND_FOLDER = tr(TextId::map_legend_folder).data();
constexpr const char* LEGEND_OTHER_FILES = tr(TextId::map_legend_other_files).data();
constexpr const char* NO_EXTENSION = tr(TextId::no_extension).data();
constexpr const char* COLLAPSED_CRUMBS = "…";

constexpr float GAP = 1;  // the hairline between tiles
constexpr float LEGEND_LINE = 22;
constexpr float CRUMB_MAX_WIDTH = 220;
constexpr int MOUSE_BACK = 3;  // the toolkit's first extra button: "back" on most mice

ImU32 blend(ImU32 from, ImU32 to, float t) {
    const ImVec4 a = palette::vec(from), b = palette::vec(to);
    return ImGui::ColorConvertFloat4ToU32(
        ImVec4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 1.0f));
}

bool is_dark(ImU32 color) {
    const ImVec4 c = palette::vec(color);
    return 0.299f * c.x + 0.587f * c.y + 0.114f * c.z < 0.55f;
}

ImU32 type_color(int slot) {
    if (slot >= 0 && slot < static_cast<int>(std::size(palette::map_types))) {
        return blend(palette::map_types[slot], palette::surface, 0.18f);
    }
    return palette::map_other_type;
}

// Calm teal shades: the larger a folder's share of the view, the deeper; a
// folder that holds its children is lighter, one shade per level, so that
// the levels read apart.
ImU32 folder_color(double share) {
    return blend(palette::surface, palette::teal, 0.14f + 0.26f * static_cast<float>(std::sqrt(std::min(1.0, share))));
}
ImU32 nest_color(int depth) { return blend(palette::surface, palette::teal, 0.30f - 0.06f * static_cast<float>(std::min(depth, 3))); }

std::string type_label(const std::string& extension) { return extension.empty() ? NO_EXTENSION : "." + extension; }

const std::string& shown_name(const MapTile& tile) {
    static const std::string rest_name = REST_NAME;
    return tile.item.kind == MapItem::Kind::rest ? rest_name : tile.name;
}

ImU32 tile_fill(const ScanReport& report, const MapTile& tile, std::uint64_t folder_bytes, bool on_disk) {
    switch (tile.item.kind) {
        case MapItem::Kind::folder: {
            if (tile.nested) return nest_color(tile.depth);
            const std::uint64_t bytes = map_bytes(report.folder_map[tile.item.index], on_disk);
            return folder_color(folder_bytes == 0 ? 0.0 : static_cast<double>(bytes) / static_cast<double>(folder_bytes));
        }
        case MapItem::Kind::file:
            return type_color(tile.type_color);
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

// The text as it fits `width`: whole, or cut after a whole character with
// "…"; empty when not even one character and the ellipsis fit.
std::string fitted(ImFont* font, float size, const std::string& s, float width) {
    const auto measure = [&](std::string_view t) { return font->CalcTextSizeA(size, FLT_MAX, 0, t.data(), t.data() + t.size()).x; };
    if (measure(s) <= width) return s;
    const std::string_view ellipsis = COLLAPSED_CRUMBS;
    std::size_t keep = s.size();
    while (keep > 0) {
        --keep;
        while (keep > 0 && (static_cast<unsigned char>(s[keep]) & 0xC0) == 0x80) --keep;
        std::string candidate = s.substr(0, keep);
        candidate += ellipsis;
        if (keep > 0 && measure(candidate) <= width) return candidate;
    }
    return {};
}

struct Placement {
    ImVec2 origin;
    float scale_x = 1, scale_y = 1;  // the layout's size to the drawn size

    ImVec2 point(float x, float y) const { return ImVec2(origin.x + x * scale_x, origin.y + y * scale_y); }
    ImVec2 min(const MapRect& r) const {
        const ImVec2 p = point(r.x0, r.y0);
        return ImVec2(p.x + GAP, p.y + GAP);
    }
    ImVec2 max(const MapRect& r) const {
        const ImVec2 p = point(r.x1, r.y1);
        return ImVec2(p.x - GAP, p.y - GAP);
    }
};

// The tile's name and size where they fit, clipped to the tile; a folder
// that holds its children shows them on one line in its header.
void tile_label(const FontSet& fonts, ImDrawList* draw, const MapTile& tile, ImU32 fill, ImVec2 min, ImVec2 max) {
    const std::string& name = shown_name(tile);
    const bool header = tile.nested;
    const float pad = header ? 4 : 6;
    const float width = max.x - min.x - 2 * pad;
    const float height = max.y - min.y - (header ? 0 : 2 * pad);
    if (width < 24 || height < 13 || name.empty()) return;
    ImFont* name_font = fonts.get(FontFamily::semibold, 13);
    ImFont* size_font = fonts.get(FontFamily::proportional, 12);
    const ImU32 color = is_dark(fill) ? palette::white : palette::ink;
    const ImU32 size_color = is_dark(fill) ? palette::white : palette::muted;
    const std::string size = format_size(tile.item.bytes);
    const ImVec2 at(min.x + pad, min.y + (header ? 2 : pad));
    draw->PushClipRect(ImVec2(min.x + pad, min.y), ImVec2(max.x - pad, max.y), true);
    if (header) {
        const float size_width = size_font->CalcTextSizeA(12, FLT_MAX, 0, size.c_str()).x;
        const bool with_size = size_width + 40 <= width;
        const std::string shown = fitted(name_font, 13, name, width - (with_size ? size_width + 8 : 0));
        draw->AddText(name_font, 13, at, color, shown.c_str());
        if (with_size) draw->AddText(size_font, 12, ImVec2(max.x - pad - size_width, at.y + 1), size_color, size.c_str());
    } else {
        const std::string shown = fitted(name_font, 13, name, width);
        draw->AddText(name_font, 13, at, color, shown.c_str());
        // The size only whole: a cut size reads as another size.
        if (height >= 30 && size_font->CalcTextSizeA(12, FLT_MAX, 0, size.c_str()).x <= width) {
            draw->AddText(size_font, 12, ImVec2(at.x, at.y + 16), color, size.c_str());
        }
    }
    draw->PopClipRect();
}


// What the rest holds: the kept files and folders the layout folded into
// it for want of room, with the largest sizes among them.
std::string rest_details(const SpaceMapCache& cache, const MapTile& rest) {
    const auto drawn = [&](const MapItem& item) {
        return std::any_of(cache.tiles.begin(), cache.tiles.end(), [&](const MapTile& t) {
            return t.holder == rest.holder && t.item.kind == item.kind && t.item.index == item.index;
        });
    };
    std::vector<std::uint64_t> folded;
    for (const MapItem& item : cache.index.items[rest.holder]) {
        if (item.kind != MapItem::Kind::rest && !drawn(item)) folded.push_back(item.bytes);
    }
    std::string details = REST_HINT;
    if (!folded.empty()) {
        details += "\n" + fill(TextId::map_rest_listed, {count_phrase(folded.size(), TextId::item_one, TextId::item_many)});
        for (std::size_t i = 0; i < folded.size() && i < 3; ++i) details += (i > 0 ? ", " : " ") + format_size(folded[i]);
    }
    return details;
}

void hover_details(const App& app, const SpaceMapCache& cache, const MapTile& tile) {
    const ScanReport& report = *app.report;
    const bool on_disk = cache.on_disk;
    const std::filesystem::path path = tile_path(report, tile);
    std::string details = path.empty() ? std::string(REST_NAME) : display_order(display_path(path));
    details += "\n" + format_size(tile.item.bytes) + " · " +
               format_percent(share_of(tile.item.bytes, on_disk ? report.totals.allocated_bytes : report.totals.logical_bytes),
                              PercentStyle::share_of_scan);
    // The share of the folder that holds it, when that is not the scan itself.
    if (tile.holder != 0) {
        const float of_holder = share_of(tile.item.bytes, map_bytes(report.folder_map[tile.holder], on_disk));
        details += " · " + fill(TextId::share_of_folder, {format_share(of_holder), display_order(entry_name(report.folder_map[tile.holder].path))});
    }
    switch (tile.item.kind) {
        case MapItem::Kind::folder:
            details += "\n" + count_phrase(report.folder_map[tile.item.index].files, TextId::file_one, TextId::file_many) +
                       " · " + FOLDER_HINT;
            break;
        case MapItem::Kind::file:
            details += std::string("\n") + FILE_HINT;
            break;
        case MapItem::Kind::rest:
            details += "\n" + rest_details(cache, tile);
            break;
    }
    ImGui::PushFont(app.fonts().get(FontFamily::proportional, 13));
    ImGui::SetTooltip("%s", details.c_str());
    ImGui::PopFont();
}

// The way back up: a crumb per kept folder from the root, and "↑ Up" at the
// right. The crumbs never run under the button: when they would, the ones
// after the root fold into "…", which opens the deepest of them.
void draw_breadcrumb(const App& app, const SpaceMapCache& cache, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const ScanReport& report = *app.report;
    widgets::Row row;
    const float up_width = widgets::button_width(fonts, UP_LABEL, widgets::ButtonStyle::small);
    const float room = widgets::available_right() - ImGui::GetCursorScreenPos().x - up_width - 16;
    const float separator = widgets::text_size(fonts, "›", 14, FontFamily::proportional).x + 12;
    const auto crumb_name = [&](std::size_t i) {
        const FolderEntry& folder = report.folder_map[cache.trail[i]];
        return display_order(i == 0 ? display_path(folder.path) : entry_name(folder.path));
    };
    const auto crumb_width = [&](std::size_t i) {
        const bool last = i + 1 == cache.trail.size();
        const float w = widgets::text_size(fonts, crumb_name(i), 14, last ? FontFamily::semibold : FontFamily::proportional).x;
        return std::min(w, CRUMB_MAX_WIDTH);
    };
    // Fold crumbs from the second on until the rest fits.
    std::size_t folded_to = 0;  // crumbs 1 .. folded_to-1 are folded; 0: none
    float total = 0;
    for (std::size_t i = 0; i < cache.trail.size(); ++i) total += crumb_width(i) + (i > 0 ? separator : 0);
    if (total > room && cache.trail.size() > 2) {
        total += widgets::text_size(fonts, COLLAPSED_CRUMBS, 14, FontFamily::proportional).x + separator;
        folded_to = 1;
        while (folded_to + 1 < cache.trail.size() && total > room) {
            total -= crumb_width(folded_to) + separator;
            ++folded_to;
        }
    }
    float used = 0;
    for (std::size_t i = 0; i < cache.trail.size(); ++i) {
        if (folded_to > 0 && i > 0 && i < folded_to) continue;
        const FolderEntry& folder = report.folder_map[cache.trail[i]];
        if (i > 0) {
            ImGui::SameLine(0, 6);
            text(fonts, "›", 14, FontFamily::proportional, palette::muted);
            ImGui::SameLine(0, 6);
            used += separator;
        }
        ImGui::PushID(static_cast<int>(i));
        if (i == folded_to && folded_to > 0) {
            // The folded crumbs as one, opening the deepest of them.
            const std::size_t deepest = cache.trail[folded_to - 1];
            text(fonts, COLLAPSED_CRUMBS, 14, FontFamily::proportional, palette::teal_dark);
            widgets::label_last_item("…##crumbs");
            if (ImGui::IsItemHovered()) widgets::hover_text(display_path(report.folder_map[deepest].path));
            if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
                actions.push_back(ui_action::OpenMapFolder{report.folder_map[deepest].path});
            }
            ImGui::SameLine(0, 6);
            text(fonts, "›", 14, FontFamily::proportional, palette::muted);
            ImGui::SameLine(0, 6);
            used += widgets::text_size(fonts, COLLAPSED_CRUMBS, 14, FontFamily::proportional).x + separator;
        }
        const std::string name = crumb_name(i);
        const bool last = i + 1 == cache.trail.size();
        const float width = std::max(24.0f, std::min(CRUMB_MAX_WIDTH, room - used));
        if (last) {
            widgets::text_ellipsis(fonts, name, width, 14, FontFamily::semibold, palette::ink, "##here");
        } else {
            if (widgets::text_ellipsis(fonts, name, width, 14, FontFamily::proportional, palette::teal_dark, "##crumb")) {
                ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
                widgets::hover_text(display_path(folder.path));
            }
            widgets::label_last_item((name + "##crumb").c_str());
            if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) actions.push_back(ui_action::OpenMapFolder{folder.path});
        }
        used += crumb_width(i);
        ImGui::PopID();
    }
    row.place_right(widgets::available_right(), up_width, -3);
    if (widgets::button(fonts, UP_LABEL, cache.trail.size() > 1, widgets::ButtonStyle::small) &&
        cache.trail.size() > 1) {
        actions.push_back(ui_action::OpenMapFolder{report.folder_map[cache.trail[cache.trail.size() - 2]].path});
    }
}

// The legend's entries: folders, the types the view holds, other files and
// the rest, wrapped into as many lines as the width needs.
struct LegendEntry {
    ImU32 fill;
    std::string label;
    bool hatched;
};

std::vector<LegendEntry> legend_entries(const SpaceMapCache& cache) {
    std::vector<LegendEntry> entries{{folder_color(0.25), LEGEND_FOLDER, false}};
    for (const int slot : cache.legend) {
        entries.push_back({type_color(slot), type_label(cache.index.colored_types[static_cast<std::size_t>(slot)]), false});
    }
    if (cache.other_types) entries.push_back({type_color(-1), LEGEND_OTHER_FILES, false});
    const bool rest = std::any_of(cache.tiles.begin(), cache.tiles.end(),
                                  [](const MapTile& t) { return t.item.kind == MapItem::Kind::rest; });
    if (rest) entries.push_back({palette::bar_track, REST_NAME, true});
    return entries;
}

float legend_entry_width(const FontSet& fonts, const LegendEntry& entry) {
    return 18 + widgets::text_size(fonts, entry.label, 12.5f, FontFamily::proportional).x + 14;
}

int legend_lines(const FontSet& fonts, const std::vector<LegendEntry>& entries, float width) {
    int lines = 1;
    float x = 0;
    for (const LegendEntry& entry : entries) {
        const float w = legend_entry_width(fonts, entry);
        if (x > 0 && x + w > width) {
            ++lines;
            x = 0;
        }
        x += w;
    }
    return lines;
}

void draw_legend(const App& app, const std::vector<LegendEntry>& entries, float width) {
    const FontSet& fonts = app.fonts();
    const float left = ImGui::GetCursorScreenPos().x;
    float x = 0;
    for (const LegendEntry& entry : entries) {
        const float w = legend_entry_width(fonts, entry);
        if (x > 0 && x + w > width) {
            ImGui::NewLine();
            x = 0;
        }
        ImGui::SetCursorScreenPos(ImVec2(left + x, ImGui::GetCursorScreenPos().y));
        const ImVec2 pos = ImGui::GetCursorScreenPos();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 min(pos.x, pos.y + 4), max(pos.x + 12, pos.y + 16);
        draw->AddRectFilled(min, max, entry.fill, 3);
        if (entry.hatched) hatch(draw, min, max);
        ImGui::Dummy(ImVec2(16, 18));
        ImGui::SameLine(0, 2);
        text(fonts, entry.label, 12.5f, FontFamily::proportional, palette::muted);
        ImGui::SameLine(0, 0);
        x += w;
    }
    ImGui::NewLine();
}

// The menu of the tile that was right-clicked: the lists' file menu, or for
// a folder, opening it here and the Folders tab's menu.
void draw_tile_menu(const App& app, SpaceMapCache& cache, std::vector<UiAction>& actions) {
    if (!ImGui::BeginPopup("##map_menu")) return;
    const ScanReport& report = *app.report;
    bool found = false;
    if (cache.menu_kind == MapItem::Kind::file) {
        const auto& files = report.largest_files;
        const auto file = std::find_if(files.begin(), files.end(),
                                       [&](const FileEntry& e) { return e.path.native() == cache.menu_path.native(); });
        if (file != files.end()) {
            found = true;
            list_table::file_menu_entries(app, *file, actions);
        }
    } else {
        const auto& folders = report.folder_map;
        const auto folder = std::find_if(folders.begin(), folders.end(),
                                         [&](const FolderEntry& e) { return e.path.native() == cache.menu_path.native(); });
        if (folder != folders.end()) {
            found = true;
            if (ImGui::MenuItem(tr(TextId::open_in_map).data())) actions.push_back(ui_action::OpenMapFolder{folder->path});
            list_table::folder_menu_entries(app, *folder, actions);
        }
    }
    if (!found) ImGui::CloseCurrentPopup();  // gone meanwhile
    widgets::close_popup_on_escape();
    ImGui::EndPopup();
}

// The tiles, their labels and what the pointer does over them.
void draw_map(const App& app, SpaceMapCache& cache, const Placement& at, ImVec2 size, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const ScanReport& report = *app.report;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    ImGui::SetCursorScreenPos(at.origin);
    ImGui::InvisibleButton("##space_map", size, ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    widgets::label_last_item("##space_map");
    const bool map_hovered = ImGui::IsItemHovered();
    const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    const bool double_clicked = clicked && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const MapTile* hovered = map_hovered ? tile_at(cache.tiles, (mouse.x - at.origin.x) / at.scale_x,
                                                    (mouse.y - at.origin.y) / at.scale_y)
                                         : nullptr;

    const std::uint64_t folder_bytes = map_bytes(report.folder_map[*cache.folder_index], cache.on_disk);
    draw->AddRectFilled(at.origin, ImVec2(at.origin.x + size.x, at.origin.y + size.y), palette::hairline, 6);
    const bool probing = ItemProbe::active();
    for (const MapTile& tile : cache.tiles) {
        const ImVec2 min = at.min(tile.rect), max = at.max(tile.rect);
        if (max.x <= min.x || max.y <= min.y) continue;
        const bool selected = tile.item.kind == MapItem::Kind::file &&
                              app.selection.contains(report.largest_files[tile.item.index].path);
        const ImU32 fill = selected ? palette::teal_soft : tile_fill(report, tile, folder_bytes, cache.on_disk);
        draw->AddRectFilled(min, max, fill, 3);
        if (tile.nested) draw->AddRect(min, max, blend(fill, palette::teal_dark, 0.35f), 3);
        if (tile.item.kind == MapItem::Kind::rest) hatch(draw, min, max);
        if (selected) draw->AddRect(min, max, palette::teal_dark, 3, 0, 2);
        tile_label(fonts, draw, tile, fill, min, max);
        if (probing) {
            const ImVec2 probe_max = tile.nested ? ImVec2(max.x, std::min(max.y, min.y + NEST_HEADER - GAP)) : max;
            ItemProbe::record_text(shown_name(tile), min, probe_max);
        }
    }
    if (cache.focused && *cache.focused < cache.tiles.size()) {
        const MapTile& focused = cache.tiles[*cache.focused];
        draw->AddRect(at.min(focused.rect), at.max(focused.rect), palette::navy, 3, 0, 2);
    }
    draw_tile_menu(app, cache, actions);
    if (clicked) {
        // The second click of a double click acts only on what the first one
        // clicked: after a folder opened, it lands on a tile never pointed at.
        const std::filesystem::path target = hovered != nullptr ? tile_path(report, *hovered) : std::filesystem::path();
        const bool same_target = target.native() == cache.pressed.native();
        cache.pressed = target;
        if (double_clicked && !same_target) return;
        if (hovered == nullptr) return;
        if (hovered->item.kind == MapItem::Kind::folder && !double_clicked) {
            actions.push_back(ui_action::OpenMapFolder{target});
        }
        if (hovered->item.kind == MapItem::Kind::file && double_clicked) actions.push_back(ui_action::RevealPath{target});
    }
    if (hovered == nullptr) return;
    draw->AddRect(at.min(hovered->rect), at.max(hovered->rect), palette::teal, 3, 0, 2);
    hover_details(app, cache, *hovered);
    if (hovered->item.kind == MapItem::Kind::folder) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (hovered->item.kind != MapItem::Kind::rest && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
        cache.menu_path = tile_path(report, *hovered);
        cache.menu_kind = hovered->item.kind;
        ImGui::OpenPopup("##map_menu");
    }
}

// The arrow keys move between the tiles of one level, Enter opens a folder
// (or reveals a file), Backspace or the mouse's back button goes up.
void handle_keys(const App& app, SpaceMapCache& cache, std::vector<UiAction>& actions) {
    if (app.review || ImGui::GetIO().WantTextInput || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) return;
    const ScanReport& report = *app.report;
    const auto pressed = [](ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), true); };
    const int dx = pressed(ImGuiKey_RightArrow) ? 1 : pressed(ImGuiKey_LeftArrow) ? -1 : 0;
    const int dy = pressed(ImGuiKey_DownArrow) ? 1 : pressed(ImGuiKey_UpArrow) ? -1 : 0;
    if ((dx != 0 || dy != 0) && !cache.tiles.empty()) {
        cache.focused = cache.focused ? neighbour_tile(cache.tiles, *cache.focused, dx, dy) : 0;
    }
    if (cache.focused && *cache.focused < cache.tiles.size() &&
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false)) {
        const MapTile& tile = cache.tiles[*cache.focused];
        if (tile.item.kind == MapItem::Kind::folder) actions.push_back(ui_action::OpenMapFolder{tile_path(report, tile)});
        if (tile.item.kind == MapItem::Kind::file) actions.push_back(ui_action::RevealPath{tile_path(report, tile)});
    }
    const bool can_go_up = cache.trail.size() > 1;
    const bool backspace = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Backspace), false);
    const bool mouse_back = ImGui::IsMouseClicked(MOUSE_BACK);
    if (can_go_up && (backspace || mouse_back)) {
        actions.push_back(ui_action::OpenMapFolder{report.folder_map[cache.trail[cache.trail.size() - 2]].path});
    }
}

void draw_centred_note(const App& app, const char* note) {
    widgets::vertical_space(24);
    const float width = widgets::text_size(app.fonts(), note, 14, FontFamily::proportional).x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (ImGui::GetContentRegionAvail().x - width) * 0.5f));
    text(app.fonts(), note, 14, FontFamily::proportional, palette::muted);
}

}  // namespace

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
    // The Folders tab's switch decides what a tile weighs.
    cache.on_disk = app.shows_size_on_disk();
    // The trail is known before the map's size: lay out at the last size first.
    refresh_space_map(cache, report, app.report_generation, app.map_folder, cache.width, cache.height);
    draw_breadcrumb(app, cache, actions);
    text(app.fonts(), NAVIGATION_HINT, 12, FontFamily::proportional, palette::muted);
    widgets::vertical_space(4);

    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    // The legend's lines are counted with the entries of the last layout; a
    // change of their number moves the map's bottom edge by one line at most.
    const std::vector<LegendEntry> last_entries = legend_entries(cache);
    const float legend_height = LEGEND_LINE * static_cast<float>(legend_lines(app.fonts(), last_entries, available.x)) + 8;
    const ImVec2 size(std::floor(available.x), std::floor(std::max(80.0f, available.y - legend_height)));
    // While the pointer is over the map, a bar or a banner that comes or goes
    // stretches the tiles instead of rearranging them under it.
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    const bool pointer_on_map = cache.width > 0 && mouse.x >= origin.x && mouse.x < origin.x + std::max(size.x, cache.width) &&
                                mouse.y >= origin.y && mouse.y < origin.y + std::max(size.y, cache.height);
    refresh_space_map(cache, report, app.report_generation, app.map_folder, size.x, size.y, pointer_on_map);
    if (cache.tiles.empty()) {
        draw_centred_note(app, EMPTY_FOLDER);
    } else {
        const Placement at{origin, size.x / cache.width, size.y / cache.height};
        draw_map(app, cache, at, size, actions);
        ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + size.y + 8));
        draw_legend(app, legend_entries(cache), available.x);
    }
    handle_keys(app, cache, actions);
}

}  // namespace tidewell
