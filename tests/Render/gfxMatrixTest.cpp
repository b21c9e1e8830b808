/*
 * Checks the matrix functions against hand-worked axes, against each other and by round trips from
 * angles to a matrix and back. Angles are in degrees and travel in a vector as pitch, yaw and roll
 * in x, y and z. Matrices from angles are compared with products, axis rotations and 4 x 4
 * counterparts, and the tolerances differ because some paths go through a table sine and others
 * through a series. A tolerance of 0 means two paths must give equal numbers.
 */
#include "Render/gfxMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "VectorTestSupport.h"

namespace {

// Compares the three axes and the position component by component, with a as the result and b as
// the expected matrix.
void expectMatrixNear(const tMatrix34& a, const tMatrix34& b, float tol) {
    expectVec(a.right, b.right.x, b.right.y, b.right.z, tol);
    expectVec(a.forward, b.forward.x, b.forward.y, b.forward.z, tol);
    expectVec(a.up, b.up.x, b.up.y, b.up.z, tol);
    expectVec(a.pos, b.pos.x, b.pos.y, b.pos.z, tol);
}

tMatrix34 angles(float p, float y, float r) {
    tVector3 a = {p, y, r};
    tMatrix34 m;
    gfxMatrix_BuildAngles(&m, &a);
    return m;
}

TEST(gfxMatrixTest, BuildAnglesSingleAxes) {
    tMatrix34 m = angles(0, 0, 0);
    expectMatrixNear(m, gfxMatrix_identity, 0.0f);

    // Yaw turns forward toward -x.
    m = angles(0, 90, 0);
    expectVec(m.forward, -1, 0, 0);
    expectVec(m.right, 0, 1, 0);
    expectVec(m.up, 0, 0, 1);

    // Pitch raises forward.
    m = angles(90, 0, 0);
    expectVec(m.forward, 0, 0, 1);
    expectVec(m.up, 0, -1, 0);
    expectVec(m.right, 1, 0, 0);

    // Roll tilts up toward +x.
    m = angles(0, 0, 90);
    expectVec(m.up, 1, 0, 0);
    expectVec(m.right, 0, 0, -1);
    expectVec(m.forward, 0, 1, 0);
}

// The combined rotation is yaw x pitch x roll, each about its own axis.
TEST(gfxMatrixTest, BuildAnglesCombinesYawPitchRoll) {
    const float cases[][3] = {{30, 45, 60}, {-70, 160, -20}, {10, -120, 175}};
    for (const auto& c : cases) {
        tMatrix34 product = angles(0, c[1], 0);
        tMatrix34 pitch = angles(c[0], 0, 0), roll = angles(0, 0, c[2]);
        // The right operand acts first, so a point is rolled, then pitched, then turned by the
        // yaw. Swapping these two multiplications would give another rotation, because turns about
        // different axes do not commute.
        gfxMatrix_PostMultiply(&product, &pitch);
        gfxMatrix_PostMultiply(&product, &roll);
        expectMatrixNear(angles(c[0], c[1], c[2]), product, 1e-6f);
    }
}

TEST(gfxMatrixTest, MultiplyAppliesRightOperandFirst) {
    tVector3 aa = {10, 20, 30}, ap = {1, 2, 3}, ba = {-40, 5, 60}, bp = {-7, 8, 0.5f};
    tMatrix34 a, b, ab;
    gfxMatrix_BuildAnglesPos(&a, &aa, &ap);
    gfxMatrix_BuildAnglesPos(&b, &ba, &bp);
    gfxMatrix_Multiply(&ab, &a, &b);
    tVector3 p = {3, -2, 5}, viaB, twice, once;
    gfxMatrix_TransformPoint(&viaB, &p, &b);
    gfxMatrix_TransformPoint(&twice, &viaB, &a);
    gfxMatrix_TransformPoint(&once, &p, &ab);
    // Sending p through b and then a must match one pass through ab. The two ways round
    // differently, hence a small tolerance.
    expectVec(once, twice.x, twice.y, twice.z, 1e-5f);

    tMatrix34 pre = b;
    // PreMultiply puts its argument on the left and PostMultiply on the right, both in place.
    // Equality with ab shows that no element is overwritten before it has been used.
    gfxMatrix_PreMultiply(&pre, &a);
    expectMatrixNear(pre, ab, 0.0f);
    tMatrix34 post = a;
    gfxMatrix_PostMultiply(&post, &b);
    expectMatrixNear(post, ab, 0.0f);
}

TEST(gfxMatrixTest, InvertOrthoGivesIdentity) {
    // The table sine is not exactly unit length, so the axes are made
    // orthonormal first: the inverse is only exact for those.
    tVector3 a = {20, -35, 110}, p = {3, -4, 5};
    tMatrix34 m, inv, r;
    gfxMatrix_BuildAnglesPos(&m, &a, &p);
    gfxMatrix_Normalize(&m);
    gfxMatrix_InvertOrtho(&inv, &m);
    gfxMatrix_Multiply(&r, &inv, &m);
    // Both orders are checked, and the comparison includes the position, so the inverse has to
    // undo the move as well as the turn.
    expectMatrixNear(r, gfxMatrix_identity, 2e-6f);
    gfxMatrix_Multiply(&r, &m, &inv);
    expectMatrixNear(r, gfxMatrix_identity, 2e-6f);
}

// Pitch within +-90 and yaw, roll within +-180 come back within the accuracy
// of the arcsine series.
TEST(gfxMatrixTest, ExtractAnglesRoundTrip) {
    const float cases[][3] = {{0, 0, 0},       {30, 45, 60},    {-89, 179, -179}, {89, -179, 179},
                              {-45, -90, 90},  {10, 170, -170}, {60, -30, 0},     {-5, 0, 135},
                              {0, -172, -179}, {1, 1, 1}};
    for (const auto& c : cases) {
        tVector3 out;
        // These matrices do not come from the table sine, so the error left is that of the
        // extraction, and the limit can be tighter than the 0.1 degrees used further down.
        tMatrix34 m = exactAngles(c[0], c[1], c[2]);
        gfxMatrix_ExtractAngles(&m, &out);
        EXPECT_NEAR(out.x, c[0], 0.025) << c[0] << " " << c[1] << " " << c[2];
        EXPECT_NEAR(out.y, c[1], 0.025) << c[0] << " " << c[1] << " " << c[2];
        EXPECT_NEAR(out.z, c[2], 0.025) << c[0] << " " << c[1] << " " << c[2];
    }
    // Through the table sine, away from the places where an arccosine of a
    // value near 1 magnifies the table's error (pitch near 0, roll near 0
    // or 180).
    for (int p = -80; p <= 80; p += 10) {
        for (int y = -175; y <= 175; y += 25) {
            for (int r = -170; r <= 170; r += 20) {
                // Rolls step by 20 from -170, so 0 is never reached and the nearest values, 10 and
                // -10, are left out along with pitch 0.
                if (p == 0 || r == 10 || r == -10) continue;
                tVector3 out;
                tMatrix34 m = angles(p, y, r);
                gfxMatrix_ExtractAngles(&m, &out);
                // ASSERT ends the test at the first miss, where EXPECT could print thousands of
                // lines from these loops.
                ASSERT_NEAR(out.x, p, 0.1) << p << " " << y << " " << r;
                ASSERT_NEAR(out.y, y, 0.1) << p << " " << y << " " << r;
                ASSERT_NEAR(out.z, r, 0.1) << p << " " << y << " " << r;
            }
        }
    }
}

// Looking straight up or down the turn about z lands in the roll.
TEST(gfxMatrixTest, ExtractAnglesAtThePoles) {
    tVector3 out;
    // At pitch 90, yaw and roll turn about the same vertical line, so just their sum can be
    // recovered: 30 + 20 comes back as yaw 0 and roll 50.
    tMatrix34 m = angles(90, 30, 20);
    gfxMatrix_ExtractAngles(&m, &out);
    EXPECT_EQ(out.x, 90.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_NEAR(out.z, 50.0f, 0.1);

    m = angles(90, -40, 0);
    gfxMatrix_ExtractAngles(&m, &out);
    EXPECT_NEAR(out.z, -40.0f, 0.1);

    // Looking down the roll's sign follows the forward axis.
    m = angles(-90, 40, 0);
    gfxMatrix_ExtractAngles(&m, &out);
    EXPECT_EQ(out.x, -90.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_NEAR(out.z, -40.0f, 0.1);
    // The angles differ from the ones put in, yaw 40 against roll -40, yet they must build the
    // same matrix.
    tMatrix34 back = angles(out.x, out.y, out.z);
    expectMatrixNear(back, m, 1e-3f);
}

TEST(gfxMatrixTest, AxisAngleMatchesAxisRotations) {
    const tVector3 x = {1, 0, 0}, z = {0, 0, 1}, negZ = {0, 0, -1};
    tMatrix34 m;
    gfxMatrix_BuildAxisAngle(&m, &x, 37);
    expectMatrixNear(m, angles(37, 0, 0), 1e-6f);
    gfxMatrix_BuildAxisAngle(&m, &z, 37);
    // A turn about z is a yaw, and one about x is a pitch. Reversing the axis reverses the turn,
    // so 37 degrees about -z equals a yaw of -37.
    expectMatrixNear(m, angles(0, 37, 0), 0.0f);
    gfxMatrix_BuildAxisAngle(&m, &negZ, 37);
    expectMatrixNear(m, angles(0, -37, 0), 0.0f);
}

TEST(gfxMatrixTest, LookAtAndLookAlong) {
    tVector3 from = {1, 2, 3}, above = {1, 2, 10}, ahead = {1, 12, 3};
    tMatrix34 m;
    // The target is straight above, so z cannot serve as a guide for the up axis. The expected
    // axes are those of a pitch of 90 without yaw.
    gfxMatrix_BuildLookAt(&m, &from, &above, 0);
    expectVec(m.forward, 0, 0, 1);
    expectVec(m.up, 0, -1, 0);
    expectVec(m.right, 1, 0, 0);
    expectVec(m.pos, 1, 2, 3);

    gfxMatrix_BuildLookAt(&m, &from, &ahead, 0);
    // The target is 10 units away, so the forward axis must be scaled to length 1.
    expectMatrixNear(m, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}}, 1e-6f);

    tVector3 down = {0, 0, -1};
    // LookAlong sets the axes and leaves the position alone; the values put here must survive the
    // call.
    m.pos = {7, 8, 9};
    gfxMatrix_BuildLookAlong(&m, &down);
    expectVec(m.forward, 0, 0, -1);
    expectVec(m.up, 0, 1, 0);
    expectVec(m.right, 1, 0, 0);
    expectVec(m.pos, 7, 8, 9);
}

TEST(gfxMatrixTest, NormalizeRestoresOrthonormalAxes) {
    tMatrix34 m = angles(25, 50, 75);
    // These changes spoil both the lengths and the right angles, so Normalize has to repair the
    // two together.
    m.forward.x += 0.01f;
    m.up.z -= 0.02f;
    gfxMatrix_Normalize(&m);
    EXPECT_NEAR(gfxVector_Len3(&m.forward), 1.0f, 1e-6);
    EXPECT_NEAR(gfxVector_Len3(&m.up), 1.0f, 1e-6);
    EXPECT_NEAR(gfxVector_Len3(&m.right), 1.0f, 1e-6);
    EXPECT_NEAR(gfxVector_Dot3(&m.forward, &m.up), 0.0f, 1e-6);
    EXPECT_NEAR(gfxVector_Dot3(&m.right, &m.forward), 0.0f, 1e-6);
}

TEST(gfxMatrixTest, Matrix44AgreesWithMatrix34) {
    tVector3 aa = {10, 20, 30}, ap = {1, 2, 3}, ba = {-40, 5, 60}, bp = {-7, 8, 0.5f};
    tMatrix34 a, b, ab;
    gfxMatrix_BuildAnglesPos(&a, &aa, &ap);
    gfxMatrix_BuildAnglesPos(&b, &ba, &bp);
    gfxMatrix_Multiply(&ab, &a, &b);
    tMatrix44 a4, b4, ab4;
    gfxMatrix_BuildAnglesPos4(&a4, &aa, &ap);
    gfxMatrix_BuildAnglesPos4(&b4, &ba, &bp);
    gfxMatrix_Multiply4(&ab4, &a4, &b4);
    tMatrix34 back;
    gfxMatrix_ToMatrix34(&back, &ab4);
    expectMatrixNear(back, ab, 1e-6f);
    // Axes carry w 0 and the position w 1, and the product has to keep that so that points are
    // moved and directions are not.
    EXPECT_EQ(ab4.pos.w, 1.0f);
    EXPECT_EQ(ab4.right.w, 0.0f);

    tVector3 p = {3, -2, 5}, p3;
    tVector4 p4;
    gfxMatrix_TransformPoint(&p3, &p, &ab);
    gfxMatrix_TransformPoint4(&p4, &p, &ab4);
    expectVec({p4.x, p4.y, p4.z}, p3.x, p3.y, p3.z, 1e-5f);
    EXPECT_EQ(p4.w, 1.0f);

    // With w 1 the vector is treated as a point and picks up the translation, so it must agree
    // with p4.
    tVector4 v = {p.x, p.y, p.z, 1.0f};
    gfxMatrix_TransformVectorInPlace4(&v, &ab4);
    EXPECT_NEAR(v.x, p4.x, 1e-5);
    tMatrix44 t;
    gfxMatrix_Transpose4(&t, &ab4);
    // Transposing moves the position's x into the w of the right axis, where ab4 had 0.
    EXPECT_EQ(t.right.w, ab4.pos.x);
}

} // namespace
