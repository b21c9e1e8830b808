// The one-polygon fillers' frame, which the direct and the z-buffered
// families share: the target and polygon they take, the edge walkers that
// split a convex polygon into a left and a right chain and step down them a
// line at a time, and the per-polygon preparation of colours and texture.
// The span routines are rastFillSpan.h.
//
// A line y belongs to an edge when ceil(upper y) <= y < ceil(lower y), a
// column x to a span when ceil16(left x) <= x * 65536 < ceil16(right x): a
// top-left rule, so that polygons sharing an edge draw none of its pixels
// twice and leave no gap. An edge that covers a single line stands at its
// upper vertex's x on it, unstepped: where such an edge is not shared, its
// polygon may reach a neighbour's pixels on that line.
//
// Polygons arrive clipped to a view that may reach a pixel and a half past
// the clip rectangle; the fillers refuse vertices beyond two pixels, skip
// the lines outside the rectangle and cut spans to it, the cut part keeping
// the whole span's steps. Nothing is allocated; the state is the module's
// and nothing here is re-entrant.
#pragma once

#include <cmath>
#include <cstdint>

#include "General/stdDisplay.h"
#include "Raster/Common/rastFixed.h"
#include "Raster/Common/rastGradient.h"
#include "Raster/Common/rastPersp.h"
#include "Raster/Common/rastTexel.h"
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"

// What a filler draws: untextured, affine or perspective-correct textured.
enum tFillGeom { FILLGEOM_SOLID = 0, FILLGEOM_AFFINE = 1, FILLGEOM_PERSP = 2 };

// Opaque, blended over the pixel through the translucency table, texel 0
// left out, or both; the bits of a filler slot's order.
enum tFillVariant {
    FILLVAR_OPAQUE = 0,
    FILLVAR_TRANS = 1,
    FILLVAR_KEY = 2,
    FILLVAR_KEYTRANS = 3,
};

// How a span meets the depth buffer: not at all (the direct fillers), one
// test and write a pixel (the generic z-buffered spans), the depth of a
// block of 16 pixels or a run settled before any texel (8-bit width
// members), or a pixel at a time from the last pixel back (16-bit width
// members, which store in that order only).
enum tFillDepth {
    FILLDEPTH_NONE = 0,
    FILLDEPTH_PIXEL = 1,
    FILLDEPTH_MASK = 2,
    FILLDEPTH_REVERSE = 3,
};

constexpr int32_t FILL_MAX_VERTICES = 32;
// How far outside the clip rectangle a vertex may lie.
constexpr float FILL_GUARD = 2.0f;
// The widest and tallest buffer drawn: the reciprocal tables' reach.
constexpr int32_t FILL_MAX_SIDE = 4096;

// One chain of the polygon on the current line.
struct tEdgeWalker {
    int32_t x, dx;  // 16.16 on the line, and per line
    int32_t height; // lines left on the current edge, this one included
    int32_t vertex; // where the current edge ends (before the first edge: where the walk starts)
    // 1/z (the z-buffered fillers, and perspective left walkers at the exact
    // crossing of the edge with the line), u/z and v/z (perspective left
    // walkers), and their steps per line.
    float invZ, invZStep;
    float uOverZ, uOverZStep;
    float vOverZ, vOverZStep;
    int32_t u, du, v, dv;  // affine: 16.16 texels of the full-size texture
    int32_t light, dlight; // gouraud: 16.16 colormap rows
    int32_t y;             // the line
};

struct tFillState;
typedef void (*tFillSpan)(const tFillState& st, const tEdgeWalker& left, const tEdgeWalker& right);
// Span routines by level width: the generic member, then the members for
// levels 8 to 256 texels wide (rastTexel_Member).
typedef tFillSpan tFillSpanFamily[RASTTEXEL_MEMBERS];

// The polygon being filled and its target, as its filler prepared them for
// the walkers and spans.
struct tFillState {
    // The current camera canvas's video buffer; the clip rectangle held to it.
    uint8_t* pixels;
    int32_t stride; // bytes
    int32_t bpp;
    int32_t clipX1, clipY1, clipX2, clipY2;
    // Its depth buffer (z-buffered fillers), 16-bit entries.
    uint8_t* depth;
    int32_t depthStride; // bytes
    int32_t depthShift;

