// The direct fillers: coverage by the fill rule, the pixel rules of every
// filler, the walker and span cases of their rules, the width members, the
// exact mapping, and the polygons and tables they refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Raster/Common/rastFillSpan.h"
#include "Raster/rastDirect.h"
#include "Raster/rastDirectSpans.h"
#include "Raster/rastEntries.h"
#include "Raster/rastZBuffer.h"
#include "TestCanvas.h"
#include "TestColormap.h"
#include "TestFillRules.h"
#include "TestHost.h"
#include "TestMapping.h"
#include "TestPolys.h"

namespace {

// Draws small polygons with the direct fillers onto 8 and 16 bit canvases and checks the result
// pixel by pixel. Most tests reach a filler through the entry table by slot number; others drive a
// single span through a rig, or call the edge walker and the outline code on a state they set up.
// The tables that shape a pixel come from two places: the polygon's own colormap, and the palette
// colormap that stays in force while a TestPalette lives. Drawing goes to the current canvas,
// which is the one built last until makeCurrent is called on another.
class rastDirectTest : public HostTest {
private:
    // gtest builds a new fixture for each test, so the options are built afresh before every test
    // body and are gone after it.
    TestRenderOptions options_;
};

using V = TestPolys::Vertex;

// Gives the bare function so that a test can pass a cel of its own choice, even a null one; draw()
// leaves no room for that.
tFillerFunc filler(int slot) {
    return rastEntries_Get()->direct[slot];
}

// The slot of a textured filler: mapping 0 affine, 1 perspective; light 0
// unlit, 1 flat, 2 gouraud; variant tFillVariant.
int texturedSlot(int persp, int light, int variant) {
    // A mapping takes 12 slots, three lights of four variants each. Perspective (1), gouraud (2)
    // and variant 0 give 12 + 8 + 0 = 20 slots past FILLER_AFFINE. The slot enumeration must keep
    // this layout or the tests draw with the wrong filler.
    return FILLER_AFFINE + 12 * persp + 4 * light + variant;
}

void draw(int slot, tDrawPoly& p, float light = 0.0f) {
    testFill(rastEntries_Get()->direct, slot, p, light);
}

// ---------------------------------------------------------------------------
// Coverage.

TEST_F(rastDirectTest, AMeshCoversItsRectangleOnceInEveryFiller) {
    const int W = 68, H = 48;
    TestMesh mesh = testMesh(99);
    // A pixel belongs to the mesh when its whole coordinate is at or past the near edge and before
    // the far one. An edge at 3.2 makes column 4 the first inside; a far edge at exactly 10.0
    // makes column 10 the first outside. Rounding up gives both bounds.
    const int px0 = (int)std::ceil(mesh.x0), px1 = (int)std::ceil(mesh.x1);
    const int py0 = (int)std::ceil(mesh.y0), py1 = (int)std::ceil(mesh.y1);
    // Blends count: T[s][d] = d + 1, the 16-bit index the low byte.
    TestColormap cm;
    cm.identityLight();
    cm.setTrans([](int, int d) { return d + 1; });
    cm.setIndex16([](int d) { return d & 0xFF; });
    TestPalette pal(cm.get());
    // Texels run from 1 to 64 and miss 0, so the keyed variants leave no holes and an opaque pixel
    // can be told from the cleared background.
    TestTexture tex(64, 64, 1, false,
                    [](int, int x, int y) { return (uint8_t)(1 + ((x + y) & 63)); });
    // Points and outlines are left out because they do not fill an area.
    std::vector<int> slots = {FILLER_SOLID,         FILLER_SOLID_TRANS,
                              FILLER_SOLID_FLAT,    FILLER_SOLID_FLAT_TRANS,
                              FILLER_SOLID_GOURAUD, FILLER_SOLID_GOURAUD_TRANS};
    for (int s = FILLER_AFFINE; s < FILLER_COUNT; ++s) slots.push_back(s);
    for (int bpp : {8, 16})
        for (int slot : slots) {
            TestCanvas canvas(W, H, bpp);
            TestPolys polys;
            polys.colormap = cm.get();
            for (const std::vector<V>& t : mesh.tris) {
                tDrawPoly& p = testTextured(polys, t, tex);
                draw(slot, p, 30.0f);
            }
            ASSERT_TRUE(canvas.guardsIntact());
            // Translucent slots add one for each write, so a pixel inside must read exactly 1: a
            // gap between triangles reads 0, and an edge drawn by both neighbours reads 2. Opaque
            // slots can only show drawn or not drawn. Among the textured slots the translucent
            // variants sit at odd distances from FILLER_AFFINE.
            const bool counts = slot == FILLER_SOLID_TRANS || slot == FILLER_SOLID_FLAT_TRANS ||
                                slot == FILLER_SOLID_GOURAUD_TRANS ||
                                (slot >= FILLER_AFFINE && (slot - FILLER_AFFINE) % 2 == 1);
            int bad = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    bool in = x >= px0 && x < px1 && y >= py0 && y < py1;
                    // In 16-bit pixels the colour index is in the low byte and the upper byte may
                    // hold a light row, so only the low byte is compared.
                    uint32_t got = canvas.pixel(x, y) & 0xFF;
                    if (counts ? got != (in ? 1u : 0u) : (got != 0) != in) ++bad;
                }
            EXPECT_EQ(bad, 0) << bpp << " bit " << testSlotName(slot);
        }
}

