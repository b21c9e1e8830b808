/*
 * Turns an uncompressed Windows BMP into a one-frame bitmap and back. Both loaders go through
 * readBmp, which reads the whole file into memory and walks it with a bounds-tracking reader, so a
 * run of reads is tested once at its end. Writing builds the header, palette and rows in a memory
 * writer and hands the result to stdImage_WriteFile. Rows on disk are padded to four bytes and
 * normally stored bottom row first, while frames are addressed top row first through their own
 * stride.
 */
#include "General/stdBmp.h"

#include <cstring>

#include "General/stdColor.h"
#include "General/stdImage.h"
#include "General/stdPlatform.h"

namespace {

// 0x4D42: stored low byte first, so 'B' (0x42) comes before 'M' (0x4D).
constexpr uint16_t kBmpType = 19778; // "BM"
constexpr int kHeaderBytes = 14 + 40;

// Bytes in memory blue, green, red, as the file keeps them.
const tColorFormat* format24() {
    // The shifts 0, 8, 16 put blue in the top byte of the pixel value, and 24-bit pixels keep
    // their top byte first in memory, which gives the file's blue, green, red.
    static const tColorFormat f = {STDCOLOR_RGB, 24, 8, 8, 8, 0, 8, 16, 0, 0, 0, 0, 0, 0};
    return &f;
}

// A bad file is refused with a message; it never ends the program.
tBitmap* readBmp(const char* name, int surface, int videoMemory) {
    tHostServices* hs = stdPlatform_pHS;
    tBinReader r;
    uint8_t* data = stdImage_ReadFile(name, &r);
    if (!data) return nullptr;
    tBitmap* bm = nullptr;
    uint16_t type = 0, planes = 0, bpp = 0;
    uint32_t infoSize = 0;
    int32_t width = 0, height = 0;
    stdBinReader_U16(&r, &type);
    // Moves from byte 2 to byte 14, where the 40-byte info header starts.
    stdBinReader_Skip(&r, 12);
    stdBinReader_U32(&r, &infoSize);
    stdBinReader_I32(&r, &width);
    stdBinReader_I32(&r, &height);
    stdBinReader_U16(&r, &planes);
    stdBinReader_U16(&r, &bpp);
    stdBinReader_Skip(&r, 24); // compression .. important colours
    // The loop runs once; each break leads to the memFree below, so the file data is released on
    // success and failure alike.
    do {
        if (stdBinReader_Failed(&r) || type != kBmpType || infoSize != 40) {
            STD_ERROR("'%s' is not a BMP file.\n", name);
            break;
        }
        if (bpp == 16) {
            STD_ERROR("16 bit-per-pixel BMP not yet supported.\n");
            break;
        }
        if (bpp == 32) {
            STD_ERROR("32bit-per-pixel BMP not yet supported.\n");
            break;
        }
        if (bpp != 8 && bpp != 24) {
            STD_ERROR("This BMP file uses a bit-depth which I do not support yet.\n");
            break;
        }
        bool bottomUp = height > 0;
        // Widened before negating, since the most negative 32-bit height has no positive 32-bit
        // counterpart.
        int64_t rows = bottomUp ? (int64_t)height : -(int64_t)height;
        if (width <= 0 || rows <= 0 || rows > STDIMAGE_MAX_SIDE) {
            STD_ERROR("BMP file '%s' has a bad size.\n", name);
            break;
        }
        bm = stdImage_NewBitmap(width, (int32_t)rows, bpp == 8 ? stdImage_Format8() : format24(),
                                surface, videoMemory, name);
        if (!bm) break;
        if (bpp == 8) {
            uint8_t quad[4];
            // File entries are four bytes: blue, green, red and an unused one. The engine's
            // palette is red, green, blue, hence the swapped indices.
            for (int i = 0; i < 256 && stdBinReader_Bytes(&r, quad, 4); ++i) {
                bm->palette[i * 3] = quad[2];
                bm->palette[i * 3 + 1] = quad[1];
                bm->palette[i * 3 + 2] = quad[0];
            }
            if (stdBinReader_Failed(&r)) {
                STD_ERROR("Unable to read the palette.  Your file is corrupted.\n");
                stdBitmap_Free(bm);
                bm = nullptr;
                break;
            }
        }
        tVBuffer* frame = bm->frames[0];
        size_t rowBytes = (size_t)width * (bpp / 8);
        // Five 24-bit pixels take 15 bytes, so pad is 4 - 3 = 1; the outer % 4 turns the 4 of an
        // already aligned row into 0.
        size_t pad = (4 - rowBytes % 4) % 4;
        for (int64_t row = 0; row < rows && !stdBinReader_Failed(&r); ++row) {
            // With three bottom-up rows, file row 0 lands in frame row 2 and file row 2 in frame
            // row 0.
            int64_t target = bottomUp ? rows - 1 - row : row;
            stdBinReader_Bytes(&r, frame->pixels + target * frame->format.strideBytes, rowBytes);
            // The last row's padding may be missing.
            if (row + 1 < rows) stdBinReader_Skip(&r, (int64_t)pad);
        }
        // A picture cut short is discarded whole, not returned partly filled.
        if (stdBinReader_Failed(&r)) {
            STD_ERROR("Unable to read all the data from your BMP file.  It may be corrupted.\n");
            stdBitmap_Free(bm);
            bm = nullptr;
        }
    } while (false);
    hs->memFree(data);
    return bm;
}

} // namespace

