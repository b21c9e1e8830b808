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

#include "Raster/Common/rastFixed.h"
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

inline tPerspRuns rastPersp_Split(int32_t x, int32_t count) {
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

// Draws the span through out.run(n, u, du, v, dv, full) once per run: n
// pixels whose fixed coordinates start at (u, v) and step by (du, dv) in
// 16.16 texels of the mip level; `full` marks the runs of 16 between a head
// and a tail. The first pixel's 1/z, u/z and v/z are invZ, uz and vz. With
// kTailDivide a tail's step divides the difference by its steps instead of
// multiplying by the reciprocal.
template <int kConv, class Out, bool kTailDivide = false>
inline void rastPersp_Span(int32_t x, int32_t count, float invZ, float uz, float vz,
                           const tPerspSteps& g, Out& out) {
    const tPerspRuns runs = rastPersp_Split(x, count);
    const int32_t m = g.mipLevel;
    auto start = [m](float c, int32_t bias) {
        return rastFixed_Add(rastPersp_Fix<kConv>(c * 65536.0f) >> m, bias);
    };
    // A step over n pixels: the difference times 65536 / n, that factor
    // from the float reciprocal (a power of two times it, so exact).
    auto step = [m](float d, float scale) { return rastPersp_Fix<kConv>(d * scale) >> m; };

    float z = 1.0f / invZ;
    float u = uz * z, v = vz * z;
    int32_t fu = 0, fv = 0; // where the last run's stepping ended
    bool before = false;    // a run came before
    float W, U, V;          // 1/z, u/z, v/z at the end point of the next run
    if (runs.head > 0) {
        const float n = (float)runs.head;
        float we = n * g.zStep + invZ, ue = n * g.uzStep + uz, ve = n * g.vzStep + vz;
        float ze = 1.0f / we;
        float uEnd = ue * ze, vEnd = ve * ze;
        if (rastPersp_Begin(out, runs.head)) {
            const float scale = rastTables_aRecip[runs.head] * 65536.0f;
            int32_t su = start(u, g.uBias), sv = start(v, g.vBias);
            int32_t du = step(uEnd - u, scale), dv = step(vEnd - v, scale);
            out.run(runs.head, su, du, sv, dv, false);
            fu = rastFixed_AddSteps(su, runs.head, du);
            fv = rastFixed_AddSteps(sv, runs.head, dv);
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
            int32_t su = start(u, g.uBias), sv = start(v, g.vBias);
            int32_t du = step(uEnd - u, 4096.0f), dv = step(vEnd - v, 4096.0f);
            out.run(16, su, du, sv, dv, true);
            fu = rastFixed_AddSteps(su, 16, du);
            fv = rastFixed_AddSteps(sv, 16, dv);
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
        int32_t su = start(u, g.uBias), sv = start(v, g.vBias);
        int32_t du, dv;
        if constexpr (kTailDivide) {
            du = rastPersp_Fix<kConv>((uLast - u) / n * 65536.0f) >> m;
            dv = rastPersp_Fix<kConv>((vLast - v) / n * 65536.0f) >> m;
        } else {
            const float scale = rastTables_aRecip[k] * 65536.0f;
            du = step(uLast - u, scale), dv = step(vLast - v, scale);
        }
        out.run(runs.tail, su, du, sv, dv, false);
    } else if (runs.tail == 1) {
        // No divide: where the run before stepped to, or the span's own start.
        if (!rastPersp_Begin(out, 1)) return;
        if (!before) fu = start(u, g.uBias), fv = start(v, g.vBias);
        out.run(1, fu, 0, fv, 0, false);
    }
}
