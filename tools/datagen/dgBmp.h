// Windows BMP test pictures, written from the published layout: a 14-byte
// file header, the 40-byte information header, a colour table of blue,
// green, red, zero quads for 8-bit pictures, and rows padded to four bytes.
#pragma once

#include <cstdint>
#include <string>

namespace dg {

struct BmpImage {
    int32_t width = 0, height = 0; // rows of the picture, top first
    int bpp = 8;                   // 8 or 24 (blue, green, red bytes)
    bool topDown = false;          // a negative height in the file
    std::string pixels;            // width * bpp / 8 bytes a row, height rows
    std::string palette;           // 768 bytes of red, green, blue for 8 bits
};

std::string bmpBytes(const BmpImage& image);

} // namespace dg
