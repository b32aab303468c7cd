#include "ui/style.hpp"

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include "ui/palette.hpp"

namespace tidewell {
namespace {

constexpr float FONT_SIZES[] = {11.0f, 11.5f, 12.0f, 12.5f, 13.0f, 13.5f, 14.0f, 14.5f,
                                16.0f, 16.5f, 17.0f, 18.0f, 19.0f, 21.0f, 22.0f, 30.0f};

// Latin with its extensions (file names), general punctuation (… — – ·),
// arrows (↑ ↓), the minus sign of size changes and the replacement
// character of invalid names.
constexpr ImWchar GLYPH_RANGES[] = {0x0020, 0x024F, 0x2000, 0x206F, 0x2190, 0x21FF, 0x2212, 0x2212, 0xFFFD, 0xFFFD, 0};

// The whole file, or nothing when it cannot be read.
std::unique_ptr<std::vector<char>> read_font_file(const std::filesystem::path& path) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) return nullptr;
    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_unique<std::vector<char>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad() || bytes->empty()) return nullptr;
    return bytes;
}

// Every size of a face shares the one copy of its file, which the atlas
// reads again when it rasterises for another scale. The atlas copies data it
// is not to own, so it is handed over as owned (no copy) and the ownership
// taken back at once: the FontSet keeps the file, and the atlas never frees it.
ImFont* add_face(ImFontAtlas& atlas, std::vector<char>& file, float pixels, bool merge) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = true;
    config.MergeMode = merge;
    config.OversampleH = 2;
    config.OversampleV = 1;
    config.PixelSnapH = true;
    ImFont* font = atlas.AddFontFromMemoryTTF(file.data(), static_cast<int>(file.size()), pixels, &config, GLYPH_RANGES);
    atlas.ConfigData.back().FontDataOwnedByAtlas = false;
    return font;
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
    FontSet set;
    // Each file is read once, whatever the number of sizes that use it.
    std::vector<char>* regular = files.regular ? set.keep(read_font_file(*files.regular)) : nullptr;
    std::vector<char>* semibold = files.semibold ? set.keep(read_font_file(*files.semibold)) : nullptr;
    std::vector<std::vector<char>*> fallbacks;
    for (const auto& fallback : files.fallbacks) {
        if (std::vector<char>* bytes = set.keep(read_font_file(fallback))) fallbacks.push_back(bytes);
    }

    // The body size first: it becomes the toolkit's default font.
    std::vector<float> sizes{14.0f};
    for (float size : FONT_SIZES) {
        if (size != 14.0f) sizes.push_back(size);
    }
    for (const FontFamily family : {FontFamily::proportional, FontFamily::semibold}) {
        for (const float size : sizes) {
            const float pixels = size * scale;
            ImFont* font = nullptr;
            bool merged = false;
            if (family == FontFamily::semibold && semibold) {
                font = add_face(atlas, *semibold, pixels, false);
                merged = true;
            }
            if (regular) {
                ImFont* face = add_face(atlas, *regular, pixels, merged);
                if (!merged) font = face;
                merged = true;
            }
            if (!merged) {
                ImFontConfig config;
                config.SizePixels = pixels;
                set.add(family, size, atlas.AddFontDefault(&config));
                continue;
            }
            for (std::vector<char>* bytes : fallbacks) add_face(atlas, *bytes, pixels, true);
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
