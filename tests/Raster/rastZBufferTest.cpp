// The z-buffered fillers: the depth test and write of every filler, the fill
// rule, the width members against the generic spans, the affine cases of
// their rules, the reference room's things against the world, and what
// they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "Raster/rastDirect.h"
#include "Raster/rastEntries.h"
#include "Raster/rastSpanBuffer.h"
#include "Raster/rastZBuffer.h"
#include "Raster/rastZBufferSpans.h"
#include "RoomScene.h"
#include "TestCanvas.h"
#include "TestColormap.h"
#include "TestFillRules.h"
#include "TestHost.h"
#include "TestMapping.h"
#include "TestPolys.h"
#include "TestRoom.h"

namespace {

class rastZBufferTest : public HostTest {
private:
    TestRenderOptions options_;
};

using V = TestPolys::Vertex;

const tFillerFunc* zbuffer() {
    return rastEntries_Get()->zbuffer;
}

void draw(int slot, tDrawPoly& p, float light = 0.0f) {
    testFill(zbuffer(), slot, p, light);
}

// Every fill slot but the untextured colour keys, which have none.
std::vector<int> fillSlots() {
    std::vector<int> out;
    for (int s = FILLER_SOLID; s < FILLER_COUNT; ++s) out.push_back(s);
    return out;
}

// A quad over (2, 2)..(22, 14) at one depth.
tDrawPoly& flatQuad(TestPolys& polys, TestTexture& tex, float z) {
    return testTexturedRect(polys, tex, 2, 2, 22, 14, z, 9, 9, 20);
}

TEST_F(rastZBufferTest, EveryFillerFollowsItsPixelRule) {
    testPixelRules(zbuffer());
}

TEST_F(rastZBufferTest, OnlyANearerDepthDrawsAndEveryDrawnPixelWritesIt) {
    TestColormap cm;
    cm.setTrans([](int s, int) { return s; });
    cm.setIndex16([](int d) { return d & 0xFF; });
    TestPalette pal(cm.get());
    TestTexture tex(16, 16, 1, false, [](int, int, int) { return (uint8_t)7; });
    // At depth 2, 1/z is 32768 in 16.16 and 512 stored at shift 6; beyond
    // 1024 it is 0, which never beats a cleared entry.
    struct Case {
        float z;
        uint16_t stored;
        bool drawn;
    } cases[] = {{2, 512, false},    {2, 511, true},   {2, 0, true},
                 {2, 0xFFFF, false}, {2000, 0, false}, {1000, 0, true}};
    for (int bpp : {8, 16})
        for (int slot : fillSlots())
            for (const Case& c : cases) {
                TestCanvas canvas(24, 16, bpp);
                canvas.clear(3, c.stored);
                TestPolys polys;
                polys.colormap = cm.get();
                draw(slot, flatQuad(polys, tex, c.z), 40);
                const uint16_t depth = c.z == 2 ? 512 : 1;
                EXPECT_EQ(canvas.pixel(10, 8) != 3, c.drawn)
                    << bpp << " bit " << testSlotName(slot) << " z " << c.z << " over " << c.stored;
                EXPECT_EQ(*canvas.depthAt(10, 8), c.drawn ? depth : c.stored)
                    << bpp << " bit " << testSlotName(slot) << " z " << c.z << " over " << c.stored;
                EXPECT_EQ(*canvas.depthAt(1, 8), c.stored);
            }
}

TEST_F(rastZBufferTest, KeyedHolesKeepColourAndDepthSoWhatIsBehindShows) {
    TestColormap cm;
    cm.identityLight();
    cm.setTrans([](int s, int) { return s; });
    cm.setIndex16([](int d) { return d & 0xFF; });
    TestPalette pal(cm.get());
    // Texel 0 in every odd column, a texel a pixel.
    TestTexture keyed(64, 64, 1, true, [](int, int x, int) { return (uint8_t)(x & 1 ? 0 : 9); });
    TestTexture behind(64, 64, 1, false, [](int, int, int) { return (uint8_t)4; });
    for (int bpp : {8, 16})
        for (int persp : {0, 1})
            for (int trans : {0, 1}) {
                TestCanvas canvas(24, 16, bpp);
                canvas.clear(50, 300); // a wall at depth 300
                TestPolys polys;
                polys.colormap = cm.get();
                const int slot = FILLER_AFFINE + 12 * persp + FILLVAR_KEY + trans;
                tDrawPoly& front = testTexturedRect(polys, keyed, 0, 0, 24, 16, 2, 24, 16, 9);
                draw(slot, front);
                // Between the keyed polygon (512) and the wall (300).
                tDrawPoly& back = testTexturedRect(polys, behind, 0, 0, 24, 16, 3, 24, 16, 9);
                draw(FILLER_AFFINE, back);
                for (int x = 0; x < 24; ++x) {
                    const bool hole = x & 1;
                    EXPECT_EQ(canvas.pixel(x, 8) & 0xFF, hole ? 4u : 9u)
                        << bpp << " " << persp << trans << " " << x;
                    EXPECT_EQ(*canvas.depthAt(x, 8), hole ? 341 : 512) << x;
                }
            }
}

// Points and outlines draw over everything and leave the depth alone.
TEST_F(rastZBufferTest, PointsAndOutlinesIgnoreDepth) {
    TestColormap cm;
    TestCanvas canvas(16, 8, 8);
    canvas.clear(0, 0xFFFF);
    TestPolys polys;
    polys.colormap = cm.get();
    tDrawPoly& p = polys.add({{10.7f, 3.2f, 1}, {2.5f, 6.5f, 1}}, 6);
    rastZBuffer_DrawPoints(&p, p.material->cels[0], 0);
    EXPECT_EQ(canvas.pixel(10, 3), 6u);
    EXPECT_EQ(canvas.pixel(2, 6), 6u);
    EXPECT_EQ(*canvas.depthAt(10, 3), 0xFFFF);
    // Two vertices: two lines, there and back.
    struct Line {
        int32_t x1, y1, x2, y2;
    };
    static std::vector<Line> lines;
    lines.clear();
    rastFill_Wire(
        &rastZBuffer_fillState, &p, p.material->cels[0],
        [](const tCanvas*, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t, uint32_t) {
            lines.push_back({x1, y1, x2, y2});
        });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x1, 10);
    EXPECT_EQ(lines[0].x2, 2);
    EXPECT_EQ(lines[1].x1, 2);
    EXPECT_EQ(lines[1].y2, 3);
    // Without a depth buffer they still draw.
    TestCanvas bare(16, 8, 8, -1);
    rastZBuffer_DrawPoints(&p, p.material->cels[0], 0);
    EXPECT_EQ(bare.pixel(10, 3), 6u);
}

