// A vertical scroll area as tall as its content, up to a limit. The height
// of the content is learnt as it is drawn and used from the next frame on.
#pragma once

#include <algorithm>

#include "imgui.h"
#include "imgui_internal.h"

namespace tidewell {

template <class Draw>
void scroll_area(const char* id, float width, float max_height, Draw draw) {
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID(id);
    const float known = storage->GetFloat(key, max_height);
    ImGui::BeginChild(id, ImVec2(width, std::clamp(known, 1.0f, max_height)), false);
    draw();
    const ImGuiWindow* area = ImGui::GetCurrentWindow();
    const float content = area->DC.CursorMaxPos.y - area->DC.CursorStartPos.y;
    ImGui::EndChild();
    storage->SetFloat(key, content);
}

}  // namespace tidewell
