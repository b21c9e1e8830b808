/*
 * Loads, saves, builds and converts bitmaps made of one or more frames, each held in a display
 * buffer. The loading functions end in stdBitmap_Read, which checks the header, has stdBitmap_Init
 * make the frame table, then reads each frame's size and pixels and finally an optional 768-byte
 * palette. Pixels are stored raw or run-length coded, and can be resampled on the way in by
 * factors in thousandths. stdBitmap_WriteToFile puts out the same layout in the same order. A
 * bitmap owns its frame table, frames and palette, and stdBitmap_FreeFrames releases them through
 * stdPlatform_pHS, which must be set before anything here is called.
 */
#include "General/stdBitmap.h"

#include <cstring>

#include "General/stdBinReader.h"
#include "General/stdColor.h"
#include "General/stdPlatform.h"

namespace {

// Stores the low byte first, the order stdBinReader_Le32 reads back: 0x01020304 becomes 04 03 02
// 01.
void wr32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
}

bool writeExact(stdFile_t file, const void* buffer, size_t size) {
    // A size of zero succeeds without asking the host, which covers an empty row or a run-length
    // buffer that was just flushed.
    if (size == 0 || stdPlatform_pHS->fileWrite(file, buffer, size) == size) return true;
    STD_ERROR("Error: Unable to write %d bytes to file.\n", (int)size);
    return false;
}

// Treats the structure as 14 consecutive 32-bit words starting at `colorMode`, so the order of its
// fields is the file layout. Moving or inserting a field there changes what is read and written.
void readFormat(const uint8_t* p, tColorFormat* f) {
    int32_t* words = &f->colorMode;
    for (int i = 0; i < 14; ++i) words[i] = (int32_t)stdBinReader_Le32(p + i * 4);
}

void writeFormat(uint8_t* p, const tColorFormat& f) {
    const int32_t* words = &f.colorMode;
    for (int i = 0; i < 14; ++i) wr32(p + i * 4, (uint32_t)words[i]);
}

// The fewest stream bytes that can expand to `left` bytes: a run gives at
// most 63 bytes for two, a literal one for one.
uint64_t fewestRleBytes(uint64_t left) {
    // For 130 bytes, two full runs cover 126 and the remaining 4 take one more run: 2 * 2 + 2 = 6.
    // A remainder of 1 may be a single literal, so it counts as one byte.
    uint64_t tail = left % 63;
    return 2 * (left / 63) + (tail == 0 ? 0 : (tail == 1 ? 1 : 2));
}

// Expands a run-length stream into `total` bytes. Reads only as much as the
// stream can need to fill what is left, so the file ends up right after the
// stream's last byte without a seek. A run is cut where the output ends.
bool readRle(tBinReader* in, uint8_t* out, uint64_t total) {
    uint8_t chunk[4096];
    uint64_t pos = 0;
    int pending = -1; // count of a run whose value byte is still to come
    while (pos < total) {
        uint64_t left = total - pos;
        uint64_t need;
        if (pending >= 0) {
            uint64_t run = (uint64_t)pending < left ? (uint64_t)pending : left;
            // The pending run still needs its value byte, and only what lies beyond that run needs
            // more. With 100 bytes left and a pending count of 40, this is 1 + fewestRleBytes(60)
            // = 3.
            need = 1 + fewestRleBytes(left - run);
        } else {
            need = fewestRleBytes(left);
        }
        // A longer stream is taken in several rounds. `pending` lives outside the loop because a
        // run's count may be the last byte of one chunk and its value the first of the next.
        if (need > sizeof chunk) need = sizeof chunk;
        if (!stdBinReader_Bytes(in, chunk, (size_t)need)) return false;
        for (uint64_t i = 0; i < need; ++i) {
            uint8_t b = chunk[i];
            if (pending >= 0) {
                // Worked out again for each byte, because `pos` has moved since `left` was taken.
                uint64_t room = total - pos;
                uint64_t run = (uint64_t)pending < room ? (uint64_t)pending : room;
                memset(out + pos, b, (size_t)run);
                pos += run;
                pending = -1;
            } else if (b >= 0xC0) {
                // The low six bits are the count, so 0xC5 announces five copies of the next byte.
                // 0xC0 gives a count of zero: its value byte is consumed and nothing is written,
                // which is why "no run" is -1 and not 0.
                pending = b & 63;
            } else if (pos < total) {
                out[pos++] = b;
            }
        }
    }
    return true;
}

