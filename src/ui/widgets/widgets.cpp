/*
 * Draws the panels' common pieces on top of Dear ImGui: styled text, wrapped or cut paths,
 * buttons, cards, rows, fixed panels and small gauges. Each drawing helper picks its font from the
 * FontSet for the length of one call and pairs every style push with a pop before returning.
 * path_lines is pure layout driven by a `measure` callback, and path_block feeds it real text
 * widths. Row and Card are scopes: the constructor records where the content starts and the
 * destructor moves the cursor, and for Card draws its frame, once the content is known. When the
 * item probe is active, text and card frames are reported to it with their screen rectangles.
 */
#include "ui/widgets/widgets.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "imgui_internal.h"
#include "ui/widgets/imgui_internals.hpp"
#include "ui/widgets/item_probe.hpp"
#include "ui/widgets/palette.hpp"

namespace tidewell::widgets {
namespace {

// Pops in the destructor, so the font stack is restored on every return path, including
// text_ellipsis's early return.
struct FontScope {
    explicit FontScope(ImFont* font) { ImGui::PushFont(font); }
    ~FontScope() { ImGui::PopFont(); }
};

}  // namespace

void text(const FontSet& fonts, std::string_view s, float size, FontFamily family, ImU32 color, bool wrap) {
    FontScope font(fonts.get(family, size));
    ImGui::PushStyleColor(ImGuiCol_Text, color);
    // Inside a card the card's wrap position already holds.
    const bool push_wrap = wrap && !imgui_internals::text_wrap_set();
    if (push_wrap) ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
    // The probe gets the rectangle the toolkit just laid out for the text, wrapped lines included.
    if (ItemProbe::active()) ItemProbe::record_text(s, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    if (push_wrap) ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

ImVec2 text_size(const FontSet& fonts, std::string_view s, float size, FontFamily family) {
    FontScope font(fonts.get(family, size));
    return ImGui::CalcTextSize(s.data(), s.data() + s.size());
}

// Registers its own item instead of calling a text widget, so the cut width, not the full text
// width, is what advances the layout.
bool text_ellipsis(const FontSet& fonts, std::string_view s, float max_width, float size, FontFamily family,
                   ImU32 color, const char* id_name) {
    FontScope font(fonts.get(family, size));
    const ImVec2 full = ImGui::CalcTextSize(s.data(), s.data() + s.size());
    // The item is as wide as the text, capped at `max_width` and at least 1. For example, full 200
    // with max 120 gives 120, and empty text gives 1.
    const float width = std::max(1.0f, std::min(full.x, max_width));
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImRect box(pos, ImVec2(pos.x + width, pos.y + full.y));
    ImGui::ItemSize(box);
    const ImGuiID id = ImGui::GetID(id_name);
    const bool visible = ImGui::ItemAdd(box, id);
    if (ItemProbe::active()) ItemProbe::record_text(s, box.Min, box.Max);
    // A clipped line still takes its space and is still reported to the probe, but is neither
    // drawn nor tested for hover.
    if (!visible) return false;
    ImGui::PushStyleColor(ImGuiCol_Text, color);
    ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), box.Min, box.Max, box.Max.x, box.Max.x, s.data(),
                              s.data() + s.size(), &full);
    ImGui::PopStyleColor();
    return ImGui::IsItemHovered();
}

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The byte offset of the code point boundary at or before `offset`.
std::size_t boundary_at_or_before(std::string_view s, std::size_t offset) {
    while (offset > 0 && offset < s.size() && (static_cast<unsigned char>(s[offset]) & 0xC0) == 0x80) --offset;
    return offset;
}

// The longest prefix of `s` (ending on a code point boundary) that `fits`;
// at least one code point, so that every line makes progress.
template <class Fits>
std::size_t longest_fitting_prefix(std::string_view s, Fits fits) {
    // When the whole string fits, its full size is returned without building the list of ends.
    if (fits(s)) return s.size();
    std::vector<std::size_t> ends;  // the end of each code point
    for (std::size_t i = 1; i <= s.size(); ++i) {
        // For "aé" (bytes 61 C3 A9) the ends are {1, 3}.
        if (i == s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ends.push_back(i);
    }
    // The search keeps `low` as taken and `high` as too long. `high` is known not to fit because
    // the whole string failed above. With one code point, low equals high and it is returned even
    // though it does not fit.
    std::size_t low = 0;  // ends[low] is taken
    std::size_t high = ends.size() - 1;  // ends[high] does not fit
    while (high - low > 1) {
        const std::size_t mid = (low + high) / 2;
        if (fits(s.substr(0, ends[mid]))) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return ends[low];
}

}  // namespace

std::vector<std::string> path_lines(std::string_view path, float width, std::size_t max_lines,
                                    const std::function<float(std::string_view)>& measure) {
    const auto fits = [&](std::string_view s) { return measure(s) <= width; };
    std::vector<std::string> lines;
    std::string_view rest = path;
    // Greedy wrapping, after the last separator that fits on each line.
    std::vector<std::size_t> line_ends;  // offsets into `path`
    while (!rest.empty()) {
        std::size_t take = longest_fitting_prefix(rest, fits);
        if (take < rest.size()) {
            // Moves the break back to just after the last separator in the prefix, so the
            // separator ends the line. The loop stops at i > 1, so a separator at the very start
            // never makes a line of one character. For example, a fitting prefix "/usr/loc" of
            // "/usr/local/bin" becomes "/usr/".
            for (std::size_t i = take; i > 1; --i) {
                if (is_separator(rest[i - 1])) {
                    take = i;
                    break;
                }
            }
        }
        lines.emplace_back(rest.substr(0, take));
        rest.remove_prefix(take);
        // Offsets are kept in terms of `path`, so the cut below can find where any kept line ends.
        line_ends.push_back(path.size() - rest.size());
    }
    // A `max_lines` of 0 means no limit.
    if (lines.size() <= max_lines || max_lines == 0) return lines;

    // Cut: the first lines as wrapped, then "…" and the longest end of the
    // path that fits, starting at a separator when one lies inside it.
    lines.resize(max_lines - 1);
    // The byte offset where the last kept line ends. It is 0 when only one line is allowed, so the
    // tail may then come from anywhere in the path.
    const std::size_t head_end = max_lines > 1 ? line_ends[max_lines - 2] : 0;
    const std::string_view ellipsis = "…";
    const std::string_view tail_room = path.substr(head_end);
    std::size_t start = tail_room.size();
    // Grows the tail one code point at a time from the end while "…" plus the tail still fits. If
    // even the last character does not fit, the tail stays empty and the line is "…" alone.
    while (start > 0) {
        const std::size_t earlier = boundary_at_or_before(tail_room, start - 1);
        std::string candidate(ellipsis);
        candidate += tail_room.substr(earlier);
        if (!fits(candidate)) break;
        start = earlier;
    }
    std::string_view tail = tail_room.substr(start);
    // Drops characters up to the first separator in the tail, so "cal/bin/tool" becomes
    // "/bin/tool". A tail with no separator is kept whole.
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (is_separator(tail[i])) {
            tail.remove_prefix(i);
            break;
        }
    }
    lines.push_back(std::string(ellipsis) + std::string(tail));
    return lines;
}

bool path_block(const FontSet& fonts, std::string_view path, float size, ImU32 color, std::size_t max_lines,
                float width) {
    const auto measure = [&](std::string_view s) { return text_size(fonts, s, size, FontFamily::proportional).x; };
    const float line_width = width > 0 ? width : ImGui::GetContentRegionAvail().x;
    // The width is floored at 1, so a collapsed region still lays out one code point per line
    // rather than measuring against zero.
    const std::vector<std::string> lines = path_lines(path, std::max(1.0f, line_width), max_lines, measure);
    std::string joined;
    std::string unbroken;
    for (const std::string& line : lines) {
        if (!joined.empty()) joined += '\n';
        joined += line;
        unbroken += line;
    }
    text(fonts, joined, size, FontFamily::proportional, color);
    // Wrapping only splits the path, so the lines put back together equal it unless the middle was
    // replaced by "…".
    const bool cut = unbroken != path;
    if (cut) hover_text(path);
    return cut;
}

void close_popup_on_escape() {
    // With repeat off, a held Escape acts once rather than on every key repeat.
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) ImGui::CloseCurrentPopup();
}

