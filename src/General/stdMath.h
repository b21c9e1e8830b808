// Scalar math in degrees: angle normalisation, table sine/cosine/tangent,
// short-series arcsine and arctangent, length approximations, and the
// float-to-integer conversions every module uses.
#pragma once

#include <cstdint>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

extern const float stdMath_aSinTable[4096]; // sin(i * 90 / 4096 degrees), six decimals
extern const float stdMath_aTanTable[4096]; // tan(i * 90 / 4096 degrees), six decimals

constexpr float STDMATH_STEPS_PER_DEGREE = 45.511112f; // 16384 / 360
constexpr float STDMATH_RAD_TO_DEG = 57.295784f;

// Float to integer conversions. They saturate at the int32 range and give 0
// for NaN, so a wild value can never become undefined behaviour.
inline int32_t stdMath_TruncToInt(float x) {
    if (x >= 2147483648.0f) return INT32_MAX;
    if (x > -2147483648.0f) return (int32_t)x;
    return x == x ? INT32_MIN : 0;
}

inline int32_t stdMath_FloorToInt(float x) {
    if (x >= 2147483648.0f) return INT32_MAX;
    if (x > -2147483648.0f) {
        int32_t t = (int32_t)x;
        return ((float)t > x) ? t - 1 : t;
    }
    return x == x ? INT32_MIN : 0;
}

inline int32_t stdMath_CeilToInt(float x) {
    if (x >= 2147483648.0f) return INT32_MAX;
    if (x > -2147483648.0f) {
        int32_t t = (int32_t)x;
        if ((float)t < x && t != INT32_MAX) ++t;
        return t;
    }
    return x == x ? INT32_MIN : 0;
}

// Round half away from zero.
inline int32_t stdMath_RoundToInt(float x) {
    return x >= 0.0f ? stdMath_FloorToInt(x + 0.5f) : stdMath_CeilToInt(x - 0.5f);
}

// Round half to even, as the processor's default rounding does.
inline int32_t stdMath_RoundEvenToInt(float x) {
    if (x >= 2147483648.0f) return INT32_MAX;
    if (!(x > -2147483648.0f)) return x == x ? INT32_MIN : 0;
#if defined(__SSE__)
    // The conversion rounds by the control register, which the program
    // leaves at its start: to nearest, ties to even.
    return _mm_cvtss_si32(_mm_set_ss(x));
#else
    int32_t t = stdMath_FloorToInt(x);
    double d = (double)x - t; // exact
    if (d > 0.5 || (d == 0.5 && (t & 1))) ++t;
    return t;
#endif
}

inline int32_t stdMath_TruncDoubleToInt(double x) {
    if (x >= 2147483648.0) return INT32_MAX;
    if (x > -2147483649.0) return (int32_t)x;
    return x == x ? INT32_MIN : 0;
}

// Floor as a float; values beyond 2^23 are already integers.
inline float stdMath_Floor(float x) {
    if (!(x > -8388608.0f && x < 8388608.0f)) return x;
    float t = (float)(int32_t)x;
    return t > x ? t - 1.0f : t;
}

float stdMath_IntPow(float x, int n);
float stdMath_NormalizeAngle(float degrees);
float stdMath_NormalizeAngleSigned(float degrees);
float stdMath_AngleDiff(float a, float b);
void stdMath_SinCos(float degrees, float* sine, float* cosine);
float stdMath_Tan(float degrees);
float stdMath_ArcSin1(float x);
float stdMath_ArcSin2(float x);
float stdMath_ArcSin3(float x);
float stdMath_ArcTan1(float x, float y);
float stdMath_ArcTan2(float x, float y);
float stdMath_ArcTan3(float x, float y);
float stdMath_ArcTan4(float x, float y);
int32_t stdMath_FloorDivMod(int32_t a, int32_t b, int32_t* quotient, int32_t* remainder);
float stdMath_Dist2Approx1(float x, float y);
float stdMath_Dist2Approx2(float x, float y);
float stdMath_Dist2Approx3(float x, float y);
float stdMath_Dist2Approx4(float x, float y);
float stdMath_Dist3Approx1(float x, float y, float z);
float stdMath_Dist3Approx2(float x, float y, float z);
float stdMath_Dist3Approx3(float x, float y, float z);
float stdMath_Sqrt(float x);
