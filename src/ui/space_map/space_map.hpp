// What the space map shows of one folder: a tile per kept child folder, per
// kept large file directly inside it, and one for the rest; folder tiles
// large enough hold their own children below a slim header, several levels
// deep. Laid out once per folder, report and map size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scanner/records.hpp"
#include "ui/space_map/map_layout.hpp"

namespace tidewell {

struct MapItem {
    enum class Kind { folder, file, rest };
    Kind kind = Kind::rest;
    std::size_t index = 0;  // into folder_map (folders) or largest_files (files)
    std::uint64_t bytes = 0;
};

struct MapTile {
    MapItem item;
    MapRect rect;  // relative to the map's top left corner
    std::string name;    // filled in by refresh_space_map where a label fits
    int type_color = -1;  // a file's type colour (a slot of MapIndex::colored_types), -1 for other types
    int depth = 0;        // 0 for the tiles of the folder the map shows
    std::size_t holder = 0;  // the folder_map index of the folder whose item it is
    bool nested = false;  // a folder tile that holds its children below a header
};

// Tiles smaller than this (in square units) join the rest: they could show
// neither a name nor a pointer target worth aiming at.
inline constexpr float MIN_TILE_AREA = 48.0f;
// A tile smaller than this shows no name (the tile's inner margin included).
inline constexpr float MIN_LABEL_WIDTH = 36.0f;
inline constexpr float MIN_LABEL_HEIGHT = 25.0f;
// A folder tile holds its children when it is at least this large; they
// are laid out below a header this high, inside a margin this wide.
inline constexpr float MIN_NEST_WIDTH = 72.0f;
inline constexpr float MIN_NEST_HEIGHT = 56.0f;
inline constexpr float NEST_HEADER = 19.0f;
inline constexpr float NEST_MARGIN = 3.0f;
// How many levels below the shown folder the map draws at most.
inline constexpr int MAX_NEST_DEPTH = 6;
// How many file types get a colour of their own; the rest share one.
inline constexpr std::size_t COLORED_TYPES = 8;

// Every folder's items and every kept file's colour, worked out once per
// report: the base of every layout of that report.
struct MapIndex {
    // Per folder_map entry: its kept child folders, its kept files and the
    // rest (what they do not cover, when anything), largest first.
    std::vector<std::vector<MapItem>> items;
    // The file types with their own colour, largest in the whole scan first;
    // the colours do not change from folder to folder.
    std::vector<std::string> colored_types;
    // Per largest_files entry: its slot in colored_types, -1 for other types.
    std::vector<int> file_color;
};

// The size the map gives an entry.
// What a tile weighs: the logical size, or with `on_disk` the space on disk
// (the Folders tab's switch).
std::uint64_t map_bytes(const FolderEntry& folder, bool on_disk = false);
std::uint64_t map_bytes(const FileEntry& file, bool on_disk = false);

MapIndex build_map_index(const ScanReport& report, bool on_disk = false);

// The folder_map index of `folder`, or of the root when `folder` is empty or
// no longer kept; none when the report has no map.
std::optional<std::size_t> map_folder_index(const ScanReport& report, const std::filesystem::path& folder);

// The folder's kept child folders, its kept files and the rest, largest first.
std::vector<MapItem> map_items(const ScanReport& report, std::size_t folder_index);

// Lays the items out in `size` (one level); items too small to draw join the rest.
std::vector<MapTile> lay_out_map(std::vector<MapItem> items, float width, float height);

// Lays out the folder's items and, inside each folder tile large enough, that
// folder's items in turn. A tile comes after its enclosing folder's tile.
std::vector<MapTile> lay_out_nested(const MapIndex& index, std::size_t folder_index, float width, float height);

// The kept folders from the root down to the folder, for the breadcrumb.
std::vector<std::size_t> map_trail(const ScanReport& report, std::size_t folder_index);

// The innermost tile under a point (relative to the map), if any.
const MapTile* tile_at(const std::vector<MapTile>& tiles, float x, float y);

// The top-level tile next to `from` in a direction (dx, dy: each -1, 0 or 1)
// for the arrow keys: the nearest whose centre lies that way; `from` itself
// when there is none.
std::size_t neighbour_tile(const std::vector<MapTile>& tiles, std::size_t from, int dx, int dy);

// The map as last laid out, and what it was laid out from.
struct SpaceMapCache {
    std::uint64_t generation = 0;
    std::filesystem::path folder;
    float width = 0;
    float height = 0;
    bool valid = false;

    // Set by the page before each refresh: tiles weigh their space on disk.
    bool on_disk = false;
    std::uint64_t index_generation = 0;
    bool index_on_disk = false;
    bool index_valid = false;
    MapIndex index;

    std::optional<std::size_t> folder_index;
    std::vector<MapTile> tiles;
    std::vector<std::size_t> trail;
    std::vector<int> legend;   // the colour slots of the types on the map, in slot order
    bool other_types = false;  // files of types without their own colour are on the map
    std::filesystem::path menu_path;  // the entry whose menu is open
    MapItem::Kind menu_kind = MapItem::Kind::file;
    std::filesystem::path pressed;  // what the last primary click landed on, to tell a double click's target
    std::optional<std::size_t> focused;  // the tile the arrow keys reached
};

// Lays the map out again when the report, the folder or the size changed;
// true when it did. With `keep_arrangement` a change of size alone keeps
// the tiles where they are (the view stretches them), so that nothing moves
// under the pointer.
bool refresh_space_map(SpaceMapCache& cache, const ScanReport& report, std::uint64_t generation,
                       const std::filesystem::path& folder, float width, float height, bool keep_arrangement = false);

}  // namespace tidewell
