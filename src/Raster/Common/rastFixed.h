// The fixed-point arithmetic every rasterizer family shares. Positions,
// texture coordinates and light are 32-bit 16.16 values; their sums wrap as
// the hardware adds do (done in unsigned arithmetic, since signed overflow is
// undefined), and every float that becomes one goes through a saturating
// conversion, so a wild value can never become undefined behaviour.
#pragma once

#include <cstdint>

#include "General/stdMath.h"

// A 16.16 value rounded up to a whole pixel: itself when integral.
inline int32_t rastFixed_Ceil16(int32_t a) {
    return (int32_t)(((uint32_t)a + 0xFFFFu) & 0xFFFF0000u);
}

// Bits 16 to 47 of the 64-bit product: a 16.16 product.
inline int32_t rastFixed_Mul16(int32_t a, int32_t b) {
    return (int32_t)(((int64_t)a * b) >> 16);
}

inline int32_t rastFixed_Add(int32_t a, int32_t b) {
    return (int32_t)((uint32_t)a + (uint32_t)b);
}

inline int32_t rastFixed_Sub(int32_t a, int32_t b) {
    return (int32_t)((uint32_t)a - (uint32_t)b);
}

// a + n * step, wrapping.
inline int32_t rastFixed_AddSteps(int32_t a, int32_t n, int32_t step) {
    return (int32_t)((uint32_t)a + (uint32_t)n * (uint32_t)step);
}

// A float as 16.16, rounded toward minus infinity.
inline int32_t rastFixed_FromFloat(float x) {
    return stdMath_FloorToInt(x * 65536.0f);
}

// The gouraud rule: a per-pixel light step between -1309 and -1 (16.16)
// is taken as 0, so that a light drifting down by less than 1/50 of a row a
// pixel does not wrap to full light at the span's end.
inline int32_t rastFixed_LightStep(int32_t step) {
    return step > -1310 && step < 0 ? 0 : step;
}

// The colormap row of a 16.16 light: its integer part modulo 64.
inline int32_t rastFixed_LightRow(int32_t light) {
    return (light >> 16) & 63;
}

// The colormap row of a flat light value (light times 63): rounded down and
// held to 0..63, so that no value reads outside the 64-row tables.
inline int32_t rastFixed_FlatRow(float light) {
    int32_t row = stdMath_FloorToInt(light);
    return row < 0 ? 0 : row > 63 ? 63 : row;
}

// The 16-bit inverse depth of a 16.16 1/z: shifted right by the canvas's
// depth shift and held to 0..0xFFFF, so that a depth too near for 16 bits
// stays nearest and a negative one farthest instead of wrapping.
inline uint16_t rastFixed_Depth(int64_t z, int32_t shift) {
    int64_t v = z >> shift;
    return (uint16_t)(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v);
}
