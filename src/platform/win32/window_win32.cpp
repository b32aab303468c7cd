// The Windows window shell: a Win32 window with a WGL OpenGL context, the
// GUI toolkit's Win32 and OpenGL 3 backends, and a loop that draws until the
// window has settled, then sleeps in MsgWaitForMultipleObjectsEx until input,
// a wake-up or the application's next timed frame.
#include <windows.h>
#include <objbase.h>

#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string_view>
#include <utility>

#include "core/texts.hpp"
#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_win32.h"
#include "platform/os_error.hpp"
#include "platform/win32/main_window.hpp"
#include "platform/win32/mouse_buttons.hpp"
#include "platform/win32/opengl_version.hpp"
#include "platform/win32/system_library.hpp"
#include "platform/win32/window_placement.hpp"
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
constexpr UINT_PTR SIZING_TIMER = 1;
constexpr int APP_ICON_RESOURCE = 1;  // the icon's identifier in tidewell.rc.in

struct WindowState {
    SIZE min_client{};  // in points
    UINT dpi = USER_DEFAULT_SCREEN_DPI;
    bool dpi_changed = false;
    bool close_requested = false;
    FrameDriver driver;
    // While the user drags the border or the title bar, Windows runs a
    // message loop of its own; frames are then drawn from the window
    // procedure, through `redraw`, so the content follows the border.
    bool sizing = false;
    bool drawing = false;
    std::function<void()> redraw;
};

// The running window, for wake_window on other threads.
std::atomic<HWND> window_to_wake = nullptr;

float scale_of(UINT dpi) { return static_cast<float>(dpi) / USER_DEFAULT_SCREEN_DPI; }

// The DPI-scaling functions of Windows 10 1607 and later, found at run time.
UINT dpi_of(HWND hwnd) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto get_dpi_for_window = reinterpret_cast<GetDpiForWindowFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const UINT dpi = get_dpi_for_window != nullptr ? get_dpi_for_window(hwnd) : 0;
    return dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

void move_to(HWND hwnd, const RECT& rect) {
    SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Opens the window at its size for the monitor's scaling, within the work
// area and centred there.
void place_on_opening(HWND hwnd, SIZE client_points, UINT dpi) {
    const RECT work = win32::work_area_of(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY));
    move_to(hwnd, win32::opening_rect(work, client_points, dpi));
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

// The program's icon resource at the size Windows shows for `metric` at
// `dpi`; null in a program without one (the tests), which keeps the class
// icon drawn from the window options.
HICON resource_icon(int metric, UINT dpi) {
    using MetricForDpiFunction = int(WINAPI*)(int, UINT);
    static const auto metric_for_dpi = reinterpret_cast<MetricForDpiFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi")));
    const int size = metric_for_dpi != nullptr ? metric_for_dpi(metric, dpi) : GetSystemMetrics(metric);
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(APP_ICON_RESOURCE), IMAGE_ICON,
                                         size, size, LR_DEFAULTCOLOR));
}

// The title bar's and the taskbar's icons, each drawn at its own size for
// the window's scaling rather than scaled from one image.
void set_window_icons(HWND hwnd, UINT dpi) {
    const std::pair<WPARAM, int> kinds[] = {{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}};
    for (const auto& [kind, metric] : kinds) {
        HICON icon = resource_icon(metric, dpi);
        if (icon == nullptr) continue;
        if (auto old = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_SETICON, kind, reinterpret_cast<LPARAM>(icon)))) {
            DestroyIcon(old);
        }
    }
}

void destroy_window_icons(HWND hwnd) {
    for (const WPARAM kind : {ICON_BIG, ICON_SMALL}) {
        if (auto icon = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_SETICON, kind, 0))) DestroyIcon(icon);
    }
}

