// The span buffer: hidden-surface removal for the world pass of the software
// renderer.
//
// A flush takes every polygon the draw list queued, turns them into edges
// bucketed by scan line, and walks the canvas line by line keeping the edges
// that cross the line sorted by x. At every crossing it decides which
// polygon is in front from 1/z along the line and the order key, and records
// for each polygon the runs of pixels (spans) in which it is the front one.
// Spans of different polygons never overlap, so each visible pixel is drawn
// once and no depth test is needed; the opaque kinds then write the depth of
// what they drew, which the z-buffered fillers later test things against.
//
// Each polygon is set up as one kind (wireframe, solid, affine or
// perspective textured, by lighting and colour key) that brings its edge
// setup, edge steppers and span-list emitter as function pointers. The
// emitters copy the polygon's values into one drawing state and hand each
// span with it to a span routine (rastSpanBufferSpans).
//
// Everything lives for one flush in fixed pools; nothing is allocated while
// drawing, and nothing here is re-entrant.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Render/gfxDrawList.h"

struct tMaterialCel;
struct tSpan;
struct tSpanDrawState;
struct tSpanEdge;
struct tSpanPoly;

constexpr int32_t RASTSPAN_MAX_POLYS = 1024;
// Room for every edge of 1024 polygons of 32 vertices.
constexpr int32_t RASTSPAN_MAX_EDGES = 32768;
constexpr int32_t RASTSPAN_MAX_SPANS = 2048;
constexpr int32_t RASTSPAN_MAX_VERTICES = 32;
// The largest canvas side the buckets and the reciprocal tables serve.
constexpr int32_t RASTSPAN_MAX_SIDE = 4096;
// How far outside the clip rectangle a vertex may lie: filled polygons are
// clipped to a view widened by a pixel and a half. Farther is refused.
constexpr float RASTSPAN_GUARD = 2.0f;

typedef int (*tSpanEdgeSetup)(tSpanEdge* edge, tSpanPoly* poly, int32_t a, int32_t b);
typedef void (*tSpanEmit)(tSpanPoly* poly);
typedef void (*tSpanDrawer)(const tSpan& span, const tSpanDrawState& st);

// What a span polygon was set up as; the scan conversion fills a span's
// attributes by it.
enum tSpanKind {
    SPANKIND_UNTEXTURED = 0,
    SPANKIND_AFFINE = 1,
    SPANKIND_PERSP = 2,
};

// One polygon taken into a flush. The first group is what the scan line walk
// touches at every crossing.
struct tSpanPoly {
    tSpanEdge* leftEdge;  // current opening edge
    tSpanEdge* rightEdge; // current closing edge
    tSpanPoly* nearer;    // depth stack of the current line; null for the front
    tSpanPoly* farther;
    int32_t crossings;  // opening minus closing edges crossed on this line
    int32_t spanStartX; // 16.16, whole pixels: where the pending span begins
    float invZDx;       // d(1/z)/dx
    int32_t invZDxFixed;
    float depthDx;     // d(1/z)/dx over the line's exact width, for the in-front test
    uint32_t orderKey; // the draw polygon's
    int32_t kind;      // tSpanKind
    int32_t gouraud;   // light per vertex, carried along the spans
    int32_t keyed;     // colour-keyed: hides nothing behind it
    tSpan* spanHead;
    tSpan* spanTail;
    tSpanEmit emit;
    tSpanEdgeSetup edgeSetup;

    tDrawPoly* drawPoly;
    float invZDy;
    float uOverZDx, uOverZDy;
    float vOverZDx, vOverZDy;
    int32_t uBias, vBias; // 32768 or 32767
    float invZDx16, uOverZDx16, vOverZDx16;
    int32_t mipLevel; // 0..3
    const uint8_t* texels;
    int32_t widthShift;
    int32_t levelStride;
    uint32_t color; // untextured: the palette index drawn
    int32_t uMask, vMask;
    const uint8_t* lightRow;
    const uint16_t* colorRow16;
    float invZ[RASTSPAN_MAX_VERTICES];
    float uOverZ[RASTSPAN_MAX_VERTICES];
    float vOverZ[RASTSPAN_MAX_VERTICES];
};

