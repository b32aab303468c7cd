/*
 * Tests the scan engine, through the synchronous testing::scan and through spawn_scan, whose
 * receiver delivers messages until its channel closes. Each test builds its own folders in a fresh
 * TempTree through the ScanEngine fixture, which also points the temporary folder outside the
 * scanned root. Shared tests check totals, skipped entries, the top-folder and largest-file lists,
 * the start checks on the chosen root, temporary-file detection, bounded lists with ties, names
 * that are not valid Unicode, cancellation, deep trees, and the final message of a spawned scan.
 * POSIX-only blocks add a worker that runs out of memory, bind mounts and a root swapped for a
 * link. Windows-only blocks add verbatim paths, paths beyond MAX_PATH, the system folder and
 * junctions.
 */
#include "scanner/scan_engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "core/text.hpp"
#include "core/texts.hpp"
#include "platform/directory_walker.hpp"
#include "platform/file_system.hpp"
#include "platform/os_error.hpp"
#include "support/fixture.hpp"
#include "support/quiet_scan.hpp"
#include "support/wait.hpp"
#ifdef _WIN32
#include "support/junction.hpp"
#else
#include "support/private_mounts.hpp"
#endif

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#endif

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using testing::make_older;
using testing::ScopedEnv;
using testing::ScopedTemporaryFolder;
using testing::TempTree;
using namespace std::chrono_literals;

using testing::scan;

// Returns a pointer into list, or nullptr when no entry has exactly this path; the pointer lives
// only as long as the list.
const FileEntry* find(const std::vector<FileEntry>& list, const fs::path& path) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const FileEntry& e) { return e.path == path; });
    return it == list.end() ? nullptr : &*it;
}

// Members are built in declaration order, so tree exists before tmpdir and root call tree.folder.
class ScanEngine : public ::testing::Test {
protected:
    TempTree tree;
    // Outside the fixture unless a test says otherwise, so nothing here is
    // an old temporary file by accident.
    ScopedTemporaryFolder tmpdir{tree.folder("elsewhere/tmp")};
    fs::path root = tree.folder("root");

    // Dereferences the result directly, so it is meant only for paths that exist.
    fs::path canonical(const fs::path& p) const { return *platform::canonical_path(p); }
};

// Counted are a.txt 10, x.bin 100, y.bin 50, z.bin 7 and p.pack 30: five files and 197 bytes. Each
// excluded system folder counts as a single skipped entry, and its files are not counted at all.
TEST_F(ScanEngine, CountsFilesFoldersAndSkipsWhatItMustNotEnter) {
    tree.file("root/a.txt", 10);
    tree.file("root/sub1/x.bin", 100);
    tree.file("root/sub1/deep/y.bin", 50);
    tree.file("root/sub2/z.bin", 7);
    tree.folder("root/empty");
    tree.file("root/.git/objects/p.pack", 30);
    std::uint64_t odd_entries = 0;
#ifndef _WIN32
    fs::create_directory_symlink(root / "sub1", root / "link-to-sub1");
    fs::create_symlink(root / "a.txt", root / "link-to-a");
    tree.fifo("root/pipe");
    tree.socket("root/sock");
    odd_entries = 4;  // two links, a FIFO and a socket
#endif
    tree.file("root/sub2/System Volume Information/hidden.bin", 1000);
    tree.file("root/$Recycle.Bin/S-1/old.bin", 1000);

    const auto report = scan(root);
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->root, canonical(root));
    EXPECT_FALSE(report->cancelled);
    EXPECT_EQ(report->totals.files_scanned, 5u);
    EXPECT_EQ(report->totals.logical_bytes, 197u);
    // The odd entries and two excluded folders.
    EXPECT_EQ(report->totals.skipped_entries, odd_entries + 2);

    std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> folders;
    // Keyed by folder name: sub1 holds x.bin and deep/y.bin (150 bytes, 2 files), and sub2 keeps
    // only z.bin because its excluded subfolder adds nothing. The empty folder and the excluded
    // ones do not appear.
    for (const auto& f : report->folders) folders[f.path.filename().string()] = {f.bytes, f.files};
    EXPECT_EQ(folders, (std::map<std::string, std::pair<std::uint64_t, std::uint64_t>>{
                           {"sub1", {150, 2}}, {".git", {30, 1}}, {"sub2", {7, 1}}}));
    // The top-folder list is ordered largest first.
    EXPECT_EQ(report->folders.front().path, report->root / "sub1");

    std::vector<std::uint64_t> sizes;
    for (const auto& f : report->largest_files) sizes.push_back(f.bytes);
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{100, 50, 30, 10, 7}));
    EXPECT_TRUE(report->temporary_files.empty());

    const FileEntry* x = find(report->largest_files, report->root / "sub1" / "x.bin");
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(x->identity);
    // The stored identity must match what a fresh read of the file's identity gives.
    EXPECT_EQ(x->identity, platform::read_file_identity(root / "sub1" / "x.bin")->identity);
    EXPECT_TRUE(x->can_recycle);
    EXPECT_TRUE(x->modified);
    const FileEntry* pack = find(report->largest_files, report->root / ".git" / "objects" / "p.pack");
    ASSERT_NE(pack, nullptr);
    EXPECT_TRUE(pack->identity);
    // Files under .git are counted and listed with an identity but are never offered for
    // recycling.
    EXPECT_FALSE(pack->can_recycle);
}

