/*
 * Writes a GIF picture: header, colour table, optional extension blocks, then the pixels as codes
 * of one fixed width. The codes are gathered in a buffer first, since the file wants them cut into
 * short blocks.
 */
#include "dgGif.h"

#include <vector>

#include "dgBytes.h"

namespace dg {

std::string gifBytes(const GifImage& im) {
    Bytes b;
    b.raw(im.version87 ? "GIF87a" : "GIF89a");
    b.u16((uint16_t)im.width).u16((uint16_t)im.height);
    // The low three bits hold the table's bits less one, so tableBits must be 1 to 8; 8 gives
    // 0x87.
    uint8_t tableFlags = (uint8_t)(0x80 | (im.tableBits - 1));
    b.u8(im.localTable ? 0x70 : (uint8_t)(0x70 | tableFlags)).u8(0).u8(0);
    if (!im.localTable) b.raw(im.palette);
    if (!im.version87 && im.extensions) {
        b.u8('!').u8(0xF9).u8(4).u8(0).u16(0).u8(0).u8(0);
        b.u8('!').u8(0xFE).u8(5).raw("hello").u8(0);
    }
    b.u8(',').u16(0).u16(0).u16((uint16_t)im.width).u16((uint16_t)im.height);
    b.u8((uint8_t)((im.localTable ? tableFlags : 0) | (im.interlaced ? 0x40 : 0)));
    if (im.localTable) b.raw(im.palette);

    // Rows in the order the file keeps them.
    std::vector<int32_t> order;
    if (im.interlaced) {
        // For 10 rows the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int32_t r = start[pass]; r < im.height; r += step[pass]) order.push_back(r);
    } else {
        for (int32_t r = 0; r < im.height; ++r) order.push_back(r);
    }
    // Two-colour pictures still use 2: clear is 4, end 5, codes 3 bits wide. With 8 bits clear is
    // 256 and codes have 9.
    int minSize = im.tableBits < 2 ? 2 : im.tableBits;
    int clear = 1 << minSize, size = minSize + 1;
    // After a clear the first code adds no string; each later one adds one.
    // Clear again before the table reaches 1 << size, so the width stays.
    int perClear = (1 << size) - (clear + 2);
    std::string data;
    uint32_t bits = 0;
    int nbits = 0;
    auto put = [&](int code) {
        bits |= (uint32_t)code << nbits;
        nbits += size;
        while (nbits >= 8) {
            data.push_back((char)(bits & 0xFF));
            bits >>= 8;
            nbits -= 8;
        }
    };
    // Starts full, so the first pixel puts a clear code before itself.
    int sinceClear = perClear;
    for (int32_t r : order) {
        for (int32_t x = 0; x < im.width; ++x) {
            if (sinceClear == perClear) {
                put(clear);
                sinceClear = 0;
            }
            // Pixels must be below the clear code, or they would read as control codes.
            put((uint8_t)im.pixels[r * im.width + x]);
            ++sinceClear;
        }
    }
    put(clear + 1);
    if (nbits) data.push_back((char)(bits & 0xFF));
    b.u8((uint8_t)minSize);
    // 600 bytes go out as blocks of 255, 255 and 90.
    for (size_t i = 0; i < data.size(); i += 255) {
        size_t n = data.size() - i < 255 ? data.size() - i : 255;
        b.u8((uint8_t)n).raw(data.data() + i, n);
    }
    b.u8(0).u8(';');
    return b.take();
}

} // namespace dg
