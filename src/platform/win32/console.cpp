#include "platform/console.hpp"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "core/windows_arguments.hpp"
#include "platform/win32/windows_text.hpp"

namespace tidewell::platform {
namespace {

HANDLE output_handle = nullptr;
HANDLE error_handle = nullptr;

bool usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// UTF-16 to a console window, UTF-8 bytes to a pipe or file.
void write_to(HANDLE h, std::string_view text) {
    if (!usable(h) || text.empty()) return;
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
        const std::wstring wide = win32::to_wide(text);
        DWORD written = 0;
        WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    while (!text.empty()) {
        DWORD written = 0;
        if (!WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0) return;
        text.remove_prefix(written);
    }
}

HANDLE console_or(DWORD which) {
    const HANDLE inherited = GetStdHandle(which);
    if (usable(inherited)) return inherited;
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

}  // namespace

void harden_process() {
    // Libraries loaded from now on come from the system folder only.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Errors such as an empty card reader or optical drive come back to the
    // caller instead of raising "There is no disk in the drive" boxes while
    // drives are listed or probed.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS);
}

std::vector<Argument> command_line_arguments(int, char**) {
    // The ANSI argv would lose characters outside the code page.
    const std::wstring_view line = GetCommandLineW();
    std::vector<std::wstring> texts;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(line.data(), &count);
    if (argv == nullptr) return {};
    for (int i = 1; i < count; ++i) texts.emplace_back(argv[i]);
    LocalFree(argv);
    // No Windows path can hold a quote, so a quote in an argument means a
    // quoted path ended in a backslash, as in `--scan "D:\"`: the usual rule
    // made that backslash a literal quote and swallowed the rest of the line.
    // Read the line again as it was meant; the command line refuses any
    // quote that is still left.
    const auto has_quote = [](const std::wstring& text) { return text.find(L'"') != std::wstring::npos; };
    if (std::ranges::any_of(texts, has_quote)) {
        std::vector<std::wstring> meant = split_windows_arguments(line, TrailingBackslash::kept);
        if (std::ranges::none_of(meant, has_quote)) texts = std::move(meant);
    }
    std::vector<Argument> arguments;
    for (const std::wstring& text : texts) arguments.push_back({std::filesystem::path(text), win32::to_utf8(text)});
    return arguments;
}

void attach_parent_console() {
    // Redirected streams are inherited as they are; only missing ones are
    // bound to the parent's console.
    const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    output_handle = attached ? console_or(STD_OUTPUT_HANDLE) : GetStdHandle(STD_OUTPUT_HANDLE);
    error_handle = attached ? console_or(STD_ERROR_HANDLE) : GetStdHandle(STD_ERROR_HANDLE);
}

void write_error(std::string_view text) {
    if (error_handle == nullptr) error_handle = GetStdHandle(STD_ERROR_HANDLE);
    write_to(error_handle, text);
}

void write_output(std::string_view text) {
    if (output_handle == nullptr) output_handle = GetStdHandle(STD_OUTPUT_HANDLE);
    write_to(output_handle, text);
}

}  // namespace tidewell::platform
