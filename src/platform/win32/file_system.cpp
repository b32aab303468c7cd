#include "platform/file_system.hpp"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/bounded_read.hpp"
#include "platform/os_error.hpp"
#include "platform/win32/handle_metadata.hpp"

namespace tidewell::platform {
namespace win32 {

HANDLE open_for_attributes(const std::wstring& path, DWORD flags) {
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, flags | FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_NO_RECALL, nullptr);
}

std::expected<FileSnapshot, std::string> snapshot_of(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::unexpected(last_os_error_text());
    FileSnapshot snapshot;
    snapshot.attributes = info.dwFileAttributes;
    snapshot.bytes = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    snapshot.modified = file_time_from(info.ftLastWriteTime);
    snapshot.identity = {info.dwVolumeSerialNumber,
                         (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
            return std::unexpected(last_os_error_text());
        }
        snapshot.reparse_tag = tag.ReparseTag;
    }
    return snapshot;
}

}  // namespace win32

std::expected<EntryMetadata, std::string> read_entry_metadata(const std::filesystem::path& path) {
    const HANDLE handle = win32::open_for_attributes(path.native(), FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error_text());
    const win32::HandleCloser closer{handle};
    const auto snapshot = win32::snapshot_of(handle);
    if (!snapshot) return std::unexpected(snapshot.error());
    return EntryMetadata{snapshot->attributes, snapshot->reparse_tag, snapshot->bytes, snapshot->modified};
}

std::expected<FileSnapshot, std::string> read_file_identity(const std::filesystem::path& path) {
    const HANDLE handle = win32::open_for_attributes(path.native(), FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error_text());
    const win32::HandleCloser closer{handle};
    return win32::snapshot_of(handle);
}

std::optional<std::uint32_t> read_link_count(const std::filesystem::path& path) {
    const HANDLE handle = win32::open_for_attributes(path.native(), FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const win32::HandleCloser closer{handle};
    FILE_STANDARD_INFO info{};
    if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info)) return std::nullopt;
    return static_cast<std::uint32_t>(info.NumberOfLinks);
}

std::expected<std::filesystem::path, std::string> canonical_path(const std::filesystem::path& path) {
    const HANDLE handle = win32::open_for_attributes(path.native(), 0);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error_text());
    const win32::HandleCloser closer{handle};
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return std::unexpected(last_os_error_text());
        if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

bool is_existing_directory(const std::filesystem::path& path) {
    const HANDLE handle = win32::open_for_attributes(path.native(), 0);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const win32::HandleCloser closer{handle};
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::filesystem::path> temporary_folder() {
    using GetTempPath2Function = DWORD(WINAPI*)(DWORD, LPWSTR);
    auto get_temp_path2 = reinterpret_cast<GetTempPath2Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W")));
    wchar_t buffer[MAX_PATH + 2];
    const DWORD length = get_temp_path2 != nullptr ? get_temp_path2(MAX_PATH + 1, buffer)
                                                   : GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH + 1) return std::nullopt;
    return std::filesystem::path(std::wstring(buffer, length));
}

std::expected<void, std::string> write_new_file(const std::filesystem::path& path, std::string_view content) {
    // DELETE access lets a failed write remove exactly the file created here.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error_text());
    win32::HandleCloser closer{handle};
    const auto give_up = [&](std::string error) -> std::expected<void, std::string> {
        FILE_DISPOSITION_INFO dispose{};
        dispose.DeleteFile = TRUE;
        SetFileInformationByHandle(handle, FileDispositionInfo, &dispose, sizeof dispose);
        return std::unexpected(std::move(error));
    };
    while (!content.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, content.data(), chunk, &written, nullptr)) return give_up(last_os_error_text());
        // A write that makes no progress would otherwise repeat forever.
        if (written == 0) return give_up(os_error_text(ERROR_WRITE_FAULT));
        content.remove_prefix(written);
    }
    // A network share may report a failed write only when it is flushed.
    if (!FlushFileBuffers(handle)) return give_up(last_os_error_text());
    closer.handle = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) {
        std::string error = last_os_error_text();
        DeleteFileW(path.c_str());
        return std::unexpected(std::move(error));
    }
    return {};
}

std::expected<FileContent, std::string> read_small_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_os_error_text());
    const win32::HandleCloser closer{handle};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return std::unexpected(last_os_error_text());
    FileContent content;
    content.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    content.modified = win32::file_time_from(info.ftLastWriteTime);
    if (content.size > max_bytes) {
        content.over_limit = true;
        return content;
    }
    const auto read_some = [&](char* data, std::size_t size) -> std::expected<std::size_t, std::string> {
        DWORD got = 0;
        if (!ReadFile(handle, data, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &got, nullptr)) {
            return std::unexpected(last_os_error_text());
        }
        return got;
    };
    auto bytes = read_up_to(content.size, max_bytes, read_some);
    if (!bytes) return std::unexpected(bytes.error());
    content.bytes = std::move(*bytes);
    content.size = content.bytes.size();
    return content;
}

}  // namespace tidewell::platform
