/*
 * Checks the folder map: up to K folders with the largest byte totals, where a folder's total
 * covers every file beneath it. Random trees held in memory are fed to FolderTotals in walk order
 * through reach, open and add_file; finish then returns the ranked list. That list is compared
 * entry by entry with a brute force that sums each folder directly and sorts by bytes, then depth,
 * then compare_paths. Other tests drive BoundedFolderMap through offer and take_sorted for name
 * ties and the size bound, check the depth limit on a deep chain, and compare real scans of
 * temporary trees.
 */
#include "scanner/folder_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "core/paths.hpp"
#include "platform/file_system.hpp"
#include "scanner/scan_engine.hpp"
#include "support/fixture.hpp"
#include "support/quiet_scan.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// A folder tree held in memory: each folder's own files and subfolders, in
// the order a walk lists them.
struct Node {
    NativeString path;
    // The root is at depth 0 and each child one deeper.
    std::size_t depth = 0;
    std::vector<std::uint64_t> files;
    // Indices into the same vector that holds this node.
    std::vector<std::size_t> children;
};

NativeString child_path(const NativeString& parent, std::size_t index) {
    // The child is named after its node index, so every path in a tree is distinct.
    return (fs::path(parent) / ("f" + std::to_string(index))).native();
}

// Random trees with many equal totals (sizes from a small set, empty
// folders) so the tie rules matter.
std::vector<Node> random_tree(std::uint32_t seed, std::size_t folders, std::size_t max_depth) {
    std::mt19937 random(seed);
    std::vector<Node> nodes(1);
    nodes[0].path = fs::path("/r").native();
    for (std::size_t i = 1; i < folders; ++i) {
        // A parent is drawn from nodes that already exist, so a parent's index is always below its
        // child's. A draw at max_depth is redrawn, so no node goes deeper; the root, at depth 0,
        // can always be drawn.
        std::size_t parent = random() % nodes.size();
        while (nodes[parent].depth >= max_depth) parent = random() % nodes.size();
        Node node;
        node.path = child_path(nodes[parent].path, i);
        node.depth = nodes[parent].depth + 1;
        nodes.push_back(std::move(node));
        nodes[parent].children.push_back(i);
    }
    const std::uint64_t sizes[] = {0, 1, 2, 4, 1000, 1u << 20};
    for (Node& node : nodes) {
        const std::size_t count = random() % 4;
        for (std::size_t i = 0; i < count; ++i) node.files.push_back(sizes[random() % std::size(sizes)]);
    }
    return nodes;
}

// Feeds the tree to the totals as the walk does: every item reaches its
// depth, folders are opened, files counted in the folder they are in.
void walk(const std::vector<Node>& nodes, std::size_t index, FolderTotals& totals) {
    const Node& node = nodes[index];
    totals.reach(node.depth);
    totals.open(node.path, node.depth);
    // Files first in some folders, last in others, like any listing order.
    const bool files_first = index % 2 == 0;
    const auto files = [&] {
        for (const std::uint64_t bytes : node.files) {
            // Files listed after the children still belong to this folder. add_file takes no path,
            // so this reach to depth + 1, the depth of the subfolders, is what tells the totals
            // where the file sits.
            totals.reach(node.depth + 1);
            totals.add_file(bytes);
        }
    };
    // Even indices, the root included, list their files first; odd ones list them last.
    if (files_first) files();
    for (const std::size_t child : node.children) walk(nodes, child, totals);
    if (!files_first) files();
}

std::vector<FolderEntry> map_of(const std::vector<Node>& nodes, std::size_t capacity) {
    FolderTotals totals(capacity);
    walk(nodes, 0, totals);
    return totals.finish();
}

// The K largest worked out directly: every folder's total, then a full sort.
std::vector<FolderEntry> brute_force(const std::vector<Node>& nodes, std::size_t capacity) {
    struct Ranked {
        FolderEntry entry;
        std::size_t depth;
    };
    std::vector<Ranked> all;
    for (const Node& node : nodes) {
        FolderEntry entry{fs::path(node.path), 0, 0};
        // Only folders no deeper than FOLDER_MAP_DEPTH_LIMIT can be ranked, yet files below that
        // depth still add to their ancestors' totals.
        if (node.depth <= FOLDER_MAP_DEPTH_LIMIT) all.push_back({entry, node.depth});
    }
    for (Ranked& ranked : all) {
        for (const Node& node : nodes) {
            // Each node at or under the ranked folder adds all its own files, so the folder's
            // total is its whole subtree's.
            if (!is_same_or_under<NativeChar>(node.path, ranked.entry.path.native(), NATIVE_SYNTAX)) continue;
            for (const std::uint64_t bytes : node.files) {
                ranked.entry.bytes += bytes;
                ++ranked.entry.files;
            }
        }
    }
    // The real map must reproduce this order exactly. A parent's total is never below its child's
    // and it is shallower, so a parent always ranks before its children.
    std::sort(all.begin(), all.end(), [](const Ranked& a, const Ranked& b) {
        if (a.entry.bytes != b.entry.bytes) return a.entry.bytes > b.entry.bytes;
        if (a.depth != b.depth) return a.depth < b.depth;
        return compare_paths(a.entry.path, b.entry.path) < 0;
    });
    std::vector<FolderEntry> out;
    // With K at or above the number of folders, every folder is kept.
    for (std::size_t i = 0; i < all.size() && i < capacity; ++i) out.push_back(all[i].entry);
    return out;
}

