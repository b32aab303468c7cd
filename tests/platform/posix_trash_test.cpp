// The freedesktop.org Trash under faults: nothing here may lose a byte, and
// a file counts as moved only when it is proved to be in the Trash.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "cleanup/check_recyclable.hpp"
#include "cleanup/cleanup_fixture.hpp"
#include "cleanup/recycle_files.hpp"
#include "core/texts.hpp"
#include "platform/directory_walker.hpp"
#include "platform/os_error.hpp"
#include "platform/posix/trash_seams.hpp"
#include "platform/recycle_bin.hpp"

namespace tidewell {
namespace {

using platform::posix::TrashStep;
using testing::entry_for;
using testing::read_all;
using testing::ScannedTree;
using testing::ScopedEnv;
using testing::ScopedMount;
using testing::TestBin;
namespace fs = std::filesystem;

using testing::CHANGED;
using testing::LINKED;
using testing::MOVED;
constexpr const char* PUT_BACK =
    "File changed while it was being moved to the Trash; it was put back. Scan again before recycling.";
constexpr const char* ACROSS_FILE_SYSTEMS =
    "Moving this file to the Trash would mean copying it to another file system or mount, so it was left in place.";
constexpr const char* INSIDE_TRASH = "Files inside a Trash folder are not moved to the Trash again.";

// Installs a hook for the life of the object.
class ScopedHook {
public:
    explicit ScopedHook(std::function<int(TrashStep)> hook) { platform::posix::trash_step_hook = std::move(hook); }
    ~ScopedHook() { platform::posix::trash_step_hook = nullptr; }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;
};

// Runs `action` once, when `step` is reached; returns `inject` there.
std::function<int(TrashStep)> at_step(TrashStep step, std::function<void()> action, int inject = 0) {
    return [=](TrashStep reached) {
        if (reached != step) return 0;
        if (action) action();
        return inject;
    };
}

std::string decode_percent(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

struct TrashInfo {
    std::string path;  // decoded
    std::string deletion_date;
    std::uint64_t inode = 0;  // of the file the info was written for
};

constexpr std::string_view OWN_KEY_LINE = "X-Tidewell-Moved=true\n";

// Parses an info file strictly: the header, Path=, DeletionDate=, the
// moved file's inode and the key that marks the file as ours, each line ended, nothing else.
std::optional<TrashInfo> read_info(const fs::path& file) {
    std::string text = read_all(file);
    const std::string header = "[Trash Info]\nPath=";
    if (!text.starts_with(header) || !text.ends_with(OWN_KEY_LINE)) return std::nullopt;
    text.resize(text.size() - OWN_KEY_LINE.size());
    const std::size_t path_end = text.find('\n', header.size());
    const std::string date_key = "DeletionDate=";
    if (text.compare(path_end + 1, date_key.size(), date_key) != 0) return std::nullopt;
    const std::size_t date_start = path_end + 1 + date_key.size();
    const std::size_t date_end = text.find('\n', date_start);
    if (date_end == std::string::npos) return std::nullopt;
    // Then the inode number of the file the info was written for.
    const std::string inode_key = "X-Tidewell-Inode=";
    if (text.compare(date_end + 1, inode_key.size(), inode_key) != 0) return std::nullopt;
    const std::size_t inode_start = date_end + 1 + inode_key.size();
    if (text.find('\n', inode_start) != text.size() - 1) return std::nullopt;
    return TrashInfo{decode_percent(std::string_view(text).substr(header.size(), path_end - header.size())),
                     text.substr(date_start, date_end - date_start),
                     std::stoull(text.substr(inode_start, text.size() - 1 - inode_start))};
}

// How many times the file with this identity exists among the paths given.
int copies_of(const FileIdentity& identity, const std::vector<fs::path>& places) {
    int found = 0;
    for (const fs::path& place : places) {
        struct stat st {};
        if (::lstat(place.c_str(), &st) == 0 && st.st_dev == identity.volume_serial &&
            st.st_ino == identity.file_index) {
            ++found;
        }
    }
    return found;
}

class Trash : public ::testing::Test {
protected:
    fs::path data() const { return tree.at("data"); }
    RecycleOutcome recycle(const FileEntry& entry) { return recycle_files(data(), {entry}); }

    // Nothing in the Trash, no info file left behind.
    void expect_trash_empty() const {
        EXPECT_TRUE(bin.contents().empty());
        EXPECT_TRUE(bin.infos().empty());
    }

    ScannedTree tree;
    TestBin bin{tree};
};

TEST_F(Trash, TheInfoFileIsCompleteBeforeTheFileMoves) {
    const FileEntry entry = entry_for(tree.file_with_text("data/report.txt", "quarterly figures"));
    std::string info_before_rename;
    bool original_still_there = false;
    const ScopedHook hook(at_step(TrashStep::checked, [&] {
        info_before_rename = read_all(bin.trash() / "info/report.txt.trashinfo");
        original_still_there = fs::exists(entry.path);
    }));

    const RecycleOutcome outcome = recycle(entry);

    ASSERT_EQ(outcome.moved, std::vector<fs::path>{entry.path});
    EXPECT_TRUE(original_still_there);
    EXPECT_EQ(read_all(bin.trash() / "info/report.txt.trashinfo"), info_before_rename);
    const auto info = read_info(bin.trash() / "info/report.txt.trashinfo");
    ASSERT_TRUE(info) << info_before_rename;
    EXPECT_EQ(info->path, entry.path.native());
    EXPECT_EQ(read_all(bin.item("report.txt")), "quarterly figures");
    EXPECT_EQ(fs::status(bin.trash() / "files").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(Trash, DeletionDateIsLocalTimeUnderAnotherTimeZone) {
    const ScopedEnv zone("TZ", "TWT-05:30");  // 5 h 30 min east of UTC, no time-zone database needed
    const FileEntry entry = entry_for(tree.file_with_text("data/f.txt", "x"));
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(recycle(entry).moved.size(), 1u);
    const std::time_t after = std::time(nullptr);

    const auto info = read_info(bin.trash() / "info/f.txt.trashinfo");
    ASSERT_TRUE(info);
    std::tm fields{};
    ASSERT_NE(::strptime(info->deletion_date.c_str(), "%Y-%m-%dT%H:%M:%S", &fields), nullptr) << info->deletion_date;
    EXPECT_EQ(info->deletion_date.size(), 19u);
    const std::time_t shown = ::timegm(&fields);
    EXPECT_GE(shown, before + 19800);
    EXPECT_LE(shown, after + 19800);
}

// Names the Path= encoding must carry intact. Some of them the review never
// offers (byte 0xFF is no text), so these go through the Trash directly.
class Names : public ::testing::TestWithParam<std::string> {};

TEST_P(Names, RoundTripThroughTheInfoFile) {
    ScannedTree tree;
    TestBin bin(tree);
    const std::string& name = GetParam();
    const fs::path file = tree.at("data") / name;
    tree.file_with_text(fs::path("data") / name, "content of " + name);
    const FileEntry entry = entry_for(file);
    ASSERT_TRUE(entry.identity);

    const auto moved = platform::move_to_recycle_bin(file, *entry.identity, [&] { return file; });

    ASSERT_TRUE(moved) << moved.error().reason;
    const auto infos = bin.infos();
    ASSERT_EQ(infos.size(), 1u);
    const std::string info_name = infos[0].native();
    EXPECT_LE(info_name.size(), 255u);
    const auto info = read_info(bin.trash() / "info" / info_name);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, file.native());
    const std::string trashed = info_name.substr(0, info_name.size() - std::string(".trashinfo").size());
    EXPECT_EQ(read_all(bin.item(trashed)), "content of " + name);
    EXPECT_FALSE(fs::exists(file));
}

std::string long_utf8_name() {
    std::string name;
    while (name.size() + 2 <= 254) name += "\xC3\xA9";  // é
    return name + "x";                                  // 255 bytes
}

INSTANTIATE_TEST_SUITE_P(Trash, Names,
                         ::testing::Values("100% sure.txt", "two  spaces .txt", "line\nbreak", "\xFF\xFE",
                                           "#?&=+;:@[]!$'()*,", "%41", std::string(255, 'n'), long_utf8_name()));

// The file or its folder changed between the review and the move: refused,
// nothing moved, nothing left in the Trash.
struct Drift {
    const char* name;
    std::function<void(const ScannedTree&, const fs::path& file)> change;
    const char* reason;
    TrashStep when;       // folders_ready: before the batch starts
    const char* kept_at;  // where the original data is afterwards
    const char* content = "precious";
    friend void PrintTo(const Drift& c, std::ostream* out) { *out << c.name; }
};

void same_size_same_time_new_file(const fs::path& file) {
    const auto time = fs::last_write_time(file);
    const std::string text = read_all(file);
    fs::rename(file, file.string() + ".old");
    std::ofstream(file, std::ios::binary) << std::string(text.size(), 'Z');
    fs::last_write_time(file, time);
}

class Drifts : public ::testing::TestWithParam<Drift> {};

TEST_P(Drifts, AreRefusedAndNothingMoves) {
    ScannedTree tree;
    TestBin bin(tree);
    const fs::path file = tree.file_with_text("data/dir/f.txt", "precious");
    const FileEntry entry = entry_for(file);
    const Drift& drift = GetParam();
    std::optional<ScopedHook> hook;
    if (drift.when == TrashStep::folders_ready) {
        drift.change(tree, file);
    } else {
        hook.emplace(at_step(drift.when, [&] { drift.change(tree, file); }));
    }

    const RecycleOutcome outcome = recycle_files(tree.at("data"), {entry});

    EXPECT_TRUE(outcome.moved.empty());
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].reason, drift.reason);
    EXPECT_EQ(read_all(tree.at(drift.kept_at)), drift.content);
    EXPECT_TRUE(bin.contents().empty());
    EXPECT_TRUE(bin.infos().empty());
}

const Drift DRIFTS[] = {
    {"FileReplacedByALink",
     [](const ScannedTree& tree, const fs::path& file) {
         fs::rename(file, tree.at("data/dir/moved.txt"));
         fs::create_symlink(tree.at("data/dir/moved.txt"), file);
     },
     LINKED, TrashStep::folders_ready, "data/dir/moved.txt"},
    {"SameSizeSameTimeNewInode", [](const ScannedTree&, const fs::path& file) { same_size_same_time_new_file(file); },
     CHANGED, TrashStep::folders_ready, "data/dir/f.txt.old"},
    {"AppendedTo", [](const ScannedTree&, const fs::path& file) { std::ofstream(file, std::ios::app) << " + more"; },
     CHANGED, TrashStep::folders_ready, "data/dir/f.txt", "precious + more"},
    {"FolderReplacedByALink",
     [](const ScannedTree& tree, const fs::path&) {
         fs::rename(tree.at("data/dir"), tree.at("data/real"));
         fs::create_directory_symlink(tree.at("data/real"), tree.at("data/dir"));
     },
     MOVED, TrashStep::folders_ready, "data/real/f.txt"},
    // The same changes after the info file was written: the last check
    // catches them.
    {"AppendedAfterTheInfoFile",
     [](const ScannedTree&, const fs::path& file) { std::ofstream(file, std::ios::app) << " + more"; }, CHANGED,
     TrashStep::info_written, "data/dir/f.txt", "precious + more"},
    {"NewInodeAfterTheInfoFile", [](const ScannedTree&, const fs::path& file) { same_size_same_time_new_file(file); },
     CHANGED, TrashStep::info_written, "data/dir/f.txt.old"},
    {"FolderLinkedAfterTheInfoFile",
     [](const ScannedTree& tree, const fs::path&) {
         fs::rename(tree.at("data/dir"), tree.at("data/real"));
         fs::create_directory_symlink(tree.at("data/real"), tree.at("data/dir"));
     },
     MOVED, TrashStep::info_written, "data/real/f.txt"},
};

INSTANTIATE_TEST_SUITE_P(Trash, Drifts, ::testing::ValuesIn(DRIFTS),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program deletes the reviewed file and writes a new one of the
// same size with the old mtime; ext4 gives it the freed inode number. Only
// the birth time tells them apart.
TEST_F(Trash, AReplacementThatGotTheFreedInodeNumberIsRefused) {
    const fs::path file = tree.file_with_text("data/f.bin", "reviewed");
    const FileEntry entry = entry_for(file);
    if (!testing::replace_reusing_inode(file, "replaced")) GTEST_SKIP() << "this file system did not reuse the inode";

    const RecycleOutcome outcome = recycle(entry);

    EXPECT_TRUE(outcome.moved.empty());
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].reason, CHANGED);
    EXPECT_EQ(read_all(file), "replaced");
    expect_trash_empty();
}

// The Trash's own checks around the rename compare the birth time too, not
// only the eligibility check before them.
TEST_F(Trash, TheMoveItselfComparesTheBirthTime) {
    const fs::path file = tree.file_with_text("data/f.bin", "reviewed");
    FileEntry entry = entry_for(file);
    ASSERT_TRUE(entry.identity);
    EXPECT_NE(entry.identity->birth_time, 0u);
    entry.identity->birth_time += 1;

    const auto moved = platform::move_to_recycle_bin(file, *entry.identity, [&] { return file; });

    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().reason, CHANGED);
    EXPECT_EQ(read_all(file), "reviewed");
    expect_trash_empty();
}