// Nearest-neighbour resampling with integer error terms, rows and columns
// stepped the same way.
void resample(uint8_t* dst, int64_t dstStride, uint32_t dw, uint32_t dh, const uint8_t* src,
              uint32_t sw, uint32_t sh, int bytes) {
    int64_t srcRowBytes = (int64_t)sw * bytes;
    // The error starts at the target size, loses the source size for each output row, and moves to
    // the next source row when it reaches zero or less. Going from 2 rows to 4 takes rows 0 0 1 1;
    // going from 4 to 2 takes rows 0 and 2.
    int64_t rowErr = dh;
    uint32_t srcRow = 0;
    int64_t prevRow = -1;
    for (uint32_t y = 0; y < dh; ++y) {
        uint8_t* d = dst + y * dstStride;
        uint32_t row = srcRow < sh ? srcRow : sh - 1;
        // When enlarging, a source row repeats, and the output row just above already holds the
        // result. `prevRow` starts at -1, which matches no row, so the first row is always built
        // from the source.
        if ((int64_t)row == prevRow) {
            memcpy(d, d - dstStride, (size_t)dw * bytes);
        } else {
            const uint8_t* s = src + row * srcRowBytes;
            int64_t colErr = dw;
            uint32_t col = 0;
            for (uint32_t x = 0; x < dw; ++x) {
                uint32_t c = col < sw ? col : sw - 1;
                memcpy(d + (int64_t)x * bytes, s + (int64_t)c * bytes, (size_t)bytes);
                colErr -= sw;
                // A loop, not a single test, since shrinking can pass over several source columns
                // for one output column.
                while (colErr <= 0) {
                    ++col;
                    colErr += dw;
                }
            }
        }
        prevRow = row;
        rowErr -= sh;
        while (rowErr <= 0) {
            ++srcRow;
            rowErr += dh;
        }
    }
}

// Factors are thousandths and the result is rounded down: 640 at 500 gives 320, 3 at 500 gives 1.
// A 32-bit size times a non-negative int fits in 64 bits.
uint64_t scale(uint64_t v, int factor) {
    return v * (uint64_t)factor / 1000;
}

// The sides are tested first, so huge scaled sides are turned away before they are multiplied.
// Sides of zero pass.
bool frameFits(uint64_t w, uint64_t h, int bytes) {
    return w <= STDBITMAP_MAX_SIDE && h <= STDBITMAP_MAX_SIDE &&
           w * h * (uint64_t)bytes <= (uint64_t)STDBITMAP_MAX_FRAME_BYTES;
}

// Reads one frame's pixels into its buffer, straight or through a
// resampling block.
bool readFrame(tBinReader* in, const tBitmap* bm, tVBuffer* buf, uint32_t w, uint32_t h,
               bool scaled) {
    tHostServices* hs = stdPlatform_pHS;
    // `w` and `h` are the frame's size in the file; the buffer's own format holds the size after
    // scaling.
    int bytes = bm->colorFormat.bpp / 8;
    uint64_t rowBytes = (uint64_t)w * bytes;
    uint64_t total = rowBytes * h;
    if (!scaled) {
        // A memory buffer's rows are exactly rowBytes apart.
        if (bm->encoding == STDBITMAP_RLE) return readRle(in, buf->pixels, total);
        // Goes row by row because the buffer's stride may be wider than the packed rows in the
        // file.
        for (uint32_t row = 0; row < h; ++row)
            if (!stdBinReader_Bytes(in, buf->pixels + (uint64_t)row * buf->format.strideBytes,
                                    (size_t)rowBytes))
                return false;
        return true;
    }
    // An empty frame still asks for one byte, so that a null result can only mean that memory ran
    // out.
    auto* block = static_cast<uint8_t*>(hs->memAlloc(total ? (size_t)total : 1));
    if (!block) {
        STD_ERROR("Error: Out of memory trying to load bitmap.\n");
        return false;
    }
    bool ok = bm->encoding == STDBITMAP_RLE ? readRle(in, block, total)
                                            : stdBinReader_Bytes(in, block, (size_t)total);
    // Resampling waits until the whole frame is in the block, and is left out if the data came up
    // short.
    if (ok)
        resample(buf->pixels, buf->format.strideBytes, (uint32_t)buf->format.width,
                 (uint32_t)buf->format.height, block, w, h, bytes);
    hs->memFree(block);
    return ok;
}

