// The Linux window shell: GLFW with an OpenGL 3 context, the GUI toolkit's
// GLFW and OpenGL 3 backends, and a loop that sleeps until input or until
// the application asks for its next frame.
#include <GLFW/glfw3.h>

#include <string>

#include "imgui.h"
#include "imgui_impl_glfw.h"
#include "imgui_impl_opengl3.h"
#include "platform/gui_frame_input.hpp"
#include "platform/window.hpp"

namespace tidewell::platform {
namespace {

std::string last_glfw_error = "unknown error";

void remember_error(int, const char* description) { last_glfw_error = description ? description : "unknown error"; }

struct GlfwSession {
    bool ok = glfwInit() == GLFW_TRUE;
    ~GlfwSession() {
        if (ok) glfwTerminate();
    }
};

}  // namespace

std::expected<void, std::string> run_window(const WindowOptions& options, const WindowAppFactory& factory) {
    glfwSetErrorCallback(remember_error);
    GlfwSession session;
    if (!session.ok) return std::unexpected("cannot initialise the window system: " + last_glfw_error);

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    GLFWwindow* window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
    if (window == nullptr) return std::unexpected("cannot create the window: " + last_glfw_error);
    glfwSetWindowSizeLimits(window, options.min_width, options.min_height, GLFW_DONT_CARE, GLFW_DONT_CARE);
    if (options.icon_size > 0) {
        GLFWimage icon{options.icon_size, options.icon_size, const_cast<unsigned char*>(options.icon_rgba.data())};
        glfwSetWindowIcon(window, 1, &icon);
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // nothing is kept between runs
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init("#version 130");

    {
        std::unique_ptr<WindowApp> app = factory(1.0f);
        // The toolkit settles hover and click states over a few frames after
        // each input, so a short burst follows every event.
        int burst = 3;
        std::optional<std::chrono::milliseconds> wait;
        bool running = true;
        while (running) {
            if (burst > 0) {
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
            ImGui::NewFrame();
            if (had_input(ImGui::GetIO())) burst = 3;
            const FrameInput input = read_frame_input(glfwWindowShouldClose(window) == GLFW_TRUE, GLFW_KEY_ESCAPE,
                                                      GLFW_KEY_F5, GLFW_KEY_O, GLFW_KEY_F);

            const FrameOutput output = app->frame(input);
            if (input.close_requested) {
                if (output.cancel_close) {
                    glfwSetWindowShouldClose(window, GLFW_FALSE);
                } else {
                    running = false;
                }
            }

            ImGui::Render();
            int width = 0, height = 0;
            glfwGetFramebufferSize(window, &width, &height);
            glViewport(0, 0, width, height);
            glClearColor(0.976f, 0.969f, 0.953f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            glfwSwapBuffers(window);

            wait = output.next_frame_after;
            if (burst > 0) --burst;
        }
    }

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    return {};
}

}  // namespace tidewell::platform
