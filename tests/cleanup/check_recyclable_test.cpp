#include "cleanup/check_recyclable.hpp"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "cleanup/cleanup_fixture.hpp"
#include "core/paths.hpp"
#include "core/texts.hpp"
#include "platform/os_error.hpp"

namespace tidewell {
namespace {

using testing::entry_for;
using testing::ScannedTree;
namespace fs = std::filesystem;

constexpr const char* NOT_DISPLAYABLE = tr(TextId::not_displayable).data();
constexpr const char* PROTECTED = tr(TextId::protected_location).data();
using testing::CHANGED;
using testing::LINKED;
using testing::MOVED;
[[maybe_unused]] constexpr const char* NOT_A_FILE = tr(TextId::not_a_file).data();

// Whether a recorded identity could also be that of a file written in its
// place: only whole-second times without a generation, from the second the
// scan began on (or when that is not known).
TEST(CheckRecyclable, AnIdentityIsUnprovableOnlyWithinTheScansSecond) {
    constexpr FileTime SECOND = FILE_TIME_TICKS_PER_SECOND;
    constexpr FileTime SCAN = 13'000'000'000 * SECOND + SECOND / 2;  // half a second into the scan's second
    struct Case {
        const char* name;
        FileTime time;
        std::optional<std::uint32_t> generation;
        ScanStart started;
        bool unprovable;
    };
    const Case cases[] = {
        {"whole second, the scan's own", SCAN - SECOND / 2, std::nullopt, SCAN, true},
        {"whole second, later", SCAN + SECOND / 2, std::nullopt, SCAN, true},
        {"whole second, before the scan", SCAN - SECOND / 2 - SECOND, std::nullopt, SCAN, false},
        {"scan start unknown", SCAN - SECOND / 2 - SECOND, std::nullopt, std::nullopt, true},
        {"a generation backs it", SCAN - SECOND / 2, 7u, SCAN, false},
        {"finer than seconds", SCAN + 1, std::nullopt, SCAN, false},
    };
    for (const Case& c : cases) {
        const FileIdentity identity{1, 2, c.time, c.generation};
        EXPECT_EQ(identity_is_unprovable(identity, c.started), c.unprovable) << c.name;
    }
}

#ifndef _WIN32
// On a volume without birth time, a file's generation is read from its
// export handle, which takes no right to open the file: a file the
// unprivileged user may not read is still proved unchanged within the
// scan's own second. (A volume that keeps no generation at all is refused
// there: AnIdentityIsUnprovableOnlyWithinTheScansSecond.)
TEST(CheckRecyclable, WithoutBirthTimeAFileTheUserCannotReadIsProvedByItsGeneration) {
    TIDEWELL_REQUIRE_MOUNTS();
    ScannedTree tree;
    const testing::WholeSecondVolume volume(tree.folder("disk"));
    if (!volume.ok()) GTEST_SKIP() << volume.error();
    const fs::path file = tree.file_with_text("disk/f.bin", "scanned");
    fs::permissions(file, fs::perms::owner_write);
    const auto outcome = testing::run_unprivileged([&] {
        const FileEntry entry = entry_for(file);
        if (!entry.identity || !entry.identity->generation) return std::string("no generation was read");
        const FileTime recorded = entry.identity->birth_time;
        std::string out;
        for (const FileTime started : {recorded, recorded + FILE_TIME_TICKS_PER_SECOND}) {
            const auto result = check_recyclable(tree.at("disk"), entry, started);
            out += (result ? std::string("eligible") : result.error()) + "\n";
        }
        return out;
    });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, "eligible\neligible\n");
}
#endif

TEST(CheckRecyclable, AFileAsScannedYieldsItsFinalPath) {
    ScannedTree tree;
    const fs::path file = tree.at("photos/2019/beach.jpg");
    tree.file("photos/2019/beach.jpg", 4096);
    const auto result = check_recyclable(tree.scan_root(), entry_for(file));
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(compare_paths(*result, file) == 0) << result->string();
}

TEST(CheckRecyclable, RunsTwiceWithTheSameAnswerAndChangesNothing) {
    ScannedTree tree;
    const fs::path file = tree.file("a.bin", 10);
    const FileEntry entry = entry_for(file);
    ASSERT_TRUE(check_recyclable(tree.scan_root(), entry));
    ASSERT_TRUE(check_recyclable(tree.scan_root(), entry));
    EXPECT_EQ(entry_for(file).identity, entry.identity);
    EXPECT_EQ(fs::file_size(file), 10u);
}

struct Refusal {
    const char* name;
    // Builds the fixture and returns the scan root and the entry to check.
    std::function<std::pair<fs::path, FileEntry>(const ScannedTree&)> setup;
    std::string reason;
    bool prefix_only = false;
    friend void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }
};

class Refusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refusals, LeaveTheFileInPlaceWithTheirReason) {
    ScannedTree tree;
    const auto [root, entry] = GetParam().setup(tree);
    const auto result = check_recyclable(root, entry);
    ASSERT_FALSE(result) << "eligible: " << result->string();
    if (GetParam().prefix_only) {
        EXPECT_TRUE(result.error().starts_with(GetParam().reason)) << result.error();
        EXPECT_NE(result.error().find(" (os error "), std::string::npos) << result.error();
    } else {
        EXPECT_EQ(result.error(), GetParam().reason);
    }
}

std::pair<fs::path, FileEntry> in_root(const ScannedTree& tree, FileEntry entry) {
    return {tree.scan_root(), std::move(entry)};
}

const Refusal REFUSALS[] = {
    {"InvalidNameBeforeProtection",
     [](const ScannedTree& tree) {
         // Not even on disk: the name alone decides, ahead of everything.
         FileEntry entry = entry_for(tree.at(".git") / testing::name_with_invalid_unicode("a", ".txt"));
         entry.can_recycle = false;
         return in_root(tree, entry);
     },
     NOT_DISPLAYABLE},
    {"FlagClearedByTheScan",
     [](const ScannedTree& tree) {
         FileEntry entry = entry_for(tree.file("kept.txt", 5));
         entry.can_recycle = false;
         return in_root(tree, entry);
     },
     PROTECTED},
    {"ProtectedLocationBeforeAnyDiskAccess",
     [](const ScannedTree& tree) {
         FileEntry entry;
         entry.path = tree.at(".git/objects/missing");
         entry.can_recycle = true;
         return in_root(tree, entry);
     },
     PROTECTED},
    {"ScanRootGone",
     [](const ScannedTree& tree) {
         const fs::path file = tree.file("old/f.txt", 3);
         FileEntry entry = entry_for(file);
         return std::pair{tree.at("deleted-root"), entry};
     },
     "Scan folder unavailable: ", true},
    {"FileGone",
     [](const ScannedTree& tree) {
         const fs::path file = tree.file("f.txt", 3);
         FileEntry entry = entry_for(file);
         fs::remove(file);
         return in_root(tree, entry);
     },
     "File unavailable: ", true},
    {"FileIsTheRoot", [](const ScannedTree& tree) { return in_root(tree, entry_for(tree.scan_root())); }, MOVED},
    {"FileOutsideTheRoot",
     [](const ScannedTree& tree) {
         tree.folder("scanned");
         return std::pair{tree.at("scanned"), entry_for(tree.file("elsewhere/f.txt", 3))};
     },
     MOVED},
    {"GrewSinceScanning",
     [](const ScannedTree& tree) {
         const fs::path file = tree.file_with_text("log.txt", "one");
         FileEntry entry = entry_for(file);
         tree.file_with_text("log.txt", "one two");
         return in_root(tree, entry);
     },
     CHANGED},
    {"SameSizeNewTime",
     [](const ScannedTree& tree) {
         const fs::path file = tree.file("f.bin", 8);
         FileEntry entry = entry_for(file);
         testing::make_older(file, std::chrono::hours(3));
         return in_root(tree, entry);
     },
     CHANGED},
    {"SameSizeSameTimeNewFile",
     [](const ScannedTree& tree) {
         const fs::path file = tree.file_with_text("f.txt", "original");
         const FileEntry entry = entry_for(file);
         const auto time = fs::last_write_time(file);
         tree.file_with_text("other.txt", "replaced");
         fs::rename(tree.at("other.txt"), file);
         fs::last_write_time(file, time);
         return in_root(tree, entry);
     },
     CHANGED},
    {"NoRecordedTime",
     [](const ScannedTree& tree) {
         FileEntry entry = entry_for(tree.file("f.bin", 8));
         entry.modified.reset();
         return in_root(tree, entry);
     },
     CHANGED},
    {"NoRecordedIdentity",
     [](const ScannedTree& tree) {
         FileEntry entry = entry_for(tree.file("f.bin", 8));
         entry.identity.reset();
         return in_root(tree, entry);
     },
     CHANGED},
    {"NowAFolder",
     [](const ScannedTree& tree) {
         const fs::path file = tree.file("thing", 0);
         FileEntry entry = entry_for(file);
         fs::remove(file);
         fs::create_directory(file);
         return in_root(tree, entry);
     },
     CHANGED},
#ifndef _WIN32
    {"FolderReplacedByALinkElsewhere",
     [](const ScannedTree& tree) {
         FileEntry entry = entry_for(tree.file("sub/f.txt", 3));
         tree.file("other/f.txt", 3);
         fs::remove_all(tree.at("sub"));
         fs::create_directory_symlink(tree.at("other"), tree.at("sub"));
         return in_root(tree, entry);
     },
     MOVED},
    {"FileReplacedByALink",
     [](const ScannedTree& tree) {
         FileEntry entry = entry_for(tree.file("f.txt", 3));
         tree.file("target.txt", 3);
         fs::remove(tree.at("f.txt"));
         fs::create_symlink(tree.at("target.txt"), tree.at("f.txt"));
         return in_root(tree, entry);
     },
     LINKED},
    {"NowAFifo",
     [](const ScannedTree& tree) {
         FileEntry entry = entry_for(tree.file("pipe", 0));
         fs::remove(tree.at("pipe"));
         tree.fifo("pipe");
         return in_root(tree, entry);
     },
     NOT_A_FILE},
    {"NowASocket",
     [](const ScannedTree& tree) {
         FileEntry entry = entry_for(tree.file("s", 0));
         fs::remove(tree.at("s"));
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = tree.at("s").native();
         if (path.size() < sizeof address.sun_path) path.copy(address.sun_path, path.size());
         ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
         ::close(fd);
         return in_root(tree, entry);
     },
     NOT_A_FILE},
    // Device and inode match; the file was born later.
    {"SameInodeAnotherBirthTime",
     [](const ScannedTree& tree) {
         FileEntry entry = entry_for(tree.file("f.bin", 8));
         entry.identity->birth_time += 1;
         return in_root(tree, entry);
     },
     CHANGED},
    // Every user's Trash, not only the one of the user running the program.
    {"AnotherUsersVolumeTrash",
     [](const ScannedTree& tree) { return in_root(tree, entry_for(tree.file(".Trash-4242/files/f.txt", 3))); },
     PROTECTED},
    {"ASharedVolumeTrash",
     [](const ScannedTree& tree) { return in_root(tree, entry_for(tree.file(".Trash/4242/info/f.trashinfo", 3))); },
     PROTECTED},
    {"AnotherUsersHomeTrash",
     [](const ScannedTree& tree) {
         return in_root(tree, entry_for(tree.file("home/someone/.local/share/Trash/files/f.txt", 3)));
     },
     PROTECTED},
#endif
};

