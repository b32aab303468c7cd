// Small drawing helpers shared by the panels: text in a given style, the
// product's buttons, cards with a frame drawn behind their content, and
// rows that wrap.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "imgui.h"
#include "ui/widgets/palette.hpp"
#include "ui/widgets/style.hpp"

namespace tidewell::widgets {

// Draws text at `size` in `family` and `color`; `wrap` wraps at the right
// edge of the available region.
void text(const FontSet& fonts, std::string_view text, float size, FontFamily family, ImU32 color,
          bool wrap = false);

// One line of text cut with "…" to fit `max_width`; true while hovered.
// `id` names the line in the current ID scope (never the text itself, which
// may be empty or change every frame).
bool text_ellipsis(const FontSet& fonts, std::string_view text, float max_width, float size, FontFamily family,
                   ImU32 color, const char* id = "##line");

ImVec2 text_size(const FontSet& fonts, std::string_view text, float size, FontFamily family);

// A path laid out in at most `max_lines` lines of at most `width` (as
// `measure` finds it): broken after a separator where one fits, else between
// characters. A path that needs more lines loses its middle to "…", so both
// its start and its final names show.
std::vector<std::string> path_lines(std::string_view path, float width, std::size_t max_lines,
                                    const std::function<float(std::string_view)>& measure);

// Draws a path by path_lines in `width` (the available width when 0); the
// whole path shows on hover when it was cut. True when it was cut.
bool path_block(const FontSet& fonts, std::string_view path, float size, ImU32 color, std::size_t max_lines,
                float width = 0);

// Closes the popup being drawn when Escape is pressed (the toolkit leaves
// that to keyboard navigation, which the window does not use).
void close_popup_on_escape();

enum class ButtonStyle { normal, primary, small, danger };

// A button drawn greyed and inert when disabled; shows the hover border and
// the pointing hand. True when clicked.
bool button(const FontSet& fonts, const char* label, bool enabled, ButtonStyle style = ButtonStyle::normal,
            ImVec2 size = ImVec2(0, 0));
float button_width(const FontSet& fonts, const char* label, ButtonStyle style = ButtonStyle::normal);

// Gives the last item a label for the drawing tests' item probe (items such
// as invisible buttons have none); a flag test while no probe is on.
void label_last_item(const char* label);

// A button at most `max_width` wide: a label that does not fit is cut with
// "…" and shown whole as hover text. True when clicked.
bool button_fitting(const FontSet& fonts, const char* label, float max_width, bool enabled,
                    ButtonStyle style = ButtonStyle::normal);

// Hover text for the last item. A disabled item reacts to nothing, so it
// shows none unless `when_disabled` says it is meant to.
enum class WhenDisabled { hide, show };
void hover_text(std::string_view text, WhenDisabled when_disabled = WhenDisabled::hide);

// Moves the cursor so that an item `width` wide ends at the screen x
// `right` (such as a card's content_right()), its top at the screen y `top`.
void place_right(float right, float width, float top);
// The screen x where the available region ends.
float available_right();

// One row with items from the left and items placed from the right
// (place_right); when it ends, the cursor starts the next line below the
// taller side.
class Row {
public:
    Row();
    ~Row();
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;

    // Screen y of the row's top.
    float top() const { return top_; }
    // Places the next item from the right, `offset_y` below the row's top.
    void place_right(float right, float width, float offset_y = 0);

private:
    float top_;
    float left_;
    float next_line_;
};

// A card: a frame drawn behind content laid out with an inner margin, as
// wide as the available region (or `width` when given).
struct CardStyle {
    ImU32 fill = 0;
    ImU32 border = 0;
    float border_width = 0;
    float rounding = 0;
    ImVec2 padding_min{0, 0};  // left, top
    ImVec2 padding_max{0, 0};  // right, bottom
};

// The card's frame ends `padding_max.y` below its lowest item; moving the
// cursor to the next line after the content does not make the card taller.
// `probe_name` names the frame for the item probe of the drawing tests.
class Card {
public:
    explicit Card(const CardStyle& style, float width = 0, const char* probe_name = nullptr);
    ~Card();
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;

    // Right edge of the content area, in screen coordinates.
    float content_right() const { return origin_.x + width_ - style_.padding_max.x; }
    float content_width() const { return width_ - style_.padding_min.x - style_.padding_max.x; }

private:
    CardStyle style_;
    ImVec2 origin_;
    float width_;
    const char* probe_name_;
    // Its own channels, so cards can hold cards.
    ImDrawListSplitter splitter_;
};

inline CardStyle surface_card(float padding, float rounding = 14) {
    return CardStyle{palette::surface, palette::hairline, 1, rounding, {padding, padding}, {padding, padding}};
}

// Lays out items left to right and starts a new line when the next one
// would not fit.
class FlowRow {
public:
    explicit FlowRow(float spacing_x, float spacing_y);
    // Places the cursor for an item of the given width.
    void next(float width);

private:
    float spacing_x_;
    float spacing_y_;
    float right_;
    bool first_ = true;
};

void vertical_space(float height);

// A fixed panel of the window: no title, no moving, no rounding, no
// border. Pair with ImGui::End().
enum class PanelScroll { none, vertical };
void begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImU32 fill, ImVec2 padding,
                 PanelScroll scroll = PanelScroll::none);
// The same with different top and bottom margins (left and right stay
// `padding_x`).
void begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImU32 fill, float padding_x, float padding_top,
                 float padding_bottom, PanelScroll scroll = PanelScroll::none);

// A bar 5 high across `width`: the track, and teal over `fraction` of it
// (drawn only when at least one unit wide).
void share_bar(float fraction, float width);

// A caption over a large value.
void stat_tile(const FontSet& fonts, std::string_view caption, std::string_view value);

// A busy spinner `diameter` across, turning with time.
void spinner(float diameter, ImU32 color);

}  // namespace tidewell::widgets