TEST_F(ScanEngine, StartChecksRefuseWhatIsNotAnOrdinaryFolder) {
    tree.file("root/plain.txt", 1);
    const std::string link_message(tr(TextId::not_ordinary_folder));
    const std::string excluded_message = std::string(tr(TextId::excluded_location));

    const auto missing = scan(tree / "missing");
    ASSERT_FALSE(missing);
    // The message joins the path with the system's text for that error.
    EXPECT_EQ(missing.error(), "Cannot open " + path_text(tree / "missing") + ": " + platform::os_error_text(2));
    // A plain file is refused with the same text as a link.
    EXPECT_EQ(scan(root / "plain.txt").error(), link_message);
#ifdef _WIN32
    const fs::path system_root = _wgetenv(L"SystemRoot");
    EXPECT_EQ(scan(system_root).error(), excluded_message);
    EXPECT_EQ(scan(system_root / "system32").error(), excluded_message);
#else
    fs::create_directory_symlink(root, tree / "link");
    EXPECT_EQ(scan(tree / "link").error(), link_message);
    // A trailing slash would make the system follow the link, and that path must be refused too.
    EXPECT_EQ(scan((tree / "link").string() + "/").error(), link_message);
    EXPECT_EQ(scan("/proc").error(), excluded_message);
    // /proc is an excluded location, but /proc/self is a link and is refused as one.
    EXPECT_EQ(scan("/proc/self").error(), link_message);
#endif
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
    // Files directly in the root produce no folder entries; only folders below the root are
    // listed.
    EXPECT_TRUE(flat->folders.empty());
}

