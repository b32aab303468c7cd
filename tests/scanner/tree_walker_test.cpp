#include "scanner/tree_walker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "platform/file_system.hpp"
#include "support/deep_chain.hpp"
#include "support/fixture.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/private_mounts.hpp"
#endif

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

struct Seen {
    std::string path;  // relative to the root, "/"-separated; "." for the root
    std::size_t depth = 0;
    bool is_error = false;
    bool has_metadata = false;
    bool is_directory = false;
};

// Walks `root`; `act` sees each item after it is recorded and may act on
// the tree or skip the item's contents.
std::vector<Seen> walk(const fs::path& root, WalkMode mode,
                       const std::function<void(const Seen&, TreeWalker&)>& act = {}) {
    auto walker = TreeWalker::open(root, mode);
    EXPECT_TRUE(walker) << (walker ? "" : walker.error());
    std::vector<Seen> seen;
    if (!walker) return seen;
    NativeString base;
    while (const WalkItem* item = walker->next()) {
        if (base.empty()) base = NativeString(item->path);
        // Every item's name is the end of its path, as the scan reads it.
        EXPECT_EQ(item->name, final_name(item->path, NATIVE_SYNTAX)) << native_text(item->path);
        EXPECT_EQ(item->name.data() + item->name.size(), item->path.data() + item->path.size());
        Seen s;
        const NativeView rest = item->path.substr(std::min(base.size(), item->path.size()));
        s.path = rest.empty() ? "." : fs::path(NativeString(rest.substr(1))).generic_string();
        s.depth = item->depth;
        s.is_error = item->is_error;
        s.has_metadata = item->metadata.has_value();
        s.is_directory = item->metadata && item->metadata->is_directory();
        seen.push_back(s);
        if (act) act(s, *walker);
    }
    return seen;
}

[[maybe_unused]] bool contains(const std::vector<Seen>& seen, const std::string& path) {
    return std::any_of(seen.begin(), seen.end(), [&](const Seen& s) { return s.path == path && !s.is_error; });
}

std::size_t errors(const std::vector<Seen>& seen) {
    return static_cast<std::size_t>(std::count_if(seen.begin(), seen.end(), [](const Seen& s) { return s.is_error; }));
}

class TreeWalk : public ::testing::TestWithParam<WalkMode> {
protected:
    TempTree tree;
    fs::path root = tree.folder("root");
};

INSTANTIATE_TEST_SUITE_P(Modes, TreeWalk, ::testing::Values(WalkMode::single_thread, WalkMode::read_ahead),
                         [](const auto& info) { return std::string(info.param == WalkMode::single_thread ? "SingleThread" : "ReadAhead"); });

TEST_P(TreeWalk, RootFirstThenEachFolderFollowedByItsWholeSubtree) {
    for (const char* file : {"a/1", "a/b/2", "a/b/c/3", "a/b/c/4", "d/5", "6", "e/f/g/7"}) tree.file(fs::path("root") / file, 1);
    tree.folder("root/empty");
    const auto seen = walk(root, GetParam());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].path, ".");
    EXPECT_EQ(seen[0].depth, 0u);
    EXPECT_TRUE(seen[0].is_directory);
    EXPECT_EQ(seen.size(), 16u);  // the root, 8 folders, 7 files
    EXPECT_EQ(errors(seen), 0u);
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < seen.size(); ++i) position[seen[i].path] = i;
    for (std::size_t i = 1; i < seen.size(); ++i) {
        const fs::path p(seen[i].path);
        EXPECT_EQ(seen[i].depth, static_cast<std::size_t>(std::distance(p.begin(), p.end()))) << seen[i].path;
        // Everything between a folder and this item lies in that folder:
        // the item's parent came before it and nothing else cut in.
        const std::string parent = p.has_parent_path() ? p.parent_path().generic_string() : ".";
        ASSERT_TRUE(position.count(parent)) << seen[i].path;
        for (std::size_t j = position[parent] + 1; j < i; ++j) {
            EXPECT_EQ(seen[j].path.rfind(parent == "." ? "" : parent + "/", 0), 0u) << seen[j].path << " inside " << parent;
        }
    }
}

// The listing reads each file's identity with its metadata: asking for it
// opens nothing, so a file removed since its folder was listed still
// answers with what was listed, the identity an open read before (the
// generation, which takes an open, left for later).
TEST_P(TreeWalk, AFileIdentityComesFromTheListingWithoutOpeningTheFile) {
    const fs::path file = tree.file("root/sub/f.bin", 3);
    const auto before = platform::read_file_identity(file);
    ASSERT_TRUE(before) << before.error();
    bool answered = false;
    walk(root, GetParam(), [&](const Seen& s, TreeWalker& walker) {
        if (s.path != "sub/f.bin") return;
        fs::remove(file);
        const auto listed = walker.read_identity();
        ASSERT_TRUE(listed) << listed.error();
        FileIdentity expected = before->identity;
        if (listed->generation_deferred) expected.generation.reset();
        EXPECT_EQ(listed->identity, expected);
        EXPECT_EQ(listed->bytes, 3u);
        EXPECT_EQ(listed->changed, before->changed);
        answered = true;
    });
    EXPECT_TRUE(answered);
}

TEST_P(TreeWalk, SkippedFoldersAreNotEntered) {
    tree.file("root/keep/in.bin", 1);
    tree.file("root/skip/out.bin", 1);
    tree.file("root/skip/deeper/out2.bin", 1);
    tree.file("root/keep/skip/out3.bin", 1);
    tree.file("root/z.bin", 1);
    const auto seen = walk(root, GetParam(), [](const Seen& s, TreeWalker& w) {
        if (s.is_directory && fs::path(s.path).filename() == "skip") w.skip_contents();
    });
    std::set<std::string> paths;
    for (const Seen& s : seen) paths.insert(s.path);
    EXPECT_EQ(paths, (std::set<std::string>{".", "keep", "keep/in.bin", "keep/skip", "skip", "z.bin"}));
}

