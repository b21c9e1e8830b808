/*
 * Reads and writes 8-bit chunky IFF pictures, with rows either plain or packed as ByteRun1.
 * Loading takes the whole file into memory, has findChunks cut out the header, palette and body as
 * separate readers, and then fills the frame row by row, through unpackRow when packed. Writing
 * goes the other way: rows pass through stdLbm_PackRow into a tImageWriter, and the sizes unknown
 * at the start are patched in before the file is written. Both directions use rows of even length.
 */
#include "General/stdLbm.h"

#include <cstring>

#include "General/stdImage.h"
#include "General/stdPlatform.h"

namespace {

// Walks the chunks of the form (each an id, a big-endian size and its data
// padded to an even length) and keeps the first of each kind wanted. A chunk
// that claims more than the file holds is cut to what is there.
void findChunks(tBinReader* file, tBinReader* bmhd, tBinReader* cmap, tBinReader* body,
                bool* found) {
    // The caller's array and readers arrive unset; a reader is filled only where its found entry
    // becomes true.
    found[0] = found[1] = found[2] = false;
    char id[4];
    uint32_t len;
    while (stdBinReader_Bytes(file, id, 4) && stdBinReader_U32Be(file, &len)) {
        int64_t left = stdBinReader_Left(file);
        // Compared in 64 bits, so a length above the signed 32-bit range is not taken for a
        // negative one.
        bool cut = (int64_t)len > left;
        tBinReader c;
        stdBinReader_Slice(file, (size_t)(cut ? left : len), &c);
        int kind = memcmp(id, "BMHD", 4) == 0   ? 0
                   : memcmp(id, "CMAP", 4) == 0 ? 1
                   : memcmp(id, "BODY", 4) == 0 ? 2
                                                : -1;
        tBinReader* out[3] = {bmhd, cmap, body};
        // Later chunks of a kind already found are passed over, as are unknown ids.
        if (kind >= 0 && !found[kind]) {
            *out[kind] = c;
            found[kind] = true;
        }
        // A cut chunk has used up the file. Otherwise an odd length is followed by one pad byte,
        // so 5 bytes of data occupy 6; if that byte is absent the walk ends, with the chunk
        // already kept.
        if (cut || ((len & 1) && !stdBinReader_Skip(file, 1))) break;
    }
}

// Unpacks one ByteRun1 row. Packets are cut at the row's end (their surplus
// bytes are still consumed). 1 when the row was filled.
bool unpackRow(tBinReader* r, uint8_t* row, int32_t width) {
    // Each turn consumes at least the control byte, so even a stream of no-op packets ends when
    // the data runs out.
    int32_t x = 0;
    while (x < width) {
        int8_t n;
        if (!stdBinReader_I8(r, &n)) return false;
        if (n >= 0) {
            int32_t count = n + 1;
            // With 2 pixels left and a literal packet of 5, 2 bytes are stored and 3 skipped,
            // which leaves the reader at the next control byte.
            int32_t keep = count < width - x ? count : width - x;
            if (!stdBinReader_Bytes(r, row + x, (size_t)keep) ||
                !stdBinReader_Skip(r, count - keep))
                return false;
            x += keep;
        } else if (n != -128) { // -128 is a no-op packet
            // Control bytes -1 to -127 stand for 2 to 128 copies of the next byte.
            int32_t count = 1 - n;
            uint8_t v;
            if (!stdBinReader_U8(r, &v)) return false;
            int32_t keep = count < width - x ? count : width - x;
            memset(row + x, v, (size_t)keep);
            x += keep;
        }
    }
    return true;
}

} // namespace

