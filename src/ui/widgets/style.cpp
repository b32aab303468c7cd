#include "ui/widgets/style.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include "ui/text/font_coverage.hpp"
#include "ui/widgets/palette.hpp"

namespace tidewell {
namespace {

// Every style holds Latin-1 and the punctuation and arrows of the
// interface's own texts (… — – · ↑ ↓), the minus sign of size changes and
// the replacement character.
constexpr ImWchar TEXT_RANGES[] = {0x0020, 0x00FF, 0x2013, 0x2014, 0x2026, 0x2026, 0x2190, 0x2193,
                                   0x2212, 0x2212, 0xFFFD, 0xFFFD, 0};
// The styles that draw names hold Latin with its extensions, all of general
// punctuation and arrows besides (in_fixed_character_set says the same), and
// the characters of the report's names.
constexpr ImWchar NAME_RANGES[] = {0x0020, 0x024F, 0x2000, 0x206F, 0x2190, 0x21FF, 0x2212, 0x2212, 0xFFFD, 0xFFFD, 0};

// The whole file, or nothing when it cannot be read.
std::unique_ptr<std::vector<char>> read_font_file(const std::filesystem::path& path) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) return nullptr;
    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_unique<std::vector<char>>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad() || bytes->empty()) return nullptr;
    return bytes;
}

struct FaceOptions {
    float pixels = 14;
    bool merge = false;
    const ImWchar* ranges = TEXT_RANGES;
    // Script faces bring many glyphs of dense shapes: one sample across is
    // sharp enough for them and halves their room in the atlas.
    int oversample = 2;
};

// Every size of a face shares the one copy of its file, which the atlas
// reads again when it rasterises for another scale. The atlas copies data it
// is not to own, so it is handed over as owned (no copy) and the ownership
// taken back at once: the FontSet keeps the file, and the atlas never frees it.
ImFont* add_face(ImFontAtlas& atlas, std::vector<char>& file, int index, const FaceOptions& options) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = true;
    config.FontNo = index;
    config.MergeMode = options.merge;
    config.OversampleH = options.oversample;
    config.OversampleV = 1;
    config.PixelSnapH = true;
    ImFont* font = atlas.AddFontFromMemoryTTF(file.data(), static_cast<int>(file.size()), options.pixels, &config,
                                              options.ranges);
    atlas.ConfigData.back().FontDataOwnedByAtlas = false;
    return font;
}

bool is_text_style(FontFamily family, int key) {
    for (const TextStyle& style : TEXT_STYLES) {
        if (style.family == family && static_cast<int>(style.size * 2.0f + 0.5f) == key) return true;
    }
    return false;
}

// The names' fixed ranges followed by one range for each run of consecutive characters.
std::vector<ImWchar> ranges_with(std::vector<char32_t> characters) {
    std::sort(characters.begin(), characters.end());
    std::vector<ImWchar> ranges(std::begin(NAME_RANGES), std::end(NAME_RANGES) - 1);
    for (std::size_t i = 0; i < characters.size();) {
        std::size_t j = i;
        while (j + 1 < characters.size() && characters[j + 1] == characters[j] + 1) ++j;
        ranges.push_back(static_cast<ImWchar>(characters[i]));
        ranges.push_back(static_cast<ImWchar>(characters[j]));
        i = j + 1;
    }
    ranges.push_back(0);
    return ranges;
}

// Ideographs, kana and Hangul: letters drawn to fill the em square.
bool is_box_letter(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// The pixel size of a merged face as a share of the main face's, so that
// its letters look as large as the main face's beside them. The toolkit
// sizes every face by its ascent-to-descent height, and faces fill that
// height very differently: at one size Droid Sans Fallback draws ideographs
// a third taller than Open Sans's capitals, and DejaVu Sans's capitals are
// a fifth taller than Open Sans's. Ideographs, kana and Hangul are matched
// to the main face's ascenders ("d"), as tall as they stand beside Latin in
// the faces made for both; other faces by their capitals; a face with
// neither by its em.
float merged_size_ratio(const FaceCoverage& main, const FaceCoverage& merged, bool box_letters) {
    std::optional<float> ratio;
    const std::optional<float> ascender = main.top(U'd');
    if (box_letters && ascender) {
        for (const char32_t sample : {U'中', U'한', U'あ'}) {
            if (const auto ink = merged.ink_height(sample)) {
                ratio = *ascender / *ink;
                break;
            }
        }
    }
    if (!ratio) {
        const std::optional<float> main_cap = main.top(U'H');
        const std::optional<float> merged_cap = merged.top(U'H');
        if (main_cap && merged_cap) ratio = *main_cap / *merged_cap;
    }
    if (!ratio) ratio = main.em() / merged.em();
    // Metrics that make no sense neither blow a face up nor shrink it away.
    return std::clamp(*ratio, 0.5f, 1.5f);
}

}  // namespace

FontSet::FontSet(platform::FontFiles files, FallbackFinder fallbacks)
    : installed_(true), files_(std::move(files)), fallbacks_(std::move(fallbacks)) {}

