/*
 * Computes trigonometry in degrees, angle wrapping and cheap length estimates in single precision.
 * Sine, cosine and tangent wrap the angle to one turn, scale it to 16384 steps and blend two
 * neighbouring table entries. The inverse functions fold their input into a short range, run a
 * short polynomial there and unfold the result. Numbered variants share the folding and differ in
 * polynomial or weights.
 */
#include "General/stdMath.h"

#include <cmath>
#include <utility>

namespace {

inline float absf(float x) {
    return x < 0.0f ? -x : x;
}

// Step n of a full turn (16384 steps) read from a quarter-turn table. The
// mirrored quadrants read entry 4095 - i (= i ^ 4095), one step short of the
// exact mirror; the tables were tuned with that reading and the game's motion
// depends on it. Mirror and sign are computed, not branched on.
constexpr float kSign[2] = {1.0f, -1.0f};

// Odd quadrants read the table backwards and the second half turn is negative: step 5000 has q = 1
// and offset 904, so it reads entry 904 ^ 4095 = 3191 with a plus sign.
inline float sineStep(int32_t n) {
    n &= 16383;
    int32_t q = n >> 12;
    int32_t i = (n & 4095) ^ ((q & 1) ? 4095 : 0);
    return kSign[q >> 1] * stdMath_aSinTable[i];
}

// Sine a quarter turn ahead: here the even quadrants are mirrored, and q = 1 and 2 are negative.
inline float cosineStep(int32_t n) {
    n &= 16383;
    int32_t q = n >> 12;
    int32_t i = (n & 4095) ^ ((q & 1) ? 0 : 4095);
    return kSign[((q + 1) >> 1) & 1] * stdMath_aSinTable[i];
}

inline float tangentStep(int32_t n) {
    n &= 16383;
    int32_t q = n >> 12;
    int32_t i = (n & 4095) ^ ((q & 1) ? 4095 : 0);
    return kSign[q & 1] * stdMath_aTanTable[i];
}

// The series only runs up to sin 45 degrees; above that, arcsin x = 90 - arcsin sqrt(1 - x * x),
// so 0.8 is worked out from 0.6. Beyond 1 in magnitude the root is NaN.
float arcSin(float x, float (*series)(float)) {
    float r = absf(x);
    float result;
    if (r <= 0.70710677f) {
        result = series(r) * STDMATH_RAD_TO_DEG;
    } else {
        float d = stdMath_Sqrt(1.0f - x * x);
        result = 90.0f - series(d) * STDMATH_RAD_TO_DEG;
    }
    return x < 0.0f ? -result : result;
}

float arcTan(float x, float y, float (*series)(float)) {
    // Keeps the ratio below from becoming 0 / 0.
    if (x == 0.0f && y == 0.0f) return 0.0f;
    float ax = absf(x);
    float ay = absf(y);
    // Smaller over larger keeps r within 0 to 1. The lines after it undo the swap, then the
    // mirroring in x; a positive y gives a negative angle, so (-1, 1) comes out near -135.
    float r = (ay <= ax) ? ay / ax : ax / ay;
    float h = series(r) * STDMATH_RAD_TO_DEG;
    float angle = (ax >= ay) ? h : 90.0f - h;
    if (x < 0.0f) angle = 180.0f - angle;
    return (y >= 0.0f) ? -angle : angle;
}

void order3(float x, float y, float z, float* big, float* mid, float* small) {
    float a = absf(x), b = absf(y), c = absf(z);
    if (a < b) std::swap(a, b);
    // The smallest now sits in c, and the last swap orders the other two.
    if (b < c) std::swap(b, c);
    if (a < b) std::swap(a, b);
    *big = a;
    *mid = b;
    *small = c;
}

} // namespace

float stdMath_IntPow(float x, int n) {
    float result = x;
    for (int i = 1; i < n; ++i) result *= x;
    return result;
}

float stdMath_NormalizeAngle(float a) {
    float r;
    if (a >= 0.0f) {
        if (a < 360.0f) return a;
        r = a - stdMath_Floor(a / 360.0f) * 360.0f;
    } else {
        float d = -a;
        if (d < 360.0f)
            r = 360.0f - d;
        else
            r = 360.0f - (d - stdMath_Floor(d / 360.0f) * 360.0f);
    }
    // For huge magnitudes the quotient is inexact and r can land outside the
    // turn; the exact remainder brings it back, so callers can index tables.
    if (!(r >= 0.0f && r <= 360.0f) && r == r) {
        r = std::fmod(a, 360.0f);
        if (r < 0.0f) r += 360.0f;
    }
    // -360, or a tiny negative angle rounded up, arrives as exactly 360. NaN passes through
    // unchanged.
    if (r == 360.0f) r = 0.0f;
    return r;
}

float stdMath_NormalizeAngleSigned(float a) {
    float r = stdMath_NormalizeAngle(a);
    return r > 180.0f ? r - 360.0f : r;
}

// The shorter signed turn from a to b: 350 to 10 gives -340, then 20. Both angles are already
// within one turn, so one correction is enough.
float stdMath_AngleDiff(float a, float b) {
    float d = stdMath_NormalizeAngle(b) - stdMath_NormalizeAngle(a);
    if (d < -180.0f)
        d += 360.0f;
    else if (d > 180.0f)
        d -= 360.0f;
    return d;
}

