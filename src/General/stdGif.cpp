/*
 * Reads the first picture of a GIF file into an 8-bit bitmap and writes an 8-bit bitmap as a
 * one-picture GIF89a. stdGif_Load parses the headers, lets stdGif_Decode expand the compressed
 * data and puts interlaced rows in order; stdGif_Write lays out the headers and hands the pixels
 * to stdGif_Encode. CodeInput and CodeOutput turn the byte sub-blocks into variable-width codes
 * and back. Both directions must widen their codes at the same moments, or every later code is
 * misread. The string tables are static per thread, so calls on different threads do not disturb
 * each other.
 */
#include "General/stdGif.h"

#include <cstring>
#include <strings.h>

#include "General/stdPlatform.h"

namespace {

// Codes are at most 12 bits wide, so the string table ends at 4096 entries.
constexpr int kMaxCodes = 4096;

// Bits taken least significant first from the image data sub-blocks.
struct CodeInput {
    tBinReader* r;
    uint8_t blockLeft = 0; // bytes left in the current sub-block
    bool ended = false;    // the zero block was met (or the file ended)
    uint32_t bits = 0;
    int numBits = 0;

    // The next code of `size` bits, or -1 when the data has ended.
    int next(int size) {
        while (numBits < size) {
            if (blockLeft == 0) {
                // Once ended is set, further calls give -1 without reading on into whatever
                // follows the data.
                if (ended) return -1;
                if (!stdBinReader_U8(r, &blockLeft) || blockLeft == 0) {
                    ended = true;
                    return -1;
                }
            }
            uint8_t b;
            if (!stdBinReader_U8(r, &b)) {
                ended = true;
                return -1;
            }
            --blockLeft;
            // New bytes go above the bits still waiting. Fewer than 12 are held when a byte is
            // added, so at most 19 of the 32 bits are in use.
            bits |= (uint32_t)b << numBits;
            numBits += 8;
        }
        int code = (int)(bits & ((1u << size) - 1));
        bits >>= size;
        numBits -= size;
        return code;
    }

    // Skips what is left of the data, up to and with the zero block.
    void finish() {
        // Must run after the last code: it drops the rest of the current sub-block, then hops from
        // length to length until the zero one.
        if (ended || !stdBinReader_Skip(r, blockLeft)) return;
        for (uint8_t n; stdBinReader_U8(r, &n) && n != 0;)
            if (!stdBinReader_Skip(r, n)) break;
    }
};

// Packs codes least significant bit first into sub-blocks of 255 bytes.
struct CodeOutput {
    tImageWriter* w;
    uint8_t block[255];
    int used = 0;
    uint32_t bits = 0;
    int numBits = 0;

    void flushBlock() {
        // An empty block is not written, because a length of 0 would mark the end of the data.
        if (!used) return;
        stdImage_Put8(w, (uint8_t)used);
        stdImage_PutBytes(w, block, (size_t)used);
        used = 0;
    }
    void put(int code, int size) {
        // At most 7 bits remain from the last call, so a 12-bit code always fits. Code 256 in 9
        // bits on an empty buffer emits byte 0 and keeps a single 1 bit.
        bits |= (uint32_t)code << numBits;
        numBits += size;
        while (numBits >= 8) {
            block[used++] = (uint8_t)bits;
            bits >>= 8;
            numBits -= 8;
            // A sub-block's length is one byte, so 255 is its maximum; flushing here also keeps
            // used inside the array.
            if (used == 255) flushBlock();
        }
    }
    void end() {
        // The last partial byte goes out with its upper bits zero.
        if (numBits > 0) {
            block[used++] = (uint8_t)bits;
            bits = 0;
            numBits = 0;
        }
        flushBlock();
        stdImage_Put8(w, 0);
    }
};

int caseEqual(const uint8_t* a, const char* b, size_t n) {
    return strncasecmp(reinterpret_cast<const char*>(a), b, n) == 0;
}

void readColorTable(tBinReader* r, uint8_t flags, uint8_t* palette) {
    // The low three flag bits give the size: 0 means 2 entries and 7 means 256. Clearing all 768
    // bytes first keeps entries of an earlier table from showing through a shorter one.
    size_t entries = (size_t)1 << ((flags & 7) + 1);
    memset(palette, 0, 768);
    stdBinReader_Bytes(r, palette, entries * 3);
}

} // namespace