// ---------------------------------------------------------------------------
// Pixel rules.

TEST_F(rastDirectTest, EveryFillerFollowsItsPixelRule) {
    testPixelRules(rastEntries_Get()->direct);
}

// ---------------------------------------------------------------------------
// The walk and the spans.

TEST_F(rastDirectTest, EdgeCasesOfTheWalk) {
    TestColormap cm;
    TestCanvas canvas(40, 30, 8);
    // Clears the canvas before each polygon, so that count() sees the last one alone. The solid
    // colour is index 5, which makes any non-zero pixel a drawn one.
    auto fill = [&](std::vector<V> verts, bool flipWinding = false) {
        canvas.clear(0, 0);
        TestPolys polys;
        polys.colormap = cm.get();
        tDrawPoly& p = polys.add(verts, 5);
        if (flipWinding) p.winding = !p.winding;
        rastDirect_FillSolid(&p, p.material->cels[0], 0);
        return &canvas;
    };
    auto count = [&]() {
        int n = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) n += canvas.pixel(x, y) != 0;
        return n;
    };
    // Top-left: rows and columns 10..19 of a square from 10.0 to 20.0.
    fill({{10, 10, 1}, {10, 20, 1}, {20, 20, 1}, {20, 10, 1}});
    EXPECT_EQ(count(), 100);
    EXPECT_EQ(canvas.pixel(10, 10), 5u);
    EXPECT_EQ(canvas.pixel(19, 19), 5u);
    EXPECT_EQ(canvas.pixel(20, 15), 0u);
    EXPECT_EQ(canvas.pixel(15, 20), 0u);
    // Flatter than a line, or wound against its winding flag: nothing.
    fill({{5, 5.2f, 1}, {5, 5.8f, 1}, {30, 5.8f, 1}, {30, 5.2f, 1}});
    // Both heights, 5.2 and 5.8, round up to 6, so the first row and the end row are the same and
    // none is left to fill.
    EXPECT_EQ(count(), 0);
    fill({{10, 10, 1}, {10, 20, 1}, {20, 20, 1}, {20, 10, 1}}, true);
    EXPECT_EQ(count(), 0);
    // An edge one line high starts at its upper vertex's x: line 1 from 0.
    fill({{0, 0.9f, 1}, {30, 1.1f, 1}, {35, 0.95f, 1}});
    // The heights 0.9 and 0.95 round up to 1 and 1.1 rounds up to 2, which leaves row 1 alone. The
    // left edge starts at x = 0. On the other side the edge from 0 to 35 has no rows, so the next
    // one starts at x = 35, the first column outside.
    EXPECT_EQ(canvas.pixel(0, 1), 5u);
    EXPECT_EQ(canvas.pixel(20, 1), 5u);
    EXPECT_EQ(canvas.pixel(35, 1), 0u);
    EXPECT_TRUE(canvas.guardsIntact());
}

