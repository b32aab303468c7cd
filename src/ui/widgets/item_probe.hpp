// Records the items the toolkit lays out in a frame (label, rectangle,
// disabled state), the texts the panels draw and the frames of named cards
// while a probe is switched on, so tests can find a button, click it and
// check where things lie.
// Switched off, the toolkit never calls in here.
#pragma once

#include <string>
#include <string_view>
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

struct ProbedFrame {
    std::string name;
    ImVec2 min;
    ImVec2 max;
};

class ItemProbe {
public:
    // Starts recording for the current context.
    static void start();
    static void stop();
    static bool active();
    // Forgets what the previous frame recorded.
    static void clear();
    static const std::vector<ProbedItem>& items();
    // The last item labelled `label` in full, or whose visible part is
    // `label` ("Scan" finds "Scan##x"); nullptr when there is none.
    static const ProbedItem* find(const std::string& label);
    // An unlabelled item (an invisible button) by its id string in a window.
    static const ProbedItem* find_in_window(const char* window_name, const char* str_id);

    // A text drawn by the panels, recorded as an item labelled with it.
    static void record_text(std::string_view text, ImVec2 min, ImVec2 max);

    // Card frames, by the name the drawing code gave them.
    static void record_frame(const char* name, ImVec2 min, ImVec2 max);
    static const std::vector<ProbedFrame>& frames();
    static const ProbedFrame* find_frame(const std::string& name);
};

}  // namespace tidewell