// Returns 1 only when the end code was met and all count pixels were filled. Surplus pixels are
// dropped and missing ones set to 255, so the buffer is complete either way.
int stdGif_Decode(tBinReader* r, int minCodeSize, uint8_t* pixels, size_t count) {
    size_t out = 0;
    bool whole = false;
    CodeInput in;
    in.r = r;
    if (minCodeSize >= 1 && minCodeSize <= 8) {
        // Every table entry is its prefix code and last byte; strings are
        // spelled backwards into the stack.
        static thread_local uint16_t prefix[kMaxCodes];
        static thread_local uint8_t suffix[kMaxCodes];
        static thread_local uint8_t stack[kMaxCodes + 1];
        // For a minimum size of 8 these are 256 and 257, the first free entry is 258 and codes
        // start 9 bits wide.
        const int clear = 1 << minCodeSize, end = clear + 1;
        for (int i = 0; i < clear; ++i) suffix[i] = (uint8_t)i;
        int size = minCodeSize + 1, next = clear + 2, prev = -1;
        uint8_t first = 0;
        for (;;) {
            int code = in.next(size);
            if (code < 0) break;
            // A clear code empties the table by resetting next; the old entries can stay, as they
            // are no longer reachable. With prev at -1 the following code must be a plain pixel
            // value and adds no entry.
            if (code == clear) {
                size = minCodeSize + 1;
                next = clear + 2;
                prev = -1;
                continue;
            }
            if (code == end) {
                whole = true;
                break;
            }
            // A code can name only a string the table already holds, or the
            // one about to be added: anything above is a broken stream.
            if (code > next || (prev < 0 && code >= clear)) break;
            int sp = 0, c = code;
            // This code names the entry still to be added: the previous string plus its own first
            // pixel. For pixels 5 5 5 the codes are 256, 5, 258, 257; when 258 arrives next is
            // 258, so it spells 5 followed by 5.
            if (code == next) {
                stack[sp++] = first;
                c = prev;
            }
            // An entry's prefix is always a lower code than the entry itself, so the walk ends at
            // a plain pixel value and fits the stack.
            while (c >= clear) {
                stack[sp++] = suffix[c];
                c = prefix[c];
            }
            stack[sp++] = (uint8_t)c;
            first = (uint8_t)c;
            while (sp > 0 && out < count) pixels[out++] = stack[--sp];
            // The new entry is the previous string plus the first pixel of this one. When next
            // reaches 512 the codes grow to 10 bits, up to the limit of 12. A full table stays in
            // use until a clear code comes.
            if (prev >= 0 && next < kMaxCodes) {
                prefix[next] = (uint16_t)prev;
                suffix[next] = first;
                ++next;
                if (next == (1 << size) && size < 12) ++size;
            }
            prev = code;
        }
    }
    // Leaves the reader behind the picture data even after a broken stream or a bad minimum size.
    in.finish();
    if (out < count) {
        memset(pixels + out, 255, count - out);
        whole = false;
    }
    return whole ? 1 : 0;
}