// Encodes one row so that readRle can expand it; runs end with the row. Bytes 05 05 05 C8 07 come
// out as C3 05 C1 C8 07.
bool writeRleRow(stdFile_t file, const uint8_t* row, int64_t n) {
    uint8_t out[2 * 4096];
    int64_t used = 0;
    for (int64_t i = 0; i < n;) {
        uint8_t v = row[i];
        int64_t run = 1;
        while (run < 63 && i + run < n && row[i + run] == v) ++run;
        // A lone byte of 0xC0 or more has to be written as a run of one, or it would be read back
        // as a count. Runs stop at 63, the most that fits beside the 0xC0 mark (0xFF).
        if (run > 1 || v >= 0xC0) {
            out[used++] = (uint8_t)(0xC0 + run);
            out[used++] = v;
        } else {
            out[used++] = v;
        }
        i += run;
        // Each step adds at most two bytes, so flushing at 8190 or more leaves room for the next
        // pair in the 8192-byte buffer.
        if (used >= (int64_t)sizeof out - 2) {
            if (!writeExact(file, out, (size_t)used)) return false;
            used = 0;
        }
    }
    return writeExact(file, out, (size_t)used);
}

// The record is zeroed so that its frame table and palette are null, and it can be freed at any
// stage of being filled.
tBitmap* newRecord() {
    auto* bm = static_cast<tBitmap*>(stdPlatform_pHS->memAlloc(sizeof(tBitmap)));
    if (bm) memset(bm, 0, sizeof *bm);
    return bm;
}

} // namespace

// `field` must hold 32 bytes: the name is cut to 31 characters and a terminator is added.
void stdBitmap_SetName(char* field, const char* path) {
    const char* name = stdHost_SourceName(path);
    size_t n = strlen(name);
    if (n > 31) n = 31;
    memcpy(field, name, n);
    field[n] = 0;
}

