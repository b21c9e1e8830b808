/*
 * Checks the math helpers against fixed values and the standard library. Angles are in degrees,
 * and sine, cosine and tangent come from tables that split a quarter turn into 4096 steps, which
 * sets the error limits used here. Other tests cover the arc series, floor division, cheap length
 * estimates and float-to-integer conversions that clamp to the integer range.
 */
#include "General/stdMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

TEST(stdMathTest, GeneratedTables) {
    EXPECT_EQ(stdMath_aSinTable[0], 0.0f);
    EXPECT_EQ(stdMath_aSinTable[4094], 1.0f);
    EXPECT_EQ(stdMath_aSinTable[4095], 1.0f);
    // Entry 2048 of 4096 is 45 degrees. The exact comparison holds because the table keeps six
    // decimals, which is also why entry 4094 is already 1.
    EXPECT_EQ(stdMath_aSinTable[2048], 0.707107f);
    EXPECT_NEAR(stdMath_aTanTable[4095], 2607.59, 0.01);
    EXPECT_EQ(stdMath_aTanTable[2048], 1.0f);
}

TEST(stdMathTest, NormalizeAngle) {
    // Whole turns are added or taken away: -720.5 + 1080 = 359.5 and 1000 - 720 = 280. The full
    // turn 360 itself becomes 0.
    struct Case {
        float in, out;
    } cases[] = {{-360, 0}, {720, 0}, {-90, 270},        {359.5f, 359.5f},
                 {0, 0},    {360, 0}, {-720.5f, 359.5f}, {1000, 280}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(stdMath_NormalizeAngle(c.in), c.out) << c.in;
    // The signed range includes 180 but not -180, so 181 wraps to -179.
    EXPECT_FLOAT_EQ(stdMath_NormalizeAngleSigned(180), 180);
    EXPECT_FLOAT_EQ(stdMath_NormalizeAngleSigned(181), -179);
    // The result is the second angle minus the first by the shorter way: 10 - 350 = -340, which
    // wraps to 20.
    EXPECT_FLOAT_EQ(stdMath_AngleDiff(350, 10), 20);
    EXPECT_FLOAT_EQ(stdMath_AngleDiff(10, 350), -20);
    // Huge magnitudes stay inside the turn.
    for (float a : {1e10f, -1e10f, 3.4e38f, -3.4e38f, 123456789.0f}) {
        float r = stdMath_NormalizeAngle(a);
        EXPECT_GE(r, 0.0f) << a;
        EXPECT_LT(r, 360.0f) << a;
    }
}

TEST(stdMathTest, SinCosExactPoints) {
    float s, c;
    stdMath_SinCos(0, &s, &c);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(c, 1.0f);
    stdMath_SinCos(90, &s, &c);
    EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(c, 0.0f);
    stdMath_SinCos(270, &s, &c);
    EXPECT_EQ(s, -1.0f);
    stdMath_SinCos(-90, &s, &c);
    EXPECT_EQ(s, -1.0f);
}

// The first quadrant's sine reads the table directly; the mirrored reads are
// one step (90/4096 degrees) short, which bounds the other errors.
TEST(stdMathTest, SinCosAgainstLibm) {
    // One table step in radians, about 0.00038. Sine and cosine change by no more than the angle
    // does, so a read one step off is wrong by at most this much.
    const double step = 90.0 / 4096.0 * kDegToRad;
    double worstSinQ0 = 0, worst = 0;
    // Covers about 692 degrees either way in steps finer than the table's, so negative angles and
    // several turns are included.
    for (int k = -40000; k <= 40000; ++k) {
        float a = (float)k * 0.0173f;
        float s, c;
        stdMath_SinCos(a, &s, &c);
        double rs = std::sin(a * kDegToRad), rc = std::cos(a * kDegToRad);
        float n = stdMath_NormalizeAngle(a);
        if (n < 89.9f) worstSinQ0 = std::max(worstSinQ0, std::fabs(s - rs));
        worst = std::max({worst, std::fabs(s - rs), std::fabs(c - rc)});
    }
    EXPECT_LT(worstSinQ0, 1e-6);
    // The extra 1% leaves room for float rounding.
    EXPECT_LT(worst, step * 1.01);
}

TEST(stdMathTest, TanAgainstLibm) {
    for (float a = -80.0f; a <= 80.0f; a += 0.37f) {
        double ref = std::tan(a * kDegToRad);
        // The slope of the tangent is 1 + tan², so an angle error grows by that factor; near 80
        // degrees the allowance is about 0.066.
        EXPECT_NEAR(stdMath_Tan(a), ref, 2e-3 * (1.0 + ref * ref)) << a;
    }
}

TEST(stdMathTest, ArcFunctions) {
    EXPECT_FLOAT_EQ(stdMath_ArcTan4(1, 0), 0);
    // The arguments are x, then y, and the sign is opposite to the usual atan2: straight up gives
    // -90.
    EXPECT_FLOAT_EQ(stdMath_ArcTan4(0, 1), -90);
    EXPECT_FLOAT_EQ(stdMath_ArcTan4(0, -1), 90);
    EXPECT_FLOAT_EQ(stdMath_ArcTan4(-1, 0), -180);
    EXPECT_NEAR(stdMath_ArcTan4(1, 1), -45, 0.1);
    EXPECT_EQ(stdMath_ArcTan1(0, 0), 0);
    EXPECT_FLOAT_EQ(stdMath_ArcSin3(1), 90);
    EXPECT_FLOAT_EQ(stdMath_ArcSin3(-1), -90);
    EXPECT_EQ(stdMath_ArcSin1(0), 0);

    // Each series within its accuracy of the exact angle, over all octants.
    struct Series {
        float (*fn)(float, float);
        double tolerance;
    } tans[] = {{stdMath_ArcTan1, 0.7},
                {stdMath_ArcTan2, 0.3},
                {stdMath_ArcTan3, 0.16},
                {stdMath_ArcTan4, 0.1}};
    // Starting at -179 in steps of 7 ends at 178, so the jump at half a turn is not hit. The
    // expected value is -deg because of the reversed sign.
    for (const Series& t : tans)
        for (int deg = -179; deg < 180; deg += 7) {
            float x = (float)std::cos(deg * kDegToRad), y = (float)std::sin(deg * kDegToRad);
            EXPECT_NEAR(t.fn(x, y), -deg, t.tolerance) << deg;
        }
    struct SinSeries {
        float (*fn)(float);
        double tolerance;
    } sins[] = {{stdMath_ArcSin1, 0.5}, {stdMath_ArcSin2, 0.1}, {stdMath_ArcSin3, 0.05}};
    for (const SinSeries& t : sins)
        for (float x = -1.0f; x <= 1.0f; x += 0.05f)
            EXPECT_NEAR(t.fn(x), std::asin(x) / kDegToRad, t.tolerance) << x;
}

TEST(stdMathTest, FloorDivModAndApproximations) {
    int32_t q, r;
    // Rounding goes down and the remainder takes the divisor's sign: -4 * 2 + 1 = -7. Plain C++
    // division would give -3 and -1.
    EXPECT_EQ(stdMath_FloorDivMod(-7, 2, &q, &r), -4);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(stdMath_FloorDivMod(-6, 2, &q, &r), -3);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(stdMath_FloorDivMod(7, 2, &q, &r), 3);
    EXPECT_EQ(r, 1);

    EXPECT_FLOAT_EQ(stdMath_Dist3Approx1(0, 0, 5), 5);
    // The largest size counts in full and the other two by half: 4 + 2 / 2 + 1 / 2 = 5.5. Signs
    // are dropped first.
    EXPECT_FLOAT_EQ(stdMath_Dist3Approx1(-1, 4, 2), 4 + 1 + 0.5f);
    EXPECT_FLOAT_EQ(stdMath_Dist3Approx2(2, -8, 4), 8 + 0.3125f * 4 + 1);
    EXPECT_FLOAT_EQ(stdMath_Dist3Approx3(1, 2, 3), 3 + 0.34375f * 2 + 0.5f);
    // Larger plus half the smaller gives 4 + 1.5 = 5.5, where the exact length is 5. The next
    // variant adds a quarter: 4 + 0.75.
    EXPECT_FLOAT_EQ(stdMath_Dist2Approx1(3, -4), 5.5f);
    EXPECT_FLOAT_EQ(stdMath_Dist2Approx2(-4, 3), 4.75f);
    EXPECT_FLOAT_EQ(stdMath_Dist2Approx3(4, 0), 4);
    EXPECT_FLOAT_EQ(stdMath_Dist2Approx4(4, 4), 5.5f);
    EXPECT_FLOAT_EQ(stdMath_Dist2Approx4(4, 0), 4);
    EXPECT_FLOAT_EQ(stdMath_IntPow(2, 5), 32);
    EXPECT_FLOAT_EQ(stdMath_IntPow(3, 0), 3);
}

TEST(stdMathTest, SaturatingConversions) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x;
        // The last two differ on exact halves: round goes away from zero, so 2.5 gives 3, and even
        // picks the even neighbour, 2. Values out of range clamp to the nearest limit and NaN
        // gives 0, where a plain cast would be undefined. The final case, 2147483520, is the
        // largest float below 2^31 and must pass unchanged.
        int32_t floor, ceil, trunc, round, even;
    } cases[] = {
        {3.5f, 3, 4, 3, 4, 4},
        {-0.5f, -1, 0, 0, -1, 0},
        {0.5f, 0, 1, 0, 1, 0},
        {1.75f, 1, 2, 1, 2, 2},
        {2.5f, 2, 3, 2, 3, 2},
        {-2.5f, -3, -2, -2, -3, -2},
        {-3.0f, -3, -3, -3, -3, -3},
        {0.0f, 0, 0, 0, 0, 0},
        {-0.25f, -1, 0, 0, 0, 0},
        {3e9f, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {-3e9f, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
        {inf, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {-inf, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
        {nan, 0, 0, 0, 0, 0},
        {2147483520.0f, 2147483520, 2147483520, 2147483520, 2147483520, 2147483520},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stdMath_FloorToInt(c.x), c.floor) << c.x;
        EXPECT_EQ(stdMath_CeilToInt(c.x), c.ceil) << c.x;
        EXPECT_EQ(stdMath_TruncToInt(c.x), c.trunc) << c.x;
        EXPECT_EQ(stdMath_RoundToInt(c.x), c.round) << c.x;
        EXPECT_EQ(stdMath_RoundEvenToInt(c.x), c.even) << c.x;
    }
    EXPECT_EQ(stdMath_Floor(-1.5f), -2.0f);
    // The result stays a float, so values far beyond the integer range are not clamped.
    EXPECT_EQ(stdMath_Floor(1e20f), 1e20f);
    // A double can hold this half where a float cannot; dropping the fraction lands exactly on the
    // lowest integer.
    EXPECT_EQ(stdMath_TruncDoubleToInt(-2147483648.5), INT32_MIN);
    // NaN angles give NaN, never a wild table read.
    float s, co;
    stdMath_SinCos(nan, &s, &co);
    EXPECT_TRUE(std::isnan(s));
    stdMath_SinCos(inf, &s, &co);
}

} // namespace