TEST_F(ScanEngine, OldFilesInTheTemporaryFolderAreTemporaryFiles) {
    const fs::path tmp = tree.folder("root/tmp");
#ifdef _WIN32
    ScopedTemporaryFolder here(tmp);
#else
    // The temporary folder is named through a link here, so detection must compare canonical
    // paths.
    ScopedTemporaryFolder here(tree / "tmp-link");
    fs::create_directory_symlink(tmp, tree / "tmp-link");  // canonicalised before use
#endif
    // Ages of 48 and 25 hours make a file temporary, while 23 hours and a fresh file do not.
    make_older(tree.file("root/tmp/old.log", 40), 48h);
    make_older(tree.file("root/tmp/cache/old2.bin", 80), 25h);
    tree.file("root/tmp/new.log", 60);
    make_older(tree.file("root/tmp/almost.log", 70), 23h);
    // A sibling whose name only starts with "tmp" must not match, so the match is by path
    // component and not by text prefix.
    make_older(tree.file("root/tmpfoo/old.txt", 90), 48h);  // a sibling, not inside
    make_older(tree.file("root/outside.txt", 99), 48h);

    const auto whole = scan(root);
    ASSERT_TRUE(whole);
    std::vector<std::string> temporary;
    for (const auto& f : whole->temporary_files) {
        EXPECT_TRUE(f.temporary);
        temporary.push_back(f.path.filename().string());
    }
    // Listed largest first: old2.bin (80) before old.log (40).
    EXPECT_EQ(temporary, (std::vector<std::string>{"old2.bin", "old.log"}));
    EXPECT_TRUE(find(whole->largest_files, whole->root / "tmp" / "old.log")->temporary);
    EXPECT_FALSE(find(whole->largest_files, whole->root / "tmp" / "new.log")->temporary);
    EXPECT_FALSE(find(whole->largest_files, whole->root / "tmpfoo" / "old.txt")->temporary);

    // Scanning the temporary folder itself still finds both old files, and a sibling scanned alone
    // finds none.
    const auto inside = scan(tmp);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->temporary_files.size(), 2u);
    const auto outside = scan(root / "tmpfoo");
    ASSERT_TRUE(outside);
    EXPECT_TRUE(outside->temporary_files.empty());
}

TEST_F(ScanEngine, FullListKeepsTheFirstFilesMetAmongEqualSizes) {
    // 3001 files of the same 8 bytes, one more than the list keeps.
    for (int i = 0; i < 3001; ++i) tree.file("root/f" + std::to_string(i), 8);
    fs::path last_walked;
    // A single-threaded walk learns the order in which files are met; the last one met is the file
    // that must be dropped among the equal sizes.
    auto walker = TreeWalker::open(root, WalkMode::single_thread);
    ASSERT_TRUE(walker);
    while (const auto* item = walker->next()) last_walked = NativeString(item->path);

    const auto report = scan(root);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->totals.files_scanned, 3001u);
    ASSERT_EQ(report->largest_files.size(), LARGEST_FILES_LIMIT);
    EXPECT_EQ(find(report->largest_files, last_walked), nullptr);

    // A single larger file still enters a full list and goes to its front.
    tree.file("root/big", 9);
    const auto again = scan(root);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->largest_files.size(), LARGEST_FILES_LIMIT);
    EXPECT_EQ(again->largest_files.front().path.filename(), "big");
}

#ifndef _WIN32
TEST_F(ScanEngine, NamesThatAreNotUnicodeAreListedButNeverRecyclable) {
    // The name holds a byte that is not valid UTF-8; at 12 bytes this file is listed first.
    tree.file("root/bad\xFFname.bin", 12);
    tree.file("root/good.bin", 11);
    const auto report = scan(root);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->largest_files.size(), 2u);
    const FileEntry& bad = report->largest_files[0];
    // The shown name replaces the invalid byte, but the entry keeps its identity and is never
    // recyclable.
    EXPECT_EQ(path_text(bad.path.filename()), "bad\xEF\xBF\xBDname.bin");
    EXPECT_TRUE(bad.identity);
    EXPECT_FALSE(bad.can_recycle);
    EXPECT_TRUE(report->largest_files[1].can_recycle);
}

#endif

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

