// The space map: which tiles a folder shows, and the tab drawn headless —
// zooming in and out, the file menu, double clicks and moved files.
#include "ui/space_map/space_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "support/ui_harness.hpp"
#include "ui/window/views.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// /r holds a (with b inside) and c, kept; c/d is not kept, so its file is
// part of c's rest. Files: big.iso in /r, x.bin in a, e.bin in c/d.
ScanReport sample_report() {
    ScanReport report;
    const fs::path r = fs::path("/r");
    report.root = r;
    report.folder_map = {{r, 1000, 6}, {r / "a", 600, 3}, {r / "a" / "b", 300, 2}, {r / "c", 200, 2}};
    FileEntry big;
    big.path = r / "big.iso";
    big.bytes = 150;
    big.can_recycle = true;
    FileEntry x;
    x.path = r / "a" / "x.bin";
    x.bytes = 250;
    x.can_recycle = true;
    FileEntry e;
    e.path = r / "c" / "d" / "e.bin";
    e.bytes = 100;
    report.largest_files = {x, big, e};
    report.totals.logical_bytes = 1000;
    report.totals.files_scanned = 6;
    report.file_types = {{"bin", 350, 2}, {"iso", 150, 1}, {"", 500, 3}};
    return report;
}

struct Shown {
    MapItem::Kind kind;
    std::uint64_t bytes;
};

std::vector<Shown> shown(const std::vector<MapItem>& items) {
    std::vector<Shown> out;
    for (const MapItem& item : items) out.push_back({item.kind, item.bytes});
    return out;
}

bool operator==(const Shown& a, const Shown& b) { return a.kind == b.kind && a.bytes == b.bytes; }

TEST(SpaceMapItems, AFolderShowsItsKeptChildrenItsFilesAndTheRest) {
    using K = MapItem::Kind;
    const ScanReport report = sample_report();
    const struct {
        const char* folder;
        std::vector<Shown> items;
    } cases[] = {
        {"/r", {{K::folder, 600}, {K::folder, 200}, {K::file, 150}, {K::rest, 50}}},
        {"/r/a", {{K::folder, 300}, {K::file, 250}, {K::rest, 50}}},
        {"/r/c", {{K::rest, 200}}},  // e.bin lies in a folder the map did not keep
        {"/r/a/b", {{K::rest, 300}}},
    };
    for (const auto& c : cases) {
        const auto index = map_folder_index(report, c.folder);
        ASSERT_TRUE(index) << c.folder;
        EXPECT_EQ(report.folder_map[*index].path, fs::path(c.folder));
        EXPECT_EQ(shown(map_items(report, *index)), c.items) << c.folder;
    }
    // A folder the map no longer keeps shows the nearest kept one above it.
    EXPECT_EQ(map_folder_index(report, "/r/gone"), std::optional<std::size_t>(0));
    EXPECT_EQ(map_folder_index(report, "/r/a/gone/deeper"), std::optional<std::size_t>(1));
    EXPECT_EQ(map_folder_index(ScanReport{}, "/r"), std::nullopt);
}

TEST(SpaceMapItems, TrailRunsFromTheRootDown) {
    const ScanReport report = sample_report();
    EXPECT_EQ(map_trail(report, 2), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(map_trail(report, 0), (std::vector<std::size_t>{0}));
}

TEST(SpaceMapItems, TilesTooSmallToDrawJoinTheRest) {
    using K = MapItem::Kind;
    // On a 100 × 100 map a size of 4 of 10,000 would be 4 square units.
    const std::vector<MapItem> items = {{K::folder, 0, 9000}, {K::file, 0, 900}, {K::folder, 1, 4}, {K::rest, 0, 96}};
    const auto tiles = lay_out_map(items, 100, 100);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[2].item.kind, K::rest);
    EXPECT_EQ(tiles[2].item.bytes, 100u);
    // With no rest yet, one is made for what was folded.
    std::vector<MapItem> small_files(25, MapItem{K::file, 0, 4});
    small_files.insert(small_files.begin(), MapItem{K::folder, 0, 9900});
    const auto made = lay_out_map(small_files, 100, 100);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1].item.kind, K::rest);
    EXPECT_EQ(made[1].item.bytes, 100u);
    EXPECT_TRUE(lay_out_map({}, 100, 100).empty());
}

