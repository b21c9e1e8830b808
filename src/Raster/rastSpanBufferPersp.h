// The span buffer's perspective drawers and depth fill as templates, for
// rastSpanBufferSpans.cpp and for rastSpanBufferSpansAvx2.cpp, which builds
// the list drawers a second time for processors with AVX2. Everything here
// has internal linkage, so that the two builds never stand in for each
// other; a file that includes this after switching the target includes
// every header named below first, so that their inline functions stay
// baseline code.
//
// With RAST_SPAN_AVX2 defined (the AVX2 build), texel offsets, light rows
// and depths go eight or sixteen lanes a step. No multiply and add are
// fused there (the target adds AVX2 alone), so every float operation rounds
// as in the baseline build.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(RAST_SPAN_AVX2)
#include <immintrin.h>
#endif

#include "Raster/Common/rastFixed.h"
#include "Raster/Common/rastPersp.h"
#include "Raster/Common/rastTexel.h"
#include "Raster/rastSpanBufferSpans.h"
#include "Raster/rastTables.h"

namespace {

// kShift < 0: the state's shift. While both ends of the span fit 16 bits,
// which is every span of a world farther than the near plane, the values
// step in 32 bits without a test per pixel.
template <int kShift>
[[gnu::always_inline]] inline void writeDepth(const tSpan& span, const tSpanDrawState& st) {
    const int32_t shift = kShift >= 0 ? kShift : st.depthShift;
    uint16_t* out = (uint16_t*)(st.depth + (int64_t)span.y * st.depthStride) + span.x;
    const int32_t n = span.count;
    const int64_t z0 = rastFixed_FromFloat(span.invZ);
    const int64_t dz = st.zStepFixed;
    const int64_t z1 = z0 + dz * (n - 1);
    const int64_t top = ((int64_t)0xFFFF << shift) | (((int64_t)1 << shift) - 1);
    if (z0 >= 0 && z1 >= 0 && z0 <= top && z1 <= top) {
        const uint32_t d = (uint32_t)dz;
        uint32_t z = (uint32_t)z0;
        int32_t i = 0;
#if defined(__SSE2__)
        // Eight at a time, each value less 0x8000 << shift so that its
        // arithmetic shift lies in the signed 16-bit range and the saturating
        // pack keeps it exactly; the sign bit flipped back after. The last
        // eight end on the span's last pixel, overlapping the ones before.
#if defined(RAST_SPAN_AVX2)
        // Sixteen at a time: the lanes of a hold pixels 0-3 and 8-11, b's
        // 4-7 and 12-15, which the in-lane pack puts in order.
        if (n >= 16) {
            const __m128i count = _mm_cvtsi32_si128(shift);
            const __m256i flip = _mm256_set1_epi16((short)0x8000);
            const __m256i a0 = _mm256_add_epi32(
                _mm256_set1_epi32((int)(z - (0x8000u << shift))),
                _mm256_setr_epi32(0, (int)d, (int)(2 * d), (int)(3 * d), (int)(8 * d), (int)(9 * d),
                                  (int)(10 * d), (int)(11 * d)));
            const __m256i b0 = _mm256_add_epi32(a0, _mm256_set1_epi32((int)(4 * d)));
            const __m256i step = _mm256_set1_epi32((int)(16 * d));
            auto sixteen = [&](__m256i a, __m256i b, int32_t at) {
                const __m256i p =
                    _mm256_packs_epi32(_mm256_sra_epi32(a, count), _mm256_sra_epi32(b, count));
                _mm256_storeu_si256((__m256i*)(out + at), _mm256_xor_si256(p, flip));
            };
            __m256i a = a0, b = b0;
            for (; i + 16 <= n; i += 16) {
                sixteen(a, b, i);
                a = _mm256_add_epi32(a, step);
                b = _mm256_add_epi32(b, step);
            }
            if (i < n) {
                const __m256i back = _mm256_set1_epi32((int)((uint32_t)(i + 16 - n) * d));
                sixteen(_mm256_sub_epi32(a, back), _mm256_sub_epi32(b, back), n - 16);
            }
            return;
        }
#endif
        if (n >= 8) {
            const __m128i count = _mm_cvtsi32_si128(shift);
            const __m128i flip = _mm_set1_epi16((short)0x8000);
            const __m128i a0 = _mm_add_epi32(_mm_set1_epi32((int)(z - (0x8000u << shift))),
                                             _mm_setr_epi32(0, (int)d, (int)(2 * d), (int)(3 * d)));
            const __m128i b0 = _mm_add_epi32(a0, _mm_set1_epi32((int)(4 * d)));
            const __m128i step = _mm_set1_epi32((int)(8 * d));
            auto eight = [&](__m128i a, __m128i b, int32_t at) {
                const __m128i p = _mm_packs_epi32(_mm_sra_epi32(a, count), _mm_sra_epi32(b, count));
                _mm_storeu_si128((__m128i*)(out + at), _mm_xor_si128(p, flip));
            };
            __m128i a = a0, b = b0;
            for (; i + 8 <= n; i += 8) {
                eight(a, b, i);
                a = _mm_add_epi32(a, step);
                b = _mm_add_epi32(b, step);
            }
            if (i < n) {
                const __m128i back = _mm_set1_epi32((int)((uint32_t)(i + 8 - n) * d));
                eight(_mm_sub_epi32(a, back), _mm_sub_epi32(b, back), n - 8);
            }
            return;
        }
        if (n >= 4) {
            // Four at the start and four ending on the last pixel.
            const __m128i count = _mm_cvtsi32_si128(shift);
            const __m128i flip = _mm_set1_epi16((short)0x8000);
            const __m128i a = _mm_add_epi32(_mm_set1_epi32((int)(z - (0x8000u << shift))),
                                            _mm_setr_epi32(0, (int)d, (int)(2 * d), (int)(3 * d)));
            const __m128i b = _mm_add_epi32(a, _mm_set1_epi32((int)((uint32_t)(n - 4) * d)));
            const __m128i p = _mm_xor_si128(
                _mm_packs_epi32(_mm_sra_epi32(a, count), _mm_sra_epi32(b, count)), flip);
            _mm_storel_epi64((__m128i*)out, p);
            _mm_storel_epi64((__m128i*)(out + n - 4), _mm_unpackhi_epi64(p, p));
            return;
        }
#endif
        for (; i < n; ++i, z += d) out[i] = (uint16_t)(z >> shift);
        return;
    }
    int64_t z = z0;
    for (int32_t i = 0; i < n; ++i, z += dz) out[i] = rastFixed_Depth(z, shift);
}

inline tTexLevel levelOf(const tSpanDrawState& st) {
    return {st.texels, st.widthShift, (uint32_t)st.uMask, (uint32_t)st.vMask};
}

inline tTexLight lightOf(const tSpanDrawState& st) {
    return {st.lightRow, st.colorRow16};
}

inline tPerspSteps stepsOf(const tSpanDrawState& st) {
    return {st.zStep,    st.uzStep,   st.vzStep, st.zStep16, st.uzStep16,
            st.vzStep16, st.mipLevel, st.uBias,  st.vBias};
}

// The span's first pixel on the target.
template <int kBpp>
inline typename rastTexel_Pixel<kBpp, 0>::Type* firstPixel(const tSpanDrawState& st,
                                                           const tSpan& s) {
    typedef typename rastTexel_Pixel<kBpp, 0>::Type T;
    return (T*)st.pixels + (int64_t)s.y * (st.stride / (int32_t)sizeof(T)) + s.x;
}

// 16-bit unlit and flat spans are one routine: only their colour rows differ.
constexpr int light16(int light) {
    return light == RASTLIGHT_GOURAUD ? RASTLIGHT_GOURAUD : RASTLIGHT_UNLIT;
}

#if defined(__SSE2__)
// [0, d, 2d, 3d] of a broadcast d.
inline __m128i ramp(__m128i d) {
    const __m128i odd = _mm_setr_epi32(0, -1, 0, -1), high = _mm_setr_epi32(0, 0, -1, -1);
    return _mm_add_epi32(_mm_and_si128(d, odd), _mm_and_si128(_mm_add_epi32(d, d), high));
}

// The texel offsets of `groups` groups of four pixels of a run
// (rastTexel_OffsetsOf).
template <int kLog2W>
[[gnu::always_inline]] inline void texelOffsets(const tTexLevel& t, tPerspRun c, int32_t groups,
                                                uint32_t* out) {
    // [u, v, u + du, v + dv] and [u + 2du, v + 2dv, u + 3du, v + 3dv], then
    // the even lanes are the first four pixels' u, the odd ones their v.
    const __m128i X = _mm_shuffle_epi32(c, 0x44), Y = _mm_shuffle_epi32(c, 0xEE);
    const __m128i A = _mm_add_epi32(X, _mm_and_si128(Y, _mm_setr_epi32(0, 0, -1, -1)));
    const __m128 a = _mm_castsi128_ps(A),
                 b = _mm_castsi128_ps(_mm_add_epi32(A, _mm_add_epi32(Y, Y)));
    const __m128i U = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i V = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i Y4 = _mm_slli_epi32(Y, 2);
    const __m128i dU = _mm_shuffle_epi32(Y4, 0x00), dV = _mm_shuffle_epi32(Y4, 0x55);
#if defined(RAST_SPAN_AVX2)
    if (t.vMask <= 0xFFFFu) {
        // Eight pixels a step: an odd count of groups writes four offsets
        // past the last, which every caller's buffer has room for.
        const __m128i uMask = _mm_set1_epi32((int)(kLog2W ? ((1u << kLog2W) - 1) << 16 : t.uMask));
        const __m128i scale = _mm_cvtsi32_si128(kLog2W ? kLog2W : t.widthShift);
        const __m128i Vs = _mm_sll_epi32(V, scale), dVs = _mm_sll_epi32(dV, scale);
        __m256i U8 = _mm256_set_m128i(_mm_add_epi32(U, dU), U);
        __m256i V8 = _mm256_set_m128i(_mm_add_epi32(Vs, dVs), Vs);
        const __m256i dU8 = _mm256_broadcastsi128_si256(_mm_add_epi32(dU, dU));
        const __m256i dV8 = _mm256_broadcastsi128_si256(_mm_add_epi32(dVs, dVs));
        const __m256i uMask8 = _mm256_broadcastsi128_si256(uMask);
        const __m256i vMask8 = _mm256_set1_epi32((int)(t.vMask << 16));
#pragma GCC unroll 2
        for (int32_t g = 0; g < groups; g += 2) {
            const __m256i both =
                _mm256_or_si256(_mm256_and_si256(U8, uMask8), _mm256_and_si256(V8, vMask8));
            _mm256_storeu_si256((__m256i*)(out + 4 * g), _mm256_srli_epi32(both, 16));
            U8 = _mm256_add_epi32(U8, dU8);
            V8 = _mm256_add_epi32(V8, dV8);
        }
        return;
    }
#endif
    rastTexel_OffsetsOf<kLog2W>(t, U, V, dU, dV, groups, out);
}

// The light-table row offsets (row x 256) of `groups` groups of four from
// light l: ramp holds the first group's offsets from l, step a group's.
[[gnu::always_inline]] inline void lightRows(uint32_t l, __m128i ramp, __m128i step, int32_t groups,
                                             uint32_t* out) {
    __m128i L = _mm_add_epi32(_mm_set1_epi32((int)l), ramp);
    const __m128i mask = _mm_set1_epi32(63 << 8);
#if defined(RAST_SPAN_AVX2)
    // Eight a step, as texelOffsets.
    __m256i L8 = _mm256_set_m128i(_mm_add_epi32(L, step), L);
    const __m256i step8 = _mm256_broadcastsi128_si256(_mm_add_epi32(step, step));
    const __m256i mask8 = _mm256_broadcastsi128_si256(mask);
    for (int32_t g = 0; g < groups; g += 2) {
        _mm256_storeu_si256((__m256i*)(out + 4 * g),
                            _mm256_and_si256(_mm256_srli_epi32(L8, 8), mask8));
        L8 = _mm256_add_epi32(L8, step8);
    }
    return;
#endif
    for (int32_t g = 0; g < groups; ++g) {
        _mm_store_si128((__m128i*)(out + 4 * g), _mm_and_si128(_mm_srli_epi32(L, 8), mask));
        L = _mm_add_epi32(L, step);
    }
}

// pixel(i) for i = n - 1 down to 0, n at most kMax (32 at most): one jump on
// n into unrolled calls, where a loop and its remainder would guess at n
// twice.
template <int kMax, class F> [[gnu::always_inline]] inline void pixelsDown(int32_t n, F&& pixel) {
    static_assert(kMax <= 32);
    // clang-format off
    switch (n) {
#define RAST_PIXEL(k) case k + 1: if constexpr (k < kMax) pixel(k); [[fallthrough]];
    RAST_PIXEL(31) RAST_PIXEL(30) RAST_PIXEL(29) RAST_PIXEL(28) RAST_PIXEL(27) RAST_PIXEL(26)
    RAST_PIXEL(25) RAST_PIXEL(24) RAST_PIXEL(23) RAST_PIXEL(22) RAST_PIXEL(21) RAST_PIXEL(20)
    RAST_PIXEL(19) RAST_PIXEL(18) RAST_PIXEL(17) RAST_PIXEL(16) RAST_PIXEL(15) RAST_PIXEL(14)
    RAST_PIXEL(13) RAST_PIXEL(12) RAST_PIXEL(11) RAST_PIXEL(10) RAST_PIXEL(9) RAST_PIXEL(8)
    RAST_PIXEL(7) RAST_PIXEL(6) RAST_PIXEL(5) RAST_PIXEL(4) RAST_PIXEL(3) RAST_PIXEL(2)
    RAST_PIXEL(1) RAST_PIXEL(0)
#undef RAST_PIXEL
    default:
        break;
    }
    // clang-format on
}

// The ramp and step of lightRows for light stepping d a group member.
struct LightSteps {
    __m128i ramp, step;
    explicit LightSteps(uint32_t d) {
        const __m128i D = _mm_set1_epi32((int)d);
        ramp = ::ramp(D);
        step = _mm_slli_epi32(D, 2);
    }
};

// The pixels of a perspective span, run by run, and its depth after them.
// 8-bit targets convert by truncation and light gouraud full runs in pixel
// pairs; 16-bit targets floor and light every pixel.
template <int kBpp, int kLight, int kLog2W> struct PerspDrawer {
    typedef rastTexel_Pixel<kBpp, kLight> Px;
    typedef typename Px::Type T;
    static constexpr bool kGouraud = kLight == RASTLIGHT_GOURAUD;
    static constexpr bool kPairs = kBpp == 8 && kGouraud;

    T* d;
    tTexLevel t;
    const void* table; // light row or table (8-bit), colour row or table (16-bit)
    uint32_t l, dl;
    LightSteps each, pairs; // a pixel's light step and a pair's

    // n pixels, 1..16.
    // Not forced inline: the run kernel that calls it is baseline code in
    // the AVX2 build; the list drawer flattens both into itself.
    inline void runFixed(int32_t n, tPerspRun c, bool full) {
        alignas(16) uint32_t at[16];
        alignas(16) uint32_t rows[16];
        T* const out = d;
        const uint8_t* const texels = t.texels;
        const T* const tab = (const T*)table;
        d = out + n;
        if (full) {
            texelOffsets<kLog2W>(t, c, 4, at);
            if constexpr (kGouraud) {
                lightRows(l, kPairs ? pairs.ramp : each.ramp, kPairs ? pairs.step : each.step,
                          kPairs ? 2 : 4, rows);
                l += 16 * dl;
            }
            if constexpr (kPairs) {
                // Each pair reads one row: its start found once.
#pragma GCC unroll 8
                for (int32_t k = 0; k < 8; ++k) {
                    const T* const row = tab + rows[k];
                    out[2 * k] = row[texels[at[2 * k]]];
                    out[2 * k + 1] = row[texels[at[2 * k + 1]]];
                }
            } else {
#pragma GCC unroll 16
                for (int32_t i = 0; i < 16; ++i) out[i] = pixelEach(tab, texels[at[i]], rows, i);
            }
            return;
        }
        texelOffsets<kLog2W>(t, c, (n + 3) >> 2, at);
        if constexpr (kGouraud) {
            lightRows(l, each.ramp, each.step, (n + 3) >> 2, rows);
            l += (uint32_t)n * dl;
        }
        pixelsDown<16>(
            n, [&](int32_t i) __attribute__((always_inline)) {
                out[i] = pixelEach(tab, texels[at[i]], rows, i);
            });
    }

    static T pixelEach(const T* tab, uint32_t texel, const uint32_t* rows, int32_t i) {
        if constexpr (kGouraud)
            return tab[rows[i] + texel];
        else if constexpr (kBpp == 8 && kLight == RASTLIGHT_UNLIT)
            return (T)texel;
        else
            return tab[texel];
    }
};

// A span without full runs (a head, a tail or both; the spans of narrow
// polygons) as rastPersp_Span draws it, with less set-up: the end points of
// both runs come out of one divide with the start's, both runs' fixed values
// out of one conversion, the light rows of every pixel out of one pass, and
// the pixels out of one loop over the texel offsets of both runs.
template <int kBpp, int kLight, int kLog2W>
[[gnu::always_inline]] inline void perspShort(const tSpan& s, const tSpanDrawState& st,
                                              const tPerspRuns& runs) {
    typedef typename rastTexel_Pixel<kBpp, kLight>::Type T;
    constexpr bool kGouraud = kLight == RASTLIGHT_GOURAUD;
    const tPerspSteps g = stepsOf(st);
    const int32_t head = runs.head, tail = runs.tail, count = s.count;

    // Start, head end (the start again without a head) and the tail's last
    // pixel, as the run kernel steps them.
    float we = s.invZ, ue = s.uOverZ, ve = s.vOverZ;
    if (head > 0) {
        const float n = (float)head;
        we = n * g.zStep + s.invZ, ue = n * g.uzStep + s.uOverZ, ve = n * g.vzStep + s.vOverZ;
    }
    float wl = 1.0f, ul = 0.0f, vl = 0.0f, tailScale = 0.0f;
    if (tail >= 2) {
        const float W = (head > 0 ? we : s.invZ) + g.zStep16;
        const float U = (head > 0 ? ue : s.uOverZ) + g.uzStep16;
        const float V = (head > 0 ? ve : s.vOverZ) + g.vzStep16;
        const float n = (float)(tail - 1);
        wl = (n * g.zStep - g.zStep16) + W;
        ul = (n * g.uzStep - g.uzStep16) + U;
        vl = (n * g.vzStep - g.vzStep16) + V;
        tailScale = rastTables_aRecip[tail - 1] * 65536.0f;
    }
    const __m128 z = _mm_div_ps(_mm_set1_ps(1.0f), _mm_setr_ps(s.invZ, we, wl, 1.0f));
    const __m128 pu = _mm_mul_ps(_mm_setr_ps(s.uOverZ, ue, ul, 0.0f), z);
    const __m128 pv = _mm_mul_ps(_mm_setr_ps(s.vOverZ, ve, vl, 0.0f), z);
    // [u, v] of the runs' starts and ends: the head's, then the tail's.
    const __m128 p01 = _mm_unpacklo_ps(pu, pv), p23 = _mm_unpackhi_ps(pu, pv);
    const __m128 starts = p01;
    const __m128 ends = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(1, 0, 3, 2));
    const float headScale = rastTables_aRecip[head] * 65536.0f;
    const __m128 a = _mm_mul_ps(starts, _mm_set1_ps(65536.0f));
    const __m128 d = _mm_mul_ps(_mm_sub_ps(ends, starts),
                                _mm_setr_ps(headScale, headScale, tailScale, tailScale));
    __m128i first, step;
    const __m128i mip = _mm_cvtsi32_si128(g.mipLevel);
    if constexpr (kBpp == 8) {
        first = _mm_cvttps_epi32(a);
        step = _mm_cvttps_epi32(d);
    } else {
        // Floor: truncated, then one less where that went up.
        first = _mm_cvttps_epi32(a);
        first = _mm_add_epi32(first, _mm_castps_si128(_mm_cmplt_ps(a, _mm_cvtepi32_ps(first))));
        step = _mm_cvttps_epi32(d);
        step = _mm_add_epi32(step, _mm_castps_si128(_mm_cmplt_ps(d, _mm_cvtepi32_ps(step))));
    }
    first = _mm_add_epi32(_mm_sra_epi32(first, mip),
                          _mm_setr_epi32(g.uBias, g.vBias, g.uBias, g.vBias));
    step = _mm_sra_epi32(step, mip);

