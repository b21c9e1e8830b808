// Codec 48: two buffers that swap roles, 8x8 blocks.
#include <cstring>

#include "General/stdBinReader.h"
#include "Movie/FlarnCodec.h"
#include "Movie/ZBTFlarn.h"

namespace {

// Steps for motion table 1: a code's low nibble picks the column step and its high nibble the row
// step. Code 42 gives kSteps1[10] = -3 across and kSteps1[2] = 2 down.
constexpr int8_t kSteps1[16] = {0, 1, 2, 3, 5, 8, 13, 21, -1, -2, -3, -5, -8, -13, -17, -21};

// The longest block: the code and 64 pixels.
constexpr int kMaxBlockBytes = 65;

// Bits of byte 12 of the codec header. FLAG_KEEP has one effect: it stops an odd object from being
// dropped.
enum {
    FLAG_ODD_DROPPABLE = 0x01,
    FLAG_NO_HANDOVER = 0x02,
    FLAG_BLEND_TABLE = 0x08,
    FLAG_BLEND_OUT = 0x10,
    FLAG_KEEP = 0x20,
};

// Both buffers lie in one allocation, bufSize bytes apart, and current is 0 or 1, so current ^ 1
// names the other one. The large lastBw and lastBh make a first key frame of ordinary size count
// as smaller, which clears both buffers.
struct tCodec48 {
    uint8_t* block;
    int ready;
    int initW, initH;
    size_t bufSize; // the init size rounded up to 8 both ways
    int current;
    uint8_t blend[256 * 256];
    int16_t prevSeq;
    int lastBw = 10000, lastBh = 10000; // no key frame yet
    // -1 matches no pitch or table, so the first makeMotion call fills dx and dy.
    int motionPitch = -1, motionTable = -1;
    int8_t dx[256], dy[256]; // entry 255 is 0, 0
};

tCodec48 g;

uint8_t* buffer(int i) {
    return g.block + i * g.bufSize;
}

void makeMotion(int pitch, int table) {
    if (pitch == g.motionPitch && table == g.motionTable) return;
    for (int i = 0; i < 255; ++i) {
        if (table == 0) {
            g.dx[i] = FlarnCodec_aMotion[i][0];
            g.dy[i] = FlarnCodec_aMotion[i][1];
        } else {
            g.dx[i] = kSteps1[i % 16];
            g.dy[i] = kSteps1[i / 16];
        }
    }
    // Whole blocks use codes below 0xF7 here, but the 2x2 and 4x4 cells look up any byte, so 255
    // needs an entry too; it means no displacement.
    g.dx[255] = g.dy[255] = 0;
    g.motionPitch = pitch;
    g.motionTable = table;
}

// One object's block decode: the buffer decoded into, the other one (the
// motion source), the pitch and the rows of the padded picture.
struct tBlocks {
    uint8_t* cur;
    const uint8_t* other;
    int pitch, rows;
    const uint8_t* p;
    const uint8_t* end;
};

// The unchecked form is valid only while at least kMaxBlockBytes remain; FlarnCodec_DecodeBlocks48
// makes that choice for each block.
template <bool kChecked> bool has(const tBlocks& b, int n) {
    if constexpr (kChecked) return b.end - b.p >= n;
    return true;
}

// The source cell at (sx, sy) of the other buffer, kept inside the picture.
template <int S> const uint8_t* source(const tBlocks& b, int sx, int sy) {
    // As unsigned, a negative coordinate becomes huge, so one comparison catches both sides. With
    // pitch 320 and S 8 the last start is 312: -5 becomes 0 and 318 becomes 312.
    if ((unsigned)sx > (unsigned)(b.pitch - S)) sx = sx < 0 ? 0 : b.pitch - S;
    if ((unsigned)sy > (unsigned)(b.rows - S)) sy = sy < 0 ? 0 : b.rows - S;
    return b.other + sy * b.pitch + sx;
}

// A cell displaced by a motion code.
template <int S> void byCode(const tBlocks& b, int x, int y, uint8_t code) {
    FlarnCodec_CopyBlock<S>(b.cur + y * b.pitch + x, source<S>(b, x + g.dx[code], y + g.dy[code]),
                            b.pitch);
}

// A cell displaced by a byte offset (rows x pitch + columns).
template <int S> void byOffset(const tBlocks& b, int x, int y, int16_t offset) {
    int64_t at = (int64_t)y * b.pitch + x + offset;
    // Division rounded down, so that sx lands in 0..pitch-1 for negative positions too. With pitch
    // 320, x = y = 0 and offset -1, sy is -1 and sx is 319; source() then pulls both inside the
    // picture.
    int64_t sy = at >= 0 ? at / b.pitch : -((-at + b.pitch - 1) / b.pitch);
    int64_t sx = at - sy * b.pitch;
    FlarnCodec_CopyBlock<S>(b.cur + y * b.pitch + x, source<S>(b, (int)sx, (int)sy), b.pitch);
}

// 16 samples, row by row, each written as a 2x2 cell.
void FlarnCodec_ExpandBlock48(uint8_t* dst, const uint8_t* s, int pitch) {
    // Sample 5 (r = 1, c = 1) fills rows 2 and 3, columns 2 and 3 of the 8x8 block.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            uint8_t v = s[r * 4 + c];
            uint8_t* d = dst + 2 * r * pitch + 2 * c;
            d[0] = d[1] = d[pitch] = d[pitch + 1] = v;
        }
}

