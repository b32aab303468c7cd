// Shell items for file-system paths. The shell's parser takes a path only in
// its ordinary form and only below MAX_PATH characters: it rejects the
// verbatim "\\?\" form the scan records, and deeper paths altogether.
#pragma once

#include <windows.h>
#include <shtypes.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tidewell::platform::win32 {

struct ItemIdListFree {
    void operator()(ITEMIDLIST_ABSOLUTE* list) const { CoTaskMemFree(list); }
};
using ItemIdList = std::unique_ptr<ITEMIDLIST_ABSOLUTE, ItemIdListFree>;

// The form of `path` the shell can parse: the ordinary form when it is
// shorter than MAX_PATH, else the short (8.3) form of the same path when
// that is; nothing when no form fits.
std::optional<std::wstring> shell_parsable_path(const std::filesystem::path& path);

// The shell's own item for the file or folder at `path`: the HRESULT of the
// failure when there is none (ERROR_FILENAME_EXCED_RANGE when no form of the
// path fits the shell). COM must be initialised on the calling thread.
std::expected<ItemIdList, HRESULT> item_id_list(const std::filesystem::path& path);

// The shell's parser, which item_id_list calls with the parsable form.
// Tests put their own in its place: Wine's parser stops at MAX_PATH
// characters after expanding short names, where Windows' does not.
using ParseDisplayName = HRESULT (*)(const wchar_t* name, PIDLIST_ABSOLUTE* item);

// Replaces the parser; nullptr restores SHParseDisplayName.
void set_parse_display_name(ParseDisplayName function);

}  // namespace tidewell::platform::win32