int stdBitmap_Read(stdFile_t file, tBitmap* bm, int surface, int videoMemory, int widthFactor,
                   int heightFactor) {
    tHostServices* hs = stdPlatform_pHS;
    // Whatever `bm` held is overwritten without being freed. On each failure the record ends up
    // all zero, so the caller has nothing in it to release.
    memset(bm, 0, sizeof *bm);
    // The bitmap may sit inside a larger file (a font's strip): the reader
    // starts where the file stands and leaves it after the bitmap's last
    // byte.
    tBinReader in;
    uint8_t hdr[STDBITMAP_HEADER_SIZE];
    if (!stdBinReader_InitFile(&in, file) || !stdBinReader_Bytes(&in, hdr, sizeof hdr)) {
        STD_ERROR("Error: Bitmap file is truncated.\n");
        return 0;
    }
    if (memcmp(hdr, "BM  ", 4) != 0) {
        STD_ERROR("Error: Bad signature in header of bitmap file.\n");
        return 0;
    }
    int32_t version = (int32_t)stdBinReader_Le32(hdr + 4);
    if (version != STDBITMAP_VERSION) {
        STD_ERROR("Error: Bad version %d for bitmap file\n", version);
        return 0;
    }
    tColorFormat format;
    readFormat(hdr + 32, &format);
    int32_t encoding = (int32_t)stdBinReader_Le32(hdr + 8);
    uint32_t numFrames = stdBinReader_Le32(hdr + 16);
    if (encoding != STDBITMAP_RAW && encoding != STDBITMAP_RLE) {
        STD_ERROR("Error: Bad encoding %d in bitmap file.\n", encoding);
        return 0;
    }
    // Checked before the first use of `bpp`, since the frame sizes below are computed from it.
    if (!stdColor_IsValidFormat(&format)) {
        STD_ERROR("Error: Bad colour format in bitmap file.\n");
        return 0;
    }
    if (numFrames > STDBITMAP_MAX_FRAMES) {
        STD_ERROR("Error: Bad frame count %u in bitmap file.\n", numFrames);
        return 0;
    }
    // scale() turns the factor into an unsigned number, where a negative one would become
    // enormous.
    if (widthFactor < 0 || heightFactor < 0) {
        STD_ERROR("Error: Bad scale %d/%d for bitmap.\n", widthFactor, heightFactor);
        return 0;
    }
    // No palette is passed because it stands after the last frame in the file. The flags come from
    // the header and decide later whether a colour key and a palette are applied.
    if (!stdBitmap_Init(bm, numFrames, nullptr, encoding, (int32_t)stdBinReader_Le32(hdr + 12),
                        &format))
        return 0;
    uint64_t w = scale(stdBinReader_Le32(hdr + 20), widthFactor),
             h = scale(stdBinReader_Le32(hdr + 24), heightFactor);
    // A large header size times a large factor can pass 32 bits, so it is held at the maximum.
    // These two values do not size any buffer: each frame brings its own width and height.
    bm->width = (uint32_t)(w > UINT32_MAX ? UINT32_MAX : w);
    bm->height = (uint32_t)(h > UINT32_MAX ? UINT32_MAX : h);
    bm->colorKey = stdBinReader_Le32(hdr + 28);
    bm->xPos = (int32_t)stdBinReader_Le32(hdr + 88);
    bm->yPos = (int32_t)stdBinReader_Le32(hdr + 92);

    // 1000 in both directions is the original size, which lets the pixels go straight into the
    // frame.
    bool scaled = widthFactor != 1000 || heightFactor != 1000;
    int bytes = format.bpp / 8;
    bool ok = true;
    for (uint32_t i = 0; i < numFrames && ok; ++i) {
        uint8_t fh[8];
        if (!stdBinReader_Bytes(&in, fh, sizeof fh)) {
            STD_ERROR("Error: Bitmap file is truncated.\n");
            ok = false;
            break;
        }
        uint32_t fw = stdBinReader_Le32(fh), fhgt = stdBinReader_Le32(fh + 4);
        uint64_t sw = scale(fw, widthFactor), sh = scale(fhgt, heightFactor);
        // The size in the file bounds the block read before resampling, and the scaled size bounds
        // the display buffer, so both have to fit.
        if (!frameFits(fw, fhgt, bytes) || !frameFits(sw, sh, bytes)) {
            STD_ERROR("Error: Bitmap frame of %u x %u is too large.\n", fw, fhgt);
            ok = false;
            break;
        }
        // The fewest bytes that can fill the frame must be there before its
        // memory is taken.
        uint64_t pixelBytes = (uint64_t)fw * fhgt * (uint64_t)bytes;
        uint64_t least = encoding == STDBITMAP_RLE ? fewestRleBytes(pixelBytes) : pixelBytes;
        // For a 100 x 50 frame at 2 bytes a pixel, raw data needs 10000 bytes, while run-length
        // data may be as short as 318 (158 full runs and one more).
        if (!stdBinReader_Fits(&in, (int64_t)least, 1)) {
            STD_ERROR("Error: Bitmap file is truncated.\n");
            ok = false;
            break;
        }
        tVBufferFormat vf;
        memset(&vf, 0, sizeof vf);
        vf.width = (int32_t)sw;
        vf.height = (int32_t)sh;
        vf.colorFormat = format;
        tVBuffer* buf = stdDisplay_NewVBuffer(&vf, surface, videoMemory, nullptr);
        if (!buf) {
            STD_ERROR("Error: Out of memory trying to load bitmap.\n");
            ok = false;
            break;
        }
        // Stored before the pixels are read, so that the cleanup below also finds a frame whose
        // reading failed.
        bm->frames[i] = buf;
        stdDisplay_LockVBuffer(buf);
        // A frame that is not all there fails the load: no pixel is left
        // unread.
        if (!readFrame(&in, bm, buf, fw, fhgt, scaled)) {
            STD_ERROR("Error: Bitmap file is truncated.\n");
            ok = false;
        }
        // Reached after a failed read too, so each lock is matched before the frame can be freed.
        stdDisplay_UnlockVBuffer(buf);
        if (bm->flags & STDBITMAP_HAS_KEY) stdDisplay_SetColorKey(buf, bm->colorKey);
    }
    if (ok && (bm->flags & STDBITMAP_HAS_PALETTE)) {
        // Kept in the record at once, so a short read after it still gets the block freed with the
        // frames.
        bm->palette = static_cast<uint8_t*>(hs->memAlloc(768));
        if (!bm->palette) {
            STD_ERROR("Error: Out of memory trying to load bitmap.\n");
            ok = false;
        } else if (!stdBinReader_Bytes(&in, bm->palette, 768)) {
            STD_ERROR("Error: Bitmap file is truncated.\n");
            ok = false;
        }
    }
    if (!ok) {
        // Frames that were never reached are null in the table and are skipped. Zeroing the record
        // afterwards removes the pointers to freed memory.
        stdBitmap_FreeFrames(bm);
        memset(bm, 0, sizeof *bm);
        return 0;
    }
    return 1;
}