TEST_F(rastZBufferTest, FillRuleAndCoverageAsTheDirectFillers) {
    TestColormap cm;
    cm.identityLight();
    cm.setTrans([](int s, int) { return s; });
    cm.setIndex16([](int d) { return d & 0xFF; });
    TestPalette pal(cm.get());
    TestCanvas canvas(40, 30, 8);
    TestPolys polys;
    polys.colormap = cm.get();
    // Rows and columns 10..19 of a square from 10.0 to 20.0.
    tDrawPoly& square = polys.add({{10, 10, 1}, {10, 20, 1}, {20, 20, 1}, {20, 10, 1}}, 5);
    rastZBuffer_FillSolid(&square, square.material->cels[0], 0);
    int n = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) n += canvas.pixel(x, y) != 0;
    EXPECT_EQ(n, 100);
    EXPECT_EQ(canvas.pixel(10, 10), 5u);
    EXPECT_EQ(canvas.pixel(20, 19), 0u);
    // Clockwise on the screen with winding 0: nothing.
    canvas.clear(0, 0);
    tDrawPoly& cw = polys.add({{10, 10, 1}, {20, 10, 1}, {20, 20, 1}, {10, 20, 1}}, 5);
    cw.winding = 0;
    rastZBuffer_FillSolid(&cw, cw.material->cels[0], 0);
    EXPECT_EQ(canvas.pixel(15, 15), 0u);

    // Every filler covers the pixels of a mesh the direct fillers cover.
    TestMesh mesh = testMesh(7);
    TestTexture tex(64, 64, 1, false,
                    [](int, int x, int y) { return (uint8_t)(1 + ((x + y) & 63)); });
    for (int bpp : {8, 16})
        for (int slot : fillSlots()) {
            std::vector<bool> covered[2];
            for (int family = 0; family < 2; ++family) {
                TestCanvas c(68, 48, bpp);
                TestPolys mp;
                mp.colormap = cm.get();
                const tFillerFunc* f = family ? zbuffer() : rastEntries_Get()->direct;
                for (const std::vector<V>& t : mesh.tris)
                    testFill(f, slot, testTextured(mp, t, tex), 30);
                for (int y = 0; y < 48; ++y)
                    for (int x = 0; x < 68; ++x) covered[family].push_back(c.pixel(x, y) != 0);
                if (family) {
                    int depthless = 0;
                    for (int y = 0; y < 48; ++y)
                        for (int x = 0; x < 68; ++x)
                            depthless += (c.pixel(x, y) != 0) != (*c.depthAt(x, y) != 0);
                    EXPECT_EQ(depthless, 0) << testSlotName(slot);
                }
            }
            EXPECT_EQ(covered[0], covered[1]) << bpp << " bit " << testSlotName(slot);
        }
}

