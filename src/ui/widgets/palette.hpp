// The window's colours and text styles.
#pragma once

#include "imgui.h"

namespace tidewell::palette {

constexpr ImU32 rgba(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

inline constexpr ImU32 ink = rgba(28, 35, 48);
inline constexpr ImU32 muted = rgba(106, 114, 128);
inline constexpr ImU32 hairline = rgba(232, 227, 218);
inline constexpr ImU32 canvas = rgba(249, 247, 243);
inline constexpr ImU32 surface = rgba(255, 255, 255);
inline constexpr ImU32 navy = rgba(17, 30, 52);
inline constexpr ImU32 teal = rgba(13, 148, 136);
inline constexpr ImU32 teal_dark = rgba(15, 118, 110);
inline constexpr ImU32 teal_soft = rgba(222, 242, 238);
inline constexpr ImU32 teal_hover = rgba(229, 241, 238);
inline constexpr ImU32 control = rgba(236, 232, 224);
inline constexpr ImU32 control_weak = rgba(240, 236, 229);
inline constexpr ImU32 faint = rgba(252, 250, 247);
inline constexpr ImU32 rose_soft = rgba(252, 236, 233);
inline constexpr ImU32 danger = rgba(185, 56, 47);
inline constexpr ImU32 danger_dark = rgba(150, 42, 35);  // the danger button hovered or pressed
inline constexpr ImU32 white = rgba(255, 255, 255);

// Colours of the side panel and the result views.
inline constexpr ImU32 side_caption = rgba(130, 146, 172);
inline constexpr ImU32 side_text = rgba(204, 213, 228);
inline constexpr ImU32 side_hover = rgba(25, 40, 67);
inline constexpr ImU32 side_current = rgba(33, 51, 84);
inline constexpr ImU32 row_hover = rgba(242, 247, 246);
inline constexpr ImU32 bar_track = rgba(237, 233, 226);
inline constexpr ImU32 warning_text = rgba(214, 128, 24);
inline constexpr ImU32 warning_fill = rgba(253, 243, 228);
inline constexpr ImU32 high_usage = rgba(214, 128, 24);  // a drive's usage bar above 90 %

// The space map's file types, one colour each for the whole scan, distinct
// from each other and from the folders' teal; other types share a calm grey.
inline constexpr ImU32 map_types[] = {
    rgba(52, 92, 148),   // blue
    rgba(214, 128, 24),  // amber
    rgba(185, 56, 47),   // brick
    rgba(112, 84, 160),  // violet
    rgba(86, 140, 62),   // green
    rgba(196, 92, 138),  // rose
    rgba(140, 108, 64),  // umber
    rgba(40, 52, 76),    // slate
};
inline constexpr ImU32 map_other_type = rgba(190, 193, 198);

inline ImVec4 vec(ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); }

}  // namespace tidewell::palette