tBitmap* stdBitmap_Load(const char* name, int surface, int videoMemory) {
    return stdBitmap_LoadScaled(name, surface, videoMemory, 1000, 1000);
}

tBitmap* stdBitmap_LoadScaled(const char* name, int surface, int videoMemory, int widthFactor,
                              int heightFactor) {
    tBitmap* bm = newRecord();
    if (!bm) {
        STD_ERROR("Error: Unable to allocate memory for bitmap '%s'\n", name);
        return nullptr;
    }
    if (!stdBitmap_LoadIntoScaled(name, bm, surface, videoMemory, widthFactor, heightFactor)) {
        // Only the bare record is freed here: a failed read has already released the contents, and
        // a failed open never made any.
        stdPlatform_pHS->memFree(bm);
        return nullptr;
    }
    return bm;
}

tBitmap* stdBitmap_LoadFromFile(stdFile_t file, int surface, int videoMemory) {
    return stdBitmap_LoadFromFileScaled(file, surface, videoMemory, 1000, 1000);
}

// The file stays open and belongs to the caller; after a successful load it stands just past this
// bitmap, so bitmaps stored one after another can be loaded by repeated calls. With no path to
// take a name from, `name` stays empty.
tBitmap* stdBitmap_LoadFromFileScaled(stdFile_t file, int surface, int videoMemory, int widthFactor,
                                      int heightFactor) {
    tBitmap* bm = newRecord();
    if (!bm) {
        STD_ERROR("Error: Unable to allocate memory for bitmap.\n");
        return nullptr;
    }
    if (!stdBitmap_Read(file, bm, surface, videoMemory, widthFactor, heightFactor)) {
        stdPlatform_pHS->memFree(bm);
        return nullptr;
    }
    return bm;
}

// `bitmap` must not hold frames that are still needed or not yet freed, since loading overwrites
// its pointers.
int stdBitmap_LoadInto(const char* name, tBitmap* bitmap, int surface, int videoMemory) {
    return stdBitmap_LoadIntoScaled(name, bitmap, surface, videoMemory, 1000, 1000);
}

int stdBitmap_LoadIntoScaled(const char* name, tBitmap* bitmap, int surface, int videoMemory,
                             int widthFactor, int heightFactor) {
    tHostServices* hs = stdPlatform_pHS;
    stdFile_t file = hs->fileOpen(name, "rb");
    if (!file) {
        // Here `bitmap` is left untouched, unlike a failure in stdBitmap_Read, which leaves it
        // zeroed.
        STD_ERROR("Error: Invalid load filename '%s'.\n", name);
        return 0;
    }
    int ok = stdBitmap_Read(file, bitmap, surface, videoMemory, widthFactor, heightFactor);
    hs->fileClose(file);
    // The name is set last because stdBitmap_Read clears the whole record.
    if (ok) stdBitmap_SetName(bitmap->name, name);
    return ok;
}

int stdBitmap_LoadFromFileInto(stdFile_t file, tBitmap* bitmap, int surface, int videoMemory) {
    return stdBitmap_Read(file, bitmap, surface, videoMemory, 1000, 1000);
}

