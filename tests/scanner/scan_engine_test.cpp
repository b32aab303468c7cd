#include "scanner/scan_engine.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "core/text.hpp"
#include "platform/directory_walker.hpp"
#include "support/fixture.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using testing::make_older;
using testing::ScopedEnv;
using testing::TempTree;
using namespace std::chrono_literals;

std::expected<ScanReport, std::string> scan(const fs::path& root, const CancelFlag& cancel = {}) {
    auto [sender, receiver] = make_channel<ScanMessage>();
    return scan_folder(root, cancel, sender);
}

const FileEntry* find(const std::vector<FileEntry>& list, const fs::path& path) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const FileEntry& e) { return e.path == path; });
    return it == list.end() ? nullptr : &*it;
}

class ScanEngine : public ::testing::Test {
protected:
    TempTree tree;
    // Outside the fixture unless a test says otherwise, so nothing here is
    // an old temporary file by accident.
    ScopedEnv tmpdir{"TMPDIR", tree.folder("elsewhere/tmp").string()};
    fs::path root = tree.folder("root");
};

TEST_F(ScanEngine, CountsFilesFoldersAndSkipsWhatItMustNotEnter) {
    tree.file("root/a.txt", 10);
    tree.file("root/sub1/x.bin", 100);
    tree.file("root/sub1/deep/y.bin", 50);
    tree.file("root/sub2/z.bin", 7);
    tree.folder("root/empty");
    tree.file("root/.git/objects/p.pack", 30);
    fs::create_directory_symlink(root / "sub1", root / "link-to-sub1");
    fs::create_symlink(root / "a.txt", root / "link-to-a");
    tree.fifo("root/pipe");
    tree.socket("root/sock");
    tree.file("root/sub2/System Volume Information/hidden.bin", 1000);
    tree.file("root/$Recycle.Bin/S-1/old.bin", 1000);

    const auto report = scan(root);
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->root, fs::canonical(root));
    EXPECT_FALSE(report->cancelled);
    EXPECT_EQ(report->totals.files_scanned, 5u);
    EXPECT_EQ(report->totals.logical_bytes, 197u);
    // Two links, a FIFO, a socket and two excluded folders.
    EXPECT_EQ(report->totals.skipped_entries, 6u);

    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> folders;
    for (const auto& f : report->folders) folders[f.path.filename().string()] = {f.bytes, f.files};
    EXPECT_EQ(folders, (std::map<std::string, std::pair<std::uint64_t, std::uint64_t>>{
                           {"sub1", {150, 2}}, {".git", {30, 1}}, {"sub2", {7, 1}}}));
    EXPECT_EQ(report->folders.front().path, report->root / "sub1");

    std::vector<std::uint64_t> sizes;
    for (const auto& f : report->largest_files) sizes.push_back(f.bytes);
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{100, 50, 30, 10, 7}));
    EXPECT_TRUE(report->temporary_files.empty());

    const FileEntry* x = find(report->largest_files, report->root / "sub1/x.bin");
    ASSERT_NE(x, nullptr);
    struct stat st {};
    ASSERT_EQ(::stat((root / "sub1/x.bin").c_str(), &st), 0);
    ASSERT_TRUE(x->identity);
    EXPECT_EQ(x->identity->file_index, st.st_ino);
    EXPECT_TRUE(x->can_recycle);
    EXPECT_TRUE(x->modified);
    const FileEntry* pack = find(report->largest_files, report->root / ".git/objects/p.pack");
    ASSERT_NE(pack, nullptr);
    EXPECT_TRUE(pack->identity);
    EXPECT_FALSE(pack->can_recycle);
}

TEST_F(ScanEngine, StartChecksRefuseWhatIsNotAnOrdinaryFolder) {
    tree.file("root/plain.txt", 1);
    fs::create_directory_symlink(root, tree / "link");
    const std::string link_message = "Choose an ordinary folder or drive, not a link or junction.";

    const auto missing = scan(tree / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Cannot open " + (tree / "missing").string() + ": No such file or directory (os error 2)");
    EXPECT_EQ(scan(root / "plain.txt").error(), link_message);
    EXPECT_EQ(scan(tree / "link").error(), link_message);
    EXPECT_EQ(scan((tree / "link").string() + "/").error(), link_message);
    EXPECT_EQ(scan("/proc").error(), "This Windows system location is excluded from scanning.");
    EXPECT_EQ(scan("/proc/self").error(), link_message);
}

TEST_F(ScanEngine, EmptyFolderAndFilesOnlyAtTheRoot) {
    const auto empty = scan(root);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->totals.files_scanned, 0u);
    EXPECT_EQ(empty->totals.skipped_entries, 0u);
    EXPECT_TRUE(empty->largest_files.empty() && empty->folders.empty());
    EXPECT_FALSE(empty->cancelled);

    tree.file("root/one", 1);
    tree.file("root/two", 2);
    const auto flat = scan(root);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->totals.files_scanned, 2u);
    EXPECT_TRUE(flat->folders.empty());
}

