// Texels and pixels as every textured family reads and writes them.
//
// A mip level is 8-bit palette indices in rows of level-width bytes.
// Coordinates are 16.16 texels of the level; both wrap modulo the level's
// width and height through masks, negative ones included, so no coordinate
// can read outside the level. Members specialised by level width (kLog2W of
// 3 to 8) have the row shift and column mask built in; kLog2W 0 is the
// generic member, which takes them from the level.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "General/stdDisplay.h"
#include "Raster/Common/rastFixed.h"
#include "Render/gfxMaterial.h"

// One mip level as the samplers see it.
struct tTexLevel {
    const uint8_t* texels;
    int32_t widthShift; // log2 of the level width, 0..16
    uint32_t uMask;     // (level width - 1) << 16
    uint32_t vMask;     // (level height - 1) << widthShift
};

// Lighting of a textured family: the texel as it is, through one light row,
// or through the row of a light interpolated along the span.
enum tRastLight { RASTLIGHT_UNLIT = 0, RASTLIGHT_FLAT = 1, RASTLIGHT_GOURAUD = 2 };

// The width members of a family, in table order after the generic member:
// levels 8, 16, 32, 64, 128 and 256 texels wide.
constexpr int32_t RASTTEXEL_MEMBERS = 7;
constexpr int32_t rastTexel_aMemberLog2[RASTTEXEL_MEMBERS] = {0, 3, 4, 5, 6, 7, 8};

// The member of a family for a level's row length in bytes: its width
// member, or the generic member (0) for any other length.
inline int32_t rastTexel_Member(int32_t rowBytes) {
    for (int32_t i = 1; i < RASTTEXEL_MEMBERS; ++i)
        if (rowBytes == 1 << rastTexel_aMemberLog2[i]) return i;
    return 0;
}

// Whether every level a texture may be drawn at can be sampled: 8-bit
// pixels in rows of at least the level width, as large as the texture's
// masks say, with a row shift the samplers can take. A texture that fails is
// never read.
inline bool rastTexel_Drawable(const tMaterialTexture* t) {
    if (!t || t->numLevels < 1) return false;
    uint32_t w = t->uMask + 1, h = t->vMask + 1;
    if (t->widthShift > 16 || w != 1u << t->widthShift || (h & t->vMask) != 0) return false;
    uint32_t levels = t->numLevels < 4 ? t->numLevels : 4;
    for (uint32_t k = 0; k < levels; ++k) {
        const tVBuffer* b = t->levels[k];
        if (!b || !b->pixels || b->format.colorFormat.bpp != 8) return false;
        if (b->format.width != (int32_t)(w >> k) || b->format.height != (int32_t)(h >> k) ||
            b->format.width < 1 || b->format.height < 1 || b->format.strideBytes < b->format.width)
            return false;
    }
    return true;
}

template <int kLog2W> inline uint8_t rastTexel_Fetch(const tTexLevel& t, int32_t u, int32_t v) {
    const uint32_t shift = kLog2W ? 16 - kLog2W : 16 - (uint32_t)t.widthShift;
    const uint32_t columnMask = kLog2W ? ((1u << kLog2W) - 1) << 16 : t.uMask;
    uint32_t row = ((uint32_t)v >> shift) & t.vMask;
    uint32_t column = ((uint32_t)u & columnMask) >> 16;
    return t.texels[row | column];
}

