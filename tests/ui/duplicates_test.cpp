/*
 * Tests the duplicates page by injecting a finished search through a channel, as a worker would
 * hand it over, and then checking what the page's actions do to the selection. The fixture makes a
 * report rooted at /d and sends two_groups() through a DuplicateJob; one frame takes the message
 * into app().duplicates. The tests cover four things: keep rules that select every copy but one,
 * the rule that a selection never holds every copy of a group, review entries that name the copy
 * that stays, and dropping moved copies. Every keep action carries app().report_generation, and an
 * action stamped with an older generation changes nothing.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "cleanup/freed_space.hpp"
#include "core/texts.hpp"
#include "support/fixture.hpp"
#include "support/ui_harness.hpp"
#include "support/wait.hpp"
#include "ui/app/app.hpp"
#include "ui/duplicates/duplicate_choice.hpp"
#include "ui/app/selected_files.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

// Every copy made by copy_at takes one MiB on disk.
constexpr std::uint64_t MiB = 1ULL << 20;

DuplicateCopy copy_at(const fs::path& path, FileTime modified, std::uint64_t index, bool can_recycle = true) {
    DuplicateCopy copy;
    copy.paths = {CompactPath(path)};
    // Only `index` differs between copies, so each copy is a distinct file identity.
    copy.identity = FileIdentity{1, index, 0};
    // The modification time the newest and oldest keep rules compare.
    copy.modified = modified;
    copy.allocated_bytes = MiB;
    copy.can_recycle = can_recycle;
    return copy;
}

// Two groups: three copies of a photo (the middle one newest) and two of a
// video, one of them in the "keep" folder.
DuplicateSearch two_groups() {
    DuplicateSearch search;
    DuplicateGroup photos;
    photos.bytes = MiB;
    // Photo times are 10, 30 and 20, so b is newest and a is oldest; videos are 5 (keep) and 50
    // (z).
    photos.copies = {copy_at("/d/a/photo.jpg", 10, 1), copy_at("/d/b/photo.jpg", 30, 2), copy_at("/d/keep/photo.jpg", 20, 3)};
    // All copies but one are reclaimable: photos 3−1 = 2 MiB, videos 2−1 = 1 MiB, 3 MiB in all.
    photos.reclaimable_bytes = 2 * MiB;
    DuplicateGroup videos;
    videos.bytes = MiB;
    videos.copies = {copy_at("/d/keep/video.mkv", 5, 4), copy_at("/d/z/video.mkv", 50, 5)};
    videos.reclaimable_bytes = MiB;
    search.groups = {photos, videos};
    search.reclaimable_bytes = 3 * MiB;
    return search;
}

class DuplicatesPage : public testing::UiTest {
protected:
    DuplicatesPage() {
        ScanReport report;
        report.root = "/d";
        app().report = std::move(report);
        set_search(two_groups());
    }
    // A finished search as the worker would hand it over.
    void set_search(DuplicateSearch search) {
        auto [sender, receiver] = make_channel<DuplicateMessage>();
        app().duplicate_job = DuplicateJob{std::move(receiver), {}, CancelFlag{}, false};
        // The search is sent before the frame, so the frame finds the finished result waiting and
        // takes it into app().duplicates.
        sender.send(DuplicateMessage{std::make_unique<DuplicateSearch>(std::move(search))});
        frame();
    }
    void keep(KeepRule rule, std::optional<std::size_t> group, fs::path folder = {}, std::size_t copy = 0) {
        // Stamped with the current report generation; an older stamp is refused, as the last step
        // of the keep rules test shows.
        app().apply(ui_action::KeepInGroups{rule, group, std::move(folder), copy, app().report_generation});
    }
    // const_cast because app() is not const.
    bool selected(const char* path) const { return const_cast<DuplicatesPage*>(this)->app().selection.contains(path); }
};

TEST_F(DuplicatesPage, KeepRulesSelectEveryOtherCopy) {
    // With no group given, the rule applies to every group: b (30) stays among the photos and z
    // (50) among the videos.
    keep(KeepRule::newest, std::nullopt);
    EXPECT_TRUE(selected("/d/a/photo.jpg"));
    EXPECT_FALSE(selected("/d/b/photo.jpg"));  // newest photo stays
    EXPECT_TRUE(selected("/d/keep/photo.jpg"));
    EXPECT_TRUE(selected("/d/keep/video.mkv"));
    EXPECT_FALSE(selected("/d/z/video.mkv"));

    // One group's rule changes only that group, and undoes what it replaces.
    keep(KeepRule::oldest, 0);
    EXPECT_FALSE(selected("/d/a/photo.jpg"));
    EXPECT_TRUE(selected("/d/b/photo.jpg"));
    EXPECT_TRUE(selected("/d/keep/video.mkv"));

    // keep/photo.jpg and keep/video.mkv stay, and every other copy in both groups is selected.
    keep(KeepRule::in_folder, std::nullopt, "/d/keep");
    EXPECT_TRUE(selected("/d/a/photo.jpg"));
    EXPECT_TRUE(selected("/d/b/photo.jpg"));
    EXPECT_FALSE(selected("/d/keep/photo.jpg"));
    EXPECT_FALSE(selected("/d/keep/video.mkv"));
    EXPECT_TRUE(selected("/d/z/video.mkv"));

    // Copy 1 of group 1 is z/video.mkv: it stays and keep/video.mkv becomes selected.
    keep(KeepRule::this_copy, 1, {}, 1);
    EXPECT_TRUE(selected("/d/keep/video.mkv"));
    EXPECT_FALSE(selected("/d/z/video.mkv"));

    // A rule from an earlier search is refused.
    app().selection.clear();
    // One generation behind the current report, so nothing is selected.
    app().apply(ui_action::KeepInGroups{KeepRule::newest, std::nullopt, {}, 0, app().report_generation - 1});
    EXPECT_TRUE(app().selection.empty());
}

TEST_F(DuplicatesPage, TheSelectionNeverHoldsEveryCopyOfAGroup) {
    app().apply(ui_action::SetSelected{"/d/keep/video.mkv", true, true});
    // Selecting z as well would take both video copies, so it is refused and a notice names the
    // file.
    app().apply(ui_action::SetSelected{"/d/z/video.mkv", true, true});
    EXPECT_TRUE(selected("/d/keep/video.mkv"));
    EXPECT_FALSE(selected("/d/z/video.mkv"));
    ASSERT_TRUE(app().notice);
    EXPECT_EQ(app().notice->text, "One copy of each duplicate always stays: video.mkv was not selected.");
    // Unselecting one copy frees another to be selected.
    app().apply(ui_action::SetSelected{"/d/keep/video.mkv", false, true});
    app().apply(ui_action::SetSelected{"/d/z/video.mkv", true, true});
    EXPECT_TRUE(selected("/d/z/video.mkv"));
}

TEST_F(DuplicatesPage, TheReviewCarriesTheCopiesThatStay) {
    // Group 0 newest: a and keep/photo.jpg are selected, and b is the copy that stays.
    keep(KeepRule::newest, 0);
    app().apply(ui_action::OpenReview{});
    ASSERT_TRUE(app().review);
    ASSERT_EQ(app().review->size(), 2u);
    for (const FileEntry& entry : *app().review) {
        ASSERT_TRUE(entry.keep_one_of) << path_text(entry.path);
        ASSERT_EQ(entry.keep_one_of->size(), 1u);
        // Each reviewed copy lists b as the one that stays.
        EXPECT_EQ(entry.keep_one_of->front().path, fs::path("/d/b/photo.jpg"));
        EXPECT_EQ(entry.bytes, MiB);
    }
    EXPECT_EQ(freed_space(*app().review).bytes, 2 * MiB) << "each copy's space on disk, for the frees figure";
}

TEST_F(DuplicatesPage, MovedCopiesLeaveTheGroups) {
    keep(KeepRule::newest, std::nullopt);
    // One photo copy and one video copy are moved away.
    PathSet moved{"/d/a/photo.jpg", "/d/keep/video.mkv"};
    ASSERT_TRUE(drop_moved(*app().duplicates, moved));
    // The video group is left with one copy and so is no group at all.
    ASSERT_EQ(app().duplicates->groups.size(), 1u);  // the video has one copy left
    EXPECT_EQ(app().duplicates->groups[0].copies.size(), 2u);
    // Two photo copies remain: 2−1 = 1 MiB reclaimable, which is also the new total.
    EXPECT_EQ(app().duplicates->groups[0].reclaimable_bytes, MiB);
    EXPECT_EQ(app().duplicates->reclaimable_bytes, MiB);
}

TEST_F(DuplicatesPage, ANewScanForgetsTheSearch) {
    ASSERT_TRUE(app().duplicates);
    auto [sender, receiver] = make_channel<ScanMessage>();
    // The scan job is faked, and its Finished message is taken on the next frame.
    app().scan_job = ScanJob{std::move(receiver), ScanProgress{}, "/d", desktop.now, CancelFlag{}, false, false};
    ScanReport report;
    report.root = "/d";
    sender.send(ScanMessage{ScanMessage::Finished{std::move(report)}});
    frame();
    EXPECT_FALSE(app().duplicates);
}

TEST_F(DuplicatesPage, FindsDuplicatesOfARealScanOnAWorker) {
    TempTree tree;
    // Two files with the same 2 MiB of content make one group of two copies.
    const std::string bytes(2 * MiB, 'd');
    std::ofstream(tree / "one.bin", std::ios::binary) << bytes;
    std::ofstream(tree / "two.bin", std::ios::binary) << bytes;
    // Cleared so the later check sees the real search's result and not the fixture's groups.
    app().duplicates.reset();
    app().start_scan(tree.root(), false);
    ASSERT_TRUE(testing::wait_until("the scan to end", [&] { frame(); return !app().scan_job; }));
    app().tab = Tab::Duplicates;
    click("Find duplicates");
    ASSERT_TRUE(testing::wait_until("the search to end", [&] { frame(); return !app().duplicate_job; }));
    ASSERT_TRUE(app().duplicates);
    ASSERT_EQ(app().duplicates->groups.size(), 1u);
    EXPECT_EQ(app().duplicates->groups[0].copies.size(), 2u);
    // The "all" keep-newest button selects one of the two copies and leaves the other.
    click("Keep newest##all");
    EXPECT_EQ(app().selection.size(), 1u);
}

}  // namespace
}  // namespace tidewell
