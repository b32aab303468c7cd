#include "scanner/duplicate_finder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "scanner/duplicate_candidates.hpp"
#include "scanner/scan_engine.hpp"
#include "support/fixture.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

constexpr std::uint64_t MiB = 1ULL << 20;

std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

ScanReport successful_scan(const fs::path& root) {
    auto [sender, receiver] = make_channel<ScanMessage>();
    auto report = scan_folder(root, CancelFlag{}, sender);
    EXPECT_TRUE(report.has_value());
    return std::move(*report);
}

// A group as sorted copies, each its sorted links: order-free comparison.
// Paths are kept from the fixture's own folder on, so that the scan's
// canonical spelling (a verbatim prefix on Windows) does not matter.
using Shape = std::vector<std::vector<std::vector<std::string>>>;

std::string from_fixture(const fs::path& path) {
    const std::string text = path.generic_string();
    const std::size_t at = text.find("tidewell-test-");
    return at == std::string::npos ? text : text.substr(at);
}

Shape shape_of(const DuplicateSearch& search) {
    Shape shape;
    for (const DuplicateGroup& group : search.groups) {
        std::vector<std::vector<std::string>> copies;
        for (const DuplicateCopy& copy : group.copies) {
            std::vector<std::string> links;
            for (const CompactPath& p : copy.paths) links.push_back(from_fixture(p.path()));
            std::sort(links.begin(), links.end());
            copies.push_back(std::move(links));
        }
        std::sort(copies.begin(), copies.end());
        shape.push_back(std::move(copies));
    }
    std::sort(shape.begin(), shape.end());
    return shape;
}

// The groups computed independently: every regular file of at least
// `floor` bytes read whole, grouped by its bytes, links of one file one copy.
Shape reference_shape(const fs::path& root, std::uint64_t floor) {
    std::map<std::string, std::vector<fs::path>> by_content;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_symlink() || !entry.is_regular_file() || entry.file_size() < floor || entry.file_size() == 0) continue;
        by_content[testing::read_all(entry.path())].push_back(fs::canonical(entry.path()));
    }
    Shape shape;
    for (const auto& [content, paths] : by_content) {
        std::vector<std::vector<std::string>> copies;
        std::vector<bool> taken(paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (taken[i]) continue;
            std::vector<std::string> links{from_fixture(paths[i])};
            for (std::size_t j = i + 1; j < paths.size(); ++j) {
                if (!taken[j] && fs::equivalent(paths[i], paths[j])) {
                    taken[j] = true;
                    links.push_back(from_fixture(paths[j]));
                }
            }
            std::sort(links.begin(), links.end());
            copies.push_back(std::move(links));
        }
        if (copies.size() < 2) continue;
        std::sort(copies.begin(), copies.end());
        shape.push_back(std::move(copies));
    }
    std::sort(shape.begin(), shape.end());
    return shape;
}

class DuplicateFinder : public ::testing::Test {
protected:
    TempTree tree;
    fs::path root() const { return fs::canonical(tree.root()); }
};

TEST_F(DuplicateFinder, FindsExactlyTheIdenticalFilesAboveTheFloor) {
    const std::string a = random_bytes(MiB + 100, 1);
    write(tree / "photos/a.jpg", a);
    write(tree / "backup/photos/a.jpg", a);

    const std::string b = random_bytes(2 * MiB, 2);
    write(tree / "b1.iso", b);
    write(tree / "old/b2.iso", b);
    write(tree / "older/b3.iso", b);
    // A second name of b3 is the same copy, not a fourth one.
    fs::create_hard_link(tree / "older/b3.iso", tree / "older/b3-link.iso");

    // Same size as c, each differing from it in one byte: first, middle,
    // last. Head and tail samples agree for the middle one.
    const std::string c = random_bytes(MiB + 7, 3);
    write(tree / "c.bin", c);
    write(tree / "c-copy.bin", c);
    for (const std::size_t at : {std::size_t{0}, c.size() / 2, c.size() - 1}) {
        std::string other = c;
        other[at] = static_cast<char>(other[at] ^ 0x5a);
        write(tree / ("c-differs-at-" + std::to_string(at) + ".bin"), other);
    }

    // Just under the floor never groups; exactly the floor does.
    const std::string under = random_bytes(MiB - 1, 4);
    write(tree / "under1", under);
    write(tree / "under2", under);
    const std::string exact = random_bytes(MiB, 5);
    write(tree / "exact1", exact);
    write(tree / "exact2", exact);

    // Sparse files of equal (empty) content are identical; empty files never group.
    tree.file("sparse1.img", 3 * MiB);
    tree.file("sparse2.img", 3 * MiB);
    tree.file("empty1", 0);
    tree.file("empty2", 0);
#ifndef _WIN32
    fs::create_symlink(tree / "b1.iso", tree / "link-to-b1.iso");
#endif

    const ScanReport report = successful_scan(root());
    ASSERT_TRUE(report.duplicate_candidates);
    const DuplicateSearch search = find_duplicates(*report.duplicate_candidates, {}, CancelFlag{});

    EXPECT_EQ(shape_of(search), reference_shape(root(), DUPLICATE_FLOOR));
    EXPECT_EQ(search.groups.size(), 5u);  // a, b, c, exact, sparse
    EXPECT_EQ(search.files_unreadable, 0u);
    // The most reclaimable first: b keeps one of three 2 MiB copies.
    ASSERT_FALSE(search.groups.empty());
    EXPECT_EQ(search.groups.front().bytes, 2 * MiB);
    EXPECT_EQ(search.groups.front().copies.size(), 3u);
    std::uint64_t sum = 0;
    for (const auto& g : search.groups) sum += g.reclaimable_bytes;
    EXPECT_EQ(search.reclaimable_bytes, sum);
}