void stdGif_Encode(tImageWriter* w, const uint8_t* pixels, size_t count) {
    // The string table: a 12-bit prefix code and an 8-bit byte as one key,
    // found by double hashing in 5003 slots.
    constexpr int kSlots = 5003;
    constexpr int kClear = 256, kEnd = 257;
    static thread_local int32_t keys[kSlots];
    static thread_local uint16_t codes[kSlots];
    CodeOutput out;
    out.w = w;
    // The minimum code size, which the decoder takes as its first byte of picture data; it fixes
    // the clear code at 256.
    stdImage_Put8(w, 8);
    int size = 9, nextCode = kEnd + 1;
    auto resetTable = [&]() {
        // Only the keys need resetting: a code is read only from a slot whose key matches, and
        // real keys are not negative.
        for (int32_t& k : keys) k = -1;
        size = 9;
        nextCode = kEnd + 1;
    };
    resetTable();
    out.put(kClear, size);
    if (count > 0) {
        int ent = pixels[0];
        for (size_t i = 1; i < count; ++i) {
            int c = pixels[i];
            int32_t key = (c << 12) | ent;
            // Both parts are below 4096, so h is a valid slot without a division.
            int h = (c << 4) ^ ent;
            // 5003 is prime, so any such step visits all slots. The table holds at most 3838
            // strings (codes 258 to 4095), so the probe always meets an empty slot and ends.
            int step = h == 0 ? 1 : kSlots - h;
            bool found = false;
            while (keys[h] >= 0) {
                if (keys[h] == key) {
                    ent = codes[h];
                    found = true;
                    break;
                }
                h -= step;
                if (h < 0) h += kSlots;
            }
            // While the string is known it just grows; nothing is written until a pixel makes it
            // new.
            if (found) continue;
            out.put(ent, size);
            if (nextCode < kMaxCodes) {
                // The decoder widens its codes once its table reaches the
                // next power of two, one code after ours: widen to match.
                if (nextCode == (1 << size) && size < 12) ++size;
                // The probe ended on an empty slot, so h is where the new string belongs.
                codes[h] = (uint16_t)nextCode++;
                keys[h] = key;
            } else {
                // The clear code still goes out at the old width; the reset to 9 bits applies from
                // the code after it.
                out.put(kClear, size);
                resetTable();
            }
            // The pixel that did not fit the old string starts the next one.
            ent = c;
        }
        // The string still pending when the pixels run out.
        out.put(ent, size);
        // The decoder adds an entry for this last code too and may widen
        // before it reads the end code.
        if (nextCode == (1 << size) && size < 12) ++size;
    }
    out.put(kEnd, size);
    out.end();
}

tBitmap* stdGif_Load(const char* name, int surface, int videoMemory) {
    tHostServices* hs = stdPlatform_pHS;
    tBinReader r;
    uint8_t* data = stdImage_ReadFile(name, &r);
    if (!data) return nullptr;
    tBitmap* bm = nullptr;
    uint8_t palette[768];
    memset(palette, 0, sizeof palette);
    do {
        uint8_t sig[6];
        if (!stdBinReader_Bytes(&r, sig, 6) || !caseEqual(sig, "gif", 3)) {
            STD_ERROR("'%s' is not a GIF file.\n", name);
            break;
        }
        bool v89a = caseEqual(sig + 3, "89a", 3);
        uint8_t screenFlags = 0, block = 0, label;
        stdBinReader_Skip(&r, 4); // logical screen size
        stdBinReader_U8(&r, &screenFlags);
        stdBinReader_Skip(&r, 2); // background, aspect
        if (screenFlags & 0x80) readColorTable(&r, screenFlags, palette);
        stdBinReader_U8(&r, &block);
        // Extensions are skipped in 89a files only: a label, then sub-blocks up to the zero
        // length. In other versions a '!' here counts as having no image.
        while (v89a && block == '!' && !stdBinReader_Failed(&r)) {
            stdBinReader_U8(&r, &label);
            for (uint8_t n; stdBinReader_U8(&r, &n) && n != 0 && stdBinReader_Skip(&r, n);) {
            }
            stdBinReader_U8(&r, &block);
        }
        if (stdBinReader_Failed(&r) || block != ',') {
            STD_ERROR("GIF file '%s' has no image.\n", name);
            break;
        }
        uint16_t width = 0, height = 0;
        uint8_t imageFlags = 0, minCodeSize = 0;
        stdBinReader_Skip(&r, 4); // left, top
        stdBinReader_U16(&r, &width);
        stdBinReader_U16(&r, &height);
        stdBinReader_U8(&r, &imageFlags);
        // A table belonging to the picture replaces the one for the whole file.
        if (imageFlags & 0x80) readColorTable(&r, imageFlags, palette);
        stdBinReader_U8(&r, &minCodeSize);
        // The reads above are not tested one by one; this single check covers them before their
        // values are used.
        if (stdBinReader_Failed(&r)) {
            STD_ERROR("GIF file '%s' is truncated.\n", name);
            break;
        }
        bm = stdImage_NewBitmap(width, height, stdImage_Format8(), surface, videoMemory, name);
        if (!bm) break;
        memcpy(bm->palette, palette, 768);
        tVBuffer* frame = bm->frames[0];
        size_t count = (size_t)width * height;
        bool interlaced = (imageFlags & 0x40) != 0;
        uint8_t* pixels = frame->pixels;
        uint8_t* linear = nullptr;
        // Interlaced rows are decoded into a temporary buffer first, as they do not arrive from
        // top to bottom.
        if (interlaced) {
            linear = static_cast<uint8_t*>(hs->memAlloc(count));
            if (!linear) {
                stdBitmap_Free(bm);
                bm = nullptr;
                break;
            }
            pixels = linear;
        }
        // A damaged picture only causes a warning: the bitmap is kept, with its missing pixels at
        // 255.
        if (!stdGif_Decode(&r, minCodeSize, pixels, count))
            STD_WARNING("GIF file '%s' has a broken picture.\n", name);
        if (interlaced) {
            // Rows arrive in four passes: every 8th from 0, every 8th from
            // 4, every 4th from 2, every 2nd from 1.
            static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            const uint8_t* src = linear;
            // For 10 rows the order is 0 8, then 4, then 2 6, then 1 3 5 7 9; src just runs on
            // through the decoded rows.
            for (int pass = 0; pass < 4; ++pass)
                for (int32_t row = start[pass]; row < height; row += step[pass], src += width)
                    memcpy(frame->pixels + (int64_t)row * frame->format.strideBytes, src,
                           (size_t)width);
            hs->memFree(linear);
        }
    } while (false);
    // Reached on success and on failure alike, so the file's data is released once.
    hs->memFree(data);
    return bm;
}

