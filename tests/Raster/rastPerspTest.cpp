// The perspective run kernel the textured families share: where runs fall,
// which end point each divides for, and how coordinates are converted.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Raster/Common/rastPersp.h"
#include "Raster/rastTables.h"

namespace {

struct RunRec {
    int32_t n, u, du, v, dv;
    bool full;
};

struct Recorder {
    std::vector<RunRec> runs;
    void run(int32_t n, int32_t u, int32_t du, int32_t v, int32_t dv, bool full) {
        runs.push_back({n, u, du, v, dv, full});
    }
};

// u/z = 64 x and 1/z = 1 + x / 50 at column x: u = 64 x / (1 + x / 50),
// curved enough that a step to the wrong end point is thousands of 16.16
// units off. v/z = 0.
constexpr float kB = 0.02f;
tPerspSteps steps(int32_t m = 0) {
    return {kB, 64.0f, 0.0f, 16 * kB, 16 * 64.0f, 0.0f, m, 32768, 32768};
}
double uAt(double x) {
    return 64.0 * x / (1.0 + kB * x);
}

std::vector<RunRec> spanRuns(int32_t x, int32_t count) {
    Recorder r;
    rastPersp_Span<RASTCONV_FLOOR>(x, count, 1.0f + kB * x, 64.0f * x, 0.0f, steps(), r);
    return r.runs;
}

TEST(rastPerspTest, RunsFallOnTheSixteenColumnGrid) {
    struct Case {
        int32_t x, count;
        std::vector<int32_t> runs; // lengths
        std::vector<int32_t> ends; // the column each run's step was aimed at
    } cases[] = {
        {37, 60, {11, 16, 16, 16, 1}, {48, 64, 80, 96, -1}},
        {37, 59, {11, 16, 16, 16}, {48, 64, 80, 95}}, // the tail's own last pixel, n = 15
        {37, 5, {5}, {42}},                           // one past the span
        {37, 13, {11, 2}, {48, 49}},
        {37, 12, {11, 1}, {48, -1}},
        {48, 32, {16, 16}, {64, 79}},
        {16, 17, {16, 1}, {32, -1}},
        {5, 3, {3}, {8}},
        {16, 16, {16}, {31}},
        {16, 1, {1}, {-1}},
        {3, 14, {13, 1}, {16, -1}},
        {3, 45, {13, 16, 16}, {16, 32, 47}},
        {15, 1, {1}, {16}},
        {16, 0, {}, {}},
        {5, 30, {11, 16, 3}, {16, 32, 34}},
        {5, 27, {11, 16}, {16, 31}},
        {5, 7, {7}, {12}},
        {3, 33, {13, 16, 4}, {16, 32, 35}},
        {32, 16, {16}, {47}},
        {48, 1, {1}, {-1}},
        {15, 2, {1, 1}, {16, -1}},
        {3, 5, {5}, {8}},
        {32, 1, {1}, {-1}},
    };
    for (const Case& c : cases) {
        std::vector<RunRec> runs = spanRuns(c.x, c.count);
        ASSERT_EQ(runs.size(), c.runs.size()) << c.x << "/" << c.count;
        int32_t at = c.x;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].n, c.runs[i]) << c.x << "/" << c.count << " run " << i;
            // Every run of two or more starts at its own exact coordinate (to
            // the float precision of some 1,000 texels, 8 units).
            double start = uAt(at) * 65536.0 + 32768;
            if (c.ends[i] >= 0) {
                EXPECT_NEAR(runs[i].u, start, 24) << c.x << "/" << c.count << " run " << i;
                double step = (uAt(c.ends[i]) - uAt(at)) * 65536.0 / (c.ends[i] - at);
                EXPECT_NEAR(runs[i].du, step, 24) << c.x << "/" << c.count << " run " << i;
            }
            EXPECT_EQ(runs[i].full, runs[i].n == 16 && i + 1 < runs.size())
                << c.x << "/" << c.count << " run " << i;
            at += runs[i].n;
        }
    }
    // A one-pixel tail takes what the run before stepped to, without a
    // divide: 37/12 draws column 48 at the head's start plus 11 steps.
    std::vector<RunRec> r = spanRuns(37, 12);
    EXPECT_EQ(r[1].u, r[0].u + 11 * r[0].du);
    EXPECT_EQ(r[1].du, 0);
    r = spanRuns(16, 17);
    EXPECT_EQ(r[1].u, r[0].u + 16 * r[0].du);
    // Without a run before it, its own start.
    r = spanRuns(16, 1);
    EXPECT_NEAR(r[0].u, uAt(16) * 65536.0 + 32768, 4);
}