TEST_F(rastDirectTest, OneLineEdgesStartAtTheirUpperVertex) {
    // x, u, v and light unstepped; a perspective left walker's planes moved
    // down to the line along y only.
    TestCanvas canvas(8, 4, 8);
    tFillState st = {};
    rastFill_Target(&st);
    const tVector3 pos[3] = {{0.25f, 0.9f, 2}, {100, 1.1f, 4}, {50, 0.95f, 3}};
    const tVector2 tex[3] = {{3.5f, 7.25f}, {90, 9}, {40, 1}};
    const float lights[3] = {12.5f, 60, 30};
    st.vertices = pos, st.texVertices = tex, st.lights = lights;
    st.count = 3, st.top = 0, st.bottom = 1;
    st.invZ[0] = 0.5f, st.uOverZ[0] = 1.75f, st.vOverZ[0] = 3.625f;
    st.steps.zStep = 0.01f, st.steps.uzStep = 0.2f, st.steps.vzStep = -0.3f;
    st.invZDy = 0.02f, st.uOverZDy = 0.5f, st.vOverZDy = -0.7f;
    tEdgeWalker w = {};
    ASSERT_EQ((rastFill_Advance<WALK_TEX | WALK_LIGHT>(&w, st, 1)), 0);
    EXPECT_EQ(w.y, 1);
    EXPECT_EQ(w.height, 1);
    // 0.25 in 16.16 is 16384, the vertex's own x. Stepping along the slope, 99.75 over 0.2, for
    // the 0.1 down to the line would have put it near 50.
    EXPECT_EQ(w.x, 16384);
    EXPECT_EQ(w.u, 3.5 * 65536);
    EXPECT_EQ(w.v, 7.25 * 65536);
    EXPECT_EQ(w.light, 12.5 * 65536);
    // The walker is emptied before each use, so nothing from the last walk carries over.
    w = {};
    ASSERT_EQ((rastFill_Advance<WALK_PLANES>(&w, st, 1)), 0);
    EXPECT_EQ(w.x, 16384);
    const float pre = 1.0f - 0.9f;
    EXPECT_FLOAT_EQ(w.invZ, 0.5f + pre * 0.02f);
    EXPECT_FLOAT_EQ(w.uOverZ, 1.75f + pre * 0.5f);
    EXPECT_FLOAT_EQ(w.vOverZ, 3.625f - pre * 0.7f);
    // The other way round: a flat edge to vertex 2 is passed over.
    w = {};
    // Backward from vertex 0 comes vertex 2, and 0.9 and 0.95 both round up to 1, so that edge has
    // no lines. The walker goes on to the edge from vertex 2 to vertex 1 and takes its x from
    // vertex 2, which is 50.
    ASSERT_EQ((rastFill_Advance<0>(&w, st, -1)), 0);
    EXPECT_EQ(w.vertex, 1);
    EXPECT_EQ(w.x, 50 << 16);
}

TEST_F(rastDirectTest, PointsInOrderAndTheirColours) {
    TestColormap cm; // H[r][c] = r << 8 | c, L[r][c] = r
    for (int bpp : {8, 16}) {
        TestCanvas canvas(16, 8, bpp);
        TestPolys polys;
        polys.colormap = cm.get();
        // A later vertex on the same pixel overwrites an earlier one; the
        // view edge half a pixel outside is held to the canvas.
        tDrawPoly& p =
            polys.add({{10.7f, 3.2f, 1}, {2.1f, 5.9f, 1}, {10.1f, 3.9f, 1}, {-0.5f, -0.5f, 1}}, 4);
        // p is still drawn from after this call, so adding a polygon must leave references to
        // earlier ones valid.
        tDrawPoly& q = polys.add({{10.2f, 3.5f, 1}}, 6);
        rastDirect_DrawPoints(&p, p.material->cels[0], 0);
        rastDirect_DrawPoints(&q, q.material->cels[0], 0);
        // Unlit 16-bit colours are read from light row 63, so index 4 gives 63 * 256 + 4 = 16132.
        const uint32_t c4 = bpp == 8 ? 4 : 63 << 8 | 4, c6 = bpp == 8 ? 6 : 63 << 8 | 6;
        // Coordinates lose their fraction: (10.7, 3.2) and (10.1, 3.9) both fall on (10, 3), and
        // so does the vertex of q. q is drawn after p, so its colour stays.
        EXPECT_EQ(canvas.pixel(10, 3), c6);
        EXPECT_EQ(canvas.pixel(2, 5), c4);
        EXPECT_EQ(canvas.pixel(0, 0), c4);
        int drawn = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) drawn += canvas.pixel(x, y) != 0;
        // Five vertices land on three pixels, and nothing else may be touched.
        EXPECT_EQ(drawn, 3);
        EXPECT_TRUE(canvas.guardsIntact());
    }
}

struct LineCall {
    int32_t x1, y1, x2, y2;
    uint32_t color, pattern;
};
// recordLine is passed as a plain function and has no object to write to, so the calls are
// gathered here. Clear it before each recorded outline, or the counts and indices include older
// lines.
std::vector<LineCall> g_lines;
void recordLine(const tCanvas*, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color,
                uint32_t pattern) {
    g_lines.push_back({x1, y1, x2, y2, color, pattern});
}

