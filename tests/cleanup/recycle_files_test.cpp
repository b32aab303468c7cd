#include "cleanup/recycle_files.hpp"

#include <gtest/gtest.h>

#include "cleanup/cleanup_fixture.hpp"

namespace tidewell {
namespace {

using testing::entry_for;
using testing::read_all;
using testing::ScannedTree;
using testing::TestBin;
namespace fs = std::filesystem;

constexpr const char* CHANGED = "File changed since scanning. Scan again before recycling.";

TEST(RecycleFiles, MovesEveryFileToTheBinAndCountsTheRecordedBytes) {
    ScannedTree tree;
    TestBin bin(tree);
    const fs::path root = tree.at("data");
    const std::vector<FileEntry> entries = {entry_for(tree.file_with_text("data/a.txt", "alpha")),
                                            entry_for(tree.file_with_text("data/sub/b.txt", "bravo!")),
                                            entry_for(tree.file("data/sub/deeper/c.bin", 1000))};

    const RecycleOutcome outcome = recycle_files(root, entries);

    EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front().reason;
    ASSERT_EQ(outcome.moved.size(), 3u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(outcome.moved[i], entries[i].path);
        EXPECT_FALSE(fs::exists(entries[i].path));
    }
    EXPECT_EQ(outcome.moved_bytes, 5u + 6u + 1000u);
    EXPECT_EQ(bin.contents(), (std::vector<fs::path>{"a.txt", "b.txt", "c.bin"}));
    EXPECT_EQ(read_all(bin.item("b.txt")), "bravo!");
}

TEST(RecycleFiles, OneFailureInTheMiddleLeavesItsNeighboursAlone) {
    ScannedTree tree;
    TestBin bin(tree);
    const fs::path root = tree.at("data");
    const FileEntry first = entry_for(tree.file_with_text("data/first.txt", "1"));
    const FileEntry middle = entry_for(tree.file_with_text("data/middle.txt", "2"));
    const FileEntry last = entry_for(tree.file_with_text("data/last.txt", "333"));
    tree.file_with_text("data/middle.txt", "changed after the review");

    const RecycleOutcome outcome = recycle_files(root, {first, middle, last});

    EXPECT_EQ(outcome.moved, (std::vector<fs::path>{first.path, last.path}));
    EXPECT_EQ(outcome.moved_bytes, 4u);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].path, middle.path);
    EXPECT_EQ(outcome.failures[0].reason, CHANGED);
    EXPECT_EQ(read_all(middle.path), "changed after the review");
    EXPECT_EQ(bin.contents(), (std::vector<fs::path>{"first.txt", "last.txt"}));
}

TEST(RecycleFiles, TheSamePathTwiceGivesOneRecord) {
    ScannedTree tree;
    TestBin bin(tree);
    const fs::path root = tree.at("data");
    const FileEntry moved = entry_for(tree.file_with_text("data/twice.txt", "x"));
    FileEntry same_path_other_spelling = moved;
    same_path_other_spelling.path = fs::path(root.native() + NativeString(2, NativeChar('/')) + moved.path.filename().native());
    FileEntry failing = entry_for(tree.file_with_text("data/fails.txt", "y"));
    failing.identity.reset();

    const RecycleOutcome outcome = recycle_files(root, {moved, failing, same_path_other_spelling, failing});

    EXPECT_EQ(outcome.moved, std::vector<fs::path>{moved.path});
    EXPECT_EQ(outcome.moved_bytes, 1u);
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].path, failing.path);
    EXPECT_EQ(bin.contents(), std::vector<fs::path>{"twice.txt"});
}

TEST(RecycleFiles, AnEmptyListMovesNothing) {
    ScannedTree tree;
    const RecycleOutcome outcome = recycle_files(tree.scan_root(), {});
    EXPECT_TRUE(outcome.moved.empty());
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(outcome.moved_bytes, 0u);
}

}  // namespace
}  // namespace tidewell
