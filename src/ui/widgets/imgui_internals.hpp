// Everything the window does with Dear ImGui's private state, in one place.
//
// We build against Dear ImGui 1.86 (the sources under .cache/sources). The
// functions below read or write fields of ImGuiWindow and ImGuiContext from
// imgui_internal.h, or repeat code of the toolkit's own, and that header
// promises nothing between versions. After an upgrade, read each function
// against the new sources; what breaks is written next to it, with the
// tests that notice. The rest of the views use only the toolkit's public API
// plus the long-standing item helpers of imgui_internal.h (ImRect, ItemSize,
// ItemAdd, RenderTextEllipsis, OpenPopupEx, BeginPopupEx).
#pragma once

#include <optional>

#include "imgui.h"
#include "imgui_internal.h"

namespace tidewell::imgui_internals {

// The toolkit's Button (ButtonEx without flags), with the label cut by "…"
// when `size` is too narrow for it. A copy of 1.86's ButtonEx with
// RenderTextEllipsis in place of RenderTextClipped: compare it with ButtonEx
// after an upgrade (item status flags, nav highlight, the test engine's
// item hook, which the drawing tests' item probe relies on).
bool cut_label_button(const char* label, ImVec2 size);

// Moves the cursor to `pos` without growing the window's measured content,
// which SetCursorScreenPos would (it raises DC.CursorMaxPos). Rows laid out
// from both sides end with this, so a card around them ends at their items.
// Writes DC.CursorPos; if a version measures the content from it, rows
// outside a card leave one item spacing more below them.
void move_cursor_keeping_content(ImVec2 pos);

// The bottom of what the current group has drawn, for a card about to
// close: the lowest item, or, when the cursor was moved below the items
// (to the start of a next line), the lower of the last line and that cursor
// less one item spacing. Then makes that the group's measured bottom, so
// EndGroup ends there. Reads and writes DC.CursorMaxPos,
// DC.CursorPosPrevLine and DC.PrevLineSize; if these change meaning, cards
// end one line low (LayoutTest.CardFrameEndsAtTheLowestItem).
float end_content_at_items(float min_bottom);

// True when a text wrap position is pushed in the current window
// (DC.TextWrapPos), as inside a card.
bool text_wrap_set();

// The height of what the current window has drawn so far, from its first
// item (DC.CursorMaxPos less DC.CursorStartPos).
float drawn_content_height();

// Closes the popup `id` and the popups above it, if it is open: a modal
// the toolkit would keep open until the user closes it. Walks OpenPopupStack.
void close_popup(ImGuiID id);

// BeginChild(str_id) in the current window opens a window whose name the
// toolkit makes from the parent's name, str_id and the id ("%s/%s_%08X" in
// 1.86); these find it as the last frame left it. If a version names child
// windows otherwise they find nothing: the list then keeps its scroll when
// the view changes and scrolls by the toolkit's wheel step
// (FileListTest.TenThousandRowsDrawOnlyWhatIsVisibleAndKeepTheirScroll),
// and the progress card stops waiting for clicks on the rows to end.
//
// Scrolls the child to its top in this frame.
void scroll_child_to_top(const char* str_id);
// The child's rectangle on screen, when it was drawn in the last frame.
std::optional<ImRect> drawn_child_rect(const char* str_id);
// When this frame's wheel turn scrolls the child, moves it by `step` per
// notch instead of the toolkit's few lines of text (ScrollTarget,
// WheelingWindow).
void wheel_scroll_child(const char* str_id, float step);

}  // namespace tidewell::imgui_internals
