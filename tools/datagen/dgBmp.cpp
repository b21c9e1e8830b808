/*
 * Builds a whole BMP picture in memory: the headers, the colour table of an 8-bit picture, then
 * the rows, stored bottom-up unless topDown is set.
 */
#include "dgBmp.h"

#include "dgBytes.h"

namespace dg {

std::string bmpBytes(const BmpImage& im) {
    size_t rowBytes = (size_t)im.width * (im.bpp / 8);
    // Rounds up to a multiple of four: three 24-bit pixels take 9 bytes and are padded to 12.
    size_t padded = (rowBytes + 3) / 4 * 4;
    uint32_t table = im.bpp == 8 ? 1024 : 0;
    uint32_t image = (uint32_t)(padded * im.height);
    Bytes b;
    // 54 is both headers, 14 + 40; an 8-bit table adds 256 * 4, which puts the pixels at 1078.
    b.raw("BM").u32(54 + table + image).u16(0).u16(0).u32(54 + table);
    b.u32(40).i32(im.width).i32(im.topDown ? -im.height : im.height).u16(1).u16((uint16_t)im.bpp);
    b.u32(0).u32(image).u32(2834).u32(2834).u32(im.bpp == 8 ? 256 : 0).u32(0);
    if (im.bpp == 8)
        for (int i = 0; i < 256; ++i)
            b.u8((uint8_t)im.palette[i * 3 + 2])
                .u8((uint8_t)im.palette[i * 3 + 1])
                .u8((uint8_t)im.palette[i * 3])
                .u8(0);
    for (int32_t r = 0; r < im.height; ++r) {
        int32_t row = im.topDown ? r : im.height - 1 - r;
        b.raw(im.pixels.data() + row * rowBytes, rowBytes);
        b.zeros(padded - rowBytes);
    }
    return b.take();
}

} // namespace dg
