/*
 * Builds material files in memory. matSolidCel, matTextureCel and matMipTexture make the parts,
 * and matBytes writes them in the order header, cels, textures, palette.
 */
#include "dgMat.h"

#include "dgBytes.h"

namespace dg {

std::string matBytes(const MatFile& mat) {
    Bytes b;
    b.raw(mat.magic.substr(0, 4));
    b.i32(mat.version).u32(mat.type);
    // Any override from 0 up replaces the count, and -1 means the real one. The cels themselves
    // are still all written.
    b.u32(mat.celCountOverride >= 0 ? (uint32_t)mat.celCountOverride : (uint32_t)mat.cels.size());
    b.u32(mat.textureCountOverride >= 0 ? (uint32_t)mat.textureCountOverride
                                        : (uint32_t)mat.textures.size());
    for (int32_t w : mat.format) b.i32(w);
    for (const MatCel& c : mat.cels) {
        b.u32(c.flags).u32(c.color);
        for (uint32_t w : c.extra) b.u32(w);
        // The link makes such a cel 40 bytes long instead of 24.
        if (c.flags & 8) b.u32(c.linkWord).u32(0).u32(0).u32(c.texture);
    }
    for (const MatTexture& t : mat.textures) {
        b.u32(t.width).u32(t.height).u32(t.flags).u32(t.secondWord).u32(t.colorKey);
        b.u32(t.levelCountOverride >= 0 ? (uint32_t)t.levelCountOverride
                                        : (uint32_t)t.levels.size());
        for (const std::string& level : t.levels) b.raw(level);
    }
    // Written at the length it has, so the caller must supply all 768 bytes.
    if (mat.type & 1) b.raw(mat.palette);
    return b.take();
}

int writeMat(const std::string& path, const MatFile& mat) {
    return writeFile(path, matBytes(mat));
}

namespace {

uint32_t pixelAt(const std::string& px, size_t offset, int bytes) {
    uint32_t v = (uint8_t)px[offset];
    if (bytes == 2) v |= (uint32_t)(uint8_t)px[offset + 1] << 8;
    return v;
}

// The mean of four pixels: of the bytes for indices, of each channel for
// 5-6-5 pixels.
uint32_t mean4(const uint32_t p[4], int bytes) {
    // Adding 2 before the division rounds to nearest: 1, 2, 2, 2 gives 9 / 4 = 2.
    if (bytes == 1) return (p[0] + p[1] + p[2] + p[3] + 2) / 4;
    uint32_t r = 0, g = 0, b = 0;
    for (int i = 0; i < 4; ++i) {
        r += p[i] >> 11;
        g += (p[i] >> 5) & 63;
        b += p[i] & 31;
    }
    return ((r + 2) / 4) << 11 | ((g + 2) / 4) << 5 | (b + 2) / 4;
}

} // namespace

// level0 must hold width x height x bytesPerPixel bytes. Sizes halve rounding down, so a width of
// 5 becomes 2 and the last column is not read; once a side reaches 0 the level is empty.
MatTexture matMipTexture(uint32_t width, uint32_t height, int bytesPerPixel,
                         const std::string& level0, uint32_t levels) {
    MatTexture t;
    t.width = width;
    t.height = height;
    t.levels.push_back(level0);
    for (uint32_t i = 1; i < levels; ++i) {
        // This reference holds only until the push_back at the end of the turn, so the new level
        // is built in its own string.
        const std::string& up = t.levels.back();
        uint32_t uw = width >> (i - 1), w = width >> i, h = height >> i;
        std::string level;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t p[4];
                for (int k = 0; k < 4; ++k) {
                    // k runs over the 2 x 2 square, k % 2 across and k / 2 down. In a row of 4, x
                    // = 1, y = 0, k = 3 reads pixel 7.
                    size_t at = ((size_t)(2 * y + k / 2) * uw + 2 * x + k % 2) * bytesPerPixel;
                    p[k] = pixelAt(up, at, bytesPerPixel);
                }
                uint32_t v = mean4(p, bytesPerPixel);
                level.push_back((char)v);
                if (bytesPerPixel == 2) level.push_back((char)(v >> 8));
            }
        t.levels.push_back(level);
    }
    return t;
}

MatCel matSolidCel(uint32_t color) {
    MatCel c;
    c.color = color;
    return c;
}

MatCel matTextureCel(uint32_t texture) {
    MatCel c;
    c.flags = 8;
    c.texture = texture;
    return c;
}

} // namespace dg
