// The shell recycle path on Windows, driven through our real progress sink
// by a scripted file operation, and the HRESULT texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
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

using testing::CHANGED;

// One scripted shell run: the script sets up the fake file operation, and the other fields pick
// the outcome recycle_files must report, which is moved, failed, deleted for good or unconfirmed.
struct ShellCase {
    const char* name;
    std::function<void(FakeScript&, const ScannedTree&)> script;
    std::string reason;      // empty: moved
    bool ends_with = false;  // the description is the system's own
    // Read only on the failure branch, where the file must still exist and the test bin must stay
    // empty.
    bool stays_in_place = true;
    bool deleted = false;  // the shell deleted it for good instead
    bool unconfirmed = false;  // gone from its place without proof of where
    friend void PrintTo(const ShellCase& c, std::ostream* out) { *out << c.name; }
};

class ShellCases : public ::testing::TestWithParam<ShellCase> {};

// Each case makes two files but recycles only f.txt, whose content "precious" is 8 bytes long;
// that is the 8 expected in deleted_bytes and unconfirmed_bytes.
TEST_P(ShellCases, FollowTheShellsReport) {
    ScannedTree tree;
    TestBin bin(tree);
    const fs::path file = tree.file_with_text("data/f.txt", "precious");
    tree.file_with_text("data/other.txt", "another file");
    const FileEntry entry = entry_for(file);
    // The script must be set before recycle_files runs, because the fake operation follows it
    // during that call.
    GetParam().script(FakeFileOperation::script(), tree);

    const RecycleOutcome outcome = recycle_files(tree.at("data"), {entry});

    // Every case must give the shell the same operation flags, whatever its script changes.
    EXPECT_EQ(FakeFileOperation::record().operation_flags, 0x20186614u);
    const std::string& reason = GetParam().reason;
    // The branches are tried in order (deleted, then unconfirmed, then moved when the reason is
    // empty, then failed), and each returns early, so a case reaches only the first branch its
    // fields select.
    if (GetParam().deleted) {
        // The streamed reason is evaluated only when the expectation fails, that is when failures
        // is not empty.
        EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front().reason;
        EXPECT_TRUE(outcome.moved.empty());
        EXPECT_EQ(outcome.deleted, std::vector<fs::path>{entry.path});
        EXPECT_EQ(outcome.deleted_bytes, 8u);
        EXPECT_EQ(outcome.moved_bytes, 0u);
        return;
    }
    EXPECT_TRUE(outcome.deleted.empty());
    if (GetParam().unconfirmed) {
        EXPECT_TRUE(outcome.moved.empty());
        EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front().reason;
        ASSERT_EQ(outcome.unconfirmed.size(), 1u);
        EXPECT_EQ(outcome.unconfirmed_bytes, 8u);
        if (GetParam().ends_with) {
            // With ends_with set, the system's message before the code is not fixed, so only the
            // tail and the "No longer in its place: " prefix are checked.
            EXPECT_TRUE(outcome.unconfirmed[0].reason.ends_with(reason)) << outcome.unconfirmed[0].reason;
            EXPECT_TRUE(outcome.unconfirmed[0].reason.starts_with("No longer in its place: "));
        } else {
            EXPECT_EQ(outcome.unconfirmed[0].reason, reason);
        }
        return;
    }
    if (reason.empty()) {
        EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front().reason;
        EXPECT_EQ(outcome.moved, std::vector<fs::path>{entry.path});
        // The bin item still holds the original content, showing that the file itself was moved
        // and not copied or recreated.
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
    // Every failure case in the table keeps stays_in_place at its default of true, so these checks
    // run for all of them.
    if (GetParam().stays_in_place) {
        EXPECT_TRUE(fs::exists(file));
        EXPECT_TRUE(bin.contents().empty());
    }
}

// The fields after the reason are positional (ends_with, stays_in_place, deleted, unconfirmed), so
// each trailing true or false lands on whichever field sits in that place.
const ShellCase SHELL_CASES[] = {
    {"RecycledWithABinItem", [](FakeScript&, const ScannedTree&) {}, ""},
    {"NotRecyclingIsVetoed", [](FakeScript& s, const ScannedTree&) { s.transfer_flags = 0; },
     "Windows is not attempting to recycle this file. (0x80004004)"},
    {"VetoReportedAsAbort",
     [](FakeScript& s, const ScannedTree&) {
         // A transfer flag of 0 means the shell does not try to recycle; here the veto does not
         // fail the operation, so the abort text is reported without a code.
         s.transfer_flags = 0;
         s.veto_fails_operation = false;
     },
     "Windows cancelled recycling. The file may be in use or recycling may be unavailable."},
    {"ChangedBeforeTheShellActs",
     [](FakeScript& s, const ScannedTree& tree) {
         // Appends one byte between the scan and the shell's pre-delete step, so the file no
         // longer matches its entry and the run stops with CHANGED's text; the lambda holds tree
         // by reference, and tree is still alive while recycle_files runs.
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
         // Nothing reaches the bin, and the post-delete report comes without an item, so the move
         // cannot be confirmed and the file stays in place.
         s.move_into_bin = false;
         s.post = FakeScript::Post::without_item;
     },
     "Windows did not return a Recycle Bin item; recycling could not be confirmed."},
    {"FailedWithADescription",
     [](FakeScript& s, const ScannedTree&) {
         // The file is not moved, so the post-delete failure is reported as a failure.
         s.move_into_bin = false;
         s.post = FakeScript::Post::failed;
         // The shell's own description comes first, followed by the code in parentheses.
         s.post_failure_description = L"The file is locked by another program.";
     },
     "The file is locked by another program. (0x80070005)"},
    {"FailedWithTheSystemsMessage",
     [](FakeScript& s, const ScannedTree&) {
         // Without a description the system's message for the code is used, so only the code
         // suffix is checked.
         s.move_into_bin = false;
         s.post = FakeScript::Post::failed;
     },
     " (0x80070005)", true},
    {"NoPostDeleteReport",
     [](FakeScript& s, const ScannedTree&) {
         // No post-delete report at all, and the file is still in place.
         s.move_into_bin = false;
         s.post = FakeScript::Post::none;
     },
     "Windows did not confirm that the file reached the Recycle Bin."},
    {"OperationAborted",
     [](FakeScript& s, const ScannedTree&) {
         // An aborted operation with the file still in place gives the same text as a veto that
         // does not fail the operation.
         s.move_into_bin = false;
         s.report_aborted = true;
     },
     "Windows cancelled recycling. The file may be in use or recycling may be unavailable."},
    {"OperationFailed",
     [](FakeScript& s, const ScannedTree&) {
         s.move_into_bin = false;
         s.post = FakeScript::Post::none;
         // A failing perform result with no report takes its code from E_FAIL, 0x80004005.
         s.perform_result = E_FAIL;
     },
     " (0x80004005)", true},
    // Success without a bin item, and the file is gone: the shell deleted
    // it for good. Reported as that, never as recycled or left in place.
    {"DeletedForGoodWithoutABinItem", [](FakeScript& s, const ScannedTree&) { s.post = FakeScript::Post::without_item; },
     "", false, false, true},
    // The slot is read before the operation's own result: a file that
    // reached the bin is moved whatever is reported afterwards.
    {"AbortedAfterTheFileReachedTheBin", [](FakeScript& s, const ScannedTree&) { s.report_aborted = true; }, ""},
    {"FailedAfterTheFileReachedTheBin", [](FakeScript& s, const ScannedTree&) { s.perform_result = E_FAIL; }, ""},
    {"OriginalPathStillThere",
     [](FakeScript& s, const ScannedTree&) {
         // The file does not move, yet an item exists for its original path: the outcome is
         // unconfirmed, and its reason must match exactly.
         s.move_into_bin = false;
         s.item_for_original = true;
     },
     "Windows did not remove the original file.", false, true, false, true},
    // Every failure is checked against the file's real place: the shell
    // moved the file but reported a failure, or nothing at all.
    {"FailedButTheFileIsGone", [](FakeScript& s, const ScannedTree&) { s.post = FakeScript::Post::failed; },
     " (0x80070005)", true, false, false, true},
    {"NoReportButTheFileIsGone", [](FakeScript& s, const ScannedTree&) { s.post = FakeScript::Post::none; },
     "No longer in its place: Windows did not confirm that the file reached the Recycle Bin.", false, false, false,
     true},
    {"AbortedAndTheFileIsGone",
     [](FakeScript& s, const ScannedTree&) {
         // move_into_bin stays at its default, so the file leaves its place while the shell
         // reports nothing and aborts; the outcome is unconfirmed, with the prefix in front of the
         // abort text.
         s.post = FakeScript::Post::none;
         s.report_aborted = true;
     },
     "No longer in its place: Windows cancelled recycling. The file may be in use or recycling may be unavailable.",
     false, false, false, true},
};

// The name generator makes each case's name the parameter name, giving test names such as
// Shell/ShellCases.FollowTheShellsReport/RecycledWithABinItem.
INSTANTIATE_TEST_SUITE_P(Shell, ShellCases, ::testing::ValuesIn(SHELL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Two entries in one call must lead to two separate file operations, not one batched operation.
TEST(Shell, EachFileGetsItsOwnOperation) {
    ScannedTree tree;
    TestBin bin(tree);
    const std::vector<FileEntry> entries = {entry_for(tree.file("data/a", 1)), entry_for(tree.file("data/b", 2))};
    const RecycleOutcome outcome = recycle_files(tree.at("data"), entries);
    EXPECT_EQ(outcome.moved.size(), 2u);
    EXPECT_EQ(FakeFileOperation::record().operations, 2);
}

// A path recreated right after the move (a program's lock file) is not
// the recycled file.
TEST(Shell, APathRecreatedRightAfterTheMoveStillCountsAsMoved) {
    ScannedTree tree;
    TestBin bin(tree);
    const FileEntry entry = entry_for(tree.file_with_text("data/f.txt", "precious"));
    const fs::path original = entry.path;
    // The lambda holds its own copy of the path and runs after the fake moves the file, writing a
    // new file where the old one was.
    const auto recreate = [original] { std::ofstream(original) << "lock"; };
    FakeFileOperation::script().after_move = recreate;

    const RecycleOutcome outcome = recycle_files(tree.at("data"), {entry});

    EXPECT_TRUE(outcome.failures.empty()) << outcome.failures.front().reason;
    EXPECT_EQ(outcome.moved, std::vector<fs::path>{entry.path});
    EXPECT_EQ(read_all(bin.item("f.txt")), "precious");
    // The new file at the original path is left untouched, and its presence does not make the move
    // a failure.
    EXPECT_EQ(read_all(entry.path), "lock");
}

// One file's veto must not become the next file's reason: the thread's
// error object is cleared before each operation.
TEST(Shell, AVetoReasonDoesNotCarryOverToTheNextFile) {
    ScannedTree tree;
    TestBin bin(tree);
    const FileEntry first = entry_for(tree.file_with_text("data/a.txt", "a"));
    const FileEntry second = entry_for(tree.file_with_text("data/b.txt", "b"));
    // This veto does not fail the operation, so the first run leaves a veto description that could
    // remain on the thread.
    FakeFileOperation::script().transfer_flags = 0;
    FakeFileOperation::script().veto_fails_operation = false;
    const RecycleOutcome vetoed = recycle_files(tree.at("data"), {first});
    ASSERT_EQ(vetoed.failures.size(), 1u);

    // The second run restores normal recycling and fails in the post-delete step with access
    // denied, so its reason must be built from that code alone.
    FakeFileOperation::script().transfer_flags = platform::win32::RECYCLE_IF_POSSIBLE;
    FakeFileOperation::script().move_into_bin = false;
    FakeFileOperation::script().post = FakeScript::Post::failed;
    const RecycleOutcome denied = recycle_files(tree.at("data"), {second});

    ASSERT_EQ(denied.failures.size(), 1u);
    const std::string& reason = denied.failures[0].reason;
    EXPECT_TRUE(reason.ends_with(" (0x80070005)")) << reason;
    // If the first file's description were still attached to the thread, its text would replace
    // the system's message here.
    EXPECT_EQ(reason.find("Windows is not attempting"), std::string::npos) << reason;
}

TEST(Shell, TheOperationIsOwnedByTheWindowItIsGiven) {
    ScannedTree tree;
    TestBin bin(tree);
    // The handle value is never used as a real window here; it is only compared with the owner the
    // fake operation records.
    const HWND window = reinterpret_cast<HWND>(std::uintptr_t{0x1234});
    const FileEntry entry = entry_for(tree.file("data/a", 1));
    CleanupOptions options;
    options.owner = reinterpret_cast<platform::RecycleOwner>(window);
    ASSERT_EQ(recycle_files(tree.at("data"), {entry}, options).moved.size(), 1u);
    EXPECT_TRUE(FakeFileOperation::record().owner_set);
    EXPECT_EQ(FakeFileOperation::record().owner, window);

    const FileEntry ownerless = entry_for(tree.file("data/b", 1));
    // Resetting the record makes owner_set reflect only the second call, which passes no owner.
    FakeFileOperation::record() = {};
    ASSERT_EQ(recycle_files(tree.at("data"), {ownerless}).moved.size(), 1u);
    EXPECT_FALSE(FakeFileOperation::record().owner_set);
}

// Volumes where the shell could only delete for good: refused before any
// file operation exists.
struct VolumeCase {
    const char* name;
    platform::win32::VolumeQueries queries;
    const char* reason;
    friend void PrintTo(const VolumeCase& c, std::ostream* out) { *out << c.name; }
};

// Query functions in the shapes VolumeQueries takes: a fixed or removable drive type, and fixed
// yes or no answers for the other two queries.
UINT fixed_drive(const wchar_t*) { return DRIVE_FIXED; }
UINT removable_drive(const wchar_t*) { return DRIVE_REMOVABLE; }
bool yes(const wchar_t*) { return true; }
bool no(const wchar_t*) { return false; }

class VolumeRefusals : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeRefusals, StopBeforeAnyOperation) {
    ScannedTree tree;
    TestBin bin(tree);
    const FileEntry entry = entry_for(tree.file_with_text("data/f.txt", "stays"));
    // The queries are installed for this one call and removed again before the first ASSERT, so a
    // failed assertion does not leave them in place for later tests.
    platform::win32::set_volume_queries(&GetParam().queries);

    const RecycleOutcome outcome = recycle_files(tree.at("data"), {entry});
    platform::win32::set_volume_queries(nullptr);

    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_EQ(outcome.failures[0].reason, GetParam().reason);
    // The refusal happens before any file operation is created, so the fake records no operations.
    EXPECT_EQ(FakeFileOperation::record().operations, 0);
    EXPECT_EQ(read_all(entry.path), "stays");
}

// Each case combines a drive type with two yes or no answers, and expects its own fixed refusal
// text.
const VolumeCase VOLUME_CASES[] = {
    {"RemovableDrive", {removable_drive, no, yes},
     "Windows deletes files on removable drives permanently instead of recycling them, so this file was left in "
     "place."},
    {"RecycleBinTurnedOff", {fixed_drive, yes, yes},
     "The Recycle Bin is turned off for this drive, so Windows would delete this file permanently. It was left in "
     "place."},
    {"NoRecycleBin", {fixed_drive, no, no},
     "This drive has no Recycle Bin, so Windows would delete this file permanently. It was left in place."},
};

INSTANTIATE_TEST_SUITE_P(Shell, VolumeRefusals, ::testing::ValuesIn(VOLUME_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs only under Wine, because clearing the factory makes recycle_files use the system's own file
// operation and so the real Recycle Bin.
TEST(Shell, WinesOwnFileOperationLeavesTheFileWithItsError) {
    if (!testing::running_under_wine()) GTEST_SKIP() << "this would use the real Recycle Bin";
    ScannedTree tree;
    const FileEntry entry = entry_for(tree.file_with_text("data/f.txt", "stays"));
    platform::win32::set_file_operation_factory(nullptr);
    const RecycleOutcome outcome = recycle_files(tree.at("data"), {entry});
    ASSERT_EQ(outcome.failures.size(), 1u);
    // Only the code suffix is checked, since the text before it comes from the system.
    EXPECT_TRUE(outcome.failures[0].reason.ends_with("(0x80004001)")) << outcome.failures[0].reason;
    EXPECT_EQ(read_all(entry.path), "stays");
}

// error_text has three forms: a given description plus the code, the system's message plus the
// code, or the hex code alone.
TEST(ShellErrorText, DescriptionSystemMessageOrCodeAlone) {
    const auto described = platform::win32::originate_error(E_ABORT, "Because.");
    EXPECT_EQ(platform::win32::error_text(E_ABORT, described.info.get()), "Because. (0x80004004)");
    const std::string system = platform::win32::error_text(E_ACCESSDENIED, nullptr);
    EXPECT_TRUE(system.ends_with(" (0x80070005)")) << system;
    EXPECT_GT(system.size(), std::string(" (0x80070005)").size());
    // The system's message must come back as a single line, with no line break inside the reason.
    EXPECT_EQ(system.find('\n'), std::string::npos);
    // For this HRESULT the expected text is just the hex code with its 0x prefix.
    EXPECT_EQ(platform::win32::error_text(static_cast<HRESULT>(0x20001234), nullptr), "0x20001234");
}

TEST(ShellErrorText, TakesTheDescriptionAttachedToTheThread) {
    // raise attaches the described error to the thread, and hresult_text then uses its description
    // in place of the system's message.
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
        // Every form must give a yes or no answer, never an error.
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, local) << fs::path(path).string();
    }
}

}  // namespace
}  // namespace tidewell
