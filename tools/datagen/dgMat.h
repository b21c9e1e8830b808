// ".mat" material files, written from the format's table: a 76-byte header
// ("MAT ", version 50, type, cel count, texture count, 14 colour-format
// words), the cels (24 bytes: flags, colour, four words; a cel with flag 8 is
// followed by a 16-byte link: a word, two zero words, the texture index), the
// textures (24-byte header: width, height, flags, second word, colour key,
// level count; then every level's pixels, largest first, rows top first) and
// the 768-byte palette when type bit 0 is set.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dgBm.h"

namespace dg {

struct MatCel {
    uint32_t flags = 0; // 8: textured, a link follows
    uint32_t color = 0;
    std::array<uint32_t, 4> extra{};
    uint32_t linkWord = 0;
    uint32_t texture = 0; // index written in the link
};

struct MatTexture {
    uint32_t width = 0, height = 0;
    uint32_t flags = 0; // 1: colour key
    uint32_t secondWord = 0;
    uint32_t colorKey = 0;
    std::vector<std::string> levels; // pixel bytes per level, largest first
    // Set to write another level count than levels.size() (broken files).
    int64_t levelCountOverride = -1;
};

struct MatFile {
    std::string magic = "MAT ";
    int32_t version = 50;
    uint32_t type = 0; // 1 palette, 2 textured
    BmFormat format = bmFormat8();
    std::vector<MatCel> cels;
    std::vector<MatTexture> textures;
    std::string palette; // 768 bytes, written when type has bit 0
    // Set to write other counts than the vectors hold (broken files).
    int64_t celCountOverride = -1;
    int64_t textureCountOverride = -1;
};

std::string matBytes(const MatFile& mat);
int writeMat(const std::string& path, const MatFile& mat);

// A texture of `levels` levels from its level-0 pixels (width x height of
// bytesPerPixel each): every further level averages 2 x 2 pixels of the one
// above, per byte for 8-bit indices into a grey ramp, per channel for
// 16-bit 5-6-5 pixels.
MatTexture matMipTexture(uint32_t width, uint32_t height, int bytesPerPixel,
                         const std::string& level0, uint32_t levels);

// A solid cel of one palette index, and a cel linked to texture `texture`.
MatCel matSolidCel(uint32_t color);
MatCel matTextureCel(uint32_t texture);

} // namespace dg
