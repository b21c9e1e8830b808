// The rounding of the perspective spans' float work: the 8-bit opaque spans
// of the span buffer and of the direct fillers divide, multiply and add in
// single precision rounded toward zero; the direct fillers' other
// perspective spans do so until their first conversion, after which they
// round to nearest and convert by floor.
//
// Each case is a span that is one head run of n pixels ending on column 16,
// over a level 256 texels wide whose texel is its column, so that every
// pixel shows the integer part of its u. A model of the run in doubles
// gives the columns under both roundings; the cases are ones where they
// differ.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Raster/Common/rastFillSpan.h"
#include "Raster/rastDirect.h"
#include "Raster/rastDirectSpans.h"
#include "Raster/rastSpanBuffer.h"
#include "TestCanvas.h"
#include "TestColormap.h"

namespace {

struct Case {
    int n;        // pixels, columns 16 - n to 15
    float invZ;   // 1/z, u/z at the first pixel
    float uz;     //
    float zStep;  // their change a pixel
    float uzStep; //
};

// Rounded toward zero or to nearest from a double that holds the exact
// result (products and sums of these floats) or its nearest double (a
// quotient, which never lies that close to a float it is not).
float toZero(double d) {
    float f = (float)d;
    return std::fabs((double)f) > std::fabs(d) ? std::nextafterf(f, 0.0f) : f;
}
float nearest(double d) {
    return (float)d;
}

enum Rounding { kNearest, kTowardZero, kTowardZeroUntilConverting };

// The columns of the run's pixels: u at the first pixel and at the end
// point one past the last, the fixed start with a bias of one half, the
// step over n pixels through the reciprocal table's 1/n.
std::vector<int> columns(const Case& c, Rounding r) {
    auto op = [r](double d) { return r == kNearest ? nearest(d) : toZero(d); };
    const float n = (float)c.n;
    const float z = op(1.0 / c.invZ), u = op((double)c.uz * z);
    const float we = op((double)op((double)n * c.zStep) + c.invZ);
    const float ue = op((double)op((double)n * c.uzStep) + c.uz);
    const float uEnd = op((double)ue * op(1.0 / we));
    // After the first conversion (the start) the direct fillers' other
    // spans round to nearest, and floor.
    auto late = [&](double d) { return r == kTowardZeroUntilConverting ? nearest(d) : op(d); };
    const float scale = (float)(1.0 / c.n) * 65536.0f;
    const float step = late((double)late((double)uEnd - u) * scale);
    const int32_t su = (int32_t)std::floor((double)u * 65536.0) + 32768;
    const int32_t du =
        r == kTowardZeroUntilConverting ? (int32_t)std::floor(step) : (int32_t)std::trunc(step);
    std::vector<int> out;
    for (int i = 0; i < c.n; ++i) out.push_back((int)(((uint32_t)(su + i * du) >> 16) & 255));
    return out;
}

std::string show(const std::vector<int>& v) {
    std::string s;
    for (int c : v) s += std::to_string(c) + " ";
    return s;
}

// A level whose texel is its column.
struct ColumnLevel {
    uint8_t texels[256];
    ColumnLevel() {
        for (int i = 0; i < 256; ++i) texels[i] = (uint8_t)i;
    }
};

// The span through the span buffer's emitter of perspective unlit polygons.
std::vector<int> spanBufferColumns(const Case& c, const ColumnLevel& level) {
    TestCanvas canvas(32, 1, 8);
    rastSpanBuffer_BeginFlush();
    tSpan s = {};
    s.x = 16 - c.n, s.count = c.n, s.y = 0;
    s.invZ = c.invZ, s.uOverZ = c.uz, s.vOverZ = 0.0f;
    tSpanPoly p = {};
    p.spanHead = p.spanTail = &s;
    p.texels = level.texels;
    p.levelStride = 256, p.widthShift = 8;
    p.uMask = 255 << 16, p.vMask = 0;
    p.uBias = p.vBias = 32768;
    p.invZDx = c.zStep, p.uOverZDx = c.uzStep;
    p.invZDx16 = 16.0f * c.zStep, p.uOverZDx16 = 16.0f * c.uzStep;
    rastSpanBuffer_EmitPerspUnlit(&p);
    EXPECT_TRUE(canvas.guardsIntact());
    std::vector<int> out;
    for (int x = 16 - c.n; x < 16; ++x) out.push_back((int)(canvas.pixel(x, 0) & 0xFF));
    return out;
}

// The span through a direct fillers' span routine, its left edge on the
// first pixel's centre; 16-bit pixels of the test colormap carry the texel
// in their low byte.
std::vector<int> directColumns(const Case& c, const ColumnLevel& level, int bpp, tFillSpan span) {
    TestCanvas canvas(32, 1, bpp);
    TestColormap cm;
    tFillState st = {};
    EXPECT_TRUE(rastFill_Target(&st));
    st.level = {level.texels, 8, 255u << 16, 0};
    st.levelWidth = 256;
    st.steps = {c.zStep, c.uzStep, 0.0f, 16.0f * c.zStep, 16.0f * c.uzStep, 0.0f, 0, 32768, 32768};
    st.colorRow16 = cm.get()->colorTable16 + 63 * 256;
    tEdgeWalker left = {}, right = {};
    left.x = (16 - c.n) << 16, right.x = 16 << 16;
    left.invZ = c.invZ, left.uOverZ = c.uz, left.vOverZ = 0.0f;
    span(st, left, right);
    EXPECT_TRUE(canvas.guardsIntact());
    std::vector<int> out;
    for (int x = 16 - c.n; x < 16; ++x) out.push_back((int)(canvas.pixel(x, 0) & 0xFF));
    return out;
}

TEST(rastRoundTest, EightBitPerspectiveSpansRoundTowardZero) {
    const Case cases[] = {
        {9, 0x1.45d3eep-3f, 0x1.ea03b8p+4f, -0x1.ab11bp-18f, -0x1.8c34e8p-9f},
        {7, 0x1.f23d1cp-3f, 0x1.22f6bp+5f, -0x1.23732p-9f, -0x1.72b08ap-6f},
        {8, 0x1.7202c8p-3f, 0x1.453472p+4f, 0x1.9933d2p-15f, 0x1.54c7aep-4f},
        {10, 0x1.9363f4p-1f, 0x1.4fa22ap+6f, -0x1.9a7d78p-8f, 0x1.2a1b06p-2f},
        {13, 0x1.a64042p-2f, 0x1.2a8b6ep+5f, -0x1.d7d716p-9f, -0x1.0f15ccp-3f},
        {14, 0x1.e2582ep-1f, 0x1.4aab74p+7f, 0x1.a33718p-8f, -0x1.40c252p-2f},
        {1, 0x1.a7ec58p-1f, 0x1.332dc2p+7f, 0x1.272facp-10f, 0x1.96f75ep-8f},
    };
    const ColumnLevel level;
    const tFillSpan direct = rastDirectSpans_Family(FILLGEOM_PERSP, RASTLIGHT_UNLIT)[0];
    const tFillSpan direct256 = rastDirectSpans_Family(FILLGEOM_PERSP, RASTLIGHT_UNLIT)[6];
    for (const Case& c : cases) {
        const std::vector<int> want = columns(c, kTowardZero);
        const std::string name = "n " + std::to_string(c.n) + " uz " + std::to_string(c.uz);
        ASSERT_NE(want, columns(c, kNearest)) << name << ": the roundings agree";
        EXPECT_EQ(show(spanBufferColumns(c, level)), show(want)) << name;
        EXPECT_EQ(show(directColumns(c, level, 8, direct)), show(want)) << name;
        EXPECT_EQ(show(directColumns(c, level, 8, direct256)), show(want)) << name;
    }
}

TEST(rastRoundTest, OtherDirectPerspectiveSpansRoundTowardZeroUntilTheirFirstConversion) {
    const Case cases[] = {
        {14, 0x1.de822p-1f, 0x1.6bcdfcp+6f, 0x1.3ca85cp-8f, -0x1.64f79ap-2f},
        {7, 0x1.27122cp-2f, 0x1.28393ep+5f, 0x1.7161b2p-9f, -0x1.65093p-4f},
        {8, 0x1.be8048p-3f, 0x1.10f56cp+5f, 0x1.6d33c2p-10f, 0x1.d94a88p-6f},
        {2, 0x1.3d2b3cp-3f, 0x1.26de32p+3f, 0x1.be92e4p-11f, 0x1.cb42b2p-5f},
        {11, 0x1.0f2ffep-3f, 0x1.89028ep+4f, -0x1.12398cp-10f, -0x1.98f362p-6f},
        {7, 0x1.7fb28ap-3f, 0x1.ed1c72p+4f, -0x1.4a0a8ap-10f, -0x1.85d62ap-5f},
    };
    const ColumnLevel level;
    // The 16-bit opaque span, and an 8-bit colour-keyed one (no texel 0 is
    // met: every column here is above 0).
    const tFillSpan flat16 = rastDirect_Span(FILLGEOM_PERSP, 16, RASTLIGHT_FLAT, FILLVAR_OPAQUE);
    const tFillSpan key8 = rastDirect_Span(FILLGEOM_PERSP, 8, RASTLIGHT_UNLIT, FILLVAR_KEY);
    for (const Case& c : cases) {
        const std::vector<int> want = columns(c, kTowardZeroUntilConverting);
        const std::string name = "n " + std::to_string(c.n) + " uz " + std::to_string(c.uz);
        ASSERT_NE(want, columns(c, kNearest)) << name << ": the roundings agree";
        EXPECT_EQ(show(directColumns(c, level, 16, flat16)), show(want)) << name;
        EXPECT_EQ(show(directColumns(c, level, 8, key8)), show(want)) << name;
    }
}

} // namespace