// The listing of a folder is read a piece at a time: when most of a large
// folder disappears right after its first entry was handed out, the walk
// hands out only what it had already read, not the whole former listing.
// (The read-ahead walk may list further ahead, within its window.)
TEST(TreeWalkSingleThread, AFolderIsReadAPieceAtATime) {
    TempTree tree;
    const fs::path big = tree.folder("root/big");
    constexpr int files = 3000;
    for (int i = 0; i < files; ++i) std::ofstream(big / std::to_string(i));
    std::size_t inside = 0;
    bool emptied = false;
    walk(tree / "root", WalkMode::single_thread, [&](const Seen& s, TreeWalker&) {
        if (s.path.rfind("big/", 0) != 0) return;
        ++inside;
        if (!emptied) {
            for (int i = 0; i < files; ++i) fs::remove(big / std::to_string(i));
            emptied = true;
        }
    });
    EXPECT_GE(inside, 1u);
    EXPECT_LT(inside, 1000u);
}

#ifndef _WIN32
TEST_P(TreeWalk, LinksAndOddEntriesAreYieldedButNeverEntered) {
    tree.file("root/real/in.bin", 1);
    tree.file("outside/far.bin", 1);
    fs::create_directory_symlink(tree / "outside", root / "to-outside");
    fs::create_directory_symlink("..", root / "real" / "loop");
    fs::create_symlink("missing", root / "dangling");
    tree.fifo("root/pipe");
    const auto seen = walk(root, GetParam());
    std::set<std::string> paths;
    for (const Seen& s : seen) paths.insert(s.path);
    EXPECT_EQ(paths, (std::set<std::string>{".", "real", "real/in.bin", "real/loop", "to-outside", "dangling", "pipe"}));
    EXPECT_EQ(errors(seen), 0u);
}

// More than the walk keeps handles for lies above the place where a folder
// is moved away. Only that folder may lose what was left of it; its old
// parent and everything beside and above it are walked to the end.
TEST_P(TreeWalk, MovingAFolderAwayDuringTheWalkLosesNothingAboveOrBesideIt) {
    const fs::path deep = testing::make_chain_with_sides(tree, "root/a", 100);
    for (int i = 0; i < 20; ++i) tree.file(deep / "bigdir" / ("x" + std::to_string(i)), 1);
    for (int i = 0; i < 50; ++i) {
        tree.file("root/b/" + std::to_string(i), 1);
        tree.file("root/c/" + std::to_string(i), 1);
    }
    fs::path d10 = root / "a";
    for (int level = 1; level <= 10; ++level) d10 /= "d" + std::to_string(level);
    bool moved = false;
    const auto seen = walk(root, GetParam(), [&](const Seen& s, TreeWalker&) {
        if (!moved && s.path.find("/bigdir/") != std::string::npos) {
            fs::rename(d10, tree / "moved-d10");
            moved = true;
        }
    });
    ASSERT_TRUE(moved);
    EXPECT_EQ(errors(seen), 0u);
    std::string above = "a";
    for (int level = 1; level <= 9; ++level) {
        above += "/d" + std::to_string(level);
        EXPECT_TRUE(contains(seen, above + "/f")) << above;
        EXPECT_TRUE(contains(seen, above + "/side/s")) << above;
    }
    for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(contains(seen, "b/" + std::to_string(i)));
        EXPECT_TRUE(contains(seen, "c/" + std::to_string(i)));
    }
}

// A folder swapped for another between its listing and its opening (or
// mounted over) is not the folder that was listed: it is reported as
// unreadable and what was swapped in is never walked. Once the walk has
// listed root/x, `swap` puts the folder `outside` in its place.
void expect_swapped_folder_never_entered(TempTree& tree, WalkMode mode,
                                         const std::function<void(const fs::path& outside, const fs::path& x)>& swap) {
    tree.file("root/x/mine", 1);
    tree.file("outside/theirs", 1);
    const auto seen = walk(tree / "root", mode, [&](const Seen& s, TreeWalker&) {
        if (s.path == "x") swap(tree / "outside", tree / "root/x");
    });
    EXPECT_FALSE(contains(seen, "x/theirs"));
    // Either the folder was read before the swap, or it is an error now.
    EXPECT_TRUE(contains(seen, "x/mine") || errors(seen) == 1u);
}

TEST_P(TreeWalk, AFolderSwappedAfterItsListingIsNeverEntered) {
    expect_swapped_folder_never_entered(tree, GetParam(), [](const fs::path& outside, const fs::path& x) {
        ASSERT_EQ(::renameat2(AT_FDCWD, x.c_str(), AT_FDCWD, outside.c_str(), RENAME_EXCHANGE), 0);
    });
}

TEST_P(TreeWalk, AFolderMountedOverAfterItsListingIsNeverEntered) {
    if (!testing::enter_private_mount_namespace()) GTEST_SKIP() << "needs root for a private mount namespace";
    std::unique_ptr<testing::BindMount> mount;  // gone before the tree
    expect_swapped_folder_never_entered(tree, GetParam(), [&](const fs::path& outside, const fs::path& x) {
        mount = std::make_unique<testing::BindMount>(outside, x);
        ASSERT_TRUE(mount->mounted());
    });
}

#endif

}  // namespace
}  // namespace tidewell