    alignas(16) uint32_t at[36];
    alignas(16) uint32_t rows[36];
    const tTexLevel t = levelOf(st);
    if (head > 0) texelOffsets<kLog2W>(t, _mm_unpacklo_epi64(first, step), (head + 3) >> 2, at);
    if (tail >= 2) {
        texelOffsets<kLog2W>(t, _mm_unpackhi_epi64(first, step), (tail + 3) >> 2, at + head);
    } else if (tail == 1) {
        // No divide: where the head stepped to, or the span's own start.
        const tPerspFixed h = rastPersp_Unpack(_mm_unpacklo_epi64(first, step));
        const tPerspFixed one = {rastFixed_AddSteps(h.u, head, h.du),
                                 rastFixed_AddSteps(h.v, head, h.dv), 0, 0};
        texelOffsets<kLog2W>(t, rastPersp_Pack(one), 1, at + head);
    }
    if constexpr (kGouraud) {
        const LightSteps each((uint32_t)s.lightStep);
        lightRows((uint32_t)s.light, each.ramp, each.step, (count + 3) >> 2, rows);
    }

    T* const out = firstPixel<kBpp>(st, s);
    const uint8_t* const texels = st.texels;
    const T* const tab =
        (const T*)(kBpp == 8 ? (const void*)st.lightRow : (const void*)st.colorRow16);
    auto pixel = [&](int32_t i) __attribute__((always_inline)) {
        const uint32_t texel = texels[at[i]];
        if constexpr (kGouraud)
            out[i] = tab[rows[i] + texel];
        else if constexpr (kBpp == 8 && kLight == RASTLIGHT_UNLIT)
            out[i] = (T)texel;
        else
            out[i] = tab[texel];
    };
    // A span without full runs has 31 pixels at most.
    pixelsDown<31>(count, pixel);
}