// One edge between two consecutive vertices. Every kind's edges step alike,
// each attribute by its step once a line: the edge setups leave the steps
// of what their kind does not carry at 0, which spares the line walk a call
// per edge and line. The stepped attributes lie side by side, the integer
// ones and the float ones each beside their steps, so that a line's step is
// one add of each four.
struct tSpanEdge {
    int32_t x, u, v, light;                 // 16.16: x on the current line; affine u, v
    int32_t xStep, uStep, vStep, lightStep; // (texels of level 0); gouraud light (rows)
    float invZ, uOverZ, vOverZ, zero;       // perspective opening edges: u/z, v/z
    float invZStep, uOverZStep, vOverZStep, zeroStep;
    tSpanEdge* prev; // active list, sorted by x
    tSpanEdge* next; // also the start bucket's link before the edge is active
    tSpanPoly* owner;
    int32_t opening; // 1: runs downward and enters the polygon left to right
    int32_t firstLine;
    int32_t lineCount; // at least 1
    tSpanEdge* nextEnding;
};
static_assert(offsetof(tSpanEdge, xStep) == offsetof(tSpanEdge, x) + 16 &&
                  offsetof(tSpanEdge, invZStep) == offsetof(tSpanEdge, invZ) + 16,
              "each group of four attributes lies before its steps");

// One visible run of one polygon on one line.
struct tSpan {
    int32_t x;     // first pixel
    int32_t count; // pixels, at least 1
    int32_t y;
    float invZ; // at pixel x
    // d(1/z)/dx in 16.16 as the polygon had it on this line. The depth
    // routines step by it: a polygon that recomputes its gradient per line
    // would otherwise lend every span the gradient of its last, often
    // narrowest, line.
    int32_t zStepFixed;
    int32_t light, lightStep;   // gouraud
    int32_t u, uStep, v, vStep; // affine: texels of the mip level, no bias
    float uOverZ, vOverZ;       // perspective: at pixel x, texels of level 0
    tSpan* next;
};

// The values of the polygon being drawn, copied by its emitter for the span
// routines, and the flush's target.
struct tSpanDrawState {
    uint8_t solidColor;
    uint16_t solidColor16;
    const uint8_t* texels;
    int32_t mipLevel;
    int32_t widthShift;
    int32_t uMask, vMask;
    int32_t uBias, vBias;
    int32_t levelStride;
    const uint8_t* lightRow;
    const uint16_t* colorRow16;
    int32_t zStepFixed;
    float zStep, uzStep, vzStep;
    float zStep16, uzStep16, vzStep16;
    tSpanDrawer spanDrawer;

    // The current camera canvas's video buffer, taken at the flush's begin.
    uint8_t* pixels;
    int32_t stride; // bytes
    int32_t bpp;    // 8 and 16 are drawn
    // Its depth buffer, or null when it has none that covers the clip
    // rectangle or the depth shift lies outside 0..16: no depth is written.
    uint8_t* depth;
    int32_t depthStride; // bytes
    int32_t depthShift;
};

// What a flush did, for the renderer's statistics and the benchmarks.
struct tSpanBufferStats {
    uint32_t polysThisFrame; // span polygons taken since the count was reset
    uint32_t polys;          // of the last flush
    uint32_t edges;
    uint32_t spans;
    uint32_t drains; // times the span pool ran full and was drawn early
};

extern tSpanDrawState rastSpanBuffer_drawState;
extern tSpanBufferStats rastSpanBuffer_stats;