int stdGif_Write(const char* name, tBitmap* bitmap) {
    tHostServices* hs = stdPlatform_pHS;
    // The limit of 65535 matches the 16-bit width and height fields written below.
    tVBuffer* frame = stdImage_WritableFrame8(bitmap, 65535, "GIF");
    if (!frame) return 0;
    const tVBufferFormat& f = frame->format;
    tImageWriter w;
    stdImage_InitWriter(&w);
    stdImage_PutBytes(&w, "GIF89a", 6);
    stdImage_Put16LE(&w, (uint16_t)f.width);
    stdImage_Put16LE(&w, (uint16_t)f.height);
    // The high bit announces a colour table and the low three bits, all set, give it 256 entries,
    // so exactly 768 bytes must follow the header.
    stdImage_Put8(&w, 0xF7);
    stdImage_Put8(&w, 0);
    stdImage_Put8(&w, 0);
    // Without a palette zeros are written, since the header has already promised the table.
    if (bitmap->palette)
        stdImage_PutBytes(&w, bitmap->palette, 768);
    else
        stdImage_PutZeros(&w, 768);
    stdImage_Put8(&w, ',');
    stdImage_Put16LE(&w, 0);
    stdImage_Put16LE(&w, 0);
    stdImage_Put16LE(&w, (uint16_t)f.width);
    stdImage_Put16LE(&w, (uint16_t)f.height);
    // No flags: the picture has no table of its own and its rows are not interlaced.
    stdImage_Put8(&w, 0);
    // The encoder takes the rows as one run of pixels.
    size_t count = (size_t)f.width * f.height;
    const uint8_t* pixels = frame->pixels;
    uint8_t* packed = nullptr;
    // Rows with padding are copied together first, or the padding would be encoded as pixels.
    if (f.strideBytes != f.width) {
        packed = static_cast<uint8_t*>(hs->memAlloc(count));
        if (!packed) {
            stdImage_FreeWriter(&w);
            return 0;
        }
        for (int32_t row = 0; row < f.height; ++row)
            memcpy(packed + (size_t)row * f.width, frame->pixels + (int64_t)row * f.strideBytes,
                   (size_t)f.width);
        pixels = packed;
    }
    stdGif_Encode(&w, pixels, count);
    if (packed) hs->memFree(packed);
    stdImage_Put8(&w, ';');
    return stdImage_WriteFile(name, &w);
}
