// PCX test pictures (8 bits, one plane), written from the published layout:
// a 128-byte header, run-length rows of bytes-per-line bytes each, then the
// byte 12 and the 768-byte palette.
#pragma once

#include <cstdint>
#include <string>

namespace dg {

struct PcxImage {
    int32_t width = 0, height = 0;
    int32_t bytesPerLine = 0; // 0: the width rounded up to even, as the format asks
    std::string pixels;       // width bytes a row
    std::string palette;      // 768 bytes
};

std::string pcxBytes(const PcxImage& image);

} // namespace dg
