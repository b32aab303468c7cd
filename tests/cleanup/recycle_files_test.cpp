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

using testing::CHANGED;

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

TEST(RecycleFiles, ADuplicateMovesOnlyWhileACopyThatStaysIsInPlace) {
    ScannedTree tree;
    TestBin bin(tree);
    const fs::path root = tree.at("data");
    const FileEntry kept = entry_for(tree.file_with_text("data/kept/photo.jpg", "same bytes"));
    const auto as_kept = [](const FileEntry& e) { return KeptCopy{e.path, *e.identity, e.bytes, e.modified.value_or(0)}; };

    FileEntry moves = entry_for(tree.file_with_text("data/copy/photo.jpg", "same bytes"));
    moves.keep_one_of = std::vector{as_kept(kept)};
    // The copy meant to stay was deleted, or replaced by another file, since the search.
    FileEntry kept_gone = entry_for(tree.file_with_text("data/copy2/photo.jpg", "same bytes"));
    const FileEntry deleted = entry_for(tree.file_with_text("data/deleted/photo.jpg", "same bytes"));
    kept_gone.keep_one_of = std::vector{as_kept(deleted)};
    fs::remove(deleted.path);
    FileEntry kept_replaced = entry_for(tree.file_with_text("data/copy3/photo.jpg", "same bytes"));
    const FileEntry replaced = entry_for(tree.file_with_text("data/replaced/photo.jpg", "same bytes"));
    kept_replaced.keep_one_of = std::vector{as_kept(replaced)};
    fs::remove(replaced.path);
    tree.file_with_text("data/replaced/photo.jpg", "same bytes");
    // Nothing left to keep at all: never moves.
    FileEntry no_keeper = entry_for(tree.file_with_text("data/copy4/photo.jpg", "same bytes"));
    no_keeper.keep_one_of = std::vector<KeptCopy>{};

    const RecycleOutcome outcome = recycle_files(root, {moves, kept_gone, kept_replaced, no_keeper});

    EXPECT_EQ(outcome.moved, (std::vector<fs::path>{moves.path}));
    ASSERT_EQ(outcome.failures.size(), 3u);
    for (const auto& failure : outcome.failures) {
        EXPECT_EQ(failure.reason, "No other copy of this file is still in place, so this one was kept.");
        EXPECT_TRUE(fs::exists(failure.path));
    }
    EXPECT_TRUE(fs::exists(kept.path));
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
