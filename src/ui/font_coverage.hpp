// Which characters a font face has glyphs for, read from its own character map.
#pragma once

#include <memory>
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

private:
    struct Info;
    std::unique_ptr<Info> info_;
};

}  // namespace tidewell
