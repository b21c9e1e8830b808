/*
 * Builds BM files in memory and writes them out, run-length coding the rows when the encoding is
 * 1. Sizes, flags and pixel data are taken as given, so the caller must keep them consistent.
 */
#include "dgBm.h"

#include "dgBytes.h"

namespace dg {

BmFormat bmFormat8() {
    return {0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

BmFormat bmFormat565() {
    return {1, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};
}

BmFormat bmFormat555() {
    return {1, 16, 5, 5, 5, 10, 5, 0, 3, 3, 3, 0, 0, 0};
}

std::string bmRleRow(std::string_view row) {
    Bytes out;
    for (size_t i = 0; i < row.size();) {
        uint8_t v = (uint8_t)row[i];
        size_t run = 1;
        while (run < 63 && i + run < row.size() && (uint8_t)row[i + run] == v) ++run;
        // 7 7 7 becomes C3 07 and a lone 5 stays 05. A lone C8 becomes C1 C8, since a bare byte
        // from C0 up would read as a count.
        if (run > 1 || v >= 0xC0) out.u8((uint8_t)(0xC0 + run));
        out.u8(v);
        i += run;
    }
    return out.take();
}

std::string bmBytes(const BmFile& bm) {
    Bytes b;
    b.raw("BM  ");
    b.i32(bm.version).i32(bm.encoding).i32(bm.flags);
    b.u32(bm.frameCountOverride >= 0 ? (uint32_t)bm.frameCountOverride
                                     : (uint32_t)bm.frames.size());
    b.u32(bm.width).u32(bm.height).u32(bm.colorKey);
    for (int32_t w : bm.format) b.i32(w);
    b.i32(bm.x).i32(bm.y);
    // The fields so far take 96 bytes, and these 32 fill the header to 128.
    b.zeros(32);
    size_t bytes = (size_t)(bm.format[1] / 8);
    for (const BmFrame& f : bm.frames) {
        b.u32(f.width).u32(f.height);
        if (bm.encoding != 1) {
            b.raw(f.pixels);
            continue;
        }
        // Rows are coded one by one so that no run crosses a row end; pixels must hold height *
        // rowBytes bytes.
        size_t rowBytes = f.width * bytes;
        for (uint32_t r = 0; r < f.height; ++r)
            b.raw(bmRleRow(std::string_view(f.pixels).substr(r * rowBytes, rowBytes)));
    }
    if (bm.flags & 2) b.raw(bm.palette);
    return b.take();
}

int writeBm(const std::string& path, const BmFile& bm) {
    return writeFile(path, bmBytes(bm));
}

std::string samplePalette() {
    std::string p(768, '\0');
    for (int i = 0; i < 256; ++i) p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = (char)i;
    const uint8_t pure[5][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 3; ++c) p[i * 3 + c] = (char)pure[i][c];
    // Replaces the grey at entry 48, which is why sampleGrey moves that level to 49.
    const uint8_t crosshair[3] = {96, 255, 96};
    for (int c = 0; c < 3; ++c) p[kSampleCrosshairIndex * 3 + c] = (char)crosshair[c];
    return p;
}

} // namespace dg
