// The span routine of the one-polygon fillers, one template over the
// target depth, geometry, lighting, variant, depth policy and level width
// (tFillKind): the direct and the z-buffered families are instances of it.
//
// A span covers the columns from ceil16(left x) to before ceil16(right x)
// on the left walker's line. Its steps come from its two ends and its pixel
// count (affine u and v, the gouraud light, the affine and solid 1/z) or
// from the polygon's plane gradients (perspective u/z, v/z and 1/z). A span
// cut by the clip rectangle keeps the whole span's steps and starts; only
// the pixels outside are left out.
//
// Where the families' rules differ on purpose, tFillKind derives the policy
// from the depth policy: perspective conversions truncate on the direct
// fillers' 8-bit opaque spans, round to nearest on the 8-bit z-buffered
// width members and round down elsewhere; the direct unlit spans divide a
// tail's step where the others multiply by the reciprocal; the 8-bit opaque
// gouraud spans of the direct perspective fillers and of the z-buffered
// width members light pixel pairs in full runs and blocks of 16.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Raster/Common/rastFill.h"
#include "Raster/Common/rastRound.h"
#include "Raster/rastTables.h"

template <int Bpp, int Geom, int Light, int Variant, int Depth, int Log2W = 0> struct tFillKind {
    static constexpr int kBpp = Bpp, kGeom = Geom, kLight = Light, kVariant = Variant;
    static constexpr int kDepth = Depth, kLog2W = Log2W;
    static constexpr bool kTrans = (Variant & FILLVAR_TRANS) != 0;
    static constexpr bool kKey = (Variant & FILLVAR_KEY) != 0;
    static constexpr bool kOpaque = Variant == FILLVAR_OPAQUE;
    static constexpr bool kGouraud = Light == RASTLIGHT_GOURAUD;
    static constexpr bool kTextured = Geom != FILLGEOM_SOLID;
    // 16-bit translucent textured pixels whose light acts before and after
    // the blend: the flat ones, and the perspective gouraud ones.
    static constexpr bool kTwice =
        kTextured && (Light == RASTLIGHT_FLAT || (kGouraud && Geom == FILLGEOM_PERSP));
    static constexpr int kConv = Depth == FILLDEPTH_NONE
                                     ? (Bpp == 8 && kOpaque ? RASTCONV_TRUNC : RASTCONV_FLOOR)
                                 : Depth == FILLDEPTH_MASK ? RASTCONV_NEAREST
                                                           : RASTCONV_FLOOR;
    static constexpr bool kTailDivide =
        Depth == FILLDEPTH_NONE && Light == RASTLIGHT_UNLIT && !(Bpp == 8 && kOpaque);
    static constexpr bool kPairs =
        kGouraud && Bpp == 8 && kOpaque &&
        (Depth == FILLDEPTH_NONE ? Geom == FILLGEOM_PERSP : Depth == FILLDEPTH_MASK);
    // The depth shift: the width members' built-in 6, or the canvas's.
    static constexpr int kShift = Depth == FILLDEPTH_MASK || Depth == FILLDEPTH_REVERSE ? 6 : -1;
    typedef std::conditional_t<Bpp == 8, uint8_t, uint16_t> Pixel;
};

struct tFillColours {
    const uint8_t* lightRow;
    const uint16_t* colorRow16;
    const uint8_t* trans;
    const uint8_t* index16;
};

