#include "platform/win32/window_placement.hpp"

#include <algorithm>

namespace tidewell::platform::win32 {
namespace {

constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW;

RECT monitor_work_area(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) return info.rcWork;
    // No monitor information: the primary screen as a whole.
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

WorkAreaSource work_area_source = monitor_work_area;

LONG width(const RECT& r) { return r.right - r.left; }
LONG height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

SIZE outer_size(SIZE client_points, UINT dpi) {
    // AdjustWindowRectExForDpi exists from Windows 10 1607 on.
    using AdjustForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjust_for_dpi = reinterpret_cast<AdjustForDpiFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT rect{0, 0, MulDiv(client_points.cx, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI),
              MulDiv(client_points.cy, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI)};
    if (adjust_for_dpi == nullptr || !adjust_for_dpi(&rect, WINDOW_STYLE, FALSE, 0, dpi)) {
        AdjustWindowRectEx(&rect, WINDOW_STYLE, FALSE, 0);
    }
    return SIZE{width(rect), height(rect)};
}

SIZE fit_size(SIZE wanted, const RECT& work) {
    return SIZE{std::min(wanted.cx, width(work)), std::min(wanted.cy, height(work))};
}

RECT opening_rect(const RECT& work, SIZE client_points, UINT dpi) {
    const SIZE size = fit_size(outer_size(client_points, dpi), work);
    const LONG left = work.left + (width(work) - size.cx) / 2;
    const LONG top = work.top + (height(work) - size.cy) / 2;
    return RECT{left, top, left + size.cx, top + size.cy};
}

RECT rect_within(const RECT& rect, const RECT& work) {
    const SIZE size = fit_size(SIZE{width(rect), height(rect)}, work);
    const LONG left = std::clamp(rect.left, work.left, work.right - size.cx);
    const LONG top = std::clamp(rect.top, work.top, work.bottom - size.cy);
    return RECT{left, top, left + size.cx, top + size.cy};
}

RECT work_area_of(HMONITOR monitor) { return work_area_source(monitor); }

void set_work_area_source(WorkAreaSource source) { work_area_source = source != nullptr ? source : monitor_work_area; }

}  // namespace tidewell::platform::win32