INSTANTIATE_TEST_SUITE_P(CheckRecyclable, Refusals, ::testing::ValuesIn(REFUSALS),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
TEST(CheckRecyclable, AFileRenamedOnlyInCaseHasMoved) {
    // Wine hands back the name as it was asked for, not as it is stored.
    if (testing::running_under_wine()) GTEST_SKIP() << "Wine keeps no final-path case";
    ScannedTree tree;
    const FileEntry entry = entry_for(tree.file("Report.txt", 3));
    fs::rename(tree.at("Report.txt"), tree.at("report.txt"));
    const auto result = check_recyclable(tree.scan_root(), entry);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), MOVED);
}
#endif

#ifndef _WIN32

// Bind mounts keep the device number of what they show: only the mount
// itself tells that the path now leads somewhere else.
struct MountCase {
    const char* name;
    std::function<std::unique_ptr<testing::ScopedMount>(const ScannedTree&)> mount;
    const char* file;
    bool eligible;
    friend void PrintTo(const MountCase& c, std::ostream* out) { *out << c.name; }
};

class Mounts : public ::testing::TestWithParam<MountCase> {};

TEST_P(Mounts, InsideTheScannedFolderCountAsLinks) {
    TIDEWELL_REQUIRE_MOUNTS();
    ScannedTree tree;
    tree.file("elsewhere/f.txt", 7);
    tree.file("scan/f.txt", 7);
    tree.folder("scan/inner");
    const auto mount = GetParam().mount(tree);
    ASSERT_TRUE(mount->ok()) << mount->error();
    const fs::path file = tree.at("scan") / GetParam().file;
    if (!fs::exists(file)) tree.file(fs::relative(file, tree.scan_root()), 7);
    const auto result = check_recyclable(tree.at("scan"), entry_for(file));
    if (GetParam().eligible) {
        EXPECT_TRUE(result) << result.error();
    } else {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), LINKED);
    }
}