TEST_F(DuplicateFinder, LargeGroupsAreSplitByContentAndStillProved) {
    // More copies than are read side by side, with two odd ones that share
    // the copies' first and last bytes, and a pair of them alike.
    const std::string same = random_bytes(MiB, 6);
    for (int i = 0; i < 20; ++i) write(tree / ("many/copy" + std::to_string(i)), same);
    std::string odd = same;
    odd[MiB / 2] = static_cast<char>(odd[MiB / 2] ^ 1);
    write(tree / "many/odd1", odd);
    write(tree / "many/odd2", odd);
    std::string lone = same;
    lone[MiB / 3] = static_cast<char>(lone[MiB / 3] ^ 1);
    write(tree / "many/lone", lone);

    const ScanReport report = successful_scan(root());
    const DuplicateSearch search = find_duplicates(*report.duplicate_candidates, {}, CancelFlag{});
    EXPECT_EQ(shape_of(search), reference_shape(root(), DUPLICATE_FLOOR));
    ASSERT_EQ(search.groups.size(), 2u);
    EXPECT_EQ(search.groups[0].copies.size(), 20u);
    EXPECT_EQ(search.groups[0].reclaimable_bytes, 19 * MiB);
}

TEST_F(DuplicateFinder, AFileChangedSinceTheScanIsNeverGrouped) {
    const std::string bytes = random_bytes(MiB, 7);
    write(tree / "one", bytes);
    write(tree / "two", bytes);
    write(tree / "three", bytes);
    const ScanReport report = successful_scan(root());

    // Rewritten in place with other bytes of the same size: its time moves.
    std::string other = bytes;
    other[10] = static_cast<char>(other[10] ^ 1);
    write(tree / "three", other);
    // Replaced by an identical file: another inode, so not the file listed.
    fs::remove(tree / "two");
    write(tree / "two", bytes);

    const DuplicateSearch search = find_duplicates(*report.duplicate_candidates, {}, CancelFlag{});
    EXPECT_TRUE(search.groups.empty());
    EXPECT_GE(search.files_unreadable, 1u);
}

// Where the listing gives no link counts (Windows), they are read for the
// copies of a group.
TEST_F(DuplicateFinder, ACopyWithLinksOutsideTheScanFreesNothing) {
    const std::string bytes = random_bytes(MiB, 10);
    write(tree / "scanned/kept-elsewhere.bin", bytes);
    fs::create_directories(tree / "outside");
    fs::create_hard_link(tree / "scanned/kept-elsewhere.bin", tree / "outside/link.bin");
    write(tree / "scanned/plain.bin", bytes);
    const ScanReport report = successful_scan(fs::canonical(tree / "scanned"));
    const DuplicateSearch search = find_duplicates(*report.duplicate_candidates, {}, CancelFlag{});
    ASSERT_EQ(search.groups.size(), 1u);
    // Keeping the linked copy and moving the plain one frees its blocks;
    // the other way round frees nothing.
    EXPECT_EQ(search.groups[0].reclaimable_bytes, search.groups[0].copies[1].allocated_bytes);
    EXPECT_GT(search.groups[0].reclaimable_bytes, 0u);
    EXPECT_EQ(search.groups[0].copies[0].links, 2u);
}

TEST_F(DuplicateFinder, AStoppedSearchReportsNoUnprovedGroup) {
    const std::string bytes = random_bytes(2 * MiB, 8);
    write(tree / "x1", bytes);
    write(tree / "x2", bytes);
    const ScanReport report = successful_scan(root());
    CancelFlag cancel;
    cancel.set();
    const DuplicateSearch search = find_duplicates(*report.duplicate_candidates, {}, cancel);
    EXPECT_TRUE(search.cancelled);
    EXPECT_TRUE(search.groups.empty());
}

TEST_F(DuplicateFinder, ProgressEndsAtWhatItPlannedToRead) {
    const std::string bytes = random_bytes(3 * MiB, 9);
    write(tree / "p1", bytes);
    write(tree / "p2", bytes);
    const ScanReport report = successful_scan(root());
    DuplicateProgress last;
    DuplicateSearchOptions options;
    options.progress = [&](const DuplicateProgress& p) { last = p; };
    const DuplicateSearch search = find_duplicates(*report.duplicate_candidates, options, CancelFlag{});
    ASSERT_EQ(search.groups.size(), 1u);
    EXPECT_GT(last.bytes_to_read, 6 * MiB);
    EXPECT_EQ(last.bytes_read, last.bytes_to_read);
}

TEST(DuplicateCandidates, RaisesTheFloorToStayInBoundsAndKeepsTheLargest) {
    DuplicateCandidates candidates(/*floor=*/10, /*max_files=*/3, /*max_text=*/1 << 20);
    const NativeString folder = fs::path("/data/").native();
    for (const std::uint64_t bytes : {10, 25, 12, 40, 80}) {
        candidates.add(folder + fs::path("f" + std::to_string(bytes)).native(),
                       DuplicateCandidate{.bytes = bytes, .identity = {}});
    }
    EXPECT_EQ(candidates.floor(), 20u);
    ASSERT_EQ(candidates.files().size(), 3u);
    std::set<std::string> names;
    for (const auto& c : candidates.files()) names.insert(candidates.path_of(c).filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"f25", "f40", "f80"}));
    EXPECT_EQ(candidates.path_of(candidates.files().front()).path(), fs::path("/data/f25"));
}

}  // namespace
}  // namespace tidewell
