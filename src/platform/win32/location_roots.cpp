#include "platform/location_roots.hpp"

#include <windows.h>

#include <optional>

#include "platform/win32/windows_text.hpp"

namespace tidewell::platform {
namespace {

// A variable counts only when it is set and its value is valid Unicode.
std::optional<std::string> environment_folder(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    if (length == 0 || length >= size) return std::nullopt;
    value.resize(length);
    if (!native_is_valid_unicode(value)) return std::nullopt;
    return win32::to_utf8(value);
}

}  // namespace

LocationRoots read_location_roots() {
    LocationRoots roots;
    const auto system_root = environment_folder(L"SystemRoot");
    if (system_root) roots.excluded_folders.push_back(*system_root);
    for (const wchar_t* name : {L"SystemRoot", L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramData"}) {
        if (auto folder = environment_folder(name)) roots.protected_folders.push_back(std::move(*folder));
    }
    return roots;
}

}  // namespace tidewell::platform