TEST(SpaceMapItems, LaysOutAgainOnlyWhenSomethingChanged) {
    const ScanReport report = sample_report();
    SpaceMapCache cache;
    EXPECT_TRUE(refresh_space_map(cache, report, 1, {}, 800, 500));
    EXPECT_FALSE(refresh_space_map(cache, report, 1, {}, 800, 500));
    EXPECT_TRUE(refresh_space_map(cache, report, 1, {}, 801, 500));
    EXPECT_TRUE(refresh_space_map(cache, report, 1, "/r/a", 801, 500));
    EXPECT_TRUE(refresh_space_map(cache, report, 2, "/r/a", 801, 500));
    EXPECT_EQ(cache.trail.size(), 2u);
    EXPECT_EQ(cache.legend, (std::vector<int>{0}));  // .bin only: the view holds no .iso
    // A change of size alone keeps the arrangement when asked to.
    const std::vector<MapTile> before = cache.tiles;
    EXPECT_FALSE(refresh_space_map(cache, report, 2, "/r/a", 700, 400, true));
    EXPECT_EQ(cache.tiles.size(), before.size());
    EXPECT_EQ(cache.width, 801);
    EXPECT_TRUE(refresh_space_map(cache, report, 2, "/r/a", 700, 400));
    EXPECT_EQ(cache.width, 700);
}

TEST(SpaceMapItems, WeighsTheSpaceOnDiskWhenSwitched) {
    ScanReport report = sample_report();
    // On disk, a is mostly a sparse file: x.bin takes 10 of its 250 bytes.
    for (FolderEntry& folder : report.folder_map) folder.allocated_bytes = folder.bytes;
    report.folder_map[1].allocated_bytes = 360;
    report.folder_map[0].allocated_bytes = 760;
    for (FileEntry& file : report.largest_files) file.allocated_bytes = file.bytes;
    report.largest_files[0].allocated_bytes = 10;
    const MapIndex logical = build_map_index(report);
    const MapIndex on_disk = build_map_index(report, true);
    EXPECT_EQ(shown(logical.items[1]), (std::vector<Shown>{{MapItem::Kind::folder, 300}, {MapItem::Kind::file, 250},
                                                           {MapItem::Kind::rest, 50}}));
    EXPECT_EQ(shown(on_disk.items[1]), (std::vector<Shown>{{MapItem::Kind::folder, 300}, {MapItem::Kind::rest, 50},
                                                           {MapItem::Kind::file, 10}}));

    SpaceMapCache cache;
    EXPECT_TRUE(refresh_space_map(cache, report, 1, {}, 800, 500));
    cache.on_disk = true;
    EXPECT_TRUE(refresh_space_map(cache, report, 1, {}, 800, 500, true));  // the switch always lays out again
    EXPECT_EQ(shown(cache.index.items[1]), shown(on_disk.items[1]));
    EXPECT_FALSE(refresh_space_map(cache, report, 1, {}, 800, 500));
}

const MapTile& find_tile(const std::vector<MapTile>& tiles, MapItem::Kind kind, std::size_t index) {
    const auto found = std::find_if(tiles.begin(), tiles.end(),
                                    [&](const MapTile& t) { return t.item.kind == kind && t.item.index == index; });
    if (found == tiles.end()) throw std::runtime_error("no such tile");
    return *found;
}

