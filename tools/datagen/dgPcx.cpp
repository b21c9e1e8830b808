/*
 * Packs an image into an 8-bit PCX: fixed header, run-length coded rows, then the palette behind
 * its marker byte.
 */
#include "dgPcx.h"

#include "dgBm.h"
#include "dgBytes.h"

namespace dg {

std::string pcxBytes(const PcxImage& im) {
    // A width of 5 gives 6 bytes a row; the extra byte stays zero.
    int32_t bpl = im.bytesPerLine ? im.bytesPerLine : (im.width + 1) / 2 * 2;
    Bytes b;
    b.u8(10).u8(5).u8(1).u8(8);
    b.u16(0).u16(0).u16((uint16_t)(im.width - 1)).u16((uint16_t)(im.height - 1));
    b.u16(72).u16(72).zeros(48).u8(0).u8(1).u16((uint16_t)bpl).u16(1).zeros(58);
    for (int32_t r = 0; r < im.height; ++r) {
        std::string line(bpl, '\0');
        for (int32_t x = 0; x < bpl && x < im.width; ++x) line[x] = im.pixels[r * im.width + x];
        // The same run-length coding as ".bm" rows.
        b.raw(bmRleRow(line));
    }
    b.u8(12).raw(im.palette);
    return b.take();
}

} // namespace dg
