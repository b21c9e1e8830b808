// The direct polygon fillers: one polygon at a time into the current
// camera's canvas, with no depth test and no depth written, in the order the
// draw list hands them over; the game draws the first-person weapon with
// them over the finished scene.
//
// Points, the outline, and fills in the cel's colour or its texture (affine
// or perspective-correct), unlit, at one light row (the third argument, a
// row 0..63 as a float; the other fillers ignore it) or with a row per
// vertex (the polygon's intensities, already rows), opaque, translucent
// through the palette colormap's table, colour-keyed (texel 0 left out) or
// both, on 8- and 16-bit canvases. On 8-bit canvases the opaque textured
// fillers draw through span routines specialised by the width of the mip
// level (rastDirectSpans).
//
// A filler draws nothing for a canvas of another depth, a polygon it cannot
// walk safely (see rastFill_TakePolygon), a missing cel or a texture it
// cannot sample, or a colormap without a table it reads.
#pragma once

#include "Raster/Common/rastFill.h"
#include "Render/gfxDrawList.h"

// The polygon being filled, for the span routines.
extern tFillState rastDirect_fillState;

void rastDirect_DrawPoints(tDrawPoly* poly, tMaterialCel* cel, float light);
// Through the canvas line primitive, each end held to the clip rectangle.
void rastDirect_DrawWire(tDrawPoly* poly, tMaterialCel* cel, float light);

