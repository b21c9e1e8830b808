// Small geometry helpers over vectors: face normals, plane distances,
// collinearity and angles between unit vectors.
#pragma once

#include "Render/gfxVector.h"

// Unit normal of the triangle p0, p1, p2 (counter-clockwise seen from the
// side it points to); components below 1e-6 in magnitude become 0.
void gfxGeometry_FaceNormal(tVector3* out, const tVector3* p0, const tVector3* p1,
                            const tVector3* p2);
float gfxGeometry_PlaneDistance(const tVector3* point, const tVector3* normal,
                                const tVector3* planePoint);
int gfxGeometry_IsCollinear(const tVector3* p0, const tVector3* p1, const tVector3* p2);
float gfxGeometry_AngleBetween(const tVector3* a, const tVector3* b);
// Positive when (a x b) . axis > 0.
float gfxGeometry_SignedAngleBetween(const tVector3* a, const tVector3* b, const tVector3* axis);
void gfxGeometry_ZeroSmallComponents(tVector3* v, float threshold);
