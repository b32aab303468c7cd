#include "ui/style.hpp"

#include <cmath>
#include <system_error>

#include "ui/palette.hpp"

namespace tidewell {
namespace {

constexpr float FONT_SIZES[] = {11.0f, 11.5f, 12.0f, 12.5f, 13.0f, 13.5f, 14.0f, 14.5f,
                                16.0f, 16.5f, 17.0f, 18.0f, 19.0f, 21.0f, 22.0f, 30.0f};

// Latin with its extensions (file names), general punctuation (… — – ·),
// arrows (↑ ↓) and the replacement character of invalid names.
constexpr ImWchar GLYPH_RANGES[] = {0x0020, 0x024F, 0x2000, 0x206F, 0x2190, 0x21FF, 0xFFFD, 0xFFFD, 0};

bool readable(const std::optional<std::filesystem::path>& path) {
    std::error_code ignored;
    return path && std::filesystem::is_regular_file(*path, ignored);
}

ImFont* add_face(ImFontAtlas& atlas, const std::filesystem::path& file, float size, bool merge) {
    ImFontConfig config;
    config.MergeMode = merge;
    config.OversampleH = 2;
    config.OversampleV = 1;
    config.PixelSnapH = true;
    return atlas.AddFontFromFileTTF(file.string().c_str(), size, &config, GLYPH_RANGES);
}

}  // namespace

ImFont* FontSet::get(FontFamily family, float size) const {
    ImFont* best = nullptr;
    int best_distance = 1 << 30;
    for (const auto& [k, font] : fonts_) {
        if (k.first != family) continue;
        const int distance = std::abs(k.second - key(size));
        if (distance < best_distance) {
            best_distance = distance;
            best = font;
        }
    }
    return best != nullptr ? best : ImGui::GetFont();
}

FontSet install_fonts(const platform::FontFiles& files, float scale) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    const bool has_regular = readable(files.regular);
    const bool has_semibold = readable(files.semibold);
    FontSet set;
    // The body size first: it becomes the toolkit's default font.
    std::vector<float> sizes{14.0f};
    for (float size : FONT_SIZES) {
        if (size != 14.0f) sizes.push_back(size);
    }
    for (const FontFamily family : {FontFamily::proportional, FontFamily::semibold}) {
        for (const float size : sizes) {
            ImFont* font = nullptr;
            bool merged = false;
            if (family == FontFamily::semibold && has_semibold) {
                font = add_face(atlas, *files.semibold, size * scale, false);
                merged = true;
            }
            if (has_regular) {
                ImFont* regular = add_face(atlas, *files.regular, size * scale, merged);
                if (!merged) font = regular;
                merged = true;
            }
            if (!merged) {
                ImFontConfig config;
                config.SizePixels = size * scale;
                set.add(family, size, atlas.AddFontDefault(&config));
                continue;
            }
            for (const auto& fallback : files.fallbacks) {
                std::error_code ignored;
                if (std::filesystem::is_regular_file(fallback, ignored)) add_face(atlas, fallback, size * scale, true);
            }
            set.add(family, size, font);
        }
    }
    atlas.Build();
    return set;
}

void apply_style() {
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.ItemSpacing = ImVec2(8, 8);
    // 12 × 6 around a button's text would leave a 14-point button 26 high;
    // the vertical padding makes the 30-point minimum height.
    style.FramePadding = ImVec2(12, 8);
    style.FrameRounding = 8;
    style.GrabRounding = 8;
    style.TabRounding = 8;
    style.ChildRounding = 14;
    style.WindowRounding = 14;
    style.PopupRounding = 10;
    style.WindowBorderSize = 1;
    style.PopupBorderSize = 1;
    style.FrameBorderSize = 0;
    style.ScrollbarRounding = 8;

    ImVec4* c = style.Colors;
    using namespace palette;
    c[ImGuiCol_Text] = vec(ink);
    c[ImGuiCol_WindowBg] = vec(canvas);
    c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_PopupBg] = vec(surface);
    c[ImGuiCol_Border] = vec(hairline);
    c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_FrameBg] = vec(control);
    c[ImGuiCol_FrameBgHovered] = vec(teal_hover);
    c[ImGuiCol_FrameBgActive] = vec(teal_soft);
    c[ImGuiCol_Button] = vec(control_weak);
    c[ImGuiCol_ButtonHovered] = vec(teal_hover);
    c[ImGuiCol_ButtonActive] = vec(teal_soft);
    c[ImGuiCol_Header] = vec(teal_soft);
    c[ImGuiCol_HeaderHovered] = vec(teal_hover);
    c[ImGuiCol_HeaderActive] = vec(teal_soft);
    c[ImGuiCol_CheckMark] = vec(teal_dark);
    c[ImGuiCol_Separator] = vec(hairline);
    c[ImGuiCol_TextSelectedBg] = vec(teal_soft);
    c[ImGuiCol_NavHighlight] = vec(teal);
    c[ImGuiCol_ScrollbarBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_ModalWindowDimBg] = ImVec4(0.07f, 0.12f, 0.2f, 0.35f);
}

}  // namespace tidewell