TEST_F(Trash, ASwapBetweenTheLastCheckAndTheRenameIsMovedBack) {
    const fs::path file = tree.file_with_text("data/f.txt", "original");
    const FileEntry entry = entry_for(file);
    const ScopedHook hook(at_step(TrashStep::checked, [&] {
        fs::rename(file, tree.at("data/f.txt.kept"));
        std::ofstream(file, std::ios::binary) << "impostor";
    }));

    const RecycleOutcome outcome = recycle(entry);

    EXPECT_TRUE(outcome.moved.empty());
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].reason, PUT_BACK);
    EXPECT_EQ(read_all(file), "impostor");
    EXPECT_EQ(read_all(tree.at("data/f.txt.kept")), "original");
    expect_trash_empty();
}

TEST_F(Trash, ASwappedFileThatCannotGoBackStaysInTheTrashWithItsInfo) {
    const fs::path file = tree.file_with_text("data/f.txt", "original");
    const FileEntry entry = entry_for(file);
    const ScopedHook hook([&](TrashStep step) {
        if (step == TrashStep::checked) {
            fs::rename(file, tree.at("data/f.txt.kept"));
            std::ofstream(file, std::ios::binary) << "impostor";
        } else if (step == TrashStep::renamed) {
            std::ofstream(file, std::ios::binary) << "newcomer";  // takes the name back
        }
        return 0;
    });

    const RecycleOutcome outcome = recycle(entry);

    EXPECT_TRUE(outcome.moved.empty());
    EXPECT_TRUE(outcome.failures.empty());
    ASSERT_EQ(outcome.unconfirmed.size(), 1u);
    EXPECT_TRUE(outcome.unconfirmed[0].reason.starts_with("File changed while it was being moved to the Trash and could "
                                                          "not be put back"))
        << outcome.unconfirmed[0].reason;
    EXPECT_EQ(read_all(tree.at("data/f.txt.kept")), "original");
    EXPECT_EQ(read_all(file), "newcomer");
    EXPECT_EQ(read_all(bin.item("f.txt")), "impostor");
    const auto info = read_info(bin.trash() / "info/f.txt.trashinfo");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, file.native());
    // The info now records the file that is there, so no sweep takes it away.
    struct stat st {};
    ASSERT_EQ(::lstat(bin.item("f.txt").c_str(), &st), 0);
    EXPECT_EQ(info->inode, st.st_ino);
}

