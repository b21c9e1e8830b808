// The z-buffered polygon fillers: the things of a frame, the depth-sorted
// second list and the menus' previews, drawn one polygon at a time against
// the 16-bit inverse depth the span buffer left for the world.
//
// The same set as the direct fillers (rastDirect.h), with a depth test: a
// pixel's depth, 1/z in 16.16 shifted right by the canvas's depth shift and
// held to 0..0xFFFF, is drawn only where greater (nearer) than the buffer's
// entry, and then written with it; translucent pixels too, colour-keyed
// texels 0 neither. Points and outlines test and write no depth. With the
// depth shift 6 of every canvas the program makes, the opaque textured
// fillers draw through span routines specialised by the level's width
// (rastZBufferSpans).
//
// A canvas without a depth buffer that covers its clip rectangle gets no
// fill (reported once); the rest is refused as by the direct fillers.
#pragma once

#include "Raster/Common/rastFill.h"
#include "Render/gfxDrawList.h"

// An alias and not a type of its own: it can be passed wherever a tEdgeWalker is taken, and the
// two cannot be overloaded against each other.
typedef tEdgeWalker tZEdgeWalker;

// The polygon being filled, for the span routines.
extern tFillState rastZBuffer_fillState;

// The light is ignored here and in rastZBuffer_DrawWire; it gives both the fillers' signature. As
// no depth is tested, points show even over nearer polygons drawn before them, so the drawing
// order decides what covers them.
void rastZBuffer_DrawPoints(tDrawPoly* poly, tMaterialCel* cel, float light);
// The lines leave no depth behind, so a polygon filled later is tested against what was there
// before the outline and can overwrite it.
void rastZBuffer_DrawWire(tDrawPoly* poly, tMaterialCel* cel, float light);

