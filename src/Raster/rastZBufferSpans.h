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

// The extern matters: a const object at namespace scope is otherwise private to its source file in
// C++. The source file includes this header ahead of the definitions, which gives the arrays
// external linkage. Used as a value, a family turns into a pointer to its first entry, the form
// that rastZBufferSpans_Family returns.
extern const tFillSpanFamily rastZBufferSpans_aAffine8;
// Entry 0 is valid for a level of any width, so it is the one to fall back on when the width is
// not one of the six built in, for example 512 or 4.
extern const tFillSpanFamily rastZBufferSpans_aAffineFlat8;
// Pairs are lit in full blocks only. An affine span of 35 pixels has two full blocks, which is 32
// pixels or 16 pairs, and 3 pixels left over.
extern const tFillSpanFamily rastZBufferSpans_aAffineGouraud8;
// Runs follow the canvas columns, not the span. A span over columns 5 to 40 splits into 5 to 15,
// 16 to 31 and 32 to 40, where affine blocks would start at 5, 21 and 37.
extern const tFillSpanFamily rastZBufferSpans_aPersp8;
// Differs from the unlit perspective family only in the lighting argument of its members.
extern const tFillSpanFamily rastZBufferSpans_aPerspFlat8;
// A run cut short by the span's start or end is not a full one, so columns 5 to 15 of a span
// starting at 5 fall outside the lighting by pairs.
extern const tFillSpanFamily rastZBufferSpans_aPerspGouraud8;
// Serves flat polygons as well as unlit ones. The difference between them must already be in the
// colour row when a member is called, since the member is not told which of the two it draws.
extern const tFillSpanFamily rastZBufferSpans_aAffine16;
// Chosen for light 2 on affine 16-bit targets; no cell for another lighting refers to it.
extern const tFillSpanFamily rastZBufferSpans_aAffineGouraud16;
// Walking back applies within a run: for columns 16 to 31 the first pixel tested is 31 and the
// last is 16.
extern const tFillSpanFamily rastZBufferSpans_aPersp16;
// Has the same seven widths in the same order as the other families, so code that picks an entry
// by width needs no special case for it.
extern const tFillSpanFamily rastZBufferSpans_aPerspGouraud16;

// The family of a textured geometry (FILLGEOM_AFFINE or FILLGEOM_PERSP),
// target depth and lighting (tRastLight); null for others.
const tFillSpan* rastZBufferSpans_Family(int32_t geom, int32_t bpp, int32_t light);

