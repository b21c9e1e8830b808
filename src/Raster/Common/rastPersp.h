// Perspective-correct texturing of one span, as every perspective family
// does it: the span is cut into runs on the screen's 16-column grid (a head
// run up to the next multiple of 16, full runs of 16, and a tail of 1 to 16
// pixels), u and v are computed exactly at each run's start and end point
// with one divide for 1/z, and stepped linearly in 16.16 inside the run.
//
// The families differ in how a float becomes a fixed coordinate (kConv:
// truncation, floor or nearest), in whether a tail's step divides by its
// length or multiplies by the reciprocal, and in what a run of pixels does
// with its texels (the Out policy: plain, lit, colour-keyed, depth-tested),
// never in where the runs fall or which coordinates they start from.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Raster/Common/rastFixed.h"
#include "Raster/Common/rastRound.h"
#include "Raster/rastTables.h"

// How a perspective family turns a float into a fixed coordinate or step.
enum tRastConv {
    RASTCONV_TRUNC = 0,   // toward zero
    RASTCONV_FLOOR = 1,   // toward minus infinity
    RASTCONV_NEAREST = 2, // ties to even
};

// The polygon's values a perspective span reads: x gradients of 1/z, u/z,
// v/z per pixel and per sixteen pixels, the mip level the coordinates are
// shifted down to, and the rounding biases added at every run start.
struct tPerspSteps {
    float zStep, uzStep, vzStep;
    float zStep16, uzStep16, vzStep16;
    int32_t mipLevel;
    int32_t uBias, vBias;
};

// How a span of `count` pixels from column x splits into runs.
struct tPerspRuns {
    int32_t head; // pixels up to the next multiple of 16; 0 when x is one
    int32_t full; // runs of 16 followed by more pixels
    int32_t tail; // 1 to 16 pixels, or 0 when the head covers the span
};

[[gnu::always_inline]] inline tPerspRuns rastPersp_Split(int32_t x, int32_t count) {
    tPerspRuns r = {0, 0, 0};
    int32_t a = x & 15;
    if (a) r.head = count < 16 - a ? count : 16 - a;
    int32_t rest = count - r.head;
    if (rest <= 0) return r;
    r.full = rest >> 4;
    r.tail = rest & 15;
    if (r.tail == 0) {
        r.tail = 16;
        --r.full;
    }
    return r;
}

template <int kConv> inline int32_t rastPersp_Fix(float x) {
    if constexpr (kConv == RASTCONV_FLOOR) return stdMath_FloorToInt(x);
    if constexpr (kConv == RASTCONV_NEAREST) return stdMath_RoundEvenToInt(x);
    return stdMath_TruncToInt(x);
}

// A run's fixed coordinates: its start (u, v) and its steps (du, dv); as
// the kernel carries them, [u, v, du, dv] in one vector where there is one.
struct tPerspFixed {
    int32_t u, v, du, dv;
};
#if defined(__SSE2__)
typedef __m128i tPerspRun;

inline tPerspFixed rastPersp_Unpack(tPerspRun c) {
    alignas(16) int32_t r[4];
    _mm_store_si128((__m128i*)r, c);
    return {r[0], r[1], r[2], r[3]};
}
inline tPerspRun rastPersp_Pack(const tPerspFixed& f) {
    return _mm_setr_epi32(f.u, f.v, f.du, f.dv);
}
#else
typedef tPerspFixed tPerspRun;

inline tPerspFixed rastPersp_Unpack(tPerspRun c) {
    return c;
}
inline tPerspRun rastPersp_Pack(const tPerspFixed& f) {
    return f;
}
#endif

