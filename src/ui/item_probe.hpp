// Records the items the toolkit lays out in a frame (label, rectangle,
// disabled state) while a probe is switched on, so tests can find a button
// and click it. Switched off, the toolkit never calls in here.
#pragma once

#include <string>
#include <vector>

#include "imgui.h"

namespace tidewell {

struct ProbedItem {
    ImGuiID id = 0;
    ImVec2 min;
    ImVec2 max;
    std::string label;
    bool disabled = false;
};

class ItemProbe {
public:
    // Starts recording for the current context.
    static void start();
    static void stop();
    // Forgets what the previous frame recorded.
    static void clear();
    static const std::vector<ProbedItem>& items();
    // The last item labelled `label` in full, or whose visible part is
    // `label` ("Scan" finds "Scan##x"); nullptr when there is none.
    static const ProbedItem* find(const std::string& label);
    // An unlabelled item (an invisible button) by its id string in a window.
    static const ProbedItem* find_in_window(const char* window_name, const char* str_id);
};

}  // namespace tidewell
