// Codec 47: three buffers, six sub-codecs.
#include <cstring>
#include <type_traits>

#include "General/stdBinReader.h"
#include "Movie/FlarnCodec.h"
#include "Movie/ZBTFlarn.h"

namespace {

// Glyph edge points (column, row) of the 4x4 and 8x8 glyph sets.
constexpr int8_t kEdge4X[16] = {0, 1, 2, 3, 3, 3, 3, 2, 1, 0, 0, 0, 1, 2, 2, 1};
constexpr int8_t kEdge4Y[16] = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 2, 1, 1, 1, 2, 2};
constexpr int8_t kEdge8X[16] = {0, 2, 5, 7, 7, 7, 7, 7, 7, 5, 2, 0, 0, 0, 0, 0};
constexpr int8_t kEdge8Y[16] = {0, 0, 0, 0, 1, 3, 4, 6, 7, 7, 7, 7, 6, 4, 3, 1};

// The longest an 8x8 block can be: a split to 4x4 blocks, each split to 2x2
// blocks of four pixels.
constexpr int kMaxBlockBytes = 1 + 4 * (1 + 4 * 5);

struct tCodec47 {
    uint8_t* block;
    int initW, initH, initH8;
    size_t bufSize;
    uint8_t* p2;
    uint8_t* p1;
    uint8_t* c;
    const uint8_t* shown;
    int16_t prevSeq;
    // A glyph is a mask of its marked cells, bit row x size + column.
    uint64_t glyph8[256];
    uint16_t glyph4[256];
    uint64_t expand8[256]; // a row's 8 mask bits as 8 bytes of 0 or 0xFF
    uint32_t expand4[16];
    uint8_t blend[256 * 256];
    int offsetPitch = -1;
    int32_t motionOffset[255];
};

tCodec47 g;

// Glyph generation: the line between two edge points, and the side of it
// that is marked, by the edges the points lie on.
template <int P> void makeGlyphs(const int8_t* xs, const int8_t* ys, uint64_t* masks) {
    auto classify = [](int x, int y) {
        return y == 0 ? 0 : y == P - 1 ? 1 : x == 0 ? 2 : x == P - 1 ? 3 : 4;
    };
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            int c1 = classify(xs[i], ys[i]), c2 = classify(xs[j], ys[j]);
            bool grid[P][P] = {};
            int dx = xs[i] > xs[j] ? xs[i] - xs[j] : xs[j] - xs[i];
            int dy = ys[i] > ys[j] ? ys[i] - ys[j] : ys[j] - ys[i];
            int n = dx > dy ? dx : dy;
            for (int k = 0; k <= n; ++k) {
                int col = xs[i], row = ys[i];
                if (n > 0) {
                    col = (xs[i] * k + xs[j] * (n - k) + n / 2) / n;
                    row = (ys[i] * k + ys[j] * (n - k) + n / 2) / n;
                }
                grid[row][col] = true;
                if ((c1 == 2 && c2 == 3) || (c2 == 2 && c1 == 3) || (c1 == 0 && c2 != 1) ||
                    (c2 == 0 && c1 != 1)) {
                    for (int r = row; r >= 0; --r) grid[r][col] = true;
                } else if ((c1 == 1 && c2 != 0) || (c2 == 1 && c1 != 0)) {
                    for (int r = row; r < P; ++r) grid[r][col] = true;
                } else if ((c1 == 0 && c2 == 1) || (c2 == 0 && c1 == 1) || (c1 == 3 && c2 != 2) ||
                           (c2 == 3 && c1 != 2)) {
                    for (int cc = col; cc < P; ++cc) grid[row][cc] = true;
                } else if ((c1 == 2 && c2 != 3) || (c2 == 2 && c1 != 3)) {
                    for (int cc = col; cc >= 0; --cc) grid[row][cc] = true;
                }
            }
            uint64_t mask = 0;
            for (int r = 0; r < P; ++r)
                for (int cc = 0; cc < P; ++cc)
                    if (grid[r][cc]) mask |= (uint64_t)1 << (r * P + cc);
            masks[16 * i + j] = mask;
        }
}

// The glyph set of size 4 or 8 (as masks of their marked cells).
void FlarnCodec_MakeGlyphs(int size) {
    uint64_t masks[256];
    if (size == 8) makeGlyphs<8>(kEdge8X, kEdge8Y, g.glyph8);
    if (size != 4) return;
    makeGlyphs<4>(kEdge4X, kEdge4Y, masks);
    for (int i = 0; i < 256; ++i) g.glyph4[i] = (uint16_t)masks[i];
}

// The motion entries as offsets for a pitch (rows x pitch + columns), made
// again only when the pitch changes. The glyphs are masks of cells and need
// none.
void FlarnCodec_MakeOffsets47(int pitch) {
    if (pitch == g.offsetPitch) return;
    g.offsetPitch = pitch;
    for (int i = 0; i < 255; ++i)
        g.motionOffset[i] = FlarnCodec_aMotion[i][1] * pitch + FlarnCodec_aMotion[i][0];
}

void makeTables() {
    FlarnCodec_MakeGlyphs(4);
    FlarnCodec_MakeGlyphs(8);
    for (int m = 0; m < 256; ++m) {
        uint64_t e = 0;
        for (int b = 0; b < 8; ++b)
            if (m & (1 << b)) e |= (uint64_t)0xFF << (8 * b);
        g.expand8[m] = e;
        if (m < 16) g.expand4[m] = (uint32_t)e;
    }
}

// One object's block decode: the buffers, the picture's width (the pitch)
// and the buffer height the blocks may reach.
struct tBlocks {
    uint8_t* c;
    const uint8_t* p1;
    const uint8_t* p2;
    int w, h8;
    const uint8_t* colors; // header bytes 8..11
    const uint8_t* p;
    const uint8_t* end;
};

// Reads bytes of the block code; the checked form refuses to pass the end of
// the object, the unchecked one serves blocks known to fit.
template <bool kChecked> bool has(const tBlocks& b, int n) {
    if constexpr (kChecked) return b.end - b.p >= n;
    return true;
}

// The block of P1 displaced by a motion entry, kept inside the buffer: at
// its offset for the pitch when it stays inside.
template <int S> void motion(const tBlocks& b, int x, int y, int code) {
    const ptrdiff_t at = (ptrdiff_t)y * b.w + x;
    int sx = x + FlarnCodec_aMotion[code][0], sy = y + FlarnCodec_aMotion[code][1];
    if ((unsigned)sx <= (unsigned)(b.w - S) && (unsigned)sy <= (unsigned)(b.h8 - S) &&
        g.offsetPitch == b.w) [[likely]] {
        FlarnCodec_CopyBlock<S>(b.c + at, b.p1 + at + g.motionOffset[code], b.w);
        return;
    }
    if ((unsigned)sx > (unsigned)(b.w - S)) sx = sx < 0 ? 0 : b.w - S;
    if ((unsigned)sy > (unsigned)(b.h8 - S)) sy = sy < 0 ? 0 : b.h8 - S;
    FlarnCodec_CopyBlock<S>(b.c + at, b.p1 + sy * b.w + sx, b.w);
}

// The 2 x 2 level of the block code.
template <bool kChecked> bool FlarnCodec_DecodeBlock2(tBlocks& b, int x, int y) {
    if (!has<kChecked>(b, 1)) return false;
    uint8_t code = *b.p++;
    uint8_t* dst = b.c + y * b.w + x;
    if (code < 0xF8 || code == 0xFD) {
        motion<2>(b, x, y, code);
    } else if (code <= 0xFB) {
        FlarnCodec_FillBlock<2>(dst, b.colors[code - 0xF8], b.w);
    } else if (code == 0xFC) {
        FlarnCodec_CopyBlock<2>(dst, b.p2 + y * b.w + x, b.w);
    } else if (code == 0xFE) {
        if (!has<kChecked>(b, 1)) return false;
        FlarnCodec_FillBlock<2>(dst, *b.p++, b.w);
    } else {
        if (!has<kChecked>(b, 4)) return false;
        dst[0] = b.p[0];
        dst[1] = b.p[1];
        dst[b.w] = b.p[2];
        dst[b.w + 1] = b.p[3];
        b.p += 4;
    }
    return true;
}

template <bool kChecked> bool FlarnCodec_DecodeBlock4(tBlocks& b, int x, int y);

