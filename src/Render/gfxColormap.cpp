/*
 * Loads, builds, writes and frees the colour tables that palettized drawing looks its pixels up
 * in. gfxColormap_Load reads the header and hands the rest to readBody, which stores each
 * allocated table in the record before filling it, so that after a failure gfxColormap_FreeEntry
 * can release what was obtained and gfxColormap_BuildDefault can take over. The table builders
 * share two helpers: nearest turns a colour into a palette index, PixelMoves turns one into a
 * 16-bit pixel. Two global pointers name the current and the palette colormap; gfxColormap_Free
 * clears them when their record goes.
 */
#include "Render/gfxColormap.h"

#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "General/std3D.h"
#include "General/stdBinReader.h"
#include "General/stdColor.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Render/gfxRender.h"

tColormap* gfxColormap_pCurColormap = nullptr;
tColormap* gfxColormap_pPalColormap = nullptr;

namespace {

// The palette colormap's palette is the one the 3-D device's texel tables
// are made from; translucent texels get alpha 90.
void makePaletteColormap(tColormap* colormap) {
    gfxColormap_pPalColormap = colormap;
    // The pointer above changes even when this is skipped: with a null colormap or no 3-D device
    // the device palette is simply not touched.
    if (colormap && gfxRender_options.device3D > 0) std3D_SetPalette(colormap->palette, 90);
}

constexpr size_t kLightBytes = COLORMAP_LIGHT_ROWS * 256;
constexpr size_t kTransBytes = 256 * 256;
constexpr size_t kIndexBytes = 65536;
constexpr int64_t kLightEnd = COLORMAP_HEADER_SIZE + 768 + kLightBytes; // 17216

// After mode and depth come the bits, shifts and losses of red, green and blue. A loss is 8 minus
// the bits: the low bits a byte gives up before it is shifted into place.
const tColorFormat k565 = {STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};
const tColorFormat k555 = {STDCOLOR_RGB, 16, 5, 5, 5, 10, 5, 0, 3, 3, 3, 0, 0, 0};

// Lowest byte first whatever the host's byte order, as the file format demands.
void wr32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
}

void wrFloat(uint8_t* p, float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    wr32(p, bits);
}

// A short write counts as a failure.
bool writeExact(stdFile_t file, const void* buffer, size_t size) {
    return stdPlatform_pHS->fileWrite(file, buffer, size) == size;
}

// The first 256-byte boundary inside a block allocated 256 bytes larger than
// the table it holds: rasterizers then form an entry's address without a
// multiply.
uint8_t* aligned(void* block) {
    // Moves up by 0 to 255 bytes, so the 256 spare ones suffice: 0x1010 becomes 0x1100, and 0x1100
    // stays. The result must not be freed; the block it came from must.
    return reinterpret_cast<uint8_t*>(((uintptr_t)block + 255) & ~(uintptr_t)255);
}

// Nearest palette entry, never 0 or 255.
uint8_t nearest(const uint8_t* palette, float r, float g, float b) {
    // The search starts at entry 1 and covers 254 entries, so its result 0..253 becomes index
    // 1..254.
    return (uint8_t)(stdColor_FindClosest(palette + 3, 254, r, g, b) + 1);
}

// A colour component as a byte: rounded half away from zero and held to
// 0..255 (NaN gives 0). Branch-free, so that whole rows convert at once.
inline int32_t toByte(float x) {
    // Comparisons with NaN are false, so NaN takes the 0 here. The order of operands matters.
    x = x > 0.0f ? x : 0.0f;
    x = x < 255.0f ? x : 255.0f;
    // After the clamp the sum is at most 255.5, which truncates to 255; 127.5 gives 128.
    return (int32_t)(x + 0.5f);
}

// The moves of a format's three channels, held to what a 16-bit pixel can
// take (a channel out of range gives 0).
struct PixelMoves {
    int32_t rl, rs, gl, gs, bl, bs;
    // All ones for a usable channel, 0 for one that must vanish from the pixel.
    uint32_t rm, gm, bm;