TEST_F(rastZBufferTest, TheSpanRoutineByDepthShiftAndLevelWidth) {
    TestColormap cm;
    cm.setTrans([](int s, int) { return s; });
    cm.setIndex16([](int d) { return d & 0xFF; });
    TestPalette pal(cm.get());
    TestTexture t64(64, 64, 4, false, [](int, int, int) { return (uint8_t)7; });
    TestTexture t512(512, 8, 1, false, [](int, int, int) { return (uint8_t)7; });
    const tFillState& st = rastZBuffer_fillState;
    for (int bpp : {8, 16})
        for (int geom : {FILLGEOM_AFFINE, FILLGEOM_PERSP})
            for (int light = 0; light < 3; ++light) {
                const int slot = FILLER_AFFINE + 12 * (geom - 1) + 4 * light;
                const tFillSpan* family = rastZBufferSpans_Family(geom, bpp, light);
                TestCanvas canvas(24, 16, bpp);
                TestPolys polys;
                polys.colormap = cm.get();
                draw(slot, flatQuad(polys, t64, 2), 30);
                EXPECT_EQ(st.span, family[4]) << bpp << testSlotName(slot); // W64
                draw(slot, flatQuad(polys, t512, 2), 30);
                EXPECT_EQ(st.span, family[0]) << bpp << testSlotName(slot); // any other width
                // Mip level 1 of 64 x 64: W32.
                gfxCamera_SetMipScale(7);
                draw(slot, flatQuad(polys, t64, 2), 30);
                EXPECT_EQ(st.steps.mipLevel, 1);
                EXPECT_EQ(st.span, family[3]) << bpp << testSlotName(slot);
                gfxCamera_SetMipScale(0);
                // The variants never take a width member.
                draw(slot + FILLVAR_KEY, flatQuad(polys, t64, 2), 30);
                EXPECT_EQ(st.span, rastZBuffer_Span(geom, bpp, light, FILLVAR_KEY));
                // Another depth shift: the generic span, storing z >> 5.
                canvas.canvas()->depthShift = 5;
                canvas.clear(0, 0);
                draw(slot, flatQuad(polys, t64, 2), 30);
                EXPECT_EQ(st.span, rastZBuffer_Span(geom, bpp, light, FILLVAR_OPAQUE));
                EXPECT_EQ(*canvas.depthAt(10, 8), 1024);
            }
}

// A span rig on a canvas with depth, its depth row filled with a pattern of
// hidden, visible and partly visible blocks.
void fillDepthRow(TestCanvas& canvas, std::mt19937& rng) {
    for (int x = 0; x < canvas.width(); x += 16) {
        const int kind = (int)(rng() % 3);
        for (int k = 0; k < 16 && x + k < canvas.width(); ++k) {
            const int r = (int)(rng() % 3);
            const uint16_t v = kind == 0 ? 0xFFFF : kind == 1 ? 0 : (r ? 0 : 0xFFFF);
            *canvas.depthAt(x + k, 1) = kind == 2 && r == 2 ? 400 : v;
        }
    }
}

