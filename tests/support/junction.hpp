// Windows folder junctions for fixtures: a mount-point reparse point set
// with FSCTL_SET_REPARSE_POINT, which needs no privilege (symbolic links do).
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tidewell::testing {

// Makes `link` a new folder junction to the absolute folder `target`; false
// with the thread's last error set when the system refuses.
inline bool make_junction(const std::filesystem::path& link, const std::filesystem::path& target) {
    std::wstring absolute = std::filesystem::absolute(target).wstring();
    if (absolute.starts_with(L"\\\\?\\")) absolute.erase(0, 4);
    const std::wstring substitute = L"\\??\\" + absolute;
    const std::wstring& print = absolute;

    // REPARSE_DATA_BUFFER's mount-point form: tag, data length, reserved,
    // then offsets and lengths in bytes of the two names, then the names,
    // each followed by a terminating null.
    constexpr std::size_t header = 8, names_header = 8;
    const std::size_t names_bytes = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
    std::vector<std::byte> buffer(header + names_header + names_bytes);
    const auto put16 = [&](std::size_t at, std::size_t value) {
        const WORD word = static_cast<WORD>(value);
        std::memcpy(buffer.data() + at, &word, sizeof word);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, sizeof tag);
    put16(4, names_header + names_bytes);
    put16(8, 0);
    put16(10, substitute.size() * sizeof(wchar_t));
    put16(12, (substitute.size() + 1) * sizeof(wchar_t));
    put16(14, print.size() * sizeof(wchar_t));
    std::memcpy(buffer.data() + header + names_header, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
    std::memcpy(buffer.data() + header + names_header + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
                (print.size() + 1) * sizeof(wchar_t));

    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    const HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    DWORD returned = 0;
    const bool set = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                     nullptr, 0, &returned, nullptr) != 0;
    const DWORD error = GetLastError();
    CloseHandle(folder);
    if (!set) {
        RemoveDirectoryW(link.c_str());
        SetLastError(error);
    }
    return set;
}

}  // namespace tidewell::testing