// The neighbours of an interpolated block, read from the buffer as decoded
// so far; outside the buffer they read 0.
struct tNeighbours {
    const tBlocks& b;
    int x, y;
    uint8_t above(int c) const { return y > 0 ? b.cur[(y - 1) * b.pitch + x + c] : 0; }
    uint8_t left(int r) const {
        // At x = 0 this is the last pixel of the row above, not 0: with pitch 320 and y + r = 8 it
        // reads index 2559. Only the very first pixel of the buffer has nothing before it.
        int64_t at = (int64_t)(y + r) * b.pitch + x - 1;
        return at >= 0 ? b.cur[at] : 0;
    }
};

// Decodes one 8x8 block and moves b.p past its data. Each mode checks its length before it writes,
// so a block cut short leaves the destination as it was and returns false.
template <bool kChecked> bool block(tBlocks& b, int x, int y) {
    if (!has<kChecked>(b, 1)) return false;
    uint8_t code = *b.p++;
    uint8_t* dst = b.cur + y * b.pitch + x;
    const uint8_t* T = g.blend;
    uint8_t s[16];
    // Blend lookup: the first colour picks the row of 256, the second the column.
    auto t = [T](uint8_t a, uint8_t c) { return T[a * 256 + c]; };
    if (code < 0xF7) {
        byCode<8>(b, x, y, code);
    } else if (code == 0xF7) {
        if (!has<kChecked>(b, 64)) return false;
        for (int r = 0; r < 8; ++r) memcpy(dst + r * b.pitch, b.p + 8 * r, 8);
        b.p += 64;
    } else if (code == 0xF8 || code == 0xF9) {
        // Sixteen 2x2 cells, each with its own source: two-byte offsets for 0xF8 (32 bytes),
        // one-byte motion codes for 0xF9 (16 bytes).
        int n = code == 0xF8 ? 32 : 16;
        if (!has<kChecked>(b, n)) return false;
        for (int i = 0; i < 16; ++i) {
            int cx = x + 2 * (i % 4), cy = y + 2 * (i / 4);
            if (code == 0xF8)
                byOffset<2>(b, cx, cy, (int16_t)stdBinReader_Le16(b.p + 2 * i));
            else
                byCode<2>(b, cx, cy, b.p[i]);
        }
        b.p += n;
    } else if (code == 0xFA) {
        if (!has<kChecked>(b, 16)) return false;
        FlarnCodec_ExpandBlock48(dst, b.p, b.pitch);
        b.p += 16;
    } else if (code == 0xFB || code == 0xFC) {
        // The same choice for four 4x4 cells: 8 bytes of offsets or 4 bytes of codes.
        int n = code == 0xFB ? 8 : 4;
        if (!has<kChecked>(b, n)) return false;
        for (int i = 0; i < 4; ++i) {
            int cx = x + 4 * (i % 2), cy = y + 4 * (i / 2);
            if (code == 0xFB)
                byOffset<4>(b, cx, cy, (int16_t)stdBinReader_Le16(b.p + 2 * i));
            else
                byCode<4>(b, cx, cy, b.p[i]);
        }
        b.p += n;
    } else if (code == 0xFD) {
        if (!has<kChecked>(b, 4)) return false;
        tNeighbours nb{b, x, y};
        // The four stored samples sit at the odd rows and columns of the 4x4 grid; the other
        // twelve are blended from them and the neighbours.
        s[5] = b.p[0];
        s[7] = b.p[1];
        s[13] = b.p[2];
        s[15] = b.p[3];
        b.p += 4;
        // Columns 1 and 3 are completed first, since the loop below blends columns 0 and 2 from
        // them.
        s[1] = t(nb.above(3), s[5]);
        s[3] = t(nb.above(7), s[7]);
        s[11] = t(s[15], s[7]);
        s[9] = t(s[13], s[5]);
        for (int r = 0; r < 4; ++r) {
            s[4 * r] = t(nb.left(2 * r), s[4 * r + 1]);
            s[4 * r + 2] = t(s[4 * r + 3], s[4 * r + 1]);
        }
        FlarnCodec_ExpandBlock48(dst, s, b.pitch);
    } else if (code == 0xFE) {
        if (!has<kChecked>(b, 2)) return false;
        byOffset<8>(b, x, y, (int16_t)stdBinReader_Le16(b.p));
        b.p += 2;
    } else {
        if (!has<kChecked>(b, 1)) return false;
        tNeighbours nb{b, x, y};
        // One stored sample, the bottom right one. Column 3 is built from it and the pixel above:
        // s[7] first, because s[3] and s[11] both blend with it.
        s[15] = *b.p++;
        s[7] = t(nb.above(7), s[15]);
        s[3] = t(nb.above(7), s[7]);
        s[11] = t(s[15], s[7]);
        for (int r = 0; r < 4; ++r) {
            // The order matters: column 1 comes from the left neighbour and column 3, then columns
            // 0 and 2 both use column 1.
            s[4 * r + 1] = t(nb.left(2 * r), s[4 * r + 3]);
            s[4 * r] = t(nb.left(2 * r), s[4 * r + 1]);
            s[4 * r + 2] = t(s[4 * r + 3], s[4 * r + 1]);
        }
        FlarnCodec_ExpandBlock48(dst, s, b.pitch);
    }
    return true;
}