ImFont* FontSet::get(FontFamily family, float size) const {
    if (!is_text_style(family, key(size))) unbaked_.insert({family, key(size)});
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

std::vector<TextStyle> FontSet::unbaked() const {
    std::vector<TextStyle> styles;
    for (const auto& [family, k] : unbaked_) styles.push_back(TextStyle{static_cast<float>(k) / 2.0f, family});
    return styles;
}

void FontSet::need_characters(std::vector<char32_t> characters) {
    if (characters.size() > MAX_NAME_CHARACTERS) characters.resize(MAX_NAME_CHARACTERS);
    if (characters == wanted_) return;
    wanted_ = std::move(characters);
    dirty_ = true;
}

bool FontSet::rebuild_if_needed(float scale) {
    if (!dirty_ || !installed_) return false;
    build(scale);
    return true;
}

std::vector<char>* FontSet::load(const std::filesystem::path& file) {
    auto [it, inserted] = bytes_.try_emplace(file);
    if (inserted) it->second = read_font_file(file);
    return it->second.get();
}

std::optional<FontSet::Face> FontSet::load(const std::optional<platform::FontFace>& face) {
    if (!face) return std::nullopt;
    std::vector<char>* bytes = load(face->file);
    if (bytes == nullptr || !FaceCoverage(*bytes, face->index).valid()) return std::nullopt;
    return Face{bytes, face->index};
}

std::vector<FontSet::Face> FontSet::script_faces(const std::vector<char32_t>& wanted,
                                                 const std::vector<Face>& main_faces, std::vector<char32_t>& found) {
    std::vector<char32_t> missing;
    {
        std::vector<FaceCoverage> main_coverage;
        for (const Face& face : main_faces) main_coverage.emplace_back(*face.bytes, face.index);
        for (const char32_t c : wanted) {
            const bool covered = std::any_of(main_coverage.begin(), main_coverage.end(),
                                             [&](const FaceCoverage& coverage) { return coverage.has(c); });
            (covered ? found : missing).push_back(c);
        }
    }
    std::vector<Face> faces;
    if (missing.empty() || !fallbacks_) return faces;
    for (const platform::FontFace& candidate : fallbacks_(missing)) {
        const std::optional<Face> face = load(std::optional(candidate));
        if (!face) continue;
        const FaceCoverage coverage(*face->bytes, face->index);
        const auto kept = std::stable_partition(missing.begin(), missing.end(),
                                                [&](char32_t c) { return !coverage.has(c); });
        if (kept == missing.end()) continue;
        Face merged = *face;
        merged.box_letters = std::any_of(kept, missing.end(), is_box_letter);
        found.insert(found.end(), kept, missing.end());
        missing.erase(kept, missing.end());
        faces.push_back(merged);
        if (missing.empty()) break;
    }
    return faces;
}

void FontSet::bake(float scale, std::span<const char32_t> wanted) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    fonts_.clear();
    // Each file is read once, whatever the number of sizes that use it.
    const std::optional<Face> regular = load(files_.regular);
    const std::optional<Face> semibold = load(files_.semibold);
    std::vector<Face> symbols;
    for (const platform::FontFace& fallback : files_.fallbacks) {
        if (auto face = load(std::optional(fallback))) symbols.push_back(*face);
    }
    std::vector<Face> main_faces = symbols;
    if (regular) main_faces.insert(main_faces.begin(), *regular);
    baked_.clear();
    std::vector<Face> scripts = script_faces({wanted.begin(), wanted.end()}, main_faces, baked_);
    if (regular) {
        const FaceCoverage main(*regular->bytes, regular->index);
        for (std::vector<Face>* merged : {&symbols, &scripts}) {
            for (Face& face : *merged) {
                face.size_ratio = merged_size_ratio(main, FaceCoverage(*face.bytes, face.index), face.box_letters);
            }
        }
    }
    std::sort(baked_.begin(), baked_.end());
    name_ranges_ = ranges_with(baked_);

    for (const TextStyle& style : TEXT_STYLES) {
        FaceOptions options;
        options.pixels = style.size * scale;
        options.ranges = style.names ? name_ranges_.data() : TEXT_RANGES;
        // Two samples across sharpen small text; from two pixels a point on,
        // one is as sharp and takes half the room.
        options.oversample = scale < 2.0f ? 2 : 1;
        ImFont* font = nullptr;
        if (style.family == FontFamily::semibold && semibold) font = add_face(atlas, *semibold->bytes, semibold->index, options);
        if (regular) {
            options.merge = font != nullptr;
            ImFont* face = add_face(atlas, *regular->bytes, regular->index, options);
            if (font == nullptr) font = face;
        }
        if (font == nullptr) {
            ImFontConfig config;
            config.SizePixels = options.pixels;
            font = atlas.AddFontDefault(&config);
        }
        options.merge = true;
        const float main_pixels = options.pixels;
        for (const Face& face : symbols) {
            options.pixels = main_pixels * face.size_ratio;
            add_face(atlas, *face.bytes, face.index, options);
        }
        if (style.names) {
            options.oversample = 1;
            for (const Face& face : scripts) {
                options.pixels = main_pixels * face.size_ratio;
                add_face(atlas, *face.bytes, face.index, options);
            }
        }
        fonts_[{style.family, key(style.size)}] = font;
    }
    atlas.Build();
}

void FontSet::build(float scale) {
    dirty_ = false;
    if (!installed_) return;
    std::span<const char32_t> wanted(wanted_);
    for (;;) {
        bake(scale, wanted);
        const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        if ((atlas.TexWidth <= MAX_ATLAS_SIDE && atlas.TexHeight <= MAX_ATLAS_SIDE) || wanted.empty()) break;
        // Too many for the bound at this scale: keep the more prominent half.
        wanted = wanted.first(wanted.size() / 2);
    }
}

FontSet install_fonts(const platform::FontFiles& files, float scale, FallbackFinder fallbacks) {
    FontSet set(files, std::move(fallbacks));
    set.build(scale);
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