// Nothing is returned, so a caller cannot tell a refused polygon from a drawn one. Like the other
// fillers it works through rastZBuffer_fillState, and must finish before the next one starts.
// Solid fills use the generic spans at every depth shift.
void rastZBuffer_FillSolid(tDrawPoly* poly, tMaterialCel* cel, float light);
// Because translucent pixels write their depth, translucent polygons need drawing from far to
// near. At depth shift 6 a pixel at z = 1 leaves 65536 >> 6 = 1024; one at z = 2 drawn after it
// has 512, fails the test and does not show through. In the other order both are drawn.
void rastZBuffer_FillSolidTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
// The kind of lighting is fixed by the function chosen; the light argument is passed on as given
// and does not switch between unlit, flat and gouraud.
void rastZBuffer_FillSolidFlat(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillSolidFlatTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillSolidGouraud(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillSolidGouraudTrans(tDrawPoly* poly, tMaterialCel* cel, float light);

// At depth shift 6 the opaque textured fillers pick their span routine by the width of the mip
// level. At another shift this one uses rastZBuffer_SpanAffine8 or rastZBuffer_SpanAffine16, by
// target depth.
void rastZBuffer_FillAffine(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillAffineTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
// Texel 0 leaves the old depth in place, so a farther polygon drawn later still appears through
// the holes. The texels that are drawn hide it as an opaque fill would.
void rastZBuffer_FillAffineKey(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillAffineKeyTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillAffineFlat(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillAffineFlatTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillAffineFlatKey(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillAffineFlatKeyTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillAffineGouraud(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillAffineGouraudTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillAffineGouraudKey(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillAffineGouraudKeyTrans(tDrawPoly* poly, tMaterialCel* cel, float light);

// The depth test is strict, so on a tie the pixel already there stays. Far depths tie easily: at
// shift 6, z = 100 gives 655 >> 6 = 10 and z = 101 gives 648 >> 6 = 10, so whichever of the two is
// drawn first wins.
void rastZBuffer_FillPersp(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillPerspTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillPerspKey(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillPerspKeyTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
// At a depth shift other than 6, an 8-bit target uses rastZBuffer_SpanPerspFlat8, while a 16-bit
// one uses an unnamed generic instance from the span table.
void rastZBuffer_FillPerspFlat(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillPerspFlatTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
// On 16-bit targets this filler and rastZBuffer_FillPerspFlatKeyTrans draw through unnamed table
// entries at every depth shift.
void rastZBuffer_FillPerspFlatKey(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillPerspFlatKeyTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillPerspGouraud(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillPerspGouraudTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillPerspGouraudKey(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillPerspGouraudKeyTrans(tDrawPoly* poly, tMaterialCel* cel, float light);

// The generic span of a geometry (tFillGeom), target depth, lighting
// (tRastLight) and variant (tFillVariant), which tests and writes each pixel
// with the canvas's depth shift. Null for other targets and for untextured
// colour keys.
tFillSpan rastZBuffer_Span(int32_t geom, int32_t bpp, int32_t light, int32_t variant);

// The routines of the fillers by name, over the polygon being filled (the
// module's fill state): the texture set-ups for the polygon's mip distance;
// the walkers, each moving its chain onto its next edge that covers a line
// (0, or 1 when the chain has reached the bottom vertex); the span routines
// of one line between the two walkers.
void rastZBuffer_SetupAffine(float distance);
// Goes with the perspective walkers and spans; the affine set-up is another instance of the same
// template, so the choice must match the geometry being drawn.
void rastZBuffer_SetupPersp(float distance);
// A result of 1 ends the walk, as the chain has no further edge. Edges that cover no line are
// passed over within the call, so after a 0 the walker stands on an edge with at least one line to
// draw.
int rastZBuffer_SolidLeftEdge(tEdgeWalker* w);
int rastZBuffer_SolidRightEdge(tEdgeWalker* w);
int rastZBuffer_SolidFlatLeftEdge(tEdgeWalker* w);
int rastZBuffer_SolidFlatRightEdge(tEdgeWalker* w);
int rastZBuffer_SolidGouraudLeftEdge(tEdgeWalker* w);
int rastZBuffer_SolidGouraudRightEdge(tEdgeWalker* w);
// Geometry and lighting are compiled into each walker, so take the pair that matches the span
// routine which will read it.
int rastZBuffer_AffineLeftEdge(tEdgeWalker* w);
int rastZBuffer_AffineRightEdge(tEdgeWalker* w);
int rastZBuffer_AffineFlatLeftEdge(tEdgeWalker* w);
int rastZBuffer_AffineFlatRightEdge(tEdgeWalker* w);
int rastZBuffer_AffineGouraudLeftEdge(tEdgeWalker* w);
int rastZBuffer_AffineGouraudRightEdge(tEdgeWalker* w);
// Perspective has pairs for unlit and gouraud only; unlike affine, it has no flat pair by name.
int rastZBuffer_PerspLeftEdge(tEdgeWalker* w);
int rastZBuffer_PerspRightEdge(tEdgeWalker* w);
int rastZBuffer_PerspGouraudLeftEdge(tEdgeWalker* w);
int rastZBuffer_PerspGouraudRightEdge(tEdgeWalker* w);
// Both walkers are const here: the routine draws its line and leaves moving them to the caller.
// The 16 or 8 in a name is the target depth the routine is compiled for, so it must agree with the
// target in st. These named spans are the generic ones, not tied to a level width or a depth
// shift.
void rastZBuffer_SpanAffine16(const tFillState& st, const tEdgeWalker& left,
                              const tEdgeWalker& right);
void rastZBuffer_SpanAffine8(const tFillState& st, const tEdgeWalker& left,
                             const tEdgeWalker& right);
void rastZBuffer_SpanAffineFlat16(const tFillState& st, const tEdgeWalker& left,
                                  const tEdgeWalker& right);
void rastZBuffer_SpanAffineFlat8(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
void rastZBuffer_SpanAffineFlatKey16(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
void rastZBuffer_SpanAffineFlatKey8(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastZBuffer_SpanAffineFlatKeyTrans16(const tFillState& st, const tEdgeWalker& left,
                                          const tEdgeWalker& right);
void rastZBuffer_SpanAffineFlatKeyTrans8(const tFillState& st, const tEdgeWalker& left,
                                         const tEdgeWalker& right);
void rastZBuffer_SpanAffineFlatTrans16(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
void rastZBuffer_SpanAffineFlatTrans8(const tFillState& st, const tEdgeWalker& left,
                                      const tEdgeWalker& right);
void rastZBuffer_SpanAffineGouraud16(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
void rastZBuffer_SpanAffineGouraud8(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastZBuffer_SpanAffineGouraudKey16(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastZBuffer_SpanAffineGouraudKey8(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
void rastZBuffer_SpanAffineGouraudKeyTrans16(const tFillState& st, const tEdgeWalker& left,
                                             const tEdgeWalker& right);
void rastZBuffer_SpanAffineGouraudKeyTrans8(const tFillState& st, const tEdgeWalker& left,
                                            const tEdgeWalker& right);
void rastZBuffer_SpanAffineGouraudTrans16(const tFillState& st, const tEdgeWalker& left,
                                          const tEdgeWalker& right);
void rastZBuffer_SpanAffineGouraudTrans8(const tFillState& st, const tEdgeWalker& left,
                                         const tEdgeWalker& right);
void rastZBuffer_SpanAffineKey16(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
void rastZBuffer_SpanAffineKey8(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
void rastZBuffer_SpanAffineKeyTrans16(const tFillState& st, const tEdgeWalker& left,
                                      const tEdgeWalker& right);
void rastZBuffer_SpanAffineKeyTrans8(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
void rastZBuffer_SpanAffineTrans16(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
void rastZBuffer_SpanAffineTrans8(const tFillState& st, const tEdgeWalker& left,
                                  const tEdgeWalker& right);
void rastZBuffer_SpanPersp16(const tFillState& st, const tEdgeWalker& left,
                             const tEdgeWalker& right);
void rastZBuffer_SpanPersp8(const tFillState& st, const tEdgeWalker& left,
                            const tEdgeWalker& right);
// For perspective flat, the opaque, key and key-translucent spans are named for 8-bit targets
// only. rastZBuffer_Span gives the 16-bit ones.
void rastZBuffer_SpanPerspFlat8(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
void rastZBuffer_SpanPerspFlatKey8(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
void rastZBuffer_SpanPerspFlatKeyTrans8(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastZBuffer_SpanPerspFlatTrans16(const tFillState& st, const tEdgeWalker& left,
                                      const tEdgeWalker& right);
void rastZBuffer_SpanPerspFlatTrans8(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
// Depth runs out at both ends of the range. At shift 6, z = 1025 gives 63 >> 6 = 0, which is
// greater than no entry, so the pixel is not drawn even where the buffer holds 0. At z = 1/64 the
// value 65536 is held to 65535, and anything nearer ties with it.
void rastZBuffer_SpanPerspGouraud16(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastZBuffer_SpanPerspGouraud8(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
void rastZBuffer_SpanPerspGouraudKey16(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
void rastZBuffer_SpanPerspGouraudKey8(const tFillState& st, const tEdgeWalker& left,
                                      const tEdgeWalker& right);
void rastZBuffer_SpanPerspGouraudKeyTrans16(const tFillState& st, const tEdgeWalker& left,
                                            const tEdgeWalker& right);
void rastZBuffer_SpanPerspGouraudKeyTrans8(const tFillState& st, const tEdgeWalker& left,
                                           const tEdgeWalker& right);
void rastZBuffer_SpanPerspGouraudTrans16(const tFillState& st, const tEdgeWalker& left,
                                         const tEdgeWalker& right);
void rastZBuffer_SpanPerspGouraudTrans8(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastZBuffer_SpanPerspKey16(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
void rastZBuffer_SpanPerspKey8(const tFillState& st, const tEdgeWalker& left,
                               const tEdgeWalker& right);
void rastZBuffer_SpanPerspKeyTrans16(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
void rastZBuffer_SpanPerspKeyTrans8(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastZBuffer_SpanPerspTrans16(const tFillState& st, const tEdgeWalker& left,
                                  const tEdgeWalker& right);
void rastZBuffer_SpanPerspTrans8(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
// Solid spans are opaque or translucent only: with no texture there is no texel 0 to leave out,
// and rastZBuffer_Span answers null for a solid key.
void rastZBuffer_SpanSolid16(const tFillState& st, const tEdgeWalker& left,
                             const tEdgeWalker& right);
void rastZBuffer_SpanSolid8(const tFillState& st, const tEdgeWalker& left,
                            const tEdgeWalker& right);
void rastZBuffer_SpanSolidFlat16(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
void rastZBuffer_SpanSolidFlat8(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
// Two translucent polygons at equal depth do not build up on a pixel: the first writes its depth,
// and the second is not greater and is dropped.
void rastZBuffer_SpanSolidFlatTrans16(const tFillState& st, const tEdgeWalker& left,
                                      const tEdgeWalker& right);
void rastZBuffer_SpanSolidFlatTrans8(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
void rastZBuffer_SpanSolidGouraud16(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastZBuffer_SpanSolidGouraud8(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
void rastZBuffer_SpanSolidGouraudTrans16(const tFillState& st, const tEdgeWalker& left,
                                         const tEdgeWalker& right);
void rastZBuffer_SpanSolidGouraudTrans8(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastZBuffer_SpanSolidTrans16(const tFillState& st, const tEdgeWalker& left,
                                  const tEdgeWalker& right);
void rastZBuffer_SpanSolidTrans8(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