    explicit PixelMoves(const tColorFormat& f) {
        set(f.redLoss, f.redShift, rl, rs, rm);
        set(f.greenLoss, f.greenShift, gl, gs, gm);
        set(f.blueLoss, f.blueShift, bl, bs, bm);
    }
    uint16_t operator()(int32_t r, int32_t g, int32_t b) const {
        // Shifts bind tighter than &, and & tighter than |, so each channel is moved, then masked,
        // then merged. In 5-6-5 the colour (255, 128, 0) gives 31 << 11 | 32 << 5 = 0xFC00.
        return (uint16_t)((((uint32_t)r >> rl) << rs & rm) | (((uint32_t)g >> gl) << gs & gm) |
                          (((uint32_t)b >> bl) << bs & bm));
    }

private:
    static void set(int32_t loss, int32_t shift, int32_t& l, int32_t& s, uint32_t& mask) {
        // Shifting a 32-bit value by a negative count or by 32 and more is undefined, so such a
        // channel gets harmless zero shifts and an empty mask instead.
        bool ok = loss >= 0 && loss <= 31 && shift >= 0 && shift <= 31;
        l = ok ? loss : 0;
        s = ok ? shift : 0;
        mask = ok ? 0xFFFFFFFFu : 0;
    }
};

bool usable16(const tColorFormat& f) {
    if (f.colorMode == STDCOLOR_PALETTIZED || f.bpp != 16) return false;
    // Each width, shift and loss must lie in 0..16; one bad value rejects the whole format and the
    // caller falls back to 5-6-5.
    const int32_t words[] = {f.redBits,   f.greenBits, f.blueBits,  f.redShift, f.greenShift,
                             f.blueShift, f.redLoss,   f.greenLoss, f.blueLoss};
    for (int32_t w : words)
        if (w < 0 || w > 16) return false;
    return true;
}

// The size of a file that turned out short, for the report.
int64_t fileSize(stdFile_t file) {
    // Leaves the file position at the end, so it suits only a load that is being given up. -1 when
    // the seek fails.
    tHostServices* hs = stdPlatform_pHS;
    return hs->fileSeek(file, 0, SEEK_END) == 0 ? hs->fileTell(file) : -1;
}

// The body of a file after its header; false when it is damaged (cut
// short) or memory runs out. What was allocated stays in the record. The
// tables are read straight into their blocks.
bool readBody(tBinReader* in, tColormap* cm, stdFile_t file) {
    tHostServices* hs = stdPlatform_pHS;
    bool trans = (cm->flags & COLORMAP_TRANSLUCENT) != 0;
    bool index16 = trans && (cm->flags & COLORMAP_16BIT);

    // Both index halves must be there whatever the screen, so that a file
    // loads alike on every display.
    int64_t need =
        kLightEnd + (trans ? (int64_t)kTransBytes : 0) + (index16 ? 2 * (int64_t)kIndexBytes : 0);
    // Reports and returns false, so that a failed read can end in "return cutShort()" or "||
    // cutShort()". With both flags set, the size needed is 17216 + 65536 + 131072 = 213824 bytes.
    auto cutShort = [&] {
        STD_ERROR("Error: Colormap file holds %lld of %lld bytes.\n", (long long)fileSize(file),
                  (long long)need);
        return false;
    };
    if (!stdBinReader_Bytes(in, cm->palette, 768)) return cutShort();

    tColorFormat format;
    gfxColormap_GetDisplayFormat(&format);
    // This flag alone is enough for the colour table, while the index table below also needs the
    // translucency flag. The colour table is not in the file: it is computed from the palette,
    // fading to black, in the format the screen has now.
    if (cm->flags & COLORMAP_16BIT) {
        cm->colorTable16 = static_cast<uint16_t*>(hs->memAlloc(kLightBytes * 2));
        if (!cm->colorTable16) return false;
        gfxColormap_Build16BitColorTable(cm->colorTable16, cm->palette, 0.0f, 0.0f, 0.0f, &format);
    }
    // The block goes into the record at once, so a failed read further down does not lose it.
    cm->lightBlock = hs->memAlloc(kLightBytes + 256);
    if (!cm->lightBlock) return false;
    cm->lightTable = aligned(cm->lightBlock);
    if (!stdBinReader_Bytes(in, cm->lightTable, kLightBytes)) return cutShort();
    if (!trans) return true;

    cm->transBlock = hs->memAlloc(kTransBytes + 256);
    if (!cm->transBlock) return false;
    cm->transTable = aligned(cm->transBlock);
    if (!stdBinReader_Bytes(in, cm->transTable, kTransBytes)) return cutShort();
    if (!index16) return true;

    cm->indexTable16 = static_cast<uint8_t*>(hs->memAlloc(kIndexBytes));
    if (!cm->indexTable16) return false;
    // The 5-6-5 half comes first in the file. A screen with 5 green bits skips it and reads the
    // second; otherwise the first is kept. The choice is remembered because gfxColormap_Write
    // needs it to put the halves back in order.
    cm->index16Is555 = format.greenBits == 5;
    if (cm->index16Is555)
        return (stdBinReader_Skip(in, (int64_t)kIndexBytes) &&
                stdBinReader_Bytes(in, cm->indexTable16, kIndexBytes)) ||
               cutShort();
    // The other half must be there too: its last byte is.
    uint8_t last;
    return (stdBinReader_Bytes(in, cm->indexTable16, kIndexBytes) &&
            stdBinReader_Skip(in, (int64_t)kIndexBytes - 1) && stdBinReader_U8(in, &last)) ||
           cutShort();
}

} // namespace

