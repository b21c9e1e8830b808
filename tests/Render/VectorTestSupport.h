// Helpers of the matrix and vector tests: exact comparison of vectors, and
// rotations built with the C library's trigonometry.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "Render/gfxMatrix.h"
#include "Render/gfxVector.h"

inline void expectVec(const tVector3& v, float x, float y, float z, float tol = 0.0f) {
    if (tol == 0.0f) {
        EXPECT_EQ(v.x, x);
        EXPECT_EQ(v.y, y);
        EXPECT_EQ(v.z, z);
    } else {
        EXPECT_NEAR(v.x, x, tol);
        EXPECT_NEAR(v.y, y, tol);
        EXPECT_NEAR(v.z, z, tol);
    }
}

// The rotation of the angles from the C library's trigonometry: exactly
// orthonormal, unlike the table's, so it measures the extraction alone.
inline tMatrix34 exactAngles(double p, double y, double r) {
    const double k = 3.14159265358979323846 / 180.0;
    double sp = std::sin(p * k), cp = std::cos(p * k), sy = std::sin(y * k), cy = std::cos(y * k);
    double sr = std::sin(r * k), cr = std::cos(r * k);
    tMatrix34 m;
    m.right = {(float)(cr * cy - sr * sy * sp), (float)(cr * sy + sr * cy * sp), (float)(-sr * cp)};
    m.forward = {(float)(-sy * cp), (float)(cy * cp), (float)sp};
    m.up = {(float)(sr * cy + cr * sy * sp), (float)(sr * sy - cr * cy * sp), (float)(cr * cp)};
    m.pos = {0, 0, 0};
    return m;
}