// Must make the same choices of size, family and padding as styled_button. The 8 matches the small
// frame padding pushed there. The "##" id part of the label is left out, as it is not drawn.
float button_width(const FontSet& fonts, const char* label, ButtonStyle style) {
    const float size = style == ButtonStyle::small ? 12.5f : 14.0f;
    const bool filled = style == ButtonStyle::primary || style == ButtonStyle::danger;
    const FontFamily family = filled ? FontFamily::semibold : FontFamily::proportional;
    const float padding = style == ButtonStyle::small ? 8.0f : ImGui::GetStyle().FramePadding.x;
    const std::string_view visible(label, static_cast<std::size_t>(ImGui::FindRenderedTextEnd(label) - label));
    return text_size(fonts, visible, size, family).x + padding * 2;
}

namespace {

bool styled_button(const FontSet& fonts, const char* label, bool enabled, ButtonStyle style, ImVec2 size,
                   bool cut_label) {
    const bool danger = style == ButtonStyle::danger;
    const bool filled = style == ButtonStyle::primary || danger;
    const bool small = style == ButtonStyle::small;
    FontScope font(fonts.get(filled ? FontFamily::semibold : FontFamily::proportional, small ? 12.5f : 14.0f));
    // Counts the colours pushed, so the single pop below removes exactly those: four for filled
    // buttons, none otherwise.
    int colors = 0;
    // A filled button darkens on hover and is outlined in its resting colour;
    // the others are outlined in teal.
    const ImU32 fill = danger ? palette::danger : palette::teal;
    const ImU32 pressed = danger ? palette::danger_dark : palette::teal_dark;
    if (filled) {
        ImGui::PushStyleColor(ImGuiCol_Button, fill);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, pressed);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, pressed);
        ImGui::PushStyleColor(ImGuiCol_Text, palette::white);
        colors = 4;
    }
    if (small) ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, 3));
    // Only the button itself is disabled. The pops that follow run whether or not it was.
    if (!enabled) ImGui::BeginDisabled();
    const bool clicked = cut_label ? imgui_internals::cut_label_button(label, size) : ImGui::Button(label, size);
    if (!enabled) ImGui::EndDisabled();
    if (small) ImGui::PopStyleVar();
    ImGui::PopStyleColor(colors);
    // The hand cursor and border show only on an enabled button. The border is drawn after the
    // button, over its edge, darker while held.
    if (enabled && ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        const ImU32 border = ImGui::IsItemActive() ? pressed : fill;
        ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), border,
                                            ImGui::GetStyle().FrameRounding, 0, 1.0f);
    }
    // Ignores a click the toolkit reported on a disabled button.
    return clicked && enabled;
}

}  // namespace

