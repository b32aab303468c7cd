// The shell recycle path on Windows, driven through our real progress sink
// by a scripted file operation, and the HRESULT texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include "cleanup/cleanup_fixture.hpp"
#include "cleanup/recycle_files.hpp"
#include "platform/recycle_checks.hpp"
#include "platform/win32/recycle_com.hpp"

namespace tidewell {
namespace {

using testing::entry_for;
using testing::FakeFileOperation;
using testing::FakeScript;
using testing::read_all;
using testing::ScannedTree;
using testing::TestBin;
namespace fs = std::filesystem;

constexpr const char* CHANGED = "File changed since scanning. Scan again before recycling.";

struct ShellCase {
    const char* name;
    std::function<void(FakeScript&, const ScannedTree&)> script;
    std::string reason;      // empty: moved
    bool ends_with = false;  // the description is the system's own
    bool stays_in_place = true;
    friend void PrintTo(const ShellCase& c, std::ostream* out) { *out << c.name; }
};

class ShellCases : public ::testing::TestWithParam<ShellCase> {};

TEST_P(ShellCases, FollowTheShellsReport) {
    ScannedTree tree;
    TestBin bin(tree);
    const fs::path file = tree.file_with_text("data/f.txt", "precious");
    tree.file_with_text("data/other.txt", "another file");
    const FileEntry entry = entry_for(file);
    GetParam().script(FakeFileOperation::script(), tree);

    const RecycleOutcome outcome = recycle_files(tree.at("data"), {entry});

    EXPECT_EQ(FakeFileOperation::record().operation_flags, 0x20186614u);
    const std::string& reason = GetParam().reason;
    if (reason.empty()) {
        EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front().reason;
        EXPECT_EQ(outcome.moved, std::vector<fs::path>{entry.path});
        EXPECT_EQ(read_all(bin.item("f.txt")), "precious");
        return;
    }
    EXPECT_TRUE(outcome.moved.empty());
    EXPECT_EQ(outcome.moved_bytes, 0u);
    ASSERT_EQ(outcome.failures.size(), 1u);
    if (GetParam().ends_with) {
        EXPECT_TRUE(outcome.failures[0].reason.ends_with(reason)) << outcome.failures[0].reason;
    } else {
        EXPECT_EQ(outcome.failures[0].reason, reason);
    }
    if (GetParam().stays_in_place) {
        EXPECT_TRUE(fs::exists(file));
        EXPECT_TRUE(bin.contents().empty());
    }
}

const ShellCase SHELL_CASES[] = {
    {"RecycledWithABinItem", [](FakeScript&, const ScannedTree&) {}, ""},
    {"NotRecyclingIsVetoed", [](FakeScript& s, const ScannedTree&) { s.transfer_flags = 0; },
     "Windows is not attempting to recycle this file. (0x80004004)"},
    {"VetoReportedAsAbort",
     [](FakeScript& s, const ScannedTree&) {
         s.transfer_flags = 0;
         s.veto_fails_operation = false;
     },
     "Windows cancelled recycling. The file may be in use or recycling may be unavailable."},
    {"ChangedBeforeTheShellActs",
     [](FakeScript& s, const ScannedTree& tree) {
         s.before_pre_delete = [&tree] { std::ofstream(tree.at("data/f.txt"), std::ios::app) << "!"; };
     },
     std::string(CHANGED) + " (0x80004004)"},
    {"ShellItemForAnotherFile",
     [](FakeScript& s, const ScannedTree& tree) { s.other_item = tree.at("data/other.txt"); },
     "Windows resolved a different file path. Scan again. (0x80004004)"},
    {"NoItemForThePreDeleteCheck", [](FakeScript& s, const ScannedTree&) { s.null_item = true; }, "0x80004003",
     true},
    {"ConfirmedWithoutABinItem",
     [](FakeScript& s, const ScannedTree&) {
         s.move_into_bin = false;
         s.post = FakeScript::Post::without_item;
     },
     "Windows did not return a Recycle Bin item; recycling could not be confirmed."},
    {"FailedWithADescription",
     [](FakeScript& s, const ScannedTree&) {
         s.move_into_bin = false;
         s.post = FakeScript::Post::failed;
         s.post_failure_description = L"The file is locked by another program.";
     },
     "The file is locked by another program. (0x80070005)"},
    {"FailedWithTheSystemsMessage",
     [](FakeScript& s, const ScannedTree&) {
         s.move_into_bin = false;
         s.post = FakeScript::Post::failed;
     },
     " (0x80070005)", true},
    {"NoPostDeleteReport",
     [](FakeScript& s, const ScannedTree&) {
         s.move_into_bin = false;
         s.post = FakeScript::Post::none;
     },
     "Windows did not confirm that the file reached the Recycle Bin."},
    {"OperationAborted",
     [](FakeScript& s, const ScannedTree&) {
         s.move_into_bin = false;
         s.report_aborted = true;
     },
     "Windows cancelled recycling. The file may be in use or recycling may be unavailable."},
    {"OperationFailed",
     [](FakeScript& s, const ScannedTree&) {
         s.move_into_bin = false;
         s.post = FakeScript::Post::none;
         s.perform_result = E_FAIL;
     },
     " (0x80004005)", true},
    {"OriginalPathStillThere",
     [](FakeScript& s, const ScannedTree&) {
         s.move_into_bin = false;
         s.item_for_original = true;
     },
     "Windows did not remove the original file."},
};

INSTANTIATE_TEST_SUITE_P(Shell, ShellCases, ::testing::ValuesIn(SHELL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Shell, EachFileGetsItsOwnOperation) {
    ScannedTree tree;
    TestBin bin(tree);
    const std::vector<FileEntry> entries = {entry_for(tree.file("data/a", 1)), entry_for(tree.file("data/b", 2))};
    const RecycleOutcome outcome = recycle_files(tree.at("data"), entries);
    EXPECT_EQ(outcome.moved.size(), 2u);
    EXPECT_EQ(FakeFileOperation::record().operations, 2);
}

TEST(Shell, WinesOwnFileOperationLeavesTheFileWithItsError) {
    if (!testing::running_under_wine()) GTEST_SKIP() << "this would use the real Recycle Bin";
    ScannedTree tree;
    const FileEntry entry = entry_for(tree.file_with_text("data/f.txt", "stays"));
    platform::win32::set_file_operation_factory(nullptr);
    const RecycleOutcome outcome = recycle_files(tree.at("data"), {entry});
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_TRUE(outcome.failures[0].reason.ends_with("(0x80004001)")) << outcome.failures[0].reason;
    EXPECT_EQ(read_all(entry.path), "stays");
}

TEST(ShellErrorText, DescriptionSystemMessageOrCodeAlone) {
    const auto described = platform::win32::originate_error(E_ABORT, "Because.");
    EXPECT_EQ(platform::win32::error_text(E_ABORT, described.info.get()), "Because. (0x80004004)");
    const std::string system = platform::win32::error_text(E_ACCESSDENIED, nullptr);
    EXPECT_TRUE(system.ends_with(" (0x80070005)")) << system;
    EXPECT_GT(system.size(), std::string(" (0x80070005)").size());
    EXPECT_EQ(system.find('\n'), std::string::npos);
    EXPECT_EQ(platform::win32::error_text(static_cast<HRESULT>(0x20001234), nullptr), "0x20001234");
}

TEST(ShellErrorText, TakesTheDescriptionAttachedToTheThread) {
    platform::win32::raise(platform::win32::originate_error(E_ABORT, "Carried through."));
    EXPECT_EQ(platform::win32::hresult_text(E_ABORT), "Carried through. (0x80004004)");
    // Taken once: the next text has only the system's message.
    EXPECT_NE(platform::win32::hresult_text(E_ABORT), "Carried through. (0x80004004)");
}

TEST(LocalDrive, OnlyDriveLetterPathsAreLocal) {
    const std::pair<const wchar_t*, bool> cases[] = {
        {L"\\\\?\\C:\\data\\f.txt", true},       {L"D:\\f.txt", true},
        {L"\\\\?\\UNC\\server\\share\\f", false}, {L"\\\\server\\share\\f", false},
        {L"\\\\?\\Volume{1234}\\f", false},      {L"\\\\.\\C:\\f", false},
    };
    for (const auto& [path, local] : cases) {
        const auto result = platform::is_on_local_drive(fs::path(path));
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, local) << fs::path(path).string();
    }
}

}  // namespace
}  // namespace tidewell