template <int kBpp, int kLight, int kLog2W>
[[gnu::always_inline]] inline void perspOne(const tSpan& s, const tSpanDrawState& st) {
    constexpr int kConv = kBpp == 8 ? RASTCONV_TRUNC : RASTCONV_FLOOR;
    const tPerspRuns runs = rastPersp_Split(s.x, s.count);
    if (runs.full == 0) {
        perspShort<kBpp, kLight, kLog2W>(s, st, runs);
        if (st.depth) {
            if (st.depthShift == 6)
                writeDepth<6>(s, st);
            else
                writeDepth<-1>(s, st);
        }
        return;
    }
    PerspDrawer<kBpp, kLight, kLog2W> out = {firstPixel<kBpp>(st, s),
                                             levelOf(st),
                                             kBpp == 8 ? (const void*)st.lightRow
                                                       : (const void*)st.colorRow16,
                                             (uint32_t)s.light,
                                             (uint32_t)s.lightStep,
                                             LightSteps((uint32_t)s.lightStep),
                                             LightSteps(2 * (uint32_t)s.lightStep)};
    rastPersp_Span<kConv>(s.x, s.count, s.invZ, s.uOverZ, s.vOverZ, stepsOf(st), out);
    if (st.depth) {
        if (st.depthShift == 6)
            writeDepth<6>(s, st);
        else
            writeDepth<-1>(s, st);
    }
}

