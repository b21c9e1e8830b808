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

typedef tEdgeWalker tZEdgeWalker;

// The polygon being filled, for the span routines.
extern tFillState rastZBuffer_fillState;

void rastZBuffer_DrawPoints(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_DrawWire(tDrawPoly* poly, tMaterialCel* cel, float light);

void rastZBuffer_FillSolid(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillSolidTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillSolidFlat(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillSolidFlatTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillSolidGouraud(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillSolidGouraudTrans(tDrawPoly* poly, tMaterialCel* cel, float light);

void rastZBuffer_FillAffine(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillAffineTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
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

void rastZBuffer_FillPersp(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillPerspTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillPerspKey(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillPerspKeyTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillPerspFlat(tDrawPoly* poly, tMaterialCel* cel, float light);
void rastZBuffer_FillPerspFlatTrans(tDrawPoly* poly, tMaterialCel* cel, float light);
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
