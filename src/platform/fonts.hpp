// The font files the window draws with.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace tidewell::platform {

// One face of a font file; `index` picks the face inside a collection (.ttc).
struct FontFace {
    std::filesystem::path file;
    int index = 0;

    bool operator==(const FontFace&) const = default;
};

struct FontFiles {
    std::optional<FontFace> regular;
    std::optional<FontFace> semibold;
    // Merged in for the symbols the main faces lack (arrows, for example).
    std::vector<FontFace> fallbacks;
};

FontFiles find_font_files();

// Faces that may hold the characters the main faces lack, best first, for the
// names and paths of a report. The caller reads each face's own character map
// and merges only the faces it needs, so a face listed here may cover none of
// `characters`.
std::vector<FontFace> find_fallback_faces(std::span<const char32_t> characters);

}  // namespace tidewell::platform
