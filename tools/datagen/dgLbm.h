// IFF PBM test pictures, written from the published layout: "FORM", size,
// "PBM ", then big-endian chunks (id, size, data padded to even): "BMHD"
// (20 bytes), "CMAP" and "BODY" with rows of an even number of bytes, raw
// or packed with ByteRun1. Other chunks can be put before the picture.
#pragma once

#include <cstdint>
#include <string>

namespace dg {

struct LbmImage {
    int32_t width = 0, height = 0;
    std::string pixels;      // width bytes a row
    std::string palette;     // written as the colour map (any length)
    int compression = 1;     // 0 raw, 1 ByteRun1
    bool extraChunk = false; // a "CRNG" chunk between BMHD and CMAP
};

std::string lbmBytes(const LbmImage& image);
// One row packed with ByteRun1: runs of two or more equal bytes become a
// repeat packet (at most 128), the rest literal packets (at most 128).
std::string byteRun1(const std::string& row);

} // namespace dg