std::vector<uint8_t> pixelsAndDepth(TestCanvas& canvas) {
    std::vector<uint8_t> out = canvas.rawColor();
    for (int x = 0; x < canvas.width(); ++x) {
        out.push_back((uint8_t)*canvas.depthAt(x, 1));
        out.push_back((uint8_t)(*canvas.depthAt(x, 1) >> 8));
    }
    return out;
}

// Every width member draws what the member for any width draws, colour and
// depth, over hidden, visible and partly visible blocks; and that member
// what the generic span draws, where rounding to nearest and lighting in
// pairs cannot part them (exact coordinates, an even light; on 16-bit
// targets always).
TEST_F(rastZBufferTest, WidthMembersDrawWhatTheGenericSpansDraw) {
    std::mt19937 rng(71);
    TestColormap cm; // L[r][c] = r
    for (int bpp : {8, 16}) {
        TestCanvas canvas(300, 3, bpp);
        for (int geom : {FILLGEOM_AFFINE, FILLGEOM_PERSP})
            for (int light = 0; light < 3; ++light) {
                const tFillSpan* family = rastZBufferSpans_Family(geom, bpp, light);
                const tFillSpan generic = rastZBuffer_Span(geom, bpp, light, FILLVAR_OPAQUE);
                for (int member = 1; member < RASTTEXEL_MEMBERS; ++member) {
                    const int w = 1 << rastTexel_aMemberLog2[member];
                    TestSpanRig rig(rastZBuffer_Span, canvas, cm, w, 1 << (rng() % 8));
                    for (uint8_t& t : rig.texels) t = (uint8_t)rng();
                    rig.st.colorRow16 = cm.get()->colorTable16 + 63 * 256 * (light != 2);
                    for (int trial = 0; trial < 40; ++trial) {
                        static const int kLengths[] = {1, 15, 16, 17, 33, 37};
                        const int n = trial < 24 ? kLengths[trial % 6] : 1 + (int)(rng() % 200);
                        const bool exact = trial & 1;
                        rig.st.steps.mipLevel = (int32_t)(rng() % 4);
                        rig.st.steps.uBias = rng() & 1 ? 32768 : 32767;
                        rig.l.x = (int32_t)(rng() % (90 << 16)) + (trial & 2 ? 0 : 5 << 16);
                        rig.r.x = rastFixed_Ceil16(rig.l.x) + (n << 16) - (int32_t)(rng() % 65536);
                        rig.l.u = (int32_t)rng(), rig.r.u = (int32_t)rng();
                        rig.l.v = (int32_t)rng(), rig.r.v = (int32_t)rng();
                        rig.l.light = (int32_t)(rng() % (64 << 16));
                        rig.r.light = exact ? rig.l.light : (int32_t)(rng() % (64 << 16));
                        rig.l.invZ = 0.25f + (float)(rng() % 100) / 200.0f;
                        rig.r.invZ = 0.25f + (float)(rng() % 100) / 200.0f;
                        tPerspSteps& g = rig.st.steps;
                        g.zStep = ((float)(rng() % 1000) - 500.0f) * 1e-6f;
                        g.uzStep = ((float)(rng() % 1000) - 500.0f) * 0.05f;
                        g.vzStep = ((float)(rng() % 1000) - 500.0f) * 0.05f;
                        rig.l.uOverZ = (float)(rng() % 64);
                        rig.l.vOverZ = (float)(rng() % 64);
                        if (exact && geom == FILLGEOM_PERSP) {
                            // 1/z a power of two and u, v constant: every
                            // conversion exact.
                            rig.l.invZ = 1.0f / (float)(1 << (rng() % 3));
                            g.zStep = g.uzStep = g.vzStep = 0;
                        }
                        g.zStep16 = 16 * g.zStep, g.uzStep16 = 16 * g.uzStep;
                        g.vzStep16 = 16 * g.vzStep;
                        rig.st.zStepFixed = (int32_t)(rng() % 200) - 100;
                        const uint32_t pattern = (uint32_t)rng();
                        auto run = [&](tFillSpan s) {
                            canvas.clear(0, 0);
                            std::mt19937 p(pattern);
                            fillDepthRow(canvas, p);
                            s(rig.st, rig.l, rig.r);
                            return pixelsAndDepth(canvas);
                        };
                        const std::vector<uint8_t> any = run(family[0]);
                        ASSERT_EQ(run(family[member]), any)
                            << bpp << " bit " << geom << " " << light << " W" << w << " trial "
                            << trial;
                        if (bpp == 16 || exact || (geom == FILLGEOM_AFFINE && light != 2)) {
                            ASSERT_EQ(any, run(generic)) << bpp << " bit " << geom << " " << light
                                                         << " W" << w << " trial " << trial;
                        }
                    }
                }
            }
        EXPECT_TRUE(canvas.guardsIntact());
    }
}

