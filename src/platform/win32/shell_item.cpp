#include "platform/win32/shell_item.hpp"

#include <shlobj.h>

#include <vector>

#include "core/paths.hpp"

namespace tidewell::platform::win32 {
namespace {

bool fits(const std::wstring& text) { return !text.empty() && text.size() < MAX_PATH; }

// The verbatim form, which long-path functions take at any length.
std::wstring verbatim(const std::wstring& plain) {
    if (plain.starts_with(L"\\\\?\\")) return plain;
    if (plain.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + plain.substr(2);
    return L"\\\\?\\" + plain;
}

std::optional<std::wstring> short_form(const std::wstring& plain) {
    const std::wstring long_form = verbatim(plain);
    const DWORD needed = GetShortPathNameW(long_form.c_str(), nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::vector<wchar_t> buffer(needed);
    const DWORD length = GetShortPathNameW(long_form.c_str(), buffer.data(), needed);
    if (length == 0 || length >= needed) return std::nullopt;
    return plain_path<wchar_t>(std::wstring_view(buffer.data(), length));
}

HRESULT shell_parse_display_name(const wchar_t* name, PIDLIST_ABSOLUTE* item) {
    return SHParseDisplayName(name, nullptr, item, 0, nullptr);
}

ParseDisplayName parse_display_name = shell_parse_display_name;

}  // namespace

void set_parse_display_name(ParseDisplayName function) {
    parse_display_name = function != nullptr ? function : shell_parse_display_name;
}

std::optional<std::wstring> shell_parsable_path(const std::filesystem::path& path) {
    std::wstring plain = plain_path<wchar_t>(path.native());
    if (fits(plain)) return plain;
    // Only drive paths can be made absolute here; a relative path longer
    // than MAX_PATH is not worth shortening.
    if (plain.size() < 3 || (plain[1] != L':' && !plain.starts_with(L"\\\\"))) return std::nullopt;
    if (auto shortened = short_form(plain); shortened && fits(*shortened)) return shortened;
    return std::nullopt;
}

std::expected<ItemIdList, HRESULT> item_id_list(const std::filesystem::path& path) {
    const auto parsable = shell_parsable_path(path);
    if (!parsable) return std::unexpected(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
    PIDLIST_ABSOLUTE list = nullptr;
    const HRESULT parsed = parse_display_name(parsable->c_str(), &list);
    if (FAILED(parsed)) return std::unexpected(parsed);
    return ItemIdList(list);
}

}  // namespace tidewell::platform::win32
