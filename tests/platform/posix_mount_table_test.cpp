// The mount table, and a Trash folder mounted under another name: it stays
// a Trash, so nothing in it is listed or moved.
#include <gtest/gtest.h>

#include <algorithm>

#include "cleanup/cleanup_fixture.hpp"
#include "cleanup/recycle_files.hpp"
#include "core/texts.hpp"
#include "platform/location_roots.hpp"
#include "platform/posix/mount_table.hpp"
#include "scanner/location_rules.hpp"
#include "scanner/scan_engine.hpp"

namespace tidewell {
namespace {

using platform::posix::MountEntry;
using platform::posix::parse_mount_line;
using platform::posix::trash_mount_points;
using testing::entry_for;
using testing::read_all;
using testing::ScannedTree;
using testing::ScopedMount;
using testing::TestBin;
namespace fs = std::filesystem;

struct LineCase {
    const char* line;
    std::optional<MountEntry> expected;
};

TEST(MountTable, LinesAreReadFieldByFieldWithTheirEscapes) {
    const std::vector<LineCase> cases = {
        {"36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue",
         MountEntry{"98:0", "/mnt1", "/mnt2", "ext3", "/dev/root"}},
        // No optional fields; spaces and a backslash written as escapes.
        {"40 27 8:1 /.Trash-1001/files /media/my\\040disk/peek rw - ext4 /dev/sda\\0401 rw",
         MountEntry{"8:1", "/.Trash-1001/files", "/media/my disk/peek", "ext4", "/dev/sda 1"}},
        {"41 27 8:1 /a\\134b /c rw shared:2 master:3 - ext4 /dev/sda1 rw",
         MountEntry{"8:1", "/a\\b", "/c", "ext4", "/dev/sda1"}},
        // Not a mount table line: too few fields, or no separator.
        {"36 35 98:0 /mnt1", std::nullopt},
        {"36 35 98:0 /mnt1 /mnt2 rw ext3 /dev/root rw", std::nullopt},
        {"", std::nullopt},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const auto parsed = parse_mount_line(c.line);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (!parsed) continue;
        EXPECT_EQ(parsed->device, c.expected->device);
        EXPECT_EQ(parsed->root, c.expected->root);
        EXPECT_EQ(parsed->mount_point, c.expected->mount_point);
        EXPECT_EQ(parsed->type, c.expected->type);
        EXPECT_EQ(parsed->source, c.expected->source);
    }
}

TEST(MountTable, MountsOfATrashFolderAreFoundByTheirRoot) {
    struct Case {
        const char* root;
        bool trash;
    };
    const std::vector<Case> cases = {
        {"/", false},
        {"/.Trash-1001", true},                              // a user's volume Trash itself
        {"/.Trash-1001/files", true},                        // its files
        {"/.trash-1001/files/a b", true},                    // names compare without case
        {"/.Trash/1001/files", true},                        // the volume's shared Trash
        {"/home/bob/.local/share/Trash/files", true},        // a home Trash on the root volume
        {"/bob/.local/share/Trash", true},                   // on a volume mounted at /home
        {"/srv/data/.Trash-0/info/x.trashinfo", true},       // deep inside one
        {"/home/bob/.local/share", false},                   // holds a Trash, is none
        {"/home/bob/Trash", false},                          // only a name like it
        {"/home/bob/.local/Trash", false},
        {"/data/.Trashcan", false},
        {"/data/Trash-1001", false},
    };
    std::vector<MountEntry> mounts;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string point = "/mnt/m" + std::to_string(i);
        mounts.push_back(MountEntry{"8:1", cases[i].root, point, "ext4", "/dev/sda1"});
        if (cases[i].trash) expected.push_back(point);
    }
    const std::vector<std::string> found = trash_mount_points(mounts);
    EXPECT_EQ(found, expected);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const bool listed = std::find(found.begin(), found.end(), mounts[i].mount_point) != found.end();
        EXPECT_EQ(listed, cases[i].trash) << cases[i].root;
    }
}

// Another user's Trash bound to a folder of ours: the folder is neither
// scanned nor a source of files to move, and nothing lands in that Trash.
TEST(TrashBindMount, IsProtectedLikeTheTrashItself) {
    TIDEWELL_REQUIRE_MOUNTS();
    ScannedTree tree;
    TestBin bin(tree);
    const fs::path secret = tree.file_with_text("volume/.Trash-1001/files/secret.txt", "theirs");
    const fs::path peek = tree.folder("data/peek");
    const ScopedMount bound(tree.at("volume/.Trash-1001/files"), peek);
    ASSERT_TRUE(bound.ok()) << bound.error();
    const fs::path seen = peek / "secret.txt";
    ASSERT_EQ(read_all(seen), "theirs");

    const auto roots = platform::read_location_roots();
    EXPECT_NE(std::find(roots.excluded_folders.begin(), roots.excluded_folders.end(), peek.native()),
              roots.excluded_folders.end());
    EXPECT_TRUE(is_excluded_location(peek));
    EXPECT_TRUE(is_protected_location(seen));
    EXPECT_FALSE(is_protected_location(tree.at("data/elsewhere.txt")));

    auto [sender, receiver] = make_channel<ScanMessage>();
    const auto scanned = scan_folder(peek, CancelFlag{}, sender);
    ASSERT_FALSE(scanned);
    EXPECT_EQ(scanned.error(), tr(TextId::excluded_location));

    const FileEntry entry = entry_for(seen);
    const RecycleOutcome outcome = recycle_files(peek, {entry});
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].reason, tr(TextId::protected_location));
    EXPECT_EQ(read_all(secret), "theirs");
    EXPECT_EQ(testing::sorted_listing(tree.at("volume/.Trash-1001/files")), std::vector<fs::path>{"secret.txt"});
    EXPECT_TRUE(bin.contents().empty());
}

}  // namespace
}  // namespace tidewell