// An 8x8 or 4x4 block; 0xFF splits it into four of half the size.
template <int S, bool kChecked> bool block(tBlocks& b, int x, int y) {
    if (!has<kChecked>(b, 1)) return false;
    uint8_t code = *b.p++;
    uint8_t* dst = b.c + y * b.w + x;
    if (code < 0xF8) {
        motion<S>(b, x, y, code);
    } else if (code <= 0xFB) {
        FlarnCodec_FillBlock<S>(dst, b.colors[code - 0xF8], b.w);
    } else if (code == 0xFC) {
        FlarnCodec_CopyBlock<S>(dst, b.p2 + y * b.w + x, b.w);
    } else if (code == 0xFD) {
        if (!has<kChecked>(b, 3)) return false;
        // The marked cells take the first colour, the others the second.
        using Row = std::conditional_t<S == 8, uint64_t, uint32_t>;
        const Row ones = (Row)0x0101010101010101ull;
        uint64_t mask = S == 8 ? g.glyph8[b.p[0]] : g.glyph4[b.p[0]];
        Row a = (Row)(b.p[1] * ones), c = (Row)(b.p[2] * ones);
        b.p += 3;
        for (int r = 0; r < S; ++r) {
            unsigned bits = (unsigned)(mask >> (S * r)) & ((1u << S) - 1);
            Row e = S == 8 ? (Row)g.expand8[bits] : (Row)g.expand4[bits];
            Row v = (a & e) | (c & ~e);
            memcpy(dst + r * b.w, &v, S);
        }
    } else if (code == 0xFE) {
        if (!has<kChecked>(b, 1)) return false;
        FlarnCodec_FillBlock<S>(dst, *b.p++, b.w);
    } else {
        constexpr int H = S / 2;
        if constexpr (S == 4)
            return FlarnCodec_DecodeBlock2<kChecked>(b, x, y) &&
                   FlarnCodec_DecodeBlock2<kChecked>(b, x + H, y) &&
                   FlarnCodec_DecodeBlock2<kChecked>(b, x, y + H) &&
                   FlarnCodec_DecodeBlock2<kChecked>(b, x + H, y + H);
        else
            return FlarnCodec_DecodeBlock4<kChecked>(b, x, y) &&
                   FlarnCodec_DecodeBlock4<kChecked>(b, x + H, y) &&
                   FlarnCodec_DecodeBlock4<kChecked>(b, x, y + H) &&
                   FlarnCodec_DecodeBlock4<kChecked>(b, x + H, y + H);
    }
    return true;
}

// The 4 x 4 level of the block code.
template <bool kChecked> bool FlarnCodec_DecodeBlock4(tBlocks& b, int x, int y) {
    return block<4, kChecked>(b, x, y);
}

// Sub-codec 2 over a picture whose width is a multiple of 8; stops where
// the data ends.
void FlarnCodec_DecodeBlocks47(tBlocks& b, int h) {
    for (int y = 0; y < h; y += 8)
        for (int x = 0; x < b.w; x += 8) {
            bool ok =
                b.end - b.p >= kMaxBlockBytes ? block<8, false>(b, x, y) : block<8, true>(b, x, y);
            if (!ok) return;
        }
}

// Sub-codec 1: the half-resolution picture.
int FlarnCodec_Interpolate47(int w, int h, const uint8_t* data, const uint8_t* end) {
    return FlarnCodec_Interpolate(g.c, w, w, h, g.blend, data, end);
}

int init47(int width, int height) {
    if (width <= 0 || height <= 0) return 1;
    makeTables();
    g.initW = width;
    g.initH = height;
    g.initH8 = (height + 7) & ~7;
    g.bufSize = (size_t)width * g.initH8;
    if (ZBTFlarn_Alloc(&g.block, 3 * g.bufSize)) return 1;
    g.p2 = g.block;
    g.p1 = g.block + g.bufSize;
    g.c = g.block + 2 * g.bufSize;
    g.shown = nullptr;
    g.prevSeq = 0;
    return 0;
}

void free47() {
    ZBTFlarn_FreeBlock(&g.block);
    g.p2 = g.p1 = g.c = nullptr;
    g.shown = nullptr;
}