TEST_F(rastDirectTest, OutlinesAreOneLineAVertexHeldToTheClipRectangle) {
    TestColormap cm;
    TestCanvas canvas(16, 8, 16);
    TestPolys polys;
    polys.colormap = cm.get();
    tDrawPoly& p = polys.add({{-0.5f, 2.5f, 1}, {15.9f, 7.2f, 1}, {6.5f, -1.0f, 1}}, 3);
    g_lines.clear();
    rastFill_Wire(&rastDirect_fillState, &p, p.material->cels[0], recordLine);
    // Line i runs from vertex i to the next, and the last one closes the outline. After holding to
    // the canvas the vertices are (0, 2), (15, 7) and (6, 0), so the last line goes from (6, 0)
    // back to (0, 2).
    ASSERT_EQ(g_lines.size(), 3u);
    EXPECT_EQ(g_lines[0].x1, 0);
    EXPECT_EQ(g_lines[0].y1, 2);
    EXPECT_EQ(g_lines[0].x2, 15);
    EXPECT_EQ(g_lines[0].y2, 7);
    EXPECT_EQ(g_lines[2].x1, 6);
    EXPECT_EQ(g_lines[2].y1, 0); // -1 held to row 0
    EXPECT_EQ(g_lines[2].x2, 0);
    EXPECT_EQ(g_lines[1].color, 63u << 8 | 3);
    EXPECT_EQ(g_lines[1].pattern, 0xFFFFFFFFu);
    // Through the canvas line primitive, in both families: the outline and
    // not its inside, over any depth.
    for (tFillerFunc wire : {rastDirect_DrawWire, rastZBuffer_DrawWire}) {
        TestCanvas c(16, 12, 8);
        c.clear(0, 0xFFFF);
        tDrawPoly& q = polys.add({{2, 2, 1}, {2, 9, 1}, {12, 9, 1}, {12, 2, 1}}, 3);
        wire(&q, q.material->cels[0], 0);
        EXPECT_EQ(c.pixel(2, 2), 3u);
        EXPECT_EQ(c.pixel(7, 9), 3u);
        EXPECT_EQ(c.pixel(12, 5), 3u);
        EXPECT_EQ(c.pixel(7, 5), 0u);
        // The depth cleared to 0xFFFF is unchanged, so neither outline writes depth, the one of
        // the depth-buffered family included.
        EXPECT_EQ(*c.depthAt(2, 2), 0xFFFF);
        EXPECT_TRUE(c.guardsIntact());
    }
    // The canvases of the loop were the target and no longer exist, so the first one has to be
    // made current before anything is drawn again.
    canvas.makeCurrent();
    // One vertex: a line to itself.
    tDrawPoly& one = polys.add({{4.5f, 4.5f, 1}}, 3);
    g_lines.clear();
    rastFill_Wire(&rastDirect_fillState, &one, one.material->cels[0], recordLine);
    // With a single vertex the next vertex is vertex 0 again, so closing the outline yields one
    // line with equal ends.
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0].x1, 4);
    EXPECT_EQ(g_lines[0].x2, 4);
}

TEST_F(rastDirectTest, GouraudLightFallingSlowlyIsHeld) {
    // The check takes the function that picks a span, so it is not tied to one family of fillers.
    testGouraudHold(rastDirect_Span);
}

TEST_F(rastDirectTest, TexelsWrapAndRoundByTheirBias) {
    TestColormap cm;
    TestCanvas canvas(20, 3, 8);
    TestSpanRig rig(rastDirect_Span, canvas, cm); // texel = column + 1 of 64
    struct Case {
        // The coordinate plus the bias, where 32768 is half a texel, is floored and wrapped to 64
        // columns. -1.5 + 0.5 = -1 wraps to 63, and 70.25 + 0.5 = 70.75 gives 70, which wraps to
        // 6. At 0.5 a bias one unit smaller stays just under 1 and picks column 0.
        float u;
        int32_t bias;
        int column;
    } cases[] = {{-1.5f, 32768, 63}, {64.0f, 32768, 0}, {0.0f, 32768, 0},
                 {0.5f, 32768, 1},   {0.5f, 32767, 0},  {70.25f, 32768, 6}};
    for (const Case& c : cases) {
        rig.st.steps.uBias = c.bias;
        rig.l.x = 3 << 16, rig.r.x = 4 << 16;
        // Both ends share one u, so no step along the span can affect the column that is read.
        rig.l.u = rig.r.u = (int32_t)(c.u * 65536);
        canvas.clear(0, 0);
        rig.span(FILLGEOM_AFFINE, RASTLIGHT_UNLIT);
        EXPECT_EQ(canvas.pixel(3, 1), (uint32_t)c.column + 1) << c.u << " " << c.bias;
    }
    // Perspective: a left edge at 36.25 starts at column 37, 0.75 pixel along
    // the gradients (u = x here).
    TestCanvas wide(64, 3, 16);
    TestSpanRig p(rastDirect_Span, wide, cm);
    p.st.steps.zStep = 0, p.st.steps.uzStep = 1, p.st.steps.vzStep = 0;
    // The sixteen-pixel steps must be 16 times the single ones; the span uses them as given and
    // does not derive them.
    p.st.steps.zStep16 = 0, p.st.steps.uzStep16 = 16, p.st.steps.vzStep16 = 0;
    p.l.x = (int32_t)(36.25 * 65536), p.r.x = 40 << 16;
    // With 1/z held at 1, u/z is u itself. At the edge it is 35.75; 0.75 pixel on, at column 37,
    // it is 36.5, and the half-texel bias makes that 37. Texel column 37 holds 38, the value
    // expected below.
    p.l.invZ = 1, p.l.uOverZ = 36.25f - 0.5f; // the bias rounds to nearest
    // Each row has 256 entries, so this moves the colour table to row 63, which is where the upper
    // byte of the expected pixels comes from.
    p.st.colorRow16 += 63 * 256;
    p.span(FILLGEOM_PERSP, RASTLIGHT_UNLIT);
    EXPECT_EQ(wide.pixel(36, 1), 0u);
    EXPECT_EQ(wide.pixel(37, 1), 63u << 8 | 38);
    EXPECT_EQ(wide.pixel(39, 1), 63u << 8 | 40);
}