TEST_F(rastZBufferTest, EightBitPerspectiveMembersRoundToNearest) {
    // u x 65536 = 32767.625 at the first pixel: with the bias 32768 the
    // members take column 1, the generic span, rounding down, column 0.
    TestColormap cm;
    TestCanvas canvas(40, 3, 8);
    TestSpanRig rig(rastZBuffer_Span, canvas, cm);
    rig.l.x = 16 << 16, rig.r.x = 20 << 16;
    rig.l.invZ = 1.0f;
    rig.l.uOverZ = 32767.625f / 65536.0f;
    rastZBufferSpans_Family(FILLGEOM_PERSP, 8, RASTLIGHT_UNLIT)[0](rig.st, rig.l, rig.r);
    EXPECT_EQ(canvas.pixel(16, 1), 2u); // texel = column + 1
    canvas.clear(0, 0);
    rastZBuffer_Span(FILLGEOM_PERSP, 8, RASTLIGHT_UNLIT, FILLVAR_OPAQUE)(rig.st, rig.l, rig.r);
    EXPECT_EQ(canvas.pixel(16, 1), 1u);
}

TEST_F(rastZBufferTest, EightBitGouraudMembersLightPairsInFullBlocksAndRuns) {
    TestColormap cm; // L[r][c] = r
    TestCanvas canvas(80, 3, 8);
    TestSpanRig rig(rastZBuffer_Span, canvas, cm);
    // 37 pixels from column 5: affine blocks 16, 16 and 5 from the first
    // pixel; perspective runs 11, 16 and 10 on the 16-column grid.
    rig.l.x = 5 << 16, rig.r.x = 42 << 16;
    rig.l.light = 2 << 16, rig.r.light = rig.l.light + 37 * 39322; // 0.6 a pixel
    rig.l.invZ = rig.r.invZ = 0.5f;
    rig.st.steps.uzStep = 1, rig.st.steps.uzStep16 = 16;
    const int32_t dl = rastFixed_Mul16(37 * 39322, rastTables_aRecip16[37]);
    auto rowAt = [&](int i) { return ((2 << 16) + i * dl) >> 16; };
    for (int geom : {FILLGEOM_AFFINE, FILLGEOM_PERSP}) {
        canvas.clear(0, 0);
        rastZBufferSpans_Family(geom, 8, RASTLIGHT_GOURAUD)[4](rig.st, rig.l, rig.r);
        for (int i = 0; i < 37; ++i) {
            const int x = 5 + i;
            const bool paired = geom == FILLGEOM_AFFINE ? i < 32 : x >= 16 && x < 32;
            const int first = geom == FILLGEOM_AFFINE ? 0 : 11; // of a full block or run
            const int lit = paired ? rowAt(first + ((i - first) & ~1)) : rowAt(i);
            EXPECT_EQ(canvas.pixel(x, 1), (uint32_t)lit) << geom << " pixel " << i;
        }
        // The generic span lights every pixel.
        canvas.clear(0, 0);
        rastZBuffer_Span(geom, 8, RASTLIGHT_GOURAUD, FILLVAR_OPAQUE)(rig.st, rig.l, rig.r);
        for (int i = 0; i < 37; ++i) EXPECT_EQ(canvas.pixel(5 + i, 1), (uint32_t)rowAt(i)) << i;
    }
}