// The rename went through but what arrived could not be looked at: the
// file is in the Trash, not confirmed, and neither moved nor left in place.
TEST_F(Trash, AnArrivalThatCannotBeConfirmedIsReportedApart) {
    const FileEntry entry = entry_for(tree.file_with_text("data/f.txt", "in the Trash"));
    const fs::path aside = tree.at("aside");
    const ScopedHook hook(at_step(TrashStep::renamed, [&] { fs::rename(bin.item("f.txt"), aside); }));

    const RecycleOutcome outcome = recycle(entry);

    EXPECT_TRUE(outcome.moved.empty());
    EXPECT_TRUE(outcome.failures.empty());
    ASSERT_EQ(outcome.unconfirmed.size(), 1u);
    EXPECT_EQ(outcome.unconfirmed[0].path, entry.path);
    EXPECT_TRUE(outcome.unconfirmed[0].reason.starts_with("Couldn't confirm that the file reached the Trash"));
    EXPECT_EQ(outcome.unconfirmed_bytes, entry.bytes);
    EXPECT_EQ(outcome.moved_bytes, 0u);
}

class InjectedRenameErrors : public ::testing::TestWithParam<int> {};

TEST_P(InjectedRenameErrors, RemoveTheInfoFileAndLeaveTheFile) {
    ScannedTree tree;
    TestBin bin(tree);
    const FileEntry entry = entry_for(tree.file_with_text("data/f.txt", "keep me"));
    const ScopedHook hook(at_step(TrashStep::checked, nullptr, GetParam()));

    const RecycleOutcome outcome = recycle_files(tree.at("data"), {entry});

    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].reason, "Couldn't move the file to the Trash: " + platform::os_error_text(GetParam()));
    EXPECT_EQ(read_all(entry.path), "keep me");
    EXPECT_TRUE(bin.contents().empty());
    EXPECT_TRUE(bin.infos().empty());
}

INSTANTIATE_TEST_SUITE_P(Trash, InjectedRenameErrors, ::testing::Values(EIO, EACCES, EPERM, EROFS));

TEST_F(Trash, AFailedInfoWriteLeavesNoPartialInfo) {
    const FileEntry entry = entry_for(tree.file_with_text("data/f.txt", "keep me"));
    for (const TrashStep step : {TrashStep::info_created, TrashStep::info_written}) {
        const ScopedHook hook(at_step(step, nullptr, EIO));
        const RecycleOutcome outcome = recycle(entry);
        ASSERT_EQ(outcome.failures.size(), 1u);
        EXPECT_EQ(outcome.failures[0].reason,
                  "Couldn't write the Trash information file: " + platform::os_error_text(EIO));
        EXPECT_EQ(read_all(entry.path), "keep me");
        expect_trash_empty();
    }
}

// A program recreating its lock or log file right after the move does not
// undo the move: the verified rename is the proof, and the new file at the
// old path is not the recorded one.
TEST_F(Trash, APathRecreatedRightAfterTheMoveStillCountsAsMoved) {
    const fs::path file = tree.file_with_text("data/f.txt", "original");
    const FileEntry entry = entry_for(file);
    const ScopedHook hook(at_step(TrashStep::verified, [&] { std::ofstream(file) << "someone else's"; }));

    const RecycleOutcome outcome = recycle(entry);

    EXPECT_EQ(outcome.moved, std::vector<fs::path>{entry.path});
    EXPECT_EQ(outcome.moved_bytes, 8u);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(read_all(bin.item("f.txt")), "original");
    EXPECT_TRUE(read_info(bin.trash() / "info/f.txt.trashinfo"));
    EXPECT_EQ(read_all(file), "someone else's");
}

struct Collision {
    const char* name;
    const char* existing;  // relative to the Trash
    const char* expected_trash_name;
    friend void PrintTo(const Collision& c, std::ostream* out) { *out << c.name; }
};

class Collisions : public ::testing::TestWithParam<Collision> {};