    const tVector3* vertices;
    const tVector2* texVertices;
    const float* lights; // colormap rows per vertex (gouraud)
    int32_t count, top, bottom;
    int32_t leftDir, rightDir; // +1 or -1 through the vertex list
    float invZ[FILL_MAX_VERTICES];
    float uOverZ[FILL_MAX_VERTICES];
    float vOverZ[FILL_MAX_VERTICES];
    float invZDy, uOverZDy, vOverZDy; // the x gradients are in `steps`

    const tMaterialTexture* texture; // of the polygon's cel
    tTexLevel level;
    int32_t levelWidth;
    tPerspSteps steps;  // x gradients, mip level and biases
    int32_t zStepFixed; // d(1/z)/dx in 16.16, truncated: the perspective depth step

    // The index drawn by untextured fillers (16-bit translucent ones: the
    // source index of the blend).
    uint8_t color;
    const uint8_t* lightRow;    // flat: the face's row; gouraud: row 0
    const uint16_t* colorRow16; // unlit: row 63; flat: the face's row; gouraud: row 0
    const uint8_t* trans;       // the palette colormap's [s][d]
    const uint8_t* index16;     // 16-bit colour to palette index
    tFillSpan span;
};

// ---------------------------------------------------------------------------
// Target and polygon.

// The current camera canvas's video buffer as the target: 1 when it is 8 or
// 16 bits a pixel, no larger than FILL_MAX_SIDE, with a clip rectangle
// inside it; the depth buffer is left unset.
inline int rastFill_Target(tFillState* st) {
    st->pixels = nullptr;
    st->depth = nullptr;
    const tCamera* cam = gfxCamera_pCurCamera;
    const tCanvas* cv = cam ? cam->canvas : nullptr;
    const tVBuffer* vb = cv ? cv->vbuffer : nullptr;
    if (!vb || !vb->pixels) return 0;
    const tVBufferFormat& f = vb->format;
    const int32_t bpp = f.colorFormat.bpp;
    if ((bpp != 8 && bpp != 16) || f.width > FILL_MAX_SIDE || f.height > FILL_MAX_SIDE) return 0;
    int32_t x1 = cv->x1 < 0 ? 0 : cv->x1, y1 = cv->y1 < 0 ? 0 : cv->y1;
    int32_t x2 = cv->x2 >= f.width ? f.width - 1 : cv->x2;
    int32_t y2 = cv->y2 >= f.height ? f.height - 1 : cv->y2;
    if (x1 > x2 || y1 > y2 || f.strideBytes < (x2 + 1) * (bpp / 8)) return 0;
    st->pixels = vb->pixels;
    st->stride = f.strideBytes;
    st->bpp = bpp;
    st->clipX1 = x1, st->clipY1 = y1, st->clipX2 = x2, st->clipY2 = y2;
    return 1;
}

// The current canvas's depth buffer: 1 when it covers the clip rectangle and
// its shift is 0..16.
inline int rastFill_DepthTarget(tFillState* st) {
    st->depth = nullptr;
    const tCanvas* cv = gfxCamera_pCurCamera ? gfxCamera_pCurCamera->canvas : nullptr;
    const tVBuffer* zb = cv ? cv->zbuffer : nullptr;
    if (!st->pixels || !zb || !zb->pixels || zb->format.width <= st->clipX2 ||
        zb->format.height <= st->clipY2 || zb->format.strideBytes < (st->clipX2 + 1) * 2 ||
        cv->depthShift < 0 || cv->depthShift > 16)
        return 0;
    st->depth = zb->pixels;
    st->depthStride = zb->format.strideBytes;
    st->depthShift = cv->depthShift;
    return 1;
}