tBitmap* stdLbm_Load(const char* name, int surface, int videoMemory) {
    tHostServices* hs = stdPlatform_pHS;
    tBinReader file;
    uint8_t* data = stdImage_ReadFile(name, &file);
    if (!data) return nullptr;
    tBitmap* bm = nullptr;
    // Runs once; break leads each failure to the single memFree below.
    do {
        char form[4];
        if (!stdBinReader_Bytes(&file, form, 4) || memcmp(form, "FORM", 4) != 0 ||
            !stdBinReader_Skip(&file, 8)) {
            STD_ERROR("'%s' is not an IFF file.\n", name);
            break;
        }
        tBinReader h, cmap, body;
        bool found[3];
        findChunks(&file, &h, &cmap, &body, found);
        // The 20 bytes required here cover the header reads that follow, which is why their
        // results are not tested. The palette is optional, the body is not.
        if (!found[0] || stdBinReader_Left(&h) < 20 || !found[2]) {
            STD_ERROR("IFF file '%s' has no picture.\n", name);
            break;
        }
        uint16_t width = 0, height = 0;
        uint8_t planes = 0, masking = 0, compression = 0;
        stdBinReader_U16Be(&h, &width);
        stdBinReader_U16Be(&h, &height);
        stdBinReader_Skip(&h, 4); // x, y
        stdBinReader_U8(&h, &planes);
        stdBinReader_U8(&h, &masking);
        stdBinReader_U8(&h, &compression);
        if (planes != 8 || compression > 1) {
            STD_ERROR("IFF file '%s' is not an 8-bit chunky picture.\n", name);
            break;
        }
        // Rows are kept to an even number of bytes.
        int32_t stride = (width + 1) & ~1;
        bm = stdImage_NewBitmap(stride, height, stdImage_Format8(), surface, videoMemory, name);
        if (!bm) break;
        if (found[1]) {
            int64_t n = stdBinReader_Left(&cmap);
            // A short palette fills just the first entries; the rest keep the zeros from
            // stdImage_NewBitmap.
            stdBinReader_Bytes(&cmap, bm->palette, (size_t)(n < 768 ? n : 768));
        }
        tVBuffer* frame = bm->frames[0];
        bool ok = true;
        for (int32_t row = 0; row < height && ok; ++row) {
            // Rows are placed by the frame's own stride, which need not equal the packed row
            // length.
            uint8_t* p = frame->pixels + (int64_t)row * frame->format.strideBytes;
            ok = compression == 0 ? stdBinReader_Bytes(&body, p, (size_t)stride) != 0
                                  : unpackRow(&body, p, stride);
        }
        if (!ok) {
            STD_ERROR("IFF file '%s' is truncated.\n", name);
            stdBitmap_Free(bm);
            bm = nullptr;
        }
    } while (false);
    // The chunk readers look into this block, so it is freed after the last row has been unpacked.
    hs->memFree(data);
    return bm;
}

// Packs one row and returns the bytes used. The row 7 7 7 7 1 2 becomes FD 07 for the run of four,
// then 01 01 02 for two literals: 5 bytes. out needs room for width plus one byte for each started
// group of 128.
int stdLbm_PackRow(const uint8_t* row, int width, uint8_t* out) {
    int used = 0, i = 0;
    while (i < width) {
        int run = 1;
        while (run < 128 && i + run < width && row[i + run] == row[i]) ++run;
        // A run stops at 128, so its control byte goes no lower than -127 and never becomes the
        // no-op -128. Pairs stay literal, as a packet of their own would save nothing.
        if (run >= 3) {
            out[used++] = (uint8_t)(int8_t)(1 - run);
            out[used++] = row[i];
            i += run;
            continue;
        }
        // Literal bytes up to the next run of three or the packet's end.
        int start = i, n = 0;
        // The first byte is always taken, because a run of three at this position would have been
        // packed above; each packet therefore advances i.
        while (i < width && n < 128) {
            if (i + 2 < width && row[i] == row[i + 1] && row[i] == row[i + 2]) break;
            ++i;
            ++n;
        }
        out[used++] = (uint8_t)(n - 1);
        memcpy(out + used, row + start, (size_t)n);
        used += n;
    }
    return used;
}