bool inside(const MapRect& inner, const MapRect& outer) {
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

TEST(SpaceMapNesting, AFolderTileHoldsItsChildrenBelowItsHeader) {
    using K = MapItem::Kind;
    const ScanReport report = sample_report();
    const MapIndex index = build_map_index(report);
    const std::vector<MapTile> tiles = lay_out_nested(index, 0, 800, 500);
    const MapTile& a = find_tile(tiles, K::folder, 1);
    EXPECT_TRUE(a.nested);
    EXPECT_EQ(a.depth, 0);
    const MapRect inner{a.rect.x0 + NEST_MARGIN, a.rect.y0 + NEST_HEADER, a.rect.x1 - NEST_MARGIN, a.rect.y1 - NEST_MARGIN};
    for (const auto& [kind, i] : {std::pair{K::folder, std::size_t{2}}, std::pair{K::file, std::size_t{0}}}) {
        const MapTile& child = find_tile(tiles, kind, i);
        EXPECT_EQ(child.depth, 1);
        EXPECT_EQ(child.holder, 1u);
        EXPECT_TRUE(inside(child.rect, inner)) << "a child outside its folder's inner area";
        // The innermost tile answers the pointer.
        const float x = (child.rect.x0 + child.rect.x1) / 2, y = (child.rect.y0 + child.rect.y1) / 2;
        EXPECT_EQ(tile_at(tiles, x, y), &child);
    }
    // The header belongs to the folder.
    EXPECT_EQ(tile_at(tiles, a.rect.x0 + 10, a.rect.y0 + 5), &a);
    // b holds nothing but its rest: it shows no level of its own.
    EXPECT_FALSE(find_tile(tiles, K::folder, 2).nested);
    // c holds only its rest too; the root's file and rest are not nested.
    EXPECT_FALSE(find_tile(tiles, K::folder, 3).nested);

    // Below the minimum size a folder shows no children.
    const std::vector<MapTile> small = lay_out_nested(index, 0, MIN_NEST_WIDTH, MIN_NEST_HEIGHT);
    EXPECT_TRUE(std::none_of(small.begin(), small.end(), [](const MapTile& t) { return t.nested; }));
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](const MapTile& t) { return t.depth == 0; }));
}

// Reports of several shapes: a deep chain, a wide fan and skewed sizes.
ScanReport chain_report(int depth) {
    ScanReport report;
    fs::path at = "/r";
    report.root = at;
    for (int i = 0; i < depth; ++i) {
        report.folder_map.push_back({at, 1000u - static_cast<std::uint64_t>(i) * 10u, 1});
        at /= "d" + std::to_string(i);
    }
    return report;
}

ScanReport fan_report(std::size_t children, std::size_t grandchildren) {
    ScanReport report;
    report.root = "/r";
    std::uint64_t total = 0;
    std::vector<FolderEntry> folders;
    for (std::size_t i = 0; i < children; ++i) {
        const fs::path child = fs::path("/r") / ("c" + std::to_string(i));
        std::uint64_t bytes = 0;
        for (std::size_t j = 0; j < grandchildren; ++j) {
            const std::uint64_t size = 1000 + (i * 7919 + j * 104729) % 50000;
            folders.push_back({child / ("g" + std::to_string(j)), size, 1});
            bytes += size;
        }
        folders.push_back({child, bytes + 500, grandchildren});
        total += bytes + 500;
    }
    std::stable_sort(folders.begin(), folders.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.bytes > b.bytes; });
    report.folder_map.push_back({"/r", total, 0});
    report.folder_map.insert(report.folder_map.end(), folders.begin(), folders.end());
    return report;
}

