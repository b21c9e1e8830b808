// Vectors of two, three and four floats and their arithmetic. A tVector3 is a
// position, a direction, or an angle triple (pitch, yaw, roll in degrees).
#pragma once

struct tVector2 {
    float x, y;
};

struct tVector3 {
    float x, y, z;
};

struct tVector4 {
    float x, y, z, w;
};

void gfxVector_Set2(tVector2* v, float x, float y);
void gfxVector_Set3(tVector3* v, float x, float y, float z);
void gfxVector_Set4(tVector4* v, float x, float y, float z, float w);
void gfxVector_Copy2(tVector2* out, const tVector2* v);
void gfxVector_Copy3(tVector3* out, const tVector3* v);
void gfxVector_Copy4(tVector4* out, const tVector4* v);

void gfxVector_Neg2(tVector2* out, const tVector2* v);
void gfxVector_Neg3(tVector3* out, const tVector3* v);
void gfxVector_Neg4(tVector4* out, const tVector4* v);
void gfxVector_Neg2InPlace(tVector2* v);
void gfxVector_Neg3InPlace(tVector3* v);
void gfxVector_Neg4InPlace(tVector4* v);

void gfxVector_Add2(tVector2* out, const tVector2* a, const tVector2* b);
void gfxVector_Add3(tVector3* out, const tVector3* a, const tVector3* b);
void gfxVector_Add4(tVector4* out, const tVector4* a, const tVector4* b);
void gfxVector_Add2InPlace(tVector2* a, const tVector2* b);
void gfxVector_Add3InPlace(tVector3* a, const tVector3* b);
void gfxVector_Add4InPlace(tVector4* a, const tVector4* b);
void gfxVector_Sub2(tVector2* out, const tVector2* a, const tVector2* b);
void gfxVector_Sub3(tVector3* out, const tVector3* a, const tVector3* b);
void gfxVector_Sub4(tVector4* out, const tVector4* a, const tVector4* b);
void gfxVector_Sub2InPlace(tVector2* a, const tVector2* b);
void gfxVector_Sub3InPlace(tVector3* a, const tVector3* b);
void gfxVector_Sub4InPlace(tVector4* a, const tVector4* b);

float gfxVector_Dot2(const tVector2* a, const tVector2* b);
float gfxVector_Dot3(const tVector3* a, const tVector3* b);
float gfxVector_Dot4(const tVector4* a, const tVector4* b);
void gfxVector_Cross3(tVector3* out, const tVector3* a, const tVector3* b);
void gfxVector_Cross3InPlace(tVector3* a, const tVector3* b);

float gfxVector_Len2(const tVector2* v);
float gfxVector_Len3(const tVector3* v);
float gfxVector_Len4(const tVector4* v);

// The separate-output forms divide by the length (a zero vector is copied);
// the in-place 3 and 4 forms multiply by its reciprocal. All return the
// length and leave a zero vector unchanged.
float gfxVector_Normalize2(tVector2* out, const tVector2* v);
float gfxVector_Normalize3(tVector3* out, const tVector3* v);
float gfxVector_Normalize4(tVector4* out, const tVector4* v);
float gfxVector_Normalize2InPlace(tVector2* v);
float gfxVector_Normalize3InPlace(tVector3* v);
float gfxVector_Normalize4InPlace(tVector4* v);

// Approximate length (largest + 11/32 middle + 1/4 smallest) and one
// reciprocal in place of a square root. The vector must not be zero.
float gfxVector_NormalizeFast3(tVector3* out, const tVector3* v);
float gfxVector_NormalizeFast3InPlace(tVector3* v);

void gfxVector_Scale2(tVector2* out, const tVector2* v, float x);
void gfxVector_Scale3(tVector3* out, const tVector3* v, float x);
void gfxVector_Scale4(tVector4* out, const tVector4* v, float x);
void gfxVector_Scale2InPlace(tVector2* v, float x);
void gfxVector_Scale3InPlace(tVector3* v, float x);
void gfxVector_Scale4InPlace(tVector4* v, float x);
// Div2 divides each component; Div3 and Div4 multiply by 1 / x.
void gfxVector_Div2(tVector2* out, const tVector2* v, float x);
void gfxVector_Div3(tVector3* out, const tVector3* v, float x);
void gfxVector_Div4(tVector4* out, const tVector4* v, float x);
void gfxVector_Div2InPlace(tVector2* v, float x);
void gfxVector_Div3InPlace(tVector3* v, float x);
void gfxVector_Div4InPlace(tVector4* v, float x);

// v rotated by the matrix gfxMatrix_BuildAngles makes of the angles.
void gfxVector_Rotate3(tVector3* out, const tVector3* v, const tVector3* angles);
void gfxVector_Rotate3InPlace(tVector3* v, const tVector3* angles);
// Pitch and yaw of a unit direction; roll 0.
void gfxVector_ToAngles(const tVector3* direction, tVector3* angles);