void expect_same(const std::vector<FolderEntry>& actual, const std::vector<FolderEntry>& expected) {
    // The sizes are asserted first so the loop never reads past either list.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].path.native(), expected[i].path.native()) << "at " << i;
        EXPECT_EQ(actual[i].bytes, expected[i].bytes) << actual[i].path.native();
        EXPECT_EQ(actual[i].files, expected[i].files) << actual[i].path.native();
    }
}

// Every kept folder but the root has its parent kept, earlier in the list.
void expect_closed_under_parent(const std::vector<FolderEntry>& map) {
    // Starts at 1 because the first entry is the root, which has no parent in the map; the search
    // covers only entries before i.
    for (std::size_t i = 1; i < map.size(); ++i) {
        const auto parent = parent_folder(map[i].path);
        ASSERT_TRUE(parent) << map[i].path.native();
        const auto at = std::find_if(map.begin(), map.begin() + static_cast<std::ptrdiff_t>(i),
                                     [&](const FolderEntry& e) { return e.path == *parent; });
        EXPECT_NE(at, map.begin() + static_cast<std::ptrdiff_t>(i)) << map[i].path.native() << " comes before its parent";
    }
}

TEST(FolderMap, KeepsExactlyTheKLargestClosedUnderParent) {
    for (const std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        // Odd seeds cap the depth at 4 and even seeds at 9. The capacities run from 1 through the
        // tree's 400 folders, with 399 just below it and 1000 above it.
        const auto nodes = random_tree(seed, 400, seed % 2 ? 4 : 9);
        for (const std::size_t capacity : {1u, 2u, 17u, 150u, 399u, 400u, 1000u}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", K " << capacity);
            const auto map = map_of(nodes, capacity);
            expect_same(map, brute_force(nodes, capacity));
            // The root holds every file and wins any tie by depth, so it always comes first.
            EXPECT_EQ(map.front().path, fs::path("/r"));
            expect_closed_under_parent(map);
        }
    }
}

TEST(FolderMap, FoldersAlikeInSizeAndDepthRankNameByName) {
    // Names that sort one way as text and the other name by name ("a.b"
    // against "a/..."), sharing long stretches of text, offered in a
    // scrambled order to maps that keep all of them and to ones that must
    // choose among them.
    const std::vector<std::string> paths = {
        "/r/a/x/y",       "/r/a.b/x/y",    "/r/a-b/x/y",    "/r/a b/x/y",    "/r/a/x.y/z",   "/r/a/x/y.z",
        "/r/a/xx/y",      "/r/ab/x/y",     "/r/a/x-/y",     "/r/deep/x/y",   "/r/deep/x/y!", "/r/deep/x!/y",
        "/r/deep.x/a/b",  "/r/deep/x/z",   "/r/deep/x/y0",  "/r/a/x/y ",     "/r/A/x/y",     "/r/a/X/y",
    };
    std::vector<std::size_t> order(paths.size());
    // 7 and 18 share no factor, so (i * 7) % 18 visits every index once in a scrambled order: 0,
    // 7, 14, 3, 10, and so on.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = (i * 7) % paths.size();
    std::vector<fs::path> expected(paths.begin(), paths.end());
    std::sort(expected.begin(), expected.end(), [](const fs::path& a, const fs::path& b) { return compare_paths(a, b) < 0; });
    for (const std::size_t capacity : {paths.size(), std::size_t{5}, std::size_t{1}}) {
        SCOPED_TRACE(::testing::Message() << "K " << capacity);
        BoundedFolderMap map(capacity);
        // Every path is offered at depth 3 with 0 bytes and 0 files, so only compare_paths can
        // order them.
        for (const std::size_t i : order) map.offer(fs::path(paths[i]).native(), 3, 0, 0);
        const auto kept = map.take_sorted();
        ASSERT_EQ(kept.size(), capacity);
        for (std::size_t i = 0; i < capacity; ++i) EXPECT_EQ(kept[i].path.path(), expected[i]) << "at " << i;
    }
}

TEST(FolderMap, HoldsNoMoreThanKWhateverTheTree) {
    // 200,000 folders offered to a map of 500: what it holds never grows past 500.
    BoundedFolderMap map(500);
    std::size_t most = 0;
    for (std::uint64_t i = 0; i < 200000; ++i) {
        // 7919 and 100003 have no common factor, so the first 100003 offers hit every byte count
        // from 0 to 100002 once. Later offers repeat some counts, which leaves ties near the top.
        // Each folder is at depth 1 and holds one file.
        map.offer(fs::path("/r/f" + std::to_string(i)).native(), 1, (i * 7919) % 100003, 1);
        // The size is sampled after every offer, so even a brief overshoot of 500 would show.
        most = std::max(most, map.size());
    }
    EXPECT_EQ(most, 500u);
    const auto kept = map.take_sorted();
    ASSERT_EQ(kept.size(), 500u);
    EXPECT_EQ(kept.front().bytes, 100002u);
    // The comparator allows equal neighbours, since the wrapped byte counts repeat.
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end(),
                               [](const FolderEntry& a, const FolderEntry& b) { return a.bytes > b.bytes; }));
}

