// A toolkit context without a window or renderer: a fixed display size, a
// steady frame time and a built font atlas, enough to lay out and hit-test.
#pragma once

#include "imgui.h"

namespace tidewell::testing {

inline void create_headless_context(ImVec2 display_size = ImVec2(1200, 820)) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = display_size;
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
}

}  // namespace tidewell::testing
