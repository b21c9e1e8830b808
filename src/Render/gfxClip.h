// What of a point, sphere, line or polygon lies inside the view, and cutting
// polygons and lines to it. Everything but the 2-D line clip works in view
// space (x right, y depth, z up) against a camera's frustum. Every comparison
// is exact: a point on a plane is inside.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tCanvas;
struct tFrustum;

// A polygon has at most this many vertices at every stage of clipping; the
// caller's arrays must hold as many.
constexpr uint32_t GFXCLIP_MAX_VERTICES = 32;

// Bits of gfxClip_clipFlags: the planes that cut the last clipped polygon.
enum {
    CLIP_FLAG_NEAR = 0x1,
    CLIP_FLAG_FAR = 0x2,
    CLIP_FLAG_TOP = 0x4,
    CLIP_FLAG_BOTTOM = 0x8,
    CLIP_FLAG_LEFT = 0x10,
    CLIP_FLAG_RIGHT = 0x20,
    CLIP_FLAG_BEHIND = 0x40, // fewer than 3 vertices were left after the near plane
};

// Reset by every polygon clip; the portal test reads it afterwards.
extern uint32_t gfxClip_clipFlags;

// Results of gfxClip_SphereInFrustum.
enum { CLIP_INSIDE = 0, CLIP_CROSSING = 1, CLIP_OUTSIDE = 2 };

// A projected line end.
struct tScreenPoint {
    int32_t x, y;
    float depth;
};

// Polygon clippers. They work in place on parallel arrays and return the new
// vertex count; below 3 leaves nothing to draw. Persp uses the exact side
// planes (points and wireframe); the others the view widened by a pixel at the
// top and left (filled polygons). Ortho and OrthoFill are the same operation.
// A polygon that would grow beyond GFXCLIP_MAX_VERTICES is dropped (0).
uint32_t gfxClip_PolyPersp(const tFrustum* f, tVector3* pos, uint32_t count);
uint32_t gfxClip_PolyPerspFill(const tFrustum* f, tVector3* pos, uint32_t count);
uint32_t gfxClip_PolyPerspLight(const tFrustum* f, tVector3* pos, float* light, uint32_t count);
uint32_t gfxClip_PolyPerspRGB(const tFrustum* f, tVector3* pos, float* red, float* green,
                              float* blue, uint32_t count);
uint32_t gfxClip_PolyPerspTex(const tFrustum* f, tVector3* pos, tVector2* tex, uint32_t count);
uint32_t gfxClip_PolyPerspTexLight(const tFrustum* f, tVector3* pos, tVector2* tex, float* light,
                                   uint32_t count);
uint32_t gfxClip_PolyPerspTexRGB(const tFrustum* f, tVector3* pos, tVector2* tex, float* red,
                                 float* green, float* blue, uint32_t count);
uint32_t gfxClip_PolyOrtho(const tFrustum* f, tVector3* pos, uint32_t count);
uint32_t gfxClip_PolyOrthoFill(const tFrustum* f, tVector3* pos, uint32_t count);
uint32_t gfxClip_PolyOrthoLight(const tFrustum* f, tVector3* pos, float* light, uint32_t count);
uint32_t gfxClip_PolyOrthoTex(const tFrustum* f, tVector3* pos, tVector2* tex, uint32_t count);
uint32_t gfxClip_PolyOrthoTexLight(const tFrustum* f, tVector3* pos, tVector2* tex, float* light,
                                   uint32_t count);

// Exact planes, or the bounds when the current camera is orthographic.
int gfxClip_PointInFrustum(const tFrustum* f, const tVector3* point);
int gfxClip_SphereInFrustum(const tFrustum* f, const tVector3* center, float radius);

// 0 when the line lies outside; else 1 with both ends moved inside. A flag
// (may be null) is set to 1 when its end was moved, and never cleared.
int gfxClip_Line3D(const tFrustum* f, tVector3* a, tVector3* b, int* movedA, int* movedB);
int gfxClip_Line3DOrtho(const tFrustum* f, tVector3* a, tVector3* b, int* movedA, int* movedB);
// World-space ends through the current camera into canvas pixels.
int gfxClip_LineWorld(const tFrustum* f, const tVector3* a, const tVector3* b, tScreenPoint* outA,
                      tScreenPoint* outB, int* movedA, int* movedB);

// Cuts a canvas line to the canvas clip rectangle; 0 when none of it is in.
int gfxClip_Line2D(const tCanvas* canvas, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
// 0x1 left of, 0x10 right of, 0x1000 above, 0x100 below the clip rectangle.
uint32_t gfxClip_Outcode2D(const tCanvas* canvas, int32_t x, int32_t y);
