/*
 * Checks the normal, plane distance, collinearity and angle helpers on axis-aligned input with
 * results known by hand.
 */
#include "Render/gfxGeometry.h"

#include <gtest/gtest.h>

#include "VectorTestSupport.h"

namespace {

TEST(gfxGeometryTest, NormalsDistancesAndAngles) {
    tVector3 p0 = {0, 0, 0}, p1 = {2, 0, 0}, p2 = {0, 3, 0}, n;
    // The edges (2,0,0) and (0,3,0) have the cross product (0,0,6), scaled to length 1. Swapping
    // two points flips the sign.
    gfxGeometry_FaceNormal(&n, &p0, &p1, &p2);
    expectVec(n, 0, 0, 1);
    gfxGeometry_FaceNormal(&n, &p0, &p2, &p1);
    expectVec(n, 0, 0, -1);

    tVector3 q = {5, 5, 7}, up = {0, 0, 1};
    EXPECT_EQ(gfxGeometry_PlaneDistance(&q, &up, &p1), 7.0f);

    // Being 0.001 off the line still counts as collinear.
    tVector3 far = {4, 0.001f, 0};
    EXPECT_EQ(gfxGeometry_IsCollinear(&p0, &p1, &far), 1);
    EXPECT_EQ(gfxGeometry_IsCollinear(&p0, &p1, &p2), 0);

    tVector3 x = {1, 0, 0}, y = {0, 1, 0}, negX = {-1, 0, 0};
    EXPECT_EQ(gfxGeometry_AngleBetween(&x, &x), 0.0f);
    EXPECT_NEAR(gfxGeometry_AngleBetween(&x, &y), 90.0f, 1e-4);
    EXPECT_NEAR(gfxGeometry_SignedAngleBetween(&x, &y, &up), 90.0f, 1e-4);
    EXPECT_NEAR(gfxGeometry_SignedAngleBetween(&y, &x, &up), -90.0f, 1e-4);
    // Opposite vectors give +180, not -180.
    EXPECT_EQ(gfxGeometry_SignedAngleBetween(&x, &negX, &up), 180.0f);
}

} // namespace
