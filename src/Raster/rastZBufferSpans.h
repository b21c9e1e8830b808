// The z-buffered fillers' span routines for opaque textured polygons on
// canvases of depth shift 6, by the width of the mip level drawn: families
// of seven, the member for any width first, then the members for levels 8,
// 16, 32, 64, 128 and 256 texels wide with the row shift (and on 16-bit
// targets the column mask) built in. The members of a family draw the same
// pixels and depths.
//
// The 8-bit members settle the depth of a block of 16 pixels from the
// span's first pixel (affine) or of a run on the 16-column grid
// (perspective) before they fetch a texel, skip the texture work of hidden
// ones, light gouraud pixel pairs in full blocks and runs, and convert
// perspective coordinates rounding to nearest, only for runs with a visible
// pixel. The 16-bit members test a pixel at a time from the last pixel of
// the span or run back to the first, with the generic spans' pixels; their
// unlit and flat members are one (the colour row differs).
#pragma once

#include "Raster/Common/rastFill.h"

extern const tFillSpanFamily rastZBufferSpans_aAffine8;
extern const tFillSpanFamily rastZBufferSpans_aAffineFlat8;
extern const tFillSpanFamily rastZBufferSpans_aAffineGouraud8;
extern const tFillSpanFamily rastZBufferSpans_aPersp8;
extern const tFillSpanFamily rastZBufferSpans_aPerspFlat8;
extern const tFillSpanFamily rastZBufferSpans_aPerspGouraud8;
extern const tFillSpanFamily rastZBufferSpans_aAffine16;
extern const tFillSpanFamily rastZBufferSpans_aAffineGouraud16;
extern const tFillSpanFamily rastZBufferSpans_aPersp16;
extern const tFillSpanFamily rastZBufferSpans_aPerspGouraud16;

// The family of a textured geometry (FILLGEOM_AFFINE or FILLGEOM_PERSP),
// target depth and lighting (tRastLight); null for others.
const tFillSpan* rastZBufferSpans_Family(int32_t geom, int32_t bpp, int32_t light);
