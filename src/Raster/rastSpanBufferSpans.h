// The span routines of the span buffer: the depth fill behind opaque spans
// and the drawers of the opaque textured spans. Each takes one span and the
// drawing state its polygon's emitter filled, and writes into the target the
// state names; none of them tests depth or clips.
#pragma once

#include <array>

#include "Raster/Common/rastTexel.h"
#include "Raster/rastSpanBuffer.h"

// The 16-bit inverse depth of every pixel of the span: 1/z in 16.16 shifted
// right by the depth shift (6 built in, or the state's), held to 0..0xFFFF.
void rastSpanBuffer_WriteDepth6(const tSpan& span, const tSpanDrawState& st);
void rastSpanBuffer_WriteDepth(const tSpan& span, const tSpanDrawState& st);

// The drawers of opaque textured spans, by family: affine and perspective,
// 8- and 16-bit targets, unlit, flat and gouraud. Each family is a table of
// seven members: the generic member first, then the members for levels 8,
// 16, 32, 64, 128 and 256 texels wide (rastTexel_Member picks one by the
// level's row length); every member draws what the generic member draws.
// A drawer writes every pixel of the span through the state's level and
// colormap rows, and no depth. On 16-bit targets the unlit and flat
// families are one (their colour rows differ).
typedef tSpanDrawer tSpanDrawerFamily[RASTTEXEL_MEMBERS];
extern const tSpanDrawerFamily rastSpanBufferSpans_aAffine8;
extern const tSpanDrawerFamily rastSpanBufferSpans_aAffineFlat8;
extern const tSpanDrawerFamily rastSpanBufferSpans_aAffineGouraud8;
extern const tSpanDrawerFamily rastSpanBufferSpans_aAffine16;
extern const tSpanDrawerFamily rastSpanBufferSpans_aAffineFlat16;
extern const tSpanDrawerFamily rastSpanBufferSpans_aAffineGouraud16;
extern const tSpanDrawerFamily rastSpanBufferSpans_aPersp8;
extern const tSpanDrawerFamily rastSpanBufferSpans_aPerspFlat8;
extern const tSpanDrawerFamily rastSpanBufferSpans_aPerspGouraud8;
extern const tSpanDrawerFamily rastSpanBufferSpans_aPersp16;
extern const tSpanDrawerFamily rastSpanBufferSpans_aPerspFlat16;
extern const tSpanDrawerFamily rastSpanBufferSpans_aPerspGouraud16;

// The members by name (the perspective width members are the tables' own).
void rastSpanBufferSpans_Affine8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Affine8W8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Affine8W16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Affine8W32(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Affine8W64(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Affine8W128(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Affine8W256(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineFlat8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineFlat8W8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineFlat8W16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineFlat8W32(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineFlat8W64(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineFlat8W128(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineFlat8W256(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineGouraud8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineGouraud8W8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineGouraud8W16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineGouraud8W32(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineGouraud8W64(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineGouraud8W128(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineGouraud8W256(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Affine16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Affine16W8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Affine16W16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Affine16W32(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Affine16W64(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Affine16W128(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Affine16W256(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineFlat16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineFlat16W8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineFlat16W16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineFlat16W32(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineFlat16W64(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineFlat16W128(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineFlat16W256(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineGouraud16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineGouraud16W8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineGouraud16W16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineGouraud16W32(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineGouraud16W64(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineGouraud16W128(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_AffineGouraud16W256(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Persp8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Persp8W8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Persp8W16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Persp8W32(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Persp8W64(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Persp8W128(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Persp8W256(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspFlat8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspFlat8W8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspFlat8W16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspFlat8W32(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspFlat8W64(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspFlat8W128(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspFlat8W256(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspGouraud8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspGouraud8W8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspGouraud8W16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspGouraud8W32(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspGouraud8W64(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspGouraud8W128(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspGouraud8W256(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Persp16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Persp16W8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Persp16W16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Persp16W32(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Persp16W64(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Persp16W128(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_Persp16W256(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspFlat16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspFlat16W8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspFlat16W16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspFlat16W32(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspFlat16W64(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspFlat16W128(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspFlat16W256(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspGouraud16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspGouraud16W8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspGouraud16W16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspGouraud16W32(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspGouraud16W64(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspGouraud16W128(const tSpan& span, const tSpanDrawState& st);
void rastSpanBufferSpans_PerspGouraud16W256(const tSpan& span, const tSpanDrawState& st);

// The family of a kind (SPANKIND_AFFINE or SPANKIND_PERSP), target depth
// (8 or 16) and lighting (tRastLight); null for other targets.
const tSpanDrawer* rastSpanBufferSpans_Family(int32_t kind, int32_t bpp, int32_t light);

// The spans of colour-keyed textured polygons: texel 0 leaves colour and
// depth as they are; every other texel is drawn and its depth written (when
// the canvas has a depth buffer), the depth stepping on over skipped pixels.
// Affine key spans sample without the rounding bias.
void rastSpanBuffer_SpanAffineUnlitKey8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBuffer_SpanAffineUnlitKey16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBuffer_SpanAffineFlatKey8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBuffer_SpanAffineFlatKey16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBuffer_SpanAffineGouraudKey8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBuffer_SpanAffineGouraudKey16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBuffer_SpanPerspUnlitKey8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBuffer_SpanPerspUnlitKey16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBuffer_SpanPerspFlatKey8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBuffer_SpanPerspFlatKey16(const tSpan& span, const tSpanDrawState& st);
void rastSpanBuffer_SpanPerspGouraudKey8(const tSpan& span, const tSpanDrawState& st);
void rastSpanBuffer_SpanPerspGouraudKey16(const tSpan& span, const tSpanDrawState& st);

// The perspective drawers of a target depth (8 or 16) and lighting
// (tRastLight) as list drawers: each member draws a polygon's whole span
// list, span by span as its drawer of the same width would; null for other
// targets.
typedef void (*tSpanListDrawer)(const tSpan* first, const tSpanDrawState& st);
typedef std::array<tSpanListDrawer, RASTTEXEL_MEMBERS> tSpanListFamily;
const tSpanListDrawer* rastSpanBufferSpans_PerspLists(int32_t bpp, int32_t light);

// The key span of a kind, target depth and lighting; null for other targets.
tSpanDrawer rastSpanBufferSpans_KeySpan(int32_t kind, int32_t bpp, int32_t light);
