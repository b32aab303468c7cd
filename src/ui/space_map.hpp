// What the space map shows of one folder: a tile per kept child folder, per
// kept large file directly inside it, and one for the rest, laid out once
// per folder, report and map size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scanner/records.hpp"
#include "ui/map_layout.hpp"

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
    int type_rank = -1;  // a file's place in the legend, -1 when not in it
};

// Tiles smaller than this (in square units) join the rest: they could show
// neither a name nor a pointer target worth aiming at.
inline constexpr float MIN_TILE_AREA = 48.0f;
// A tile smaller than this shows no name (the tile's inner margin included).
inline constexpr float MIN_LABEL_WIDTH = 36.0f;
inline constexpr float MIN_LABEL_HEIGHT = 25.0f;

// The folder_map index of `folder`, or of the root when `folder` is empty or
// no longer kept; none when the report has no map.
std::optional<std::size_t> map_folder_index(const ScanReport& report, const std::filesystem::path& folder);

// The folder's kept child folders, its kept files and the rest (what they do
// not cover, when anything), largest first.
std::vector<MapItem> map_items(const ScanReport& report, std::size_t folder_index);

// Lays the items out in `size`; items too small to draw join the rest.
std::vector<MapTile> lay_out_map(std::vector<MapItem> items, float width, float height);

// The kept folders from the root down to the folder, for the breadcrumb.
std::vector<std::size_t> map_trail(const ScanReport& report, std::size_t folder_index);

// The tile under a point (relative to the map), if any.
const MapTile* tile_at(const std::vector<MapTile>& tiles, float x, float y);

// The map as last laid out, and what it was laid out from.
struct SpaceMapCache {
    std::uint64_t generation = 0;
    std::filesystem::path folder;
    float width = 0;
    float height = 0;
    bool valid = false;

    std::optional<std::size_t> folder_index;
    std::vector<MapTile> tiles;
    std::vector<std::size_t> trail;
    std::vector<std::string> legend;  // the file types with their own colour, largest first
    bool other_types = false;         // files of types beyond the legend are on the map
    std::filesystem::path menu_file;  // the file whose menu is open
};

// Lays the map out again when the report, the folder or the size changed;
// true when it did.
bool refresh_space_map(SpaceMapCache& cache, const ScanReport& report, std::uint64_t generation,
                       const std::filesystem::path& folder, float width, float height);

}  // namespace tidewell
