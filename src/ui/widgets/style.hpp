// Fonts and the light style, installed once when the window opens.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "imgui.h"
#include "platform/fonts.hpp"

namespace tidewell {

enum class FontFamily { proportional, semibold };

// A text style: a size in points and a family.
struct TextStyle {
    float size = 14;
    FontFamily family = FontFamily::proportional;
    // Draws names and paths, so it is baked with the characters they use
    // besides the fixed set.
    bool names = false;
};

// Every text style the views draw with, each baked at exactly its size. A
// view that asks for another gets the nearest baked one and is reported by
// FontSet::unbaked(), which the interface tests check. The first is the
// toolkit's default font.
inline constexpr TextStyle TEXT_STYLES[] = {
    {14, FontFamily::proportional, true},  // body and buttons; file and folder names, paths under headlines
    {11, FontFamily::proportional},        // side panel captions
    {11.5f, FontFamily::proportional, true},  // the folder under a file name, percentages
    {12, FontFamily::proportional, true},     // small: footnotes, badges, drive mount points
    {12.5f, FontFamily::proportional, true},  // paths in the review dialog and the cleanup result, ages
    {12.5f, FontFamily::semibold},            // sizes in the review dialog
    {13, FontFamily::proportional, true},     // the space map's tiles, the changes card
    {13, FontFamily::semibold, true},     // names on the space map's tiles
    {13.5f, FontFamily::proportional, true},  // the scan root in the side panel
    {13.5f, FontFamily::semibold},
    {14, FontFamily::semibold, true},     // the space map's current folder
    {14.5f, FontFamily::proportional},  // tabs, view introductions
    {14.5f, FontFamily::semibold, true},  // drive labels, the current tab
    {15, FontFamily::semibold},           // the selection count
    {16, FontFamily::semibold},
    {16.5f, FontFamily::semibold},
    {17, FontFamily::semibold},
    {18, FontFamily::semibold},
    {19, FontFamily::semibold},
    {21, FontFamily::semibold},
    {22, FontFamily::semibold},  // headings
    {30, FontFamily::semibold},  // view titles
};

// The most characters beyond the fixed set that are baked for names and
// paths; a report that uses more keeps those of its most prominent names.
inline constexpr std::size_t MAX_NAME_CHARACTERS = 3000;
// The atlas texture never grows beyond this many pixels on either side:
// when the characters would need more, the least prominent are left out.
inline constexpr int MAX_ATLAS_SIDE = 4096;

// Faces that may cover characters the main faces lack (platform::find_fallback_faces).
using FallbackFinder = std::function<std::vector<platform::FontFace>(std::span<const char32_t>)>;

// The baked text styles and the font files they read from. Moved, never
// copied: it owns the files the atlas reads from.
class FontSet {
public:
    // No fonts: every style draws with the toolkit's current font.
    FontSet() = default;
    FontSet(platform::FontFiles files, FallbackFinder fallbacks);

    ImFont* get(FontFamily family, float size) const;
    ImFont* get(const TextStyle& style) const { return get(style.family, style.size); }
    // The styles views asked for that are not baked.
    std::vector<TextStyle> unbaked() const;

    // The characters names and paths need beyond the fixed set, most
    // prominent first; taken into the atlas by the next rebuild_if_needed.
    void need_characters(std::vector<char32_t> characters);
    // Builds the atlas again when the needed characters changed; true when
    // it did, so the renderer uploads it again. Only between frames.
    bool rebuild_if_needed(float scale);
    // Builds the atlas at `scale` pixels per point.
    void build(float scale);
    // The characters beyond the fixed set that have a real glyph now.
    const std::vector<char32_t>& baked_characters() const { return baked_; }

private:
    struct Face {
        std::vector<char>* bytes;
        int index;
        // Merged at this share of the main face's pixel size (merged_size_ratio).
        float size_ratio = 1.0f;
        // Merged for ideographs, kana or Hangul.
        bool box_letters = false;
    };
    std::vector<char>* load(const std::filesystem::path& file);
    std::optional<Face> load(const std::optional<platform::FontFace>& face);
    std::vector<Face> script_faces(const std::vector<char32_t>& wanted, const std::vector<Face>& main_faces,
                                   std::vector<char32_t>& found);
    void bake(float scale, std::span<const char32_t> wanted);

    static int key(float size) { return static_cast<int>(size * 2.0f + 0.5f); }
    bool installed_ = false;
    platform::FontFiles files_;
    FallbackFinder fallbacks_;
    std::map<std::filesystem::path, std::unique_ptr<std::vector<char>>> bytes_;
    std::map<std::pair<FontFamily, int>, ImFont*> fonts_;
    mutable std::set<std::pair<FontFamily, int>> unbaked_;
    std::vector<char32_t> wanted_;
    std::vector<char32_t> baked_;
    bool dirty_ = false;
    std::vector<ImWchar> name_ranges_;
};

// Loads the faces into the toolkit's atlas at every text style and builds
// the atlas. Missing files fall back silently to the built-in font. Sizes
// are in points; the glyphs are rasterised at `scale` pixels per point.
FontSet install_fonts(const platform::FontFiles& files, float scale = 1.0f,
                      FallbackFinder fallbacks = platform::find_fallback_faces);

// The light theme with the product's colours, spacing and rounding.
void apply_style();

}  // namespace tidewell
