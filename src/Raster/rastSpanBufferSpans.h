// The span routines of the span buffer: the depth fill behind opaque spans
// and the drawers of the opaque textured spans. Each takes one span and the
// drawing state its polygon's emitter filled, and writes into the target the
// state names; none of them tests depth or clips.
#pragma once

#include "Raster/rastSpanBuffer.h"

// The 16-bit inverse depth of every pixel of the span: 1/z in 16.16 shifted
// right by the depth shift (6 built in, or the state's), held to 0..0xFFFF.
void rastSpanBuffer_WriteDepth6(const tSpan& span, const tSpanDrawState& st);
void rastSpanBuffer_WriteDepth(const tSpan& span, const tSpanDrawState& st);