TEST_F(rastDirectTest, KeyedTexelsLeaveThePixelAndTheLightMovesOn) {
    TestColormap cm; // L[r][c] = r, H[r][c] = r << 8 | c
    for (int bpp : {8, 16})
        for (int persp : {0, 1}) {
            TestCanvas canvas(40, 3, bpp);
            TestSpanRig rig(rastDirect_Span, canvas, cm);
            // Every other column is texel 0.
            for (size_t i = 0; i < rig.texels.size(); ++i) rig.texels[i] = (i & 1) ? 9 : 0;
            // Both mappings advance one texel a pixel: the perspective one through these steps
            // with 1/z at 1, the affine one through a u that grows by 32 over 32 pixels.
            rig.st.steps.uzStep = 1, rig.st.steps.uzStep16 = 16;
            rig.l.invZ = 1;
            rig.l.x = 0, rig.r.x = 32 << 16;
            rig.r.u = 32 << 16;
            rig.l.light = 10 << 16, rig.r.light = 42 << 16; // a row a pixel
            const int geom = persp ? FILLGEOM_PERSP : FILLGEOM_AFFINE;
            canvas.clear(0x77, 0);
            rig.span(geom, RASTLIGHT_GOURAUD, FILLVAR_KEY);
            for (int x = 0; x < 32; ++x) {
                // Pixel 3 must show row 13. If the light moved only on pixels that are drawn, it
                // would have fallen behind by the skipped ones.
                const uint32_t row = 10 + x; // the pixel's own light
                const uint32_t lit = bpp == 8 ? row : row << 8 | 9;
                EXPECT_EQ(canvas.pixel(x, 1), x & 1 ? lit : 0x77u) << bpp << persp << " " << x;
            }
        }
}

TEST_F(rastDirectTest, KeyedFillersWithoutTexelZeroDrawTheirOpaqueTwins) {
    TestColormap cm;
    cm.setLight([](int r, int c) { return (r + c) | 1; });
    std::mt19937 rng(5);
    // 1 + rng() % 255 lies between 1 and 255, so the key finds nothing to skip and both variants
    // have to draw the same pixels. The fixed seed repeats the same texture on every run.
    TestTexture tex(64, 32, 1, false, [&rng](int, int, int) { return (uint8_t)(1 + rng() % 255); });
    // Affine on both depths; perspective on 16-bit only (8-bit opaque
    // perspective spans truncate, the keyed ones round down).
    for (int bpp : {8, 16})
        for (int persp : {0, 1}) {
            if (persp && bpp == 8) continue;
            for (int light = 0; light < 3; ++light) {
                std::vector<uint8_t> pictures[2];
                for (int key : {0, 1}) {
                    TestCanvas canvas(60, 40, bpp);
                    TestPolys polys;
                    polys.colormap = cm.get();
                    tDrawPoly& p = testTextured(polys,
                                                {{3.2f, 2.5f, 1.5f, 0, 0, 10},
                                                 {9.7f, 37.1f, 3, 4, 70, 50},
                                                 {55.3f, 30.6f, 4, 90, 66, 20},
                                                 {48.9f, 4.4f, 2, 80, 3, 62}},
                                                tex);
                    draw(texturedSlot(persp, light, key ? FILLVAR_KEY : FILLVAR_OPAQUE), p, 37);
                    pictures[key] = canvas.rawColor();
                }
                EXPECT_EQ(pictures[0], pictures[1]) << bpp << " " << persp << " " << light;
            }
        }
}