// The colour of texel (or index) t at 16.16 light l over the pixel d. L is
// the light row or table, H the 16-bit colour row or table, T the
// translucency and I the index table:
//   8-bit:  c or L[r][c]; translucent T[lit][d]; keyed translucent L[r][T[c][d]]
//   16-bit: H[r][c]; translucent H[r][T[c][I[D]]], or with kTwice
//           H[r][T[I[H[r][c]]][I[D]]]; keyed translucent H[r][T[c][I[D]]]
template <class K>
inline typename K::Pixel rastFill_Shade(const tFillColours& c, uint32_t t, uint32_t l,
                                        typename K::Pixel d) {
    if constexpr (K::kBpp == 8) {
        auto lit = [&c, l](uint32_t i) -> uint8_t {
            if constexpr (K::kLight == RASTLIGHT_UNLIT)
                return (uint8_t)i;
            else if constexpr (K::kLight == RASTLIGHT_FLAT)
                return c.lightRow[i];
            else
                return c.lightRow[rastFixed_LightRow((int32_t)l) * 256 + i];
        };
        if constexpr (K::kTrans && K::kKey) return lit(c.trans[t * 256 + d]);
        if constexpr (K::kTrans) return c.trans[lit(t) * 256 + d];
        return lit(t);
    } else {
        const uint16_t* row =
            K::kGouraud ? c.colorRow16 + rastFixed_LightRow((int32_t)l) * 256 : c.colorRow16;
        if constexpr (!K::kTrans) {
            return row[t];
        } else {
            const uint32_t di = c.index16[d];
            if constexpr (K::kTwice && !K::kKey) return row[c.trans[c.index16[row[t]] * 256 + di]];
            return row[c.trans[t * 256 + di]];
        }
    }
}

template <int kShift> inline uint16_t rastFill_DepthOf(int64_t z, int32_t shift) {
    return rastFixed_Depth(z, kShift >= 0 ? kShift : shift);
}

// Texture coordinates and light along a span, in wrapping 32-bit steps.
template <class K> struct tFillSampler {
    tTexLevel tex;
    uint32_t u, du, v, dv;
    uint32_t l, dl;
    uint8_t color;

    uint8_t texel() const {
        if constexpr (K::kTextured)
            return rastTexel_Fetch<K::kLog2W>(tex, (int32_t)u, (int32_t)v);
        else
            return color;
    }
    void next() {
        if constexpr (K::kTextured) u += du, v += dv;
        if constexpr (K::kGouraud) l += dl;
    }
    void prev() {
        if constexpr (K::kTextured) u -= du, v -= dv;
        if constexpr (K::kGouraud) l -= dl;
    }
    void skip(int32_t k) {
        if constexpr (K::kTextured) u += (uint32_t)k * du, v += (uint32_t)k * dv;
        if constexpr (K::kGouraud) l += (uint32_t)k * dl;
    }
};

// Eight light rows for pixel pairs: rows[k] lights pixels 2k and 2k + 1.
inline void rastFill_PairRows(const uint8_t* table, uint32_t l, uint32_t dl, const uint8_t** rows) {
    for (uint32_t k = 0; k < 8; ++k)
        rows[k] = table + rastFixed_LightRow((int32_t)(l + 2 * k * dl)) * 256;
}

