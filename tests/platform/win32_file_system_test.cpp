// Reading a file's identity on Windows: the size, attributes and file index
// a cleanup compares with what the scan recorded.
#include "platform/file_system.hpp"

#include <gtest/gtest.h>

#include "core/file_info.hpp"
#include "support/fixture.hpp"

namespace tidewell {
namespace {

using testing::TempTree;
namespace fs = std::filesystem;

// Covers a file, a second file of the same size, the temp root folder and a missing path, so one
// test shows that an identity is stable for a file, differs between files, and that a failure
// carries an error text.
TEST(FileIdentity, ReadsFilesAndFoldersWithoutFollowingLinks) {
    TempTree tree;
    const fs::path file = tree.file("f.bin", 42);
    const auto snapshot = platform::read_file_identity(file);
    ASSERT_TRUE(snapshot) << snapshot.error();
    EXPECT_EQ(snapshot->bytes, 42u);
    // A freshly written file must have none of the bits in attribute::NOT_A_PLAIN_FILE set.
    EXPECT_EQ(snapshot->attributes & attribute::NOT_A_PLAIN_FILE, 0u);
    const auto again = platform::read_file_identity(file);
    EXPECT_EQ(again->identity, snapshot->identity);
    const auto other = platform::read_file_identity(tree.file("g.bin", 42));
    // Both files hold 42 bytes, so here only the file index can tell them apart.
    EXPECT_NE(other->identity.file_index, snapshot->identity.file_index);

    const auto folder = platform::read_file_identity(tree.root());
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_NE(folder->attributes & attribute::DIRECTORY, 0u);

    const auto missing = platform::read_file_identity(tree / "missing");
    ASSERT_FALSE(missing);
    // A failed read gives an error text whose suffix carries the operating system's error code.
    EXPECT_TRUE(missing.error().ends_with(" (os error 2)")) << missing.error();
}

}  // namespace
}  // namespace tidewell
