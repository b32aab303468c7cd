// Which characters a font face has glyphs for, read from its own character
// map, and how tall it draws them.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tidewell {

class FaceCoverage {
public:
    // Reads the face `index` of a font file's bytes, which must outlive the
    // coverage; an empty coverage when the bytes hold no such face.
    FaceCoverage(std::span<const char> file, int index);
    ~FaceCoverage();
    FaceCoverage(FaceCoverage&&) noexcept;
    FaceCoverage& operator=(FaceCoverage&&) noexcept;

    bool valid() const { return info_ != nullptr; }
    bool has(char32_t c) const;
    // The glyph's top above the baseline and its ink from top to bottom, as
    // shares of the height the toolkit sizes a face by (its ascent to its
    // descent); none when the face lacks the glyph.
    std::optional<float> top(char32_t c) const;
    std::optional<float> ink_height(char32_t c) const;
    // The face's em as a share of that height.
    float em() const;

private:
    struct Info;
    std::unique_ptr<Info> info_;
};

}  // namespace tidewell