int gfxColormap_SetCurrent(tColormap* colormap) {
    gfxColormap_pCurColormap = colormap;
    // Also applies after the palette colormap was freed, since that nulls the pointer: the next
    // colormap made current takes the role.
    if (!gfxColormap_pPalColormap && colormap) makePaletteColormap(colormap);
    return 1;
}

int gfxColormap_SetPalette(tColormap* colormap) {
    // Setting the same record again does nothing, so a palette edited in place does not reach the
    // device through this call.
    if (colormap != gfxColormap_pPalColormap) makePaletteColormap(colormap);
    return 1;
}

void gfxColormap_GetDisplayFormat(tColorFormat* format) {
    tColorFormat screen;
    *format = stdDisplay_GetColorFormat(&screen) && usable16(screen) ? screen : k565;
}

tColormap* gfxColormap_New(const char* name) {
    tHostServices* hs = stdPlatform_pHS;
    auto* cm = static_cast<tColormap*>(hs->memAlloc(sizeof(tColormap)));
    if (!cm) {
        STD_ERROR("Error: Unable to allocate memory for colormap '%s'.\n", name);
        return nullptr;
    }
    // The fresh memory need not be zeroed, because the load clears the record before anything can
    // fail. That is also why freeing it after a failure is sound. The caller releases a returned
    // record with gfxColormap_Free.
    if (!gfxColormap_Load(name, cm)) {
        gfxColormap_Free(cm);
        return nullptr;
    }
    return cm;
}

int gfxColormap_Load(const char* name, tColormap* cm) {
    tHostServices* hs = stdPlatform_pHS;
    // Must precede the open: even when that fails, the table pointers are null and the record can
    // be passed to the free functions.
    memset(cm, 0, sizeof *cm);
    stdFile_t file = hs->fileOpen(name, "rb");
    if (!file) {
        STD_ERROR("Error: Unable to open colormap '%s'.\n", name);
        return 0;
    }
    stdString_Format(cm->name, sizeof cm->name, "%s", stdHost_SourceName(name));
    tBinReader in;
    char magic[4];
    bool ok = false;
    // The reads have fixed sizes, so the file is not measured first.
    stdBinReader_InitFileUnmeasured(&in, file);
    // Magic, version, flags and tint take 24 bytes, so the last skip covers the 40 reserved ones.
    // The magic is compared only after the whole header was read, so a file shorter than that is
    // reported as truncated whatever it starts with.
    if (!stdBinReader_Bytes(&in, magic, 4) || !stdBinReader_Skip(&in, 4) ||
        !stdBinReader_U32(&in, &cm->flags) || !stdBinReader_F32(&in, &cm->tint.x) ||
        !stdBinReader_F32(&in, &cm->tint.y) || !stdBinReader_F32(&in, &cm->tint.z) ||
        !stdBinReader_Skip(&in, COLORMAP_HEADER_SIZE - stdBinReader_Tell(&in)))
        STD_ERROR("Error: Colormap file '%s' is truncated.\n", name);
    else if (memcmp(magic, "CMP ", 4) != 0)
        STD_ERROR("Error: '%s' is not a colormap file.\n", name);
    else if (!(ok = readBody(&in, cm, file)))
        STD_ERROR("Error: Colormap file '%s' is truncated or too large to load.\n", name);
    hs->fileClose(file);
    if (ok) return 1;
    // A damaged colormap never leaves half-read tables behind: the grey ramp
    // takes its place whole.
    gfxColormap_FreeEntry(cm);
    STD_WARNING("Colormap '%s' replaced by the grey ramp.\n", name);
    // Clears the whole record, including flags, palette and name already read. The tables had to
    // be freed first, as their pointers are lost here.
    return gfxColormap_BuildDefault(cm);
}

