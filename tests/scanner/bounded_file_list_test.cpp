#include "scanner/bounded_file_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace tidewell {
namespace {

FileEntry entry(std::uint64_t bytes, const std::string& path) {
    FileEntry e;
    e.bytes = bytes;
    e.path = path;
    return e;
}

TEST(BoundedFileList, KeepsTheFirstOfEqualSizesAndAdmitsOnlyStrictlyLarger) {
    BoundedFileList list(3);
    list.insert(entry(5, "/c"));
    list.insert(entry(5, "/a"));
    list.insert(entry(5, "/b"));
    EXPECT_FALSE(list.admits(5));
    list.insert(entry(5, "/d"));  // tied with the cut-off: discarded
    EXPECT_TRUE(list.admits(6));
    list.insert(entry(6, "/e"));  // evicts the smallest path among the 5s
    const auto sorted = list.take_sorted();
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].path, "/e");
    std::vector<std::string> rest = {sorted[1].path.string(), sorted[2].path.string()};
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"/b", "/c"}));
}

TEST(BoundedFileList, SortsLargestFirst) {
    BoundedFileList list(10);
    for (std::uint64_t b : {3, 9, 1, 7, 5}) list.insert(entry(b, "/f" + std::to_string(b)));
    const auto sorted = list.take_sorted();
    std::vector<std::uint64_t> sizes;
    for (const auto& e : sorted) sizes.push_back(e.bytes);
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{9, 7, 5, 3, 1}));
}

// Entries displaced from a full list leave their places to later ones: the
// list must still hold exactly the largest entries, each whole.
TEST(BoundedFileList, KeepsExactlyTheLargestThroughManyDisplacements) {
    constexpr std::size_t capacity = 7;
    BoundedFileList list(capacity);
    std::vector<FileEntry> all;
    std::uint64_t seed = 12345;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        FileEntry e = entry((seed >> 33) % 40, "/f" + std::to_string(i));
        e.modified = static_cast<FileTime>(i);
        all.push_back(e);
        list.insert(std::move(e));
    }
    // What a list that admits only strictly larger sizes keeps: of each
    // size, those met first, and of the cut-off size, the largest by order.
    std::vector<FileEntry> expected;
    for (const FileEntry& e : all) {
        if (expected.size() < capacity) {
            expected.push_back(e);
            continue;
        }
        const auto smallest = std::min_element(expected.begin(), expected.end(), entry_less);
        if (e.bytes > smallest->bytes) *smallest = e;
    }
    const auto kept = list.take_sorted();
    ASSERT_EQ(kept.size(), capacity);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end(), [](const FileEntry& a, const FileEntry& b) { return a.bytes > b.bytes; }));
    const auto key = [](const FileEntry& e) { return std::make_tuple(e.bytes, e.path.string(), *e.modified); };
    std::vector<std::tuple<std::uint64_t, std::string, FileTime>> got, want;
    for (const auto& e : kept) got.push_back(key(e));
    for (const auto& e : expected) want.push_back(key(e));
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST(EntryOrder, BreaksTiesByPathThenTimeThenIdentity) {
    FileEntry a = entry(1, "/x/a/b"), b = entry(1, "/x/a-b");
    EXPECT_TRUE(entry_less(a, b));  // component order, not text order
    FileEntry c = entry(1, "/same"), d = entry(1, "/same");
    d.modified = 5;
    EXPECT_TRUE(entry_less(c, d));  // absent time first
    c.modified = 5;
    d.identity = FileIdentity{1, 2, 0, std::nullopt};
    EXPECT_TRUE(entry_less(c, d));
    EXPECT_FALSE(entry_less(d, c));
}

}  // namespace
}  // namespace tidewell