WindowState* state_of(HWND hwnd) { return reinterpret_cast<WindowState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

void redraw_while_sizing(WindowState& state) {
    if (state.sizing && !state.drawing && state.redraw) state.redraw();
}

// Windows' own loop for dragging the border or the title bar: a frame on
// every change of size, and on a timer while the application wants frames
// (a scan's progress) though the mouse holds still.
bool handle_sizing_message(HWND hwnd, UINT msg, WPARAM wparam) {
    WindowState* state = state_of(hwnd);
    if (state == nullptr) return false;
    switch (msg) {
        case WM_ENTERSIZEMOVE:
            state->sizing = true;
            return true;
        case WM_EXITSIZEMOVE:
            state->sizing = false;
            KillTimer(hwnd, SIZING_TIMER);
            return true;
        case WM_SIZE:
            redraw_while_sizing(*state);
            return false;  // the default handling as well
        case WM_TIMER:
            if (wparam != SIZING_TIMER) return false;
            redraw_while_sizing(*state);
            return true;
        default:
            return false;
    }
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // Buttons and keys go through the queue, not straight into the toolkit's state.
    if (const auto change = win32::button_change(msg, wparam)) {
        if (WindowState* state = state_of(hwnd)) {
            // Captured while a button is down, so a drag that leaves the window still ends.
            InputQueue& input = state->driver.input;
            const bool was_held = input.any_button_held();
            input.button(change->button, change->down);
            if (change->down && !was_held && GetCapture() == nullptr) SetCapture(hwnd);
            if (!change->down && !input.any_button_held() && GetCapture() == hwnd) ReleaseCapture();
        }
        return 0;
    }
    if (const auto change = win32::key_change(msg, wparam, lparam)) {
        if (WindowState* state = state_of(hwnd)) state->driver.input.key(change->key, change->down);
        // Alt+F4 and the system menu's keys still reach Windows.
        return DefWindowProcW(hwnd, msg, wparam, lparam);
    }
    if (msg == WM_KILLFOCUS) {
        // Keys released elsewhere never send their release here.
        if (WindowState* state = state_of(hwnd)) state->driver.input.release_keys();
    }
    if (ImGui::GetCurrentContext() != nullptr && ImGui_ImplWin32_WndProcHandler(hwnd, msg, wparam, lparam)) return 1;
    if (handle_sizing_message(hwnd, msg, wparam)) return 0;
    switch (msg) {
        case WM_NCCREATE: {
            const auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
            break;
        }
        case WM_GETMINMAXINFO:
            // The minimum size in points, unless the work area is smaller.
            if (WindowState* state = state_of(hwnd)) {
                auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
                const RECT work = win32::work_area_of(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
                const SIZE min_outer = win32::fit_size(win32::outer_size(state->min_client, state->dpi), work);
                info->ptMinTrackSize.x = min_outer.cx;
                info->ptMinTrackSize.y = min_outer.cy;
            }
            return 0;
        case WM_DPICHANGED: {
            // Moved to a monitor with another scaling: take the size Windows
            // suggests, within that monitor's work area, and draw at the new
            // scale from the next frame.
            if (WindowState* state = state_of(hwnd)) {
                state->dpi = HIWORD(wparam);
                state->dpi_changed = true;
            }
            set_window_icons(hwnd, HIWORD(wparam));
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            const RECT work = win32::work_area_of(MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST));
            move_to(hwnd, win32::rect_within(*suggested, work));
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
    if (win32::system_library(L"opengl32.dll") == nullptr) return std::unexpected(failed(tr(TextId::window_no_opengl)));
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
    if (!complete) return std::unexpected(std::string(tr(TextId::window_opengl_incomplete)));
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

void wake_window() {
    // A posted message ends the loop's wait; it does nothing itself.
    if (const HWND hwnd = window_to_wake.load()) PostMessageW(hwnd, WM_NULL, 0, 0);
}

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
    if (!RegisterClassExW(&window_class)) return std::unexpected(failed(tr(TextId::window_class_failed)));
    const Cleanup class_cleanup([&] { UnregisterClassW(WINDOW_CLASS, instance); });

    WindowState state;
    state.min_client = SIZE{options.min_width, options.min_height};
    const SIZE client{options.width, options.height};
    SetLastError(ERROR_SUCCESS);
    HWND hwnd = CreateWindowExW(0, WINDOW_CLASS, win32::to_wide(options.title).c_str(), WINDOW_STYLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, &state);
    if (hwnd == nullptr) return std::unexpected(failed(tr(TextId::window_not_created)));
    const Cleanup window_cleanup([&] {
        win32::set_main_window(nullptr);
        DestroyWindow(hwnd);
    });
    win32::set_main_window(hwnd);
    // Sized once its monitor, and so its scale, is known; shown later.
    state.dpi = dpi_of(hwnd);
    place_on_opening(hwnd, client, state.dpi);
    set_window_icons(hwnd, state.dpi);
    const Cleanup window_icons_cleanup([&] { destroy_window_icons(hwnd); });
    float scale = scale_of(state.dpi);

    const auto gl = load_opengl();
    if (!gl) return std::unexpected(gl.error());
    HDC dc = GetDC(hwnd);
    if (dc == nullptr) return std::unexpected(std::string(tr(TextId::window_no_drawing_context)));
    const Cleanup dc_cleanup([&] { ReleaseDC(hwnd, dc); });
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    SetLastError(ERROR_SUCCESS);
    const int chosen = ChoosePixelFormat(dc, &format);
    if (chosen == 0) return std::unexpected(failed(tr(TextId::window_no_pixel_format)));
    SetLastError(ERROR_SUCCESS);
    if (!SetPixelFormat(dc, chosen, &format)) return std::unexpected(failed(tr(TextId::window_pixel_format_refused)));
    SetLastError(ERROR_SUCCESS);
    HGLRC context = gl->create_context(dc);
    if (context == nullptr) return std::unexpected(failed(tr(TextId::window_no_opengl_context)));
    SetLastError(ERROR_SUCCESS);
    if (!gl->make_current(dc, context)) {
        const std::string error = failed(tr(TextId::window_opengl_context_inactive));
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
    if (!ImGui_ImplWin32_Init(hwnd)) return std::unexpected(std::string(tr(TextId::window_no_input)));
    const Cleanup input_cleanup([] { ImGui_ImplWin32_Shutdown(); });
    if (!ImGui_ImplOpenGL3_Init("#version 130")) return std::unexpected(std::string(tr(TextId::window_no_opengl3)));
    const Cleanup renderer_cleanup([] { ImGui_ImplOpenGL3_Shutdown(); });

    ShowWindow(hwnd, SW_SHOWDEFAULT);
    UpdateWindow(hwnd);

    ImGui::GetIO().FontGlobalScale = 1.0f / scale;  // the fonts are rasterised at the scale
    state.driver.modifiers = {{VK_LCONTROL, VK_RCONTROL}, {VK_LSHIFT, VK_RSHIFT}, {VK_LMENU, VK_RMENU},
                              {VK_LWIN, VK_RWIN}};
    state.driver.shortcuts = {VK_ESCAPE, VK_F5, 'O', 'F'};
    window_to_wake = hwnd;
    const Cleanup wake_cleanup([] { window_to_wake = nullptr; });
    std::unique_ptr<WindowApp> app = factory(scale);
    std::optional<std::chrono::milliseconds> wait;
    bool running = true;
    const auto draw_frame = [&] {
        state.drawing = true;
        if (state.dpi_changed) {
            state.dpi_changed = false;
            const float new_scale = scale_of(state.dpi);
            if (new_scale != scale) rescale_fonts(ImGui::GetIO(), scale, new_scale);
            scale = new_scale;
        }
        // Names of a new report may need glyphs the atlas does not hold yet.
        if (app->refresh_fonts(scale)) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        }
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplWin32_NewFrame();
        to_points(ImGui::GetIO(), scale);
        const bool close_requested = std::exchange(state.close_requested, false);
        const FrameOutput output = state.driver.run(*app, close_requested, FrameSettler::Clock::now());
        if (close_requested && !output.cancel_close) running = false;

        // The renderer sets its own viewport; the clear covers the whole window.
        gl->clear_color(0.976f, 0.969f, 0.953f, 1.0f);
        gl->clear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SwapBuffers(dc);

        wait = output.next_frame_after;
        state.drawing = false;
    };
    state.redraw = [&] {
        draw_frame();
        // Frames that are still settling come as fast as the timer allows.
        const bool settling = state.driver.settler.settling() || state.driver.input.pending();
        if (running && (wait || settling)) {
            const UINT interval = settling ? USER_TIMER_MINIMUM : static_cast<UINT>(wait->count());
            SetTimer(hwnd, SIZING_TIMER, std::max<UINT>(interval, USER_TIMER_MINIMUM), nullptr);
        } else {
            KillTimer(hwnd, SIZING_TIMER);
        }
    };
    const Cleanup redraw_cleanup([&] { state.redraw = nullptr; });

    while (running) {
        if (!state.driver.settler.settling() && !state.driver.input.pending()) {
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
        draw_frame();
    }
    // The application goes before the GUI context it draws into.
    app.reset();
    return {};
}

}  // namespace tidewell::platform
