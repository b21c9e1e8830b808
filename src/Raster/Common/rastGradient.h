// The texture gradient and mip-level setup every textured family runs once
// per polygon: three well-spaced vertices, the screen-space gradients from
// them, the mip level from the polygon's nearest depth, and the rounding
// biases the samplers add to u and v. The affine form keeps only the mip
// level and the biases (its polygons take their steps from the edges); the
// perspective form keeps 1/z, u/z, v/z per vertex and their six plane
// gradients.
#pragma once

#include <cmath>
#include <cstdint>

#include "General/stdMath.h"
#include "Render/gfxCamera.h"
#include "Render/gfxRender.h"
#include "Render/gfxVector.h"

struct tGradientIn {
    const tVector3* vertices; // canvas x, y and depth
    const tVector2* texVertices;
    int32_t count;
    int32_t top, bottom; // first vertex of the smallest and of the largest y
    float minDepth;      // the nearest vertex depth
    int32_t highest;     // the texture's level count - 1
};

struct tGradientOut {
    int32_t a, b, c; // the gradient vertices
    int32_t mipLevel;
    int32_t uBias, vBias;
    // Perspective only.
    float invZDx, invZDy, uOverZDx, uOverZDy, vOverZDx, vOverZDy;
    int32_t invZDxFixed; // truncated toward zero
};

// The three gradient vertices. A triangle takes 0, 1, 2. Otherwise A is the
// top and B the bottom vertex, and C the vertex farthest in x from their
// midpoint on the side walked from A towards B; the side is the one away
// from A's neighbour N unless N lies clearly off the line from A to B (at
// least a whole row), or, with kNearColumn, N lies within a column of both.
// A vertical line from A to B divides by zero: infinity walks forward, NaN
// backward, as the float comparison falls.
template <bool kNearColumn>
inline void rastGradient_Pick(const tGradientIn& in, tGradientOut* out) {
    const int32_t n = in.count;
    const tVector3* p = in.vertices;
    if (n == 3) {
        out->a = 0, out->b = 1, out->c = 2;
        return;
    }
    const int32_t a = in.top, b = in.bottom;
    auto next = [n](int32_t i) { return i + 1 == n ? 0 : i + 1; };
    auto prev = [n](int32_t i) { return i == 0 ? n - 1 : i - 1; };
    int32_t dir;
    int32_t c = -1;
    if (next(a) == b) {
        dir = -1;
    } else if (prev(a) == b) {
        dir = 1;
    } else {
        int32_t nb = next(a);
        c = nb;
        if (kNearColumn && stdMath_TruncToInt(std::fabs(p[nb].x - p[b].x)) <= 1 &&
            stdMath_TruncToInt(std::fabs(p[nb].x - p[a].x)) <= 1) {
            dir = -1;
        } else {
            float lineY = p[a].y + (p[nb].x - p[a].x) * (p[b].y - p[a].y) / (p[b].x - p[a].x);
            dir = std::fabs(p[nb].y - lineY) >= 1.0f ? 1 : -1;
        }
    }
    const float mid = (p[a].x + p[b].x) * 0.5f;
    float best = 0.0f;
    for (int32_t i = dir > 0 ? next(a) : prev(a); i != b; i = dir > 0 ? next(i) : prev(i)) {
        float d = std::fabs(p[i].x - mid);
        if (d > best) {
            best = d;
            c = i;
        }
        if (c < 0) c = i; // every vertex on the midpoint: the first walked
    }
    out->a = a, out->b = b, out->c = c < 0 ? (dir > 0 ? next(a) : prev(a)) : c;
}

// The x and y gradients of a quantity from its values at A, B and C: zero
// when the three vertices are collinear on the screen.
struct tGradientPlane {
    float xA, yA, xB, yB, k;