int stdLbm_Write(const char* name, tBitmap* bitmap) {
    tHostServices* hs = stdPlatform_pHS;
    // The limit is 65534 so that the width, once rounded up to even, still fits the 16-bit header
    // field.
    tVBuffer* frame = stdImage_WritableFrame8(bitmap, 65534, "IFF");
    if (!frame) return 0;
    const tVBufferFormat& f = frame->format;
    // Rows are packed at an even length, as readers expect them.
    int32_t stride = (f.width + 1) & ~1;
    auto* row = static_cast<uint8_t*>(hs->memAlloc((size_t)stride));
    // Worst case of stdLbm_PackRow: a stride of 640 needs 640 + 5 control bytes.
    auto* packed = static_cast<uint8_t*>(hs->memAlloc((size_t)stride + (stride + 127) / 128));
    if (!row || !packed) {
        if (row) hs->memFree(row);
        if (packed) hs->memFree(packed);
        return 0;
    }
    tImageWriter w;
    stdImage_InitWriter(&w);
    stdImage_PutBytes(&w, "FORM", 4);
    // Placeholder for the form size at offset 4, patched once the total is known.
    stdImage_Put32BE(&w, 0);
    stdImage_PutBytes(&w, "PBM ", 4);
    stdImage_PutBytes(&w, "BMHD", 4);
    stdImage_Put32BE(&w, 20);
    // The header keeps the true width, although body rows are packed at the even stride.
    stdImage_Put16BE(&w, (uint16_t)f.width);
    stdImage_Put16BE(&w, (uint16_t)f.height);
    stdImage_Put16BE(&w, 0);
    stdImage_Put16BE(&w, 0);
    stdImage_Put8(&w, 8); // planes
    stdImage_Put8(&w, 0); // no masking
    stdImage_Put8(&w, 1); // ByteRun1
    stdImage_Put8(&w, 0);
    stdImage_Put16BE(&w, 0); // transparent colour
    stdImage_Put8(&w, 6);
    stdImage_Put8(&w, 5);
    stdImage_Put16BE(&w, (uint16_t)f.width);
    stdImage_Put16BE(&w, (uint16_t)f.height);
    stdImage_PutBytes(&w, "CMAP", 4);
    stdImage_Put32BE(&w, 768);
    if (bitmap->palette)
        stdImage_PutBytes(&w, bitmap->palette, 768);
    else
        stdImage_PutZeros(&w, 768);
    stdImage_PutBytes(&w, "BODY", 4);
    // Kept as an offset because the buffer can move while the rows are added.
    size_t bodySizeAt = w.size;
    stdImage_Put32BE(&w, 0);
    size_t bodyStart = w.size;
    stdDisplay_LockVBuffer(frame);
    for (int32_t y = 0; y < f.height; ++y) {
        // The row is copied out so that an odd width can get its zero pad byte without touching
        // the frame.
        memcpy(row, frame->pixels + (int64_t)y * f.strideBytes, (size_t)f.width);
        if (stride != f.width) row[f.width] = 0;
        stdImage_PutBytes(&w, packed, (size_t)stdLbm_PackRow(row, stride, packed));
    }
    stdDisplay_UnlockVBuffer(frame);
    hs->memFree(row);
    hs->memFree(packed);
    // Measured before padding: a body of 101 bytes records 101 but takes 102 in the file, and the
    // form size counts that extra byte.
    size_t bodySize = w.size - bodyStart;
    if (bodySize & 1) stdImage_Put8(&w, 0);
    // After a failed allocation these offsets may lie outside the buffer, so patching is skipped
    // and stdImage_WriteFile reports the failure.
    if (!w.failed) {
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) w.data[at + i] = (uint8_t)(v >> (24 - 8 * i));
        };
        put32(bodySizeAt, (uint32_t)bodySize);
        // The form size leaves out its own 8 bytes of id and length.
        put32(4, (uint32_t)(w.size - 8));
    }
    return stdImage_WriteFile(name, &w);
}