// 1; nothing to prepare.
int rastSpanBuffer_Startup();
// The count of polygons taken this frame becomes 0.
void rastSpanBuffer_ResetCount();
// Empties the buckets, the active list and the pools for a flush into the
// current camera's canvas. A canvas without a buffer, of another depth than
// 8 or 16 bits, or larger than RASTSPAN_MAX_SIDE draws nothing; the clip
// rectangle is held to the buffer.
void rastSpanBuffer_BeginFlush();
// Draws the polygons in queue order and keeps no reference to them.
void rastSpanBuffer_Flush(tDrawPoly* polys, uint32_t count);
// Takes the polygons into the flush in queue order (rastSpanBuffer_SetupPolygon)
// and buckets their edges by line.
void rastSpanBuffer_AddPolygons(tDrawPoly* polys, uint32_t count);
// Resolves the current line: the spans of the polygons in front along it.
void rastSpanBuffer_ScanLine();
// Takes one polygon into the flush: 1 when taken (also when no setup runs
// for it), 0 when refused: the pool is full, the capped geometry is 0, or
// its vertices are missing, fewer than 1 or more than 32, not finite, not in
// front of the eye or beyond the guard band round the clip rectangle.
int rastSpanBuffer_SetupPolygon(tDrawPoly* poly);

// The span pool's size for the next flushes, 1..RASTSPAN_MAX_SPANS (tests
// show that draining early changes no pixel).
void rastSpanBuffer_SetSpanLimit(int32_t limit);

// One line down an edge of a kind, opening (left) or closing (right).
void rastSpanBuffer_StepEdgeWireLeft(tSpanEdge* edge);
void rastSpanBuffer_StepEdgeWireRight(tSpanEdge* edge);
void rastSpanBuffer_StepEdgeSolidLeft(tSpanEdge* edge);
void rastSpanBuffer_StepEdgeSolidRight(tSpanEdge* edge);
void rastSpanBuffer_StepEdgeSolidFlatLeft(tSpanEdge* edge);
void rastSpanBuffer_StepEdgeSolidFlatRight(tSpanEdge* edge);
void rastSpanBuffer_StepEdgeSolidGouraudLeft(tSpanEdge* edge);
void rastSpanBuffer_StepEdgeSolidGouraudRight(tSpanEdge* edge);
void rastSpanBuffer_StepEdgeAffineUnlitLeft(tSpanEdge* edge);
void rastSpanBuffer_StepEdgeAffineUnlitRight(tSpanEdge* edge);
void rastSpanBuffer_StepEdgeAffineFlatLeft(tSpanEdge* edge);
void rastSpanBuffer_StepEdgeAffineFlatRight(tSpanEdge* edge);
void rastSpanBuffer_StepEdgeAffineGouraudLeft(tSpanEdge* edge);
void rastSpanBuffer_StepEdgeAffineGouraudRight(tSpanEdge* edge);
void rastSpanBuffer_StepEdgePerspUnlitLeft(tSpanEdge* edge);
void rastSpanBuffer_StepEdgePerspUnlitRight(tSpanEdge* edge);
void rastSpanBuffer_StepEdgePerspFlatLeft(tSpanEdge* edge);
void rastSpanBuffer_StepEdgePerspFlatRight(tSpanEdge* edge);
void rastSpanBuffer_StepEdgePerspGouraudLeft(tSpanEdge* edge);
void rastSpanBuffer_StepEdgePerspGouraudRight(tSpanEdge* edge);

// The untextured kinds.
void rastSpanBuffer_SetupWire(tSpanPoly* poly, tMaterialCel* cel);
void rastSpanBuffer_SetupSolid(tSpanPoly* poly, tMaterialCel* cel);
void rastSpanBuffer_SetupFlatSolid(tSpanPoly* poly, tMaterialCel* cel, float light);
void rastSpanBuffer_SetupSolidGouraud(tSpanPoly* poly, tMaterialCel* cel);
int rastSpanBuffer_EdgeSetupWire(tSpanEdge* edge, tSpanPoly* poly, int32_t a, int32_t b);
int rastSpanBuffer_EdgeSetupSolid(tSpanEdge* edge, tSpanPoly* poly, int32_t a, int32_t b);
int rastSpanBuffer_EdgeSetupSolidFlat(tSpanEdge* edge, tSpanPoly* poly, int32_t a, int32_t b);
int rastSpanBuffer_EdgeSetupSolidGouraud(tSpanEdge* edge, tSpanPoly* poly, int32_t a, int32_t b);
void rastSpanBuffer_EmitWire(tSpanPoly* poly);
void rastSpanBuffer_EmitSolid(tSpanPoly* poly);
void rastSpanBuffer_EmitSolidFlat(tSpanPoly* poly);
void rastSpanBuffer_EmitSolidGouraud(tSpanPoly* poly);