TEST(FolderMap, StopsOfferingBelowTheDepthLimitButCountsEverything) {
    // A chain six folders deeper than the limit, each folder the only child of the one before,
    // with both files in the deepest.
    std::vector<Node> chain(FOLDER_MAP_DEPTH_LIMIT + 6);
    chain[0].path = fs::path("/r").native();
    for (std::size_t i = 1; i < chain.size(); ++i) {
        chain[i].path = child_path(chain[i - 1].path, i);
        chain[i].depth = i;
        chain[i - 1].children.push_back(i);
    }
    chain.back().files = {5, 6};
    const auto map = map_of(chain, FOLDER_MAP_LIMIT);
    // Depths 0 through FOLDER_MAP_DEPTH_LIMIT give LIMIT + 1 entries. Each holds the same 5 + 6 =
    // 11 bytes in 2 files, so depth alone orders them and the last is the folder at the limit.
    ASSERT_EQ(map.size(), FOLDER_MAP_DEPTH_LIMIT + 1);
    EXPECT_EQ(map.front().bytes, 11u);
    EXPECT_EQ(map.back().files, 2u);
    EXPECT_EQ(map.back().path, fs::path(chain[FOLDER_MAP_DEPTH_LIMIT].path));
}

using testing::scan;

TEST(FolderMap, ScanReportsEveryFolderTotalRootFirstAndSkipsWhatItSkips) {
    testing::TempTree tree;
    const fs::path root = tree.folder("root");
    tree.file("root/top.bin", 1);
    tree.file("root/a/x.bin", 100);
    tree.file("root/a/b/y.bin", 50);
    tree.file("root/c/z.bin", 10);
    tree.folder("root/empty");
    tree.file("root/$Recycle.Bin/S-1/old.bin", 1000);  // an excluded folder counts nowhere
#ifndef _WIN32
    fs::create_directory_symlink(root / "a", root / "link-to-a");  // not entered
#endif
    const auto report = scan(root);
    ASSERT_TRUE(report) << report.error();
    const fs::path r = *platform::canonical_path(root);
    // The root totals 1 + 100 + 50 + 10 = 161 bytes in 4 files, and a counts its own 100 plus b's
    // 50. The empty folder is still listed with zeros. The link adds no entry and no second count
    // of a's files. Every path starts from the canonical root.
    expect_same(report->folder_map, {
                                        {r, 161, 4},
                                        {r / "a", 150, 2},
                                        {r / "a" / "b", 50, 1},
                                        {r / "c", 10, 1},
                                        {r / "empty", 0, 0},
                                    });
}

TEST(FolderMap, ScanMatchesTheBruteForceOnAGeneratedTree) {
    testing::TempTree tree;
    // The same generator as the in-memory tests, rebased from "/r" onto a real folder.
    auto nodes = random_tree(7, 120, 5);
    const fs::path root = tree.folder("root");
    for (Node& node : nodes) {
        const fs::path relative = fs::path(node.path).lexically_relative("/r");
        node.path = (root / relative).lexically_normal().native();
        // For the root the relative path is ".", so the normalized path ends in a separator and
        // its filename is empty; dropping that last character leaves the root's path without a
        // trailing separator.
        if (!node.path.empty() && fs::path(node.path).filename().empty()) node.path.pop_back();
        fs::create_directories(node.path);
        for (std::size_t i = 0; i < node.files.size(); ++i) {
            // tree.file takes a path relative to the tree's own root, not to the scanned folder.
            tree.file(fs::path(node.path).lexically_relative(tree.root()) / ("file" + std::to_string(i)),
                      node.files[i]);
        }
    }
    const auto report = scan(root);
    ASSERT_TRUE(report) << report.error();
    // The scan names folders from the canonical root.
    const fs::path canonical = *platform::canonical_path(root);
    // Not lexically_normal: on Windows it would fold the "\\?\" of a long path.
    for (Node& node : nodes) {
        const fs::path relative = fs::path(node.path).lexically_relative(root);
        // The root's relative path is ".", which maps to the canonical root itself rather than to
        // canonical / ".".
        node.path = relative == "." ? canonical.native() : (canonical / relative).native();
    }
    // The brute force ranks with FOLDER_MAP_LIMIT as K, the bound the scan's map must match.
    expect_same(report->folder_map, brute_force(nodes, FOLDER_MAP_LIMIT));
    expect_closed_under_parent(report->folder_map);
}

}  // namespace
}  // namespace tidewell
