// Vertical scroll areas: one as tall as its content up to a limit, and the
// way lists move by wheel and keyboard at the pace of desktop lists.
#pragma once

#include <algorithm>

#include "imgui.h"
#include "ui/widgets/imgui_internals.hpp"

namespace tidewell {

// Rows one wheel notch moves a list by.
inline constexpr float WHEEL_ROWS = 3;

template <class Draw>
void scroll_area(const char* id, float width, float max_height, Draw draw) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID(id);
    const float known = storage->GetFloat(key, max_height);
    ImGui::BeginChild(id, ImVec2(width, std::clamp(known, 1.0f, max_height)), false);
    draw();
    const float content = imgui_internals::drawn_content_height();
    ImGui::EndChild();
    storage->SetFloat(key, content);
}

// Call before BeginChild(str_id): when this frame's wheel turn scrolls that
// area, it moves WHEEL_ROWS rows of `row_pitch` per notch instead of the
// toolkit's few lines of text.
inline void list_wheel_step(const char* str_id, float row_pitch) {
    imgui_internals::wheel_scroll_child(str_id, WHEEL_ROWS * row_pitch);
}

// True while keys may move or act on a list: no text field takes them and
// no menu or dialog is open.
inline bool list_keys_free() {
    return !ImGui::GetIO().WantTextInput &&
           !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

// Inside a scroll area: Page Up and Page Down move it by its height less one
// row, Home and End to its ends.
inline void list_page_keys(float row_pitch) {
    if (!list_keys_free()) return;
    const auto pressed = [](ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), true); };
    const float page = std::max(row_pitch, ImGui::GetWindowHeight() - row_pitch);
    if (pressed(ImGuiKey_PageDown)) ImGui::SetScrollY(std::min(ImGui::GetScrollY() + page, ImGui::GetScrollMaxY()));
    if (pressed(ImGuiKey_PageUp)) ImGui::SetScrollY(std::max(ImGui::GetScrollY() - page, 0.0f));
    if (pressed(ImGuiKey_Home)) ImGui::SetScrollY(0);
    if (pressed(ImGuiKey_End)) ImGui::SetScrollY(ImGui::GetScrollMaxY());
}

}  // namespace tidewell