void gfxColormap_FreeEntry(tColormap* cm) {
    tHostServices* hs = stdPlatform_pHS;
    // Freed by pointer, not by flags, so that nothing a caller changed in the
    // flags can leak a table or free one twice.
    if (cm->lightBlock) hs->memFree(cm->lightBlock);
    if (cm->colorTable16) hs->memFree(cm->colorTable16);
    if (cm->transBlock) hs->memFree(cm->transBlock);
    if (cm->indexTable16) hs->memFree(cm->indexTable16);
    // Nulling the pointers makes a second call harmless. lightTable and transTable point into
    // their blocks and are not freed on their own.
    cm->lightBlock = cm->transBlock = nullptr;
    cm->lightTable = cm->transTable = cm->indexTable16 = nullptr;
    cm->colorTable16 = nullptr;
}

void gfxColormap_Free(tColormap* cm) {
    if (!cm) return;
    // The globals are cleared before the memory goes, so neither is left pointing at a freed
    // record.
    if (gfxColormap_pCurColormap == cm) gfxColormap_pCurColormap = nullptr;
    if (gfxColormap_pPalColormap == cm) gfxColormap_pPalColormap = nullptr;
    gfxColormap_FreeEntry(cm);
    stdPlatform_pHS->memFree(cm);
}

int gfxColormap_Write(const char* name, const tColormap* cm) {
    tHostServices* hs = stdPlatform_pHS;
    bool trans = (cm->flags & COLORMAP_TRANSLUCENT) != 0;
    bool index16 = trans && (cm->flags & COLORMAP_16BIT);
    // Checked before the file is opened, because opening with "wb+" empties an existing file. The
    // other index half is built before the open for the same reason.
    if (!cm->lightTable || (trans && !cm->transTable) || (index16 && !cm->indexTable16)) {
        STD_ERROR("Error: Colormap '%s' lacks a table its flags promise.\n", cm->name);
        return 0;
    }
    // The record holds one index half; the other is built for its format.
    uint8_t* other = nullptr;
    if (index16) {
        other = static_cast<uint8_t*>(hs->memAlloc(kIndexBytes));
        if (!other) {
            STD_ERROR("Error: Out of memory writing colormap '%s'.\n", name);
            return 0;
        }
        gfxColormap_Build16BitIndexTable(other, cm->palette, cm->index16Is555 ? &k565 : &k555);
    }
    stdFile_t file = hs->fileOpen(name, "wb+");
    if (!file) {
        STD_ERROR("Error: Unable to open colormap '%s' for writing.\n", name);
        if (other) hs->memFree(other);
        return 0;
    }
    uint8_t header[COLORMAP_HEADER_SIZE];
    // Also supplies the zeros of the reserved bytes 24 to 63.
    memset(header, 0, sizeof header);
    memcpy(header, "CMP ", 4);
    wr32(header + 4, COLORMAP_VERSION);
    wr32(header + 8, cm->flags);
    wrFloat(header + 12, cm->tint.x);
    wrFloat(header + 16, cm->tint.y);
    wrFloat(header + 20, cm->tint.z);
    // The && chain stops at the first failed write, and ok then holds back the later tables.
    // colorTable16 is not written, since loading rebuilds it from the palette.
    bool ok = writeExact(file, header, sizeof header) && writeExact(file, cm->palette, 768) &&
              writeExact(file, cm->lightTable, kLightBytes);
    if (ok && trans) ok = writeExact(file, cm->transTable, kTransBytes);
    if (ok && index16) {
        // The 5-6-5 half goes first whichever of the two the record holds.
        const uint8_t* first = cm->index16Is555 ? other : cm->indexTable16;
        const uint8_t* second = cm->index16Is555 ? cm->indexTable16 : other;
        ok = writeExact(file, first, kIndexBytes) && writeExact(file, second, kIndexBytes);
    }
    hs->fileClose(file);
    if (other) hs->memFree(other);
    if (!ok) STD_ERROR("Error writing to colormap file '%s'.\n", name);
    return ok ? 1 : 0;
}

