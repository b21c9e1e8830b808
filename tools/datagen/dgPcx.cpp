#include "dgPcx.h"

#include "dgBytes.h"

namespace dg {

std::string pcxBytes(const PcxImage& im) {
    int32_t bpl = im.bytesPerLine ? im.bytesPerLine : (im.width + 1) / 2 * 2;
    Bytes b;
    b.u8(10).u8(5).u8(1).u8(8);
    b.u16(0).u16(0).u16((uint16_t)(im.width - 1)).u16((uint16_t)(im.height - 1));
    b.u16(72).u16(72).zeros(48).u8(0).u8(1).u16((uint16_t)bpl).u16(1).zeros(58);
    for (int32_t r = 0; r < im.height; ++r) {
        std::string line(bpl, '\0');
        for (int32_t x = 0; x < bpl && x < im.width; ++x) line[x] = im.pixels[r * im.width + x];
        for (int32_t x = 0; x < bpl;) {
            uint8_t v = (uint8_t)line[x];
            int32_t run = 1;
            while (run < 63 && x + run < bpl && (uint8_t)line[x + run] == v) ++run;
            if (run > 1 || v >= 0xC0) b.u8((uint8_t)(0xC0 | run));
            b.u8(v);
            x += run;
        }
    }
    b.u8(12).raw(im.palette);
    return b.take();
}

} // namespace dg