void rastDirect_FillSolid(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillSolidTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillSolidFlat(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillSolidFlatTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillSolidGouraud(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillSolidGouraudTrans(tDrawPoly* poly, tMaterialCel* cel, float light);

void rastDirect_FillAffine(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillAffineTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillAffineKey(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillAffineKeyTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillAffineFlat(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillAffineFlatTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillAffineFlatKey(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillAffineFlatKeyTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillAffineGouraud(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillAffineGouraudTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillAffineGouraudKey(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillAffineGouraudKeyTrans(tDrawPoly* poly, tMaterialCel* cel, float light);

void rastDirect_FillPersp(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillPerspTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillPerspKey(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillPerspKeyTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillPerspFlat(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillPerspFlatTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillPerspFlatKey(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillPerspFlatKeyTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillPerspGouraud(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillPerspGouraudTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillPerspGouraudKey(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastDirect_FillPerspGouraudKeyTrans(tDrawPoly* poly, tMaterialCel* cel, float light);

// The span routine of a geometry (tFillGeom), target depth, lighting
// (tRastLight) and variant (tFillVariant): on 8-bit targets the opaque
// textured ones are the generic members of rastDirectSpans. Null for other
// targets and for untextured colour keys.
tFillSpan rastDirect_Span(int32_t geom, int32_t bpp, int32_t light, int32_t variant);

// The routines of the fillers by name, over the polygon being filled (the
// module's fill state): the texture set-ups for the polygon's mip distance;
// the walkers, each moving its chain onto its next edge that covers a line
// (0, or 1 when the chain has reached the bottom vertex); the span routines
// of one line between the two walkers.
void rastDirect_SetupAffine(float distance);
void rastDirect_SetupPersp(float distance);
int rastDirect_WalkSolidLeft(tEdgeWalker* w);
int rastDirect_WalkSolidRight(tEdgeWalker* w);
int rastDirect_WalkSolidFlatLeft(tEdgeWalker* w);
int rastDirect_WalkSolidFlatRight(tEdgeWalker* w);
int rastDirect_WalkSolidGouraudLeft(tEdgeWalker* w);
int rastDirect_WalkSolidGouraudRight(tEdgeWalker* w);
int rastDirect_WalkAffineLeft(tEdgeWalker* w);
int rastDirect_WalkAffineRight(tEdgeWalker* w);
int rastDirect_WalkAffineFlatLeft(tEdgeWalker* w);
int rastDirect_WalkAffineFlatRight(tEdgeWalker* w);
int rastDirect_WalkAffineGouraudLeft(tEdgeWalker* w);
int rastDirect_WalkAffineGouraudRight(tEdgeWalker* w);
int rastDirect_WalkPerspLeft(tEdgeWalker* w);
int rastDirect_WalkPerspRight(tEdgeWalker* w);
int rastDirect_WalkPerspGouraudLeft(tEdgeWalker* w);
int rastDirect_WalkPerspGouraudRight(tEdgeWalker* w);
void rastDirect_SpanAffine16(const tFillState& st, const tEdgeWalker& left,
                             const tEdgeWalker& right);
void rastDirect_SpanAffineFlat16(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
void rastDirect_SpanAffineFlatKey16(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastDirect_SpanAffineFlatKey8(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
void rastDirect_SpanAffineFlatKeyTrans16(const tFillState& st, const tEdgeWalker& left,
                                         const tEdgeWalker& right);
void rastDirect_SpanAffineFlatKeyTrans8(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastDirect_SpanAffineFlatTrans16(const tFillState& st, const tEdgeWalker& left,
                                      const tEdgeWalker& right);
void rastDirect_SpanAffineFlatTrans8(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
void rastDirect_SpanAffineGouraud16(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastDirect_SpanAffineGouraudKey16(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
void rastDirect_SpanAffineGouraudKey8(const tFillState& st, const tEdgeWalker& left,
                                      const tEdgeWalker& right);
void rastDirect_SpanAffineGouraudKeyTrans16(const tFillState& st, const tEdgeWalker& left,
                                            const tEdgeWalker& right);
void rastDirect_SpanAffineGouraudKeyTrans8(const tFillState& st, const tEdgeWalker& left,
                                           const tEdgeWalker& right);
void rastDirect_SpanAffineGouraudTrans16(const tFillState& st, const tEdgeWalker& left,
                                         const tEdgeWalker& right);
void rastDirect_SpanAffineGouraudTrans8(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastDirect_SpanAffineKey16(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
void rastDirect_SpanAffineKey8(const tFillState& st, const tEdgeWalker& left,
                               const tEdgeWalker& right);
void rastDirect_SpanAffineKeyTrans16(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
void rastDirect_SpanAffineKeyTrans8(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastDirect_SpanAffineTrans16(const tFillState& st, const tEdgeWalker& left,
                                  const tEdgeWalker& right);
void rastDirect_SpanAffineTrans8(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
void rastDirect_SpanPersp16(const tFillState& st, const tEdgeWalker& left,
                            const tEdgeWalker& right);
void rastDirect_SpanPerspFlat16(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
void rastDirect_SpanPerspFlatKey16(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
void rastDirect_SpanPerspFlatKey8(const tFillState& st, const tEdgeWalker& left,
                                  const tEdgeWalker& right);
void rastDirect_SpanPerspFlatKeyTrans16(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastDirect_SpanPerspFlatKeyTrans8(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
void rastDirect_SpanPerspFlatTrans16(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
void rastDirect_SpanPerspFlatTrans8(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastDirect_SpanPerspGouraud16(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
void rastDirect_SpanPerspGouraudKey16(const tFillState& st, const tEdgeWalker& left,
                                      const tEdgeWalker& right);
void rastDirect_SpanPerspGouraudKey8(const tFillState& st, const tEdgeWalker& left,
                                     const tEdgeWalker& right);
void rastDirect_SpanPerspGouraudKeyTrans16(const tFillState& st, const tEdgeWalker& left,
                                           const tEdgeWalker& right);
void rastDirect_SpanPerspGouraudKeyTrans8(const tFillState& st, const tEdgeWalker& left,
                                          const tEdgeWalker& right);
void rastDirect_SpanPerspGouraudTrans16(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastDirect_SpanPerspGouraudTrans8(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
void rastDirect_SpanPerspKey16(const tFillState& st, const tEdgeWalker& left,
                               const tEdgeWalker& right);
void rastDirect_SpanPerspKey8(const tFillState& st, const tEdgeWalker& left,
                              const tEdgeWalker& right);
void rastDirect_SpanPerspKeyTrans16(const tFillState& st, const tEdgeWalker& left,
                                    const tEdgeWalker& right);
void rastDirect_SpanPerspKeyTrans8(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
void rastDirect_SpanPerspTrans16(const tFillState& st, const tEdgeWalker& left,
                                 const tEdgeWalker& right);
void rastDirect_SpanPerspTrans8(const tFillState& st, const tEdgeWalker& left,
                                const tEdgeWalker& right);
void rastDirect_SpanSolidGouraud16(const tFillState& st, const tEdgeWalker& left,
                                   const tEdgeWalker& right);
void rastDirect_SpanSolidGouraud8(const tFillState& st, const tEdgeWalker& left,
                                  const tEdgeWalker& right);
void rastDirect_SpanSolidGouraudTrans16(const tFillState& st, const tEdgeWalker& left,
                                        const tEdgeWalker& right);
void rastDirect_SpanSolidGouraudTrans8(const tFillState& st, const tEdgeWalker& left,
                                       const tEdgeWalker& right);