TEST(rastPerspTest, ConversionsFloorOrTruncateBeforeTheMipShiftAndBias) {
    // u x 65536 = -0.5 at the span's only pixel.
    const float u = -0.5f / 65536.0f;
    tPerspSteps g = {0, 0, 0, 0, 0, 0, 0, 32768, 32767};
    Recorder floorRuns, truncRuns;
    rastPersp_Span<RASTCONV_FLOOR>(16, 1, 1.0f, u, u, g, floorRuns);
    rastPersp_Span<RASTCONV_TRUNC>(16, 1, 1.0f, u, u, g, truncRuns);
    EXPECT_EQ(floorRuns.runs[0].u, -1 + 32768);
    EXPECT_EQ(floorRuns.runs[0].v, -1 + 32767);
    EXPECT_EQ(truncRuns.runs[0].u, 0 + 32768);
    // Shifted to the mip level first, then the half texel of that level.
    g.mipLevel = 1;
    Recorder mip;
    rastPersp_Span<RASTCONV_FLOOR>(16, 1, 1.0f, 11.25f, -3.0f, g, mip);
    EXPECT_EQ(mip.runs[0].u, (int32_t)(11.25 * 65536) / 2 + 32768); // column 6 of level 1
    EXPECT_EQ(mip.runs[0].v, -3 * 65536 / 2 + 32767);
}

TEST(rastPerspTest, NearestRoundsTiesToEven) {
    tPerspSteps g = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        float units; // u x 65536
        int32_t nearest;
    } cases[] = {{0.5f, 0}, {1.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {2.75f, 3}, {-2.25f, -2}};
    for (const Case& c : cases) {
        Recorder r;
        rastPersp_Span<RASTCONV_NEAREST>(16, 1, 1.0f, c.units / 65536.0f, 0.0f, g, r);
        EXPECT_EQ(r.runs[0].u, c.nearest) << c.units;
    }
}

TEST(rastPerspTest, ATailStepDividesOrMultipliesByTheReciprocal) {
    // A tail of 4 pixels at column 16 steps over 3: a u/z gradient for which
    // dividing by 3 and multiplying by the float 1/3 floor apart.
    const float uz = 0.0f;
    float step = 0.0f;
    int32_t divided = 0, multiplied = 0;
    for (int i = 1; i < 100000 && divided == multiplied; ++i) {
        step = (float)i * 0.000731f;
        const float u16 = 16.0f * step;
        const float uLast = (3.0f * step - u16) + (uz + u16);
        divided = stdMath_FloorToInt((uLast - uz) / 3.0f * 65536.0f);
        multiplied = stdMath_FloorToInt((uLast - uz) * (rastTables_aRecip[3] * 65536.0f));
    }
    ASSERT_NE(divided, multiplied);
    tPerspSteps g = {0, step, 0, 0, 16.0f * step, 0, 0, 0, 0};
    Recorder byDivide, byReciprocal;
    rastPersp_Span<RASTCONV_FLOOR, Recorder, true>(16, 4, 1.0f, uz, 0.0f, g, byDivide);
    rastPersp_Span<RASTCONV_FLOOR, Recorder, false>(16, 4, 1.0f, uz, 0.0f, g, byReciprocal);
    ASSERT_EQ(byDivide.runs.size(), 1u);
    EXPECT_EQ(byDivide.runs[0].du, divided);
    EXPECT_EQ(byReciprocal.runs[0].du, multiplied);
}

// Runs whose depth hides them make no coordinates; a one-pixel tail after
// such a run starts from its own position.
struct Hiding : Recorder {
    std::vector<bool> visible;
    size_t asked = 0;
    bool begin(int32_t) { return visible[asked++]; }
};

TEST(rastPerspTest, HiddenRunsMakeNoCoordinates) {
    Hiding h;
    h.visible = {false, true};
    rastPersp_Span<RASTCONV_FLOOR>(16, 17, 1.0f + kB * 16, 64.0f * 16, 0.0f, steps(), h);
    ASSERT_EQ(h.runs.size(), 1u);
    EXPECT_EQ(h.runs[0].n, 1);
    EXPECT_NEAR(h.runs[0].u, uAt(32) * 65536.0 + 32768, 24);
    std::vector<RunRec> shown = spanRuns(16, 17);
    EXPECT_EQ(shown[1].u, shown[0].u + 16 * shown[0].du); // visible: the run's stepping
    Hiding all;
    all.visible = {false, false, false};
    rastPersp_Span<RASTCONV_FLOOR>(3, 30, 1.0f + kB * 3, 64.0f * 3, 0.0f, steps(), all);
    EXPECT_TRUE(all.runs.empty());
    EXPECT_EQ(all.asked, 3u);
}

TEST(rastPerspTest, WildDepthsAndCoordinatesSaturate) {
    // 1/z falls through 0 before the run's end point, and coordinates run
    // far beyond 32767 texels: the conversions saturate instead.
    struct Case {
        float invZ, zStep, uz;
    } cases[] = {{0.01f, -0.01f, 5.0f}, {1.0f, 0.0f, 1e9f}, {1e-30f, 0.0f, 1.0f}, {NAN, 0, 0}};
    for (const Case& c : cases) {
        tPerspSteps g = {c.zStep, c.uz, 0, 16 * c.zStep, 16 * c.uz, 0, 0, 32768, 32768};
        for (auto [x, n] : {std::pair{15, 1}, {3, 40}}) {
            Recorder r;
            rastPersp_Span<RASTCONV_TRUNC>(x, n, c.invZ, c.uz, 0.0f, g, r);
            rastPersp_Span<RASTCONV_FLOOR>(x, n, c.invZ, c.uz, 0.0f, g, r);
            EXPECT_FALSE(r.runs.empty());
        }
    }
}

} // namespace