// The depth pass of a block or run: pixels ja..jb - 1 of the n at `d`, the
// first at depth z; the nearer ones write their depth and set their bit.
template <int kShift>
inline uint32_t rastFill_DepthMask(uint16_t* d, int32_t ja, int32_t jb, int64_t z, int64_t dz,
                                   int32_t shift) {
#if defined(__SSE2__)
    // A whole block of 16 whose depths all fit 16 bits at the built-in
    // shift: eight at a time, their low 16 bits sign-extended so that the
    // saturating pack keeps them, compared unsigned by flipping the top bit.
    constexpr int64_t kTop = ((int64_t)0xFFFF << 6) | 63;
    if (kShift == 6 && ja == 0 && jb == 16 && z >= 0 && z <= kTop && z + 15 * dz >= 0 &&
        z + 15 * dz <= kTop) {
        const int32_t z0 = (int32_t)z, d0 = (int32_t)dz;
        const __m128i step = _mm_set1_epi32(4 * d0);
        __m128i a = _mm_setr_epi32(z0, z0 + d0, z0 + 2 * d0, z0 + 3 * d0);
        __m128i q[4];
        for (int k = 0; k < 4; ++k, a = _mm_add_epi32(a, step))
            q[k] = _mm_srai_epi32(_mm_slli_epi32(_mm_srli_epi32(a, 6), 16), 16);
        const __m128i flip = _mm_set1_epi16((int16_t)0x8000);
        __m128i mask16 = _mm_setzero_si128();
        for (int h = 0; h < 2; ++h) {
            const __m128i sv = _mm_packs_epi32(q[2 * h], q[2 * h + 1]);
            const __m128i old = _mm_loadu_si128((const __m128i*)(d + 8 * h));
            const __m128i nearer =
                _mm_cmpgt_epi16(_mm_xor_si128(sv, flip), _mm_xor_si128(old, flip));
            _mm_storeu_si128((__m128i*)(d + 8 * h), _mm_or_si128(_mm_and_si128(nearer, sv),
                                                                 _mm_andnot_si128(nearer, old)));
            mask16 = h ? _mm_packs_epi16(mask16, nearer) : nearer;
        }
        return (uint32_t)_mm_movemask_epi8(mask16);
    }
#endif
    uint32_t mask = 0;
    z += ja * dz;
    for (int32_t j = ja; j < jb; ++j, z += dz) {
        const uint16_t s = rastFill_DepthOf<kShift>(z, shift);
        if (s > d[j]) {
            d[j] = s;
            mask |= 1u << j;
        }
    }
    return mask;
}

// ---------------------------------------------------------------------------
// Drawing a segment of a span: its pixels ja..jb - 1 of those at `out`, the
// first with the sampler's values and depth z.

// Without a depth pass: every pixel, one test and write a pixel, or one a
// pixel from the last back. While both ends' depths fit 16 bits, which is
// every polygon farther than the near plane, they step in 32 bits without
// being held.
template <class K>
inline void rastFill_Pixels(typename K::Pixel* out, uint16_t* dout, int32_t ja, int32_t jb,
                            tFillSampler<K> s, int64_t z, int64_t dz, int32_t shift,
                            const tFillColours& c) {
    const int32_t sh = K::kShift >= 0 ? K::kShift : shift;
    const int64_t top = ((int64_t)0xFFFF << sh) | (((int64_t)1 << sh) - 1);
    const int64_t z0 = z + ja * dz, z1 = z + (jb - 1) * dz;
    const bool fits = z0 >= 0 && z1 >= 0 && z0 <= top && z1 <= top;
    auto draw = [&]<bool kFits>() {
        auto depth = [sh](int64_t v) {
            return kFits ? (uint16_t)((uint32_t)v >> sh) : rastFixed_Depth(v, sh);
        };
        if constexpr (K::kDepth == FILLDEPTH_REVERSE) {
            s.skip(jb - 1);
            int64_t zz = z1;
            for (int32_t j = jb - 1; j >= ja; --j, s.prev(), zz -= dz) {
                const uint16_t d = depth(zz);
                if (d <= dout[j]) continue;
                dout[j] = d;
                out[j] = rastFill_Shade<K>(c, s.texel(), s.l, 0);
            }
        } else {
            s.skip(ja);
            int64_t zz = z0;
            for (int32_t j = ja; j < jb; ++j, s.next(), zz += dz) {
                uint16_t d = 0;
                if constexpr (K::kDepth != FILLDEPTH_NONE) {
                    d = depth(zz);
                    if (d <= dout[j]) continue;
                }
                const uint8_t t = s.texel();
                if (K::kKey && !t) continue;
                out[j] = rastFill_Shade<K>(c, t, s.l, out[j]);
                if constexpr (K::kDepth != FILLDEPTH_NONE) dout[j] = d;
            }
        }
    };
    if (K::kDepth == FILLDEPTH_NONE || !fits)
        draw.template operator()<false>();
    else
        draw.template operator()<true>();
}