#ifndef _WIN32
// The tree is built with descriptor-relative calls, one open directory at a time, so no full path
// is ever formed. Each level i gets a file s<i> and a folder d, with bottom in the deepest folder.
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
    // s0 lies in the root, and d holds s1 to s4999 plus bottom, so the single top folder has 5000
    // of the 5001 files.
    EXPECT_EQ(report->totals.files_scanned, depth + 1u);
    EXPECT_EQ(report->totals.skipped_entries, 0u);
    ASSERT_EQ(report->folders.size(), 1u);
    EXPECT_EQ(report->folders[0].files, depth);
    // The listed files share their folders' paths; each still reads as its
    // own full path, whichever way the walk came back up to its folder.
    std::vector<std::string> expected(depth + 1);
    // The file of level i sits under i "/d" segments; the loop appends one segment per level.
    std::string folder = report->root.native();
    for (int i = 0; i <= depth; ++i) {
        expected[i] = folder + (i == depth ? "/bottom" : "/s" + std::to_string(i));
        folder += "/d";
    }
    // All files are empty and so tie; the list is full, and every kept entry must carry its own
    // exact path.
    ASSERT_EQ(report->largest_files.size(), LARGEST_FILES_LIMIT);
    std::size_t matched = 0;
    for (const FileEntry& file : report->largest_files) {
        const std::string name = file.path.filename().native();
        // The level comes from the name: "bottom" is the deepest, otherwise the number after the
        // leading "s".
        const int level = name == "bottom" ? depth : std::stoi(name.substr(1));
        matched += file.path.native() == expected[level];
    }
    EXPECT_EQ(matched, LARGEST_FILES_LIMIT);

    // Remove it from the bottom up, one descriptor at a time: a recursive
    // remove would run into PATH_MAX.
    int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    // Descend to the deepest folder while holding only one descriptor.
    for (int child; (child = ::openat(dir, "d", O_RDONLY | O_DIRECTORY)) >= 0;) {
        ::close(dir);
        dir = child;
    }
    ::unlinkat(dir, "bottom", 0);
    // Each step up removes the emptied folder d below and the file s<level> beside it, ending with
    // d and s0 in the root.
    for (int level = depth - 1; level >= 0; --level) {
        const int parent = ::openat(dir, "..", O_RDONLY | O_DIRECTORY);
        ::close(dir);
        dir = parent;
        ::unlinkat(dir, "d", AT_REMOVEDIR);
        ::unlinkat(dir, ("s" + std::to_string(level)).c_str(), 0);
    }
    ::close(dir);
}

#endif

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The address space the process has mapped now, from /proc/self/statm.
rlim_t mapped_bytes() {
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    // The first field of statm counts pages, so pages times the page size gives bytes.
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// A worker that runs out of memory must end like a worker that vanished:
// the receiver sees the channel close, and the process lives on.
TEST_F(ScanEngine, AWorkerThatThrowsEndsWithoutAResultInsteadOfEndingTheProcess) {
    // 20,000 folders whose paths are 15 KB each: about 300 MB of path text
    // that the space map's folder list would have to keep.
    const std::string long_name(250, 'n');
    // 60 levels of 250-character names give a prefix of about 15 KB shared by the 20,000 folders
    // below it.
    constexpr int levels = 60;
    constexpr int folders = 20000;
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; level < levels; ++level) {
        ASSERT_EQ(::mkdirat(fd, long_name.c_str(), 0755), 0);
        const int next = ::openat(fd, long_name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    for (int i = 0; i < folders; ++i) ASSERT_EQ(::mkdirat(fd, std::to_string(i).c_str(), 0755), 0);
    ::close(fd);

    rlimit old_limit{};
    ::getrlimit(RLIMIT_AS, &old_limit);
    rlimit tight = old_limit;
    // The address-space limit is set to what is mapped now plus 48 MiB, so keeping every folder's
    // path must fail inside the scan's worker.
    tight.rlim_cur = mapped_bytes() + (48u << 20);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    std::vector<std::size_t> kinds;
    {
        ScanHandle handle = spawn_scan(root);
        // Collects each message's variant index until the channel closes.
        while (auto message = testing::receive_within(handle.receiver, "the scan to end")) {
            kinds.push_back(message->value.index());
        }
    }
    ::setrlimit(RLIMIT_AS, &old_limit);
    // Index 1 is Finished and 2 is Failed; the worker must send neither.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 1u), 0) << "a Finished message";
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 2u), 0) << "a Failed message";

    // Clean up from the bottom: the full path is longer than PATH_MAX.
    int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    for (int child; (child = ::openat(dir, long_name.c_str(), O_RDONLY | O_DIRECTORY)) >= 0;) {
        ::close(dir);
        dir = child;
    }
    // The 20,000 leaf folders are removed first, then each long-named level on the way back up.
    for (int i = 0; i < folders; ++i) ::unlinkat(dir, std::to_string(i).c_str(), AT_REMOVEDIR);
    for (int level = 0; level < levels; ++level) {
        const int parent = ::openat(dir, "..", O_RDONLY | O_DIRECTORY);
        ::close(dir);
        dir = parent;
        ::unlinkat(dir, long_name.c_str(), AT_REMOVEDIR);
    }
    ::close(dir);
}
#endif

