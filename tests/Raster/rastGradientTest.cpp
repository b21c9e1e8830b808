// The texture gradient and mip setup the textured families share.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Raster/Common/rastGradient.h"
#include "TestCanvas.h"

namespace {

struct Poly {
    std::vector<tVector3> v;
    std::vector<tVector2> t;
    tGradientIn in(int32_t highest = 0, float minDepth = 1) {
        tGradientIn g = {v.data(), t.data(), (int32_t)v.size(), 0, 0, minDepth, highest};
        for (int32_t i = 0; i < g.count; ++i) {
            if (v[i].y < v[g.top].y) g.top = i;
            if (v[i].y > v[g.bottom].y) g.bottom = i;
        }
        return g;
    }
};

class rastGradientTest : public ::testing::Test {
protected:
    TestRenderOptions options_;
};

TEST_F(rastGradientTest, GradientVertices) {
    tGradientOut out;
    // A triangle takes 0, 1, 2 whatever their places.
    Poly tri{{{5, 9, 1}, {0, 0, 1}, {9, 3, 1}}, {{0, 0}, {0, 0}, {0, 0}}};
    rastGradient_Pick<true>(tri.in(), &out);
    EXPECT_EQ(out.a, 0);
    EXPECT_EQ(out.b, 1);
    EXPECT_EQ(out.c, 2);

    // Top 0 and bottom 1 adjacent: C from the other two, the one farther in
    // x from the midpoint of A and B (x = 5).
    Poly quad{{{5, 0, 1}, {5, 10, 1}, {8, 6, 1}, {1, 3, 1}}, std::vector<tVector2>(4)};
    rastGradient_Pick<true>(quad.in(), &out);
    EXPECT_EQ(out.a, 0);
    EXPECT_EQ(out.b, 1);
    EXPECT_EQ(out.c, 3);
    quad.v[3].x = 3;
    rastGradient_Pick<true>(quad.in(), &out);
    EXPECT_EQ(out.c, 2);

    // A hexagon whose top vertex's neighbour N lies on the line from the top
    // to the bottom walks backward; off it by a row or more, forward.
    Poly hex{{{10, 0, 1}, {10, 5, 1}, {16, 20, 1}, {10, 30, 1}, {2, 20, 1}, {3, 6, 1}},
             std::vector<tVector2>(6)};
    // N = vertex 1 at (10, 5) on the vertical line x = 10: the division by
    // x(B) - x(A) = 0 gives NaN (0 / 0) and walks backward, to 5 and 4.
    rastGradient_Pick<false>(hex.in(), &out);
    EXPECT_EQ(out.a, 0);
    EXPECT_EQ(out.b, 3);
    EXPECT_EQ(out.c, 4);
    // Off the vertical line the division gives infinity: forward, to 1, 2.
    hex.v[1].x = 11;
    rastGradient_Pick<false>(hex.in(), &out);
    EXPECT_EQ(out.c, 2);
    // Within a column of both A and B: backward with the near-column rule,
    // forward without it.
    hex.v[3].x = 11;
    rastGradient_Pick<true>(hex.in(), &out);
    EXPECT_EQ(out.c, 4);
    rastGradient_Pick<false>(hex.in(), &out);
    EXPECT_EQ(out.c, 2);
}

TEST_F(rastGradientTest, MipLevelByDistance) {
    gfxRender_options.mipDistances[0] = 10, gfxRender_options.mipDistances[1] = 20;
    gfxRender_options.mipDistances[2] = 40, gfxRender_options.mipDistances[3] = 80;
    gfxCamera_SetMipScale(1);
    struct Case {
        int32_t highest;
        float d;
        int32_t level;
    } cases[] = {{1, 15, 0}, {1, 25, 1}, {3, 50, 3}, {3, 40, 2}, {3, 10, 0}, {3, 10.5f, 1},
                 {2, 50, 2}, {2, 20, 1}, {0, 99, 0}, {4, 1, 3},  {-1, 99, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(rastGradient_MipLevel(c.d, c.highest), c.level) << c.highest << " " << c.d;
    // The scale multiplies the distance; 0 keeps every polygon at level 0.
    gfxCamera_SetMipScale(3);
    EXPECT_EQ(rastGradient_MipLevel(15, 3), 3);
    gfxCamera_SetMipScale(0);
    EXPECT_EQ(rastGradient_MipLevel(1000, 3), 0);
}

TEST_F(rastGradientTest, BiasesAndPlaneGradients) {
    tGradientOut out;
    // u = 2 x + 3 y, v = -x over a triangle.
    Poly p{{{0, 0, 1}, {10, 0, 1}, {0, 10, 1}}, {{0, 0}, {20, -10}, {30, 0}}};
    rastGradient_Affine<true>(p.in(), &out);
    EXPECT_EQ(out.uBias, 32768);
    EXPECT_EQ(out.vBias, 32767); // v falls to the right
    // du/dx = 0 growing downward: 32768; growing upward: 32767.
    p.t = {{0, 0}, {0, 0}, {5, -5}};
    rastGradient_Affine<true>(p.in(), &out);
    EXPECT_EQ(out.uBias, 32768);
    EXPECT_EQ(out.vBias, 32767);

    // Perspective: the plane gradients of 1/z, u/z and v/z and the signs of
    // du and dv at A.
    Poly q{{{0, 0, 2}, {10, 0, 4}, {0, 10, 2}}, {{0, 0}, {20, 0}, {0, -8}}};
    float invZ[3], uz[3], vz[3];
    rastGradient_Persp<true>(q.in(), invZ, uz, vz, &out);
    EXPECT_FLOAT_EQ(invZ[1], 0.25f);
    EXPECT_FLOAT_EQ(uz[1], 5.0f);
    EXPECT_FLOAT_EQ(out.invZDx, -0.025f);
    EXPECT_FLOAT_EQ(out.invZDy, 0.0f);
    EXPECT_FLOAT_EQ(out.uOverZDx, 0.5f);
    EXPECT_FLOAT_EQ(out.vOverZDy, -0.4f);
    EXPECT_EQ(out.invZDxFixed, (int32_t)(-0.025f * 65536.0f));
    EXPECT_EQ(out.uBias, 32768);
    EXPECT_EQ(out.vBias, 32767);

    // A gradient of -0.00001 truncates to 0, not -1.
    q.v = {{0, 0, 1}, {10, 0, 1.0001f}, {0, 10, 1}};
    rastGradient_Persp<true>(q.in(), invZ, uz, vz, &out);
    EXPECT_LT(out.invZDx, 0.0f);
    EXPECT_EQ(out.invZDxFixed, 0);

    // Collinear on the screen: no gradients, so half-texel biases; the mip
    // level still comes from the distance.
    gfxRender_options.mipDistances[0] = 10, gfxRender_options.mipDistances[1] = 20;
    gfxRender_options.mipDistances[2] = 40;
    gfxCamera_SetMipScale(1);
    Poly line{{{0, 0, 2}, {5, 5, 3}, {10, 10, 4}}, {{0, 0}, {-9, 4}, {-20, 9}}};
    rastGradient_Persp<true>(line.in(3, 50), invZ, uz, vz, &out);
    EXPECT_EQ(out.invZDx, 0.0f);
    EXPECT_EQ(out.uOverZDy, 0.0f);
    EXPECT_EQ(out.uBias, 32768);
    EXPECT_EQ(out.vBias, 32768);
    EXPECT_EQ(out.mipLevel, 3);
    rastGradient_Affine<true>(line.in(3, 15), &out);
    EXPECT_EQ(out.uBias, 32768);
    EXPECT_EQ(out.mipLevel, 1);
}

} // namespace
