// What both window shells read from the GUI toolkit each frame: whether
// there was input (so a few more frames settle hover and click states) and
// the shortcuts, by the shell's own key codes.
#pragma once

#include <algorithm>
#include <iterator>

#include "imgui.h"
#include "platform/window.hpp"

namespace tidewell::platform {

inline bool had_input(const ImGuiIO& io) {
    return io.MouseDelta.x != 0 || io.MouseDelta.y != 0 || io.InputQueueCharacters.Size > 0 || io.MouseWheel != 0 ||
           std::any_of(std::begin(io.KeysDown), std::end(io.KeysDown), [](bool down) { return down; }) ||
           std::any_of(std::begin(io.MouseDown), std::end(io.MouseDown), [](bool down) { return down; });
}

// Ctrl+O and Ctrl+F are consumed so that no widget sees the letter.
inline FrameInput read_frame_input(bool close_requested, int escape_key, int f5_key, int o_key, int f_key) {
    ImGuiIO& io = ImGui::GetIO();
    FrameInput input;
    input.close_requested = close_requested;
    input.escape = ImGui::IsKeyPressed(escape_key, false);
    input.f5 = ImGui::IsKeyPressed(f5_key, false);
    input.ctrl_o = io.KeyCtrl && ImGui::IsKeyPressed(o_key, false);
    if (input.ctrl_o) io.KeysDown[o_key] = false;
    input.ctrl_f = io.KeyCtrl && ImGui::IsKeyPressed(f_key, false);
    if (input.ctrl_f) io.KeysDown[f_key] = false;
    return input;
}

}  // namespace tidewell::platform
