// The space map: which tiles a folder shows, and the tab drawn headless —
// zooming in and out, the file menu, double clicks and moved files.
#include "ui/space_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/ui_harness.hpp"
#include "ui/views.hpp"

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
    // A folder the map no longer keeps shows the root.
    EXPECT_EQ(map_folder_index(report, "/r/gone"), std::optional<std::size_t>(0));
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
    ASSERT_EQ(cache.legend, (std::vector<std::string>{"bin"}));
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

    void press_backspace() {
        ImGuiIO& io = ImGui::GetIO();
        const int key = 301;  // the shell's code for it
        io.KeyMap[ImGuiKey_Backspace] = key;
        io.KeysDown[key] = true;
        frame();
        io.KeysDown[key] = false;
        frame();
    }
};

TEST_F(SpaceMapTab, ZoomsInByClickAndOutByBreadcrumbBackspaceAndTheBackButton) {
    show();
    EXPECT_NE(tile("a"), nullptr);
    EXPECT_NE(tile("big.iso"), nullptr);
    EXPECT_EQ(tile("b"), nullptr);  // inside a: not on the root's map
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
