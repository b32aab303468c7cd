#include "platform/shell.hpp"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <vector>

#include "core/paths.hpp"
#include "core/texts.hpp"
#include "platform/os_error.hpp"
#include "platform/win32/handle_metadata.hpp"
#include "platform/win32/recycle_com.hpp"
#include "platform/win32/shell_item.hpp"
#include "platform/win32/shell_reveal.hpp"
#include "platform/win32/windows_text.hpp"

namespace tidewell::platform {
namespace {

constexpr DWORD WINDOWS_DIRECTORY_BUFFER = 32768;

std::expected<std::wstring, std::string> locate_explorer() {
    std::vector<wchar_t> buffer(WINDOWS_DIRECTORY_BUFFER);
    const UINT length = GetWindowsDirectoryW(buffer.data(), WINDOWS_DIRECTORY_BUFFER);
    if (length == 0 || length >= WINDOWS_DIRECTORY_BUFFER) {
        return std::unexpected(std::string(tr(TextId::no_windows_folder)));
    }
    std::wstring explorer(buffer.data(), length);
    if (explorer.back() != L'\\') explorer += L'\\';
    return explorer + L"explorer.exe";
}

// Starts File Explorer with one argument and does not wait for it.
std::expected<void, std::string> start_explorer(const std::wstring& argument) {
    const auto explorer = locate_explorer();
    if (!explorer) return std::unexpected(explorer.error());
    std::wstring command = quote_windows_argument<wchar_t>(*explorer) + L" " + quote_windows_argument<wchar_t>(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // File Explorer keeps the system's error mode, not the one set at start-up.
    if (!CreateProcessW(explorer->c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE, nullptr,
                        nullptr, &startup, &process)) {
        return std::unexpected(last_os_error_text());
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

HRESULT shell_open_folder_and_select(PCIDLIST_ABSOLUTE item) {
    return SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
}

win32::OpenFolderAndSelect open_folder_and_select = shell_open_folder_and_select;

bool is_folder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

void win32::set_open_folder_and_select(OpenFolderAndSelect function) {
    open_folder_and_select = function != nullptr ? function : shell_open_folder_and_select;
}

// The shell either shows the item or fails at once: nothing fails later.
std::expected<void, std::string> reveal_in_file_manager(const std::filesystem::path& path, LateFailure) {
    // File Explorer's "/select," argument is cut at commas and takes no path
    // of MAX_PATH characters or more; the shell's own item for the file has
    // neither limit (a long path reaches it in its short form, where it has one).
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::expected<void, std::string> shown = [&]() -> std::expected<void, std::string> {
        const auto item = win32::item_id_list(path);
        if (!item) return std::unexpected(win32::error_text(item.error(), nullptr));
        const HRESULT opened = open_folder_and_select(item->get());
        if (FAILED(opened)) return std::unexpected(win32::error_text(opened, nullptr));
        return {};
    }();
    if (SUCCEEDED(com)) CoUninitialize();
    return shown;
}

std::expected<void, std::string> open_recycle_bin_folder(LateFailure) {
    return start_explorer(L"shell:RecycleBinFolder");
}

bool path_exists(const std::filesystem::path& path) {
    const HANDLE handle = win32::open_for_attributes(path.native(), 0);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

std::vector<Disk> list_disks() {
    std::vector<Disk> disks;
    wchar_t volume[MAX_PATH + 1];
    const HANDLE find = FindFirstVolumeW(volume, MAX_PATH + 1);
    if (find == INVALID_HANDLE_VALUE) return disks;
    do {
        DWORD needed = 0;
        GetVolumePathNamesForVolumeNameW(volume, nullptr, 0, &needed);
        if (needed == 0) continue;
        std::vector<wchar_t> names(needed);
        if (!GetVolumePathNamesForVolumeNameW(volume, names.data(), needed, &needed)) continue;
        for (const wchar_t* mount = names.data(); *mount != 0; mount += wcslen(mount) + 1) {
            const UINT type = GetDriveTypeW(mount);
            if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED) continue;
            Disk disk;
            disk.mount_point = std::filesystem::path(mount);
            wchar_t label[MAX_PATH + 1] = {};
            if (GetVolumeInformationW(mount, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0)) {
                disk.name = win32::to_utf8(label);
            }
            ULARGE_INTEGER total{}, free{};
            if (GetDiskFreeSpaceExW(mount, nullptr, &total, &free)) {
                disk.total_bytes = total.QuadPart;
                disk.free_bytes = free.QuadPart;
            }
            disks.push_back(std::move(disk));
        }
    } while (FindNextVolumeW(find, volume, MAX_PATH + 1));
    FindVolumeClose(find);
    return disks;
}

std::filesystem::path default_scan_location() {
    if (is_folder(L"D:\\")) return L"D:\\";
    const DWORD size = GetEnvironmentVariableW(L"USERPROFILE", nullptr, 0);
    if (size > 0) {
        std::wstring profile(size, L'\0');
        const DWORD length = GetEnvironmentVariableW(L"USERPROFILE", profile.data(), size);
        profile.resize(length < size ? length : 0);
        if (!profile.empty() && is_folder(profile)) return profile;
    }
    return L"C:\\";
}

}  // namespace tidewell::platform