// The pixels of a block or run of n whose bits are set in `mask` (its depth
// settled before), the sampler stepping over every pixel; with `pairs` (16
// pixels, 8-bit gouraud) pixels 2k and 2k + 1 lit by the light of pixel 2k.
template <class K>
inline void rastFill_MaskPixels(typename K::Pixel* out, int32_t n, uint32_t mask, tFillSampler<K> s,
                                bool pairs, const tFillColours& c) {
    if constexpr (K::kPairs) {
        if (pairs) {
            const uint8_t* rows[8];
            rastFill_PairRows(c.lightRow, s.l, s.dl, rows);
            if (mask == 0xFFFF) {
                for (int32_t j = 0; j < 16; ++j, s.u += s.du, s.v += s.dv)
                    out[j] = rows[j >> 1][s.texel()];
            } else {
                for (int32_t j = 0; j < 16; ++j, s.u += s.du, s.v += s.dv)
                    if ((mask >> j) & 1) out[j] = rows[j >> 1][s.texel()];
            }
            return;
        }
    }
    if (mask == (1u << n) - 1) {
        for (int32_t j = 0; j < n; ++j, s.next()) out[j] = rastFill_Shade<K>(c, s.texel(), s.l, 0);
    } else {
        for (int32_t j = 0; j < n; ++j, s.next())
            if ((mask >> j) & 1) out[j] = rastFill_Shade<K>(c, s.texel(), s.l, 0);
    }
}

// ---------------------------------------------------------------------------
// Solid and affine spans: every value steps linearly across the span.

template <class K>
inline void rastFill_LinearPixels(typename K::Pixel* line, uint16_t* dline, int32_t n, int32_t a,
                                  int32_t b, tFillSampler<K> s, int64_t z, int64_t dz,
                                  int32_t shift, const tFillColours& c) {
    typedef typename K::Pixel T;
    if constexpr (K::kDepth == FILLDEPTH_MASK) {
        // Blocks of 16 from the span's first pixel, each settled in depth
        // before any texel is fetched; a hidden block only steps on.
        const int32_t first = a & ~15;
        s.skip(first);
        z += first * dz;
        for (int32_t base = first; base < b; base += 16) {
            const int32_t len = n - base < 16 ? n - base : 16;
            const int32_t ja = a > base ? a - base : 0;
            const int32_t jb = b - base < len ? b - base : len;
            const uint32_t mask = rastFill_DepthMask<K::kShift>(dline + base, ja, jb, z, dz, shift);
            if (mask) rastFill_MaskPixels<K>(line + base, len, mask, s, len == 16, c);
            z += len * dz;
            s.skip(len);
        }
    } else if constexpr (K::kDepth == FILLDEPTH_NONE && !K::kTextured && !K::kGouraud &&
                         K::kOpaque) {
        const T col = rastFill_Shade<K>(c, s.color, 0, 0);
        if constexpr (K::kBpp == 8)
            memset(line + a, col, (size_t)(b - a));
        else
            std::fill(line + a, line + b, col);
    } else {
        rastFill_Pixels<K>(line, dline, a, b, s, z, dz, shift, c);
    }
}

// ---------------------------------------------------------------------------
// Perspective spans: the runs of rastPersp_Span, each drawn here.

