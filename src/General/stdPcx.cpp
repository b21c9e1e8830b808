/*
 * Converts between PCX files and 8-bit bitmaps. Loading checks the header fields, expands the
 * run-length stream straight into the first frame and then reads the palette that follows it.
 * Writing builds the same layout in an image writer and hands it over as a whole at the end. Both
 * functions walk the 128-byte header field by field, so their lists must keep the same order and
 * sizes. A load that fails gives null and leaves no bitmap behind.
 */
#include "General/stdPcx.h"

#include <cstring>

#include "General/stdImage.h"
#include "General/stdPlatform.h"

tBitmap* stdPcx_Load(const char* name, int surface, int videoMemory) {
    tHostServices* hs = stdPlatform_pHS;
    tBinReader r;
    uint8_t* data = stdImage_ReadFile(name, &r);
    if (!data) return nullptr;
    uint8_t manufacturer = 0, bpp = 0, planes = 0;
    uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0, bytesPerLine = 0;
    stdBinReader_U8(&r, &manufacturer);
    stdBinReader_Skip(&r, 2); // version, encoding
    stdBinReader_U8(&r, &bpp);
    stdBinReader_U16(&r, &xmin);
    stdBinReader_U16(&r, &ymin);
    stdBinReader_U16(&r, &xmax);
    stdBinReader_U16(&r, &ymax);
    stdBinReader_Skip(&r, 4 + 48 + 1); // resolutions, 16-colour map, reserved
    stdBinReader_U8(&r, &planes);
    stdBinReader_U16(&r, &bytesPerLine);
    stdBinReader_Skip(&r, 60);
    tBitmap* bm = nullptr;
    // The header's bounds are inclusive: xmin 0 and xmax 319 make 320 columns.
    int32_t width = (int32_t)xmax - xmin + 1, height = (int32_t)ymax - ymin + 1;
    // Runs once; each break leads to the memFree below, so the file data is released on every
    // path.
    do {
        if (stdBinReader_Failed(&r) || manufacturer != 10) {
            STD_ERROR("'%s' is not a PCX file.\n", name);
            break;
        }
        if (bpp != 8 || planes != 1 || bytesPerLine == 0) {
            STD_ERROR("PCX file '%s' is not 8 bits in one plane.\n", name);
            break;
        }
        bm = stdImage_NewBitmap(width, height, stdImage_Format8(), surface, videoMemory, nullptr);
        if (!bm) break;
        tVBuffer* frame = bm->frames[0];
        // The stream holds bytesPerLine bytes a row; only the frame's own
        // width of each lands in it, whatever the header claims.
        int64_t total = (int64_t)bytesPerLine * height;
        int64_t pos = 0;
        uint8_t b;
        // pos counts decoded bytes over the whole picture, row padding included, so a run may go
        // on into the next row.
        while (pos < total && stdBinReader_U8(&r, &b)) {
            int64_t run = 1;
            // Two set top bits mark a count: C5 07 stands for five bytes of 7. A count of zero
            // consumes its two bytes and moves nothing.
            if (b >= 0xC0) {
                run = b & 63;
                if (!stdBinReader_U8(&r, &b)) break;
            }
            if (run > total - pos) run = total - pos;
            // Splits the run at row ends. With bytesPerLine 10 and width 9, a run of 5 at pos 8
            // writes one pixel in row 0, drops one padding byte, then writes three in row 1.
            for (int64_t end = pos + run; pos < end;) {
                int64_t row = pos / bytesPerLine, col = pos % bytesPerLine;
                int64_t span = end - pos < bytesPerLine - col ? end - pos : bytesPerLine - col;
                if (col < width) {
                    int64_t n = span < width - col ? span : width - col;
                    memset(frame->pixels + row * frame->format.strideBytes + col, b, (size_t)n);
                }
                pos += span;
            }
        }
        stdBinReader_Skip(&r, 1); // the palette marker, whatever it holds
        stdBinReader_Bytes(&r, bm->palette, 768);
        // One check answers for the pixel stream, the marker and the palette together.
        if (stdBinReader_Failed(&r)) {
            STD_ERROR("PCX file '%s' is truncated.\n", name);
            stdBitmap_Free(bm);
            bm = nullptr;
        }
    } while (false);
    hs->memFree(data);
    return bm;
}

int stdPcx_Write(const char* name, tBitmap* bitmap) {
    tVBuffer* frame = stdImage_WritableFrame8(bitmap, 65535, "PCX");
    if (!frame) return 0;
    const tVBufferFormat& f = frame->format;
    tImageWriter w;
    stdImage_InitWriter(&w);
    stdImage_Put8(&w, 10);
    stdImage_Put8(&w, 5);
    stdImage_Put8(&w, 1);
    stdImage_Put8(&w, 8);
    stdImage_Put16LE(&w, 0);
    stdImage_Put16LE(&w, 0);
    stdImage_Put16LE(&w, (uint16_t)(f.width - 1));
    stdImage_Put16LE(&w, (uint16_t)(f.height - 1));
    stdImage_Put16LE(&w, (uint16_t)f.width);
    stdImage_Put16LE(&w, (uint16_t)f.height);
    stdImage_PutZeros(&w, 48 + 1);
    stdImage_Put8(&w, 1);
    stdImage_Put16LE(&w, (uint16_t)f.width);
    stdImage_Put16LE(&w, 0);
    // Fills the header up to 128 bytes, where the pixel stream must begin.
    stdImage_PutZeros(&w, 58);
    stdDisplay_LockVBuffer(frame);
    // Each row starts a new run, so none crosses a row end.
    for (int32_t row = 0; row < f.height; ++row) {
        const uint8_t* p = frame->pixels + (int64_t)row * f.strideBytes;
        for (int32_t i = 0; i < f.width;) {
            uint8_t v = p[i];
            int32_t run = 1;
            while (run < 63 && i + run < f.width && p[i + run] == v) ++run;
            // A lone value of 0xC0 or more also needs a count, or it would be read back as one: D0
            // is written as C1 D0. The limit of 63 keeps the count within its six bits.
            if (run > 1 || v >= 0xC0) stdImage_Put8(&w, (uint8_t)(0xC0 + run));
            stdImage_Put8(&w, v);
            i += run;
        }
    }
    stdDisplay_UnlockVBuffer(frame);
    stdImage_Put8(&w, 12);
    if (bitmap->palette)
        stdImage_PutBytes(&w, bitmap->palette, 768);
    else
        stdImage_PutZeros(&w, 768);
    return stdImage_WriteFile(name, &w);
}