void stdMath_SinCos(float degrees, float* sine, float* cosine) {
    float f = stdMath_NormalizeAngle(degrees) * STDMATH_STEPS_PER_DEGREE;
    float fl = stdMath_Floor(f);
    int32_t l = stdMath_TruncToInt(fl);
    float t = f - fl;
    // At the end of the turn l + 1 reaches 16384, which the step functions mask back to 0.
    float s0 = sineStep(l), s1 = sineStep(l + 1);
    float c0 = cosineStep(l), c1 = cosineStep(l + 1);
    *sine = s0 + (s1 - s0) * t;
    *cosine = c0 + (c1 - c0) * t;
}

float stdMath_Tan(float degrees) {
    float f = stdMath_NormalizeAngle(degrees) * STDMATH_STEPS_PER_DEGREE;
    float fl = stdMath_Floor(f);
    int32_t l = stdMath_TruncToInt(fl);
    float t = f - fl;
    float u0 = tangentStep(l), u1 = tangentStep(l + 1);
    return u0 + (u1 - u0) * t;
}

// The cubic factor stands above the Taylor value of 1/6, making up for the terms left out.
float stdMath_ArcSin1(float x) {
    return arcSin(x, [](float r) { return r + 0.212749f * stdMath_IntPow(r, 3); });
}

float stdMath_ArcSin2(float x) {
    return arcSin(x, [](float r) {
        return r + stdMath_IntPow(r, 3) / 6.0f + 0.105502f * stdMath_IntPow(r, 5);
    });
}

float stdMath_ArcSin3(float x) {
    return arcSin(x, [](float r) {
        return r + stdMath_IntPow(r, 3) / 6.0f + 0.075f * stdMath_IntPow(r, 5) +
               0.066797f * stdMath_IntPow(r, 7);
    });
}

float stdMath_ArcTan1(float x, float y) {
    return arcTan(x, y, [](float r) { return r - 0.22629f * stdMath_IntPow(r, 3); });
}

float stdMath_ArcTan2(float x, float y) {
    return arcTan(x, y, [](float r) {
        return r - stdMath_IntPow(r, 3) / 3.0f + 0.12366f * stdMath_IntPow(r, 5);
    });
}

float stdMath_ArcTan3(float x, float y) {
    return arcTan(x, y, [](float r) {
        return r - stdMath_IntPow(r, 3) / 3.0f + stdMath_IntPow(r, 5) / 5.0f -
               0.08392f * stdMath_IntPow(r, 7);
    });
}

float stdMath_ArcTan4(float x, float y) {
    return arcTan(x, y, [](float r) {
        return r - stdMath_IntPow(r, 3) / 3.0f + stdMath_IntPow(r, 5) / 5.0f -
               stdMath_IntPow(r, 7) / 7.0f + 0.063235f * stdMath_IntPow(r, 9);
    });
}

// For a positive b the remainder ends in 0 to b - 1: -7 by 3 truncates to -2 rest -1, corrected to
// -3 rest 2. b must not be 0.
int32_t stdMath_FloorDivMod(int32_t a, int32_t b, int32_t* quotient, int32_t* remainder) {
    int32_t q = a / b;
    int32_t r = a % b;
    if (r < 0) {
        --q;
        r += b;
    }
    *quotient = q;
    *remainder = r;
    return q;
}

float stdMath_Dist2Approx1(float x, float y) {
    float ax = absf(x), ay = absf(y);
    return ax > ay ? ax + ay / 2.0f : ay + ax / 2.0f;
}

float stdMath_Dist2Approx2(float x, float y) {
    float ax = absf(x), ay = absf(y);
    return ax > ay ? ax + ay / 4.0f : ay + ax / 4.0f;
}

float stdMath_Dist2Approx3(float x, float y) {
    float ax = absf(x), ay = absf(y);
    return ax > ay ? ax + 0.375f * ay : ay + 0.375f * ax;
}

float stdMath_Dist2Approx4(float x, float y) {
    float ax = absf(x), ay = absf(y);
    float big = ax > ay ? ax : ay;
    float small = ax > ay ? ay : ax;
    float mix = 0.875f * big + small / 2.0f;
    // The weighted sum drops below the longer side when the other is short: (8, 0) mixes to 7, so
    // 8 is returned.
    return mix > big ? mix : big;
}

float stdMath_Dist3Approx1(float x, float y, float z) {
    float big, mid, small;
    order3(x, y, z, &big, &mid, &small);
    return big + mid / 2.0f + small / 2.0f;
}

float stdMath_Dist3Approx2(float x, float y, float z) {
    float big, mid, small;
    order3(x, y, z, &big, &mid, &small);
    return big + 0.3125f * mid + small / 2.0f;
}

float stdMath_Dist3Approx3(float x, float y, float z) {
    float big, mid, small;
    order3(x, y, z, &big, &mid, &small);
    return big + 0.34375f * mid + small / 2.0f;
}

float stdMath_Sqrt(float x) {
    return std::sqrt(x);
}