// The gradient and mip setup of the textured kinds, for the highest level a
// texture has: 1/z per vertex, the mip level and the rounding biases, and
// for perspective polygons u/z, v/z per vertex and the plane gradients.
void rastSpanBuffer_SetupAffine(tSpanPoly* poly, int32_t highest);
void rastSpanBuffer_SetupPersp(tSpanPoly* poly, int32_t highest);

// The textured kinds, affine and perspective, opaque and colour-keyed. The
// setups take a cel whose texture SetupPolygon found whole.
void rastSpanBuffer_SetupAffineUnlit(tSpanPoly* poly, tMaterialCel* cel);
void rastSpanBuffer_SetupAffineUnlitKey(tSpanPoly* poly, tMaterialCel* cel);
void rastSpanBuffer_SetupAffineFlat(tSpanPoly* poly, tMaterialCel* cel, float light);
void rastSpanBuffer_SetupAffineFlatKey(tSpanPoly* poly, tMaterialCel* cel, float light);
void rastSpanBuffer_SetupAffineGouraud(tSpanPoly* poly, tMaterialCel* cel);
void rastSpanBuffer_SetupAffineGouraudKey(tSpanPoly* poly, tMaterialCel* cel);
void rastSpanBuffer_SetupPerspUnlit(tSpanPoly* poly, tMaterialCel* cel);
void rastSpanBuffer_SetupPerspUnlitKey(tSpanPoly* poly, tMaterialCel* cel);
void rastSpanBuffer_SetupPerspFlat(tSpanPoly* poly, tMaterialCel* cel, float light);
void rastSpanBuffer_SetupPerspFlatKey(tSpanPoly* poly, tMaterialCel* cel, float light);
void rastSpanBuffer_SetupPerspGouraud(tSpanPoly* poly, tMaterialCel* cel);
void rastSpanBuffer_SetupPerspGouraudKey(tSpanPoly* poly, tMaterialCel* cel);
int rastSpanBuffer_EdgeSetupAffineUnlit(tSpanEdge* edge, tSpanPoly* poly, int32_t a, int32_t b);
int rastSpanBuffer_EdgeSetupAffineFlat(tSpanEdge* edge, tSpanPoly* poly, int32_t a, int32_t b);
int rastSpanBuffer_EdgeSetupAffineGouraud(tSpanEdge* edge, tSpanPoly* poly, int32_t a, int32_t b);
int rastSpanBuffer_EdgeSetupPerspUnlit(tSpanEdge* edge, tSpanPoly* poly, int32_t a, int32_t b);
int rastSpanBuffer_EdgeSetupPerspFlat(tSpanEdge* edge, tSpanPoly* poly, int32_t a, int32_t b);
int rastSpanBuffer_EdgeSetupPerspGouraud(tSpanEdge* edge, tSpanPoly* poly, int32_t a, int32_t b);
void rastSpanBuffer_EmitAffineUnlit(tSpanPoly* poly);
void rastSpanBuffer_EmitAffineFlat(tSpanPoly* poly);
void rastSpanBuffer_EmitAffineGouraud(tSpanPoly* poly);
void rastSpanBuffer_EmitAffineUnlitKey(tSpanPoly* poly);
void rastSpanBuffer_EmitAffineFlatKey(tSpanPoly* poly);
void rastSpanBuffer_EmitAffineGouraudKey(tSpanPoly* poly);
void rastSpanBuffer_EmitPerspUnlit(tSpanPoly* poly);
void rastSpanBuffer_EmitPerspFlat(tSpanPoly* poly);
void rastSpanBuffer_EmitPerspGouraud(tSpanPoly* poly);
void rastSpanBuffer_EmitPerspUnlitKey(tSpanPoly* poly);
void rastSpanBuffer_EmitPerspFlatKey(tSpanPoly* poly);
void rastSpanBuffer_EmitPerspGouraudKey(tSpanPoly* poly);
