// The folder listing on Windows: listed through the folder's handle, it must
// show every entry exactly as FindFirstFileExW does, and add what that does
// not give: the space on disk and the identity an open of the file reads.
// Where a system refuses the handle listing, the walk lists with
// FindFirstFileExW and says it knows no space on disk.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/paths.hpp"
#include "core/text.hpp"
#include "platform/directory_walker.hpp"
#include "platform/file_system.hpp"
#include "platform/win32/listing_seams.hpp"
#include "scanner/scan_engine.hpp"
#include "support/fixture.hpp"

namespace tidewell {
namespace {

using testing::TempTree;
namespace fs = std::filesystem;

struct ListedMetadata {
    std::uint32_t attributes = 0;
    std::uint64_t bytes = 0;
    FileTime modified = 0;
    bool operator==(const ListedMetadata&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ListedMetadata& s) {
    return out << "{attributes " << s.attributes << ", bytes " << s.bytes << ", modified " << s.modified << "}";
}

// What FindFirstFileExW shows of a folder, by name.
std::map<std::wstring, ListedMetadata> found_by_find_file(const std::wstring& folder) {
    std::map<std::wstring, ListedMetadata> out;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
    EXPECT_NE(find, INVALID_HANDLE_VALUE) << GetLastError();
    if (find == INVALID_HANDLE_VALUE) return out;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::uint64_t bytes = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        const FileTime modified =
            (static_cast<FileTime>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
        out[name] = ListedMetadata{data.dwFileAttributes, bytes, modified};
    } while (FindNextFileW(find, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    FindClose(find);
    return out;
}

struct Listed {
    platform::ListedEntry entry;
    std::wstring path;
};

// The whole listing of an open folder, by name.
std::map<std::wstring, Listed> read_listing(platform::FolderListing& listing, const std::wstring& folder) {
    std::map<std::wstring, Listed> out;
    for (;;) {
        platform::ListingBatch batch;
        const platform::ListingStatus status = listing.read_batch(batch);
        for (const platform::ListedEntry& e : batch.entries) {
            const std::wstring name(batch.name(e));
            EXPECT_TRUE(e.has_metadata) << native_text(name);
            EXPECT_FALSE(out.contains(name)) << native_text(name);
            out[name] = Listed{e, folder + L"\\" + name};
        }
        EXPECT_NE(status, platform::ListingStatus::failed);
        if (status != platform::ListingStatus::more) return out;
    }
}

std::map<std::wstring, ListedMetadata> as_seen(const std::map<std::wstring, Listed>& listed) {
    std::map<std::wstring, ListedMetadata> out;
    for (const auto& [name, l] : listed) {
        out[name] = ListedMetadata{l.entry.metadata.attributes, l.entry.metadata.bytes, l.entry.metadata.modified};
    }
    return out;
}

// Lists `folder` (open as `listing`) and every folder below it, each
// compared with FindFirstFileExW on the same folder; returns every entry
// met, by full path.
std::map<std::wstring, Listed> list_tree_checked(platform::FolderListing& listing, const std::wstring& folder) {
    std::map<std::wstring, Listed> listed = read_listing(listing, folder);
    EXPECT_EQ(as_seen(listed), found_by_find_file(folder)) << native_text(folder);
    std::map<std::wstring, Listed> all;
    for (const auto& [name, l] : listed) {
        all[l.path] = l;
        if (!l.entry.metadata.is_directory()) continue;
        auto child = listing.open_child(name, l.entry.key, l.path);
        EXPECT_TRUE(child) << native_text(l.path) << ": " << child.error();
        if (!child) continue;
        all.merge(list_tree_checked(*child, l.path));
    }
    return all;
}

std::map<std::wstring, Listed> list_tree(const fs::path& root) {
    auto opened = platform::ScanRoot::open(root);
    EXPECT_TRUE(opened) << opened.error();
    if (!opened) return {};
    const auto canonical = opened->canonical_path();
    EXPECT_TRUE(canonical) << canonical.error();
    auto listing = opened->open_listing(*canonical);
    EXPECT_TRUE(listing) << listing.error();
    if (!listing) return {};
    return list_tree_checked(*listing, canonical->native());
}

// The space on disk the file's own handle reports.
std::uint64_t allocation_of(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    FILE_STANDARD_INFO info{};
    EXPECT_TRUE(GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info));
    CloseHandle(file);
    return static_cast<std::uint64_t>(info.AllocationSize.QuadPart);
}

// A fixture with what the listing must carry over unchanged: names in other
// scripts, attributes, a hard link, a sparse file, a folder deeper than the
// old path limit, and enough files to take two listing reads (one holds about 500). Built
// once for the suite: no test changes it.
class HandleListing : public ::testing::Test {
protected:
    static inline std::unique_ptr<TempTree> tree;
    static inline fs::path root;

    static void SetUpTestSuite() {
        tree = std::make_unique<TempTree>();
        root = tree->folder("root");
        tree->file_with_text("root/plain.txt", "some text");
        tree->file_with_text(L"root/日本語の名前.txt", "name");
        tree->file_with_text(L"root/Ελληνικά και עברית.doc", "x");
        tree->file_with_text(L"root/emoji \U0001F642.txt", "smile");
        const fs::path flagged = tree->file_with_text("root/flagged.ini", "[x]");
        SetFileAttributesW(flagged.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
        tree->file_with_text("root/linked/one.bin", std::string(5000, 'l'));
        CreateHardLinkW((root / "linked/two.bin").c_str(), (root / "linked/one.bin").c_str(), nullptr);
        tree->file("root/sparse.img", 256u << 20);
        tree->file_with_text("root/cluster.raw", std::string(4096, 'c'));
        for (int i = 0; i < 600; ++i) tree->file("root/many/file-" + std::to_string(i) + ".dat", i % 3);
        // Past MAX_PATH: made through the verbatim prefix.
        std::wstring deep = L"\\\\?\\" + fs::absolute(root).wstring();
        for (int i = 0; i < 6; ++i) {
            deep += L"\\" + std::wstring(50, static_cast<wchar_t>(L'a' + i));
            CreateDirectoryW(deep.c_str(), nullptr);
        }
        const HANDLE file = CreateFileW((deep + L"\\deep.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, "deep", 4, &written, nullptr);
        CloseHandle(file);
    }

    static void TearDownTestSuite() {
        SetFileAttributesW((root / "flagged.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
        tree.reset();
    }

    void SetUp() override {
        // What the fixture must hold for the cases below to mean anything.
        ASSERT_EQ(GetFileAttributesW((root / "flagged.ini").c_str()) & FILE_ATTRIBUTE_HIDDEN,
                  static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
        ASSERT_TRUE(fs::exists(root / "linked/two.bin"));
    }

    void TearDown() override { platform::win32::set_handle_listing_refused(false); }

    static const Listed* named(const std::map<std::wstring, Listed>& all, std::wstring_view name) {
        for (const auto& [path, l] : all) {
            if (path.ends_with(std::wstring(L"\\") + std::wstring(name))) return &l;
        }
        return nullptr;
    }
};

TEST_F(HandleListing, ShowsWhatFindFirstFileShowsInEveryFolder) {
    const auto all = list_tree(root);
    // 9 + 600 files, the folders linked, many and six deep ones, deep.txt.
    EXPECT_EQ(all.size(), 9u + 600 + 2 + 6 + 1);
    const Listed* deep = named(all, L"deep.txt");
    ASSERT_NE(deep, nullptr);
    EXPECT_GT(deep->path.size(), static_cast<std::size_t>(MAX_PATH));
    EXPECT_EQ(deep->entry.metadata.bytes, 4u);
    EXPECT_NE(named(all, L"emoji \U0001F642.txt"), nullptr);
}

TEST_F(HandleListing, GivesTheIdentityAnOpenReadsAndTheSpaceOnDisk) {
    const auto all = list_tree(root);
    ASSERT_FALSE(all.empty());
    EXPECT_TRUE(platform::listing_reads_allocation());
    for (const auto& [path, l] : all) {
        SCOPED_TRACE(native_text(path));
        ASSERT_TRUE(l.entry.has_identity);
        const auto snapshot = platform::read_file_identity(fs::path(path));
        ASSERT_TRUE(snapshot) << snapshot.error();
        EXPECT_EQ(l.entry.identity, snapshot->identity);
        if (!l.entry.metadata.is_directory()) {
            EXPECT_EQ(l.entry.metadata.allocated_bytes, allocation_of(path));
        }
    }
    // Two links of one file are one identity; another file is another.
    EXPECT_EQ(named(all, L"one.bin")->entry.identity, named(all, L"two.bin")->entry.identity);
    EXPECT_NE(named(all, L"one.bin")->entry.identity, named(all, L"plain.txt")->entry.identity);
    // A sparse file holds far less than its size; a written one at least its bytes.
    const EntryMetadata& sparse = named(all, L"sparse.img")->entry.metadata;
    EXPECT_LT(sparse.allocated_bytes, sparse.bytes);
    EXPECT_GE(named(all, L"cluster.raw")->entry.metadata.allocated_bytes, 4096u);
    EXPECT_GT(named(all, L"plain.txt")->entry.metadata.allocated_bytes, 0u);
}

TEST_F(HandleListing, WhereTheSystemRefusesItFolderAreListedAsBeforeWithoutSpaceOnDisk) {
    platform::win32::set_handle_listing_refused(true);
    const auto all = list_tree(root);
    EXPECT_EQ(all.size(), 9u + 600 + 2 + 6 + 1);
    EXPECT_FALSE(platform::listing_reads_allocation());
    for (const auto& [path, l] : all) EXPECT_FALSE(l.entry.has_identity) << native_text(path);

    // The scan then reads identities by opening the files, and hides the on-disk figures.
    auto [sender, receiver] = make_channel<ScanMessage>();
    const auto report = scan_folder(root, CancelFlag{}, sender);
    ASSERT_TRUE(report) << report.error();
    EXPECT_FALSE(report->allocation_known);
    ASSERT_FALSE(report->largest_files.empty());
    for (const FileEntry& entry : report->largest_files) {
        ASSERT_TRUE(entry.identity) << path_text(entry.path);
        EXPECT_EQ(*entry.identity, platform::read_file_identity(entry.path.path())->identity) << path_text(entry.path);
    }
}

TEST_F(HandleListing, TheScanTakesIdentitiesFromTheListingAndLinkCountsForTheLists) {
    auto [sender, receiver] = make_channel<ScanMessage>();
    const auto report = scan_folder(root, CancelFlag{}, sender);
    ASSERT_TRUE(report) << report.error();
    EXPECT_TRUE(report->allocation_known);
    // Hard links cannot be told apart during the walk here, and the report says so.
    EXPECT_TRUE(report->links_may_count_twice);
    std::map<std::wstring, const FileEntry*> by_name;
    for (const FileEntry& entry : report->largest_files) {
        by_name[entry.path.path().filename().wstring()] = &entry;
        ASSERT_TRUE(entry.identity) << path_text(entry.path);
        EXPECT_EQ(*entry.identity, platform::read_file_identity(entry.path.path())->identity) << path_text(entry.path);
        EXPECT_EQ(entry.allocated_bytes, allocation_of(entry.path.native())) << path_text(entry.path);
    }
    EXPECT_EQ(by_name.at(L"one.bin")->links, 2u);
    EXPECT_EQ(by_name.at(L"two.bin")->links, 2u);
    EXPECT_EQ(by_name.at(L"plain.txt")->links, 1u);
    EXPECT_EQ(by_name.at(L"sparse.img")->bytes, 256u << 20);
    // Without link counts in the walk, each link counts on disk.
    EXPECT_EQ(report->totals.files_scanned, 9u + 600 + 1);
}

}  // namespace
}  // namespace tidewell
