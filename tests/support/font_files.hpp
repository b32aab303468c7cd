// Font files for the font tests: faces this machine has, and a collection
// (.ttc) put together from them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tidewell::testing {

// The first of `candidates` that exists (Linux paths, and the same under Wine's Z: drive).
inline std::optional<std::filesystem::path> installed_font(std::initializer_list<const char*> candidates) {
    for (const char* candidate : candidates) {
        for (const std::string& path : {std::string(candidate), "Z:" + std::string(candidate)}) {
            std::error_code ignored;
            if (std::filesystem::is_regular_file(path, ignored)) return std::filesystem::path(path);
        }
    }
    return std::nullopt;
}

inline std::optional<std::filesystem::path> latin_font() {
    return installed_font({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
}

// Open Sans: the Linux window's own face, whose letters fill less of its
// height than most faces'.
inline std::optional<std::filesystem::path> interface_font() {
    return installed_font({"/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf"});
}

// Baekmuk Gulim: Korean, with Latin letters of its own.
inline std::optional<std::filesystem::path> korean_font() {
    return installed_font({"/usr/share/fonts/truetype/baekmuk/gulim.ttf"});
}

// Droid Sans Fallback: Chinese, Japanese and Korean.
inline std::optional<std::filesystem::path> cjk_font() {
    return installed_font({"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"});
}

inline std::optional<std::filesystem::path> symbol_font() {
    return installed_font({"/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"});
}

inline std::vector<char> read_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A font collection holding the given single-face files in order: each file
// is copied whole and its table offsets moved to where the copy starts.
inline std::vector<char> make_collection(const std::vector<std::filesystem::path>& faces) {
    const auto put32 = [](std::vector<char>& out, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (24 - 8 * i));
    };
    const auto get32 = [](const std::vector<char>& in, std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(in[at + i]);
        return value;
    };
    std::vector<char> out(12 + 4 * faces.size());
    out[0] = 't', out[1] = 't', out[2] = 'c', out[3] = 'f';
    put32(out, 4, 0x00010000);
    put32(out, 8, static_cast<std::uint32_t>(faces.size()));
    for (std::size_t f = 0; f < faces.size(); ++f) {
        while (out.size() % 4 != 0) out.push_back(0);
        const std::size_t base = out.size();
        put32(out, 12 + 4 * f, static_cast<std::uint32_t>(base));
        const std::vector<char> face = read_bytes(faces[f]);
        out.insert(out.end(), face.begin(), face.end());
        const std::size_t tables = static_cast<unsigned char>(face[4]) << 8 | static_cast<unsigned char>(face[5]);
        for (std::size_t t = 0; t < tables; ++t) {
            const std::size_t record = base + 12 + 16 * t;
            put32(out, record + 8, get32(out, record + 8) + static_cast<std::uint32_t>(base));
        }
    }
    return out;
}

}  // namespace tidewell::testing
