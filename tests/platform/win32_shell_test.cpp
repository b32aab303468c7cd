// Reveal in File Explorer through the shell's own items: the path the
// shell's parser is given, the item that reaches the call that opens the
// folder, and the text when that call fails. Both shell calls are replaced,
// so no Explorer window opens.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/text.hpp"
#include "platform/shell.hpp"
#include "platform/win32/recycle_com.hpp"
#include "platform/win32/shell_item.hpp"
#include "platform/win32/shell_reveal.hpp"
#include "support/fixture.hpp"

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// What the replaced calls saw, and what the opening call answers.
struct ShellLog {
    std::vector<std::wstring> parsed;
    PIDLIST_ABSOLUTE handed_out = nullptr;  // the item the parser made
    int opened = 0;
    bool opened_that_item = false;
    HRESULT answer = S_OK;
};
ShellLog shell_log;

HRESULT recording_parse(const wchar_t* name, PIDLIST_ABSOLUTE* item) {
    shell_log.parsed.emplace_back(name);
    // An item of the desktop's: what matters is that this one arrives.
    *item = static_cast<PIDLIST_ABSOLUTE>(CoTaskMemAlloc(sizeof(USHORT)));
    (*item)->mkid.cb = 0;
    shell_log.handed_out = *item;
    return S_OK;
}

HRESULT recording_open(PCIDLIST_ABSOLUTE item) {
    ++shell_log.opened;
    shell_log.opened_that_item = item == shell_log.handed_out;
    return shell_log.answer;
}

// Whether both names lead to the one file (volume and file index).
bool same_file(const fs::path& a, const fs::path& b) {
    const auto identity = [](const fs::path& path) -> std::optional<std::pair<DWORD, ULONGLONG>> {
        HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
        BY_HANDLE_FILE_INFORMATION info{};
        const BOOL read = GetFileInformationByHandle(handle, &info);
        CloseHandle(handle);
        if (!read) return std::nullopt;
        return std::pair{info.dwVolumeSerialNumber, (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    };
    const auto first = identity(a);
    return first && first == identity(b);
}

class Reveal : public ::testing::Test {
protected:
    void SetUp() override {
        shell_log = {};
        platform::win32::set_parse_display_name(recording_parse);
        platform::win32::set_open_folder_and_select(recording_open);
    }
    void TearDown() override {
        platform::win32::set_parse_display_name(nullptr);
        platform::win32::set_open_folder_and_select(nullptr);
        std::error_code ignored;
        fs::remove_all(verbatim(tree.root()), ignored);  // the deep part too
    }
    static fs::path verbatim(const fs::path& path) { return L"\\\\?\\" + path.wstring(); }

    // A file with a comma in its name, ten folders of 100 characters down:
    // over 1,000 characters in all.
    fs::path deep_file() const {
        fs::path folder = verbatim(tree.root());
        for (wchar_t letter = L'a'; letter < L'a' + 10; ++letter) folder /= std::wstring(100, letter);
        fs::create_directories(folder);
        const fs::path file = folder / L"notes, draft.txt";
        HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        CloseHandle(handle);
        return file;
    }

    testing::TempTree tree;
};

TEST_F(Reveal, ALongPathReachesTheShellAsAnItemOfAFormItCanParse) {
    const fs::path file = deep_file();
    ASSERT_GT(file.native().size(), 1000u);
    ASSERT_TRUE(platform::reveal_in_file_manager(file, {}));

    ASSERT_EQ(shell_log.parsed.size(), 1u);
    const std::wstring& parsed = shell_log.parsed[0];
    EXPECT_LT(parsed.size(), static_cast<std::size_t>(MAX_PATH));
    EXPECT_TRUE(same_file(parsed, file)) << path_text(fs::path(parsed));
    EXPECT_EQ(shell_log.opened, 1);
    EXPECT_TRUE(shell_log.opened_that_item);
}

TEST_F(Reveal, ShortPathsReachTheShellInTheirOrdinaryForm) {
    const fs::path file = tree.file("a, b.txt");
    const std::pair<fs::path, std::wstring> cases[] = {
        {verbatim(file), file.wstring()},  // as the scan records it, comma and all
        {file, file.wstring()},
        {L"\\\\?\\UNC\\server\\share\\a.txt", L"\\\\server\\share\\a.txt"},
    };
    for (const auto& [path, parsed] : cases) {
        shell_log.parsed.clear();
        EXPECT_TRUE(platform::reveal_in_file_manager(path, {}));
        ASSERT_EQ(shell_log.parsed.size(), 1u);
        EXPECT_EQ(shell_log.parsed[0], parsed);
    }
    EXPECT_EQ(shell_log.opened, 3);
}

TEST_F(Reveal, AFailureSaysWhy) {
    shell_log.answer = E_ACCESSDENIED;
    const auto refused = platform::reveal_in_file_manager(tree.file("a.txt"), {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), platform::win32::error_text(E_ACCESSDENIED, nullptr));
    EXPECT_TRUE(refused.error().ends_with(" (0x80070005)")) << refused.error();

    // A long path with no short form that fits (here: one that is gone)
    // never reaches the shell.
    shell_log = {};
    std::wstring gone = verbatim(tree.root());
    for (int i = 0; i < 4; ++i) gone += L"\\" + std::wstring(100, L'x');
    const auto too_long = platform::reveal_in_file_manager(gone, {});
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error(), platform::win32::error_text(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), nullptr));
    EXPECT_TRUE(shell_log.parsed.empty());
    EXPECT_EQ(shell_log.opened, 0);
}

}  // namespace
}  // namespace tidewell
