/*
 * Packs an 8-bit picture into an IFF file in memory. The rows are packed first, then the chunks
 * are gathered, and the "FORM" head comes last because it needs their total size.
 */
#include "dgLbm.h"

#include "dgBytes.h"

namespace dg {

std::string byteRun1(const std::string& row) {
    Bytes out;
    size_t i = 0, n = row.size();
    while (i < n) {
        size_t run = 1;
        while (run < 128 && i + run < n && row[i + run] == row[i]) ++run;
        // The packet byte is 257 - run: five equal bytes give 252, and 128 give 129.
        if (run >= 2) {
            out.u8((uint8_t)(257 - run)).u8((uint8_t)row[i]);
            i += run;
            continue;
        }
        // A literal packet stops before the next pair. It holds at least one byte, since a pair at
        // its start was taken above.
        size_t start = i, lit = 0;
        while (i < n && lit < 128 && !(i + 1 < n && row[i + 1] == row[i])) ++i, ++lit;
        out.u8((uint8_t)(lit - 1)).raw(row.data() + start, lit);
    }
    return out.take();
}

std::string lbmBytes(const LbmImage& im) {
    // Rounds up to an even width, 5 to 6; the added byte stays zero.
    int32_t stride = (im.width + 1) / 2 * 2;
    Bytes body;
    for (int32_t r = 0; r < im.height; ++r) {
        std::string row(stride, '\0');
        for (int32_t x = 0; x < im.width; ++x) row[x] = im.pixels[r * im.width + x];
        body.raw(im.compression ? byteRun1(row) : row);
    }
    Bytes chunks;
    auto chunk = [&](const char* id, const std::string& data) {
        chunks.raw(id);
        uint32_t n = (uint32_t)data.size();
        chunks.u8((uint8_t)(n >> 24)).u8((uint8_t)(n >> 16)).u8((uint8_t)(n >> 8)).u8((uint8_t)n);
        chunks.raw(data);
        // The pad byte is not counted in the chunk's own size.
        if (n & 1) chunks.u8(0);
    };
    auto be16 = [](Bytes& b, uint16_t v) { b.u8((uint8_t)(v >> 8)).u8((uint8_t)v); };
    Bytes hd;
    be16(hd, (uint16_t)im.width);
    be16(hd, (uint16_t)im.height);
    be16(hd, 0);
    be16(hd, 0);
    hd.u8(8).u8(0).u8((uint8_t)im.compression).u8(0);
    be16(hd, 0);
    hd.u8(1).u8(1);
    be16(hd, (uint16_t)im.width);
    be16(hd, (uint16_t)im.height);
    chunk("BMHD", hd.str());
    if (im.extraChunk) chunk("CRNG", std::string(8, '\1'));
    chunk("CMAP", im.palette);
    chunk("BODY", body.str());
    Bytes b;
    // The 4 is for "PBM "; "FORM" and the size itself stay out.
    uint32_t formSize = (uint32_t)(4 + chunks.size());
    b.raw("FORM");
    b.u8((uint8_t)(formSize >> 24)).u8((uint8_t)(formSize >> 16)).u8((uint8_t)(formSize >> 8));
    b.u8((uint8_t)formSize).raw("PBM ").raw(chunks.str());
    return b.take();
}

} // namespace dg