#ifndef _WIN32
// Bind mounts keep the device number of what they show, so only the mount
// flag tells them apart: a bind of an outside folder must not bring its
// files in, a bind of a folder inside must not count its files twice.
TEST_F(ScanEngine, BindMountsInsideTheTreeAreNeverEntered) {
    // Bind mounts need a private mount namespace, and the test skips when one cannot be entered.
    if (!testing::enter_private_mount_namespace()) GTEST_SKIP() << "needs root for a private mount namespace";
    tree.file("root/own.bin", 1);
    tree.file("root/a/in.bin", 10);
    tree.file("outside/far.bin", 1000);
    const fs::path far_file = tree.file("outside/lone.bin", 100);
    tree.folder("root/outside-here");
    tree.folder("root/a-again");
    tree.file("root/file-here", 0);
    // Three mounts: an outside folder shown inside the root, a folder of the root shown a second
    // time, and an outside file over a file in the root.
    testing::BindMount outside(tree / "outside", root / "outside-here");
    testing::BindMount again(root / "a", root / "a-again");
    testing::BindMount file(far_file, root / "file-here");
    ASSERT_TRUE(outside.mounted() && again.mounted() && file.mounted());

    const auto report = scan(root);
    ASSERT_TRUE(report) << report.error();
    // Only own.bin (1) and a/in.bin (10) count, 11 bytes in two files; each of the three mount
    // points is one skipped entry.
    EXPECT_EQ(report->totals.files_scanned, 2u);
    EXPECT_EQ(report->totals.logical_bytes, 11u);
    EXPECT_EQ(report->totals.skipped_entries, 3u);
    ASSERT_EQ(report->folders.size(), 1u);
    EXPECT_EQ(report->folders[0].path, report->root / "a");

    const auto mount_point = platform::read_entry_metadata(root / "outside-here");
    ASSERT_TRUE(mount_point);
    // A mount point is reported as a directory reparse point with the MOUNT_POINT tag, and an
    // ordinary folder is not.
    EXPECT_TRUE(mount_point->is_directory() && mount_point->is_reparse_point());
    EXPECT_EQ(mount_point->reparse_tag, reparse_tag::MOUNT_POINT);
    EXPECT_FALSE(platform::read_entry_metadata(root / "a")->is_reparse_point());

    // A mount point chosen as the root is scanned like a drive.
    const auto mounted_root = scan(root / "outside-here");
    ASSERT_TRUE(mounted_root) << mounted_root.error();
    // Scanned as the root, the outside folder yields its own far.bin and lone.bin.
    EXPECT_EQ(mounted_root->totals.files_scanned, 2u);
}
#endif

#ifndef _WIN32
// The root keeps changing between a folder and a link to a folder outside
// while scans start: a scan either refuses the link or walks the folder it
// checked, never what the link points to.
TEST_F(ScanEngine, ARootSwappedForALinkWhileItIsCheckedIsNeverFollowed) {
    tree.file("root/mine", 1);
    tree.file("outside/theirs", 1);
    fs::create_directory_symlink(tree / "outside", tree / "swap");
    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        while (!stop.load()) {
            ::renameat2(AT_FDCWD, root.c_str(), AT_FDCWD, (tree / "swap").c_str(), RENAME_EXCHANGE);
            std::this_thread::yield();
        }
    });
    // On a loaded machine many starts meet the root mid-swap and are refused;
    // go on until enough scans have started to have raced the swap.
    int scanned = 0, walked_outside = 0;
    // Stops after 100 scans have started, trying at most 20,000 times; a refused start is skipped.
    for (int run = 0; run < 20000 && scanned < 100; ++run) {
        const auto report = scan(root);
        if (!report) continue;
        ++scanned;
        // Any file named theirs means the scan walked the link's target.
        for (const FileEntry& f : report->largest_files) walked_outside += f.path.filename() == "theirs";
    }
    stop = true;
    flipper.join();
    EXPECT_GT(scanned, 0);
    EXPECT_EQ(walked_outside, 0) << "of " << scanned << " scans that started";
}
#endif