    tGradientPlane(const tVector3* p, int32_t a, int32_t b, int32_t c) {
        xA = p[a].x - p[c].x, yA = p[a].y - p[c].y;
        xB = p[b].x - p[c].x, yB = p[b].y - p[c].y;
        k = 1.0f / (yA * xB - yB * xA);
        if (!std::isfinite(k)) k = 0.0f;
    }
    void of(float qa, float qb, float qc, float* dx, float* dy) const {
        float QA = qa - qc, QB = qb - qc;
        *dx = (QB * yA - QA * yB) * k;
        *dy = (QB * xA - QA * xB) * -k;
    }
};

// The mip level for the distance: D1 to D3 of the render options; with two
// levels the switch is at D2. A texture of more levels than four takes the
// last of four.
inline int32_t rastGradient_MipLevel(float minDepth, int32_t highest) {
    if (highest <= 0) return 0;
    if (highest > 3) return 3;
    const float* D = gfxRender_options.mipDistances;
    float d = gfxCamera_GetMipScale() * minDepth;
    if (highest == 1) return d > D[1] ? 1 : 0;
    if (d <= D[0]) return 0;
    if (d <= D[1]) return 1;
    if (highest == 2 || d <= D[2]) return 2;
    return 3;
}

// A half texel, or a half texel less one 16.16 unit when the coordinate
// falls to the right (or, flat along x, upward).
inline int32_t rastGradient_Bias(float dx, float dy) {
    return dx > 0.0f || (dx == 0.0f && dy >= 0.0f) ? 32768 : 32767;
}

template <bool kNearColumn>
inline void rastGradient_Affine(const tGradientIn& in, tGradientOut* out) {
    rastGradient_Pick<kNearColumn>(in, out);
    tGradientPlane g(in.vertices, out->a, out->b, out->c);
    const tVector2* t = in.texVertices;
    float dudx, dudy, dvdx, dvdy;
    g.of(t[out->a].x, t[out->b].x, t[out->c].x, &dudx, &dudy);
    g.of(t[out->a].y, t[out->b].y, t[out->c].y, &dvdx, &dvdy);
    out->mipLevel = rastGradient_MipLevel(in.minDepth, in.highest);
    out->uBias = rastGradient_Bias(dudx, dudy);
    out->vBias = rastGradient_Bias(dvdx, dvdy);
}

// Also fills 1/z, u/z and v/z of every vertex.
template <bool kNearColumn>
inline void rastGradient_Persp(const tGradientIn& in, float* invZ, float* uOverZ, float* vOverZ,
                               tGradientOut* out) {
    for (int32_t i = 0; i < in.count; ++i) {
        invZ[i] = 1.0f / in.vertices[i].z;
        uOverZ[i] = in.texVertices[i].x * invZ[i];
        vOverZ[i] = in.texVertices[i].y * invZ[i];
    }
    rastGradient_Pick<kNearColumn>(in, out);
    const int32_t a = out->a, b = out->b, c = out->c;
    tGradientPlane g(in.vertices, a, b, c);
    g.of(invZ[a], invZ[b], invZ[c], &out->invZDx, &out->invZDy);
    g.of(uOverZ[a], uOverZ[b], uOverZ[c], &out->uOverZDx, &out->uOverZDy);
    g.of(vOverZ[a], vOverZ[b], vOverZ[c], &out->vOverZDx, &out->vOverZDy);
    out->invZDxFixed = stdMath_TruncToInt(out->invZDx * 65536.0f);
    out->mipLevel = rastGradient_MipLevel(in.minDepth, in.highest);
    // The signs of du/dx and du/dy at A, from their numerators.
    float ux = invZ[a] * out->uOverZDx - uOverZ[a] * out->invZDx;
    float uy = invZ[a] * out->uOverZDy - uOverZ[a] * out->invZDy;
    float vx = invZ[a] * out->vOverZDx - vOverZ[a] * out->invZDx;
    float vy = invZ[a] * out->vOverZDy - vOverZ[a] * out->invZDy;
    out->uBias = rastGradient_Bias(ux, uy);
    out->vBias = rastGradient_Bias(vx, vy);
}
