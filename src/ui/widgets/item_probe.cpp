/*
 * Keeps the probe's records in two file-scope vectors. The toolkit's hooks fill the item list:
 * ItemAdd pushes an item's id, box and disabled state, then ItemInfo names the latest item with
 * that id. Panels add drawn texts and card frames directly. Lookups search newest first, and clear
 * empties both lists.
 */
#include "ui/widgets/item_probe.hpp"

#include <cstdarg>

#include "imgui_internal.h"

namespace tidewell {
namespace {

// Items and recorded texts in drawing order; text entries keep id 0.
std::vector<ProbedItem> recorded;
std::vector<ProbedFrame> recorded_frames;

}  // namespace

// Needs a current context; it is dereferenced unchecked.
void ItemProbe::start() { ImGui::GetCurrentContext()->TestEngineHookItems = true; }

void ItemProbe::stop() {
    // Without a context it only clears the records.
    if (ImGui::GetCurrentContext() != nullptr) ImGui::GetCurrentContext()->TestEngineHookItems = false;
    clear();
}

bool ItemProbe::active() {
    return ImGui::GetCurrentContext() != nullptr && ImGui::GetCurrentContext()->TestEngineHookItems;
}

void ItemProbe::clear() {
    recorded.clear();
    recorded_frames.clear();
}

const std::vector<ProbedItem>& ItemProbe::items() { return recorded; }

const ProbedItem* ItemProbe::find(const std::string& label) {
    // Newest first, so the latest item wins when frames were not cleared between.
    for (auto it = recorded.rbegin(); it != recorded.rend(); ++it) {
        const std::string& full = it->label;
        // Example: "Scan##x" gives 4 and the visible part "Scan"; without "##" substr keeps the
        // whole label.
        const std::size_t hidden = full.find("##");
        if (full == label || (!label.empty() && full.substr(0, hidden) == label)) return &*it;
    }
    return nullptr;
}

const ProbedItem* ItemProbe::find_in_window(const char* window_name, const char* str_id) {
    ImGuiWindow* window = ImGui::FindWindowByName(window_name);
    if (window == nullptr) return nullptr;
    // Hashes with the window's id as seed, matching items created in the window with nothing
    // pushed on the id stack.
    const ImGuiID id = ImHashStr(str_id, 0, window->ID);
    for (auto it = recorded.rbegin(); it != recorded.rend(); ++it) {
        if (it->id == id) return &*it;
    }
    return nullptr;
}

void ItemProbe::record_text(std::string_view text, ImVec2 min, ImVec2 max) {
    ProbedItem item;
    item.min = min;
    item.max = max;
    item.label = text;
    recorded.push_back(std::move(item));
}

void ItemProbe::record_frame(const char* name, ImVec2 min, ImVec2 max) {
    recorded_frames.push_back(ProbedFrame{name, min, max});
}

const std::vector<ProbedFrame>& ItemProbe::frames() { return recorded_frames; }

const ProbedFrame* ItemProbe::find_frame(const std::string& name) {
    for (auto it = recorded_frames.rbegin(); it != recorded_frames.rend(); ++it) {
        if (it->name == name) return &*it;
    }
    return nullptr;
}

}  // namespace tidewell

// The toolkit's item hooks (compiled in with IMGUI_ENABLE_TEST_ENGINE and
// called only while a probe is on).
void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, const ImRect& bb, ImGuiID id) {
    tidewell::ProbedItem item;
    item.id = id;
    item.min = bb.Min;
    item.max = bb.Max;
    // Taken at add time, so items inside BeginDisabled are marked.
    item.disabled = (ctx->CurrentItemFlags & ImGuiItemFlags_Disabled) != 0;
    tidewell::recorded.push_back(std::move(item));
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext*, ImGuiID id, const char* label, ImGuiItemStatusFlags) {
    // Names the newest item with this id; with no match the label is dropped.
    for (auto it = tidewell::recorded.rbegin(); it != tidewell::recorded.rend(); ++it) {
        if (it->id == id) {
            it->label = label != nullptr ? label : "";
            return;
        }
    }
}

// Log and debug-label hooks are defined so the hook set links; logs are dropped and no labels
// given.
void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }
