// The span routines of the span buffer: the depth fill behind opaque spans
// and the drawers of the opaque textured spans. Each takes one span and the
// drawing state its polygon's emitter filled, and writes into the target the
// state names; none of them tests depth or clips.
#pragma once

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

// The key span of a kind, target depth and lighting; null for other targets.
tSpanDrawer rastSpanBufferSpans_KeySpan(int32_t kind, int32_t bpp, int32_t light);