TEST_F(ScanEngine, SpawnedScanEndsWithExactlyOneFinalMessage) {
    tree.file("root/a.bin", 3);
    ScanHandle ok = spawn_scan(root);
    std::vector<std::size_t> kinds;
    while (auto message = testing::receive_within(ok.receiver, "the scan to end")) kinds.push_back(message->value.index());
    ASSERT_FALSE(kinds.empty());
    // The last message must be Finished, and it must be the only one.
    EXPECT_EQ(kinds.back(), 1u);  // Finished
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 1u), 1);

    ScanHandle failed = spawn_scan(tree / "missing");
    auto first = testing::receive_within(failed.receiver, "the failed message");
    ASSERT_TRUE(first);
    EXPECT_TRUE(std::holds_alternative<ScanMessage::Failed>(first->value));
    // After Failed, the channel closes with no further message.
    EXPECT_FALSE(testing::receive_within(failed.receiver, "the channel to close"));
}


#ifdef _WIN32

// CREATE_NEW fails if the file exists. An ASSERT here returns only from this helper, not from the
// calling test.
void write_file(const std::wstring& path, std::string_view content) {
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
}

TEST_F(ScanEngine, RootsAndPathsAreVerbatimWhateverTheSpelling) {
    tree.file("root/sub/a.bin", 3);
    std::wstring forward = root.wstring();
    std::replace(forward.begin(), forward.end(), L'\\', L'/');
    const auto report = scan(forward);
    ASSERT_TRUE(report) << report.error();
    // A root spelled with forward slashes comes back with the verbatim prefix, and the listed
    // paths are built from that root with backslashes.
    EXPECT_TRUE(report->root.wstring().starts_with(L"\\\\?\\")) << path_text(report->root);
    ASSERT_EQ(report->largest_files.size(), 1u);
    EXPECT_EQ(report->largest_files[0].path.wstring(), report->root.wstring() + L"\\sub\\a.bin");
    ASSERT_EQ(report->folders.size(), 1u);
    EXPECT_EQ(report->folders[0].path.wstring(), report->root.wstring() + L"\\sub");
    EXPECT_TRUE(report->largest_files[0].can_recycle);
}

TEST_F(ScanEngine, AnUnpairedSurrogateNameIsListedButNeverRecyclable) {
    const std::wstring name = testing::name_with_invalid_unicode("bad", ".bin").wstring();
    const HANDLE h = CreateFileW((root.wstring() + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    // The test is skipped only when this runtime cannot create such a name at all.
    if (h == INVALID_HANDLE_VALUE && testing::running_under_wine()) {
        GTEST_SKIP() << "Wine stores names as UTF-8 on the host and cannot create an unpaired surrogate";
    }
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, "12345", 5, &written, nullptr);
    CloseHandle(h);
    const auto report = scan(root);
    ASSERT_TRUE(report) << report.error();
    ASSERT_EQ(report->largest_files.size(), 1u);
    const FileEntry& entry = report->largest_files[0];
    EXPECT_EQ(path_text(entry.path.filename()), "bad\xEF\xBF\xBD.bin");
    EXPECT_TRUE(entry.identity);
    EXPECT_FALSE(entry.can_recycle);
}

TEST_F(ScanEngine, PathsLongerThanMaxPathWorkEndToEnd) {
    std::wstring path = canonical(root).wstring();
    ASSERT_TRUE(path.starts_with(L"\\\\?\\"));
    std::vector<std::wstring> folders;
    for (int i = 0; i < 16; ++i) {
        // Each level adds a backslash and 24 characters, so 16 levels add 400 characters beyond
        // MAX_PATH; the verbatim prefix lets the creation calls take them.
        path += L"\\" + std::wstring(24, static_cast<wchar_t>(L'a' + i));
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << GetLastError();
        folders.push_back(path);
    }
    const std::wstring file = path + L"\\deep.bin";
    write_file(file, "0123456789");
    ASSERT_GT(file.size(), 400u);

    const auto report = scan(root);
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->totals.files_scanned, 1u);
    ASSERT_EQ(report->largest_files.size(), 1u);
    EXPECT_EQ(report->largest_files[0].path.wstring(), file);
    EXPECT_TRUE(report->largest_files[0].identity);
    EXPECT_TRUE(report->largest_files[0].can_recycle);

    DeleteFileW(file.c_str());
    // Folders are removed deepest first, so each one is already empty.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryW(it->c_str());
}