// Sub-codec 3: the block code over bw x bh blocks; stops where the data
// ends.
void FlarnCodec_DecodeBlocks48(tBlocks& b, int bw, int bh) {
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            // Row by row, left to right, so that an interpolated block finds the blocks above and
            // to its left decoded. The length checks are dropped while even the longest block must
            // fit.
            bool ok = b.end - b.p >= kMaxBlockBytes ? block<false>(b, 8 * bx, 8 * by)
                                                    : block<true>(b, 8 * bx, 8 * by);
            // The blocks not reached keep what the buffer held before.
            if (!ok) return;
        }
}

// Sub-codec 2: runs.
void FlarnCodec_UnpackRuns48(uint32_t length, const uint8_t* data, const uint8_t* end) {
    FlarnCodec_UnpackRuns(buffer(g.current), length, data, end);
}

// Sub-codec 5: the half-resolution picture.
void FlarnCodec_Interpolate48(int pitch, int rows, const uint8_t* data, const uint8_t* end) {
    FlarnCodec_Interpolate(buffer(g.current), pitch, pitch, rows, g.blend, data, end);
}

// The blended output: the visible part of the two buffers through the
// blend table into the render bitmap, inside it.
void FlarnCodec_BlendOut48(tFlarnBitmap* bitmap, tFlarnVisible v, int pitch) {
    // A negative destination is not drawn at all; the right and bottom edges are clipped. If
    // clipping makes a size negative, the loops below do not run.
    if (!bitmap || v.x < 0 || v.y < 0) return;
    if (v.x + v.width > bitmap->width) v.width = bitmap->width - v.x;
    if (v.y + v.height > bitmap->height) v.height = bitmap->height - v.y;
    const uint8_t* a = buffer(g.current) + v.top * pitch + v.left;
    const uint8_t* o = buffer(g.current ^ 1) + v.top * pitch + v.left;
    for (int r = 0; r < v.height; ++r) {
        uint8_t* d = bitmap->pixels + (v.y + r) * bitmap->width + v.x;
        // The current buffer picks the row of the blend table and the other buffer the column.
        for (int c = 0; c < v.width; ++c) d[c] = g.blend[a[r * pitch + c] * 256 + o[r * pitch + c]];
    }
}