int decode47(tFlarnBitmap* bitmap, const tFlarnDrawRect* rect, int x, int y, const uint8_t* object,
             uint32_t size, int options) {
    if (!g.block || size < FLARN_OBJECT_HEADER_SIZE + FLARN_CODEC47_HEADER) return -1;
    int w = stdBinReader_Le16(object + 6), h = stdBinReader_Le16(object + 8);
    if (w > g.initW || h > g.initH) return -1;
    const uint8_t* head = object + FLARN_OBJECT_HEADER_SIZE;
    const uint8_t* end = object + size;
    const uint8_t* data = head + FLARN_CODEC47_HEADER;
    int16_t seq = (int16_t)stdBinReader_Le16(head);
    uint8_t sub = head[2], rotation = head[3];
    const int h8 = (h + 7) & ~7;
    const size_t area = (size_t)w * h;
    if (seq == 0) {
        FlarnCodec_MakeOffsets47(w);
        g.prevSeq = -1;
        memset(g.p2, head[12], (size_t)w * h8);
        memset(g.p1, head[13], (size_t)w * h8);
    }
    if (head[4] & 1) {
        if (end - data < FLARN_BLEND_TRIANGLE) return -1;
        FlarnCodec_ReadBlendTable(g.blend, data);
        data += FLARN_BLEND_TRIANGLE;
    }
    const bool inSequence = seq == (int16_t)(g.prevSeq + 1);
    const bool mayDrop = (options & FLARNFRAME_OPT_MAY_DROP) && rotation == 0;
    bool decoded = false;
    switch (sub) {
    case 0: {
        size_t n = (size_t)(end - data) < area ? (size_t)(end - data) : area;
        memcpy(g.c, data, n);
        decoded = true;
        break;
    }
    case 1:
        decoded = FlarnCodec_Interpolate47(w, h, data, end) != 0;
        break;
    case 2:
    case 3:
    case 4:
        if (mayDrop) {
            g.prevSeq = seq;
            return 1;
        }
        if (sub == 2) {
            // The block walk lines blocks up with the rows only for widths
            // that are a multiple of 8.
            if (!inSequence || w % 8 != 0) break;
            tBlocks b = {g.c, g.p1, g.p2, w, h8, head + 8, data, end};
            FlarnCodec_DecodeBlocks47(b, h);
        } else {
            memcpy(g.c, sub == 3 ? g.p1 : g.p2, area);
        }
        decoded = true;
        break;
    case 5: {
        uint32_t length = stdBinReader_Le32(head + 14);
        FlarnCodec_UnpackRuns(g.c, length < area ? length : (uint32_t)area, data, end);
        decoded = true;
        break;
    }
    default:
        break;
    }
    if (decoded) g.shown = g.c;
    if (g.shown) {
        tFlarnVisible v = FlarnCodec_Visible(bitmap, rect, x, y, w, h);
        ZBTFlarn_SetPicture(bitmap ? bitmap->pixels : nullptr, g.shown, v.x, v.y, v.left, v.top,
                            v.width, v.height, bitmap ? bitmap->width : 0, w);
    }
    if (inSequence) {
        uint8_t* t = g.c;
        if (rotation == 1) {
            g.c = g.p1;
            g.p1 = t;
        } else if (rotation == 2) {
            g.c = g.p2;
            g.p2 = g.p1;
            g.p1 = t;
        }
    }
    g.prevSeq = seq;
    return 0;
}

constexpr tFlarnCodec kCodec47 = {
    .init = init47,
    .free = free47,
    .decode = decode47,
};

} // namespace

const tFlarnCodec* FlarnCodec_Codec47() {
    return &kCodec47;
}

int FlarnCodec_GlyphCells(int size, int index, uint8_t* cells) {
    if ((size != 4 && size != 8) || index < 0 || index > 255) return 0;
    if (!g.glyph8[255]) makeTables();
    uint64_t mask = size == 8 ? g.glyph8[index] : g.glyph4[index];
    int n = 0;
    for (int cell = size * size - 1; cell >= 0; --cell)
        if (mask >> cell & 1) cells[n++] = (uint8_t)cell;
    return n;
}

tFlarnCodec47Buffers FlarnCodec_GetBuffers47() {
    return {g.p2, g.p1, g.c, g.shown};
}