TEST_P(Collisions, NeverOverwriteWhatIsInTheTrash) {
    ScannedTree tree;
    TestBin bin(tree);
    const fs::path existing = bin.trash() / GetParam().existing;
    fs::create_directories(bin.trash() / "files");
    fs::create_directories(bin.trash() / "info");
    std::ofstream(existing, std::ios::binary) << "was here first";
    const FileEntry entry = entry_for(tree.file_with_text("data/a", "newcomer"));

    const RecycleOutcome outcome = recycle_files(tree.at("data"), {entry});

    ASSERT_EQ(outcome.moved.size(), 1u) << outcome.failures.front().reason;
    EXPECT_EQ(read_all(existing), "was here first");
    const std::string trashed = GetParam().expected_trash_name;
    EXPECT_EQ(read_all(bin.item(trashed)), "newcomer");
    const auto info = read_info(bin.trash() / "info" / (trashed + ".trashinfo"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, entry.path.native());
    // Exactly one pair was added, and no stray info file.
    EXPECT_EQ(bin.contents().size() + bin.infos().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Trash, Collisions,
                         ::testing::Values(Collision{"InfoFileTaken", "info/a.trashinfo", "a.2"},
                                           Collision{"OrphanInFiles", "files/a", "a.2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// After "a", "a.2" … "a.10" the names turn random, so that thousands of
// files of one name cost a few tries each and are never refused.
TEST_F(Trash, FourteenFilesOfTheSameNameGiveFourteenPairs) {
    constexpr int COUNT = 14;
    std::vector<FileEntry> entries;
    for (int i = 1; i <= COUNT; ++i) {
        const std::string folder = "data/d" + std::to_string(i);
        entries.push_back(entry_for(tree.file_with_text(folder + "/a", "copy " + std::to_string(i))));
    }

    const RecycleOutcome outcome = recycle_files(data(), entries);

    ASSERT_EQ(outcome.moved.size(), std::size_t{COUNT});
    ASSERT_EQ(bin.infos().size(), std::size_t{COUNT});
    ASSERT_EQ(bin.contents().size(), std::size_t{COUNT});
    std::map<std::string, std::string> content_by_original;
    int numbered = 0;
    for (const fs::path& info_name : bin.infos()) {
        const auto info = read_info(bin.trash() / "info" / info_name);
        ASSERT_TRUE(info);
        const std::string trashed = info_name.stem().native();
        content_by_original[info->path] = read_all(bin.item(trashed));
        for (int n = 2; n <= 10; ++n) numbered += trashed == "a." + std::to_string(n) ? 1 : 0;
    }
    for (int i = 1; i <= COUNT; ++i) {
        EXPECT_EQ(content_by_original[entries[i - 1].path.native()], "copy " + std::to_string(i));
    }
    EXPECT_EQ(numbered, 9);
    EXPECT_TRUE(fs::exists(bin.item("a")));
}

TEST_F(Trash, WhenEveryNumberedNameIsTakenARandomOneIsUsed) {
    fs::create_directories(bin.trash() / "files");
    fs::create_directories(bin.trash() / "info");
    std::ofstream(bin.trash() / "info/a.trashinfo") << "someone's";
    for (int n = 2; n <= 10; ++n) std::ofstream(bin.trash() / ("info/a." + std::to_string(n) + ".trashinfo")) << "x";
    const FileEntry entry = entry_for(tree.file_with_text("data/a", "newcomer"));

    const RecycleOutcome outcome = recycle(entry);

    ASSERT_EQ(outcome.moved.size(), 1u) << outcome.failures.front().reason;
    ASSERT_EQ(bin.contents().size(), 1u);
    const std::string trashed = bin.contents()[0].native();
    EXPECT_TRUE(trashed.starts_with("a.") && trashed.size() > 4) << trashed;
    EXPECT_EQ(read_all(bin.item(trashed)), "newcomer");
    const auto info = read_info(bin.trash() / "info" / (trashed + ".trashinfo"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, entry.path.native());
    EXPECT_EQ(read_all(bin.trash() / "info/a.trashinfo"), "someone's");
}

TEST_F(Trash, ARelativeDataHomeIsIgnored) {
    const ScopedEnv data_home("XDG_DATA_HOME", "relative/share");
    const FileEntry entry = entry_for(tree.file_with_text("data/f.txt", "x"));
    ASSERT_EQ(recycle(entry).moved.size(), 1u);
    EXPECT_EQ(bin.contents(), std::vector<fs::path>{"f.txt"});
}

TEST_F(Trash, AnAbsoluteDataHomeHoldsTheTrash) {
    const fs::path share = tree.folder("elsewhere/share");
    const ScopedEnv data_home("XDG_DATA_HOME", share.string());
    const FileEntry entry = entry_for(tree.file_with_text("data/f.txt", "x"));
    ASSERT_EQ(recycle(entry).moved.size(), 1u);
    EXPECT_EQ(read_all(share / "Trash/files/f.txt"), "x");
    EXPECT_FALSE(fs::exists(bin.trash()));
}

TEST_F(Trash, NothingInsideATrashFolderIsTrashedAgain) {
    const fs::path file = tree.file_with_text("home/.local/share/Trash/files/old.txt", "trashed before");
    const FileEntry entry = entry_for(file);
    const auto moved = platform::move_to_recycle_bin(file, *entry.identity, [&] { return file; });
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().reason, INSIDE_TRASH);
    EXPECT_EQ(read_all(file), "trashed before");
    EXPECT_TRUE(bin.infos().empty());
}

// Sets an entry's times back, as if it were written hours ago.
void age(const fs::path& path, std::chrono::hours by) {
    fs::last_write_time(path, fs::last_write_time(path) - by);
}

// The contents written for the entry whose path is `original`: "survives <i>".
std::string read_all_of_original(const std::vector<FileEntry>& entries, const std::string& original) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].path.native() == original) return "survives " + std::to_string(i);
    }
    return "(not one of the entries: " + original + ")";
}

// A process killed at any step (kill -9) leaves the file exactly once,
// where it was or in the Trash; no Trash client ever sees an info file of
// ours that is half written or paired with another file, and the next use
// of the Trash clears what the killed process left: its temporary info file
// at once, an info file whose file never arrived once it is old enough to
// belong to no running move. The same holds where the file system has no
// hard links (the info file is then created under its final name, so a
// kill may leave it empty there), and where files/ already holds another
// program's leftover under the file's own name.
enum class CrashSetting { plain, no_hard_links, foreign_leftover };

// Where the file system has no hard links, the info steps come twice (the
// temporary info file, then the final one); the third parameter picks which.
class Crashes : public ::testing::TestWithParam<std::tuple<TrashStep, CrashSetting, int>> {};

TEST_P(Crashes, LeaveTheFileExactlyOnceAndNoBrokenInfo) {
    const auto [crash_at, setting, occurrence] = GetParam();
    ScannedTree tree;
    TestBin bin(tree);
    const FileEntry entry = entry_for(tree.file_with_text("data/f.txt", "survives"));
    ASSERT_TRUE(entry.identity);
    const fs::path foreign = bin.trash() / "files/f.txt";
    if (setting == CrashSetting::foreign_leftover) {
        fs::create_directories(bin.trash() / "files");
        fs::create_directories(bin.trash() / "info");
        std::ofstream(foreign) << "another program's leftover";
    }

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setting == CrashSetting::no_hard_links) platform::posix::trash_link_error_hook = [] { return EPERM; };
        platform::posix::trash_step_hook = [crash_at, occurrence, reached = 0](TrashStep step) mutable {
            if (step == crash_at && ++reached == occurrence) ::raise(SIGKILL);
            return 0;
        };
        recycle_files(tree.at("data"), {entry});
        ::_exit(7);  // the step was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the crash step was not reached";

    std::vector<fs::path> places{entry.path};
    for (const fs::path& name : bin.contents()) places.push_back(bin.item(name));
    EXPECT_EQ(copies_of(*entry.identity, places), 1);
    for (const fs::path& place : places) {
        if (fs::exists(place) && copies_of(*entry.identity, {place}) == 1) {
            EXPECT_EQ(read_all(place), "survives");
        }
    }
    const bool no_hard_links = setting == CrashSetting::no_hard_links;
    for (const fs::path& name : bin.infos()) {
        if (name.extension() != ".trashinfo") continue;
        const fs::path info_file = bin.trash() / "info" / name;
        // Only a file system without hard links may show an info file that
        // is still empty: created under its final name, killed before the write.
        if (no_hard_links && fs::file_size(info_file) == 0) continue;
        const auto info = read_info(info_file);
        ASSERT_TRUE(info) << name;
        EXPECT_EQ(info->inode, entry.identity->file_index) << name;
        struct stat st {};
        if (::lstat(bin.item(name.stem()).c_str(), &st) == 0) {
            EXPECT_EQ(st.st_ino, entry.identity->file_index) << "our info beside another file: " << name;
        }
    }

    // Another program's info file without its file is not ours to remove.
    std::ofstream(bin.trash() / "info/foreign.trashinfo") << "[Trash Info]\nPath=/x\nDeletionDate=2020-01-01T00:00:00\n";
    for (const fs::path& name : bin.infos()) age(bin.trash() / "info" / name, std::chrono::hours(2));
    const FileEntry next = entry_for(tree.file_with_text("data/next.txt", "next"));
    ASSERT_EQ(recycle_files(tree.at("data"), {next}).moved.size(), 1u);

    for (const fs::path& name : bin.infos()) {
        ASSERT_EQ(name.extension(), ".trashinfo") << "a temporary name was left: " << name;
        if (name == "foreign.trashinfo") continue;
        EXPECT_TRUE(fs::exists(bin.item(name.stem()))) << "an info file without its file: " << name;
    }
    EXPECT_TRUE(fs::exists(bin.trash() / "info/foreign.trashinfo"));
    if (setting == CrashSetting::foreign_leftover) {
        EXPECT_FALSE(fs::exists(bin.trash() / "info/f.txt.trashinfo"));
        EXPECT_EQ(read_all(foreign), "another program's leftover");
    }
    const bool moved_by_the_child = !fs::exists(entry.path);
    EXPECT_EQ(bin.infos().size(), moved_by_the_child ? 3u : 2u);
}

std::string crash_name(const ::testing::TestParamInfo<std::tuple<TrashStep, CrashSetting, int>>& info) {
    constexpr const char* STEPS[] = {"FoldersReady", "InfoCreated", "InfoWritten", "InfoLinked",
                                     "Checked",      "Renamed",     "Verified",    "Synced"};
    constexpr const char* SETTINGS[] = {"", "NoHardLinks", "ForeignLeftover"};
    const auto [step, setting, occurrence] = info.param;
    return std::string(STEPS[static_cast<int>(step)]) + SETTINGS[static_cast<int>(setting)] +
           (occurrence > 1 ? "Again" : "");
}

INSTANTIATE_TEST_SUITE_P(Trash, Crashes,
                         ::testing::Combine(::testing::Values(TrashStep::folders_ready, TrashStep::info_created,
                                                              TrashStep::info_written, TrashStep::info_linked,
                                                              TrashStep::checked, TrashStep::renamed,
                                                              TrashStep::verified, TrashStep::synced),
                                            ::testing::Values(CrashSetting::plain, CrashSetting::no_hard_links,
                                                              CrashSetting::foreign_leftover),
                                            ::testing::Values(1)),
                         crash_name);
