/*
 * Tests the rules that decide which paths a scan skips (excluded) and which it never offers for
 * removal (protected), for both Windows and POSIX path syntax. Rules are built either from
 * explicit `platform::LocationRoots` or, through `is_excluded_location` and
 * `is_protected_location`, from the process environment. A replaced global `operator new` counts
 * every allocation in the binary, so one test can show that checking a path allocates nothing
 * however deep it is. The last test walks each path one component at a time and requires the
 * incremental checks to agree with the whole-path checks at every level.
 */
#include "scanner/location_rules.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "support/fixture.hpp"

// The replacements below pair malloc with free; the compiler cannot see that
// every operator new of this binary is one of them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// Counts the allocations of this test binary, so that a test can show what
// a call allocates.
namespace {
// Relaxed ordering is enough because a test only reads the count on its own thread before and
// after the calls it measures. Every global allocation in the process counts, including gtest's
// own, so the measured window must hold nothing but the calls under test.
std::atomic<long> allocations{0};
}  // namespace

// `malloc(0)` may return null, which would look like a failure and throw; asking for at least one
// byte makes a zero-size request succeed. The default array `operator new[]` forwards to this
// function, so array allocations are counted too.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// The nothrow form counts as well but reports failure as null instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
// Memory comes from `malloc`, so both the unsized and sized delete must hand it to `free`.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tidewell {
namespace {

// Passing `false` leaves out the "(x86)" folder, as on a system without one; the Protection test
// uses this to show that folder is protected only when it is listed.
platform::LocationRoots windows_roots(bool with_x86 = true) {
    platform::LocationRoots roots;
    roots.excluded_folders = {"C:\\WINDOWS"};
    roots.protected_folders = {"C:\\WINDOWS", "C:\\Program Files", "C:\\ProgramData"};
    if (with_x86) roots.protected_folders.push_back("C:\\Program Files (x86)");
    return roots;
}

// With `true` only the leading "\\?\" is dropped, so a UNC verbatim path keeps "unc" as its first
// component. With `false` the prefix stays but is still lower-cased and separated. An invalid byte
// such as 0xFF becomes the three-byte UTF-8 replacement character.
TEST(NormalizeLocation, LowerCasesSeparatesAndDropsTheVerbatimPrefix) {
    EXPECT_EQ(normalize_location("\\\\?\\C:/Windows/Temp", true, PathSyntax::windows), "c:\\windows\\temp");
    EXPECT_EQ(normalize_location("\\\\?\\C:/Windows", false, PathSyntax::windows), "\\\\?\\c:\\windows");
    EXPECT_EQ(normalize_location("\\\\?\\UNC\\Srv\\Share", true, PathSyntax::windows), "unc\\srv\\share");
    EXPECT_EQ(normalize_location("/Home/\xFF", true, PathSyntax::posix), "/home/\xEF\xBF\xBD");
}

// Matching is by whole component: "C:\WindowsApps" shares its first characters with "C:\Windows"
// but is not excluded. The volume folders are excluded by name on any drive and at any depth, yet
// a file whose name merely starts with one is not. The bare drive root is never excluded.
TEST(WindowsLocationRules, Exclusion) {
    const LocationRules rules(windows_roots(), PathSyntax::windows);
    struct Case {
        std::string_view path;
        bool excluded;
    };
    const Case cases[] = {
        {"C:\\Windows", true},
        {"c:/windows/System32", true},
        {"\\\\?\\C:\\WINDOWS\\Temp", true},
        {"C:\\WindowsApps", false},
        {"C:\\Users\\a", false},
        {"D:\\System Volume Information", true},
        {"E:\\$RECYCLE.BIN", true},
        {"\\\\?\\D:\\data\\system volume information", true},
        {"D:\\data\\System Volume Information.txt", false},
        {"\\\\?\\UNC\\srv\\c$\\windows", false},
        {"C:\\", false},
    };
    for (const Case& c : cases) EXPECT_EQ(rules.is_excluded(c.path), c.excluded) << c.path;
}

// Names such as ".git" protect at any depth, and files such as pagefile.sys only under their exact
// name, so "pagefile.sys.bak" is not protected. A folder whose name merely starts with "Program
// Files" is not protected either.
TEST(WindowsLocationRules, Protection) {
    const LocationRules rules(windows_roots(), PathSyntax::windows);
    struct Case {
        std::string_view path;
        bool protected_;
    };
    const Case cases[] = {
        {"C:\\Program Files\\App\\big.iso", true},
        {"\\\\?\\C:\\ProgramData\\x.log", true},
        {"D:\\src\\.git\\objects\\pack.pack", true},
        {"C:\\Recovery\\WindowsRE\\winre.wim", true},
        {"C:\\$WINDOWS.~BT\\Sources\\install.esd", true},
        {"C:\\pagefile.sys", true},
        {"D:\\hiberfil.sys", true},
        {"C:\\DumpStack.log.tmp", true},
        {"C:\\pagefile.sys.bak", false},
        {"C:\\Program Files (x86)\\old.exe", true},
        {"C:\\Program Filesystem\\x", false},
        {"C:\\Users\\a\\git\\x", false},
        {"C:\\Users\\a\\Downloads\\big.iso", false},
    };
    for (const Case& c : cases) EXPECT_EQ(rules.is_protected(c.path), c.protected_) << c.path;

    const LocationRules without_x86(windows_roots(false), PathSyntax::windows);
    EXPECT_FALSE(without_x86.is_protected(std::string_view("C:\\Program Files (x86)\\old.exe")));
    EXPECT_TRUE(without_x86.is_protected(std::string_view("C:\\Program Files\\new.exe")));
}

// Lower-casing reaches beyond ASCII: a root listed as "ÄRGER" matches a path written "ärger".
// Component boundaries still hold, so "ärgerlich" does not match.
TEST(WindowsLocationRules, NonAsciiTextTakesTheExactPath) {
    platform::LocationRoots roots = windows_roots();
    roots.protected_folders.push_back("D:\\\xC3\x84RGER");  // Ä
    const LocationRules rules(roots, PathSyntax::windows);
    EXPECT_TRUE(rules.is_protected(std::string_view("d:\\\xC3\xA4rger\\x.txt")));
    EXPECT_FALSE(rules.is_protected(std::string_view("d:\\\xC3\xA4rgerlich\\x.txt")));
    // A dotted capital I lower-cases to two characters and so never equals "recovery".
    EXPECT_FALSE(rules.is_protected(std::string_view("C:\\REC\xC4\xB0OVERY\\x")));
    EXPECT_FALSE(rules.is_excluded(std::string_view("D:\\$RECYCLE.B\xC4\xB0N")));
    EXPECT_TRUE(rules.is_excluded(std::string_view("D:\\$RECYCLE.BIN")));
}

#ifdef _WIN32
// The free functions take their roots from SystemRoot, ProgramFiles and ProgramFiles(x86). With
// the x86 variable unset its folder is unprotected; setting it later within the same test protects
// it, so the variables are read on each call.
TEST(WindowsLocationRules, FollowTheRealEnvironment) {
    testing::ScopedEnv system_root("SystemRoot", "C:\\WINDOWS");
    testing::ScopedEnv x86("ProgramFiles(x86)", std::nullopt);
    testing::ScopedEnv program_files("ProgramFiles", "C:\\Program Files");
    EXPECT_TRUE(is_excluded_location(L"\\\\?\\C:\\Windows\\Temp"));
    EXPECT_TRUE(is_excluded_location(L"c:/windows/System32"));
    EXPECT_FALSE(is_excluded_location(L"C:\\WindowsApps"));
    EXPECT_TRUE(is_protected_location(L"\\\\?\\C:\\Program Files\\App\\big.iso"));
    EXPECT_FALSE(is_protected_location(L"C:\\Program Files (x86)\\old.exe"));
    testing::ScopedEnv set_x86("ProgramFiles(x86)", "C:\\Program Files (x86)");
    EXPECT_TRUE(is_protected_location(L"C:\\Program Files (x86)\\old.exe"));
}
#else
// HOME is fixed and XDG_DATA_HOME unset, so the user's trash is expected under
// HOME/.local/share/Trash.
TEST(PosixLocationRules, SystemFoldersAndTrash) {
    testing::ScopedEnv home("HOME", "/home/ann");
    testing::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    // The per-user trash on a removable volume is named by the real uid, so the expected path is
    // built at run time.
    const std::string own_trash = "/media/usb/.Trash-" + std::to_string(::getuid());
    struct Case {
        std::string path;
        bool excluded;
        bool protected_;
    };
    const Case cases[] = {
        {"/proc", true, true},
        {"/proc/1/status", true, true},
        {"/processes/x", false, false},
        {"/run/user/1000", true, true},
        {"/home/ann/.local/share/Trash", true, true},
        {"/home/ann/.local/share/Trashy", false, false},
        {own_trash, true, true},
        {"/media/usb/.Trash", true, true},
        // Another user's Trash is not listed either, and never recycled from.
        {"/media/usb/.Trash-4242", true, true},
        {"/media/usb/.Trash-4242/files/x", false, true},
        {"/home/bob/.local/share/Trash", true, false},
        {"/home/bob/.local/share/Trash/files/x", false, true},
        {"/home/bob/share/Trash", false, false},
        {"/media/usb/$RECYCLE.BIN", true, true},
        {"/usr/bin/ls", false, true},
        {"/usr2/x", false, false},
        {"/var/lib/dpkg/status", false, true},
        {"/var/log/syslog", false, false},
        {"/home/ann/src/.git/config", false, true},
        {"/home/ann/PAGEFILE.SYS", false, true},
        {"/home/ann/\xFFpagefile.sys", false, false},
        {"/home/ann/\xFF/pagefile.sys", false, true},
        {"/home/ann/video.mkv", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_excluded_location(c.path), c.excluded) << c.path;
        EXPECT_EQ(is_protected_location(c.path), c.protected_) << c.path;
    }
}

// Changing XDG_DATA_HOME between calls moves the trash that is excluded, so no value may be cached
// from an earlier call.
TEST(PosixLocationRules, EnvironmentIsReadOnEveryCall) {
    testing::ScopedEnv data("XDG_DATA_HOME", "/srv/data");
    EXPECT_TRUE(is_excluded_location("/srv/data/Trash/files/x"));
    testing::ScopedEnv moved("XDG_DATA_HOME", "/srv/other");
    EXPECT_FALSE(is_excluded_location("/srv/data/Trash/files/x"));
    EXPECT_TRUE(is_excluded_location("/srv/other/Trash"));
}
#endif

// The scan checks every kept file: a path a thousand folders deep must cost
// what a shallow one does, not an allocation per folder.
TEST(LocationRules, ProtectionAllocatesNothingPerFolder) {
    // The path is fully built before the count is read, so its own allocations are not measured.
    // Names cycle through Folder0 to Folder9, giving a thousand components. Both calls must find
    // no rule, so a depth of 2 and a depth of 1000 are compared on paths that match nothing.
    const auto allocations_for = [](const LocationRules& rules, PathSyntax syntax, int depth) {
        const std::string sep = syntax == PathSyntax::windows ? "\\" : "/";
        std::string path = syntax == PathSyntax::windows ? "C:" : "";
        for (int i = 0; i < depth; ++i) path += sep + "Folder" + std::to_string(i % 10);
        path += sep + "file.bin";
        const long before = allocations.load();
        const bool is_protected = rules.is_protected(std::string_view(path));
        const bool is_excluded = rules.is_excluded(std::string_view(path));
        EXPECT_FALSE(is_protected || is_excluded) << path.substr(0, 40);
        return allocations.load() - before;
    };
    const LocationRules windows(windows_roots(), PathSyntax::windows);
    platform::LocationRoots posix_roots;
    posix_roots.excluded_folders = {"/proc"};
    posix_roots.protected_folders = {"/usr", "/etc"};
    posix_roots.excluded_names = {".Trash"};
    const LocationRules posix(posix_roots, PathSyntax::posix);
    // Each rule set is checked with paths in its own syntax, so the posix set sees "/" separators
    // and no drive letter.
    for (const auto& [rules, syntax] : {std::pair{&windows, PathSyntax::windows}, std::pair{&posix, PathSyntax::posix}}) {
        EXPECT_EQ(allocations_for(*rules, syntax, 2), 0);
        EXPECT_EQ(allocations_for(*rules, syntax, 1000), 0);
    }
}

// The scan tests a folder's part one name at a time as it goes down, an
// entry of an entered folder without the folder tests above it, and a file
// with its folder's verdict on the protected folders: all must agree with
// the tests of the whole path at every level a walk reaches.
TEST(LocationRules, StepByStepTestsAgreeWithWholePathTests) {
    platform::LocationRoots posix_roots;
    posix_roots.excluded_folders = {"/proc", "/run/user"};
    posix_roots.protected_folders = {"/usr"};
    posix_roots.protected_name_prefixes = {".trash-"};
    posix_roots.protected_name_runs = {{".local", "share", "trash"}};
    // Excluded and protected name rules are made identical, so a trash run or prefix must be found
    // the same way by both kinds of check.
    posix_roots.excluded_name_prefixes = posix_roots.protected_name_prefixes;
    posix_roots.excluded_name_runs = posix_roots.protected_name_runs;
    const LocationRules posix(posix_roots, PathSyntax::posix);
    const LocationRules windows(windows_roots(), PathSyntax::windows);
    struct Case {
        const LocationRules* rules;
        PathSyntax syntax;
        std::string path;
    };
    const Case cases[] = {
        {&posix, PathSyntax::posix, "/home/ann/.local/share/Trash/files/x"},
        {&posix, PathSyntax::posix, "/home/ann/.local/.local/share/trash/y"},
        {&posix, PathSyntax::posix, "/home/ann/.local/share/x/trash/z"},
        {&posix, PathSyntax::posix, "/home/ann/share/Trash/x"},
        {&posix, PathSyntax::posix, "/media/usb/.Trash-1000/f"},
        {&posix, PathSyntax::posix, "/proc/1/status"},
        {&posix, PathSyntax::posix, "/run/user/1000/x"},
        {&posix, PathSyntax::posix, "/run/users/x"},
        {&posix, PathSyntax::posix, "/usr/bin/ls"},
        {&posix, PathSyntax::posix, "/home/ann/src/.git/objects/p"},
        {&posix, PathSyntax::posix, "/home/ann/\xFF/.git/x"},
        {&windows, PathSyntax::windows, "C:\\Windows\\System32\\x.dll"},
        {&windows, PathSyntax::windows, "c:/windows/x"},
        {&windows, PathSyntax::windows, "C:\\WindowsApps\\x"},
        {&windows, PathSyntax::windows, "\\\\?\\C:\\Program Files\\x\\y"},
        {&windows, PathSyntax::windows, "D:\\data\\System Volume Information\\f"},
        {&windows, PathSyntax::windows, "C:\\Users\\a\\$Recycle.Bin\\S-1\\f"},
        {&windows, PathSyntax::windows, "C:\\Users\\\xC3\x89ric\\RECOVERY\\f"},
        {&posix, PathSyntax::posix, "/home/ann/PAGEFILE.SYS"},
        {&posix, PathSyntax::posix, "/home/ann/pagefile.sys.old/hiberfil.sys"},
        {&posix, PathSyntax::posix, "/usr"},
        {&posix, PathSyntax::posix, "/usr2/usr/x"},
        {&posix, PathSyntax::posix, "/us/r"},
        {&posix, PathSyntax::posix, "/home/ann/.trash-1000x"},
        {&posix, PathSyntax::posix, "/home/caf\xC3\xA9/.GIT"},
        {&windows, PathSyntax::windows, "C:\\ProgramData"},
        {&windows, PathSyntax::windows, "C:\\Program Files (x86)\\a"},
        {&windows, PathSyntax::windows, "D:\\Program Files"},
        {&windows, PathSyntax::windows, "C:\\Users\\a\\DumpStack.log.tmp"},
        {&windows, PathSyntax::windows, "C:\\Users\\\xC3\x89ric\\swapfile.sys"},
    };
    for (const Case& c : cases) {
        const LocationRules& rules = *c.rules;
        const std::string_view path = c.path;
        // Where each component ends: the first one ends the walk's root.
        std::vector<std::size_t> ends;
        // End offsets are computed by pointer subtraction, which relies on each component's text
        // being a view into `path` itself.
        ComponentCursor<char> cursor(path, c.syntax);
        while (const auto component = cursor.next()) {
            ends.push_back(static_cast<std::size_t>(component->text.data() + component->text.size() - path.data()));
        }
        ASSERT_FALSE(ends.empty()) << c.path;
        const std::string_view root = path.substr(0, ends[0]);
        bool folder_protected = rules.protects_folder_part(root);
        bool folder_under_protected = false;
        bool excluded = rules.is_excluded(root);
        // The loop stops at the first excluded entry, since a walk does not descend into an
        // excluded folder.
        for (std::size_t k = 1; k < ends.size() && !excluded; ++k) {
            const std::string_view entry = path.substr(0, ends[k]);
            // Once any parent prefix is under a protected folder, every deeper entry stays so; the
            // parent's verdict is carried down instead of being recomputed from the whole path.
            folder_under_protected = folder_under_protected || rules.under_protected_folder(path.substr(0, ends[k - 1]));
            // Checking a file with only its name and the carried parent verdict must give the same
            // answer as the whole-path check.
            EXPECT_EQ(rules.protects_file_in(entry, final_name(entry, c.syntax), folder_under_protected),
                      rules.protects_file(entry))
                << entry;
            EXPECT_EQ(rules.excludes_entry_of_entered_folder(entry, final_name(entry, c.syntax)), rules.is_excluded(entry))
                << entry;
            excluded = rules.is_excluded(entry);
            // Protection of the folder part accumulates one last name at a time. The accumulated
            // result must equal testing the whole prefix, for example across "/usr2/usr/x", where
            // a later "usr" component protects nothing.
            folder_protected = folder_protected || rules.protects_last_folder_name(entry);
            EXPECT_EQ(folder_protected, rules.protects_folder_part(entry)) << entry;
        }
    }
}

}  // namespace
}  // namespace tidewell