// Takes the polygon's arrays, count, top and bottom vertex and walking
// directions: 1, or 0 when they cannot be walked safely: no vertices, fewer
// than 1 or more than 32, a top or bottom index outside them, a vertex not
// finite or more than FILL_GUARD pixels outside the clip rectangle, with
// kReadsZ one not in front of the eye; textured polygons without texture
// vertices and gouraud ones without lights.
template <bool kReadsZ>
inline int rastFill_TakePolygon(tFillState* st, const tDrawPoly* p, bool textured, bool gouraud) {
    const uint32_t n = p->numVertices;
    if (!p->vertices || n < 1 || n > (uint32_t)FILL_MAX_VERTICES || p->topVertex >= n ||
        p->bottomVertex >= n || (textured && !p->texVertices) || (gouraud && !p->intensities))
        return 0;
    const float minX = (float)st->clipX1 - FILL_GUARD, maxX = (float)(st->clipX2 + 1) + FILL_GUARD;
    const float minY = (float)st->clipY1 - FILL_GUARD, maxY = (float)(st->clipY2 + 1) + FILL_GUARD;
    for (uint32_t i = 0; i < n; ++i) {
        const tVector3& v = p->vertices[i];
        // Comparisons that NaN fails.
        if (!(v.x >= minX && v.x <= maxX && v.y >= minY && v.y <= maxY)) return 0;
        if (kReadsZ && !(v.z > 0.0f && std::isfinite(v.z))) return 0;
    }
    st->vertices = p->vertices;
    st->texVertices = p->texVertices;
    st->lights = p->intensities;
    st->count = (int32_t)n;
    st->top = (int32_t)p->topVertex;
    st->bottom = (int32_t)p->bottomVertex;
    st->leftDir = p->winding ? -1 : 1;
    st->rightDir = -st->leftDir;
    return 1;
}

// 1/z of every vertex.
inline void rastFill_InvZ(tFillState* st) {
    for (int32_t i = 0; i < st->count; ++i) st->invZ[i] = 1.0f / st->vertices[i].z;
}

// ---------------------------------------------------------------------------
// Colours.