// The final info file's own creation and write, without hard links.
INSTANTIATE_TEST_SUITE_P(FinalInfo, Crashes,
                         ::testing::Combine(::testing::Values(TrashStep::info_created, TrashStep::info_written),
                                            ::testing::Values(CrashSetting::no_hard_links), ::testing::Values(2)),
                         crash_name);

// exFAT and FAT have no hard links: link() fails there with EPERM (or
// EOPNOTSUPP), and the info file is created under its final name instead.
class NoHardLinks : public ::testing::TestWithParam<int> {};

TEST_P(NoHardLinks, TheFileMovesWithACompleteInfoFile) {
    ScannedTree tree;
    TestBin bin(tree);
    const int link_error = GetParam();
    platform::posix::trash_link_error_hook = [link_error] { return link_error; };
    fs::create_directories(bin.trash() / "info");
    std::ofstream(bin.trash() / "info/a.trashinfo") << "[Trash Info]\nPath=/elsewhere/a\nDeletionDate=2020-01-01T00:00:00\n";
    const FileEntry first = entry_for(tree.file_with_text("data/a", "first"));
    const FileEntry second = entry_for(tree.file_with_text("data/b", "second"));

    const RecycleOutcome outcome = recycle_files(tree.at("data"), {first, second});
    platform::posix::trash_link_error_hook = nullptr;

    ASSERT_EQ(outcome.moved.size(), 2u) << outcome.failures.front().reason;
    EXPECT_EQ(read_all(bin.item("a.2")), "first");
    EXPECT_EQ(read_all(bin.item("b")), "second");
    for (const auto& [name, entry] : {std::pair{"a.2", &first}, std::pair{"b", &second}}) {
        const auto info = read_info(bin.trash() / "info" / (std::string(name) + ".trashinfo"));
        ASSERT_TRUE(info) << name;
        EXPECT_EQ(info->path, entry->path.native());
        EXPECT_EQ(info->inode, entry->identity->file_index);
    }
    // The other program's info file, and no temporary name left.
    EXPECT_EQ(bin.infos(), (std::vector<fs::path>{"a.2.trashinfo", "a.trashinfo", "b.trashinfo"}));
}

INSTANTIATE_TEST_SUITE_P(Trash, NoHardLinks, ::testing::Values(EPERM, EOPNOTSUPP),
                         [](const auto& info) { return std::string(info.param == EPERM ? "Eperm" : "Eopnotsupp"); });

// Another program's file left in files/ without its info file keeps its
// name to itself: our info file never takes that name, not even for a moment.
TEST_F(Trash, AForeignLeftoverInFilesNeverPairsWithOurInfo) {
    fs::create_directories(bin.trash() / "files");
    std::ofstream(bin.trash() / "files/same.bin") << "foreign";
    std::ofstream(bin.trash() / "files/same.bin.2") << "foreign too";
    const FileEntry entry = entry_for(tree.file_with_text("data/same.bin", "ours"));
    std::vector<fs::path> infos_before_rename;
    const ScopedHook hook(at_step(TrashStep::checked, [&] { infos_before_rename = bin.infos(); }));

    const RecycleOutcome outcome = recycle(entry);

    ASSERT_EQ(outcome.moved.size(), 1u);
    EXPECT_EQ(infos_before_rename, std::vector<fs::path>{"same.bin.3.trashinfo"});
    EXPECT_EQ(read_all(bin.item("same.bin.3")), "ours");
    EXPECT_EQ(read_all(bin.item("same.bin")), "foreign");
}

// Old info files the sweep judges: ours go when their name in files/ holds
// another inode than the one they record, or nothing; empty ones go when
// they have no file. Everything else stays.
TEST_F(Trash, TheSweepRemovesOurInfoBesideAnotherFile) {
    fs::create_directories(bin.trash() / "files");
    fs::create_directories(bin.trash() / "info");
    const auto ours = [](std::uint64_t inode) {
        return "[Trash Info]\nPath=/x\nDeletionDate=2020-01-01T00:00:00\nX-Tidewell-Inode=" + std::to_string(inode) +
               "\n" + std::string(OWN_KEY_LINE);
    };
    const auto file_in_trash = [&](const std::string& name) {
        std::ofstream(bin.item(name)) << name;
        struct stat st {};
        ::lstat(bin.item(name).c_str(), &st);
        return static_cast<std::uint64_t>(st.st_ino);
    };
    const std::string foreign_info = "[Trash Info]\nPath=/x\nDeletionDate=2020-01-01T00:00:00\n";
    struct Case {
        const char* name;
        std::string text;
        bool kept;
    };
    const std::uint64_t paired = file_in_trash("paired");
    const std::uint64_t stranger = file_in_trash("stranger");
    file_in_trash("someone-elses");
    file_in_trash("empty-with-file");
    const std::vector<Case> cases = {
        {"paired", ours(paired), true},
        {"stranger", ours(stranger + 1000000), false},
        {"no-file", ours(1), false},
        {"someone-elses", foreign_info, true},
        {"empty-with-file", "", true},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        const fs::path info = bin.trash() / "info" / (std::string(c.name) + ".trashinfo");
        std::ofstream(info) << c.text;
        age(info, std::chrono::hours(2));
    }

    ASSERT_EQ(recycle(entry_for(tree.file_with_text("data/f.txt", "x"))).moved.size(), 1u);

    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(bin.trash() / "info" / (std::string(c.name) + ".trashinfo")), c.kept) << c.name;
    }
    EXPECT_EQ(read_all(bin.item("stranger")), "stranger");
}

// Young leftovers may belong to a move that is still under way elsewhere.
TEST_F(Trash, ARecentInfoFileWithoutItsFileIsLeftAlone) {
    fs::create_directories(bin.trash() / "files");
    fs::create_directories(bin.trash() / "info");
    const std::string ours = "[Trash Info]\nPath=/x\nDeletionDate=2020-01-01T00:00:00\n" + std::string(OWN_KEY_LINE);
    std::ofstream(bin.trash() / "info/young.trashinfo") << ours;
    std::ofstream(bin.trash() / "info/old.trashinfo") << ours;
    age(bin.trash() / "info/old.trashinfo", std::chrono::hours(2));

    ASSERT_EQ(recycle(entry_for(tree.file_with_text("data/f.txt", "x"))).moved.size(), 1u);

    EXPECT_TRUE(fs::exists(bin.trash() / "info/young.trashinfo"));
    EXPECT_FALSE(fs::exists(bin.trash() / "info/old.trashinfo"));
}

// The syncs of the moves, in order, with the renames and the moment each
// move counts between them, for as long as it lives.
struct SyncLog {
    SyncLog()
        : step_hook([this](TrashStep step) {
              if (step == TrashStep::checked) entries.push_back("rename");
              if (step == TrashStep::synced) entries.push_back("counted");
              return 0;
          }) {
        platform::posix::trash_sync_hook = [this](platform::posix::TrashSync what) {
            const char* names[] = {"new folder", "info file", "info folder", "files folder", "source folder"};
            entries.push_back(names[static_cast<int>(what)]);
        };
    }
    ~SyncLog() { platform::posix::trash_sync_hook = nullptr; }
    SyncLog(const SyncLog&) = delete;
    SyncLog& operator=(const SyncLog&) = delete;

    std::vector<std::string> entries;
    ScopedHook step_hook;
};

