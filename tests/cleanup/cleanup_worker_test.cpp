/*
 * Checks the cleanup worker's reply contract against the bin of TestBin: one run sends exactly one
 * RecycleOutcome and then closes its channel, and a run whose receiver was destroyed first still
 * moves its files.
 */
#include "cleanup/cleanup_worker.hpp"

#include <gtest/gtest.h>

#include "cleanup/cleanup_fixture.hpp"
#include "support/wait.hpp"

namespace tidewell {
namespace {

using testing::entry_for;
using testing::ScannedTree;
using testing::TestBin;
namespace fs = std::filesystem;

TEST(CleanupWorker, SendsExactlyOneOutcomeAndThenCloses) {
    ScannedTree tree;
    TestBin bin(tree);
    const FileEntry kept = [&] {
        FileEntry entry = entry_for(tree.file_with_text("data/kept.txt", "stays"));
        // The worker must refuse this entry, so it is the single failure and stays on disk.
        entry.can_recycle = false;
        return entry;
    }();
    const FileEntry moved = entry_for(tree.file_with_text("data/moved.txt", "goes"));

    Receiver<RecycleOutcome> receiver = spawn_cleanup(tree.at("data"), {kept, moved});
    const std::optional<RecycleOutcome> outcome = testing::receive_within(receiver, "the cleanup outcome");

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->moved, std::vector<fs::path>{moved.path});
    // Only the four bytes of "goes" count; the refused file adds none.
    EXPECT_EQ(outcome->moved_bytes, 4u);
    ASSERT_EQ(outcome->failures.size(), 1u);
    EXPECT_EQ(outcome->failures[0].path, kept.path);
    // A second receive must yield nothing, so a second outcome fails here.
    EXPECT_FALSE(testing::receive_within(receiver, "the channel to close")) << "a second message";
    EXPECT_TRUE(fs::exists(kept.path));
}

TEST(CleanupWorker, FinishesItsWorkWhenNobodyListensAnyMore) {
    ScannedTree tree;
    TestBin bin(tree);
    const FileEntry entry = entry_for(tree.file_with_text("data/f.txt", "data"));
    auto [sender, receiver] = make_channel<RecycleOutcome>();
    { const auto gone = std::move(receiver); }

    // Runs on this thread after the receiver is gone; the file must still reach the bin.
    run_cleanup_worker(std::move(sender), tree.at("data"), {entry});

    EXPECT_FALSE(fs::exists(entry.path));
    EXPECT_EQ(bin.contents(), std::vector<fs::path>{"f.txt"});
}

}  // namespace
}  // namespace tidewell
