/*
 * Computes normals, distances and angles from points and directions, keeping no state between
 * calls. Angles are in degrees and come from dot products, so the vectors handed to the angle
 * functions must have unit length.
 */
#include "Render/gfxGeometry.h"

#include <cmath>

#include "General/stdMath.h"

namespace {

// The unit edges from p0 to p1 and from p0 to p2.
void unitEdges(const tVector3* p0, const tVector3* p1, const tVector3* p2, tVector3* a,
               tVector3* b) {
    gfxVector_Sub3(a, p1, p0);
    gfxVector_Normalize3InPlace(a);
    gfxVector_Sub3(b, p2, p0);
    gfxVector_Normalize3InPlace(b);
}

} // namespace

void gfxGeometry_FaceNormal(tVector3* out, const tVector3* p0, const tVector3* p1,
                            const tVector3* p2) {
    tVector3 a, b;
    unitEdges(p0, p1, p2, &a, &b);
    gfxVector_Cross3(out, &a, &b);
    // The cross product of two unit edges is as long as the sine of their angle, so it needs
    // scaling again.
    gfxVector_Normalize3InPlace(out);
    gfxGeometry_ZeroSmallComponents(out, 1e-6f);
}

// The result is signed, positive on the side the normal points to, and is a true distance only for
// a unit normal.
float gfxGeometry_PlaneDistance(const tVector3* point, const tVector3* normal,
                                const tVector3* planePoint) {
    tVector3 d;
    gfxVector_Sub3(&d, point, planePoint);
    return gfxVector_Dot3(&d, normal);
}

int gfxGeometry_IsCollinear(const tVector3* p0, const tVector3* p1, const tVector3* p2) {
    tVector3 a, b;
    unitEdges(p0, p1, p2, &a, &b);
    // The absolute value accepts edges pointing the same or opposite ways; 0.999 allows about 2.6
    // degrees of bend.
    float d = std::fabs(gfxVector_Dot3(&a, &b));
    return d >= 0.999f && d <= 1.001f;
}

float gfxGeometry_AngleBetween(const tVector3* a, const tVector3* b) {
    float d = gfxVector_Dot3(a, b);
    if (d == 1.0f) return 0.0f;
    // This is the arccosine: a dot product of 0.5 gives 90 - 30 = 60.
    return 90.0f - stdMath_ArcSin1(d);
}

float gfxGeometry_SignedAngleBetween(const tVector3* a, const tVector3* b, const tVector3* axis) {
    float d = gfxVector_Dot3(a, b);
    if (d > 1.0f) d = 1.0f;
    if (d < -1.0f) d = -1.0f;
    if (d == 1.0f) return 0.0f;
    // Opposite vectors have a zero cross product, which the sign test below would turn into -180.
    if (d == -1.0f) return 180.0f;
    float angle = 90.0f - stdMath_ArcSin1(d);
    tVector3 c;
    gfxVector_Cross3(&c, a, b);
    return gfxVector_Dot3(&c, axis) > 0.0f ? angle : -angle;
}

void gfxGeometry_ZeroSmallComponents(tVector3* v, float threshold) {
    if (std::fabs(v->x) < threshold) v->x = 0.0f;
    if (std::fabs(v->y) < threshold) v->y = 0.0f;
    if (std::fabs(v->z) < threshold) v->z = 0.0f;
}