// Every sync a power cut needs, in the order it needs them: the info file's
// data and info/ before the rename, files/ and the source folder after it,
// before the move counts; new Trash folders in their parents first.
TEST_F(Trash, SyncsHappenInTheOrderAPowerCutNeeds) {
    SyncLog sync_log;
    std::vector<std::string>& log = sync_log.entries;
    const FileEntry entry = entry_for(tree.file_with_text("data/f.txt", "x"));

    const RecycleOutcome first = recycle(entry);
    const std::vector<std::string> first_log = std::exchange(log, {});
    const RecycleOutcome second = recycle(entry_for(tree.file_with_text("data/g.txt", "y")));

    ASSERT_EQ(first.moved.size(), 1u);
    ASSERT_EQ(second.moved.size(), 1u);
    // .local, share, Trash, files, info: each synced into its parent.
    const std::vector<std::string> steady = {"info file",    "info folder",   "rename",
                                             "files folder", "source folder", "counted"};
    std::vector<std::string> expected_first(5, "new folder");
    expected_first.insert(expected_first.end(), steady.begin(), steady.end());
    EXPECT_EQ(first_log, expected_first);
    EXPECT_EQ(log, steady);
}

// Options under which a few files always make one batch, however slowly a
// loaded machine checks them.
CleanupOptions whole_batches() {
    CleanupOptions options;
    options.batch_time = std::chrono::minutes(1);
    return options;
}

// A batch keeps that order for each file while the syncs are shared: the
// info files synced together, info/ once, every rename, then files/ once
// and each folder the files left once, before any move counts.
TEST_F(Trash, ABatchSyncsEachFolderOnceInTheSameOrder) {
    using platform::posix::TrashSync;
    // The Trash folders exist already, so that only the moves' syncs show.
    ASSERT_EQ(recycle(entry_for(tree.file_with_text("data/first.txt", "x"))).moved.size(), 1u);
    SyncLog sync_log;
    std::vector<std::string>& log = sync_log.entries;
    const std::vector<FileEntry> entries = {entry_for(tree.file_with_text("data/a/1", "1")),
                                            entry_for(tree.file_with_text("data/a/2", "2")),
                                            entry_for(tree.file_with_text("data/b/3", "3"))};

    const RecycleOutcome outcome = recycle_files(data(), entries, whole_batches());

    ASSERT_EQ(outcome.moved.size(), 3u);
    const std::vector<std::string> expected = {
        "info file", "info folder",   "rename",        "rename",  "rename", "files folder",
        "source folder", "source folder", "counted", "counted", "counted"};
    EXPECT_EQ(log, expected);
}

// A shared sync that waits long (for other programs' data on that file
// system) is not used there again: the next batch syncs each info file.
TEST_F(Trash, AfterASlowSharedSyncEachInfoFileIsSyncedOnItsOwn) {
    ASSERT_EQ(recycle(entry_for(tree.file_with_text("data/first.txt", "x"))).moved.size(), 1u);
    auto batch = [this](const std::string& folder) {
        return std::vector<FileEntry>{entry_for(tree.file_with_text(folder + "/1", "1")),
                                      entry_for(tree.file_with_text(folder + "/2", "2")),
                                      entry_for(tree.file_with_text(folder + "/3", "3"))};
    };
    int info_syncs = 0;
    platform::posix::trash_sync_hook = [&](platform::posix::TrashSync what) {
        if (what != platform::posix::TrashSync::info_file) return;
        if (++info_syncs == 1) std::this_thread::sleep_for(std::chrono::milliseconds(600));
    };

    EXPECT_EQ(recycle_files(data(), batch("data/a"), whole_batches()).moved.size(), 3u);
    const int first_batch = std::exchange(info_syncs, 0);
    EXPECT_EQ(recycle_files(data(), batch("data/b"), whole_batches()).moved.size(), 3u);
    platform::posix::trash_sync_hook = nullptr;
    platform::posix::forget_slow_whole_system_syncs();

    EXPECT_EQ(first_batch, 1);
    EXPECT_EQ(info_syncs, 3);
}

// A batch larger than one round of shared syncs moves every file, each
// with its own complete info file.
TEST_F(Trash, TwoHundredFilesAllMoveWithTheirInfo) {
    std::vector<FileEntry> entries;
    for (int i = 0; i < 200; ++i) {
        entries.push_back(entry_for(tree.file_with_text("data/d" + std::to_string(i % 3) + "/f" + std::to_string(i),
                                                        std::to_string(i))));
    }

    const RecycleOutcome outcome = recycle_files(data(), entries);

    ASSERT_EQ(outcome.moved.size(), entries.size());
    ASSERT_EQ(bin.infos().size(), entries.size());
    for (const FileEntry& entry : entries) {
        const std::string name = entry.path.filename().native();
        const auto info = read_info(bin.trash() / "info" / (name + ".trashinfo"));
        ASSERT_TRUE(info) << name;
        EXPECT_EQ(info->path, entry.path.native());
        EXPECT_EQ(read_all(bin.item(name)), name.substr(1));
    }
}

// Stopped while a file of a batch is in hand: that file is finished with
// its proof, every file after it stays where it was, reported as not
// attempted, and no info file of theirs is left behind.
TEST_F(Trash, StopInsideABatchFinishesTheFileInHandOnly) {
    std::vector<FileEntry> entries;
    for (int i = 0; i < 5; ++i) entries.push_back(entry_for(tree.file_with_text("data/f" + std::to_string(i), "x")));
    CleanupOptions options;
    int renames = 0;
    const ScopedHook hook([&](TrashStep step) {
        if (step == TrashStep::checked && ++renames == 2) options.stop.set();
        return 0;
    });

    const RecycleOutcome outcome = recycle_files(data(), entries, options);

    EXPECT_EQ(outcome.moved, (std::vector<fs::path>{entries[0].path, entries[1].path}));
    ASSERT_EQ(outcome.failures.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(outcome.failures[i].path, entries[i + 2].path);
        EXPECT_EQ(outcome.failures[i].reason, tr(TextId::not_attempted));
        EXPECT_EQ(read_all(entries[i + 2].path), "x");
    }
    EXPECT_EQ(bin.infos(), (std::vector<fs::path>{"f0.trashinfo", "f1.trashinfo"}));
    EXPECT_EQ(bin.contents(), (std::vector<fs::path>{"f0", "f1"}));
}

// A kill (kill -9) at any step of any file of a batch leaves every file
// exactly once, where it was or in the Trash, each info file complete and
// never beside another file; the next use of the Trash clears the rest.
class BatchCrashes : public ::testing::TestWithParam<std::tuple<TrashStep, int>> {};

TEST_P(BatchCrashes, LeaveEveryFileExactlyOnce) {
    const auto [crash_at, occurrence] = GetParam();
    ScannedTree tree;
    TestBin bin(tree);
    std::vector<FileEntry> entries;
    for (int i = 0; i < 3; ++i) {
        entries.push_back(entry_for(tree.file_with_text("data/d" + std::to_string(i % 2) + "/f" + std::to_string(i),
                                                        "survives " + std::to_string(i))));
    }

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::posix::trash_step_hook = [crash_at, occurrence, reached = 0](TrashStep step) mutable {
            if (step == crash_at && ++reached == occurrence) ::raise(SIGKILL);
            return 0;
        };
        recycle_files(tree.at("data"), entries);
        ::_exit(7);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the crash step was not reached";

    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::vector<fs::path> places{entries[i].path};
        for (const fs::path& name : bin.contents()) places.push_back(bin.item(name));
        EXPECT_EQ(copies_of(*entries[i].identity, places), 1) << i;
    }
    for (const fs::path& name : bin.infos()) {
        if (name.extension() != ".trashinfo") continue;
        const auto info = read_info(bin.trash() / "info" / name);
        ASSERT_TRUE(info) << name;
        struct stat st {};
        if (::lstat(bin.item(name.stem()).c_str(), &st) == 0) {
            EXPECT_EQ(st.st_ino, info->inode) << "an info file beside another file: " << name;
            EXPECT_EQ(read_all(bin.item(name.stem())), read_all_of_original(entries, info->path));
        }
    }

    for (const fs::path& name : bin.infos()) age(bin.trash() / "info" / name, std::chrono::hours(2));
    ASSERT_EQ(recycle_files(tree.at("data"), {entry_for(tree.file_with_text("data/next", "next"))}).moved.size(), 1u);
    for (const fs::path& name : bin.infos()) {
        ASSERT_EQ(name.extension(), ".trashinfo") << "a temporary name was left: " << name;
        EXPECT_TRUE(fs::exists(bin.item(name.stem()))) << "an info file without its file: " << name;
    }
    EXPECT_EQ(bin.infos().size(), bin.contents().size());
}