int stdBitmap_WriteToFile(stdFile_t file, tBitmap* bm) {
    int bytes = bm->colorFormat.bpp / 8;
    // Refused before the first byte: frames that do not match the header's
    // format, or a palette flag without a palette, would make a file that
    // reads back wrong.
    for (uint32_t i = 0; i < bm->numFrames; ++i) {
        // Row lengths below are worked out from the bitmap's depth and not from each frame's, so
        // the two must agree.
        if (!bm->frames[i] || bm->frames[i]->format.colorFormat.bpp != bm->colorFormat.bpp) {
            STD_ERROR("Error: Bitmap frame %u does not match the bitmap's format.\n", i);
            return 0;
        }
    }
    if ((bm->flags & STDBITMAP_HAS_PALETTE) && !bm->palette) {
        STD_ERROR("Error: Bitmap has no palette to write.\n");
        return 0;
    }
    uint8_t hdr[STDBITMAP_HEADER_SIZE];
    memset(hdr, 0, sizeof hdr);
    memcpy(hdr, "BM  ", 4);
    wr32(hdr + 4, STDBITMAP_VERSION);
    wr32(hdr + 8, (uint32_t)bm->encoding);
    wr32(hdr + 12, (uint32_t)bm->flags);
    wr32(hdr + 16, bm->numFrames);
    wr32(hdr + 20, bm->width);
    wr32(hdr + 24, bm->height);
    wr32(hdr + 28, bm->colorKey);
    writeFormat(hdr + 32, bm->colorFormat);
    wr32(hdr + 88, (uint32_t)bm->xPos);
    wr32(hdr + 92, (uint32_t)bm->yPos);
    if (!writeExact(file, hdr, sizeof hdr)) return 0;
    for (uint32_t i = 0; i < bm->numFrames; ++i) {
        tVBuffer* buf = bm->frames[i];
        const tVBufferFormat& f = buf->format;
        uint8_t fh[8];
        wr32(fh, (uint32_t)f.width);
        wr32(fh + 4, (uint32_t)f.height);
        if (!writeExact(file, fh, sizeof fh)) return 0;
        // Only the pixels of a row are written, not its padding: 100 pixels at 16 bits are 200
        // bytes, whatever the stride. stdBitmap_Read expects rows packed this way.
        int64_t rowBytes = (int64_t)f.width * bytes;
        stdDisplay_LockVBuffer(buf);
        bool ok = true;
        for (int32_t row = 0; row < f.height && ok; ++row) {
            const uint8_t* p = buf->pixels + (int64_t)row * f.strideBytes;
            // The run-length rows take the row's bytes whatever the depth,
            // as the reader expands them.
            ok = bm->encoding == STDBITMAP_RLE ? writeRleRow(file, p, rowBytes)
                                               : writeExact(file, p, (size_t)rowBytes);
        }
        // The buffer is unlocked before a failed write returns.
        stdDisplay_UnlockVBuffer(buf);
        if (!ok) return 0;
    }
    // The palette goes after the last frame, where stdBitmap_Read looks for it.
    if ((bm->flags & STDBITMAP_HAS_PALETTE) && !writeExact(file, bm->palette, 768)) return 0;
    return 1;
}

int stdBitmap_Write(const char* name, tBitmap* bitmap) {
    tHostServices* hs = stdPlatform_pHS;
    stdFile_t file = hs->fileOpen(name, "wb+");
    if (!file) {
        STD_ERROR("Error: Invalid write filename '%s'.\n", name);
        return 0;
    }
    int ok = stdBitmap_WriteToFile(file, bitmap);
    if (!ok) STD_ERROR("Error writing to file '%s'.\n", name);
    hs->fileClose(file);
    return ok;
}

// Leaves the record itself and its pointers as they were, so the caller must free or zero the
// record next; a second call on the same contents would free them twice.
void stdBitmap_FreeFrames(tBitmap* bm) {
    tHostServices* hs = stdPlatform_pHS;
    if (bm->frames) {
        for (uint32_t i = 0; i < bm->numFrames; ++i)
            if (bm->frames[i]) stdDisplay_FreeVBuffer(bm->frames[i]);
        hs->memFree(bm->frames);
    }
    if (bm->palette) hs->memFree(bm->palette);
    STD_REPORT(printDebug, "Bitmap elements successfully freed.\n");
}