TEST_F(ScanEngine, OldFilesInTheTemporaryFolderAreTemporaryFiles) {
    const fs::path tmp = tree.folder("root/tmp");
    ScopedEnv here("TMPDIR", (tree / "tmp-link").string());
    fs::create_directory_symlink(tmp, tree / "tmp-link");  // canonicalised before use
    make_older(tree.file("root/tmp/old.log", 40), 48h);
    make_older(tree.file("root/tmp/cache/old2.bin", 80), 25h);
    tree.file("root/tmp/new.log", 60);
    make_older(tree.file("root/tmp/almost.log", 70), 23h);
    make_older(tree.file("root/tmpfoo/old.txt", 90), 48h);  // a sibling, not inside
    make_older(tree.file("root/outside.txt", 99), 48h);

    const auto whole = scan(root);
    ASSERT_TRUE(whole);
    std::vector<std::string> temporary;
    for (const auto& f : whole->temporary_files) {
        EXPECT_TRUE(f.temporary);
        temporary.push_back(f.path.filename().string());
    }
    EXPECT_EQ(temporary, (std::vector<std::string>{"old2.bin", "old.log"}));
    EXPECT_TRUE(find(whole->largest_files, whole->root / "tmp/old.log")->temporary);
    EXPECT_FALSE(find(whole->largest_files, whole->root / "tmp/new.log")->temporary);
    EXPECT_FALSE(find(whole->largest_files, whole->root / "tmpfoo/old.txt")->temporary);

    const auto inside = scan(tmp);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->temporary_files.size(), 2u);
    const auto outside = scan(root / "tmpfoo");
    ASSERT_TRUE(outside);
    EXPECT_TRUE(outside->temporary_files.empty());
}

TEST_F(ScanEngine, FullListKeepsTheFirstFilesMetAmongEqualSizes) {
    for (int i = 0; i < 3001; ++i) tree.file("root/f" + std::to_string(i), 8);
    std::string last_walked;
    platform::DirectoryWalker walker(fs::canonical(root));
    while (const auto* item = walker.next()) last_walked = std::string(item->path);

    const auto report = scan(root);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->totals.files_scanned, 3001u);
    ASSERT_EQ(report->largest_files.size(), LARGEST_FILES_LIMIT);
    EXPECT_EQ(find(report->largest_files, last_walked), nullptr);

    tree.file("root/big", 9);
    const auto again = scan(root);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->largest_files.size(), LARGEST_FILES_LIMIT);
    EXPECT_EQ(again->largest_files.front().path.filename(), "big");
}

TEST_F(ScanEngine, NamesThatAreNotUnicodeAreListedButNeverRecyclable) {
    tree.file("root/bad\xFFname.bin", 12);
    tree.file("root/good.bin", 11);
    const auto report = scan(root);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->largest_files.size(), 2u);
    const FileEntry& bad = report->largest_files[0];
    EXPECT_EQ(path_text(bad.path.filename()), "bad\xEF\xBF\xBDname.bin");
    EXPECT_TRUE(bad.identity);
    EXPECT_FALSE(bad.can_recycle);
    EXPECT_TRUE(report->largest_files[1].can_recycle);
}

TEST_F(ScanEngine, CancelBeforeTheWalkGivesAnEmptyCancelledReport) {
    tree.file("root/a/b.bin", 5);
    CancelFlag cancel;
    cancel.set();
    const auto report = scan(root, cancel);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->cancelled);
    EXPECT_EQ(report->totals.files_scanned, 0u);
    EXPECT_EQ(report->totals.skipped_entries, 0u);
    EXPECT_TRUE(report->largest_files.empty() && report->folders.empty());
}

TEST_F(ScanEngine, WalksTreesDeeperThanTheDescriptorLimitAndPathMax) {
    constexpr int depth = 5000;
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        ::close(::openat(fd, ("s" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ::close(::openat(fd, "bottom", O_CREAT | O_WRONLY, 0644));
    ::close(fd);

    const auto report = scan(root);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->totals.files_scanned, depth + 1u);
    EXPECT_EQ(report->totals.skipped_entries, 0u);
    ASSERT_EQ(report->folders.size(), 1u);
    EXPECT_EQ(report->folders[0].files, depth);

    // Remove it from the bottom up, one descriptor at a time: a recursive
    // remove would run into PATH_MAX.
    int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int child; (child = ::openat(dir, "d", O_RDONLY | O_DIRECTORY)) >= 0;) {
        ::close(dir);
        dir = child;
    }
    ::unlinkat(dir, "bottom", 0);
    for (int level = depth - 1; level >= 0; --level) {
        const int parent = ::openat(dir, "..", O_RDONLY | O_DIRECTORY);
        ::close(dir);
        dir = parent;
        ::unlinkat(dir, "d", AT_REMOVEDIR);
        ::unlinkat(dir, ("s" + std::to_string(level)).c_str(), 0);
    }
    ::close(dir);
}

TEST_F(ScanEngine, SpawnedScanEndsWithExactlyOneFinalMessage) {
    tree.file("root/a.bin", 3);
    ScanHandle ok = spawn_scan(root);
    std::vector<std::size_t> kinds;
    while (auto message = ok.receiver.receive()) kinds.push_back(message->value.index());
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.back(), 1u);  // Finished
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 1u), 1);

    ScanHandle failed = spawn_scan(tree / "missing");
    auto first = failed.receiver.receive();
    ASSERT_TRUE(first);
    EXPECT_TRUE(std::holds_alternative<ScanMessage::Failed>(first->value));
    EXPECT_FALSE(failed.receiver.receive());
}

}  // namespace
}  // namespace tidewell