std::string batch_crash_name(const ::testing::TestParamInfo<std::tuple<TrashStep, int>>& info) {
    constexpr const char* STEPS[] = {"FoldersReady", "InfoCreated", "InfoWritten", "InfoLinked",
                                     "Checked",      "Renamed",     "Verified",    "Synced"};
    return std::string(STEPS[static_cast<int>(std::get<0>(info.param))]) + "OfFile" +
           std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Trash, BatchCrashes,
                         ::testing::Combine(::testing::Values(TrashStep::info_written, TrashStep::info_linked,
                                                              TrashStep::checked, TrashStep::renamed,
                                                              TrashStep::verified, TrashStep::synced),
                                            ::testing::Values(1, 2, 3)),
                         batch_crash_name);

// Runs a program with `input` on its standard input; its exit code and
// standard output, or nullopt when it could not be run.
std::optional<std::pair<int, std::string>> run_program(const std::vector<std::string>& argv,
                                                       const std::string& input) {
    int to_child[2];
    int from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        ::dup2(to_child[0], 0);
        ::dup2(from_child[1], 1);
        for (const int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) ::close(fd);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    [[maybe_unused]] const ssize_t sent = ::write(to_child[1], input.data(), input.size());
    ::close(to_child[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(from_child[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    ::close(from_child[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return std::nullopt;
    return std::pair{WEXITSTATUS(status), out};
}

// A Trash client lists every file the cleanup moved and restores each one
// to where it was, byte for byte, whatever its name.
TEST_F(Trash, TrashCliListsAndRestoresEveryMovedFile) {
    const std::vector<std::string> names = {"plain.txt", "100% sure.txt", "line\nbreak", "cafe\xCC\x81.txt",
                                            "\xF0\x9F\x98\x80.bin", std::string(255, 'n'), "#?&=+;:@[]!$'()*,"};
    std::vector<FileEntry> entries;
    std::vector<std::string> contents;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // One folder each, so that no original path begins another.
        const fs::path relative = fs::path("data") / ("f" + std::to_string(i)) / names[i];
        contents.push_back("bytes of " + std::to_string(i) + std::string(i * 100, static_cast<char>('a' + i)));
        entries.push_back(entry_for(tree.file_with_text(relative, contents.back())));
    }
    ASSERT_EQ(recycle_files(data(), entries).moved.size(), names.size());

    const auto listed = run_program({"trash-list"}, "");
    if (!listed) GTEST_SKIP() << "trash-cli is not installed";
    for (const FileEntry& entry : entries) {
        EXPECT_NE(listed->second.find(entry.path.native()), std::string::npos)
            << entry.path.native() << "\n"
            << listed->second;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto restored = run_program({"trash-restore", entries[i].path.native()}, "0\n");
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->first, 0) << restored->second;
        EXPECT_EQ(read_all(entries[i].path), contents[i]) << entries[i].path.native();
    }
    expect_trash_empty();
}

TEST(TrashPermissions, ARealPermissionErrorOnTheRenameLeavesTheFile) {
    ScannedTree tree;
    TestBin bin(tree);
    testing::give_to_nobody(bin.home());
    const FileEntry entry = entry_for(tree.file_with_text("data/f.txt", "root's file"));
    const auto reasons = testing::run_unprivileged([&] {
        const RecycleOutcome outcome = recycle_files(tree.at("data"), {entry});
        return outcome.failures.empty() ? std::string("moved") : outcome.failures[0].reason;
    });
    ASSERT_TRUE(reasons);
    EXPECT_EQ(*reasons, "Couldn't move the file to the Trash: " + platform::os_error_text(EACCES));
    EXPECT_EQ(read_all(entry.path), "root's file");
    EXPECT_TRUE(bin.contents().empty());
    EXPECT_TRUE(bin.infos().empty());
}

// Files on another file system than the home trash: a tmpfs made by the
// test in a private mount namespace.
class VolumeTrash : public ::testing::Test {
protected:
    void SetUp() override {
        TIDEWELL_REQUIRE_MOUNTS();
        mount = std::make_unique<ScopedMount>(std::string("size=1m,mode=0755"), tree.folder("volume"));
        ASSERT_TRUE(mount->ok()) << mount->error();
    }
    fs::path volume() const { return tree.at("volume"); }

    ScannedTree tree;
    TestBin bin{tree};
    std::unique_ptr<ScopedMount> mount;
};

struct VolumeCase {
    const char* name;
    std::function<void(const fs::path& volume)> prepare;
    const char* trash;  // relative to the volume; empty: refused
    friend void PrintTo(const VolumeCase& c, std::ostream* out) { *out << c.name; }
};

class VolumeTrashRules : public VolumeTrash, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeTrashRules, PickTheVolumesTrashOrRefuse) {
    const fs::path file = tree.file_with_text("volume/sub/f.txt", "on the volume");
    const FileEntry entry = entry_for(file);
    GetParam().prepare(volume());

    const RecycleOutcome outcome = recycle_files(volume(), {entry});

    EXPECT_FALSE(fs::exists(bin.trash())) << "the home trash was touched";
    const std::string trash = GetParam().trash;
    if (trash.empty()) {
        ASSERT_EQ(outcome.failures.size(), 1u);
        EXPECT_TRUE(outcome.failures[0].reason.starts_with("No usable Trash folder for this file (" +
                                                           (volume() / ".Trash-0").string()))
            << outcome.failures[0].reason;
        EXPECT_EQ(read_all(file), "on the volume");
        return;
    }
    ASSERT_EQ(outcome.moved.size(), 1u) << outcome.failures.front().reason;
    EXPECT_EQ(read_all(volume() / trash / "files/f.txt"), "on the volume");
    const auto info = read_info(volume() / trash / "info/f.txt.trashinfo");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, "sub/f.txt");  // relative to the volume's top
    struct stat st {};
    ASSERT_EQ(::lstat((volume() / trash).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

const VolumeCase VOLUME_CASES[] = {
    {"NoTrashYet", [](const fs::path&) {}, ".Trash-0"},
    {"StickySharedTrash",
     [](const fs::path& v) {
         fs::create_directory(v / ".Trash");
         fs::permissions(v / ".Trash", fs::perms::all | fs::perms::sticky_bit);
     },
     ".Trash/0"},
    {"SharedTrashNotSticky",
     [](const fs::path& v) {
         fs::create_directory(v / ".Trash");
         fs::permissions(v / ".Trash", fs::perms::all);
     },
     ".Trash-0"},
    {"SharedTrashIsALink",
     [](const fs::path& v) {
         fs::create_directory(v / "sticky");
         fs::permissions(v / "sticky", fs::perms::all | fs::perms::sticky_bit);
         fs::create_directory_symlink(v / "sticky", v / ".Trash");
     },
     ".Trash-0"},
    {"OwnTrashIsAFile", [](const fs::path& v) { std::ofstream(v / ".Trash-0") << "not a folder"; }, ""},
    {"OwnTrashIsALink",
     [](const fs::path& v) {
         fs::create_directory(v / "elsewhere");
         fs::create_directory_symlink(v / "elsewhere", v / ".Trash-0");
     },
     ""},
    {"OwnTrashBelongsToSomeoneElse",
     [](const fs::path& v) {
         fs::create_directory(v / ".Trash-0");
         if (::chown((v / ".Trash-0").c_str(), 1234, 1234) != 0) throw std::runtime_error("chown");
     },
     ""},
    {"FilesFolderIsALink",
     [](const fs::path& v) {
         fs::create_directories(v / ".Trash-0");
         fs::create_directory(v / "elsewhere");
         fs::create_directory_symlink(v / "elsewhere", v / ".Trash-0/files");
     },
     ""},
};

INSTANTIATE_TEST_SUITE_P(Trash, VolumeTrashRules, ::testing::ValuesIn(VOLUME_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VolumeTrash, NothingInsideTheVolumesTrashIsTrashedAgain) {
    const fs::path file = tree.file_with_text("volume/.Trash-0/files/old.txt", "trashed before");
    const FileEntry entry = entry_for(file);
    const auto moved = platform::move_to_recycle_bin(file, *entry.identity, [&] { return file; });
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().reason, INSIDE_TRASH);
    EXPECT_EQ(read_all(file), "trashed before");
}

// Fills the volume until the system says it is full.
void fill_volume(const fs::path& volume, bool inodes) {
    if (inodes) {
        for (int i = 0;; ++i) {
            const int fd = ::open((volume / ("filler" + std::to_string(i))).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
            if (fd < 0) {
                ASSERT_EQ(errno, ENOSPC);
                return;
            }
            ::close(fd);
        }
    }
    const int fd = ::open((volume / "filler").c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
}

TEST(TrashOnAFullDisk, LeavesNoPartialInfoAndTheFileIntact) {
    TIDEWELL_REQUIRE_MOUNTS();
    for (const bool inodes : {false, true}) {
        SCOPED_TRACE(inodes ? "no inodes left" : "no space left");
        ScannedTree disk_tree;
        TestBin disk_bin(disk_tree);
        const std::string options = inodes ? "size=1m,nr_inodes=16" : "size=16k";
        const ScopedMount disk(options, disk_tree.folder("disk"));
        ASSERT_TRUE(disk.ok()) << disk.error();
        const fs::path file = disk_tree.file_with_text("disk/f.txt", "must survive");
        const FileEntry entry = entry_for(file);
        fs::create_directories(disk_tree.at("disk/.Trash-0/files"));
        fs::create_directories(disk_tree.at("disk/.Trash-0/info"));
        fill_volume(disk_tree.at("disk"), inodes);

        const RecycleOutcome outcome = recycle_files(disk_tree.at("disk"), {entry});

        ASSERT_EQ(outcome.failures.size(), 1u);
        const std::string what = inodes ? "create" : "write";
        EXPECT_EQ(outcome.failures[0].reason,
                  "Couldn't " + what + " the Trash information file: " + platform::os_error_text(ENOSPC));
        EXPECT_EQ(read_all(file), "must survive");
        EXPECT_TRUE(testing::sorted_listing(disk_tree.at("disk/.Trash-0/info")).empty());
        EXPECT_TRUE(testing::sorted_listing(disk_tree.at("disk/.Trash-0/files")).empty());
    }
}

// Without birth time and with whole-second times (ext4 with 128-byte
// inodes, ext2, ext3), a file deleted and written again with other bytes of
// the same size and its old mtime, within the second of the recorded time,
// gets the inode back and the very same time; the generation tells it apart.
TEST(TrashOnAWholeSecondVolume, ASameSecondReplacementIsRefused) {
    TIDEWELL_REQUIRE_MOUNTS();
    ScannedTree tree;
    TestBin bin(tree);
    const testing::WholeSecondVolume volume(tree.folder("disk"));
    if (!volume.ok()) GTEST_SKIP() << volume.error();
    for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, 5) << "no replacement within the recorded second";
        const fs::path file = tree.file_with_text("disk/f.bin", "the reviewed bytes");
        const FileEntry entry = entry_for(file);
        ASSERT_TRUE(entry.identity && entry.identity->generation);
        ASSERT_TRUE(testing::replace_reusing_inode(file, "a stranger's bytes"));
        auto now = platform::read_file_identity(file)->identity;
        if (now.birth_time != entry.identity->birth_time) {  // the second turned meanwhile
            fs::remove(file);
            continue;
        }
        // Only the generation differs.
        EXPECT_NE(now.generation, entry.identity->generation);
        now.generation = entry.identity->generation;
        EXPECT_EQ(now, *entry.identity);

        CleanupOptions options;
        options.scan_started = entry.identity->birth_time;
        const RecycleOutcome outcome = recycle_files(tree.at("disk"), {entry}, options);

        EXPECT_TRUE(outcome.moved.empty());
        ASSERT_EQ(outcome.failures.size(), 1u);
        EXPECT_EQ(outcome.failures[0].reason, CHANGED);
        EXPECT_EQ(read_all(file), "a stranger's bytes");
        break;
    }
    // The reviewed file of a scan that began later moves as ever.
    const FileEntry later = entry_for(tree.file_with_text("disk/g.bin", "moves"));
    CleanupOptions options;
    options.scan_started = later.identity->birth_time + FILE_TIME_TICKS_PER_SECOND;
    EXPECT_EQ(recycle_files(tree.at("disk"), {later}, options).moved.size(), 1u);
}

// The generation is read from the file's export handle where the file
// system gives the generic one; it must be the number an open of the file
// reads, through the handle held, through the file's name and through the
// scan's listing alike.
TEST(TrashOnAWholeSecondVolume, EveryReadingGivesTheGenerationAnOpenReads) {
    TIDEWELL_REQUIRE_MOUNTS();
    ScannedTree tree;
    const testing::WholeSecondVolume volume(tree.folder("disk"));
    if (!volume.ok()) GTEST_SKIP() << volume.error();
    const fs::path file = tree.file_with_text("disk/f.bin", "bytes");
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int opened_generation = 0;
    const bool read = ::ioctl(fd, FS_IOC_GETVERSION, &opened_generation) == 0;
    ::close(fd);
    ASSERT_TRUE(read);
    const auto by_path = platform::read_file_identity(file);
    ASSERT_TRUE(by_path.has_value());
    EXPECT_EQ(by_path->identity.generation, static_cast<std::uint32_t>(opened_generation));
    // A listing reads it by name, relative to the folder it holds open.
    auto root = platform::ScanRoot::open(tree.at("disk"));
    ASSERT_TRUE(root.has_value()) << root.error();
    const auto listing = root->open_listing(tree.at("disk"));
    ASSERT_TRUE(listing.has_value()) << listing.error();
    const auto by_name = listing->read_identity("f.bin", file.native());
    ASSERT_TRUE(by_name.has_value()) << by_name.error();
    EXPECT_EQ(by_name->identity.generation, static_cast<std::uint32_t>(opened_generation));
}

TEST(TrashAcrossMounts, ABindMountGivesARealExdevAndNothingIsCopied) {
    TIDEWELL_REQUIRE_MOUNTS();
    ScannedTree tree;
    TestBin bin(tree);
    tree.file_with_text("source/f.txt", "bound");
    const ScopedMount bound(tree.at("source"), tree.folder("bound"));
    ASSERT_TRUE(bound.ok()) << bound.error();
    // Same device number as the home trash, another mount: the rename is
    // refused by the system and must not turn into a copy.
    const FileEntry entry = entry_for(tree.at("bound/f.txt"));
    std::string info_before_rename;
    const ScopedHook hook(at_step(TrashStep::checked, [&] {
        for (const fs::path& name : bin.infos()) info_before_rename += name.native();
    }));

    const RecycleOutcome outcome = recycle_files(tree.at("bound"), {entry});

    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].reason, ACROSS_FILE_SYSTEMS);
    EXPECT_EQ(info_before_rename, "f.txt.trashinfo");
    EXPECT_EQ(read_all(tree.at("bound/f.txt")), "bound");
    EXPECT_TRUE(bin.contents().empty());
    EXPECT_TRUE(bin.infos().empty());
}

}  // namespace
}  // namespace tidewell