// u from 0 to 64 over 64 pixels starting at a whole column: step 0x10000,
// start 0x8000, pixel i at column i; from 64 down to 0: bias 0x7FFF and
// column (64 - i) & 63; exact halves round up rising and down falling; a
// biased integer part of 70 reads column 6.
TEST_F(rastZBufferTest, AffineTexelsByTheirBias) {
    TestColormap cm;
    cm.identityLight();
    TestTexture byColumn(64, 4, 1, false, [](int, int x, int) { return (uint8_t)(x + 1); });
    struct Case {
        float u0, u1;
        int width;
        int (*column)(int i);
    } cases[] = {
        {0, 64, 64, [](int i) { return i; }},
        {64, 0, 64, [](int i) { return (64 - i) & 63; }},
        {10.5f, 14.5f, 4, [](int i) { return 11 + i; }},
        {10.5f, 6.5f, 4, [](int i) { return 10 - i; }},
        {70, 74, 4, [](int i) { return 6 + i; }},
    };
    for (int shift : {6, 5})
        for (int bpp : {8, 16})
            for (const Case& c : cases) {
                TestCanvas canvas(64, 4, bpp, shift);
                TestPolys polys;
                polys.colormap = cm.get();
                const float w = (float)c.width;
                tDrawPoly& p = testTextured(polys,
                                            {{0, 0, 2, c.u0, 0},
                                             {0, 4, 2, c.u0, 4},
                                             {w, 4, 2, c.u1, 4},
                                             {w, 0, 2, c.u1, 0}},
                                            byColumn);
                draw(FILLER_AFFINE, p);
                for (int i = 0; i < c.width; ++i)
                    EXPECT_EQ(canvas.pixel(i, 2) & 0xFF, (uint32_t)c.column(i) + 1)
                        << c.u0 << " to " << c.u1 << " pixel " << i << " shift " << shift;
            }
}

TEST_F(rastZBufferTest, GouraudLightFallingSlowlyIsHeld) {
    testGouraudHold(rastZBuffer_Span);
}

TEST_F(rastZBufferTest, FlatRowsAreHeldToTheTable) {
    testFlatRows(zbuffer());
}

// ---------------------------------------------------------------------------
// The reference frame: the room through the span buffer, its things through
// the z-buffered fillers.

class rastZBufferRoomTest : public TestRoomSuite {};

// Whether (x, y) lies inside the convex polygon grown by `grow` pixels (a
// negative `grow` shrinks it).
bool insideGrown(const std::vector<V>& v, double x, double y, double grow) {
    double area = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const V& p = v[i];
        const V& q = v[(i + 1) % v.size()];
        area += (double)p.x * q.y - (double)q.x * p.y;
    }
    const double s = area > 0 ? 1 : -1;
    for (size_t i = 0; i < v.size(); ++i) {
        const V& p = v[i];
        const V& q = v[(i + 1) % v.size()];
        double ex = q.x - p.x, ey = q.y - p.y, len = std::sqrt(ex * ex + ey * ey);
        if (len == 0) continue;
        if (s * (ex * (y - p.y) - ey * (x - p.x)) / len < -grow) return false;
    }
    return true;
}

// For every pixel centre, 1/z of the nearest of the polygons that clearly
// cover it (0 where none does) and its index, and 1/z of the nearest that
// may cover it, edges within a pixel included; in doubles.
struct RefDepth {
    std::vector<double> clear, near;
    std::vector<int> which;
    std::vector<double> slope; // |d(1/z)/dx| of the clear one
};

