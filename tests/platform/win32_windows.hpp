// Finding and reading the top-level windows a test expects to appear (a
// message box, a dialog), so a test can check them and close them.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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

// Polls for the window until it appears, `give_up` says so, or time runs out.
inline HWND wait_for_window(DWORD process_id, const std::wstring& title, const std::function<bool()>& give_up,
                            std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end && !give_up()) {
        if (HWND found = find_window(process_id, title)) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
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

// Whether a window inside `hwnd`, at any depth, shows exactly `text`.
inline bool has_descendant_with_text(HWND hwnd, const std::wstring& text) {
    struct Search {
        const std::wstring& text;
        bool found = false;
    } search{text};
    EnumChildWindows(
        hwnd,
        [](HWND child, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            s.found = window_text(child) == s.text;
            return !s.found;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace tidewell::testing
