#include "platform/recycle_checks.hpp"

#include <windows.h>

#include "core/paths.hpp"
#include "platform/os_error.hpp"

namespace tidewell::platform {

std::expected<std::uint32_t, std::string> read_own_attributes(const std::filesystem::path& path, MountRoots) {
    // The attributes of the entry itself: a link's or junction's own, never
    // its target's, and no cloud content is recalled.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::unexpected(last_os_error_text());
    return static_cast<std::uint32_t>(attributes);
}

std::expected<bool, std::string> is_on_local_drive(const std::filesystem::path& final_path) {
    // Final paths of files on network shares have the UNC form; only a drive
    // letter, verbatim ("\\?\C:") or plain ("C:"), is local.
    const auto components = split_components<wchar_t>(final_path.native(), PathSyntax::windows);
    if (components.empty() || components.front().kind != ComponentKind::prefix) return false;
    const std::wstring_view prefix = components.front().text;
    const std::wstring_view drive = prefix.size() == 6 && prefix.starts_with(L"\\\\?\\") ? prefix.substr(4) : prefix;
    return drive.size() == 2 && drive[1] == L':' &&
           ((drive[0] >= L'A' && drive[0] <= L'Z') || (drive[0] >= L'a' && drive[0] <= L'z'));
}

}  // namespace tidewell::platform