RefDepth referenceDepth(const tDrawPoly* polys, int count, int w, int h) {
    RefDepth r{std::vector<double>((size_t)w * h, 0.0), std::vector<double>((size_t)w * h, 0.0),
               std::vector<int>((size_t)w * h, -1), std::vector<double>((size_t)w * h, 0.0)};
    for (int k = 0; k < count; ++k) {
        const tDrawPoly& p = polys[k];
        std::vector<V> v;
        double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
        for (uint32_t i = 0; i < p.numVertices; ++i) {
            const tVector3& q = p.vertices[i];
            v.push_back({q.x, q.y, q.z});
            x0 = std::min(x0, (double)q.x), x1 = std::max(x1, (double)q.x);
            y0 = std::min(y0, (double)q.y), y1 = std::max(y1, (double)q.y);
        }
        // Three vertices that are not in a line span the plane.
        TestPlane plane = testPlaneOf(v, [](const V& q) { return 1.0 / q.z; });
        for (size_t i = 2; i < v.size() && !std::isfinite(plane.a); ++i)
            plane = testPlaneOf(std::vector<V>{v[0], v[i - 1], v[i]},
                                [](const V& q) { return 1.0 / q.z; });
        for (int y = std::max(0, (int)y0 - 1); y <= std::min(h - 1, (int)y1 + 1); ++y)
            for (int x = std::max(0, (int)x0 - 1); x <= std::min(w - 1, (int)x1 + 1); ++x) {
                if (!insideGrown(v, x, y, 1.0)) continue;
                const size_t at = (size_t)y * w + x;
                const double z = plane.at(x, y);
                r.near[at] = std::max(r.near[at], z);
                if (insideGrown(v, x, y, -0.75) && z > r.clear[at]) {
                    r.clear[at] = z;
                    r.which[at] = k;
                    r.slope[at] = std::fabs(plane.a);
                }
            }
    }
    return r;
}

TEST_F(rastZBufferRoomTest, ThingsAreHiddenExactlyWhereTheWorldIsNearer) {
    ASSERT_TRUE(data_->ok());
    for (int bpp : {8, 16}) {
        TestCanvas canvas(320, 200, bpp);
        canvas.setView(90.0f, 0.05f);
        ProjectedScene scene(dg::roomScene(), *data_, true);
        tDrawPoly* things = scene.data() + scene.world();
        // The world alone, then its things over it.
        rastSpanBuffer_BeginFlush();
        rastSpanBuffer_Flush(scene.data(), (uint32_t)scene.world());
        std::vector<uint32_t> world, worldDepth;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                world.push_back(canvas.pixel(x, y));
                worldDepth.push_back(*canvas.depthAt(x, y));
            }
        gfxDrawList_SetRasterEntries(rastEntries_Get());
        for (int i = 0; i < scene.things(); ++i) gfxDrawList_DrawPolyZ(&things[i]);
        gfxDrawList_SetRasterEntries(nullptr);
        ASSERT_TRUE(canvas.guardsIntact());
        if (getenv("ORVANE_SAVE_PICTURES"))
            savePicture(canvas, *data_, "zroom" + std::to_string(bpp));
        // Against the depth the world left: a thing that may cover a pixel
        // where the world is clearly nearer is hidden there; one that
        // clearly covers it, nearer than any other thing that may, where it
        // is clearly nearer than the world, is drawn at its own depth
        // (colour-keyed ones may have holes there).
        const RefDepth ref = referenceDepth(things, scene.things(), 320, 200);
        int hidden = 0, shown = 0, badHidden = 0, badShown = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const size_t at = (size_t)y * 320 + x;
                const double wd = worldDepth[at];
                if (ref.near[at] == 0) continue;
                if (wd > ref.near[at] * 1024 * 1.02) {
                    ++hidden;
                    badHidden +=
                        canvas.pixel(x, y) != world[at] || *canvas.depthAt(x, y) != worldDepth[at];
                    continue;
                }
                if (ref.which[at] < 0 || ref.clear[at] < ref.near[at] ||
                    ref.clear[at] * 1024 < wd * 1.02)
                    continue;
                const tDrawPoly& t = things[ref.which[at]];
                const tMaterialCel* cel = gfxMaterial_GetCel(t.material, t.cel);
                if (cel && cel->texture && (cel->texture->flags & MATERIAL_TEXTURE_COLORKEY))
                    continue;
                ++shown;
                // A span steps its depth from its two ends over its pixel
                // count, not its exact width: up to a pixel's change off.
                badShown += std::fabs(*canvas.depthAt(x, y) - ref.clear[at] * 1024) >
                            1.5 + ref.slope[at] * 1024;
            }
        EXPECT_GT(hidden, 1000);
        EXPECT_GT(shown, 4000);
        EXPECT_EQ(badHidden, 0) << bpp;
        EXPECT_EQ(badShown, 0) << bpp;
    }
}

