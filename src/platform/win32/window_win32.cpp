// The Windows window shell: a Win32 window with a WGL OpenGL context, the
// GUI toolkit's Win32 and OpenGL 3 backends, and a loop that sleeps in
// MsgWaitForMultipleObjectsEx until input or until the next frame is due.
#include <windows.h>
#include <objbase.h>

#include <GL/gl.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_win32.h"
#include "platform/os_error.hpp"
#include "platform/win32/main_window.hpp"
#include "platform/win32/mouse_buttons.hpp"
#include "platform/win32/opengl_version.hpp"
#include "platform/win32/system_library.hpp"
#include "platform/win32/windows_text.hpp"
#include "platform/gui_frame_input.hpp"
#include "platform/window.hpp"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

namespace tidewell::platform {
namespace win32 {
namespace {

HWND the_main_window = nullptr;

}  // namespace

HWND main_window() { return the_main_window; }

void set_main_window(HWND window) { the_main_window = window; }

}  // namespace win32

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"TidewellWindow";
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW;

struct WindowState {
    SIZE min_client{};  // in points
    UINT dpi = USER_DEFAULT_SCREEN_DPI;
    bool dpi_changed = false;
    bool close_requested = false;
    win32::MouseButtonQueue buttons;
};

float scale_of(UINT dpi) { return static_cast<float>(dpi) / USER_DEFAULT_SCREEN_DPI; }

// The DPI-scaling functions of Windows 10 1607 and later, found at run time.
UINT dpi_of(HWND hwnd) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto get_dpi_for_window = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const UINT dpi = get_dpi_for_window != nullptr ? get_dpi_for_window(hwnd) : 0;
    return dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// The window size for a client area given in points (sizes at 96 DPI).
SIZE outer_size(SIZE client_points, UINT dpi) {
    using AdjustForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjust_for_dpi = reinterpret_cast<AdjustForDpiFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT rect{0, 0, MulDiv(client_points.cx, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI),
              MulDiv(client_points.cy, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI)};
    if (adjust_for_dpi == nullptr || !adjust_for_dpi(&rect, WINDOW_STYLE, FALSE, 0, dpi)) {
        AdjustWindowRectEx(&rect, WINDOW_STYLE, FALSE, 0);
    }
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Places the window centred on its monitor's work area at `size`, so the
// requested size is kept exactly.
void centre(HWND hwnd, SIZE size) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
    const RECT& work = monitor.rcWork;
    const int x = work.left + std::max(0L, (work.right - work.left - size.cx) / 2);
    const int y = work.top + std::max(0L, (work.bottom - work.top - size.cy) / 2);
    SetWindowPos(hwnd, nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The toolkit works in points: the backend's pixel sizes and mouse position
// are divided by the scale, and the renderer multiplies back, so every size
// the views use is a size at 96 DPI.
void to_points(ImGuiIO& io, float scale) {
    io.DisplaySize = ImVec2(io.DisplaySize.x / scale, io.DisplaySize.y / scale);
    io.DisplayFramebufferScale = ImVec2(scale, scale);
    if (ImGui::IsMousePosValid(&io.MousePos)) io.MousePos = ImVec2(io.MousePos.x / scale, io.MousePos.y / scale);
}

// Re-rasterises the installed fonts for a new scale; they keep their sizes
// in points and the application's font handles stay valid.
void rescale_fonts(ImGuiIO& io, float from, float to) {
    for (ImFontConfig& config : io.Fonts->ConfigData) config.SizePixels *= to / from;
    io.Fonts->ClearTexData();
    io.Fonts->Build();
    io.FontGlobalScale = 1.0f / to;
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
}

WindowState* state_of(HWND hwnd) { return reinterpret_cast<WindowState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

LRESULT CALLBACK window_procedure(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // Buttons go through the queue, not straight into the toolkit's state.
    if (const auto change = win32::button_change(msg, wparam)) {
        if (WindowState* state = state_of(hwnd)) {
            // Captured while a button is down, so a drag that leaves the window still ends.
            const bool was_held = state->buttons.any_held();
            state->buttons.push(*change);
            if (change->down && !was_held && GetCapture() == nullptr) SetCapture(hwnd);
            if (!change->down && !state->buttons.any_held() && GetCapture() == hwnd) ReleaseCapture();
        }
        return 0;
    }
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
                const SIZE min_outer = outer_size(state->min_client, state->dpi);
                info->ptMinTrackSize.x = min_outer.cx;
                info->ptMinTrackSize.y = min_outer.cy;
            }
            return 0;
        case WM_DPICHANGED: {
            // Moved to a monitor with another scaling: take the size Windows
            // suggests and draw at the new scale from the next frame.
            if (WindowState* state = state_of(hwnd)) {
                state->dpi = HIWORD(wparam);
                state->dpi_changed = true;
            }
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_CLOSE:
            // The application decides in its next frame.
            if (WindowState* state = state_of(hwnd)) state->close_requested = true;
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// The step that failed, with the system's reason when the call left one.
// Callers clear the thread's last error before the call, so a call that
// fails without setting it is not blamed on an older error.
std::string failed(std::string_view step) {
    const DWORD code = GetLastError();
    std::string text(step);
    if (code != ERROR_SUCCESS) text += ": " + os_error_text(static_cast<int>(code));
    return text;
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

// The OpenGL entry points the shell calls itself, from System32's
// opengl32.dll (the renderer loads the rest through the same module).
struct OpenGl {
    decltype(&wglCreateContext) create_context = nullptr;
    decltype(&wglMakeCurrent) make_current = nullptr;
    decltype(&wglDeleteContext) delete_context = nullptr;
    decltype(&glGetString) get_string = nullptr;
    decltype(&glClearColor) clear_color = nullptr;
    decltype(&glClear) clear = nullptr;
};

std::expected<OpenGl, std::string> load_opengl() {
    SetLastError(ERROR_SUCCESS);
    if (win32::system_library(L"opengl32.dll") == nullptr) return std::unexpected(failed("cannot load OpenGL"));
    OpenGl gl;
    bool complete = true;
    const auto find = [&]<typename Function>(Function*& slot, const char* name) {
        slot = win32::system_function<Function>(L"opengl32.dll", name);
        complete = complete && slot != nullptr;
    };
    find(gl.create_context, "wglCreateContext");
    find(gl.make_current, "wglMakeCurrent");
    find(gl.delete_context, "wglDeleteContext");
    find(gl.get_string, "glGetString");
    find(gl.clear_color, "glClearColor");
    find(gl.clear, "glClear");
    if (!complete) return std::unexpected("the system's OpenGL library lacks basic functions");
    return gl;
}

// Undoes one start-up step on every path out of run_window, in reverse order.
template <typename Undo>
class Cleanup {
public:
    explicit Cleanup(Undo undo) : undo_(std::move(undo)) {}
    ~Cleanup() { undo_(); }
    Cleanup(const Cleanup&) = delete;
    Cleanup& operator=(const Cleanup&) = delete;

private:
    Undo undo_;
};

}  // namespace

std::expected<void, std::string> run_window(const WindowOptions& options, const WindowAppFactory& factory) {
    // Once for the window's thread: the common item dialogs run in this
    // apartment. Should it fail, the dialogs report it when asked for.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const Cleanup com_cleanup([&] {
        if (SUCCEEDED(com)) CoUninitialize();
    });
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    HICON icon = make_icon(options);
    const Cleanup icon_cleanup([&] {
        if (icon) DestroyIcon(icon);
    });
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hIcon = icon;
    window_class.hIconSm = icon;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = WINDOW_CLASS;
    SetLastError(ERROR_SUCCESS);
    if (!RegisterClassExW(&window_class)) return std::unexpected(failed("cannot register the window class"));
    const Cleanup class_cleanup([&] { UnregisterClassW(WINDOW_CLASS, instance); });

    WindowState state;
    state.min_client = SIZE{options.min_width, options.min_height};
    const SIZE client{options.width, options.height};
    SetLastError(ERROR_SUCCESS);
    HWND hwnd = CreateWindowExW(0, WINDOW_CLASS, win32::to_wide(options.title).c_str(), WINDOW_STYLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, &state);
    if (hwnd == nullptr) return std::unexpected(failed("cannot create the window"));
    const Cleanup window_cleanup([&] {
        win32::set_main_window(nullptr);
        DestroyWindow(hwnd);
    });
    win32::set_main_window(hwnd);
    // Sized once its monitor, and so its scale, is known; shown later.
    state.dpi = dpi_of(hwnd);
    centre(hwnd, outer_size(client, state.dpi));
    float scale = scale_of(state.dpi);

    const auto gl = load_opengl();
    if (!gl) return std::unexpected(gl.error());
    HDC dc = GetDC(hwnd);
    if (dc == nullptr) return std::unexpected("cannot get the window's drawing context");
    const Cleanup dc_cleanup([&] { ReleaseDC(hwnd, dc); });
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    SetLastError(ERROR_SUCCESS);
    const int chosen = ChoosePixelFormat(dc, &format);
    if (chosen == 0) return std::unexpected(failed("cannot find an OpenGL pixel format"));
    SetLastError(ERROR_SUCCESS);
    if (!SetPixelFormat(dc, chosen, &format)) return std::unexpected(failed("cannot set the OpenGL pixel format"));
    SetLastError(ERROR_SUCCESS);
    HGLRC context = gl->create_context(dc);
    if (context == nullptr) return std::unexpected(failed("cannot create the OpenGL context"));
    SetLastError(ERROR_SUCCESS);
    if (!gl->make_current(dc, context)) {
        const std::string error = failed("cannot activate the OpenGL context");
        gl->delete_context(context);
        return std::unexpected(error);
    }
    const Cleanup context_cleanup([&] {
        gl->make_current(nullptr, nullptr);
        gl->delete_context(context);
    });
    // Below OpenGL 3 the renderer's functions do not exist; drawing a frame
    // would call through null pointers.
    if (auto usable = win32::check_opengl_version(reinterpret_cast<const char*>(gl->get_string(GL_VERSION))); !usable) {
        return std::unexpected(usable.error());
    }

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    const Cleanup gui_cleanup([] { ImGui::DestroyContext(); });
    ImGui::GetIO().IniFilename = nullptr;  // nothing is kept between runs
    if (!ImGui_ImplWin32_Init(hwnd)) return std::unexpected("cannot set up the window's input");
    const Cleanup input_cleanup([] { ImGui_ImplWin32_Shutdown(); });
    if (!ImGui_ImplOpenGL3_Init("#version 130")) return std::unexpected("cannot load the OpenGL 3 functions");
    const Cleanup renderer_cleanup([] { ImGui_ImplOpenGL3_Shutdown(); });

    ShowWindow(hwnd, SW_SHOWDEFAULT);
    UpdateWindow(hwnd);

    ImGui::GetIO().FontGlobalScale = 1.0f / scale;  // the fonts are rasterised at the scale
    std::unique_ptr<WindowApp> app = factory(scale);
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

        if (state.dpi_changed) {
            state.dpi_changed = false;
            const float new_scale = scale_of(state.dpi);
            if (new_scale != scale) rescale_fonts(ImGui::GetIO(), scale, new_scale);
            scale = new_scale;
        }
        if (app->refresh_fonts(scale)) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        }
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplWin32_NewFrame();
        to_points(ImGui::GetIO(), scale);
        state.buttons.apply(ImGui::GetIO());
        ImGui::NewFrame();
        if (had_input(ImGui::GetIO()) || state.buttons.pending()) burst = 3;
        const FrameInput input = read_frame_input(state.close_requested, VK_ESCAPE, VK_F5, 'O', 'F');
        state.close_requested = false;

        const FrameOutput output = app->frame(input);
        if (input.close_requested && !output.cancel_close) running = false;

        ImGui::Render();
        // The renderer sets its own viewport; the clear covers the whole window.
        gl->clear_color(0.976f, 0.969f, 0.953f, 1.0f);
        gl->clear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SwapBuffers(dc);

        wait = output.next_frame_after;
        if (burst > 0) --burst;
    }
    // The application goes before the GUI context it draws into.
    app.reset();
    return {};
}

}  // namespace tidewell::platform