template <class K> struct tFillRuns {
    typedef typename K::Pixel T;
    T* line; // the span's first column
    uint16_t* dline;
    int32_t i;    // the current run's first pixel in the span
    int32_t a, b; // the pixels inside the clip rectangle
    tFillColours c;
    tTexLevel tex;
    uint32_t l, dl; // light at the run's first pixel
    int64_t z, dz;  // depth at the run's first pixel
    int32_t shift;
    uint32_t mask; // the run's visible pixels (depth masks)

    // The run's depth, settled before its texels; false when none of it is
    // visible.
    bool begin(int32_t n) requires(K::kDepth == FILLDEPTH_MASK) {
        const int32_t ja = a > i ? a - i : 0;
        const int32_t jb = b - i < n ? b - i : n;
        mask = ja < jb ? rastFill_DepthMask<K::kShift>(dline + i, ja, jb, z, dz, shift) : 0;
        z += n * dz;
        if (mask) return true;
        i += n;
        l += (uint32_t)n * dl;
        return false;
    }

    void run(int32_t n, int32_t u0, int32_t du0, int32_t v0, int32_t dv0, bool full) {
        const tFillSampler<K> s = {
            tex, (uint32_t)u0, (uint32_t)du0, (uint32_t)v0, (uint32_t)dv0, l, dl, 0};
        if constexpr (K::kDepth == FILLDEPTH_MASK) {
            rastFill_MaskPixels<K>(line + i, n, mask, s, full, c);
        } else {
            const int32_t ja = a > i ? a - i : 0;
            const int32_t jb = b - i < n ? b - i : n;
            if (K::kPairs && full && ja < jb)
                rastFill_MaskPixels<K>(line + i, n, (0xFFFFu >> (16 - (jb - ja))) << ja, s, true,
                                       c);
            else if (ja < jb)
                rastFill_Pixels<K>(line + i, dline ? dline + i : nullptr, ja, jb, s, z, dz, shift,
                                   c);
            z += n * dz;
        }
        i += n;
        l += (uint32_t)n * dl;
    }
};

// Runs whose span rounds toward zero until its first conversion.
template <class K> struct tFillRunsUntilConverting : tFillRuns<K> {
    tRastTowardZero* rounding;
    void converting() { rounding->end(); }
};

// ---------------------------------------------------------------------------