int init48(int width, int height) {
    if (width <= 0 || height <= 0) return 1;
    // A 317x200 picture takes 320 * 200 = 64000 bytes per buffer, and two are allocated. Whole 8x8
    // blocks can then be written at the right and bottom edges.
    g.bufSize = (size_t)((width + 7) & ~7) * ((height + 7) & ~7);
    if (ZBTFlarn_Alloc(&g.block, 2 * g.bufSize)) return 1;
    g.current = 0;
    g.initW = width;
    g.initH = height;
    g.ready = 1;
    return 0;
}

void free48() {
    ZBTFlarn_FreeBlock(&g.block);
    g.ready = 0;
}

int FlarnCodec_Decode48(tFlarnBitmap* bitmap, const tFlarnDrawRect* rect, int x, int y,
                        const uint8_t* object, uint32_t size, int options) {
    if (!g.ready || size < FLARN_OBJECT_HEADER_SIZE + FLARN_CODEC48_HEADER) return -1;
    int w = stdBinReader_Le16(object + 6), h = stdBinReader_Le16(object + 8);
    // The buffers were sized for the init picture, so a larger object is refused. This also keeps
    // area within bufSize.
    if (w > g.initW || h > g.initH) return -1;
    const uint8_t* head = object + FLARN_OBJECT_HEADER_SIZE;
    const uint8_t* end = object + size;
    const uint8_t* data = head + FLARN_CODEC48_HEADER;
    uint8_t sub = head[0], flags = head[12];
    int16_t seq = (int16_t)stdBinReader_Le16(head + 2);
    uint32_t length = stdBinReader_Le32(head + 4);
    const int bw = (w + 7) / 8, bh = (h + 7) / 8, pitch = 8 * bw;
    const uint32_t area = (uint32_t)pitch * 8 * bh;
    // The stored length is cut to the padded picture, which bounds what sub-codecs 0 and 2 are
    // asked to write.
    if (length > area) length = area;
    makeMotion(pitch, head[1] ? 1 : 0);
    if (seq == 0) {
        // A key frame clears both buffers only when it is smaller than the last key frame in some
        // direction. Otherwise the old pixels stay, and motion can still read them.
        if (bw < g.lastBw || bh < g.lastBh) memset(g.block, 0, 2 * g.bufSize);
        g.lastBw = bw;
        g.lastBh = bh;
    }
    if (flags & FLAG_BLEND_TABLE) {
        // The blend table comes before the picture data, so it must be complete before data can
        // move past it.
        if (end - data < FLARN_BLEND_TRIANGLE) return -1;
        FlarnCodec_ReadBlendTable(g.blend, data);
        data += FLARN_BLEND_TRIANGLE;
    }
    switch (sub) {
    case 0: {
        uint32_t n = (uint32_t)(end - data) < length ? (uint32_t)(end - data) : length;
        if (pitch > 0) memcpy(buffer(g.current), data, n);
        break;
    }
    case 2:
        FlarnCodec_UnpackRuns48(length, data, end);
        break;
    case 3:
        // Blocks are decoded only for a key frame or the direct successor of the last object; the
        // cast lets 32767 be followed by -32768. Out of sequence, the buffer stays as it is and is
        // still output below.
        if (seq == 0 || seq == (int16_t)(g.prevSeq + 1)) {
            // With droppable odd objects, an even one does not swap. From current = 0, object 1
            // swaps and decodes into buffer 1 from buffer 0; object 2 overwrites buffer 1, again
            // from buffer 0. Nothing therefore depends on object 1.
            if ((seq & 1) || !(flags & FLAG_ODD_DROPPABLE) || (flags & FLAG_BLEND_OUT))
                g.current ^= 1;
            if ((seq & 1) && (options & FLARNFRAME_OPT_MAY_DROP) && (flags & FLAG_ODD_DROPPABLE) &&
                !(flags & (FLAG_BLEND_OUT | FLAG_KEEP))) {
                // The swap above has already happened and the number is recorded, so the next even
                // object decodes as if this one had been. The 1 tells the frame walk not to show
                // the frame.
                g.prevSeq = seq;
                return 1;
            }
            tBlocks b = {buffer(g.current), buffer(g.current ^ 1), pitch, 8 * bh, data, end};
            FlarnCodec_DecodeBlocks48(b, bw, bh);
        }
        break;
    case 5:
        FlarnCodec_Interpolate48(pitch, 8 * bh, data, end);
        break;
    default:
        break;
    }
    g.prevSeq = seq;
    tFlarnVisible v = FlarnCodec_Visible(bitmap, rect, x, y, w, h);
    // The buffers and prevSeq are up to date by now, so later objects can build on this one though
    // nothing is output.
    if (flags & FLAG_NO_HANDOVER) return 0;
    if (flags & FLAG_BLEND_OUT) {
        FlarnCodec_BlendOut48(bitmap, v, pitch);
        return 0;
    }
    ZBTFlarn_SetPicture(bitmap ? bitmap->pixels : nullptr, buffer(g.current), v.x, v.y, v.left,
                        v.top, v.width, v.height, bitmap ? bitmap->width : 0, pitch);
    return 0;
}