// ---------------------------------------------------------------------------
// What the fillers refuse, and where they stop.

TEST_F(rastZBufferTest, DepthTooNearForSixteenBitsIsNearest) {
    TestColormap cm;
    TestTexture tex(16, 16, 1, false, [](int, int, int) { return (uint8_t)7; });
    // 1/z of 100 is 102400 at shift 6: held to 0xFFFF, not wrapped to 36864.
    for (int slot : {(int)FILLER_SOLID, (int)FILLER_AFFINE, (int)FILLER_PERSP})
        for (uint16_t stored : {(uint16_t)0xFFFE, (uint16_t)0xFFFF}) {
            TestCanvas canvas(24, 16, 8);
            canvas.clear(3, stored);
            TestPolys polys;
            polys.colormap = cm.get();
            draw(slot, flatQuad(polys, tex, 0.01f));
            EXPECT_EQ(*canvas.depthAt(10, 8), 0xFFFF) << testSlotName(slot);
            EXPECT_EQ(canvas.pixel(10, 8) != 3, stored == 0xFFFE) << testSlotName(slot);
        }
}

TEST_F(rastZBufferTest, WithoutADepthBufferNothingIsFilledAndThatIsSaidOnce) {
    TestColormap cm;
    TestTexture tex(16, 16, 1, false, [](int, int, int) { return (uint8_t)7; });
    TestCanvas bare(24, 16, 8, -1);
    TestPolys polys;
    polys.colormap = cm.get();
    testSinks().clear();
    for (int slot : fillSlots()) draw(slot, flatQuad(polys, tex, 2), 30);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) ASSERT_EQ(bare.pixel(x, y), 0u);
    // A depth buffer smaller than the clip rectangle is none either.
    TestCanvas small(24, 16, 8);
    small.zbuffer()->format.width = 20;
    draw(FILLER_SOLID, flatQuad(polys, tex, 2));
    EXPECT_EQ(small.pixel(10, 8), 0u);
    small.zbuffer()->format.width = 24;
    draw(FILLER_SOLID, flatQuad(polys, tex, 2));
    EXPECT_EQ(small.pixel(10, 8), 8u); // the cel's colour
    EXPECT_TRUE(bare.guardsIntact() && small.guardsIntact());
    // Said once in the program's life, not once a polygon.
    const std::string& w = testSinks().warning;
    EXPECT_EQ(w.find("no depth buffer"), w.rfind("no depth buffer"));
}

TEST_F(rastZBufferTest, SpansAreCutToTheClipRectangleKeepingTheirSteps) {
    testClipCut(zbuffer());
}

TEST_F(rastZBufferTest, PolygonsThatCannotBeWalkedAreRefused) {
    testRefusals(zbuffer(), true);
}

TEST_F(rastZBufferTest, MissingTablesAndCelsDrawNothing) {
    TestCanvas c16(24, 16, 16);
    TestTexture tex(16, 16, 1, false, [](int, int, int) { return (uint8_t)7; });
    TestColormap no16(false), noIndex;
    TestPalette none(nullptr);
    TestPolys polys;
    polys.colormap = no16.get();
    draw(FILLER_PERSP_GOURAUD, flatQuad(polys, tex, 2));
    polys.colormap = noIndex.get();
    draw(FILLER_AFFINE_TRANS, flatQuad(polys, tex, 2));
    tDrawPoly& p = flatQuad(polys, tex, 2);
    rastZBuffer_FillAffine(&p, nullptr, 0);
    rastZBuffer_FillAffine(&p, tex.get()->cels[1], 0); // no texture
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            ASSERT_EQ(c16.pixel(x, y), 0u);
            ASSERT_EQ(*c16.depthAt(x, y), 0u);
        }
}

} // namespace