const MountCase MOUNT_CASES[] = {
    {"BoundFolderBelowTheRoot",
     [](const ScannedTree& tree) {
         return std::make_unique<testing::ScopedMount>(tree.at("elsewhere"), tree.at("scan/inner"));
     },
     "inner/f.txt", false},
    {"BoundFileBelowTheRoot",
     [](const ScannedTree& tree) {
         return std::make_unique<testing::ScopedMount>(tree.at("elsewhere/f.txt"), tree.at("scan/f.txt"));
     },
     "f.txt", false},
    {"OtherFileSystemBelowTheRoot",
     [](const ScannedTree& tree) {
         return std::make_unique<testing::ScopedMount>(std::string("size=64k"), tree.at("scan/inner"));
     },
     "inner/new.txt", false},
    {"ScannedFolderIsItselfAMount",
     [](const ScannedTree& tree) {
         return std::make_unique<testing::ScopedMount>(tree.at("elsewhere"), tree.at("scan"));
     },
     "f.txt", true},
    {"ScannedFolderOnAnotherFileSystem",
     [](const ScannedTree& tree) {
         return std::make_unique<testing::ScopedMount>(std::string("size=64k"), tree.at("scan"));
     },
     "new.txt", true},
};

INSTANTIATE_TEST_SUITE_P(CheckRecyclable, Mounts, ::testing::ValuesIn(MOUNT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckRecyclable, AFolderTheUserCannotEnterRefusesWithTheSystemsText) {
    ScannedTree tree;
    const FileEntry entry = entry_for(tree.file("locked/f.txt", 3));
    fs::permissions(tree.at("locked"), fs::perms::owner_all);
    const auto reason = testing::run_unprivileged([&] {
        const auto result = check_recyclable(tree.scan_root(), entry);
        return result ? std::string("eligible") : result.error();
    });
    ASSERT_TRUE(reason);
    EXPECT_EQ(*reason, "File unavailable: " + platform::os_error_text(EACCES));
}

// The home Trash is known by its resolved path too: the files it holds are
// recorded under that path when the way to it goes through a link
// (/home -> /var/home).
TEST(CheckRecyclable, TheHomeTrashBehindALinkIsProtected) {
    ScannedTree tree;
    const FileEntry entry = entry_for(tree.file("real/data/Trash/files/f.txt", 3));
    fs::create_directory_symlink(tree.at("real"), tree.at("linked"));
    const testing::ScopedEnv data_home("XDG_DATA_HOME", tree.at("linked/data").string());
    const auto result = check_recyclable(tree.scan_root(), entry);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), PROTECTED);
}

#endif

}  // namespace
}  // namespace tidewell