int gfxColormap_BuildDefault(tColormap* cm) {
    // Frees nothing: a caller reusing a record must release its tables beforehand.
    memset(cm, 0, sizeof *cm);
    memcpy(cm->name, COLORMAP_GREYRAMP_NAME, sizeof COLORMAP_GREYRAMP_NAME);
    cm->tint = {1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 256; ++i)
        cm->palette[i * 3] = cm->palette[i * 3 + 1] = cm->palette[i * 3 + 2] = (uint8_t)i;
    cm->lightBlock = stdPlatform_pHS->memAlloc(kLightBytes + 256);
    if (!cm->lightBlock) {
        STD_ERROR("Error: Out of memory building the grey ramp.\n");
        return 0;
    }
    cm->lightTable = aligned(cm->lightBlock);
    // Dividing by 64 while the top row is 63 leaves full light slightly dimmed: index 255 in row
    // 63 gives 16065 >> 6 = 251, and 200 in row 32 gives 100. Row 0 is all 0.
    for (int row = 0; row < COLORMAP_LIGHT_ROWS; ++row)
        for (int i = 0; i < 256; ++i) cm->lightTable[row * 256 + i] = (uint8_t)((i * row) >> 6);
    return 1;
}

void gfxColormap_BuildLightTable(uint8_t* table, const uint8_t* palette, float r, float g,
                                 float b) {
    for (int i = 0; i < 256; ++i) {
        if (i < 32) {
            for (int row = 0; row < COLORMAP_LIGHT_ROWS; ++row) table[row * 256 + i] = (uint8_t)i;
            continue;
        }
        float cr = palette[i * 3], cg = palette[i * 3 + 1], cb = palette[i * 3 + 2];
        // 63 steps lead from row 63, the colour itself, to row 0, the target. Fading 126 to 0
        // steps by -2: row 62 searches for 124, row 0 for 0.
        float sr = (r - cr) / 63.0f, sg = (g - cg) / 63.0f, sb = (b - cb) / 63.0f;
        // Stored directly rather than searched: nearest could return another entry of the same
        // colour, and can never return 255.
        table[63 * 256 + i] = (uint8_t)i;
        for (int k = 1; k < COLORMAP_LIGHT_ROWS; ++k) {
            cr += sr;
            cg += sg;
            cb += sb;
            table[(63 - k) * 256 + i] = nearest(palette, cr, cg, cb);
        }
    }
}

void gfxColormap_Build16BitColorTable(uint16_t* table, const uint8_t* palette, float r, float g,
                                      float b, const tColorFormat* format) {
    const PixelMoves pixel(*format);
    for (int i = 0; i < 32; ++i) {
        const uint8_t* c = palette + i * 3;
        uint16_t px = pixel(c[0], c[1], c[2]);
        // Entries 0 to 31 do not fade: the same pixel stands in all rows.
        for (int row = 0; row < COLORMAP_LIGHT_ROWS; ++row) table[row * 256 + i] = px;
    }
    // Each colour steps by its own (T - c) / 64 a row, accumulated in
    // floats, from row 63 down.
    float cr[224], cg[224], cb[224], sr[224], sg[224], sb[224];
    for (int i = 0; i < 224; ++i) {
        const uint8_t* c = palette + (i + 32) * 3;
        cr[i] = c[0], cg[i] = c[1], cb[i] = c[2];
        // The step is added before a row is stored, so row 63 is already one step on and row 0
        // reaches the target after 64. Fading 128 to 0 steps by -2: row 63 holds 126, row 0 holds
        // 0.
        sr[i] = (r - cr[i]) / 64.0f, sg[i] = (g - cg[i]) / 64.0f, sb[i] = (b - cb[i]) / 64.0f;
    }
#if defined(__SSE2__)
    // Eight colours at a time down all the rows: the same sums and the same
    // conversions as below, lane by lane.
    const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    // The shift instructions take a count known only at run time from the low part of a register.
    const __m128i rl = _mm_cvtsi32_si128(pixel.rl), rs = _mm_cvtsi32_si128(pixel.rs);
    const __m128i gl = _mm_cvtsi32_si128(pixel.gl), gs = _mm_cvtsi32_si128(pixel.gs);
    const __m128i bl = _mm_cvtsi32_si128(pixel.bl), bs = _mm_cvtsi32_si128(pixel.bs);
    const __m128i rm = _mm_set1_epi32((int32_t)pixel.rm), gm = _mm_set1_epi32((int32_t)pixel.gm);
    const __m128i bm = _mm_set1_epi32((int32_t)pixel.bm);
    auto byte = [&](__m128 x) {
        // max and min give their second operand for NaN, as the ternaries do.
        return _mm_cvttps_epi32(_mm_add_ps(_mm_min_ps(_mm_max_ps(x, zero), top), half));
    };
    // Packing to 16 bits saturates as signed: 0xF800 as plain 63488 would be clamped to 0x7FFF.
    // Sign-extended to -2048 it keeps its bits.
    auto pack = [&](__m128 r4, __m128 g4, __m128 b4) {
        __m128i v = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(_mm_sll_epi32(_mm_srl_epi32(byte(r4), rl), rs), rm),
                         _mm_and_si128(_mm_sll_epi32(_mm_srl_epi32(byte(g4), gl), gs), gm)),
            _mm_and_si128(_mm_sll_epi32(_mm_srl_epi32(byte(b4), bl), bs), bm));
        // The low 16 bits, sign-extended so that the pack keeps them whole.
        return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
    };
    // 224 is 28 groups of 8, so no colours are left over. Suffix 0 holds the lower four of a
    // group, suffix 1 the upper four.
    for (int i = 0; i < 224; i += 8) {
        __m128 r0 = _mm_loadu_ps(cr + i), r1 = _mm_loadu_ps(cr + i + 4);
        __m128 g0 = _mm_loadu_ps(cg + i), g1 = _mm_loadu_ps(cg + i + 4);
        __m128 b0 = _mm_loadu_ps(cb + i), b1 = _mm_loadu_ps(cb + i + 4);
        const __m128 dr0 = _mm_loadu_ps(sr + i), dr1 = _mm_loadu_ps(sr + i + 4);
        const __m128 dg0 = _mm_loadu_ps(sg + i), dg1 = _mm_loadu_ps(sg + i + 4);
        const __m128 db0 = _mm_loadu_ps(sb + i), db1 = _mm_loadu_ps(sb + i + 4);
        for (int row = COLORMAP_LIGHT_ROWS - 1; row >= 0; --row) {
            r0 = _mm_add_ps(r0, dr0), r1 = _mm_add_ps(r1, dr1);
            g0 = _mm_add_ps(g0, dg0), g1 = _mm_add_ps(g1, dg1);
            b0 = _mm_add_ps(b0, db0), b1 = _mm_add_ps(b1, db1);
            // The 32 skips the unfaded entries written above. Unaligned loads and stores are used,
            // so the caller's table needs no 16-byte alignment.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(table + row * 256 + 32 + i),
                             _mm_packs_epi32(pack(r0, g0, b0), pack(r1, g1, b1)));
        }
    }
