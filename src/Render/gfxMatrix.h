// Placement matrices: three unit axes and a position. A local point (x, y, z)
// lies at pos + x * right + y * forward + z * up in the outer frame. World
// axes: x right, y forward, z up. a x b transforms a point first by b, then
// by a. The 4x4 family carries a fourth column along (0, 0, 0, 1 for a
// placement); nothing outside this module needs it.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tMatrix34 {
    tVector3 right;   // image of local x
    tVector3 forward; // image of local y
    tVector3 up;      // image of local z
    tVector3 pos;
};

struct tMatrix44 {
    tVector4 right;
    tVector4 forward;
    tVector4 up;
    tVector4 pos;
};

extern const tMatrix34 gfxMatrix_identity;
extern const tMatrix44 gfxMatrix_identity4;

// Building; the result goes to the first argument.
void gfxMatrix_BuildAngles(tMatrix34* out, const tVector3* angles);
void gfxMatrix_BuildAnglesPos(tMatrix34* out, const tVector3* angles, const tVector3* pos);
void gfxMatrix_BuildTranslate(tMatrix34* out, const tVector3* pos);
void gfxMatrix_BuildScale(tMatrix34* out, const tVector3* scale);
void gfxMatrix_BuildAxisAngle(tMatrix34* out, const tVector3* axis, float degrees);
// Axes for a forward direction; the position is left as it is.
void gfxMatrix_BuildLookAlong(tMatrix34* out, const tVector3* direction);
void gfxMatrix_BuildLookAt(tMatrix34* out, const tVector3* from, const tVector3* to, float roll);
void gfxMatrix_BuildAltAngles(tMatrix34* out, const tVector3* angles);
void gfxMatrix_BuildAltAnglesNegated(tMatrix34* out, const tVector3* angles, const tVector3* pos);
void gfxMatrix_Identity(tMatrix34* out);
void gfxMatrix_Copy(tMatrix34* out, const tMatrix34* in);
// Rows 0..3 are right, forward, up, position; another row is ignored.
void gfxMatrix_SetRow(tMatrix34* m, int row, const tVector3* v);
void gfxMatrix_GetRow(const tMatrix34* m, int row, tVector3* out);

// Combining. The separate-output forms expect out to differ from a and b.
void gfxMatrix_Multiply(tMatrix34* out, const tMatrix34* a, const tMatrix34* b);
void gfxMatrix_PostMultiply(tMatrix34* a, const tMatrix34* b); // a = a x b
void gfxMatrix_PreMultiply(tMatrix34* a, const tMatrix34* b);  // a = b x a
void gfxMatrix_PostRotate(tMatrix34* a, const tVector3* angles);
void gfxMatrix_PreRotate(tMatrix34* a, const tVector3* angles);
void gfxMatrix_PostTranslate(tMatrix34* a, const tVector3* v);
void gfxMatrix_PreTranslate(tMatrix34* a, const tVector3* v);
void gfxMatrix_PostScale(tMatrix34* a, const tVector3* scale);
void gfxMatrix_PreScale(tMatrix34* a, const tVector3* scale);
// Valid for orthonormal axes only.
void gfxMatrix_InvertOrtho(tMatrix34* out, const tMatrix34* a);
void gfxMatrix_Normalize(tMatrix34* a);
void gfxMatrix_ExtractAngles(const tMatrix34* a, tVector3* angles);

// Transforming.
void gfxMatrix_TransformVector(tVector3* out, const tVector3* v, const tMatrix34* a);
void gfxMatrix_TransformVectorInPlace(tVector3* v, const tMatrix34* a);
void gfxMatrix_InvTransformVector(tVector3* out, const tVector3* v, const tMatrix34* a);
void gfxMatrix_TransformPoint(tVector3* out, const tVector3* p, const tMatrix34* a);
void gfxMatrix_TransformPointInPlace(tVector3* p, const tMatrix34* a);
void gfxMatrix_TransformPointList(const tMatrix34* a, const tVector3* points, tVector3* out,
                                  uint32_t count);

// The 4x4 family.
void gfxMatrix_BuildAnglesPos4(tMatrix44* out, const tVector3* angles, const tVector3* pos);
void gfxMatrix_BuildAngles4(tMatrix44* out, const tVector3* angles);
void gfxMatrix_BuildTranslate4(tMatrix44* out, const tVector3* pos);
void gfxMatrix_BuildScale4(tMatrix44* out, const tVector3* scale);
void gfxMatrix_Identity4(tMatrix44* out);
void gfxMatrix_Copy4(tMatrix44* out, const tMatrix44* in);
void gfxMatrix_Multiply4(tMatrix44* out, const tMatrix44* a, const tMatrix44* b);
void gfxMatrix_PostMultiply4(tMatrix44* a, const tMatrix44* b);
void gfxMatrix_PreMultiply4(tMatrix44* a, const tMatrix44* b);
void gfxMatrix_PostRotate4(tMatrix44* a, const tVector3* angles);
void gfxMatrix_PreRotate4(tMatrix44* a, const tVector3* angles);
void gfxMatrix_PostTranslate4(tMatrix44* a, const tVector3* v);
void gfxMatrix_PreTranslate4(tMatrix44* a, const tVector3* v);
void gfxMatrix_PostScale4(tMatrix44* a, const tVector3* scale);
void gfxMatrix_PreScale4(tMatrix44* a, const tVector3* scale);
void gfxMatrix_SetRow4(tMatrix44* m, int row, const tVector4* v);
void gfxMatrix_GetRow4(const tMatrix44* m, int row, tVector3* out);
void gfxMatrix_FromMatrix34(tMatrix44* out, const tMatrix34* in);
void gfxMatrix_ToMatrix34(tMatrix34* out, const tMatrix44* in);
void gfxMatrix_Transpose4(tMatrix44* out, const tMatrix44* in);
// Each output component is the input's dot product with a column.
void gfxMatrix_TransformVector4(tVector4* out, const tVector4* v, const tMatrix44* a);
void gfxMatrix_TransformVectorInPlace4(tVector4* v, const tMatrix44* a);
// A point with an implicit fourth component 1, into four components.
void gfxMatrix_TransformPoint4(tVector4* out, const tVector3* p, const tMatrix44* a);
void gfxMatrix_TransformPointInPlace4(tVector4* p, const tMatrix44* a);
void gfxMatrix_TransformPointList4(const tMatrix44* a, const tVector3* points, tVector4* out,
                                   uint32_t count);
