/*
 * Builds colormap files and the lookup tables inside them. The table functions take a palette and
 * resolve mixed colours to their nearest entries, cmpFromPalette gathers the results in a record,
 * and cmpBytes lays the record out in file order. Table sizes are not checked on the way, so a
 * caller filling the record by hand has to supply the full lengths.
 */
#include "dgCmp.h"

#include "dgBytes.h"

namespace dg {

std::string cmpBytes(const CmpFile& cmp) {
    Bytes b;
    b.raw(cmp.magic.substr(0, 4));
    b.i32(cmp.version).u32(cmp.flags);
    for (float t : cmp.tint) b.f32(t);
    // Magic, version and flags take 12 bytes and the tint another 12, so 40 more complete the 64.
    b.zeros(40);
    b.raw(cmp.palette).raw(cmp.light);
    if (cmp.flags & 1) {
        b.raw(cmp.translucency);
        if (cmp.flags & 4) b.raw(cmp.index565).raw(cmp.index555);
    }
    return b.take();
}

int writeCmp(const std::string& path, const CmpFile& cmp) {
    return writeFile(path, cmpBytes(cmp));
}

namespace {

uint8_t closest(const std::string& palette, double r, double g, double b) {
    // Through the bytes themselves: the tables search 16 million times, and
    // unoptimised builds do not inline the string's indexing.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(palette.data());
    double best = 1e30;
    int found = 1;
    for (int i = 1; i <= 254; ++i) {
        double dr = p[i * 3] - r, dg = p[i * 3 + 1] - g, db = p[i * 3 + 2] - b;
        double d = dr * dr + dg * dg + db * db;
        // Strict, so the lowest of several equally near entries is chosen.
        if (d < best) {
            best = d;
            found = i;
        }
    }
    return (uint8_t)found;
}

} // namespace

std::string cmpLightTable(const std::string& palette, int r, int g, int b) {
    std::string t(64 * 256, '\0');
    for (int row = 0; row < 64; ++row)
        for (int i = 0; i < 256; ++i) {
            if (i < 32 || row == 63) {
                t[row * 256 + i] = (char)i;
                continue;
            }
            // The share of the target colour: 1 in row 0, falling towards 0 at row 63. In row 42
            // it is 1/3, which takes a channel of 90 with a target of 0 down to 60.
            double k = (63 - row) / 63.0;
            const uint8_t* c = reinterpret_cast<const uint8_t*>(palette.data()) + i * 3;
            t[row * 256 + i] = (char)closest(palette, c[0] + (r - c[0]) * k, c[1] + (g - c[1]) * k,
                                             c[2] + (b - c[2]) * k);
        }
    return t;
}

std::string cmpTranslucencyTable(const std::string& palette, double opacity) {
    std::string t(256 * 256, '\0');
    const auto* p = reinterpret_cast<const uint8_t*>(palette.data());
    for (int s = 0; s < 256; ++s)
        for (int d = 0; d < 256; ++d) {
            auto mix = [&](int c) { return p[d * 3 + c] * (1 - opacity) + p[s * 3 + c] * opacity; };
            t[s * 256 + d] = (char)closest(palette, mix(0), mix(1), mix(2));
        }
    return t;
}

std::string cmpIndexTable(const std::string& palette, const BmFormat& f) {
    // Format words: mode, bpp, bits r g b, shifts r g b, losses r g b.
    std::string t(65536, '\0');
    for (uint32_t v = 0; v < 65536; ++v) {
        // Each channel is masked out and shifted back up by its loss, leaving the low bits zero: a
        // full 5-bit channel of 31 with a loss of 3 gives 248, not 255.
        double c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = (double)(((v >> f[5 + k]) & ((1u << f[2 + k]) - 1)) << f[8 + k]);
        t[v] = (char)closest(palette, c[0], c[1], c[2]);
    }
    return t;
}

CmpFile cmpFromPalette(const std::string& palette, bool full) {
    CmpFile c;
    c.palette = palette;
    c.light = cmpLightTable(palette, 0, 0, 0);
    if (full) {
        c.flags = 1 | 4;
        c.translucency = cmpTranslucencyTable(palette, 0.5);
        c.index565 = cmpIndexTable(palette, bmFormat565());
        c.index555 = cmpIndexTable(palette, bmFormat555());
    }
    return c;
}

} // namespace dg