// The members by name.
void rastZBufferSpans_Affine8Any(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
// Call this only for a level exactly 8 texels wide. The row shift of 3 is compiled in, so another
// width would make it step between texture rows by the wrong distance.
void rastZBufferSpans_Affine8W8(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
void rastZBufferSpans_Affine8W16(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
void rastZBufferSpans_Affine8W32(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
// With 64 texels to a row the shift is 6, so row 3 starts at 3 << 6 = 192 texels.
void rastZBufferSpans_Affine8W64(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
void rastZBufferSpans_Affine8W128(const tFillState& st, const tEdgeWalker& left,
                                  const tEdgeWalker& right);
// The widest level with a member of its own; wider ones go to rastZBufferSpans_Affine8Any.
void rastZBufferSpans_Affine8W256(const tFillState& st, const tEdgeWalker& left,
                                  const tEdgeWalker& right);
// Kept apart from the unlit member on 8-bit targets, where the lighting is a compile-time argument
// of the span template and flat has its own value.
void rastZBufferSpans_AffineFlat8Any(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
void rastZBufferSpans_AffineFlat8W8(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastZBufferSpans_AffineFlat8W16(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
void rastZBufferSpans_AffineFlat8W32(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
void rastZBufferSpans_AffineFlat8W64(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
void rastZBufferSpans_AffineFlat8W128(const tFillState& st, const tEdgeWalker& left,
                                      const tEdgeWalker& right);
void rastZBufferSpans_AffineFlat8W256(const tFillState& st, const tEdgeWalker& left,
                                      const tEdgeWalker& right);
// Usable for each width that the fixed members cover too, with the same pixels and depths, which
// makes it a handy reference when one of them is changed.
void rastZBufferSpans_AffineGouraud8Any(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastZBufferSpans_AffineGouraud8W8(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
void rastZBufferSpans_AffineGouraud8W16(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastZBufferSpans_AffineGouraud8W32(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastZBufferSpans_AffineGouraud8W64(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastZBufferSpans_AffineGouraud8W128(const tFillState& st, const tEdgeWalker& left,
                                         const tEdgeWalker& right);
void rastZBufferSpans_AffineGouraud8W256(const tFillState& st, const tEdgeWalker& left,
                                         const tEdgeWalker& right);
// Has the same parameters as the affine members, so a caller can hold either kind in one
// tFillSpan. The geometry is fixed by the choice of function, and the state passed in has to suit
// it.
void rastZBufferSpans_Persp8Any(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
void rastZBufferSpans_Persp8W8(const tFillState& st, const tEdgeWalker& left,
                               const tEdgeWalker& right);
void rastZBufferSpans_Persp8W16(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
void rastZBufferSpans_Persp8W32(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
void rastZBufferSpans_Persp8W64(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
void rastZBufferSpans_Persp8W128(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
void rastZBufferSpans_Persp8W256(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
// Combines the perspective runs with flat light; the depth is settled by FILLDEPTH_MASK as in the
// other 8-bit members.
void rastZBufferSpans_PerspFlat8Any(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastZBufferSpans_PerspFlat8W8(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
void rastZBufferSpans_PerspFlat8W16(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastZBufferSpans_PerspFlat8W32(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastZBufferSpans_PerspFlat8W64(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastZBufferSpans_PerspFlat8W128(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
void rastZBufferSpans_PerspFlat8W256(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
// Takes any level width, while the lighting and the geometry stay compile-time choices as in its
// fixed-width siblings.
void rastZBufferSpans_PerspGouraud8Any(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
void rastZBufferSpans_PerspGouraud8W8(const tFillState& st, const tEdgeWalker& left,
                                      const tEdgeWalker& right);
void rastZBufferSpans_PerspGouraud8W16(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
void rastZBufferSpans_PerspGouraud8W32(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
void rastZBufferSpans_PerspGouraud8W64(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
void rastZBufferSpans_PerspGouraud8W128(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastZBufferSpans_PerspGouraud8W256(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
// The same function is reached for unlit and flat light through rastZBufferSpans_Family, so the
// function address alone does not tell which lighting was asked for.
void rastZBufferSpans_Affine16Any(const tFillState& st, const tEdgeWalker& left,
                                  const tEdgeWalker& right);
// Here the column mask is built in beside the row shift. For 8 texels a mask that keeps the column
// within the row is 7, so column 9 wraps to 9 & 7 = 1.
void rastZBufferSpans_Affine16W8(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
void rastZBufferSpans_Affine16W16(const tFillState& st, const tEdgeWalker& left,
                                  const tEdgeWalker& right);
void rastZBufferSpans_Affine16W32(const tFillState& st, const tEdgeWalker& left,
                                  const tEdgeWalker& right);
void rastZBufferSpans_Affine16W64(const tFillState& st, const tEdgeWalker& left,
                                  const tEdgeWalker& right);
void rastZBufferSpans_Affine16W128(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
void rastZBufferSpans_Affine16W256(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
// An affine span over columns 10 to 13 is tested in the order 13, 12, 11, 10. Anything that relies
// on pixels being written from left to right does not hold for these members.
void rastZBufferSpans_AffineGouraud16Any(const tFillState& st, const tEdgeWalker& left,
                                         const tEdgeWalker& right);
void rastZBufferSpans_AffineGouraud16W8(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastZBufferSpans_AffineGouraud16W16(const tFillState& st, const tEdgeWalker& left,
                                         const tEdgeWalker& right);
void rastZBufferSpans_AffineGouraud16W32(const tFillState& st, const tEdgeWalker& left,
                                         const tEdgeWalker& right);
void rastZBufferSpans_AffineGouraud16W64(const tFillState& st, const tEdgeWalker& left,
                                         const tEdgeWalker& right);
void rastZBufferSpans_AffineGouraud16W128(const tFillState& st, const tEdgeWalker& left,
                                          const tEdgeWalker& right);
void rastZBufferSpans_AffineGouraud16W256(const tFillState& st, const tEdgeWalker& left,
                                          const tEdgeWalker& right);
// Reached for light 0 and light 1 in the perspective geometry, like its affine counterpart.
void rastZBufferSpans_Persp16Any(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
void rastZBufferSpans_Persp16W8(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
void rastZBufferSpans_Persp16W16(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
void rastZBufferSpans_Persp16W32(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
void rastZBufferSpans_Persp16W64(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
void rastZBufferSpans_Persp16W128(const tFillState& st, const tEdgeWalker& left,
                                  const tEdgeWalker& right);
void rastZBufferSpans_Persp16W256(const tFillState& st, const tEdgeWalker& left,
                                  const tEdgeWalker& right);
// Instantiated with FILLDEPTH_REVERSE, as are the other 16-bit members, so its depth test goes
// pixel by pixel and not by block.
void rastZBufferSpans_PerspGouraud16Any(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastZBufferSpans_PerspGouraud16W8(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
void rastZBufferSpans_PerspGouraud16W16(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastZBufferSpans_PerspGouraud16W32(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastZBufferSpans_PerspGouraud16W64(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastZBufferSpans_PerspGouraud16W128(const tFillState& st, const tEdgeWalker& left,
                                         const tEdgeWalker& right);
// Ends the last family as entry 6, the logarithm 8 minus 2. A further fixed width would need a
// member in each family, a longer tFillSpanFamily, and callers that know of the new entry.
void rastZBufferSpans_PerspGouraud16W256(const tFillState& st, const tEdgeWalker& left,
                                         const tEdgeWalker& right);
