/*
 * Checks vector normalizing, exact and approximate, and the conversion between directions and
 * angles in degrees.
 */
#include "Render/gfxVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "VectorTestSupport.h"

namespace {

TEST(gfxVectorTest, NormalizeAndLength) {
    tVector3 zero = {0, 0, 0};
    // A zero vector has no direction: it returns length 0 and stays zero instead of being divided
    // by it.
    EXPECT_EQ(gfxVector_Normalize3InPlace(&zero), 0.0f);
    expectVec(zero, 0, 0, 0);
    tVector3 v = {3, 0, 4}, out;
    EXPECT_EQ(gfxVector_Normalize3(&out, &v), 5.0f);
    expectVec(out, 0.6f, 0, 0.8f);
    tVector2 v2 = {0, -2};
    EXPECT_EQ(gfxVector_Normalize2InPlace(&v2), 2.0f);
    EXPECT_EQ(v2.y, -1.0f);
}

TEST(gfxVectorTest, NormalizeFastWithinItsError) {
    tVector3 v = {3, 0, 4}, out;
    // 4 + 11/32 * 3 + 1/4 * 0 = 5.03125, against a true length of 5.
    EXPECT_EQ(gfxVector_NormalizeFast3(&out, &v), 5.03125f);
    EXPECT_EQ(out.x, 3.0f * (1.0f / 5.03125f));

    // largest + 11/32 middle + 1/4 smallest lies between 0.9202 (all equal)
    // and 1.0866 (1 : 11/32 : 1/4) times the true length.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-100.0f, 100.0f);
    for (int i = 0; i < 20000; ++i) {
        tVector3 w = {d(rng), d(rng), d(rng)};
        double exact = std::sqrt((double)w.x * w.x + (double)w.y * w.y + (double)w.z * w.z);
        tVector3 unit = w;
        double ratio = gfxVector_NormalizeFast3InPlace(&unit) / exact;
        // Three equal parts give 1.59375 / 1.73205 = 0.92015, just above this bound.
        ASSERT_GE(ratio, 0.9201);
        ASSERT_LE(ratio, 1.0866);
        // Dividing by the estimate leaves a length of exact / estimate, so multiplying by the
        // ratio gives 1 again.
        ASSERT_NEAR(gfxVector_Len3(&unit) * ratio, 1.0, 1e-5);
    }
}

TEST(gfxVectorTest, ToAnglesInvertsBuildAngles) {
    const float cases[][2] = {{0, 0}, {30, 90}, {-45, -120}, {80, 179}, {0, -90}};
    for (const auto& c : cases) {
        tMatrix34 m = exactAngles(c[0], c[1], 0);
        tVector3 a;
        gfxVector_ToAngles(&m.forward, &a);
        EXPECT_NEAR(a.x, c[0], 0.025);
        EXPECT_NEAR(a.y, c[1], 0.025);
        // A direction holds no roll, so the third angle is exactly 0.
        EXPECT_EQ(a.z, 0.0f);
    }
    // A yaw of 90 degrees turns +y to -x.
    tVector3 v = {0, 1, 0}, turned, ang = {0, 90, 0};
    gfxVector_Rotate3(&turned, &v, &ang);
    expectVec(turned, -1, 0, 0);
}

} // namespace
