// The GUI toolkit's Win32 backend calls three desktop-composition functions
// from a helper for transparent windows that Tidewell never uses. Defined
// here, they come from System32 when called instead of making dwmapi.dll an
// import of the program.
#include <windows.h>
#include <dwmapi.h>

#include "platform/win32/system_library.hpp"

using tidewell::platform::win32::system_function;

extern "C" {

HRESULT WINAPI DwmIsCompositionEnabled(BOOL* enabled) {
    static auto* const function = system_function<HRESULT WINAPI(BOOL*)>(L"dwmapi.dll", "DwmIsCompositionEnabled");
    return function ? function(enabled) : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
}

HRESULT WINAPI DwmGetColorizationColor(DWORD* color, BOOL* opaque) {
    static auto* const function =
        system_function<HRESULT WINAPI(DWORD*, BOOL*)>(L"dwmapi.dll", "DwmGetColorizationColor");
    return function ? function(color, opaque) : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
}

HRESULT WINAPI DwmEnableBlurBehindWindow(HWND window, const DWM_BLURBEHIND* blur) {
    static auto* const function =
        system_function<HRESULT WINAPI(HWND, const DWM_BLURBEHIND*)>(L"dwmapi.dll", "DwmEnableBlurBehindWindow");
    return function ? function(window, blur) : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
}

}  // extern "C"
