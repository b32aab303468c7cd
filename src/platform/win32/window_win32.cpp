// The Windows window shell: a Win32 window with a WGL OpenGL context, the
// GUI toolkit's Win32 and OpenGL 3 backends, and a loop that sleeps in
// MsgWaitForMultipleObjectsEx until input or until the next frame is due.
#include <windows.h>

#include <GL/gl.h>

#include <algorithm>

#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_win32.h"
#include "platform/os_error.hpp"
#include "platform/win32/windows_text.hpp"
#include "platform/gui_frame_input.hpp"
#include "platform/window.hpp"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

namespace tidewell::platform {
namespace {

constexpr wchar_t WINDOW_CLASS[] = L"TidewellWindow";
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW;

struct WindowState {
    SIZE min_outer{};
    bool close_requested = false;
};

WindowState* state_of(HWND hwnd) { return reinterpret_cast<WindowState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

LRESULT CALLBACK window_procedure(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (ImGui::GetCurrentContext() != nullptr && ImGui_ImplWin32_WndProcHandler(hwnd, msg, wparam, lparam)) return 1;
    switch (msg) {
        case WM_NCCREATE: {
            const auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            break;
        }
        case WM_GETMINMAXINFO:
            if (WindowState* state = state_of(hwnd)) {
                auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
                info->ptMinTrackSize.x = state->min_outer.cx;
                info->ptMinTrackSize.y = state->min_outer.cy;
            }
            return 0;
        case WM_CLOSE:
            // The application decides in its next frame.
            if (WindowState* state = state_of(hwnd)) state->close_requested = true;
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

SIZE outer_size(int client_width, int client_height) {
    RECT rect{0, 0, client_width, client_height};
    AdjustWindowRectEx(&rect, WINDOW_STYLE, FALSE, 0);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

HICON make_icon(const WindowOptions& options) {
    if (options.icon_size <= 0) return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = options.icon_size;
    header.bV5Height = -options.icon_size;  // rows top to bottom
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (color == nullptr) return nullptr;
    auto* out = static_cast<std::uint8_t*>(bits);
    for (std::size_t i = 0; i + 3 < options.icon_rgba.size(); i += 4) {
        out[i] = options.icon_rgba[i + 2];
        out[i + 1] = options.icon_rgba[i + 1];
        out[i + 2] = options.icon_rgba[i];
        out[i + 3] = options.icon_rgba[i + 3];
    }
    HBITMAP mask = CreateBitmap(options.icon_size, options.icon_size, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(color);
    return icon;
}

}  // namespace

std::expected<void, std::string> run_window(const WindowOptions& options, const WindowAppFactory& factory) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    HICON icon = make_icon(options);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hIcon = icon;
    window_class.hIconSm = icon;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = WINDOW_CLASS;
    if (!RegisterClassExW(&window_class)) return std::unexpected(last_os_error_text());

    WindowState state;
    state.min_outer = outer_size(options.min_width, options.min_height);
    const SIZE initial = outer_size(options.width, options.height);
    // Centred on the work area, so the requested size is kept exactly.
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int x = work.left + std::max(0L, (work.right - work.left - initial.cx) / 2);
    const int y = work.top + std::max(0L, (work.bottom - work.top - initial.cy) / 2);
    HWND hwnd = CreateWindowExW(0, WINDOW_CLASS, win32::to_wide(options.title).c_str(), WINDOW_STYLE, x, y, initial.cx,
                                initial.cy, nullptr, nullptr, instance, &state);
    if (hwnd == nullptr) return std::unexpected(last_os_error_text());

    HDC dc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    const int chosen = ChoosePixelFormat(dc, &format);
    HGLRC context = nullptr;
    if (chosen == 0 || !SetPixelFormat(dc, chosen, &format) || (context = wglCreateContext(dc)) == nullptr ||
        !wglMakeCurrent(dc, context)) {
        const std::string error = "cannot create the OpenGL context: " + last_os_error_text();
        if (context) wglDeleteContext(context);
        ReleaseDC(hwnd, dc);
        DestroyWindow(hwnd);
        return std::unexpected(error);
    }
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    UpdateWindow(hwnd);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing is kept between runs
    ImGui_ImplWin32_Init(hwnd);
    ImGui_ImplOpenGL3_Init("#version 130");

    {
        std::unique_ptr<WindowApp> app = factory();
        int burst = 3;  // frames after each input, while hover and click states settle
        std::optional<std::chrono::milliseconds> wait;
        bool running = true;
        while (running) {
            if (burst == 0) {
                const DWORD timeout = wait ? static_cast<DWORD>(wait->count()) : INFINITE;
                MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            }
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) running = false;
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (!running) break;

            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplWin32_NewFrame();
            ImGui::NewFrame();
            if (had_input(ImGui::GetIO())) burst = 3;
            const FrameInput input = read_frame_input(state.close_requested, VK_ESCAPE, VK_F5, 'O', 'F');
            state.close_requested = false;

            const FrameOutput output = app->frame(input);
            if (input.close_requested && !output.cancel_close) running = false;

            ImGui::Render();
            RECT client{};
            GetClientRect(hwnd, &client);
            glViewport(0, 0, client.right - client.left, client.bottom - client.top);
            glClearColor(0.976f, 0.969f, 0.953f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            SwapBuffers(dc);

            wait = output.next_frame_after;
            if (burst > 0) --burst;
        }
    }

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplWin32_Shutdown();
    ImGui::DestroyContext();
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    ReleaseDC(hwnd, dc);
    DestroyWindow(hwnd);
    UnregisterClassW(WINDOW_CLASS, instance);
    if (icon) DestroyIcon(icon);
    return {};
}

}  // namespace tidewell::platform
