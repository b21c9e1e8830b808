/*
 * Plain component arithmetic on vectors the caller owns; nothing is allocated and no state is kept
 * between calls. Most in-place forms call the separate-output form with the same vector as input
 * and output, so those forms must stay correct when the two overlap. The exceptions are the exact
 * in-place normalizers, which do their own arithmetic, and the in-place rotation, which copies its
 * input first. Lengths go through stdMath_Sqrt, and rotations through a matrix built for the call.
 */
#include "Render/gfxVector.h"

#include <cmath>

#include "General/stdMath.h"
#include "Render/gfxMatrix.h"

void gfxVector_Set2(tVector2* v, float x, float y) {
    v->x = x;
    v->y = y;
}

void gfxVector_Set3(tVector3* v, float x, float y, float z) {
    v->x = x;
    v->y = y;
    v->z = z;
}

void gfxVector_Set4(tVector4* v, float x, float y, float z, float w) {
    v->x = x;
    v->y = y;
    v->z = z;
    v->w = w;
}

void gfxVector_Copy2(tVector2* out, const tVector2* v) {
    *out = *v;
}

void gfxVector_Copy3(tVector3* out, const tVector3* v) {
    *out = *v;
}

void gfxVector_Copy4(tVector4* out, const tVector4* v) {
    *out = *v;
}

void gfxVector_Neg2(tVector2* out, const tVector2* v) {
    out->x = -v->x;
    out->y = -v->y;
}

void gfxVector_Neg3(tVector3* out, const tVector3* v) {
    out->x = -v->x;
    out->y = -v->y;
    out->z = -v->z;
}

void gfxVector_Neg4(tVector4* out, const tVector4* v) {
    out->x = -v->x;
    out->y = -v->y;
    out->z = -v->z;
    out->w = -v->w;
}

// Passing v twice works because each component is written from itself alone. The same holds for
// the in-place sums, differences and scalings below.
void gfxVector_Neg2InPlace(tVector2* v) {
    gfxVector_Neg2(v, v);
}

void gfxVector_Neg3InPlace(tVector3* v) {
    gfxVector_Neg3(v, v);
}

void gfxVector_Neg4InPlace(tVector4* v) {
    gfxVector_Neg4(v, v);
}

void gfxVector_Add2(tVector2* out, const tVector2* a, const tVector2* b) {
    out->x = a->x + b->x;
    out->y = a->y + b->y;
}

void gfxVector_Add3(tVector3* out, const tVector3* a, const tVector3* b) {
    out->x = a->x + b->x;
    out->y = a->y + b->y;
    out->z = a->z + b->z;
}

void gfxVector_Add4(tVector4* out, const tVector4* a, const tVector4* b) {
    out->x = a->x + b->x;
    out->y = a->y + b->y;
    out->z = a->z + b->z;
    out->w = a->w + b->w;
}

void gfxVector_Add2InPlace(tVector2* a, const tVector2* b) {
    gfxVector_Add2(a, a, b);
}

void gfxVector_Add3InPlace(tVector3* a, const tVector3* b) {
    gfxVector_Add3(a, a, b);
}

void gfxVector_Add4InPlace(tVector4* a, const tVector4* b) {
    gfxVector_Add4(a, a, b);
}

// The result points from b to a: (5, 7) minus (2, 3) is (3, 4).
void gfxVector_Sub2(tVector2* out, const tVector2* a, const tVector2* b) {
    out->x = a->x - b->x;
    out->y = a->y - b->y;
}

void gfxVector_Sub3(tVector3* out, const tVector3* a, const tVector3* b) {
    out->x = a->x - b->x;
    out->y = a->y - b->y;
    out->z = a->z - b->z;
}

void gfxVector_Sub4(tVector4* out, const tVector4* a, const tVector4* b) {
    out->x = a->x - b->x;
    out->y = a->y - b->y;
    out->z = a->z - b->z;
    out->w = a->w - b->w;
}

void gfxVector_Sub2InPlace(tVector2* a, const tVector2* b) {
    gfxVector_Sub2(a, a, b);
}

void gfxVector_Sub3InPlace(tVector3* a, const tVector3* b) {
    gfxVector_Sub3(a, a, b);
}