template <int kBpp, int kLight, int kLog2W> void persp(const tSpan& s, const tSpanDrawState& st) {
    perspOne<kBpp, kLight, kLog2W>(s, st);
}

// A polygon's whole span list, the state held in a copy of its own that no
// pixel store can change, so that it is read once rather than again after
// every store.
template <int kBpp, int kLight, int kLog2W>
[[gnu::flatten]] void perspList(const tSpan* first, const tSpanDrawState& state) {
    const tSpanDrawState st = state;
    for (const tSpan* s = first; s; s = s->next) perspOne<kBpp, kLight, kLog2W>(*s, st);
}
#else
// The pixels of perspective runs. With kPairs (8-bit gouraud), a full run
// lights pixel pairs through eight rows taken every second pixel.
template <int kBpp, int kLight, int kLog2W, bool kPairs> struct OpaqueRuns {
    typedef rastTexel_Pixel<kBpp, kLight> Px;
    typename Px::Type* d;
    tTexLevel t;
    tTexLight lt;
    uint32_t light, lightStep;

    void run(int32_t n, int32_t u0, int32_t du, int32_t v0, int32_t dv, bool full) {
        typename Px::Type* const out = d;
        const tTexLevel tl = t;
        const tTexLight li = lt;
        uint32_t u = (uint32_t)u0, v = (uint32_t)v0, l = light;
        const uint32_t dl = lightStep;
        d = out + n;
        if constexpr (kPairs) {
            if (full) {
                const uint8_t* rows[8];
                for (int k = 0; k < 8; ++k)
                    rows[k] = li.lightRow + rastFixed_LightRow((int32_t)(l + 2u * k * dl)) * 256;
                for (int32_t i = 0; i < 16; ++i) {
                    out[i] = rows[i >> 1][rastTexel_Fetch<kLog2W>(tl, (int32_t)u, (int32_t)v)];
                    u += (uint32_t)du, v += (uint32_t)dv;
                }
                light = l + 16u * dl;
                return;
            }
        }
        for (int32_t i = 0; i < n; ++i) {
            out[i] = Px::of(li, rastTexel_Fetch<kLog2W>(tl, (int32_t)u, (int32_t)v), (int32_t)l);
            u += (uint32_t)du, v += (uint32_t)dv;
            if constexpr (kLight == RASTLIGHT_GOURAUD) l += dl;
        }
        light = l;
    }
};