template <class K>
void rastFill_Span(const tFillState& st, const tEdgeWalker& left, const tEdgeWalker& right) {
    typedef typename K::Pixel T;
    const int32_t y = left.y;
    if (y < st.clipY1 || y > st.clipY2) return;
    const int32_t xl = rastFixed_Ceil16(left.x);
    const int32_t x0 = xl >> 16;
    const int32_t n = (rastFixed_Ceil16(right.x) >> 16) - x0;
    if (n <= 0) return;
    // The pixels inside the clip rectangle.
    const int32_t a = st.clipX1 > x0 ? st.clipX1 - x0 : 0;
    const int32_t b = st.clipX2 + 1 - x0 < n ? st.clipX2 + 1 - x0 : n;
    if (a >= b) return;
    const int32_t pre = rastFixed_Sub(xl, left.x); // to the first pixel, 0..65535
    const int32_t ni = rastTables_Index(n);
    const tFillColours c = {st.lightRow, st.colorRow16, st.trans, st.index16};

    // Indexed from x0, which may lie left of the clip rectangle: only
    // a..b - 1 are touched.
    T* const line = (T*)st.pixels + (int64_t)y * (st.stride / (int32_t)sizeof(T)) + x0;
    uint16_t* const dline = K::kDepth != FILLDEPTH_NONE
                                ? (uint16_t*)(st.depth + (int64_t)y * st.depthStride) + x0
                                : nullptr;

    uint32_t l = 0, dl = 0;
    if constexpr (K::kGouraud) {
        const int32_t d = rastFixed_LightStep(
            rastFixed_Mul16(rastFixed_Sub(right.light, left.light), rastTables_aRecip16[ni]));
        dl = (uint32_t)d;
        l = (uint32_t)rastFixed_Add(left.light, rastFixed_Mul16(pre, d));
    }
    const float f = (float)pre * (1.0f / 65536.0f);

    if constexpr (K::kGeom == FILLGEOM_PERSP) {
        auto draw = [&](auto& out) {
            const tPerspSteps& g = st.steps;
            float p = f;
            if constexpr (K::kDepth == FILLDEPTH_NONE) rastRound_After(p);
            const float w = left.invZ + p * g.zStep;
            const float uz = left.uOverZ + p * g.uzStep;
            const float vz = left.vOverZ + p * g.vzStep;
            if constexpr (K::kDepth != FILLDEPTH_NONE) {
                out.z = rastFixed_FromFloat(w);
                out.dz = st.zStepFixed;
            }
            rastPersp_Span<K::kConv, std::remove_reference_t<decltype(out)>, K::kTailDivide>(
                x0, n, w, uz, vz, g, out);
        };
        if constexpr (K::kDepth == FILLDEPTH_NONE) {
            // The direct fillers' spans divide, multiply and add toward zero:
            // the 8-bit opaque ones throughout, the others until their first
            // conversion.
            tRastTowardZero rounding;
            if constexpr (K::kBpp == 8 && K::kOpaque) {
                tFillRuns<K> out = {line, dline, 0, a, b, c, st.level, l, dl, 0, 0, 0, 0};
                draw(out);
            } else {
                tFillRunsUntilConverting<K> out = {
                    {line, dline, 0, a, b, c, st.level, l, dl, 0, 0, 0, 0}, &rounding};
                draw(out);
            }
        } else {
            tFillRuns<K> out = {line, dline, 0, a, b, c, st.level, l, dl, 0, 0, st.depthShift, 0};
            draw(out);
        }
    } else {
        tFillSampler<K> s = {st.level, 0, 0, 0, 0, l, dl, st.color};
        if constexpr (K::kTextured) {
            const int32_t r16 = rastTables_aRecip16[ni];
            const int32_t m = st.steps.mipLevel;
            const int32_t du = rastFixed_Mul16(rastFixed_Sub(right.u, left.u), r16);
            const int32_t dv = rastFixed_Mul16(rastFixed_Sub(right.v, left.v), r16);
            s.u = (uint32_t)rastFixed_Add(rastFixed_Add(left.u, rastFixed_Mul16(pre, du)) >> m,
                                          st.steps.uBias);
            s.v = (uint32_t)rastFixed_Add(rastFixed_Add(left.v, rastFixed_Mul16(pre, dv)) >> m,
                                          st.steps.vBias);
            s.du = (uint32_t)(du >> m);
            s.dv = (uint32_t)(dv >> m);
        }
        int64_t z = 0, dz = 0;
        if constexpr (K::kDepth != FILLDEPTH_NONE) {
            const float gz = (right.invZ - left.invZ) * rastTables_aRecip[ni];
            dz = rastFixed_FromFloat(gz);
            z = rastFixed_FromFloat(f * gz + left.invZ);
        }
        rastFill_LinearPixels<K>(line, dline, n, a, b, s, z, dz, st.depthShift, c);
    }
}

// ---------------------------------------------------------------------------
// Every generic span of a depth policy, for a filler to pick by its target.

constexpr int32_t RASTFILL_SPANS = 3 * 2 * 3 * 4;

// The place of (tFillGeom, 8 or 16, tRastLight, tFillVariant) in the table;
// -1 when there is none.
constexpr int32_t rastFill_SpanIndex(int32_t geom, int32_t bpp, int32_t light, int32_t variant) {
    if (geom < 0 || geom > 2 || (bpp != 8 && bpp != 16) || light < 0 || light > 2 || variant < 0 ||
        variant > 3)
        return -1;
    return ((geom * 2 + (bpp == 16)) * 3 + light) * 4 + variant;
}

template <int kDepth> constexpr std::array<tFillSpan, RASTFILL_SPANS> rastFill_SpanTable() {
    std::array<tFillSpan, RASTFILL_SPANS> t{};
    [&t]<size_t... I>(std::index_sequence<I...>) {
        ((t[I] = rastFill_Span<tFillKind<(I / 12) % 2 ? 16 : 8, (int)(I / 24), (int)(I / 4) % 3,
                                         (int)I % 4, kDepth>>),
         ...);
    }
    (std::make_index_sequence<RASTFILL_SPANS>());
    return t;
}
