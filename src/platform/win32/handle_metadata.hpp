// Metadata read through an open handle, shared by the root checks, the
// identity read and the walker.
#pragma once

#include <windows.h>

#include <expected>
#include <string>

#include "core/file_info.hpp"

namespace tidewell::platform::win32 {

inline FileTime file_time_from(const FILETIME& t) {
    return (static_cast<FileTime>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Closes a handle on every path out of the scope that opened it.
struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

// Opens for attributes only, sharing everything, and never asks a cloud
// provider to fetch the file or folder (FILE_FLAG_OPEN_NO_RECALL); `flags`
// decide whether a link is followed.
HANDLE open_for_attributes(const std::wstring& path, DWORD flags);

std::expected<FileSnapshot, std::string> snapshot_of(HANDLE handle);

}  // namespace tidewell::platform::win32