TEST(SpaceMapNesting, EveryShapeNestsInsideItsHolder) {
    const struct {
        const char* name;
        ScanReport report;
        float width, height;
    } cases[] = {
        {"a deep chain", chain_report(12), 1200, 800},
        {"a wide fan", fan_report(40, 30), 1200, 800},
        {"a few large folders", fan_report(4, 6), 950, 500},
        {"a small map", fan_report(10, 10), 160, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MapIndex index = build_map_index(c.report);
        const std::vector<MapTile> tiles = lay_out_nested(index, 0, c.width, c.height);
        ASSERT_FALSE(tiles.empty());
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const MapTile& tile = tiles[i];
            EXPECT_LE(tile.depth, MAX_NEST_DEPTH);
            EXPECT_TRUE(inside(tile.rect, MapRect{0, 0, c.width, c.height}));
            if (tile.nested) {
                EXPECT_GE(tile.rect.width(), MIN_NEST_WIDTH);
                EXPECT_GE(tile.rect.height(), MIN_NEST_HEIGHT);
            }
            if (tile.depth == 0) {
                EXPECT_EQ(tile.holder, 0u);
                continue;
            }
            // Its holder is the nearest nested folder tile before it, one level up.
            const auto holder = std::find_if(tiles.rbegin() + static_cast<std::ptrdiff_t>(tiles.size() - i), tiles.rend(),
                                             [&](const MapTile& t) { return t.depth == tile.depth - 1; });
            ASSERT_NE(holder, tiles.rend());
            EXPECT_TRUE(holder->nested);
            EXPECT_EQ(holder->item.index, tile.holder);
            const MapRect inner{holder->rect.x0 + NEST_MARGIN, holder->rect.y0 + NEST_HEADER,
                                holder->rect.x1 - NEST_MARGIN, holder->rect.y1 - NEST_MARGIN};
            EXPECT_TRUE(inside(tile.rect, inner));
            // Siblings never overlap.
            for (std::size_t j = i + 1; j < tiles.size() && tiles[j].depth >= tile.depth; ++j) {
                if (tiles[j].depth != tile.depth) continue;
                const MapRect& o = tiles[j].rect;
                EXPECT_TRUE(o.x0 >= tile.rect.x1 || o.x1 <= tile.rect.x0 || o.y0 >= tile.rect.y1 || o.y1 <= tile.rect.y0);
            }
        }
    }
    // The chain nests as deep as it may and no deeper.
    const std::vector<MapTile> chain = lay_out_nested(build_map_index(chain_report(12)), 0, 1200, 800);
    EXPECT_EQ(std::max_element(chain.begin(), chain.end(), [](const MapTile& a, const MapTile& b) { return a.depth < b.depth; })->depth,
              MAX_NEST_DEPTH);
}

TEST(SpaceMapNesting, ATypeKeepsItsColourInEveryFolder) {
    using K = MapItem::Kind;
    ScanReport report = sample_report();
    // A second .iso, now the largest file of a: in a's view it outranks .bin
    // by size, but a type's colour goes by the whole scan.
    FileEntry iso;
    iso.path = fs::path("/r") / "a" / "y.iso";
    iso.bytes = 260;
    report.largest_files.push_back(iso);
    report.folder_map[1].bytes = 860;
    report.folder_map[0].bytes = 1260;
    report.file_types = {{"bin", 350, 2}, {"iso", 410, 2}};
    std::swap(report.file_types[0], report.file_types[1]);  // largest first
    SpaceMapCache cache;
    refresh_space_map(cache, report, 1, "/r", 900, 600);
    const int iso_at_root = find_tile(cache.tiles, K::file, 1).type_color;
    const int bin_at_root = find_tile(cache.tiles, K::file, 0).type_color;
    refresh_space_map(cache, report, 1, "/r/a", 900, 600);
    EXPECT_EQ(find_tile(cache.tiles, K::file, 3).type_color, iso_at_root);
    EXPECT_EQ(find_tile(cache.tiles, K::file, 0).type_color, bin_at_root);
    EXPECT_NE(iso_at_root, bin_at_root);
    EXPECT_EQ(cache.index.colored_types, (std::vector<std::string>{"iso", "bin"}));
    // The legend shows what the view holds: c holds no listed file.
    refresh_space_map(cache, report, 1, "/r/c", 900, 600);
    EXPECT_TRUE(cache.legend.empty());
    EXPECT_FALSE(cache.other_types);
}

TEST(SpaceMapKeys, ArrowsGoToTheNearestTileThatWay) {
    // Four tiles in a square: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
    std::vector<MapTile> tiles(4);
    tiles[0].rect = {0, 0, 50, 50};
    tiles[1].rect = {50, 0, 100, 50};
    tiles[2].rect = {0, 50, 50, 100};
    tiles[3].rect = {50, 50, 100, 100};
    EXPECT_EQ(neighbour_tile(tiles, 0, 1, 0), 1u);
    EXPECT_EQ(neighbour_tile(tiles, 0, 0, 1), 2u);
    EXPECT_EQ(neighbour_tile(tiles, 3, -1, 0), 2u);
    EXPECT_EQ(neighbour_tile(tiles, 3, 0, -1), 1u);
    EXPECT_EQ(neighbour_tile(tiles, 1, 1, 0), 1u);  // nothing further: stays
}

class SpaceMapTab : public testing::UiTest {
protected:
    void show() {
        app().report = sample_report();
        ++app().report_generation;
        app().tab = Tab::SpaceMap;
        frame();
    }

    const ProbedItem* tile(const std::string& name) {
        frame();
        return ItemProbe::find(name);
    }

