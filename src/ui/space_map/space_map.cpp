/*
 * Turns a scan report into the space map's tiles and keeps them cached between frames.
 * build_map_index runs once per report and size mode: it links each kept folder and file to the
 * kept folder that holds it, adds a rest item for bytes the children do not cover, and picks the
 * type colours. lay_out_nested squarifies one folder's items, then recurses into folder tiles with
 * room, emitting each parent before its children. tile_at and neighbour_tile rely on that order
 * and on depth. refresh_space_map decides whether the index, the layout, the labels and the legend
 * need rebuilding.
 */
#include "ui/space_map/space_map.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/paths.hpp"
#include "scanner/file_types.hpp"
#include "scanner/folder_map.hpp"
#include "ui/text/bidi.hpp"
#include "ui/lists/list_view.hpp"

namespace tidewell {
namespace {

bool is_separator(NativeChar c) {
    return c == NativeChar('/') || (NATIVE_SYNTAX == PathSyntax::windows && c == NativeChar('\\'));
}

// A folder's text as its children's parent text reads: without trailing
// separators, so that "/r/" and the parent of "/r/a" agree.
NativeView folder_key(NativeView path) {
    while (!path.empty() && is_separator(path.back())) path.remove_suffix(1);
    return path;
}

// The text of the folder that holds `path`, in folder_key's form; none for a root.
std::optional<NativeView> parent_key(NativeView path) {
    // The parent text is cut by pointer difference, so final_name's result must point into `path`.
    // For example, "/r/a" gives name "a" at offset 3, the prefix "/r/", and the key "/r".
    const NativeView name = final_name<NativeChar>(path, NATIVE_SYNTAX);
    if (name.empty()) return std::nullopt;
    return folder_key(path.substr(0, static_cast<std::size_t>(name.data() - path.data())));
}

bool larger(const MapItem& a, const MapItem& b) { return a.bytes > b.bytes; }

}  // namespace

std::uint64_t map_bytes(const FolderEntry& folder, bool on_disk) { return on_disk ? folder.allocated_bytes : folder.bytes; }
std::uint64_t map_bytes(const FileEntry& file, bool on_disk) { return on_disk ? file.allocated_bytes : file.bytes; }

MapIndex build_map_index(const ScanReport& report, bool on_disk) {
    MapIndex index;
    const auto& folders = report.folder_map;
    index.items.resize(folders.size());
    // The texts are put together once; the index below refers into them.
    std::vector<NativeString> folder_texts;
    folder_texts.reserve(folders.size());
    for (const FolderEntry& folder : folders) folder_texts.push_back(folder.path.native());
    std::unordered_map<NativeView, std::size_t> by_text;
    by_text.reserve(folders.size());
    // With duplicate keys, try_emplace keeps the first folder's index.
    for (std::size_t i = 0; i < folders.size(); ++i) by_text.try_emplace(folder_key(folder_texts[i]), i);
    // Finds the index of the kept folder directly above `path`. A root, or a parent the map did
    // not keep, gives none.
    const auto holder = [&](NativeView path) -> std::optional<std::size_t> {
        const auto parent = parent_key(path);
        if (!parent) return std::nullopt;
        const auto found = by_text.find(*parent);
        if (found == by_text.end()) return std::nullopt;
        return found->second;
    };
    // Per folder, the bytes of the children attached to it so far. The rest item is what is left
    // over.
    std::vector<std::uint64_t> covered(folders.size(), 0);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const auto parent = holder(folder_texts[i]);
        // Skips roots and any folder whose parent key resolves to itself, so that no folder
        // becomes its own item.
        if (!parent || *parent == i) continue;
        index.items[*parent].push_back(MapItem{MapItem::Kind::folder, i, map_bytes(folders[i], on_disk)});
        covered[*parent] = saturating_add(covered[*parent], map_bytes(folders[i], on_disk));
    }
    // File types take their colours by their bytes in the whole scan.
    for (const FileTypeEntry& type : report.file_types) {
        // Takes the first COLORED_TYPES types in report order, skipping the "other" entry.
        if (index.colored_types.size() == COLORED_TYPES) break;
        if (!type.other) index.colored_types.push_back(type.extension);
    }
    index.file_color.assign(report.largest_files.size(), -1);
    for (std::size_t i = 0; i < report.largest_files.size(); ++i) {
        const FileEntry& file = report.largest_files[i];
        // The search is linear, over at most COLORED_TYPES entries.
        const auto slot = std::find(index.colored_types.begin(), index.colored_types.end(), file_extension(file.path.native()));
        if (slot != index.colored_types.end()) index.file_color[i] = static_cast<int>(slot - index.colored_types.begin());
        const auto parent = holder(file.path.native());
        // A file whose folder was not kept joins no item list. Its bytes stay inside some
        // ancestor's rest.
        if (!parent) continue;
        index.items[*parent].push_back(MapItem{MapItem::Kind::file, i, map_bytes(file, on_disk)});
        covered[*parent] = saturating_add(covered[*parent], map_bytes(file, on_disk));
    }
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const std::uint64_t bytes = map_bytes(folders[i], on_disk);
        // A rest item is added only when something is uncovered. For example, a 100-byte folder
        // with children of 60 and 30 gets a rest of 10; at 90 or more covered, it gets none.
        if (bytes > covered[i]) index.items[i].push_back(MapItem{MapItem::Kind::rest, 0, bytes - covered[i]});
        // Largest first, as squarify requires. The stable sort keeps equal sizes in insertion
        // order: folders, then files, then the rest.
        std::stable_sort(index.items[i].begin(), index.items[i].end(), larger);
    }
    return index;
}

