#include "ui/space_map.hpp"

#include <algorithm>
#include <map>

#include "core/paths.hpp"
#include "scanner/file_types.hpp"
#include "scanner/folder_map.hpp"
#include "ui/list_view.hpp"

namespace tidewell {
namespace {

constexpr std::size_t LEGEND_TYPES = 5;

bool is_separator(NativeChar c) {
    return c == NativeChar('/') || (NATIVE_SYNTAX == PathSyntax::windows && c == NativeChar('\\'));
}

bool is_direct_child(NativeView path, NativeView folder) {
    const std::size_t start = name_start_below(folder, path);
    if (start == 0 || start >= path.size()) return false;
    return std::none_of(path.begin() + static_cast<std::ptrdiff_t>(start), path.end(), is_separator);
}

}  // namespace

std::optional<std::size_t> map_folder_index(const ScanReport& report, const std::filesystem::path& folder) {
    if (report.folder_map.empty()) return std::nullopt;
    if (folder.empty()) return 0;
    // The map's folders are named by the report's own paths, so their text
    // matches at once; a path spelt otherwise is compared name by name.
    for (std::size_t i = 0; i < report.folder_map.size(); ++i) {
        if (report.folder_map[i].path.native() == folder.native()) return i;
    }
    for (std::size_t i = 0; i < report.folder_map.size(); ++i) {
        if (compare_paths(CompactPath(report.folder_map[i].path), CompactPath(folder)) == 0) return i;
    }
    return 0;
}

std::vector<MapItem> map_items(const ScanReport& report, std::size_t folder_index) {
    const FolderEntry& folder = report.folder_map[folder_index];
    const NativeView folder_text = folder.path.native();
    std::vector<MapItem> items;
    std::uint64_t covered = 0;
    for (std::size_t i = 0; i < report.folder_map.size(); ++i) {
        const FolderEntry& child = report.folder_map[i];
        if (!is_direct_child(child.path.native(), folder_text)) continue;
        items.push_back(MapItem{MapItem::Kind::folder, i, child.bytes});
        covered = saturating_add(covered, child.bytes);
    }
    for (std::size_t i = 0; i < report.largest_files.size(); ++i) {
        const FileEntry& file = report.largest_files[i];
        if (!is_direct_child(file.path.native(), folder_text)) continue;
        items.push_back(MapItem{MapItem::Kind::file, i, file.bytes});
        covered = saturating_add(covered, file.bytes);
    }
    if (folder.bytes > covered) items.push_back(MapItem{MapItem::Kind::rest, 0, folder.bytes - covered});
    std::stable_sort(items.begin(), items.end(), [](const MapItem& a, const MapItem& b) { return a.bytes > b.bytes; });
    return items;
}

std::vector<MapTile> lay_out_map(std::vector<MapItem> items, float width, float height) {
    double total = 0;
    for (const MapItem& item : items) total += static_cast<double>(item.bytes);
    if (total <= 0 || width <= 0 || height <= 0) return {};
    const double area_per_byte = static_cast<double>(width) * height / total;
    // Too small to draw: into the rest, which keeps its place by size.
    std::uint64_t folded = 0;
    std::erase_if(items, [&](const MapItem& item) {
        if (item.kind == MapItem::Kind::rest || static_cast<double>(item.bytes) * area_per_byte >= MIN_TILE_AREA) {
            return false;
        }
        folded = saturating_add(folded, item.bytes);
        return true;
    });
    if (folded > 0) {
        auto rest = std::find_if(items.begin(), items.end(), [](const MapItem& i) { return i.kind == MapItem::Kind::rest; });
        if (rest == items.end()) {
            items.push_back(MapItem{MapItem::Kind::rest, 0, folded});
        } else {
            rest->bytes = saturating_add(rest->bytes, folded);
        }
        std::stable_sort(items.begin(), items.end(), [](const MapItem& a, const MapItem& b) { return a.bytes > b.bytes; });
    }
    std::vector<std::uint64_t> sizes;
    sizes.reserve(items.size());
    for (const MapItem& item : items) sizes.push_back(item.bytes);
    const std::vector<MapRect> rects = squarify(sizes, MapRect{0, 0, width, height});
    std::vector<MapTile> tiles;
    tiles.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!rects[i].empty()) tiles.push_back(MapTile{items[i], rects[i], {}, -1});
    }
    return tiles;
}

std::vector<std::size_t> map_trail(const ScanReport& report, std::size_t folder_index) {
    const NativeView folder = report.folder_map[folder_index].path.native();
    std::vector<std::size_t> trail;
    for (std::size_t i = 0; i < report.folder_map.size(); ++i) {
        if (i == folder_index || holds_path(report.folder_map[i].path.native(), folder)) trail.push_back(i);
    }
    // Ancestors have shorter paths.
    std::sort(trail.begin(), trail.end(), [&](std::size_t a, std::size_t b) {
        return report.folder_map[a].path.native().size() < report.folder_map[b].path.native().size();
    });
    return trail;
}

const MapTile* tile_at(const std::vector<MapTile>& tiles, float x, float y) {
    for (const MapTile& tile : tiles) {
        if (tile.rect.contains(x, y)) return &tile;
    }
    return nullptr;
}

bool refresh_space_map(SpaceMapCache& cache, const ScanReport& report, std::uint64_t generation,
                       const std::filesystem::path& folder, float width, float height) {
    if (cache.valid && cache.generation == generation && cache.width == width && cache.height == height &&
        cache.folder.native() == folder.native()) {
        return false;
    }
    cache = SpaceMapCache{};
    cache.generation = generation;
    cache.folder = folder;
    cache.width = width;
    cache.height = height;
    cache.valid = true;
    cache.folder_index = map_folder_index(report, folder);
    if (!cache.folder_index) return true;
    cache.tiles = lay_out_map(map_items(report, *cache.folder_index), width, height);
    cache.trail = map_trail(report, *cache.folder_index);

    // Names and file types once per layout, not once per frame; only tiles
    // big enough to hold a label get a name.
    std::vector<std::string> extensions(cache.tiles.size());
    std::map<std::string, std::uint64_t> type_bytes;
    for (std::size_t i = 0; i < cache.tiles.size(); ++i) {
        MapTile& tile = cache.tiles[i];
        const bool labelled = tile.rect.width() >= MIN_LABEL_WIDTH && tile.rect.height() >= MIN_LABEL_HEIGHT;
        if (tile.item.kind == MapItem::Kind::folder && labelled) {
            tile.name = entry_name(report.folder_map[tile.item.index].path);
        }
        if (tile.item.kind != MapItem::Kind::file) continue;
        const FileEntry& file = report.largest_files[tile.item.index];
        if (labelled) tile.name = entry_name(file.path);
        extensions[i] = file_extension(file.path.native());
        auto& bytes = type_bytes[extensions[i]];
        bytes = saturating_add(bytes, tile.item.bytes);
    }
    std::vector<std::pair<std::string, std::uint64_t>> ranked(type_bytes.begin(), type_bytes.end());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (std::size_t i = 0; i < ranked.size() && i < LEGEND_TYPES; ++i) cache.legend.push_back(ranked[i].first);
    cache.other_types = ranked.size() > LEGEND_TYPES;
    for (std::size_t i = 0; i < cache.tiles.size(); ++i) {
        if (cache.tiles[i].item.kind != MapItem::Kind::file) continue;
        const auto at = std::find(cache.legend.begin(), cache.legend.end(), extensions[i]);
        if (at != cache.legend.end()) cache.tiles[i].type_rank = static_cast<int>(at - cache.legend.begin());
    }
    return true;
}

}  // namespace tidewell