void label_last_item(const char* label) {
    // Reaches the test engine hook only while the current context has item hooks on. Otherwise
    // this is one flag test.
    if (GImGui->TestEngineHookItems) ImGuiTestEngineHook_ItemInfo(GImGui, ImGui::GetItemID(), label, 0);
}

bool button(const FontSet& fonts, const char* label, bool enabled, ButtonStyle style, ImVec2 size) {
    return styled_button(fonts, label, enabled, style, size, false);
}

bool button_fitting(const FontSet& fonts, const char* label, float max_width, bool enabled, ButtonStyle style) {
    if (button_width(fonts, label, style) <= max_width) return styled_button(fonts, label, enabled, style, {}, false);
    // A label that does not fit gets a fixed width of `max_width`, at least 1, and is drawn cut.
    // The full visible label goes to the hover text.
    const bool clicked = styled_button(fonts, label, enabled, style, ImVec2(std::max(1.0f, max_width), 0), true);
    hover_text(std::string_view(label, static_cast<std::size_t>(ImGui::FindRenderedTextEnd(label) - label)));
    return clicked;
}

void hover_text(std::string_view s, WhenDisabled when_disabled) {
    const ImGuiHoveredFlags flags =
        when_disabled == WhenDisabled::show ? ImGuiHoveredFlags_AllowWhenDisabled : ImGuiHoveredFlags_None;
    if (!ImGui::IsItemHovered(flags)) return;
    ImGui::BeginTooltip();
    // Tooltips wrap at 32 times the font size, for example 448 pixels at a 14-pixel font.
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

void place_right(float right, float width, float top) { ImGui::SetCursorScreenPos(ImVec2(right - width, top)); }

float available_right() { return ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x; }

// `next_line_` starts at the row's top and keeps the lowest cursor height seen, so the destructor
// can pass both sides.
Row::Row() {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    top_ = pos.y;
    left_ = pos.x;
    next_line_ = pos.y;
}

void Row::place_right(float right, float width, float offset_y) {
    // Records how far the left side has come before the cursor jumps back up to the row's top.
    next_line_ = std::max(next_line_, ImGui::GetCursorScreenPos().y);
    widgets::place_right(right, width, top_ + offset_y);
}

Row::~Row() {
    // Straight to the next line, leaving the measure of the content (and so
    // of a card around it) at the items.
    imgui_internals::move_cursor_keeping_content(ImVec2(left_, std::max(next_line_, ImGui::GetCursorScreenPos().y)));
}

Card::Card(const CardStyle& style, float width, const char* probe_name) : style_(style), probe_name_(probe_name) {
    origin_ = ImGui::GetCursorScreenPos();
    width_ = width > 0 ? width : ImGui::GetContentRegionAvail().x;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Content goes to channel 1. The frame drawn in the destructor goes to channel 0, so it lands
    // behind content whose size is only known then.
    splitter_.Split(draw, 2);
    splitter_.SetCurrentChannel(draw, 1);
    ImGui::BeginGroup();
    ImGui::SetCursorScreenPos(ImVec2(origin_.x + style_.padding_min.x, origin_.y + style_.padding_min.y));
    ImGui::BeginGroup();
    // The wrap position is in window coordinates, hence GetCursorPosX rather than the screen x.
    // The destructor pops it first, before ending the groups in reverse order.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + content_width());
}

Card::~Card() {
    ImGui::PopTextWrapPos();
    // The toolkit measures the content to the lowest item or cursor move; a
    // cursor moved to the start of the next line (as after a row laid out
    // from both sides) would make the card one item spacing taller.
    const float content_bottom = imgui_internals::end_content_at_items(origin_.y + style_.padding_min.y);
    ImGui::EndGroup();
    const float bottom = content_bottom + style_.padding_max.y;
    ImGui::SetCursorScreenPos(ImVec2(origin_.x, bottom));
    // The zero-high dummy at the card's origin and bottom stretches the outer group to the card's
    // full width and height, so the next item starts below the frame.
    ImGui::Dummy(ImVec2(width_, 0));
    ImGui::EndGroup();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    splitter_.SetCurrentChannel(draw, 0);
    const ImVec2 max(origin_.x + width_, bottom);
    if (style_.fill != 0) draw->AddRectFilled(origin_, max, style_.fill, style_.rounding);
    if (style_.border_width > 0) draw->AddRect(origin_, max, style_.border, style_.rounding, 0, style_.border_width);
    // Merges the frame and content channels back into the window's draw list. Nested cards each
    // merge their own.
    splitter_.Merge(draw);
    if (probe_name_ != nullptr && ItemProbe::active()) ItemProbe::record_frame(probe_name_, origin_, max);
}

FlowRow::FlowRow(float spacing_x, float spacing_y) : spacing_x_(spacing_x), spacing_y_(spacing_y) {
    right_ = available_right();
}

void FlowRow::next(float width) {
    // The first item stays where the cursor already is.
    if (first_) {
        first_ = false;
        return;
    }
    // Compares the previous item's right edge against the right edge taken at construction. For
    // example, an edge at 420 with spacing 8 and width 80 reaches 508, and with a right edge of
    // 500 the item starts a new line.
    if (ImGui::GetItemRectMax().x + spacing_x_ + width <= right_) {
        ImGui::SameLine(0, spacing_x_);
    } else {
        // The cursor is already on the next line after the item spacing, which is swapped here for
        // `spacing_y_`.
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + spacing_y_);
    }
}