template <int kBpp, int kLight, int kLog2W> void persp(const tSpan& s, const tSpanDrawState& st);
template <int kBpp, int kLight, int kLog2W>
void perspList(const tSpan* first, const tSpanDrawState& st) {
    for (const tSpan* s = first; s; s = s->next) persp<kBpp, kLight, kLog2W>(*s, st);
}
template <int kBpp, int kLight, int kLog2W> void persp(const tSpan& s, const tSpanDrawState& st) {
    constexpr bool kPairs = kBpp == 8 && kLight == RASTLIGHT_GOURAUD;
    OpaqueRuns<kBpp, kLight, kLog2W, kPairs> out = {firstPixel<kBpp>(st, s), levelOf(st),
                                                    lightOf(st), (uint32_t)s.light,
                                                    (uint32_t)s.lightStep};
    rastPersp_Span<kBpp == 8 ? RASTCONV_TRUNC : RASTCONV_FLOOR>(s.x, s.count, s.invZ, s.uOverZ,
                                                                s.vOverZ, stepsOf(st), out);
    if (st.depth) {
        if (st.depthShift == 6)
            writeDepth<6>(s, st);
        else
            writeDepth<-1>(s, st);
    }
}
#endif

template <int kBpp, int kLight> constexpr tSpanListFamily perspLists() {
    constexpr int kL = kBpp == 16 ? light16(kLight) : kLight;
    return {perspList<kBpp, kL, 0>, perspList<kBpp, kL, 3>, perspList<kBpp, kL, 4>,
            perspList<kBpp, kL, 5>, perspList<kBpp, kL, 6>, perspList<kBpp, kL, 7>,
            perspList<kBpp, kL, 8>};
}

// This build's list drawers of a target depth (8 or 16) and lighting; null
// for other targets.
constexpr tSpanListFamily kPerspLists[2][3] = {
    {perspLists<8, RASTLIGHT_UNLIT>(), perspLists<8, RASTLIGHT_FLAT>(),
     perspLists<8, RASTLIGHT_GOURAUD>()},
    {perspLists<16, RASTLIGHT_UNLIT>(), perspLists<16, RASTLIGHT_FLAT>(),
     perspLists<16, RASTLIGHT_GOURAUD>()}};

inline const tSpanListDrawer* perspListsOf(int32_t bpp, int32_t light) {
    if ((bpp != 8 && bpp != 16) || light < 0 || light > 2) return nullptr;
    return kPerspLists[bpp == 16][light].data();
}

} // namespace