// The tables a filler reads, from the polygon's colormap (light, 16-bit
// colour and index tables) and the palette colormap (translucency), for its
// target: 1, or 0 when one it needs is missing. Untextured fillers draw the
// cel's index c: 8-bit translucent ones blend it (lit first) over the pixel,
// 16-bit translucent ones blend the index of its 16-bit colour, I[H63[c]]
// (flat: I[H[r][c]]), and show the blend at full light (gouraud: through
// the pixel's row).
template <int kGeom, int kLight, int kVariant>
inline int rastFill_Colours(tFillState* st, const tDrawPoly* p, const tMaterialCel* cel,
                            float light) {
    constexpr bool kTrans = (kVariant & FILLVAR_TRANS) != 0;
    const tColormap* cm = p->colormap;
    const int32_t row = kLight == RASTLIGHT_FLAT ? rastFixed_FlatRow(light) : 0;
    st->color = gfxMaterial_GetCelColor(cel);
    st->trans = nullptr;
    st->index16 = nullptr;
    if (kTrans) {
        const tColormap* pal = gfxColormap_pPalColormap;
        if (!pal || !pal->transTable) return 0;
        st->trans = pal->transTable;
    }
    if (st->bpp == 8) {
        if (kLight != RASTLIGHT_UNLIT) {
            if (!cm || !cm->lightTable) return 0;
            st->lightRow = cm->lightTable + row * 256;
        }
        return 1;
    }
    if (!cm || !cm->colorTable16 || (kTrans && !cm->indexTable16)) return 0;
    const uint16_t* h = cm->colorTable16;
    st->index16 = cm->indexTable16;
    st->colorRow16 = h + (kLight == RASTLIGHT_UNLIT ? 63 : row) * 256;
    if (kGeom == FILLGEOM_SOLID && kTrans) {
        const uint16_t* lit = h + (kLight == RASTLIGHT_FLAT ? row : 63) * 256;
        st->color = cm->indexTable16[lit[st->color]];
        if (kLight != RASTLIGHT_GOURAUD) st->colorRow16 = h + 63 * 256;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Texture.

// The gradient setup of the polygon's texture for its mip distance (with or
// without the near-column rule) and the level it picks: 1/z, u/z, v/z per vertex and the plane
// gradients for perspective fillers (kInvZ: 1/z for affine ones too), the mip level, the biases.
// The texture must be rastTexel_Drawable.
template <bool kPersp, bool kNearColumn, bool kInvZ>
inline void rastFill_SetupTexture(tFillState* st, float distance) {
    const tMaterialTexture* tex = st->texture;
    const tGradientIn in = {st->vertices,
                            st->texVertices,
                            st->count,
                            st->top,
                            st->bottom,
                            distance,
                            (int32_t)tex->numLevels - 1};
    tGradientOut g;
    tPerspSteps& s = st->steps;
    if constexpr (kPersp) {
        rastGradient_Persp<kNearColumn>(in, st->invZ, st->uOverZ, st->vOverZ, &g);
        s.zStep = g.invZDx, s.uzStep = g.uOverZDx, s.vzStep = g.vOverZDx;
        s.zStep16 = 16.0f * g.invZDx, s.uzStep16 = 16.0f * g.uOverZDx;
        s.vzStep16 = 16.0f * g.vOverZDx;
        st->invZDy = g.invZDy, st->uOverZDy = g.uOverZDy, st->vOverZDy = g.vOverZDy;
        st->zStepFixed = g.invZDxFixed;
    } else {
        if (kInvZ) rastFill_InvZ(st);
        rastGradient_Affine<kNearColumn>(in, &g);
    }
    const int32_t m = g.mipLevel;
    s.mipLevel = m;
    s.uBias = g.uBias;
    s.vBias = g.vBias;
    const tVBuffer* level = tex->levels[m];
    st->level.texels = level->pixels;
    st->level.widthShift = (int32_t)tex->widthShift - m;
    st->level.uMask = (tex->uMask >> m) << 16;
    st->level.vMask = (tex->vMask >> m) << st->level.widthShift;
    st->levelWidth = 1 << st->level.widthShift;
}

// ---------------------------------------------------------------------------
// Edge walkers.

// What a walker carries down its chain besides x.
enum {
    WALK_DIVIDE =
        0x1,         // the x slope divides by the edge's height (else multiplies by its reciprocal)
    WALK_INVZ = 0x2, // 1/z between the edge's vertices
    WALK_PLANES = 0x4, // 1/z, u/z, v/z from the plane gradients (perspective left walkers)
    WALK_TEX = 0x8,    // u and v between the edge's vertices
    WALK_LIGHT = 0x10, // the light between the edge's vertices
};

// Moves the walker onto its next edge that covers a line: 0, or 1 when its
// chain has reached the bottom vertex. An edge of one line takes its upper
// vertex's x, u, v, light and 1/z unstepped (perspective planes move down
// to the line along y only); a longer one starts at the first line's centre.
template <int kFlags>
inline int rastFill_Advance(tEdgeWalker* w, const tFillState& st, int32_t dir) {
    const tVector3* p = st.vertices;
    int32_t a = w->vertex;
    // A chain reaches the bottom within count steps.
    for (int32_t k = 0; k < st.count; ++k) {
        if (a == st.bottom) return 1;
        int32_t c = a + dir;
        if (c < 0)
            c = st.count - 1;
        else if (c >= st.count)
            c = 0;
        const int32_t yTop = stdMath_CeilToInt(p[a].y);
        const int32_t h = stdMath_CeilToInt(p[c].y) - yTop;
        if (h <= 0) {
            a = c;
            continue;
        }
        w->vertex = c;
        w->y = yTop;
        w->height = h;
        const float pre = (float)yTop - p[a].y;
        float xe = p[a].x; // the exact x on the first line
        if (h == 1) {
            w->x = rastFixed_FromFloat(p[a].x);
            if constexpr ((kFlags & WALK_TEX) != 0) {
                w->u = rastFixed_FromFloat(st.texVertices[a].x);
                w->v = rastFixed_FromFloat(st.texVertices[a].y);
            }
            if constexpr ((kFlags & WALK_LIGHT) != 0) w->light = rastFixed_FromFloat(st.lights[a]);
            if constexpr ((kFlags & WALK_INVZ) != 0) w->invZ = st.invZ[a];
        } else {
            const float r = 1.0f / (p[c].y - p[a].y);
            const float slope = (kFlags & WALK_DIVIDE) ? (p[c].x - p[a].x) / (p[c].y - p[a].y)
                                                       : (p[c].x - p[a].x) * r;
            xe = slope * pre + p[a].x;
            w->dx = rastFixed_FromFloat(slope);
            w->x = rastFixed_FromFloat(xe);
            auto attr = [r, pre](float upper, float lower, int32_t* start, int32_t* step) {
                float s = (lower - upper) * r;
                *step = rastFixed_FromFloat(s);
                *start = rastFixed_FromFloat(s * pre + upper);
            };
            if constexpr ((kFlags & WALK_TEX) != 0) {
                const tVector2* t = st.texVertices;
                attr(t[a].x, t[c].x, &w->u, &w->du);
                attr(t[a].y, t[c].y, &w->v, &w->dv);
            }
            if constexpr ((kFlags & WALK_LIGHT) != 0)
                attr(st.lights[a], st.lights[c], &w->light, &w->dlight);
            if constexpr ((kFlags & WALK_INVZ) != 0) {
                w->invZStep = (st.invZ[c] - st.invZ[a]) * r;
                w->invZ = pre * w->invZStep + st.invZ[a];
            }
            if constexpr ((kFlags & WALK_PLANES) != 0) {
                const tPerspSteps& g = st.steps;
                w->invZStep = slope * g.zStep + st.invZDy;
                w->uOverZStep = slope * g.uzStep + st.uOverZDy;
                w->vOverZStep = slope * g.vzStep + st.vOverZDy;
            }
        }
        if constexpr ((kFlags & WALK_PLANES) != 0) {
            const tPerspSteps& g = st.steps;
            const float dx = xe - p[a].x;
            w->invZ = st.invZ[a] + dx * g.zStep + pre * st.invZDy;
            w->uOverZ = st.uOverZ[a] + dx * g.uzStep + pre * st.uOverZDy;
            w->vOverZ = st.vOverZ[a] + dx * g.vzStep + pre * st.vOverZDy;
        }
        return 0;
    }
    return 1;
}

// One line down the current edge.
template <int kFlags> inline void rastFill_Step(tEdgeWalker* w) {
    w->x = rastFixed_Add(w->x, w->dx);
    if constexpr ((kFlags & (WALK_INVZ | WALK_PLANES)) != 0) w->invZ += w->invZStep;
    if constexpr ((kFlags & WALK_PLANES) != 0) {
        w->uOverZ += w->uOverZStep;
        w->vOverZ += w->vOverZStep;
    }
    if constexpr ((kFlags & WALK_TEX) != 0) {
        w->u = rastFixed_Add(w->u, w->du);
        w->v = rastFixed_Add(w->v, w->dv);
    }
    if constexpr ((kFlags & WALK_LIGHT) != 0) w->light = rastFixed_Add(w->light, w->dlight);
    ++w->y;
}

// The walker pairs of the fillers by name, with the geometry and lighting
// whose edges they carry.
#define RASTFILL_WALKERS(X)                                                                        \
    X(Solid, FILLGEOM_SOLID, RASTLIGHT_UNLIT)                                                      \
    X(SolidFlat, FILLGEOM_SOLID, RASTLIGHT_FLAT)                                                   \
    X(SolidGouraud, FILLGEOM_SOLID, RASTLIGHT_GOURAUD)                                             \
    X(Affine, FILLGEOM_AFFINE, RASTLIGHT_UNLIT)                                                    \
    X(AffineFlat, FILLGEOM_AFFINE, RASTLIGHT_FLAT)                                                 \
    X(AffineGouraud, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD)                                           \
    X(Persp, FILLGEOM_PERSP, RASTLIGHT_UNLIT)                                                      \
    X(PerspGouraud, FILLGEOM_PERSP, RASTLIGHT_GOURAUD)

// The scan-line loop: both walkers from the top vertex, then per line the
// span between them, the left walker and the right walker stepped or moved
// onto their next edges, until either chain ends. Lines below the clip
// rectangle end the polygon.
template <int kLeft, int kRight> inline void rastFill_Walk(const tFillState& st, tFillSpan span) {
    tEdgeWalker left = {}, right = {};
    left.vertex = right.vertex = st.top;
    if (rastFill_Advance<kLeft>(&left, st, st.leftDir)) return;
    if (rastFill_Advance<kRight>(&right, st, st.rightDir)) return;
    for (;;) {
        if (left.y > st.clipY2) return;
        span(st, left, right);
        if (--left.height == 0) {
            if (rastFill_Advance<kLeft>(&left, st, st.leftDir)) return;
        } else {
            rastFill_Step<kLeft>(&left);
        }
        if (--right.height == 0) {
            if (rastFill_Advance<kRight>(&right, st, st.rightDir)) return;
        } else {
            rastFill_Step<kRight>(&right);
        }
    }
}

// ---------------------------------------------------------------------------
// Points and outlines: no depth test and no depth written, on either family.

// A vertex's pixel: its coordinates rounded down, held to the clip
// rectangle (a view edge half a pixel outside it floors to the row or
// column before it).
inline void rastFill_PointPixel(const tFillState& st, const tVector3& v, int32_t* x, int32_t* y) {
    int32_t px = stdMath_FloorToInt(v.x), py = stdMath_FloorToInt(v.y);
    *x = px < st.clipX1 ? st.clipX1 : px > st.clipX2 ? st.clipX2 : px;
    *y = py < st.clipY1 ? st.clipY1 : py > st.clipY2 ? st.clipY2 : py;
}

// The target and colour of points and outlines: the cel's index, on 16-bit
// targets its colour at full light. 0 when there is nothing to draw.
inline int rastFill_PointSetup(tFillState* st, const tDrawPoly* p, const tMaterialCel* cel,
                               uint32_t* color) {
    if (!p || !cel || !rastFill_Target(st) || !rastFill_TakePolygon<false>(st, p, false, false))
        return 0;
    const uint8_t c = gfxMaterial_GetCelColor(cel);
    if (st->bpp == 8) {
        *color = c;
        return 1;
    }
    if (!p->colormap || !p->colormap->colorTable16) return 0;
    *color = p->colormap->colorTable16[63 * 256 + c];
    return 1;
}

// One pixel per vertex, in vertex order.
inline void rastFill_Points(tFillState* st, const tDrawPoly* p, const tMaterialCel* cel) {
    uint32_t color;
    if (!rastFill_PointSetup(st, p, cel, &color)) return;
    for (int32_t i = 0; i < st->count; ++i) {
        int32_t x, y;
        rastFill_PointPixel(*st, st->vertices[i], &x, &y);
        if (st->bpp == 8)
            st->pixels[(int64_t)y * st->stride + x] = (uint8_t)color;
        else
            ((uint16_t*)st->pixels)[(int64_t)y * (st->stride >> 1) + x] = (uint16_t)color;
    }
}

// The closed outline: a line from each vertex to the next and from the last
// to the first (one vertex: a line to itself), each end a point's pixel;
// drawn through `line` (the canvas line primitive) with every pixel set.
typedef void (*tFillLineFunc)(const tCanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              uint32_t color, uint32_t pattern);
inline void rastFill_Wire(tFillState* st, const tDrawPoly* p, const tMaterialCel* cel,
                          tFillLineFunc line) {
    uint32_t color;
    if (!rastFill_PointSetup(st, p, cel, &color)) return;
    const tCanvas* canvas = gfxCamera_pCurCamera->canvas;
    for (int32_t i = 0; i < st->count; ++i) {
        int32_t x1, y1, x2, y2;
        rastFill_PointPixel(*st, st->vertices[i], &x1, &y1);
        rastFill_PointPixel(*st, st->vertices[i + 1 == st->count ? 0 : i + 1], &x2, &y2);
        line(canvas, x1, y1, x2, y2, color, 0xFFFFFFFFu);
    }
}

// ---------------------------------------------------------------------------
// The filler frame.

// What a walker carries for a family (kDepth: the z-buffered one), geometry
// and lighting: direct unlit and flat untextured edges and unlit and flat
// perspective ones divide for their x slope, the others multiply by the
// height's reciprocal; the z-buffered untextured and affine walkers carry
// 1/z between their vertices; perspective left walkers carry the planes,
// right ones x (and the light) alone.
template <bool kDepth, int kGeom, int kLight> constexpr int rastFill_LeftWalk() {
    const bool gouraud = kLight == RASTLIGHT_GOURAUD;
    const int light = gouraud ? WALK_LIGHT : 0;
    if (kGeom == FILLGEOM_SOLID) return kDepth ? light | WALK_INVZ : gouraud ? light : WALK_DIVIDE;
    if (kGeom == FILLGEOM_AFFINE) return light | WALK_TEX | (kDepth ? WALK_INVZ : 0);
    return light | WALK_PLANES | (gouraud ? 0 : WALK_DIVIDE);
}

// Moves a walker of a family, geometry and lighting onto its next edge on
// the left or the right chain: rastFill_Advance with what its side carries.
template <bool kDepth, int kGeom, int kLight, bool kLeftSide>
inline int rastFill_WalkNext(tEdgeWalker* w, const tFillState& st) {
    constexpr int kLeft = rastFill_LeftWalk<kDepth, kGeom, kLight>();
    if constexpr (kLeftSide)
        return rastFill_Advance<kLeft>(w, st, st.leftDir);
    else
        return rastFill_Advance<kLeft & ~WALK_PLANES>(w, st, st.rightDir);
}

// One polygon through a filler of geometry, lighting and variant: the target
// (with kDepth its depth buffer, through depthTarget), the polygon, its cel
// and texture, its colours, the texture setup (the z-buffered family
// without the near-column rule, with 1/z), the span routine choose(st)
// picks, then the walk. Nothing is drawn when any of them is missing.
template <bool kDepth, int kGeom, int kLight, int kVariant, class Choose>
inline void rastFill_Polygon(tFillState* st, tDrawPoly* poly, tMaterialCel* cel, float light,
                             int (*depthTarget)(tFillState*), Choose choose) {
    constexpr bool kTextured = kGeom != FILLGEOM_SOLID;
    if (!poly || !cel || !rastFill_Target(st) || (kDepth && !depthTarget(st))) return;
    if (!rastFill_TakePolygon < kDepth ||
        kGeom == FILLGEOM_PERSP > (st, poly, kTextured, kLight == RASTLIGHT_GOURAUD))
        return;
    const tMaterialTexture* tex = cel->texture;
    if (kTextured && !rastTexel_Drawable(tex)) return;
    if (!rastFill_Colours<kGeom, kLight, kVariant>(st, poly, cel, light)) return;
    st->texture = tex;
    if constexpr (kTextured)
        rastFill_SetupTexture<kGeom == FILLGEOM_PERSP, !kDepth, kDepth>(st, poly->minDepth);
    else if constexpr (kDepth)
        rastFill_InvZ(st);
    st->span = choose(*st);
    constexpr int kLeft = rastFill_LeftWalk<kDepth, kGeom, kLight>();
    rastFill_Walk<kLeft, kLeft & ~WALK_PLANES>(*st, st->span);
}

// The fillers of a family, by name, geometry, lighting and variant, in the
// order of tFillerSlot after the points and the outline.
#define RASTFILL_FILLERS(X)                                                                        \
    X(FillSolid, FILLGEOM_SOLID, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)                                  \
    X(FillSolidTrans, FILLGEOM_SOLID, RASTLIGHT_UNLIT, FILLVAR_TRANS)                              \
    X(FillSolidFlat, FILLGEOM_SOLID, RASTLIGHT_FLAT, FILLVAR_OPAQUE)                               \
    X(FillSolidFlatTrans, FILLGEOM_SOLID, RASTLIGHT_FLAT, FILLVAR_TRANS)                           \
    X(FillSolidGouraud, FILLGEOM_SOLID, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)                         \
    X(FillSolidGouraudTrans, FILLGEOM_SOLID, RASTLIGHT_GOURAUD, FILLVAR_TRANS)                     \
    X(FillAffine, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)                                \
    X(FillAffineTrans, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_TRANS)                            \
    X(FillAffineKey, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_KEY)                                \
    X(FillAffineKeyTrans, FILLGEOM_AFFINE, RASTLIGHT_UNLIT, FILLVAR_KEYTRANS)                      \
    X(FillAffineFlat, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_OPAQUE)                             \
    X(FillAffineFlatTrans, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_TRANS)                         \
    X(FillAffineFlatKey, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_KEY)                             \
    X(FillAffineFlatKeyTrans, FILLGEOM_AFFINE, RASTLIGHT_FLAT, FILLVAR_KEYTRANS)                   \
    X(FillAffineGouraud, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)                       \
    X(FillAffineGouraudTrans, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_TRANS)                   \
    X(FillAffineGouraudKey, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_KEY)                       \
    X(FillAffineGouraudKeyTrans, FILLGEOM_AFFINE, RASTLIGHT_GOURAUD, FILLVAR_KEYTRANS)             \
    X(FillPersp, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)                                  \
    X(FillPerspTrans, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_TRANS)                              \
    X(FillPerspKey, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_KEY)                                  \
    X(FillPerspKeyTrans, FILLGEOM_PERSP, RASTLIGHT_UNLIT, FILLVAR_KEYTRANS)                        \
    X(FillPerspFlat, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_OPAQUE)                               \
    X(FillPerspFlatTrans, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_TRANS)                           \
    X(FillPerspFlatKey, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_KEY)                               \
    X(FillPerspFlatKeyTrans, FILLGEOM_PERSP, RASTLIGHT_FLAT, FILLVAR_KEYTRANS)                     \
    X(FillPerspGouraud, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)                         \
    X(FillPerspGouraudTrans, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_TRANS)                     \
    X(FillPerspGouraudKey, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_KEY)                         \
    X(FillPerspGouraudKeyTrans, FILLGEOM_PERSP, RASTLIGHT_GOURAUD, FILLVAR_KEYTRANS)
