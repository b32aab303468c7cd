// The read-ahead walk must yield exactly what the single-thread walk
// yields, and the scan must report the same, on every kind of tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/deep_chain.hpp"
#include "support/fixture.hpp"
#include "support/walk_record.hpp"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "support/private_mounts.hpp"
#endif

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using testing::RecordedItem;
using testing::TempTree;

void expect_same_items(const std::vector<RecordedItem>& single, const std::vector<RecordedItem>& ahead) {
    const long i = testing::first_difference(single, ahead);
    ASSERT_EQ(i, -1) << "single thread: "
                     << (static_cast<std::size_t>(i) < single.size() ? testing::describe(single[i]) : "(end)")
                     << "\nread-ahead:    "
                     << (static_cast<std::size_t>(i) < ahead.size() ? testing::describe(ahead[i]) : "(end)");
}

void expect_same_walks_and_reports(const fs::path& root) {
    const auto single = testing::record_walk(root, WalkMode::single_thread);
    ASSERT_FALSE(single.empty());
    expect_same_items(single, testing::record_walk(root, WalkMode::read_ahead));
    EXPECT_EQ(testing::report_without_seconds(root, WalkMode::single_thread),
              testing::report_without_seconds(root, WalkMode::read_ahead));
}

class WalkDifferential : public ::testing::Test {
protected:
    TempTree tree;
    testing::ScopedTemporaryFolder tmpdir{tree.folder("elsewhere")};
    fs::path root = tree.folder("root");
};

TEST_F(WalkDifferential, FoldersFilesAndWhatTheScanSkips) {
    for (int top = 0; top < 6; ++top) {
        for (int mid = 0; mid < 5; ++mid) {
            const fs::path folder = fs::path("root") / ("t" + std::to_string(top)) / ("m" + std::to_string(mid));
            for (int f = 0; f < 12; ++f) tree.file(folder / ("f" + std::to_string(f)), (top * 131 + mid * 17 + f) % 97);
            tree.folder(folder / "empty");
        }
    }
    tree.file("root/t1/System Volume Information/hidden", 5);
    tree.file("root/t2/$Recycle.Bin/x/old", 5);
    tree.file("root/t3/.git/objects/pack", 50);
    fs::path deep = "root/t4";
    for (int level = 0; level < 150; ++level) {
        deep /= "d";
        tree.file(deep / ("s" + std::to_string(level)), level);
        tree.folder(deep / "side");
    }
#ifndef _WIN32
    tree.file("root/t5/" + testing::name_with_invalid_unicode("bad", ".bin").string(), 9);
#endif
    expect_same_walks_and_reports(root);
}

#ifndef _WIN32
TEST_F(WalkDifferential, LinksLoopsAndOddEntries) {
    tree.file("root/a/in.bin", 3);
    tree.file("outside/far.bin", 4);
    fs::create_directory_symlink("..", root / "a" / "loop");
    fs::create_directory_symlink(tree / "outside", root / "to-outside");
    fs::create_symlink("missing", root / "dangling");
    fs::create_symlink("a/in.bin", root / "to-file");
    tree.fifo("root/a/pipe");
    tree.socket("root/sock");
    expect_same_walks_and_reports(root);
}

TEST_F(WalkDifferential, AHundredThousandEntryFolder) {
    const fs::path big = tree.folder("root/big");
    for (int i = 0; i < 100000; ++i) {
        const int fd = ::open((big / ("f" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY, 0644);
        if (i % 1000 == 0) ::ftruncate(fd, i);
        ::close(fd);
    }
    tree.file("root/big/sub/inside", 1);
    tree.file("root/after/x", 2);
    expect_same_walks_and_reports(root);
}

TEST_F(WalkDifferential, BindMountsInsideTheTree) {
    if (!testing::enter_private_mount_namespace()) GTEST_SKIP() << "needs root for a private mount namespace";
    tree.file("root/a/in.bin", 10);
    tree.file("outside/far.bin", 1000);
    tree.folder("root/outside-here");
    tree.folder("root/a-again");
    tree.folder("root/deep/er/mount");
    testing::BindMount outside(tree / "outside", root / "outside-here");
    testing::BindMount again(root / "a", root / "a-again");
    testing::BindMount deeper(tree / "outside", root / "deep" / "er" / "mount");
    ASSERT_TRUE(outside.mounted() && again.mounted() && deeper.mounted());
    expect_same_walks_and_reports(root);
}

// Unreadable folders only refuse a user who is not root: the comparison
// runs as nobody in a child process.
TEST_F(WalkDifferential, UnreadableFoldersAsAnUnprivilegedUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is needed to drop root";
    tree.file("root/open/a", 1);
    tree.file("root/closed/b", 2);
    tree.file("root/search-only/listed/c", 3);
    tree.file("root/open/deeper/closed-too/d", 4);
    tree.file("root/after/e", 5);
    ::chmod((root / "closed").c_str(), 0);
    ::chmod((root / "search-only").c_str(), 0111);
    ::chmod((root / "open" / "deeper" / "closed-too").c_str(), 0);
    const fs::path out = tree / "compare.out";
    const fs::path walk_compare = testing::test_binary_folder() / "tidewell_walk_compare";
    const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups -- '" + walk_compare.string() +
                                "' '" + root.string() + "' > '" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = testing::read_all(out);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(" 3 errors, identical"), std::string::npos) << output;
}

// Changes made at a fixed point of the walk, to folders the walk has already
// entered, give both walks the same items.
TEST_F(WalkDifferential, FoldersMovedOrReplacedWhileTheWalkRuns) {
    const fs::path deep = testing::make_chain_with_sides(tree, "root/a", 80);
    for (int i = 0; i < 10; ++i) tree.file(deep / "bottom" / ("x" + std::to_string(i)), 1);
    tree.file("root/b/one", 1);
    tree.file("root/c/two", 2);
    fs::path d10 = root / "a";
    for (int level = 1; level <= 10; ++level) d10 /= "d" + std::to_string(level);
    const fs::path current = root / "b";

    struct Case {
        const char* name;
        std::function<bool(const RecordedItem&)> when;
        std::function<void()> change, undo;
    };
    const auto inside = [](const fs::path& folder) {
        return [folder](const RecordedItem& item) {
            return fs::path(item.path).parent_path().filename() == folder.filename() && !item.is_error;
        };
    };
    const Case cases[] = {
        {"an ancestor moved away", inside("bottom"), [&] { fs::rename(d10, tree / "moved"); },
         [&] { fs::rename(tree / "moved", d10); }},
        {"the current folder replaced", inside("b"),
         [&] {
             fs::rename(current, tree / "old-b");
             tree.file("root/b/new", 7);
         },
         [&] {
             fs::remove_all(current);
             fs::rename(tree / "old-b", current);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RecordedItem> walks[2];
        for (int run = 0; run < 2; ++run) {
            bool changed = false;
            walks[run] = testing::record_walk(root, run == 0 ? WalkMode::single_thread : WalkMode::read_ahead,
                                              [&](const RecordedItem& item, TreeWalker&) {
                                                  if (!changed && c.when(item)) {
                                                      c.change();
                                                      changed = true;
                                                  }
                                              });
            ASSERT_TRUE(changed);
            c.undo();
            // Changing and restoring the tree touched some folders' times.
            for (RecordedItem& item : walks[run]) {
                if (item.metadata.is_directory()) item.metadata.modified = 0;
            }
        }
        expect_same_items(walks[0], walks[1]);
    }
}
#endif

}  // namespace
}  // namespace tidewell
