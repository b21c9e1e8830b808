// The direct fillers' span routines for 8-bit opaque textured polygons, by
// the width of the mip level drawn: for each mapping (affine, perspective)
// and lighting (unlit, flat, gouraud) a family of seven, the generic member
// first, then the members for levels 8, 16, 32, 64, 128 and 256 texels wide
// with the row shift built in (rastTexel_Member picks one). Every member of
// a family draws what its generic member draws.
//
// The perspective members convert coordinates by truncation and light
// gouraud pixel pairs in full runs of 16; the affine ones light every pixel.
#pragma once

#include "Raster/Common/rastFill.h"

extern const tFillSpanFamily rastDirectSpans_aAffine8;
extern const tFillSpanFamily rastDirectSpans_aAffineFlat8;
extern const tFillSpanFamily rastDirectSpans_aAffineGouraud8;
extern const tFillSpanFamily rastDirectSpans_aPersp8;
extern const tFillSpanFamily rastDirectSpans_aPerspFlat8;
extern const tFillSpanFamily rastDirectSpans_aPerspGouraud8;

// The family of a textured geometry (FILLGEOM_AFFINE or FILLGEOM_PERSP) and
// lighting (tRastLight); null for others.
const tFillSpan* rastDirectSpans_Family(int32_t geom, int32_t light);
