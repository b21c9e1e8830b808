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

// The extern matters: a const object at namespace scope is otherwise local to its source file. The
// definitions see these declarations through their include and so can be linked from other files.
extern const tFillSpanFamily rastDirectSpans_aAffine8;
// The tables hold function pointers fixed at build time and are const, so nothing has to be set up
// before they are used.
extern const tFillSpanFamily rastDirectSpans_aAffineFlat8;
extern const tFillSpanFamily rastDirectSpans_aAffineGouraud8;
// A new width needs a place in all six tables, since one position must mean the same width
// whatever the mapping and lighting.
extern const tFillSpanFamily rastDirectSpans_aPersp8;
extern const tFillSpanFamily rastDirectSpans_aPerspFlat8;
// Reached through rastDirectSpans_Family as row 1, column 2.
extern const tFillSpanFamily rastDirectSpans_aPerspGouraud8;

// The family of a textured geometry (FILLGEOM_AFFINE or FILLGEOM_PERSP) and
// lighting (tRastLight); null for others.
const tFillSpan* rastDirectSpans_Family(int32_t geom, int32_t light);

// The members by name (the perspective width members are the tables' own).
void rastDirectSpans_Affine8(const tFillState& st, const tEdgeWalker& left,
                             const tEdgeWalker& right);
// The row shift is the log2 of the width: 8 = 2^3, so row 5 starts at texel 5 << 3 = 40.
void rastDirectSpans_Affine8W8(const tFillState& st, const tEdgeWalker& left,
                               const tEdgeWalker& right);
// Left and right have the same type, so swapping them at a call compiles without complaint.
void rastDirectSpans_Affine8W16(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
void rastDirectSpans_Affine8W32(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
// Only for levels exactly 64 texels wide: the shift of 6 is a template argument and is not chosen
// at run time.
void rastDirectSpans_Affine8W64(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
void rastDirectSpans_Affine8W128(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
// The widest level with a member of its own; other widths, such as 512 or 4, are left to the
// generic member.
void rastDirectSpans_Affine8W256(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
// Built with a log2 width of 0, which stands for any width and not for a level one texel wide.
void rastDirectSpans_AffineFlat8(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
// The first 8 in the name is the pixel depth in bits, the second the level's width in texels.
void rastDirectSpans_AffineFlat8W8(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
void rastDirectSpans_AffineFlat8W16(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
// Must keep the signature of tFillSpan, as must the other members, or the family table no longer
// compiles.
void rastDirectSpans_AffineFlat8W32(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastDirectSpans_AffineFlat8W64(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastDirectSpans_AffineFlat8W128(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
void rastDirectSpans_AffineFlat8W256(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
// Differs from the flat generic member only in its lighting argument; the geometry, opaque variant
// and lack of depth are the same.
void rastDirectSpans_AffineGouraud8(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastDirectSpans_AffineGouraud8W8(const tFillState& st, const tEdgeWalker& left,
                                      const tEdgeWalker& right);
// Position 2 in its family, as 16 = 2^4 and 4 - 2 = 2.
void rastDirectSpans_AffineGouraud8W16(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
void rastDirectSpans_AffineGouraud8W32(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
void rastDirectSpans_AffineGouraud8W64(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
void rastDirectSpans_AffineGouraud8W128(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
// The shift of 8 puts row 2 at texel 2 << 8 = 512.
void rastDirectSpans_AffineGouraud8W256(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
// Shares the affine member's signature, so a caller can hold either in one tFillSpan pointer and
// choose the mapping beforehand.
void rastDirectSpans_Persp8(const tFillState& st, const tEdgeWalker& left,
                            const tEdgeWalker& right);
// The edges come in by const reference: a member reads them and leaves them as they were for the
// caller.
void rastDirectSpans_Persp8W8(const tFillState& st, const tEdgeWalker& left,
                              const tEdgeWalker& right);
void rastDirectSpans_Persp8W16(const tFillState& st, const tEdgeWalker& left,
                               const tEdgeWalker& right);
void rastDirectSpans_Persp8W32(const tFillState& st, const tEdgeWalker& left,
                               const tEdgeWalker& right);
void rastDirectSpans_Persp8W64(const tFillState& st, const tEdgeWalker& left,
                               const tEdgeWalker& right);
// Position 5 in its family, with a shift of 7: row 3 starts at texel 3 << 7 = 384.
void rastDirectSpans_Persp8W128(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
void rastDirectSpans_Persp8W256(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
// Draws levels of any width, so it is the member to compare a width member against when their
// results should agree.
void rastDirectSpans_PerspFlat8(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
void rastDirectSpans_PerspFlat8W8(const tFillState& st, const tEdgeWalker& left,
                                  const tEdgeWalker& right);
void rastDirectSpans_PerspFlat8W16(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
// Being built from the same template as the generic member, it follows any change made there
// without an edit here.
void rastDirectSpans_PerspFlat8W32(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
void rastDirectSpans_PerspFlat8W64(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
void rastDirectSpans_PerspFlat8W128(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastDirectSpans_PerspFlat8W256(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
// A full run of 16 pixels is lit as 8 pairs, so neighbouring pixels share a light level there,
// unlike in the affine gouraud members.
void rastDirectSpans_PerspGouraud8(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
void rastDirectSpans_PerspGouraud8W8(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
void rastDirectSpans_PerspGouraud8W16(const tFillState& st, const tEdgeWalker& left,
                                      const tEdgeWalker& right);
// The width changes only how a texel's row is found; the pairing of lit pixels is that of the
// generic member.
void rastDirectSpans_PerspGouraud8W32(const tFillState& st, const tEdgeWalker& left,
                                      const tEdgeWalker& right);
void rastDirectSpans_PerspGouraud8W64(const tFillState& st, const tEdgeWalker& left,
                                      const tEdgeWalker& right);
void rastDirectSpans_PerspGouraud8W128(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
// Last member of the last family: position 6, shift 8.
void rastDirectSpans_PerspGouraud8W256(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