TEST_F(ScanEngine, TheSystemFolderBelowTheRootIsSkippedWhole) {
    tree.file("root/Windows/System32/kernel.bin", 500);
    tree.file("root/Windows/Temp/old.log", 400);
    tree.file("root/Users/a/photo.jpg", 30);
    tree.file("root/Windows.old/kept.bin", 20);  // a sibling, not inside
    // SystemRoot is pointed at the Windows folder under the root, so it is skipped whole, Temp
    // included, as one entry.
    ScopedEnv system_root("SystemRoot", (root / "Windows").string());
    const auto report = scan(root);
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->totals.files_scanned, 2u);
    // Left are photo.jpg 30 and kept.bin 20, 50 bytes in two files.
    EXPECT_EQ(report->totals.logical_bytes, 50u);
    EXPECT_EQ(report->totals.skipped_entries, 1u);
}

TEST_F(ScanEngine, ADriveRootIsCanonicalWithItsVerbatimPrefix) {
    // Cancelled before the walk: the root is checked and resolved, nothing is read.
    CancelFlag cancel;
    cancel.set();
    const auto report = scan(L"C:\\", cancel);
    ASSERT_TRUE(report) << report.error();
    // A bare drive root is canonicalised to its verbatim form.
    EXPECT_EQ(report->root.wstring(), L"\\\\?\\C:\\");
    EXPECT_TRUE(report->cancelled);
}

TEST_F(ScanEngine, JunctionsInsideAreSkippedAndAJunctionAsRootIsRefused) {
    const fs::path target = tree.folder("target");
    tree.file("target/inside.bin", 9);
    tree.file("root/own.bin", 1);
    if (!testing::make_junction(root / "link", target)) {
        const DWORD error = GetLastError();
        if (error == ERROR_NOT_SUPPORTED && testing::running_under_wine()) {
            GTEST_SKIP() << "this Wine cannot set reparse points, so it has no junctions";
        }
        FAIL() << "cannot make a junction: error " << error;
    }
    const auto made = platform::read_entry_metadata(root / "link");
    ASSERT_TRUE(made) << made.error();
    EXPECT_TRUE(made->is_reparse_point());
    // The junction resolves to the target, so only its reparse mark tells them apart.
    EXPECT_EQ(canonical(root / "link"), canonical(target));

    const auto report = scan(root);
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->totals.files_scanned, 1u);
    // The junction is one skipped entry and inside.bin is not counted; only own.bin is.
    EXPECT_EQ(report->totals.skipped_entries, 1u);
    EXPECT_EQ(scan(root / "link").error(), "Choose an ordinary folder or drive, not a link or junction.");
    // A trailing backslash, which would make the system follow the junction, is refused with the
    // same text.
    EXPECT_EQ(scan((root / "link").wstring() + L"\\").error(), "Choose an ordinary folder or drive, not a link or junction.");
}

#endif

}  // namespace
}  // namespace tidewell
