// The Linux window shell: GLFW with an OpenGL 3 context, the GUI toolkit's
// GLFW and OpenGL 3 backends, and a loop that draws until the window has
// settled, then sleeps until input, a wake-up or the application's next
// timed frame.
#include <GLFW/glfw3.h>

#include <mutex>
#include <string>

#include "imgui.h"
#include "imgui_impl_glfw.h"
#include "imgui_impl_opengl3.h"
#include "core/texts.hpp"
#include "platform/gui_frame_input.hpp"
#include "platform/window.hpp"

namespace tidewell::platform {
namespace {

std::string last_glfw_error(tr(TextId::unknown_error));

void remember_error(int, const char* description) { last_glfw_error = description ? description : tr(TextId::unknown_error); }

struct GlfwSession {
    bool ok = glfwInit() == GLFW_TRUE;
    ~GlfwSession() {
        if (ok) glfwTerminate();
    }
};

// Whether a window loop runs, so that wake_window never posts to a GLFW
// that is not there.
std::mutex wake_mutex;
bool window_running = false;

struct RunningWindow {
    RunningWindow() { set(true); }
    ~RunningWindow() { set(false); }
    static void set(bool running) {
        const std::lock_guard lock(wake_mutex);
        window_running = running;
    }
};

FrameDriver& driver_of(GLFWwindow* window) { return *static_cast<FrameDriver*>(glfwGetWindowUserPointer(window)); }

// Keys and buttons go through the driver's queue; the toolkit's backend,
// which chains to these, sees the same events but its state is replaced
// each frame.
void on_key(GLFWwindow* window, int key, int, int action, int) {
    if (action != GLFW_REPEAT) driver_of(window).input.key(key, action == GLFW_PRESS);
}

void on_mouse_button(GLFWwindow* window, int button, int action, int) {
    driver_of(window).input.button(button, action == GLFW_PRESS);
}

void on_focus(GLFWwindow* window, int focused) {
    if (!focused) driver_of(window).input.release_keys();
}

}  // namespace

void wake_window() {
    const std::lock_guard lock(wake_mutex);
    if (window_running) glfwPostEmptyEvent();
}

std::expected<void, std::string> run_window(const WindowOptions& options, const WindowAppFactory& factory) {
    glfwSetErrorCallback(remember_error);
    GlfwSession session;
    if (!session.ok) return std::unexpected(fill(TextId::window_system_failed, {last_glfw_error}));

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    if (window == nullptr) return std::unexpected(fill(TextId::window_create_failed, {last_glfw_error}));
    glfwSetWindowSizeLimits(window, options.min_width, options.min_height, GLFW_DONT_CARE, GLFW_DONT_CARE);
    if (options.icon_size > 0) {
        GLFWimage icon{options.icon_size, options.icon_size, const_cast<unsigned char*>(options.icon_rgba.data())};
        glfwSetWindowIcon(window, 1, &icon);
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    FrameDriver driver;
    driver.modifiers = {{GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL},
                        {GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT},
                        {GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT},
                        {GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER}};
    driver.shortcuts = {GLFW_KEY_ESCAPE, GLFW_KEY_F5, GLFW_KEY_O, GLFW_KEY_F};
    glfwSetWindowUserPointer(window, &driver);
    // Installed before the backend's, which then calls them.
    glfwSetKeyCallback(window, on_key);
    glfwSetMouseButtonCallback(window, on_mouse_button);
    glfwSetWindowFocusCallback(window, on_focus);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing is kept between runs
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");

    {
        const RunningWindow running_window;
        std::unique_ptr<WindowApp> app = factory(1.0f);
        std::optional<std::chrono::milliseconds> wait;
        bool running = true;
        while (running) {
            if (driver.settler.settling() || driver.input.pending()) {
                glfwPollEvents();
            } else if (wait) {
                glfwWaitEventsTimeout(static_cast<double>(wait->count()) / 1000.0);
            } else {
                glfwWaitEvents();
            }
            if (app->refresh_fonts(1.0f)) {
                ImGui_ImplOpenGL3_DestroyFontsTexture();
                ImGui_ImplOpenGL3_CreateFontsTexture();
            }
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplGlfw_NewFrame();
            const bool close_requested = glfwWindowShouldClose(window) == GLFW_TRUE;
            const FrameOutput output = driver.run(*app, close_requested, FrameSettler::Clock::now());
            if (close_requested) {
                if (output.cancel_close) {
                    glfwSetWindowShouldClose(window, GLFW_FALSE);
                } else {
                    running = false;
                }
            }

            int width = 0, height = 0;
            glfwGetFramebufferSize(window, &width, &height);
            glViewport(0, 0, width, height);
            glClearColor(0.976f, 0.969f, 0.953f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            glfwSwapBuffers(window);

            wait = output.next_frame_after;
        }
    }

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    return {};
}

}  // namespace tidewell::platform
