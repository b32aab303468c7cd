#include "cleanup/freed_space.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tidewell {
namespace {

FileEntry link_of(const char* path, std::uint64_t index, std::uint32_t links, std::uint64_t allocated) {
    FileEntry entry;
    entry.path = std::filesystem::path(path);
    entry.identity = FileIdentity{7, index, 0, std::nullopt};
    entry.bytes = allocated + 1;  // the logical size never decides what is freed
    entry.allocated_bytes = allocated;
    entry.links = links;
    entry.can_recycle = true;
    return entry;
}

TEST(FreedSpace, AFileFreesItsSpaceOnlyWhenEveryLinkOfItGoes) {
    const FileEntry a1 = link_of("/d/a1", 1, 3, 3000);
    const FileEntry a2 = link_of("/d/x/a2", 1, 3, 3000);
    const FileEntry a3 = link_of("/d/y/a3", 1, 3, 3000);
    const FileEntry single = link_of("/d/b", 2, 1, 500);
    const FileEntry unknown_links = link_of("/d/u", 3, 0, 40);
    const FileEntry c1 = link_of("/d/c1", 4, 2, 70000);
    const FileEntry c2 = link_of("/d/c2", 4, 2, 70000);
    struct Case {
        const char* name;
        std::vector<FileEntry> files;
        std::uint64_t freed;
        std::vector<bool> keeps_other_links;
    };
    const Case cases[] = {
        {"every link of a file", {a1, a2, a3, single}, 3000 + 500, {false, false, false, false}},
        {"some links of a file", {a1, single, a3}, 500, {true, false, true}},
        {"no link of a file", {single, unknown_links}, 540, {false, false}},
        {"one of two links each", {a1, c2}, 0, {true, true}},
        {"both links, one listed twice", {c1, c2, c1}, 70000, {false, false, false}},
        {"a path listed twice counts once", {single, single}, 500, {false, false}},
        {"nothing", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FreedSpace freed = freed_space(c.files);
        EXPECT_EQ(freed.bytes, c.freed);
        EXPECT_EQ(freed.keeps_other_links, c.keeps_other_links);
    }
}

}  // namespace
}  // namespace tidewell
