// Finding and reading the top-level windows a test expects to appear (a
// message box, a dialog), so a test can check them and close them.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/wait.hpp"

namespace tidewell::testing {

inline std::wstring window_text(HWND hwnd) {
    wchar_t text[1024] = {};
    GetWindowTextW(hwnd, text, 1024);
    return text;
}

// A visible top-level window of the process with this title, or null.
inline HWND find_window(DWORD process_id, const std::wstring& title) {
    struct Search {
        DWORD process_id;
        const std::wstring& title;
        HWND found = nullptr;
    } search{process_id, title};
    EnumWindows(
        [](HWND hwnd, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            if (owner != s.process_id || !IsWindowVisible(hwnd) || window_text(hwnd) != s.title) return TRUE;
            s.found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The window once it appears; nullptr when `give_up` says so first or the
// wait runs out.
inline HWND wait_for_window(DWORD process_id, const std::wstring& title, const std::function<bool()>& give_up) {
    HWND found = nullptr;
    wait_until("a window", [&] { return (found = find_window(process_id, title)) != nullptr || give_up(); });
    return found;
}

// The texts of the window's static controls: a message box's message.
inline std::vector<std::wstring> static_texts(HWND hwnd) {
    std::vector<std::wstring> texts;
    EnumChildWindows(
        hwnd,
        [](HWND child, LPARAM parameter) -> BOOL {
            wchar_t kind[64] = {};
            GetClassNameW(child, kind, 64);
            const std::wstring text = window_text(child);
            if (lstrcmpiW(kind, L"Static") == 0 && !text.empty()) {
                reinterpret_cast<std::vector<std::wstring>*>(parameter)->push_back(text);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

// Every text shown inside `hwnd`, at any depth: the windows' own texts and
// the items of list views (a dialog's folder listing).
inline std::vector<std::wstring> shown_texts(HWND hwnd) {
    std::vector<std::wstring> texts;
    EnumChildWindows(
        hwnd,
        [](HWND child, LPARAM parameter) -> BOOL {
            auto& out = *reinterpret_cast<std::vector<std::wstring>*>(parameter);
            out.push_back(window_text(child));
            wchar_t kind[64] = {};
            GetClassNameW(child, kind, 64);
            if (lstrcmpiW(kind, L"SysListView32") != 0) return TRUE;
            const auto count = static_cast<int>(SendMessageW(child, LVM_GETITEMCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                wchar_t text[1024] = {};
                LVITEMW item{};
                item.iSubItem = 0;
                item.pszText = text;
                item.cchTextMax = 1024;
                SendMessageW(child, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
                out.emplace_back(text);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    return texts;
}

}  // namespace tidewell::testing