std::optional<std::size_t> map_folder_index(const ScanReport& report, const std::filesystem::path& folder) {
    if (report.folder_map.empty()) return std::nullopt;
    // An empty path means the root, which is taken to be entry 0.
    if (folder.empty()) return 0;
    // The map's folders are named by the report's own paths, so their text
    // matches at once; a path spelt otherwise is compared name by name.
    for (std::size_t i = 0; i < report.folder_map.size(); ++i) {
        if (report.folder_map[i].path.native() == folder.native()) return i;
    }
    // A folder the map did not keep shows the nearest kept folder above it.
    for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
        for (std::size_t i = 0; i < report.folder_map.size(); ++i) {
            if (compare_paths(CompactPath(report.folder_map[i].path), CompactPath(at)) == 0) return i;
        }
        // parent_path of a root is the root itself, so without this check the loop would never
        // end.
        if (at == at.parent_path()) break;
    }
    return 0;
}

// Builds the whole index to return one folder's items. folder_index must be below folder_map's
// size.
std::vector<MapItem> map_items(const ScanReport& report, std::size_t folder_index) {
    return std::move(build_map_index(report).items[folder_index]);
}

std::vector<MapTile> lay_out_map(std::vector<MapItem> items, float width, float height) {
    double total = 0;
    for (const MapItem& item : items) total += static_cast<double>(item.bytes);
    // No bytes, or no area, gives no tiles.
    if (total <= 0 || width <= 0 || height <= 0) return {};
    // For example, a 200×100 map holding 1000 bytes gives 20 units per byte. A 2-byte item would
    // cover 40 units, below MIN_TILE_AREA, so it gets folded.
    const double area_per_byte = static_cast<double>(width) * height / total;
    // Too small to draw: into the rest, which keeps its place by size.
    std::uint64_t folded = 0;
    // The rest item itself is never folded.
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
        // The rest grew, so it may need to move up to keep the largest-first order. When nothing
        // was folded, the caller's order is kept as it came in.
        std::stable_sort(items.begin(), items.end(), larger);
    }
    std::vector<std::uint64_t> sizes;
    sizes.reserve(items.size());
    for (const MapItem& item : items) sizes.push_back(item.bytes);
    const std::vector<MapRect> rects = squarify(sizes, MapRect{0, 0, width, height});
    std::vector<MapTile> tiles;
    tiles.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Empty rectangles are dropped, so there can be fewer tiles than items. Each tile carries
        // its own item rather than an index into `items`.
        if (rects[i].empty()) continue;
        MapTile tile;
        tile.item = items[i];
        tile.rect = rects[i];
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