constexpr tFlarnCodec kCodec48 = {
    .init = init48,
    .free = free48,
    .decode = FlarnCodec_Decode48,
};

} // namespace

const tFlarnCodec* FlarnCodec_Codec48() {
    return &kCodec48;
}

tFlarnCodec48Buffers FlarnCodec_GetBuffers48() {
    // With no allocation the pointers must be null, since buffer(1) would add an offset to a null
    // block.
    if (!g.block) return {{nullptr, nullptr}, g.current};
    return {{buffer(0), buffer(1)}, g.current};
}

const uint8_t* FlarnCodec_GetBlendTable48() {
    return g.blend;
}

void FlarnCodec_SetMotionTable48(int pitch, int table) {
    if (g.ready) makeMotion(pitch, table ? 1 : 0);
}

void FlarnCodec_GetMotion48(int table, int index, int* x, int* y) {
    // Answers from the constant tables rather than g.dx and g.dy, so it works before init and for
    // the table not in use. Index 255 gives 0, 0 as in makeMotion.
    if (index < 0 || index > 254) {
        *x = *y = 0;
    } else if (table == 0) {
        *x = FlarnCodec_aMotion[index][0];
        *y = FlarnCodec_aMotion[index][1];
    } else {
        *x = kSteps1[index % 16];
        *y = kSteps1[index / 16];
    }
}