// Also frees the record, so it is meant for bitmaps allocated here, not for one the caller holds
// by value and filled with stdBitmap_LoadInto. Null is accepted.
void stdBitmap_Free(tBitmap* bm) {
    if (!bm) return;
    stdBitmap_FreeFrames(bm);
    stdPlatform_pHS->memFree(bm);
    STD_REPORT(printDebug, "Bitmap successfully freed.\n");
}

int stdBitmap_ConvertColorFormat(const tColorFormat* format, tBitmap* bm) {
    const tColorFormat old = bm->colorFormat;
    if (memcmp(&old, format, sizeof old) == 0) return 1;
    // Two palettized formats count as equal even if other fields differ, and the bitmap keeps its
    // old format.
    if (old.colorMode == STDCOLOR_PALETTIZED && format->colorMode == STDCOLOR_PALETTIZED) return 1;
    for (uint32_t i = 0; i < bm->numFrames; ++i) {
        tVBuffer* frame = stdDisplay_ConvertVBuffer(format, bm->frames[i]);
        if (!frame) {
            stdPlatform_pHS->assertFailed(
                "Unable to allocate a new frame when converting image from 24 to 16bpp.", __FILE__,
                __LINE__);
            return 0;
        }
        // The frame's colour key comes back converted with it.
        bm->frames[i] = frame;
    }
    // The key is a pixel value in the old format, so it is converted as well to go on matching the
    // same colour.
    if (bm->flags & STDBITMAP_HAS_KEY)
        bm->colorKey = stdColor_ConvertColor(format, bm->colorKey, &old);
    bm->colorFormat = *format;
    return 1;
}

// Returns 0 with nothing changed when a frame is missing or is not 24-bit.
int stdBitmap_Convert24To16(tBitmap* bm) {
    // Only 24-bit frames are taken apart as three bytes a pixel.
    for (uint32_t i = 0; i < bm->numFrames; ++i)
        if (!bm->frames[i] || bm->frames[i]->format.colorFormat.bpp != 24) return 0;
    tColorFormat f15;
    memset(&f15, 0, sizeof f15);
    // Describes five bits per channel: red from bit 10, green from bit 5, blue from bit 0 through
    // the cleared shift. A loss of 3 is the number of low bits dropped from each 8-bit channel. It
    // has to agree with the packing below.
    f15.colorMode = STDCOLOR_RGB;
    f15.bpp = 16;
    f15.redBits = f15.greenBits = f15.blueBits = 5;
    f15.redShift = 10;
    f15.greenShift = 5;
    f15.redLoss = f15.greenLoss = f15.blueLoss = 3;
    for (uint32_t i = 0; i < bm->numFrames; ++i) {
        tVBuffer* src = bm->frames[i];
        tVBufferFormat vf = src->format;
        vf.colorFormat = f15;
        tVBuffer* dst = stdDisplay_NewVBuffer(&vf, 0, 0, nullptr);
        if (!dst) {
            STD_REPORT(printStatus, "Unable to allocate memory for new tVBuffer");
            stdPlatform_pHS->assertFailed(
                "Unable to allocate a new frame when converting image from 24 to 16bpp.", __FILE__,
                __LINE__);
            return 0;
        }
        for (int32_t row = 0; row < vf.height; ++row) {
            const uint8_t* s = src->pixels + (int64_t)row * src->format.strideBytes;
            // Source and target rows are stepped by their own strides, which differ with the
            // depth.
            uint8_t* d = dst->pixels + (int64_t)row * dst->format.strideBytes;
            for (int32_t x = 0; x < vf.width; ++x, s += 3) {
                // The source bytes are blue, green, red. FF 80 08 gives 1 << 10 | 16 << 5 | 31 =
                // 0x061F.
                uint16_t v = (uint16_t)((s[2] >> 3) << 10 | (s[1] >> 3) << 5 | (s[0] >> 3));
                memcpy(d + x * 2, &v, 2);
            }
        }
        // The old frame is freed only once its pixels have been copied.
        stdDisplay_FreeVBuffer(src);
        bm->frames[i] = dst;
    }
    // With no frames there is nothing to take a format from, and the old one stays.
    if (bm->numFrames) bm->colorFormat = bm->frames[0]->format.colorFormat;
    return 1;
}