#else
    // Rows must run downwards from 63, because the running sums in cr, cg and cb carry over from
    // one row to the next.
    for (int row = COLORMAP_LIGHT_ROWS - 1; row >= 0; --row) {
        uint16_t* out = table + row * 256 + 32;
        for (int i = 0; i < 224; ++i) {
            cr[i] += sr[i];
            cg[i] += sg[i];
            cb[i] += sb[i];
            out[i] = pixel(toByte(cr[i]), toByte(cg[i]), toByte(cb[i]));
        }
    }
#endif
}

void gfxColormap_Build16BitIndexTable(uint8_t* table, const uint8_t* palette,
                                      const tColorFormat* format) {
    auto component = [](uint32_t v, int32_t bits, int32_t shift, int32_t loss) -> float {
        // An unusable channel counts as 0, which also keeps the shifts below within their defined
        // range.
        if (bits <= 0 || bits > 16 || shift < 0 || shift > 31 || loss < 0 || loss > 16) return 0;
        // The lost low bits come back as zeros, so white in 5-6-5 is looked up as (248, 252, 248).
        // Bits outside the three fields are ignored: in 5-5-5, 0x8000 and 0 get the same entry.
        return (float)(((v >> shift) & ((1u << bits) - 1)) << loss);
    };
    const tColorFormat& f = *format;
    for (uint32_t v = 0; v < 65536; ++v)
        table[v] = nearest(palette, component(v, f.redBits, f.redShift, f.redLoss),
                           component(v, f.greenBits, f.greenShift, f.greenLoss),
                           component(v, f.blueBits, f.blueShift, f.blueLoss));
}

void gfxColormap_BuildTranslucencyTable(uint8_t* table, const uint8_t* palette, float opacity) {
    // The opacity is not clamped. At 0.25, a component 200 laid over 100 gives 75 + 50 = 125.
    float keep = 1.0f - opacity;
    for (int s = 0; s < 256; ++s) {
        const uint8_t* sc = palette + s * 3;
        for (int d = 0; d < 256; ++d) {
            const uint8_t* dc = palette + d * 3;
            // Every pair goes through the search, even s equal to d or opacity 0, so the table
            // never yields index 0 or 255.
            table[s * 256 + d] =
                nearest(palette, dc[0] * keep + sc[0] * opacity, dc[1] * keep + sc[1] * opacity,
                        dc[2] * keep + sc[2] * opacity);
        }
    }
}