// The start of a run at (u0, v0) and its steps towards (u1, v1) at `scale`
// (65536 / n): the products 65536 x u0, 65536 x v0, (u1 - u0) x scale,
// (v1 - v0) x scale converted by kConv, shifted right by the mip level, the
// biases added to the start. All four in one pass and without range checks:
// a coordinate beyond 32 bits converts to 0x80000000 (the masks keep any
// texel it picks inside the level).
template <int kConv>
inline tPerspRun rastPersp_Fixed(float u0, float v0, float u1, float v1, float scale,
                                 const tPerspSteps& g) {
#if defined(__SSE2__)
    const __m128 a = _mm_mul_ps(_mm_setr_ps(u0, v0, u1 - u0, v1 - v0),
                                _mm_setr_ps(65536.0f, 65536.0f, scale, scale));
    __m128i c;
    if constexpr (kConv == RASTCONV_FLOOR) {
        // Truncated, then one less where that went up (negative fractions).
        const __m128i t = _mm_cvttps_epi32(a);
        c = _mm_add_epi32(t, _mm_castps_si128(_mm_cmplt_ps(a, _mm_cvtepi32_ps(t))));
    } else if constexpr (kConv == RASTCONV_NEAREST) {
        c = _mm_cvtps_epi32(a);
    } else {
        c = _mm_cvttps_epi32(a);
    }
    c = _mm_sra_epi32(c, _mm_cvtsi32_si128(g.mipLevel));
    return _mm_add_epi32(c, _mm_setr_epi32(g.uBias, g.vBias, 0, 0));
#else
    const int32_t m = g.mipLevel;
    return {rastFixed_Add(rastPersp_Fix<kConv>(u0 * 65536.0f) >> m, g.uBias),
            rastFixed_Add(rastPersp_Fix<kConv>(v0 * 65536.0f) >> m, g.vBias),
            rastPersp_Fix<kConv>((u1 - u0) * scale) >> m,
            rastPersp_Fix<kConv>((v1 - v0) * scale) >> m};
#endif
}

// Whether a run needs its coordinates: an Out policy with a begin(n) settles
// the run's depth first and answers false when none of its pixels is
// visible; the kernel then makes no coordinates for it, and a one-pixel tail
// after it starts afresh rather than from the run's stepping.
template <class Out> inline bool rastPersp_Begin(Out& out, int32_t n) {
    if constexpr (requires { out.begin(n); })
        return out.begin(n);
    else
        return true;
}