void vertical_space(float height) {
    // Added to the usual spacing between items.
    ImGui::Dummy(ImVec2(0, height));
    // The dummy advanced the cursor by `height` plus item spacing. Taking that spacing back keeps
    // the gap from counting the usual spacing twice.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
}

void begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImU32 fill, float padding_x, float padding_top,
                 float padding_bottom, PanelScroll scroll) {
    // The toolkit keeps one vertical window padding: the bottom one; the
    // content then starts lower by the difference.
    begin_panel(id, pos, size, fill, ImVec2(padding_x, padding_bottom), scroll);
    // Cursor y is window-local, so the content starts `padding_top` below the panel's top.
    ImGui::SetCursorPosY(padding_top);
}

void begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImU32 fill, ImVec2 padding, PanelScroll scroll) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
    // These styles are read when the window begins. They are popped right after, so the panel's
    // content does not inherit them.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                             ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoBringToFrontOnFocus;
    // A scrolling panel shows its bar only while its content is taller than it.
    if (scroll == PanelScroll::none) flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
    // Begin's result is ignored. Callers must call ImGui::End() whether or not the panel is
    // visible.
    ImGui::Begin(id, nullptr, flags);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
}

void share_bar(float fraction, float width) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, 5));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(pos, ImVec2(pos.x + width, pos.y + 5), palette::bar_track, 2);
    const float fill = std::min(1.0f, fraction) * width;
    // A fill narrower than one unit is not drawn, for example a fraction of 0.004 across 200 gives
    // 0.8. Fractions above 1 are clamped to the full width.
    if (fill >= 1) draw->AddRectFilled(pos, ImVec2(pos.x + fill, pos.y + 5), palette::teal, 2);
}

void stat_tile(const FontSet& fonts, std::string_view caption, std::string_view value) {
    ImGui::BeginGroup();
    text(fonts, caption, 12, FontFamily::proportional, palette::muted);
    // The gap between caption and value is 2 instead of the usual item spacing.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + 2);
    text(fonts, value, 19, FontFamily::semibold, palette::ink);
    ImGui::EndGroup();
}

void spinner(float diameter, ImU32 color) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(diameter, diameter));
    // Two units inside the box, so the 3-wide stroke stays within the dummy's area.
    const float radius = diameter * 0.5f - 2.0f;
    const ImVec2 centre(pos.x + diameter * 0.5f, pos.y + diameter * 0.5f);
    const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The arc spans 4.2 radians and its start moves 6 radians a second, about one turn every 1.05
    // seconds.
    draw->PathArcTo(centre, radius, start, start + 4.2f, 24);
    draw->PathStroke(color, 0, 3.0f);
}

}  // namespace tidewell::widgets