    ImVec2 tile_centre(const std::string& name) {
        const ProbedItem* found = tile(name);
        if (found == nullptr) throw std::runtime_error("no tile " + name);
        return centre(*found);
    }

    void press(ImGuiKey key, int code) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[key] = code;
        io.KeysDown[code] = true;
        frame();
        io.KeysDown[code] = false;
        frame();
    }
    void press_backspace() { press(ImGuiKey_Backspace, 301); }
};

TEST_F(SpaceMapTab, ZoomsInByClickAndOutByBreadcrumbBackspaceAndTheBackButton) {
    show();
    EXPECT_NE(tile("a"), nullptr);
    EXPECT_NE(tile("big.iso"), nullptr);
    EXPECT_NE(tile("b"), nullptr);  // inside a, on the root's map too
    EXPECT_FALSE(enabled("↑ Up"));

    click_at(tile_centre("a"));
    EXPECT_EQ(app().map_folder, fs::path("/r/a"));
    EXPECT_NE(tile("b"), nullptr);
    EXPECT_NE(tile("x.bin"), nullptr);
    EXPECT_EQ(tile("big.iso"), nullptr);

    press_backspace();
    EXPECT_EQ(app().map_folder, fs::path("/r"));

    click_at(tile_centre("a"));
    click_at(tile_centre("b"));
    EXPECT_EQ(app().map_folder, fs::path("/r/a/b"));
    click("a##crumb");
    EXPECT_EQ(app().map_folder, fs::path("/r/a"));
    click_at(ImVec2(600, 500), 3);  // the mouse's back button
    EXPECT_EQ(app().map_folder, fs::path("/r"));
    press_backspace();  // at the root: stays
    EXPECT_EQ(app().map_folder, fs::path("/r"));
}

TEST_F(SpaceMapTab, FileTilesKeepTheListsMenuAndDoubleClickReveals) {
    show();
    click_at(tile_centre("big.iso"), 1);
    click("Add to selection");
    EXPECT_TRUE(app().selection.contains("/r/big.iso"));
    EXPECT_TRUE(enabled("Review selected (1)"));

    double_click_at(tile_centre("big.iso"));
    ASSERT_EQ(desktop.revealed.size(), 1u);
    EXPECT_EQ(desktop.revealed.back(), fs::path("/r/big.iso"));
    EXPECT_EQ(app().map_folder, fs::path());  // a file is not a folder to open

    // The rest has no menu.
    click_at(tile_centre("Smaller items"), 1);
    EXPECT_EQ(ItemProbe::find("Add to selection"), nullptr);
}

TEST_F(SpaceMapTab, EveryClickDoesOneThing) {
    show();
    // A double click on a folder opens it once; its second click lands on a
    // tile of the opened folder and does nothing there.
    double_click_at(tile_centre("a"));
    EXPECT_EQ(app().map_folder, fs::path("/r/a"));
    EXPECT_TRUE(desktop.revealed.empty());

    // "↑ Up" goes up one level.
    click_at(tile_centre("b"));
    ASSERT_EQ(app().map_folder, fs::path("/r/a/b"));
    click("↑ Up");
    EXPECT_EQ(app().map_folder, fs::path("/r/a"));

    // Escape closes the map's menu.
    click_at(tile_centre("x.bin"), 1);
    frame();
    ASSERT_NE(ItemProbe::find("Add to selection"), nullptr);
    press(ImGuiKey_Escape, 300);
    frame();
    EXPECT_EQ(ItemProbe::find("Add to selection"), nullptr);

    // A folder's menu opens it in the map.
    click_at(tile_centre("b"), 1);
    click("Open in map");
    EXPECT_EQ(app().map_folder, fs::path("/r/a/b"));
}

TEST_F(SpaceMapTab, ABarThatAppearsUnderThePointerDoesNotRearrangeTheMap) {
    show();
    const ImVec2 over_big = tile_centre("big.iso");
    ImGui::GetIO().MousePos = over_big;
    frame();
    const float height = views.space_map.height;
    app().selection.insert("/r/big.iso");  // the selection bar takes room
    frame();
    frame();
    EXPECT_EQ(views.space_map.height, height);
    // Once the pointer leaves, the map takes the room it has.
    ImGui::GetIO().MousePos = ImVec2(-1, -1);
    frame();
    EXPECT_LT(views.space_map.height, height);
}