TEST_F(rastDirectTest, BlendsComeFromThePaletteColormapAndKeysAreTexelZero) {
    // The polygon's own colormap blends otherwise: T[s][d] = 200.
    TestColormap own, palette;
    own.identityLight();
    own.setTrans([](int, int) { return 200; });
    // The index table that turns a 16-bit pixel back into a colour index belongs to the polygon's
    // colormap, while the blend table is the palette's.
    own.setIndex16([](int d) { return d & 0xFF; });
    palette.setTrans([](int s, int d) { return (s + d) & 0xFF; });
    TestPalette pal(palette.get());
    TestTexture zeros(16, 16, 1, true, [](int, int, int) { return (uint8_t)0; });
    TestTexture fives(16, 16, 1, true, [](int, int, int) { return (uint8_t)5; });
    for (int bpp : {8, 16})
        for (int persp : {0, 1})
            for (int light = 0; light < 3; ++light) {
                TestCanvas canvas(24, 16, bpp);
                canvas.clear(9, 0);
                TestPolys polys;
                polys.colormap = own.get();
                // Every texel 0: nothing changes, in either keyed variant.
                for (int variant : {(int)FILLVAR_KEY, (int)FILLVAR_KEYTRANS})
                    draw(texturedSlot(persp, light, variant),
                         testTexturedRect(polys, zeros, 2, 2, 22, 14, 2, 9, 9, 20), 20);
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 24; ++x) ASSERT_EQ(canvas.pixel(x, y), 9u);
                // Translucent: 5 over 9 blends to 14 through the palette's
                // table (16-bit: in the low byte, the index of 9 being 9).
                draw(texturedSlot(persp, light, FILLVAR_KEYTRANS),
                     testTexturedRect(polys, fives, 2, 2, 22, 14, 2, 9, 9, 20), 20);
                // 5 + 9 = 14 shows that the palette's table was used; the polygon's own would have
                // given 200. Identity light keeps the source at 5 whatever the light.
                EXPECT_EQ(canvas.pixel(10, 8) & 0xFF, 14u) << bpp << persp << light;
            }
}

TEST_F(rastDirectTest, EveryWidthMemberDrawsWhatItsGenericMemberDraws) {
    std::mt19937 rng(31);
    TestColormap cm;
    TestCanvas canvas(300, 3, 8);
    for (int geom : {FILLGEOM_AFFINE, FILLGEOM_PERSP})
        for (int light = 0; light < 3; ++light) {
            // Entry 0 of a family takes any width and is the reference; each later entry is made
            // for one width and must give the same bytes.
            const tFillSpan* family = rastDirectSpans_Family(geom, light);
            ASSERT_NE(family, nullptr);
            EXPECT_EQ(family[0], rastDirect_Span(geom, 8, light, FILLVAR_OPAQUE));
            for (int member = 1; member < RASTTEXEL_MEMBERS; ++member) {
                const int w = 1 << rastTexel_aMemberLog2[member], h = 1 << (rng() % 9);
                TestSpanRig rig(rastDirect_Span, canvas, cm, w, h);
                for (uint8_t& t : rig.texels) t = (uint8_t)rng();
                for (int trial = 0; trial < 30; ++trial) {
                    rig.st.steps.mipLevel = (int32_t)(rng() % 4);
                    rig.st.steps.uBias = rng() & 1 ? 32768 : 32767;
                    rig.l.x = (int32_t)(rng() % (200 << 16));
                    // The left edge is below 200 and the span below 99 pixels, so the right edge
                    // stays under 299 and inside the 300 columns.
                    rig.r.x = rig.l.x + (int32_t)(rng() % (99 << 16));
                    rig.l.u = (int32_t)rng(), rig.r.u = (int32_t)rng();
                    rig.l.v = (int32_t)rng(), rig.r.v = (int32_t)rng();
                    // The light covers -8 up to just under 72 rows, so rows below 0 and above 63
                    // are compared as well.
                    rig.l.light = (int32_t)(rng() % (80 << 16)) - (8 << 16);
                    rig.r.light = (int32_t)(rng() % (80 << 16)) - (8 << 16);
                    rig.l.invZ = 0.01f + (float)(rng() % 1000) / 1000.0f;
                    tPerspSteps& g = rig.st.steps;
                    // The step reaches 0.0005 a pixel, so a 1/z starting at 0.01 can pass 0 after
                    // some 20 pixels. The members have to agree there too.
                    g.zStep = ((float)(rng() % 1000) - 500.0f) * 1e-6f;
                    g.uzStep = ((float)(rng() % 1000) - 500.0f) * 0.05f;
                    g.vzStep = ((float)(rng() % 1000) - 500.0f) * 0.05f;
                    g.zStep16 = 16 * g.zStep, g.uzStep16 = 16 * g.uzStep;
                    g.vzStep16 = 16 * g.vzStep;
                    rig.l.uOverZ = ((float)(rng() % 100000) - 50000.0f) * 0.01f;
                    rig.l.vOverZ = ((float)(rng() % 100000) - 50000.0f) * 0.01f;
                    canvas.clear(0, 0);
                    family[0](rig.st, rig.l, rig.r);
                    std::vector<uint8_t> generic = canvas.rawColor();
                    canvas.clear(0, 0);
                    family[member](rig.st, rig.l, rig.r);
                    ASSERT_EQ(canvas.rawColor(), generic)
                        << geom << " " << light << " W" << w << " trial " << trial;
                }
            }
        }
    EXPECT_TRUE(canvas.guardsIntact());
}

