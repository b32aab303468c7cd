// Build tool, compiled for the build machine: writes the program's icon as
// an .ico file (one 64 × 64 image, 32-bit colour with alpha) from the same
// code the window draws its icon with, for the Windows resource compiler.
//
//   write_app_icon OUTPUT.ico
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "ui/app_icon.hpp"

namespace {

void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_app_icon OUTPUT.ico\n");
        return 2;
    }
    constexpr int size = tidewell::APP_ICON_SIZE;
    const std::vector<std::uint8_t> rgba = tidewell::make_app_icon();
    constexpr std::uint32_t mask_row = (size + 31) / 32 * 4;
    constexpr std::uint32_t image_bytes = 40 + size * size * 4 + mask_row * size;

    std::vector<std::uint8_t> out;
    // The directory: reserved, type 1 (icon), one image.
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    // Its one entry: width, height, no palette, reserved, planes, bits, size, offset.
    out.push_back(size);
    out.push_back(size);
    out.push_back(0);
    out.push_back(0);
    put16(out, 1);
    put16(out, 32);
    put32(out, image_bytes);
    put32(out, 6 + 16);
    // The image: a bitmap header whose height counts colour and mask together.
    put32(out, 40);
    put32(out, size);
    put32(out, size * 2);
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // uncompressed
    put32(out, size * size * 4 + mask_row * size);
    for (int i = 0; i < 4; ++i) put32(out, 0);
    // Colour rows bottom to top, blue-green-red-alpha.
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    // The mask rows, bottom to top: a set bit where the icon is transparent.
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(mask_row, 0);
        for (int x = 0; x < size; ++x) {
            if (rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3] == 0) row[x / 8] |= 0x80 >> (x % 8);
        }
        out.insert(out.end(), row.begin(), row.end());
    }

    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "write_app_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