namespace {

// A folder whose only item is the rest would nest just one hatched tile, so it is not opened.
bool holds_more_than_the_rest(const std::vector<MapItem>& items) {
    return std::any_of(items.begin(), items.end(), [](const MapItem& i) { return i.kind != MapItem::Kind::rest; });
}

void lay_out_level(const MapIndex& index, std::size_t holder, const MapRect& bounds, int depth, std::vector<MapTile>& out) {
    for (MapTile& tile : lay_out_map(index.items[holder], bounds.width(), bounds.height())) {
        tile.holder = holder;
        // lay_out_map works from the origin, so its rectangles are shifted into this level's
        // bounds.
        tile.rect = {tile.rect.x0 + bounds.x0, tile.rect.y0 + bounds.y0, tile.rect.x1 + bounds.x0, tile.rect.y1 + bounds.y0};
        tile.depth = depth;
        const bool roomy = tile.rect.width() >= MIN_NEST_WIDTH && tile.rect.height() >= MIN_NEST_HEIGHT;
        tile.nested = tile.item.kind == MapItem::Kind::folder && roomy && depth < MAX_NEST_DEPTH &&
                      holds_more_than_the_rest(index.items[tile.item.index]);
        // Children sit below the header and inside the margin on the other three sides.
        const MapRect inner{tile.rect.x0 + NEST_MARGIN, tile.rect.y0 + NEST_HEADER, tile.rect.x1 - NEST_MARGIN,
                            tile.rect.y1 - NEST_MARGIN};
        // These are read before the move, because `tile` is not used after it.
        const std::size_t folder = tile.item.index;
        const bool nested = tile.nested;
        out.push_back(std::move(tile));
        // The child is pushed before recursing, so every tile comes after its enclosing folder
        // tile. tile_at depends on that order.
        if (nested) lay_out_level(index, folder, inner, depth + 1, out);
    }
}

}  // namespace

std::vector<MapTile> lay_out_nested(const MapIndex& index, std::size_t folder_index, float width, float height) {
    std::vector<MapTile> tiles;
    // An out-of-range folder gives no tiles instead of reading past `items`.
    if (folder_index >= index.items.size()) return tiles;
    lay_out_level(index, folder_index, MapRect{0, 0, width, height}, 0, tiles);
    return tiles;
}

std::vector<std::size_t> map_trail(const ScanReport& report, std::size_t folder_index) {
    const NativeString folder = report.folder_map[folder_index].path.native();
    std::vector<std::size_t> trail;
    for (std::size_t i = 0; i < report.folder_map.size(); ++i) {
        // Collects the folder and every kept folder whose path holds it.
        if (i == folder_index || holds_path(report.folder_map[i].path.native(), folder)) trail.push_back(i);
    }
    // Ancestors have shorter paths.
    std::sort(trail.begin(), trail.end(), [&](std::size_t a, std::size_t b) {
        return report.folder_map[a].path.native_size() < report.folder_map[b].path.native_size();
    });
    return trail;
}

// Returns a pointer into `tiles`, which stays valid only until that vector changes.
const MapTile* tile_at(const std::vector<MapTile>& tiles, float x, float y) {
    // A tile comes after the folder tile that holds it: the last hit is the innermost.
    for (auto it = tiles.rbegin(); it != tiles.rend(); ++it) {
        if (it->rect.contains(x, y)) return &*it;
    }
    return nullptr;
}