#if defined(__SSE2__)
// The texel offsets (row offset | column, as rastTexel_Fetch reads) of
// `groups` groups of four pixels, the first four at coordinates U and V,
// each group dU and dV on from the one before. Where the level has at most
// 65536 texels, v is taken scaled by the level width, so that row offset
// and column lie side by side in the upper half and come down with one
// shift (the scaled sum wraps only above the row bits, which the mask
// drops); otherwise they are shifted apart.
template <int kLog2W>
[[gnu::always_inline]] inline void rastTexel_OffsetsOf(const tTexLevel& t, __m128i U, __m128i V,
                                                       __m128i dU, __m128i dV, int32_t groups,
                                                       uint32_t* out) {
    const __m128i uMask = _mm_set1_epi32((int)(kLog2W ? ((1u << kLog2W) - 1) << 16 : t.uMask));
    const int32_t log2W = kLog2W ? kLog2W : t.widthShift;
    if (t.vMask <= 0xFFFFu) {
        const __m128i scale = _mm_cvtsi32_si128(log2W);
        V = _mm_sll_epi32(V, scale);
        dV = _mm_sll_epi32(dV, scale);
        const __m128i vMask = _mm_set1_epi32((int)(t.vMask << 16));
#pragma GCC unroll 4
        for (int32_t g = 0; g < groups; ++g) {
            const __m128i both = _mm_or_si128(_mm_and_si128(U, uMask), _mm_and_si128(V, vMask));
            _mm_storeu_si128((__m128i*)(out + 4 * g), _mm_srli_epi32(both, 16));
            U = _mm_add_epi32(U, dU);
            V = _mm_add_epi32(V, dV);
        }
        return;
    }
    const __m128i vMask = _mm_set1_epi32((int)t.vMask);
    const __m128i shift = _mm_cvtsi32_si128(16 - log2W);
    for (int32_t g = 0; g < groups; ++g) {
        const __m128i col = _mm_srli_epi32(_mm_and_si128(U, uMask), 16);
        const __m128i row = _mm_and_si128(_mm_srl_epi32(V, shift), vMask);
        _mm_storeu_si128((__m128i*)(out + 4 * g), _mm_or_si128(row, col));
        U = _mm_add_epi32(U, dU);
        V = _mm_add_epi32(V, dV);
    }
}

// The same from (u, v) stepping (du, dv) a pixel.
template <int kLog2W>
[[gnu::always_inline]] inline void rastTexel_Offsets(const tTexLevel& t, uint32_t u, uint32_t du,
                                                     uint32_t v, uint32_t dv, int32_t groups,
                                                     uint32_t* out) {
    // [a, a + d, a + 2d, a + 3d] without a 32-bit multiply.
    auto along = [](uint32_t a, uint32_t d) {
        const __m128i D = _mm_set1_epi32((int)d);
        const __m128i odd = _mm_and_si128(D, _mm_setr_epi32(0, -1, 0, -1));
        const __m128i high = _mm_and_si128(_mm_add_epi32(D, D), _mm_setr_epi32(0, 0, -1, -1));
        return _mm_add_epi32(_mm_set1_epi32((int)a), _mm_add_epi32(odd, high));
    };
    rastTexel_OffsetsOf<kLog2W>(t, along(u, du), along(v, dv), _mm_set1_epi32((int)(4 * du)),
                                _mm_set1_epi32((int)(4 * dv)), groups, out);
}
#endif

// Where the lit texel comes from: the light row or table of the polygon's
// colormap (8-bit targets) or its 16-bit colour table (16-bit targets).
struct tTexLight {
    const uint8_t* lightRow;    // flat: the face's row; gouraud: row 0
    const uint16_t* colorRow16; // unlit: row 63; flat: the face's row; gouraud: row 0
};

// The pixel of texel t at 16.16 light l.
template <int kBpp, int kLight> struct rastTexel_Pixel;

template <int kLight> struct rastTexel_Pixel<8, kLight> {
    typedef uint8_t Type;
    static uint8_t of(const tTexLight& lt, uint8_t t, int32_t light) {
        if constexpr (kLight == RASTLIGHT_UNLIT) {
            return t;
        } else if constexpr (kLight == RASTLIGHT_FLAT) {
            return lt.lightRow[t];
        } else {
            return lt.lightRow[rastFixed_LightRow(light) * 256 + t];
        }
    }
};

template <int kLight> struct rastTexel_Pixel<16, kLight> {
    typedef uint16_t Type;
    static uint16_t of(const tTexLight& lt, uint8_t t, int32_t light) {
        if constexpr (kLight == RASTLIGHT_GOURAUD)
            return lt.colorRow16[rastFixed_LightRow(light) * 256 + t];
        else
            return lt.colorRow16[t];
    }
};