// Makes a one-frame bitmap holding a copy of the buffer's picture; `buffer` stays the caller's.
tBitmap* stdBitmap_NewFromVBuffer(tVBuffer* buffer, int surface, int videoMemory) {
    tHostServices* hs = stdPlatform_pHS;
    tBitmap* bm = newRecord();
    if (!bm) return nullptr;
    bm->encoding = STDBITMAP_RAW;
    bm->flags = buffer->palette ? STDBITMAP_HAS_PALETTE : 0;
    bm->numFrames = 1;
    bm->colorFormat = buffer->format.colorFormat;
    bm->frames = static_cast<tVBuffer**>(hs->memAlloc(sizeof(tVBuffer*)));
    if (!bm->frames) {
        hs->memFree(bm);
        return nullptr;
    }
    bm->frames[0] = stdDisplay_NewVBuffer(&buffer->format, surface, videoMemory, buffer->palette);
    if (!bm->frames[0]) {
        // stdBitmap_Free copes with the half-built record, since the null frame and null palette
        // are skipped.
        stdBitmap_Free(bm);
        return nullptr;
    }
    stdDisplay_Blit(bm->frames[0], buffer, 0, 0, nullptr, 0);
    stdDisplay_UnlockVBuffer(buffer);
    if (buffer->palette) {
        // The bitmap needs its own copy because stdBitmap_FreeFrames frees the palette; sharing
        // the pointer would free the buffer's palette with it.
        bm->palette = static_cast<uint8_t*>(hs->memAlloc(768));
        if (!bm->palette) {
            stdBitmap_Free(bm);
            return nullptr;
        }
        memcpy(bm->palette, buffer->palette, 768);
    }
    return bm;
}

// Overwrites the record without freeing earlier contents. On success the bitmap takes over
// `palette`, which must therefore come from the stdPlatform_pHS allocator; on failure it stays
// with the caller.
int stdBitmap_Init(tBitmap* bm, uint32_t numFrames, uint8_t* palette, int32_t encoding,
                   int32_t flags, const tColorFormat* format) {
    memset(bm, 0, sizeof *bm);
    // Zero frames still get one slot, so a null table always means failure. A count above the
    // limit takes the same failure path without allocating.
    size_t bytes = sizeof(tVBuffer*) * (numFrames ? numFrames : 1);
    bm->frames = numFrames <= STDBITMAP_MAX_FRAMES
                     ? static_cast<tVBuffer**>(stdPlatform_pHS->memAlloc(bytes))
                     : nullptr;
    if (!bm->frames) {
        STD_REPORT(printStatus, "Ran out of memory trying allocate bitmap.\n");
        return 0;
    }
    // Empty slots must be null, as stdBitmap_FreeFrames frees whatever is not.
    memset(bm->frames, 0, bytes);
    bm->numFrames = numFrames;
    bm->palette = palette;
    bm->encoding = encoding;
    bm->flags = flags;
    bm->colorFormat = *format;
    return 1;
}

// As with stdBitmap_Init, a null result leaves `palette` with the caller.
tBitmap* stdBitmap_New(uint32_t numFrames, uint8_t* palette, int32_t encoding, int32_t flags,
                       const tColorFormat* format) {
    tBitmap* bm = newRecord();
    if (!bm) {
        STD_REPORT(printStatus, "Ran out of memory trying allocate bitmap.\n");
        return nullptr;
    }
    if (!stdBitmap_Init(bm, numFrames, palette, encoding, flags, format)) {
        stdPlatform_pHS->memFree(bm);
        return nullptr;
    }
    return bm;
}

// The bitmap takes over `buffer` and will free it with its frames, but a buffer already in the
// slot is not freed here. An index out of range is ignored, and the buffer then remains the
// caller's.
void stdBitmap_SetFrame(tBitmap* bitmap, uint32_t frame, tVBuffer* buffer) {
    if (frame < bitmap->numFrames) bitmap->frames[frame] = buffer;
}