TEST_F(rastDirectTest, LevelsOfOtherWidthsAreDrawnWhole) {
    TestColormap cm;
    for (int w : {4, 512}) {
        // Taking the column modulo 251 keeps the value in a byte and off 0, and does not repeat at
        // a power of two. Column 256 holds 6 and column 0 holds 1, so a 512 wide level wrapped at
        // 256 would be noticed.
        TestTexture tex(w, 4, 1, false, [](int, int x, int) { return (uint8_t)(x % 251 + 1); });
        TestCanvas canvas(520, 4, 8);
        TestPolys polys;
        polys.colormap = cm.get();
        tDrawPoly& p = testTextured(
            polys, {{0, 0, 1, 0, 0}, {0, 4, 1, 0, 4}, {512, 4, 1, 512, 4}, {512, 0, 1, 512, 0}},
            tex);
        draw(FILLER_AFFINE, p);
        for (int x = 0; x < 512; ++x)
            ASSERT_EQ(canvas.pixel(x, 2), (uint32_t)(x % w % 251 + 1)) << w << " " << x;
    }
}

// Every textured filler on a polygon turned in the screen at one depth, and
// the perspective ones on a floor receding from the eye: each pixel within
// a texel of the exact mapping at its centre.
TEST_F(rastDirectTest, TexturedFillersFollowTheExactMapping) {
    // A pixel can show only one coordinate, so one texture records u and the other v.
    TestTexture byColumn(64, 64, 1, false, [](int, int x, int) { return (uint8_t)(1 + x); });
    TestTexture byRow(64, 64, 1, false, [](int, int, int y) { return (uint8_t)(1 + y); });
    TestColormap cm;
    cm.identityLight();
    // The blend returns its source, so translucent fillers show the texel they sampled, just as
    // the opaque ones do.
    cm.setTrans([](int s, int) { return s; });
    cm.setIndex16([](int d) { return d & 0xFF; });
    TestPalette pal(cm.get());
    const std::vector<V> turned = testTurnedSquare(9), floorQuad = testRecedingFloor(9);
    for (int bpp : {8, 16})
        for (int slot = FILLER_AFFINE; slot < FILLER_COUNT; ++slot)
            for (int shape = 0; shape < 2; ++shape) {
                // Affine fillers step u and v evenly over the screen, which is exact at one depth
                // but not on a receding floor.
                if (shape == 1 && slot < FILLER_PERSP) continue;
                const std::vector<V>& verts = shape ? floorQuad : turned;
                for (TestTexture* tex : {&byColumn, &byRow}) {
                    TestCanvas canvas(96, 64, bpp);
                    TestPolys polys;
                    polys.colormap = cm.get();
                    draw(slot, testTextured(polys, verts, *tex), 20);
                    int drawn;
                    int bad = testMappingErrors(canvas, verts, tex == &byColumn, &drawn);
                    // Without a lower bound on the pixels found, a filler that drew nothing would
                    // pass with 0 errors.
                    EXPECT_GT(drawn, 300);
                    EXPECT_EQ(bad, 0) << bpp << " bit " << testSlotName(slot) << " shape " << shape;
                }
            }
}

// ---------------------------------------------------------------------------
// What the fillers refuse, and where they stop.

TEST_F(rastDirectTest, SpansAreCutToTheClipRectangleKeepingTheirSteps) {
    testClipCut(rastEntries_Get()->direct);
}

TEST_F(rastDirectTest, PolygonsThatCannotBeWalkedAreRefused) {
    testRefusals(rastEntries_Get()->direct, false);
}

TEST_F(rastDirectTest, MissingTablesCelsAndTexturesDrawNothing) {
    TestCanvas c8(20, 10, 8), c16(20, 10, 16);
    TestTexture tex(64, 64, 1, false, [](int, int, int) { return (uint8_t)3; });
    // Returns how many pixels were drawn. The cel is handed straight to the filler, so it can be
    // null or lack a texture while the polygon itself stays valid.
    auto run = [&](TestCanvas& canvas, tColormap* cm, int slot, tMaterialCel* cel) {
        canvas.makeCurrent();
        canvas.clear(0, 0);
        TestPolys polys;
        polys.colormap = cm;
        tDrawPoly& p = testTextured(polys, {{1, 1, 1}, {1, 9, 1}, {19, 9, 1}, {19, 1, 1}}, tex);
        filler(slot)(&p, cel, 20);
        uint32_t drawn = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) drawn += canvas.pixel(x, y) != 0;
        return drawn;
    };
    tMaterialCel* cel = tex.get()->cels[0];
    TestColormap full, no16(false);
    full.setTrans([](int s, int) { return s; });
    full.setIndex16([](int d) { return d & 0xFF; });
    {
        // No palette colormap: no translucency table.
        TestPalette none(nullptr);
        for (int slot :
             {(int)FILLER_SOLID_TRANS, (int)FILLER_AFFINE_TRANS, (int)FILLER_PERSP_KEY_TRANS})
            EXPECT_EQ(run(c8, full.get(), slot, cel), 0u) << testSlotName(slot);
    }
    TestPalette pal(full.get());
    // The same slot and cel do draw once a palette colormap is there, so the empty results above
    // come from the missing table and not from the polygon.
    EXPECT_GT(run(c8, full.get(), FILLER_AFFINE_TRANS, cel), 0u);
    // 16-bit without the colour table; translucent without the index table.
    EXPECT_EQ(run(c16, no16.get(), FILLER_SOLID, cel), 0u);
    EXPECT_EQ(run(c16, no16.get(), FILLER_PERSP, cel), 0u);
    TestColormap noIndex;
    EXPECT_EQ(run(c16, noIndex.get(), FILLER_AFFINE_TRANS, cel), 0u);
    // An opaque filler does not read the old pixel, so it needs no index table and still draws.
    EXPECT_GT(run(c16, noIndex.get(), FILLER_AFFINE, cel), 0u);
    // No cel; a textured filler on a cel without a texture, or one it cannot
    // sample.
    EXPECT_EQ(run(c8, full.get(), FILLER_SOLID, nullptr), 0u);
    EXPECT_EQ(run(c8, full.get(), FILLER_AFFINE, tex.get()->cels[1]), 0u);
    // This changes the shared texture for good, so it has to come after the cases that sample it.
    tex.texture()->numLevels = 0;
    EXPECT_EQ(run(c8, full.get(), FILLER_PERSP, cel), 0u);
    EXPECT_TRUE(c8.guardsIntact() && c16.guardsIntact());
}