TEST_F(SpaceMapTab, AMovedFileLeavesTheMapAndItsFoldersShrink) {
    show();
    app().selection.insert("/r/a/x.bin");
    click_at(tile_centre("a"));
    ASSERT_NE(tile("x.bin"), nullptr);
    RecycleOutcome outcome;
    outcome.moved = {"/r/a/x.bin"};
    outcome.moved_bytes = 250;
    app().apply_recycle_outcome(outcome);
    EXPECT_EQ(tile("x.bin"), nullptr);
    EXPECT_NE(tile("b"), nullptr);
    EXPECT_EQ(app().report->folder_map[0].bytes, 750u);
    const auto a = map_folder_index(*app().report, "/r/a");
    EXPECT_EQ(app().report->folder_map[*a].bytes, 350u);
    EXPECT_EQ(app().report->folder_map[*a].files, 2u);
}

TEST_F(SpaceMapTab, TheListsMenusShowAnEntryInTheMap) {
    show();
    app().tab = Tab::Folders;
    app().report->folders = {{"/r/a", 600, 3}};
    ++app().report_generation;
    frame();
    const ProbedItem* row = tile("a");
    ASSERT_NE(row, nullptr);
    click_at(centre(*row), 1);
    click("Show in Space map");
    EXPECT_EQ(app().tab, Tab::SpaceMap);
    EXPECT_EQ(app().map_folder, fs::path("/r/a"));
}

TEST_F(SpaceMapTab, AFolderTilesMenuShowsItsRowInTheFoldersTab) {
    show();
    // Sixty top folders, so the shown row lies far below the first screen.
    std::vector<FolderEntry> folders;
    for (int i = 0; i < 60; ++i) folders.push_back({"/r/f" + std::to_string(i), 900u - static_cast<std::uint64_t>(i), 1});
    folders[59].path = fs::path("/r/a");
    app().report->folders = folders;
    ++app().report_generation;
    views.list.filter_text = "f1";  // hides a's row
    // b lies inside a: the tab lists the scan root's own folders, so a's row is the one shown.
    click_at(tile_centre("b"), 1);
    click("Show in Folders");
    EXPECT_EQ(app().tab, Tab::Folders);
    ASSERT_TRUE(app().shown_folder);
    EXPECT_EQ(*app().shown_folder, fs::path("/r/a"));
    frame();
    frame();
    EXPECT_TRUE(views.list.filter_text.empty());
    const ProbedItem* row = ItemProbe::find("a");
    ASSERT_NE(row, nullptr) << "a's row was not scrolled into view";
    const ProbedFrame* table = ItemProbe::find_frame("table");
    ASSERT_NE(table, nullptr);
    EXPECT_GE(row->min.y, table->min.y);
    EXPECT_LE(row->max.y, table->max.y);
    EXPECT_EQ(ItemProbe::find("f0"), nullptr);

    // The Folders tab's own menu does not offer the tab it is on, and leaving the tab ends the mark.
    click_at(centre(*row), 1);
    EXPECT_EQ(ItemProbe::find("Show in Folders"), nullptr);
    EXPECT_NE(ItemProbe::find("Show in Space map"), nullptr);
    click("Show in Space map");
    EXPECT_EQ(app().tab, Tab::SpaceMap);
    EXPECT_FALSE(app().shown_folder);
}

TEST_F(SpaceMapTab, SaysSoWithoutAReportOrWithoutAMap) {
    app().tab = Tab::SpaceMap;
    frame();
    EXPECT_NE(ItemProbe::find("Nothing scanned yet"), nullptr);
    show();
    click_at(tile_centre("a"));
    ASSERT_EQ(app().map_folder, fs::path("/r/a"));
    // A report without a map (made before there was one) says so.
    ScanReport bare = sample_report();
    bare.folder_map.clear();
    app().report = bare;
    ++app().report_generation;
    frame();
    EXPECT_NE(ItemProbe::find("Nothing to map from this scan."), nullptr);
}

}  // namespace
}  // namespace tidewell
