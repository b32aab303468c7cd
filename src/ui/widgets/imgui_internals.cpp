/*
 * Reaches into Dear ImGui's window, layout and popup state for what the public API cannot do. The
 * three child-window helpers share child_window, which rebuilds a child's name the way BeginChild
 * does, so they must run in the window that hosts the child and see the state the last frame left.
 * cut_label_button keeps the toolkit's button order: item size, item add, behaviour, drawing, then
 * the test-engine hook.
 */
#include "ui/widgets/imgui_internals.hpp"

#include <algorithm>
#include <cfloat>

namespace tidewell::imgui_internals {
namespace {

// Looks up "<parent name>/<str_id>_<id in eight hex digits>" in the current window; null until a
// child of that name exists.
ImGuiWindow* child_window(const char* str_id) {
    ImGuiWindow* parent = ImGui::GetCurrentWindow();
    char name[256];
    ImFormatString(name, sizeof name, "%s/%s_%08X", parent->Name, str_id, parent->GetID(str_id));
    return ImGui::FindWindowByName(name);
}

}  // namespace

bool cut_label_button(const char* label, ImVec2 size_arg) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // While the window skips items, nothing is laid out, drawn or pressed.
    if (window->SkipItems) return false;
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImGuiID id = window->GetID(label);
    const char* label_end = ImGui::FindRenderedTextEnd(label);
    const ImVec2 label_size = ImGui::CalcTextSize(label, label_end);
    // A zero component of `size_arg` takes the label-plus-padding default.
    const ImVec2 size = ImGui::CalcItemSize(size_arg, label_size.x + style.FramePadding.x * 2,
                                            label_size.y + style.FramePadding.y * 2);
    const ImVec2 pos = window->DC.CursorPos;
    const ImRect box(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    // The cursor advances before ItemAdd, so a clipped button still takes its room.
    ImGui::ItemSize(size, style.FramePadding.y);
    if (!ImGui::ItemAdd(box, id)) return false;
    bool hovered = false;
    bool held = false;
    const bool pressed = ImGui::ButtonBehavior(box, id, &hovered, &held);
    // Held but dragged off the box shows the plain colour.
    const ImU32 fill = ImGui::GetColorU32(held && hovered ? ImGuiCol_ButtonActive
                                          : hovered        ? ImGuiCol_ButtonHovered
                                                           : ImGuiCol_Button);
    ImGui::RenderNavHighlight(box, id);
    ImGui::RenderFrame(box.Min, box.Max, fill, true, style.FrameRounding);
    const ImVec2 text_min(box.Min.x + style.FramePadding.x, box.Min.y + style.FramePadding.y);
    const ImVec2 text_max(box.Max.x - style.FramePadding.x, box.Max.y - style.FramePadding.y);
    // Clip and ellipsis limits are both the inner right edge, so the "…" stays inside the padding.
    ImGui::RenderTextEllipsis(window->DrawList, text_min, text_max, text_max.x, text_max.x, label, label_end,
                              &label_size);
    // The test-engine macro refers to a local named `g`.
    ImGuiContext& g = *GImGui;  // named as the probe's hook expects
    IMGUI_TEST_ENGINE_ITEM_INFO(id, label, g.LastItemData.StatusFlags);
    return pressed;
}

// Writes only CursorPos, leaving CursorMaxPos as the items set it.
void move_cursor_keeping_content(ImVec2 pos) { ImGui::GetCurrentWindow()->DC.CursorPos = pos; }

float end_content_at_items(float min_bottom) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    float content_bottom = window->DC.CursorMaxPos.y;
    // The cursor at or below the measured bottom means it was moved past the items. Example: last
    // line at 180 with height 20, ItemSpacing 8, cursor 208 gives max(200, 200) = 200.
    if (window->DC.CursorPos.y >= content_bottom) {
        const float last_line = window->DC.CursorPosPrevLine.y + window->DC.PrevLineSize.y;
        content_bottom = std::max(last_line, window->DC.CursorPos.y - ImGui::GetStyle().ItemSpacing.y);
    }
    // `min_bottom` is a floor, whatever was drawn.
    content_bottom = std::max(content_bottom, min_bottom);
    window->DC.CursorMaxPos.y = content_bottom;
    return content_bottom;
}

// A negative TextWrapPos means no wrapping; zero wraps at the window edge and counts as set.
bool text_wrap_set() { return ImGui::GetCurrentWindow()->DC.TextWrapPos >= 0.0f; }

float drawn_content_height() {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    return window->DC.CursorMaxPos.y - window->DC.CursorStartPos.y;
}

void close_popup(ImGuiID id) {
    const ImGuiContext& g = *GImGui;
    // Index 0 is the lowest popup; ClosePopupToLevel removes that level and all above it. An id
    // not on the stack changes nothing.
    for (int level = 0; level < g.OpenPopupStack.Size; ++level) {
        if (g.OpenPopupStack[level].PopupId == id) {
            ImGui::ClosePopupToLevel(level, true);
            return;
        }
    }
}

void scroll_child_to_top(const char* str_id) {
    if (ImGuiWindow* child = child_window(str_id)) {
        child->Scroll.y = 0;
        // FLT_MAX means no pending target, so an earlier wheel target cannot pull the child back
        // down.
        child->ScrollTarget.y = FLT_MAX;
    }
}

std::optional<ImRect> drawn_child_rect(const char* str_id) {
    const ImGuiWindow* child = child_window(str_id);
    // WasActive is false when the child was not submitted last frame, so its rectangle would be
    // stale.
    if (child == nullptr || !child->WasActive) return std::nullopt;
    return child->Rect();
}

void wheel_scroll_child(const char* str_id, float step) {
    ImGuiWindow* area = child_window(str_id);
    const ImGuiIO& io = ImGui::GetIO();
    // Ctrl or Shift wheel turns are left to the toolkit.
    if (area == nullptr || io.MouseWheel == 0 || io.KeyCtrl || io.KeyShift) return;
    // Only acts when the toolkit gave this wheel turn to this child and it has room to scroll.
    if (GImGui->WheelingWindow != area || area->ScrollMax.y <= 0) return;
    // Example: scroll 120, one notch, step 72 gives a target of 48; two notches from 30 stop at 0.
    area->ScrollTarget.y = std::max(0.0f, area->Scroll.y - io.MouseWheel * step);
    // Ratio 0 aligns the target to the top edge.
    area->ScrollTargetCenterRatio.y = 0;
}

}  // namespace tidewell::imgui_internals