void gfxVector_Sub4InPlace(tVector4* a, const tVector4* b) {
    gfxVector_Sub4(a, a, b);
}

// A vector with itself gives its squared length, which avoids a square root when only comparing:
// (3, 4) gives 25.
float gfxVector_Dot2(const tVector2* a, const tVector2* b) {
    return a->x * b->x + a->y * b->y;
}

float gfxVector_Dot3(const tVector3* a, const tVector3* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

float gfxVector_Dot4(const tVector4* a, const tVector4* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

// Perpendicular to both inputs, and swapping them flips the sign. The x axis crossed with the y
// axis gives (0, 0, 1).
void gfxVector_Cross3(tVector3* out, const tVector3* a, const tVector3* b) {
    // All three results are held in locals first, because out may be a or b and each component
    // needs the other two of both inputs.
    float x = a->y * b->z - a->z * b->y;
    float y = a->z * b->x - a->x * b->z;
    float z = a->x * b->y - a->y * b->x;
    out->x = x;
    out->y = y;
    out->z = z;
}

void gfxVector_Cross3InPlace(tVector3* a, const tVector3* b) {
    gfxVector_Cross3(a, a, b);
}

float gfxVector_Len2(const tVector2* v) {
    return stdMath_Sqrt(v->x * v->x + v->y * v->y);
}

float gfxVector_Len3(const tVector3* v) {
    return stdMath_Sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

float gfxVector_Len4(const tVector4* v) {
    return stdMath_Sqrt(v->x * v->x + v->y * v->y + v->z * v->z + v->w * v->w);
}

float gfxVector_Normalize2(tVector2* out, const tVector2* v) {
    float len = gfxVector_Len2(v);
    // Only a length of exactly zero is caught, to avoid dividing by it; a very short vector is
    // still scaled up to unit length. The caller can recognise the zero case by the returned 0.
    if (len == 0.0f) {
        *out = *v;
        return len;
    }
    out->x = v->x / len;
    out->y = v->y / len;
    return len;
}

// Returns the length before scaling: (0, 3, 4) becomes (0, 0.6, 0.8) and 5 is returned.
float gfxVector_Normalize3(tVector3* out, const tVector3* v) {
    float len = gfxVector_Len3(v);
    if (len == 0.0f) {
        *out = *v;
        return len;
    }
    out->x = v->x / len;
    out->y = v->y / len;
    out->z = v->z / len;
    return len;
}

float gfxVector_Normalize4(tVector4* out, const tVector4* v) {
    float len = gfxVector_Len4(v);
    if (len == 0.0f) {
        *out = *v;
        return len;
    }
    out->x = v->x / len;
    out->y = v->y / len;
    out->z = v->z / len;
    out->w = v->w / len;
    return len;
}

// Divides by the length, as the separate-output form does, while the two larger in-place forms use
// a reciprocal.
float gfxVector_Normalize2InPlace(tVector2* v) {
    float len = gfxVector_Len2(v);
    if (len == 0.0f) return len;
    v->x /= len;
    v->y /= len;
    return len;
}

float gfxVector_Normalize3InPlace(tVector3* v) {
    float len = gfxVector_Len3(v);
    if (len == 0.0f) return len;
    // One division and three multiplications instead of three divisions; the last bits can differ
    // from those of gfxVector_Normalize3.
    float inv = 1.0f / len;
    v->x *= inv;
    v->y *= inv;
    v->z *= inv;
    return len;
}

float gfxVector_Normalize4InPlace(tVector4* v) {
    float len = gfxVector_Len4(v);
    if (len == 0.0f) return len;
    float inv = 1.0f / len;
    v->x *= inv;
    v->y *= inv;
    v->z *= inv;
    v->w *= inv;
    return len;
}

// Works on magnitudes to estimate the length, then scales the signed components, so the direction
// is kept but the result is only roughly of unit length.
float gfxVector_NormalizeFast3(tVector3* out, const tVector3* v) {
    float a = std::fabs(v->x), b = std::fabs(v->y), c = std::fabs(v->z);
    float big, mid, small;
    // Sorts the three magnitudes with at most three comparisons. Ties may fall either way, since
    // equal values give the same sum.
    if (a >= b) {
        if (b >= c)
            big = a, mid = b, small = c;
        else if (a >= c)
            big = a, mid = c, small = b;
        else
            big = c, mid = a, small = b;
    } else {
        if (a >= c)
            big = b, mid = a, small = c;
        else if (b >= c)
            big = b, mid = c, small = a;
        else
            big = c, mid = b, small = a;
    }
    // For (3, 4, 0) this is 4 + 1.03125 + 0 = 5.03125 where the true length is 5, so the result is
    // about (0.596, 0.795, 0). For (1, 1, 1) it is 1.59375 against about 1.732, which leaves the
    // result slightly too long.
    float len = big + 0.34375f * mid + 0.25f * small;
    // There is no test for zero here: a zero vector would make this infinite and the components
    // not a number.
    float inv = 1.0f / len;
    out->x = v->x * inv;
    out->y = v->y * inv;
    out->z = v->z * inv;
    return len;
}

// Sharing the vector is fine because the length is complete before the first component is written.
// The value returned is the estimate.
float gfxVector_NormalizeFast3InPlace(tVector3* v) {
    return gfxVector_NormalizeFast3(v, v);
}

void gfxVector_Scale2(tVector2* out, const tVector2* v, float x) {
    out->x = v->x * x;
    out->y = v->y * x;
}

void gfxVector_Scale3(tVector3* out, const tVector3* v, float x) {
    out->x = v->x * x;
    out->y = v->y * x;
    out->z = v->z * x;
}

void gfxVector_Scale4(tVector4* out, const tVector4* v, float x) {
    out->x = v->x * x;
    out->y = v->y * x;
    out->z = v->z * x;
    out->w = v->w * x;
}

void gfxVector_Scale2InPlace(tVector2* v, float x) {
    gfxVector_Scale2(v, v, x);
}

void gfxVector_Scale3InPlace(tVector3* v, float x) {
    gfxVector_Scale3(v, v, x);
}

void gfxVector_Scale4InPlace(tVector4* v, float x) {
    gfxVector_Scale4(v, v, x);
}

// The divisor must not be zero in any of the Div forms, as none of them tests it.
void gfxVector_Div2(tVector2* out, const tVector2* v, float x) {
    out->x = v->x / x;
    out->y = v->y / x;
}

// Dividing by 4 scales by 0.25. For a divisor whose reciprocal is not exact, the result can differ
// in the last bit from a true division.
void gfxVector_Div3(tVector3* out, const tVector3* v, float x) {
    gfxVector_Scale3(out, v, 1.0f / x);
}

void gfxVector_Div4(tVector4* out, const tVector4* v, float x) {
    gfxVector_Scale4(out, v, 1.0f / x);
}

void gfxVector_Div2InPlace(tVector2* v, float x) {
    gfxVector_Div2(v, v, x);
}

void gfxVector_Div3InPlace(tVector3* v, float x) {
    gfxVector_Div3(v, v, x);
}

void gfxVector_Div4InPlace(tVector4* v, float x) {
    gfxVector_Div4(v, v, x);
}

// Builds the matrix anew on each call, so for many vectors with the same angles it is cheaper to
// build it once and transform each vector by it.
void gfxVector_Rotate3(tVector3* out, const tVector3* v, const tVector3* angles) {
    tMatrix34 m;
    gfxMatrix_BuildAngles(&m, angles);
    gfxMatrix_TransformVector(out, v, &m);
}

void gfxVector_Rotate3InPlace(tVector3* v, const tVector3* angles) {
    // The copy keeps the source intact while the transform writes v, as each output component can
    // depend on all three inputs.
    tVector3 in = *v;
    gfxVector_Rotate3(v, &in, angles);
}

// The two arguments must be different vectors, because angles->x is written before direction->x is
// read.
void gfxVector_ToAngles(const tVector3* direction, tVector3* angles) {
    // Takes z directly as the sine of the pitch, which is why the direction must have unit length;
    // the yaw depends only on x and y.
    angles->x = stdMath_ArcSin3(direction->z);
    angles->y = stdMath_ArcTan4(direction->y, direction->x);
    angles->z = 0.0f;
}