TEST_F(rastDirectTest, FlatRowsAreHeldToTheTable) {
    testFlatRows(rastEntries_Get()->direct);
}

TEST_F(rastDirectTest, OtherTargetsAndLongSpans) {
    TestColormap cm;
    TestTexture tex(64, 64, 1, false, [](int, int x, int) { return (uint8_t)(x + 1); });
    // 24 and 32 bits a pixel: nothing.
    for (int bpp : {24, 32}) {
        TestCanvas canvas(16, 8, bpp);
        canvas.clear(0, 0);
        TestPolys polys;
        polys.colormap = cm.get();
        for (int slot = FILLER_POINTS; slot < FILLER_COUNT; ++slot) {
            if (slot == FILLER_WIRE) continue;
            draw(slot, testTextured(polys, {{0, 0, 1}, {0, 8, 1}, {16, 8, 1}, {16, 0, 1}}, tex),
                 20);
        }
        // The raw bytes are examined, so a stray write into part of a pixel would show too.
        std::vector<uint8_t> raw = canvas.rawColor();
        for (uint8_t b : raw) ASSERT_EQ(b, 0);
        EXPECT_TRUE(canvas.guardsIntact());
    }
    // Spans beyond 2047 pixels read the reciprocal tables within their reach.
    cm.identityLight();
    TestCanvas wide(3000, 2, 8);
    TestPolys polys;
    polys.colormap = cm.get();
    for (int slot : {(int)FILLER_AFFINE_GOURAUD, (int)FILLER_PERSP_GOURAUD}) {
        wide.clear(0, 0);
        draw(slot, testTextured(polys,
                                {{-1, 0, 1, 0, 0, 0},
                                 {-1, 2, 1, 0, 0, 0},
                                 {3001, 2, 1, 3002, 0, 63},
                                 {3001, 0, 1, 3002, 0, 63}},
                                tex));
        // The polygon runs from -1 to 3001, so its spans are cut at both sides and must still fill
        // all 3000 columns of the row.
        int drawn = 0;
        for (int x = 0; x < 3000; ++x) drawn += wide.pixel(x, 1) != 0;
        EXPECT_EQ(drawn, 3000) << testSlotName(slot);
    }
    EXPECT_TRUE(wide.guardsIntact());
}

TEST_F(rastDirectTest, TheEntriesHoldTheFillersInSlotOrder) {
    const tRasterEntries* e = rastEntries_Get();
    EXPECT_EQ(e->direct[FILLER_POINTS], rastDirect_DrawPoints);
    EXPECT_EQ(e->direct[FILLER_WIRE], rastDirect_DrawWire);
    EXPECT_EQ(e->direct[FILLER_SOLID_GOURAUD_TRANS], rastDirect_FillSolidGouraudTrans);
    EXPECT_EQ(e->direct[FILLER_AFFINE_FLAT_KEY], rastDirect_FillAffineFlatKey);
    EXPECT_EQ(e->direct[FILLER_PERSP], rastDirect_FillPersp);
    EXPECT_EQ(e->direct[FILLER_PERSP_GOURAUD_KEY_TRANS], rastDirect_FillPerspGouraudKeyTrans);
    // Only some slots are compared by name above; requiring all of them to differ also catches a
    // filler entered in two slots.
    for (int i = 0; i < FILLER_COUNT; ++i)
        for (int j = i + 1; j < FILLER_COUNT; ++j) EXPECT_NE(e->direct[i], e->direct[j]) << i << j;
}

} // namespace