tBitmap* stdBmp_LoadNew(const char* name, int surface, int videoMemory) {
    return readBmp(name, surface, videoMemory);
}

// On failure the caller's record is left as it was. On success it is overwritten without being
// freed, so frames it already owned must be released beforehand.
int stdBmp_Load(const char* name, tBitmap* bitmap, int surface, int videoMemory) {
    tBitmap* bm = readBmp(name, surface, videoMemory);
    if (!bm) return 0;
    *bitmap = *bm; // the record takes over the frames and palette
    // Frees only the outer record; stdBitmap_Free here would destroy the frames and palette that
    // *bitmap now owns.
    stdPlatform_pHS->memFree(bm);
    return 1;
}

// Only frame 0 is written; further frames are ignored.
int stdBmp_Write(const char* name, tBitmap* bitmap) {
    tHostServices* hs = stdPlatform_pHS;
    if (!bitmap->numFrames || !bitmap->frames[0]) return 0;
    tVBuffer* frame = bitmap->frames[0];
    const tColorFormat& f = frame->format.colorFormat;
    bool palettized = f.colorMode == STDCOLOR_PALETTIZED && f.bpp == 8;
    if (!palettized && !(f.colorMode != STDCOLOR_PALETTIZED && f.bpp == 24)) {
        STD_ERROR("Only 24bpp supported\n");
        return 0;
    }
    if (palettized && !bitmap->palette) {
        STD_ERROR("Bitmap has no palette to write.\n");
        return 0;
    }
    int32_t width = frame->format.width, height = frame->format.height;
    size_t rowBytes = (size_t)width * (f.bpp / 8);
    // Rounds up to a multiple of four: 15 becomes 18 & ~3 = 16.
    size_t padded = (rowBytes + 3) & ~(size_t)3;
    uint32_t paletteBytes = palettized ? 1024 : 0;
    uint32_t imageBytes = (uint32_t)(padded * height);

    tImageWriter w;
    stdImage_InitWriter(&w);
    stdImage_Put16LE(&w, kBmpType);
    stdImage_Put32LE(&w, kHeaderBytes + paletteBytes + imageBytes);
    stdImage_Put32LE(&w, 0);
    // Offset of the pixels: 54 for 24-bit pictures, 54 + 1024 = 1078 for palettized ones.
    stdImage_Put32LE(&w, kHeaderBytes + paletteBytes);
    stdImage_Put32LE(&w, 40);
    stdImage_Put32LE(&w, (uint32_t)width);
    stdImage_Put32LE(&w, (uint32_t)height); // positive: rows bottom-up
    stdImage_Put16LE(&w, 1);
    stdImage_Put16LE(&w, (uint16_t)f.bpp);
    stdImage_Put32LE(&w, 0);
    stdImage_Put32LE(&w, imageBytes);
    stdImage_Put32LE(&w, 2834);
    stdImage_Put32LE(&w, 2834);
    stdImage_Put32LE(&w, 0);
    stdImage_Put32LE(&w, 0);
    if (palettized) {
        for (int i = 0; i < 256; ++i) {
            const uint8_t* e = bitmap->palette + i * 3;
            uint8_t quad[4] = {e[2], e[1], e[0], 0};
            stdImage_PutBytes(&w, quad, 4);
        }
    }
    // A 24-bit frame of another channel order is put into the file's order.
    bool reorder = !palettized && memcmp(&f, format24(), sizeof f) != 0;
    uint8_t* line = static_cast<uint8_t*>(hs->memAlloc(padded ? padded : 1));
    if (!line) {
        stdImage_FreeWriter(&w);
        return 0;
    }
    // Each row overwrites only the first rowBytes bytes, so the padding stays zero for the whole
    // loop.
    memset(line, 0, padded);
    stdDisplay_LockVBuffer(frame);
    // Starts at the bottom row to match the positive height in the header.
    for (int32_t row = height - 1; row >= 0; --row) {
        const uint8_t* p = frame->pixels + (int64_t)row * frame->format.strideBytes;
        if (reorder)
            stdColor_ConvertPixels(line, format24(), p, &f, width);
        else
            memcpy(line, p, rowBytes);
        stdImage_PutBytes(&w, line, padded);
    }
    stdDisplay_UnlockVBuffer(frame);
    hs->memFree(line);
    return stdImage_WriteFile(name, &w);
}