// Draws the span through out.run(n, u, du, v, dv, full) once per run (or
// out.runFixed(n, run, full), the four in one tPerspRun): n pixels whose
// fixed coordinates start at (u, v) and step by (du, dv) in 16.16 texels of
// the mip level; `full` marks the runs of 16 between a head and a tail. The
// first pixel's 1/z, u/z and v/z are invZ, uz and vz. With kTailDivide a
// tail's step divides the difference by its steps instead of multiplying by
// the reciprocal. An Out policy with a converting() hears of the span's
// first conversion to a fixed coordinate before it is made (and may switch
// the rounding there: every float value live at that point is pinned to it).
template <int kConv, class Out, bool kTailDivide = false>
[[gnu::always_inline]] inline void rastPersp_Span(int32_t x, int32_t count, float invZ, float uz,
                                                  float vz, const tPerspSteps& g, Out& out) {
    const tPerspRuns runs = rastPersp_Split(x, count);
    bool converted = false;
    // The first conversion comes with the values live at it.
    auto settle = [&](auto&... live) __attribute__((always_inline)) {
        if constexpr (requires { out.converting(); }) {
            if (!converted) {
                rastRound_Before(live...);
                out.converting();
                rastRound_After(live...);
            }
        }
        converted = true;
    };
    // With a divisor, the steps divide the differences by it instead.
    auto fixed = [&](float u0, float v0, float u1, float v1, float scale, float divisor = 0.0f)
        __attribute__((always_inline)) {
        tPerspRun c = rastPersp_Fixed<kConv>(u0, v0, u1, v1, scale, g);
        if (divisor != 0.0f) {
            tPerspFixed f = rastPersp_Unpack(c);
            f.du = rastPersp_Fix<kConv>((u1 - u0) / divisor * 65536.0f) >> g.mipLevel;
            f.dv = rastPersp_Fix<kConv>((v1 - v0) / divisor * 65536.0f) >> g.mipLevel;
            c = rastPersp_Pack(f);
        }
        return c;
    };
    auto run = [&](int32_t n, tPerspRun c, bool full) __attribute__((always_inline)) {
        if constexpr (requires { out.runFixed(n, c, full); }) {
            out.runFixed(n, c, full);
        } else {
            const tPerspFixed f = rastPersp_Unpack(c);
            out.run(n, f.u, f.du, f.v, f.dv, full);
        }
    };

    float z = 1.0f / invZ;
    float u = uz * z, v = vz * z;
    tPerspRun last{};    // the last run drawn
    int32_t lastN = 0;   // and its pixels
    bool before = false; // a run came before
    float W, U, V;       // 1/z, u/z, v/z at the end point of the next run
    if (runs.head > 0) {
        const float n = (float)runs.head;
        float we = n * g.zStep + invZ, ue = n * g.uzStep + uz, ve = n * g.vzStep + vz;
        float ze = 1.0f / we;
        float uEnd = ue * ze, vEnd = ve * ze;
        if (rastPersp_Begin(out, runs.head)) {
            settle(u, v, uEnd, vEnd, we, ue, ve);
            // A step over n pixels: the difference times 65536 / n, that
            // factor from the float reciprocal (a power of two times it, so
            // exact).
            last = fixed(u, v, uEnd, vEnd, rastTables_aRecip[runs.head] * 65536.0f);
            run(runs.head, last, false);
            lastN = runs.head;
            before = true;
        }
        u = uEnd, v = vEnd;
        W = we + g.zStep16, U = ue + g.uzStep16, V = ve + g.vzStep16;
    } else {
        W = invZ + g.zStep16, U = uz + g.uzStep16, V = vz + g.vzStep16;
    }
    for (int32_t k = 0; k < runs.full; ++k) {
        float ze = 1.0f / W;
        float uEnd = U * ze, vEnd = V * ze;
        if (rastPersp_Begin(out, 16)) {
            settle(u, v, uEnd, vEnd, W, U, V);
            last = fixed(u, v, uEnd, vEnd, 4096.0f);
            run(16, last, true);
            lastN = 16;
            before = true;
        } else {
            before = false;
        }
        u = uEnd, v = vEnd;
        W += g.zStep16, U += g.uzStep16, V += g.vzStep16;
    }
    if (runs.tail >= 2) {
        // Interpolated to the tail's own last pixel.
        const int32_t k = runs.tail - 1;
        const float n = (float)k;
        float wl = (n * g.zStep - g.zStep16) + W;
        float ul = (n * g.uzStep - g.uzStep16) + U;
        float vl = (n * g.vzStep - g.vzStep16) + V;
        float zl = 1.0f / wl;
        float uLast = ul * zl, vLast = vl * zl;
        if (!rastPersp_Begin(out, runs.tail)) return;
        settle(u, v, uLast, vLast);
        run(runs.tail,
            fixed(u, v, uLast, vLast, rastTables_aRecip[k] * 65536.0f, kTailDivide ? n : 0.0f),
            false);
    } else if (runs.tail == 1) {
        // No divide: where the run before stepped to, or the span's own start.
        if (!rastPersp_Begin(out, 1)) return;
        tPerspFixed f;
        if (before) {
            f = rastPersp_Unpack(last);
            f.u = rastFixed_AddSteps(f.u, lastN, f.du);
            f.v = rastFixed_AddSteps(f.v, lastN, f.dv);
        } else {
            settle(u, v);
            f = rastPersp_Unpack(fixed(u, v, u, v, 0.0f));
        }
        f.du = f.dv = 0;
        run(1, rastPersp_Pack(f), false);
    }
}
