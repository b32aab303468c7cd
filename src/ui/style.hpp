// Fonts and the light style, installed once when the window opens.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "imgui.h"
#include "platform/fonts.hpp"

namespace tidewell {

enum class FontFamily { proportional, semibold };

// Every size the views use, in both families. Moved, never copied: it owns
// the font files the atlas reads from.
class FontSet {
public:
    ImFont* get(FontFamily family, float size) const;
    void add(FontFamily family, float size, ImFont* font) { fonts_[{family, key(size)}] = font; }
    // Keeps a font file's contents, which the toolkit's atlas reads from, as
    // long as the set; returns them (null for null).
    std::vector<char>* keep(std::unique_ptr<std::vector<char>> file) {
        if (!file) return nullptr;
        files_.push_back(std::move(file));
        return files_.back().get();
    }

private:
    static int key(float size) { return static_cast<int>(size * 2.0f + 0.5f); }
    std::map<std::pair<FontFamily, int>, ImFont*> fonts_;
    std::vector<std::unique_ptr<std::vector<char>>> files_;
};

// Loads the faces into the toolkit's atlas at every size the views use and
// builds the atlas. Missing files fall back silently to the built-in font.
// Sizes are in points; the glyphs are rasterised at `scale` pixels per point.
FontSet install_fonts(const platform::FontFiles& files, float scale = 1.0f);

// The light theme with the product's colours, spacing and rounding.
void apply_style();

}  // namespace tidewell
