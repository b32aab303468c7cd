// Build tool, compiled for the build machine: writes the program's icon as
// an .ico file holding every size of APP_ICON_SIZES (32-bit colour with
// alpha, uncompressed), drawn by the same code as the window's icon, for
// the Windows resource compiler.
//
//   write_app_icon OUTPUT.ico
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "ui/desktop/app_icon.hpp"

namespace {

void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

std::uint32_t mask_row_bytes(int size) { return static_cast<std::uint32_t>((size + 31) / 32 * 4); }

std::uint32_t image_bytes(int size) {
    const auto side = static_cast<std::uint32_t>(size);
    return 40 + side * side * 4 + mask_row_bytes(size) * side;
}

// One image: a bitmap header whose height counts colour and mask together,
// the colour rows and the mask rows, both bottom to top.
void put_image(std::vector<std::uint8_t>& out, int size, const std::vector<std::uint8_t>& rgba) {
    const std::uint32_t mask_row = mask_row_bytes(size);
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(size));
    put32(out, static_cast<std::uint32_t>(size) * 2);
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // uncompressed
    put32(out, image_bytes(size) - 40);
    for (int i = 0; i < 4; ++i) put32(out, 0);
    // Colour: blue-green-red-alpha.
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    }
    // Mask: a set bit where the icon is transparent.
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(mask_row, 0);
        for (int x = 0; x < size; ++x) {
            if (rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3] == 0) row[x / 8] |= 0x80 >> (x % 8);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_app_icon OUTPUT.ico\n");
        return 2;
    }
    const auto& sizes = tidewell::APP_ICON_SIZES;
    std::vector<std::uint8_t> out;
    // The directory: reserved, type 1 (icon), the number of images.
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<unsigned>(sizes.size()));
    // One entry per image: width, height (0 meaning 256), no palette,
    // reserved, planes, bits, size, offset.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
    for (const int size : sizes) {
        out.push_back(static_cast<std::uint8_t>(size % 256));
        out.push_back(static_cast<std::uint8_t>(size % 256));
        out.push_back(0);
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        put32(out, image_bytes(size));
        put32(out, offset);
        offset += image_bytes(size);
    }
    for (const int size : sizes) put_image(out, size, tidewell::make_app_icon(size));

    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "write_app_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