std::size_t neighbour_tile(const std::vector<MapTile>& tiles, std::size_t from, int dx, int dy) {
    if (from >= tiles.size()) return from;
    const MapRect& r = tiles[from].rect;
    const float cx = (r.x0 + r.x1) * 0.5f, cy = (r.y0 + r.y1) * 0.5f;
    std::size_t best = from;
    float best_distance = 0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // Only tiles at `from`'s own depth are candidates, so the arrow keys stay on one level.
        if (i == from || tiles[i].depth != tiles[from].depth) continue;
        const MapRect& t = tiles[i].rect;
        // Beyond the tile's edge in the direction asked.
        const bool beyond = (dx > 0 && t.x0 >= r.x1) || (dx < 0 && t.x1 <= r.x0) || (dy > 0 && t.y0 >= r.y1) ||
                            (dy < 0 && t.y1 <= r.y0);
        if (!beyond) continue;
        const float tx = (t.x0 + t.x1) * 0.5f, ty = (t.y0 + t.y1) * 0.5f;
        // Along the direction counts once, across it twice: the tile straight ahead wins.
        const float along = dx != 0 ? std::abs(tx - cx) : std::abs(ty - cy);
        const float across = dx != 0 ? std::abs(ty - cy) : std::abs(tx - cx);
        // For example, from a centre of (50,50) moving right, a tile centred at (150,60) scores
        // 100+20=120. One centred at (120,120) scores 70+140=210, so the first one wins.
        const float distance = along + 2 * across;
        // The first candidate found is always taken. After that, a tie keeps the earlier tile.
        if (best == from || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

bool refresh_space_map(SpaceMapCache& cache, const ScanReport& report, std::uint64_t generation,
                       const std::filesystem::path& folder, float width, float height, bool keep_arrangement) {
    // A switch of on_disk makes index_on_disk differ, which counts as a new view.
    const bool same_view = cache.valid && cache.generation == generation && cache.folder.native() == folder.native() &&
                           cache.index_on_disk == cache.on_disk;
    // Returns false when nothing changed. With keep_arrangement, a pure size change is also
    // skipped: the old layout stays and the stored width and height keep their old values.
    if (same_view && ((cache.width == width && cache.height == height) || keep_arrangement)) return false;
    // The index is rebuilt only for a new report or size mode. A change of folder or size reuses
    // it.
    if (!cache.index_valid || cache.index_generation != generation || cache.index_on_disk != cache.on_disk) {
        cache.index = build_map_index(report, cache.on_disk);
        cache.index_generation = generation;
        cache.index_on_disk = cache.on_disk;
        cache.index_valid = true;
    }
    // The open menu and the focus survive a resize, but not a new folder, report or mode.
    if (!same_view) {
        cache.menu_path.clear();
        cache.focused.reset();
    }
    cache.generation = generation;
    cache.folder = folder;
    cache.width = width;
    cache.height = height;
    cache.valid = true;
    cache.tiles.clear();
    cache.trail.clear();
    cache.legend.clear();
    cache.other_types = false;
    cache.folder_index = map_folder_index(report, folder);
    // There is no map to show, so the cleared tiles, trail and legend stand, and the call still
    // reports a change.
    if (!cache.folder_index) return true;
    cache.tiles = lay_out_nested(cache.index, *cache.folder_index, width, height);
    cache.trail = map_trail(report, *cache.folder_index);
    // A focus index beyond the new layout is dropped.
    if (cache.focused && *cache.focused >= cache.tiles.size()) cache.focused.reset();

    // Names once per layout, not once per frame; only tiles big enough to
    // hold a label (or a header) get one.
    std::vector<bool> shown_types(cache.index.colored_types.size(), false);
    for (MapTile& tile : cache.tiles) {
        const bool labelled =
            tile.nested || (tile.rect.width() >= MIN_LABEL_WIDTH && tile.rect.height() >= MIN_LABEL_HEIGHT);
        if (tile.item.kind == MapItem::Kind::folder && labelled) {
            tile.name = display_order(entry_name(report.folder_map[tile.item.index].path));
        }
        // Rest tiles get neither a name nor a colour.
        if (tile.item.kind != MapItem::Kind::file) continue;
        if (labelled) tile.name = display_order(entry_name(report.largest_files[tile.item.index].path));
        // Colour and legend entries are taken for every file tile, labelled or not.
        tile.type_color = cache.index.file_color[tile.item.index];
        if (tile.type_color >= 0) {
            shown_types[static_cast<std::size_t>(tile.type_color)] = true;
        } else {
            cache.other_types = true;
        }
    }
    // The legend lists slots in ascending order, not in the order they were met.
    for (std::size_t i = 0; i < shown_types.size(); ++i) {
        if (shown_types[i]) cache.legend.push_back(static_cast<int>(i));
    }
    return true;
}

}  // namespace tidewell
