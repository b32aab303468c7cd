#include "ui/widgets.hpp"

#include <cmath>
#include <string>

#include "imgui_internal.h"
#include "ui/palette.hpp"

namespace tidewell::widgets {
namespace {

struct FontScope {
    explicit FontScope(ImFont* font) { ImGui::PushFont(font); }
    ~FontScope() { ImGui::PopFont(); }
};

}  // namespace

void text(const FontSet& fonts, std::string_view s, float size, FontFamily family, ImU32 color, bool wrap) {
    FontScope font(fonts.get(family, size));
    ImGui::PushStyleColor(ImGuiCol_Text, color);
    // Inside a card the card's wrap position already holds.
    const bool push_wrap = wrap && ImGui::GetCurrentWindow()->DC.TextWrapPos < 0.0f;
    if (push_wrap) ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
    if (push_wrap) ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

ImVec2 text_size(const FontSet& fonts, std::string_view s, float size, FontFamily family) {
    FontScope font(fonts.get(family, size));
    return ImGui::CalcTextSize(s.data(), s.data() + s.size());
}

bool text_ellipsis(const FontSet& fonts, std::string_view s, float max_width, float size, FontFamily family,
                   ImU32 color) {
    FontScope font(fonts.get(family, size));
    const ImVec2 full = ImGui::CalcTextSize(s.data(), s.data() + s.size());
    const float width = std::max(1.0f, std::min(full.x, max_width));
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImRect box(pos, ImVec2(pos.x + width, pos.y + full.y));
    ImGui::ItemSize(box);
    // An empty text would take the window's own id, which the toolkit refuses.
    const ImGuiID id = s.empty() ? ImGui::GetID("##empty_text") : ImGui::GetID(s.data(), s.data() + s.size());
    if (!ImGui::ItemAdd(box, id)) return false;
    if (GImGui->TestEngineHookItems) label_last_item(std::string(s).c_str());
    ImGui::PushStyleColor(ImGuiCol_Text, color);
    ImGui::RenderTextEllipsis(ImGui::GetWindowDrawList(), box.Min, box.Max, box.Max.x, box.Max.x, s.data(),
                              s.data() + s.size(), &full);
    ImGui::PopStyleColor();
    return ImGui::IsItemHovered();
}

float button_width(const FontSet& fonts, const char* label, ButtonStyle style) {
    const float size = style == ButtonStyle::small ? 12.5f : 14.0f;
    const bool filled = style == ButtonStyle::primary || style == ButtonStyle::danger;
    const FontFamily family = filled ? FontFamily::semibold : FontFamily::proportional;
    const float padding = style == ButtonStyle::small ? 8.0f : ImGui::GetStyle().FramePadding.x;
    const std::string_view visible(label, static_cast<std::size_t>(ImGui::FindRenderedTextEnd(label) - label));
    return text_size(fonts, visible, size, family).x + padding * 2;
}

bool button(const FontSet& fonts, const char* label, bool enabled, ButtonStyle style, ImVec2 size) {
    const bool danger = style == ButtonStyle::danger;
    const bool filled = style == ButtonStyle::primary || danger;
    const bool small = style == ButtonStyle::small;
    FontScope font(fonts.get(filled ? FontFamily::semibold : FontFamily::proportional, small ? 12.5f : 14.0f));
    int colors = 0;
    if (filled) {
        const ImU32 fill = danger ? palette::danger : palette::teal;
        const ImU32 pressed = danger ? palette::danger : palette::teal_dark;
        ImGui::PushStyleColor(ImGuiCol_Button, fill);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, pressed);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, pressed);
        ImGui::PushStyleColor(ImGuiCol_Text, palette::white);
        colors = 4;
    }
    if (small) ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, 3));
    if (!enabled) ImGui::BeginDisabled();
    const bool clicked = ImGui::Button(label, size);
    if (!enabled) ImGui::EndDisabled();
    if (small) ImGui::PopStyleVar();
    ImGui::PopStyleColor(colors);
    if (enabled && ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        const ImU32 border = ImGui::IsItemActive() ? palette::teal_dark : palette::teal;
        ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), border,
                                            ImGui::GetStyle().FrameRounding, 0, 1.0f);
    }
    return clicked && enabled;
}

void label_last_item(const char* label) {
    if (GImGui->TestEngineHookItems) ImGuiTestEngineHook_ItemInfo(GImGui, ImGui::GetItemID(), label, 0);
}

void hover_text(std::string_view s) {
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 32.0f);
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

Card::Card(const CardStyle& style, float width) : style_(style) {
    origin_ = ImGui::GetCursorScreenPos();
    width_ = width > 0 ? width : ImGui::GetContentRegionAvail().x;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    splitter_.Split(draw, 2);
    splitter_.SetCurrentChannel(draw, 1);
    ImGui::BeginGroup();
    ImGui::SetCursorScreenPos(ImVec2(origin_.x + style_.padding_min.x, origin_.y + style_.padding_min.y));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + content_width());
}

Card::~Card() {
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    const float bottom = ImGui::GetItemRectMax().y + style_.padding_max.y;
    ImGui::SetCursorScreenPos(ImVec2(origin_.x, bottom));
    ImGui::Dummy(ImVec2(width_, 0));
    ImGui::EndGroup();
    // The group ends one item spacing too low; the frame ends at the content.
    ImDrawList* draw = ImGui::GetWindowDrawList();
    splitter_.SetCurrentChannel(draw, 0);
    const ImVec2 max(origin_.x + width_, bottom);
    if (style_.fill != 0) draw->AddRectFilled(origin_, max, style_.fill, style_.rounding);
    if (style_.border_width > 0) draw->AddRect(origin_, max, style_.border, style_.rounding, 0, style_.border_width);
    splitter_.Merge(draw);
}

FlowRow::FlowRow(float spacing_x, float spacing_y) : spacing_x_(spacing_x), spacing_y_(spacing_y) {
    left_ = ImGui::GetCursorPosX();
    right_ = left_ + ImGui::GetContentRegionAvail().x;
}

void FlowRow::next(float width) {
    if (first_) {
        first_ = false;
        return;
    }
    const ImVec2 last_max = ImGui::GetItemRectMax();
    const float next_x = last_max.x - ImGui::GetWindowPos().x + ImGui::GetScrollX() + spacing_x_;
    if (next_x + width <= right_) {
        ImGui::SameLine(0, spacing_x_);
    } else {
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + spacing_y_);
    }
}

void vertical_space(float height) {
    // Added to the usual spacing between items.
    ImGui::Dummy(ImVec2(0, height));
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
}

void begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImU32 fill, ImVec2 padding) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin(id, nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
}

void stat_tile(const FontSet& fonts, std::string_view caption, std::string_view value) {
    ImGui::BeginGroup();
    text(fonts, caption, 12, FontFamily::proportional, palette::muted);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + 2);
    text(fonts, value, 19, FontFamily::semibold, palette::ink);
    ImGui::EndGroup();
}

void spinner(float diameter, ImU32 color) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(diameter, diameter));
    const float radius = diameter * 0.5f - 2.0f;
    const ImVec2 centre(pos.x + diameter * 0.5f, pos.y + diameter * 0.5f);
    const float start = static_cast<float>(ImGui::GetTime()) * 6.0f;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PathArcTo(centre, radius, start, start + 4.2f, 24);
    draw->PathStroke(color, 0, 3.0f);
}

}  // namespace tidewell::widgets
