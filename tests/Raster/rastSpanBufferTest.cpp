// The span buffer's scan conversion and its untextured kinds, against a
// reference drawn in doubles and against the cases of its rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Raster/Common/rastFixed.h"
#include "Raster/rastSpanBuffer.h"
#include "Raster/rastSpanBufferSpans.h"
#include "TestCanvas.h"
#include "TestColormap.h"
#include "TestHost.h"
#include "TestPng.h"
#include "TestPolys.h"

namespace {

// The render options every test starts from: everything drawn, the span
// buffer's z mode.
class rastSpanBufferTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        rastSpanBuffer_SetSpanLimit(RASTSPAN_MAX_SPANS);
    }
    void TearDown() override {
        rastSpanBuffer_SetSpanLimit(RASTSPAN_MAX_SPANS);
        HostTest::TearDown();
    }

    static void draw(TestPolys& polys) {
        rastSpanBuffer_BeginFlush();
        rastSpanBuffer_Flush(polys.data(), polys.count());
    }

    // Writes the canvas as PNG (ids as distinct colours) for a failing test.
    void savePng(TestCanvas& c, const std::string& name) {
        uint8_t pal[768];
        for (int i = 0; i < 256; ++i) {
            uint32_t h = (uint32_t)i * 2654435761u;
            pal[3 * i] = (uint8_t)(h >> 24), pal[3 * i + 1] = (uint8_t)(h >> 16);
            pal[3 * i + 2] = (uint8_t)(h >> 8);
        }
        pal[0] = pal[1] = pal[2] = 0;
        std::vector<uint8_t> img = c.image8();
        std::string path = testPictureDir() + "/" + name + ".png";
        testWritePng8(path, img.data(), c.width(), c.height(), c.width(), pal, 4);
        ADD_FAILURE() << "picture: " << path;
    }

private:
    TestRenderOptions options_;
};

using V = TestPolys::Vertex;

// A quad from (x0, y0) to (x1, y1) at depth z, vertices in drawing order.
tDrawPoly& rect(TestPolys& p, float x0, float y0, float x1, float y1, float z, uint32_t color) {
    return p.add({{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}}, color);
}

// ---------------------------------------------------------------------------
// Random polygons against a depth buffer in doubles.

struct RefPoly {
    std::vector<double> x, y;
    double a, b, c; // 1/z = a + b x + c y
    uint32_t id;
};

// Where a line of pixel centres meets a polygon, by the half-open rule of
// the rasterizers: an edge covers y when its upper y <= y < its lower y. An
// edge that covers one line only stands at its upper vertex's x there, as
// the span buffer takes it.
// `edgy` is set when a pixel centre or the line lies too near an edge or a
// vertex to call.
bool refCovers(const RefPoly& p, double px, double py, bool* edgy) {
    double lo = 1e30, hi = -1e30;
    size_t n = p.x.size();
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        double ya = p.y[i], yb = p.y[j];
        if (std::fabs(py - ya) < 1e-3) *edgy = true;
        double yu = std::min(ya, yb), yl = std::max(ya, yb);
        if (!(yu <= py && py < yl)) continue;
        double x = p.x[i] + (p.x[j] - p.x[i]) * (py - ya) / (yb - ya);
        if (std::ceil(yl) - std::ceil(yu) == 1) x = ya < yb ? p.x[i] : p.x[j];
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    if (lo > hi) return false;
    if (std::fabs(px - lo) < 0.02 || std::fabs(px - hi) < 0.02) *edgy = true;
    return lo <= px && px < hi;
}

TEST_F(rastSpanBufferTest, RandomSolidPolygonsMatchADepthBufferInDoubles) {
    const int W = 96, H = 72;
    for (int bpp : {8, 16}) {
        TestCanvas canvas(W, H, bpp, 6);
        TestColormap cm;
        std::mt19937 rng(1234);
        std::uniform_real_distribution<double> ux(-1.5, W + 1.5), uy(-1.5, H + 1.5);
        std::uniform_real_distribution<double> unit(0, 1);
        TestPolys polys;
        polys.colormap = cm.get();
        std::vector<RefPoly> refs;
        // Each polygon a plane of 1/z in its own layer: the span buffer
        // decides depth where edges cross, so polygons must not pass through
        // each other. The layers are 0.03 apart and no plane varies by more
        // than 0.021 over the canvas and its guard band.
        std::vector<int> layers(100);
        for (int i = 0; i < 100; ++i) layers[i] = i;
        std::shuffle(layers.begin(), layers.end(), rng);
        for (uint32_t id = 1; id <= 100; ++id) {
            // A convex polygon: 3 to 6 points on a random ellipse.
            double cx = ux(rng), cy = uy(rng);
            double rx = 3 + unit(rng) * 30, ry = 3 + unit(rng) * 25;
            int n = 3 + (int)(unit(rng) * 4);
            std::vector<double> angles;
            for (int k = 0; k < n; ++k) angles.push_back(unit(rng) * 6.2831853);
            std::sort(angles.begin(), angles.end());
            RefPoly r;
            r.id = id;
            r.b = (unit(rng) - 0.5) * 0.00024;
            r.c = (unit(rng) - 0.5) * 0.00024;
            r.a = 0.1 + 0.03 * layers[id - 1] + 0.011;
            std::vector<V> verts;
            for (double ang : angles) {
                double x = std::clamp(cx + rx * std::cos(ang), -1.5, W + 1.5);
                double y = std::clamp(cy + ry * std::sin(ang), -1.5, H + 1.5);
                float fx = (float)x, fy = (float)y;
                r.x.push_back(fx);
                r.y.push_back(fy);
                verts.push_back({fx, fy, (float)(1.0 / (r.a + r.b * fx + r.c * fy))});
            }
            // Half of them handed over the other way round.
            if (id & 1) std::reverse(verts.begin(), verts.end());
            polys.add(verts, id);
            refs.push_back(r);
        }
        draw(polys);
        ASSERT_TRUE(canvas.guardsIntact());

        int checked = 0, bad = 0;
        for (int py = 0; py < H; ++py)
            for (int px = 0; px < W; ++px) {
                bool edgy = false;
                double best = 0, second = 0;
                uint32_t id = 0;
                for (const RefPoly& r : refs) {
                    if (!refCovers(r, px, py, &edgy)) continue;
                    double w = r.a + r.b * px + r.c * py;
                    if (w > best) {
                        second = best;
                        best = w;
                        id = r.id;
                    } else if (w > second) {
                        second = w;
                    }
                }
                if (edgy || (second > 0 && best - second < 1e-4)) continue;
                ++checked;
                uint32_t got = canvas.pixel(px, py);
                uint32_t want = bpp == 8 ? id : (id ? (63u << 8 | id) : 0u);
                int32_t depth = *canvas.depthAt(px, py);
                int32_t wantDepth = id ? (int32_t)(std::floor(best * 65536.0)) >> 6 : 0;
                if (got != want || std::abs(depth - wantDepth) > 1) ++bad;
            }
        EXPECT_GT(checked, W * H / 2);
        EXPECT_EQ(bad, 0) << bpp;
        if (bad) savePng(canvas, "random" + std::to_string(bpp));

        // The same picture when the span pool drains every 16 spans.
        std::vector<uint8_t> full = canvas.rawColor();
        canvas.clear(0, 0);
        rastSpanBuffer_SetSpanLimit(16);
        draw(polys);
        EXPECT_GT(rastSpanBuffer_stats.drains, 0u);
        EXPECT_EQ(canvas.rawColor(), full);
        rastSpanBuffer_SetSpanLimit(RASTSPAN_MAX_SPANS);
    }
}

// ---------------------------------------------------------------------------
// The rules of the line walk.

// The colours of one row.
std::vector<uint32_t> row(TestCanvas& c, int y) {
    std::vector<uint32_t> out;
    for (int x = 0; x < c.width(); ++x) out.push_back(c.pixel(x, y));
    return out;
}

// A row of `n` pixels: runs of (colour, count).
std::vector<uint32_t> runs(std::initializer_list<std::pair<uint32_t, int>> parts) {
    std::vector<uint32_t> out;
    for (auto [color, count] : parts) out.insert(out.end(), count, color);
    return out;
}

TEST_F(rastSpanBufferTest, VisibilityByDepthOrderKeyAndTies) {
    TestCanvas canvas(16, 4, 8);
    struct Case {
        const char* name;
        // The far polygon covers columns 0..11, the other 6..15 (at x = 6).
        float zFar0, zFar1;   // depth at x = 0 and x = 12
        float zNear0, zNear1; // depth at x = 6 and x = 16
        uint32_t keyFar, keyNear;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"nearer wins", 4, 4, 2, 2, 0, 0, runs({{1, 6}, {2, 10}})},
        {"farther stays behind", 2, 2, 4, 4, 0, 0, runs({{1, 12}, {2, 4}})},
        // Equal 1/z where the second opens: the one growing nearer to the
        // right wins; equal gradients keep the polygon already in front.
        {"tie, growing nearer", 2, 2, 2, 1, 0, 0, runs({{1, 6}, {2, 10}})},
        {"tie, equal gradients", 2, 2, 2, 2, 0, 0, runs({{1, 12}, {2, 4}})},
        {"tie, growing farther", 2, 2, 2, 3, 0, 0, runs({{1, 12}, {2, 4}})},
        // Low halves equal, high halves differ: the larger high half is in
        // front whatever the depth.
        {"key 2 over key 1", 2, 2, 4, 4, 0x10005, 0x20005, runs({{1, 6}, {2, 10}})},
        {"key 1 under key 2", 4, 4, 2, 2, 0x20005, 0x10005, runs({{1, 12}, {2, 4}})},
        // Other keys go by depth.
        {"keys 5 and 6", 2, 2, 4, 4, 5, 6, runs({{1, 12}, {2, 4}})},
        {"equal keys", 4, 4, 2, 2, 0x30007, 0x30007, runs({{1, 6}, {2, 10}})},
    };
    for (const Case& c : cases) {
        canvas.clear(0, 0);
        TestPolys polys;
        polys.orderKey = c.keyFar;
        polys.add({{0, 0, c.zFar0}, {0, 4, c.zFar0}, {12, 4, c.zFar1}, {12, 0, c.zFar1}}, 1);
        polys.orderKey = c.keyNear;
        polys.add({{6, 0, c.zNear0}, {6, 4, c.zNear0}, {16, 4, c.zNear1}, {16, 0, c.zNear1}}, 2);
        draw(polys);
        for (int y = 0; y < 4; ++y) EXPECT_EQ(row(canvas, y), c.expected) << c.name << " row " << y;
    }
}

// A crate's side standing on a floor tile, as the reference room projects
// them: the side's lower edge lies on the floor, so the two meet with equal
// 1/z where the side opens on each line below the tile's top, and rounding
// there once let the floor hide the side for the rest of the line.
TEST_F(rastSpanBufferTest, ASideStandingOnTheFloorStaysInFront) {
    TestCanvas canvas(432, 416, 8);
    TestPolys polys;
    polys.add({{320, 367.799988f, 4},
               {320, 410.400024f, 3},
               {426.5f, 410.400024f, 3},
               {399.875f, 367.799988f, 4}},
              1);
    const V side[4] = {{389.45285f, 324.101654f, 3.9971149f},
                       {389.45285f, 367.892242f, 3.9971149f},
                       {400.483978f, 388.2052f, 3.44927144f},
                       {400.483978f, 337.459412f, 3.44927144f}};
    polys.add({side[0], side[1], side[2], side[3]}, 2);
    draw(polys);
    // Every pixel centre half a pixel inside the side's lower edge and its
    // upright edges is the side's.
    int inside = 0, wrong = 0;
    for (int y = 360; y < 389; ++y)
        for (int x = 390; x <= 400; ++x) {
            double t = (x - side[1].x) / (double)(side[2].x - side[1].x);
            double bottom = side[1].y + t * (side[2].y - side[1].y);
            if (y > bottom - 0.5) continue;
            ++inside;
            wrong += canvas.pixel(x, y) != 2;
        }
    EXPECT_GT(inside, 150);
    EXPECT_EQ(wrong, 0);
}

TEST_F(rastSpanBufferTest, AHiddenMiddleSplitsTheFarSpan) {
    TestCanvas canvas(20, 3, 8);
    TestPolys polys;
    rect(polys, 0, 0, 20, 3, 8, 1);
    rect(polys, 5, 0, 12, 3, 2, 2);
    draw(polys);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(row(canvas, y), runs({{1, 5}, {2, 7}, {1, 8}}));
    EXPECT_EQ(rastSpanBuffer_stats.spans, 9u); // two far spans and one near span a line
}

TEST_F(rastSpanBufferTest, TopLeftFillRule) {
    TestCanvas canvas(10, 8, 8);
    TestPolys polys;
    // Integral corners: rows 2..4 and columns 2..5; the right and bottom
    // sides are not covered. Beside it, one starting half a pixel in.
    rect(polys, 2, 2, 6, 5, 2, 1);
    rect(polys, 6.5f, 2.5f, 8, 3.5f, 2, 2);
    draw(polys);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            uint32_t want = x >= 2 && x <= 5 && y >= 2 && y <= 4 ? 1 : 0;
            if (y == 3 && x == 7) want = 2;
            EXPECT_EQ(canvas.pixel(x, y), want) << x << "," << y;
        }
}

// ---------------------------------------------------------------------------
// Taking polygons: modes, light rows, cels.

// The one colour a polygon filled a 8 x 4 canvas with, or -1 when it is not
// uniform.
int64_t uniformColor(TestCanvas& c) {
    uint32_t first = c.pixel(0, 0);
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x)
            if (c.pixel(x, y) != first) return -1;
    return first;
}

TEST_F(rastSpanBufferTest, LightBecomesTheRowTheFillReads) {
    TestCanvas canvas(8, 4, 8);
    TestColormap cm; // light row r maps every colour to r
    struct Case {
        int32_t lighting;
        float extra, face, minLight;
        uint32_t options;
        float vertexLight;
        int64_t row;
    } cases[] = {
        {LIGHTING_NONE, 1.4f, 0, 0, 0, 0, 63},
        {LIGHTING_NONE, -0.2f, 0, 0.5f, 0, 0, 0},
        {LIGHTING_NONE, -0.2f, 0, 0.5f, RENDER_OPT_MINLIGHT, 0, 31}, // 31.5
        {LIGHTING_NONE, 0.3f, 0, 0.5f, RENDER_OPT_MINLIGHT, 0, 31},
        {LIGHTING_NONE, 31.9f / 63.0f, 0, 0, 0, 0, 31},
        {LIGHTING_DIFFUSE, 0.25f, 0.5f, 0, 0, 0, 47}, // 47.25
        {LIGHTING_GOURAUD, 0.5f, 0, 0, 0, 0.75f, 63},
        {LIGHTING_GOURAUD, 0.25f, 0, 0, 0, 0.25f, 31},
        {LIGHTING_FULL, 0.5f, 0.5f, 0, 0, 0, 9}, // the cel's colour
    };
    for (const Case& c : cases) {
        gfxRender_options.options = c.options;
        canvas.clear(200, 0);
        TestPolys polys;
        polys.colormap = cm.get();
        tDrawPoly& p = polys.add({{-1, -1, 2, 0, 0, c.vertexLight},
                                  {-1, 5, 2, 0, 0, c.vertexLight},
                                  {9, 5, 2, 0, 0, c.vertexLight},
                                  {9, -1, 2, 0, 0, c.vertexLight}},
                                 9);
        p.lightingMode = c.lighting;
        p.extraLight = c.extra;
        p.faceLight = c.face;
        p.minLight = c.minLight;
        draw(polys);
        EXPECT_EQ(uniformColor(canvas), c.row) << c.lighting << " " << c.extra;
    }
}

TEST_F(rastSpanBufferTest, CelModesAndZModeDecideWhatIsDrawn) {
    TestCanvas canvas(8, 4, 8);
    TestMaterial mat({10, 11, 12});
    mat.get()->curCel = 1;
    struct Case {
        const char* name;
        int32_t cel, geometry, zMode;
        bool material, ownDraw;
        int64_t color; // 0: nothing drawn
    } cases[] = {
        {"current cel", -1, 3, 1, true, false, 11},
        {"cel beyond the last", 7, 3, 1, true, false, 12},
        {"cel below the first", -5, 3, 1, true, false, 10},
        {"textured without a texture draws solid", 0, 4, 1, true, false, 10},
        {"z mode 0", 0, 3, 0, true, false, 0},
        {"z mode 2", 0, 3, 2, true, false, 0},
        {"no material", 0, 3, 1, false, false, 0},
        {"own draw without span function", 0, 3, 1, true, true, 0},
        {"points are not drawn", 0, 1, 1, true, false, 0},
        {"geometry above textured", 0, 5, 1, true, false, 0},
    };
    for (const Case& c : cases) {
        gfxRender_options.zMode = c.zMode;
        canvas.clear(0, 0);
        TestPolys polys;
        tDrawPoly& p = polys.add({{-1, -1, 2}, {-1, 5, 2}, {9, 5, 2}, {9, -1, 2}});
        p.material = c.material ? mat.get() : nullptr;
        p.cel = c.cel;
        p.geometryMode = c.geometry;
        p.flags = c.ownDraw ? DRAWPOLY_OWN_DRAW : 0;
        rastSpanBuffer_BeginFlush();
        EXPECT_EQ(rastSpanBuffer_SetupPolygon(&p), 1) << c.name; // taken in every case
        rastSpanBuffer_BeginFlush();
        rastSpanBuffer_Flush(polys.data(), polys.count());
        EXPECT_EQ(uniformColor(canvas), c.color) << c.name;
    }
    // Geometry 0 after the caps is refused.
    gfxRender_options.zMode = RENDER_ZMODE_WRITE;
    gfxRender_options.maxGeometryMode = 0;
    TestPolys polys;
    rect(polys, 0, 0, 4, 4, 2, 1);
    rastSpanBuffer_BeginFlush();
    EXPECT_EQ(rastSpanBuffer_SetupPolygon(polys.data()), 0);
}

// What a polygon's own span function was handed.
struct OwnCall {
    int calls = 0;
    tSpanPoly* poly = nullptr;
    tMaterialCel* cel = nullptr;
    float light = -1;
} g_own;

void ownSpan(tSpanPoly* p, tMaterialCel* cel, float light) {
    ++g_own.calls;
    g_own.poly = p;
    g_own.cel = cel;
    g_own.light = light;
}

TEST_F(rastSpanBufferTest, OwnSpanFunctionTakesTheLightRowAndDrawsNothingElse) {
    TestCanvas canvas(8, 4, 8);
    TestColormap cm;
    struct Case {
        int32_t geometry, lighting, zMode;
        float light;
    } cases[] = {{3, LIGHTING_NONE, 1, 31.5f},
                 {4, LIGHTING_DIFFUSE, 0, 47.25f},
                 {3, LIGHTING_GOURAUD, 1, 0},
                 {2, LIGHTING_NONE, 1, 0},
                 {3, LIGHTING_FULL, 2, 0}};
    for (const Case& c : cases) {
        gfxRender_options.zMode = c.zMode;
        canvas.clear(0, 0);
        TestPolys polys;
        polys.colormap = cm.get();
        tDrawPoly& p = polys.add({{0, 0, 2, 0, 0, 0.5f}, {0, 4, 2}, {8, 4, 2}, {8, 0, 2}}, 7);
        p.flags = DRAWPOLY_OWN_DRAW;
        p.spanFunc = ownSpan;
        p.geometryMode = c.geometry;
        p.lightingMode = c.lighting;
        p.extraLight = c.lighting == LIGHTING_NONE ? 0.5f : 0.25f;
        p.faceLight = 0.5f;
        g_own = {};
        draw(polys);
        EXPECT_EQ(g_own.calls, 1);
        EXPECT_EQ(g_own.cel, p.material->cels[0]);
        EXPECT_FLOAT_EQ(g_own.light, c.light) << c.geometry << " " << c.lighting;
        EXPECT_EQ(uniformColor(canvas), 0);
    }
}

TEST_F(rastSpanBufferTest, ASlotTakenWithoutSetupKeepsNothingOfTheLastFlush) {
    TestCanvas canvas(8, 4, 8);
    TestPolys first;
    rect(first, 0, 0, 8, 4, 2, 5);
    draw(first);
    EXPECT_EQ(uniformColor(canvas), 5);
    canvas.clear(0, 0);
    // The same slot, taken by polygons that set nothing up.
    TestPolys second;
    rect(second, 0, 0, 8, 4, 2, 6).flags = DRAWPOLY_OWN_DRAW;
    draw(second);
    rect(second, 0, 0, 8, 4, 2, 6).material = nullptr;
    second.polys().erase(second.polys().begin());
    draw(second);
    EXPECT_EQ(uniformColor(canvas), 0);
}

TEST_F(rastSpanBufferTest, FlatRowIsHeldToTheColormap) {
    TestCanvas canvas(8, 4, 8);
    TestColormap cm;
    TestPolys polys;
    polys.colormap = cm.get();
    tDrawPoly& dp = rect(polys, 0, 0, 8, 4, 2, 3);
    tSpanPoly sp = {};
    sp.drawPoly = &dp;
    rastSpanBuffer_BeginFlush();
    for (auto [light, row] : {std::pair{70.0f, 63u}, {-5.0f, 0u}, {31.9f, 31u}, {NAN, 0u}}) {
        rastSpanBuffer_SetupFlatSolid(&sp, dp.material->cels[0], light);
        EXPECT_EQ(sp.color, row) << light;
    }
}

// ---------------------------------------------------------------------------
// The untextured kinds.

TEST_F(rastSpanBufferTest, WireframeDrawsTheEndsOfVisibleSpansAndNoDepth) {
    TestCanvas canvas(24, 2, 8);
    TestPolys polys;
    auto wire = [&](float x0, float x1, float z) -> tDrawPoly& {
        tDrawPoly& p = rect(polys, x0, 0, x1, 2, z, 4);
        p.geometryMode = GEOMETRY_WIREFRAME;
        return p;
    };
    wire(2, 3, 2);  // one pixel: written once
    wire(5, 7, 2);  // two pixels: both
    wire(9, 15, 2); // longer: the inner ones untouched
    draw(polys);
    EXPECT_EQ(row(canvas, 1),
              runs({{0, 2}, {4, 1}, {0, 2}, {4, 2}, {0, 2}, {4, 1}, {0, 4}, {4, 1}, {0, 9}}));
    for (int x = 0; x < 24; ++x) EXPECT_EQ(*canvas.depthAt(x, 0), 0);

    // Behind a nearer solid polygon only the ends of the visible parts show.
    canvas.clear(0, 0);
    polys.clear();
    wire(0, 20, 8);
    rect(polys, 8, 0, 12, 2, 2, 1);
    draw(polys);
    EXPECT_EQ(row(canvas, 0),
              runs({{4, 1}, {0, 6}, {4, 1}, {1, 4}, {4, 1}, {0, 6}, {4, 1}, {0, 4}}));
    EXPECT_EQ(*canvas.depthAt(0, 0), 0);
    EXPECT_EQ(*canvas.depthAt(9, 0), 512); // the solid's
}

// A span of one polygon drawn straight through its emitter.
struct DirectSpan {
    tDrawPoly dp = {};
    tSpanPoly sp = {};
    tSpan span = {};
    DirectSpan(tColormap* cm, int32_t x, int32_t count, int32_t y) {
        dp.colormap = cm;
        sp.drawPoly = &dp;
        sp.spanHead = sp.spanTail = &span;
        span.x = x, span.count = count, span.y = y;
        span.invZ = 0.5f;
    }
};

TEST_F(rastSpanBufferTest, GouraudLightWrapsAroundTheRows) {
    for (int bpp : {8, 16}) {
        TestCanvas canvas(8, 1, bpp);
        TestColormap cm;
        rastSpanBuffer_BeginFlush();
        DirectSpan d(cm.get(), 0, 4, 0);
        d.sp.color = 7;
        d.sp.lightRow = cm.get()->lightTable;
        d.sp.colorRow16 = cm.get()->colorTable16;
        d.span.light = -32768; // -0.5 rows
        d.span.lightStep = 65536 * 32;
        rastSpanBuffer_EmitSolidGouraud(&d.sp);
        // -0.5, 31.5, 63.5, 95.5 rows: rows 63, 31, 63, 31.
        std::vector<uint32_t> rows = {63, 31, 63, 31};
        for (int x = 0; x < 4; ++x) {
            uint32_t want = bpp == 8 ? rows[x] : rows[x] << 8 | 7;
            EXPECT_EQ(canvas.pixel(x, 0), want) << bpp << " " << x;
        }
        EXPECT_EQ(canvas.pixel(4, 0), 0u);
        EXPECT_TRUE(canvas.guardsIntact());
    }
}

// The intensity (0..1) whose light row the edges take as exactly `fixed`
// (16.16).
float intensityFor(int32_t fixed) {
    float x = (float)fixed / 65536.0f / 63.0f;
    for (int i = 0; i < 1000; ++i) {
        int32_t got = rastFixed_FromFloat(gfxDrawList_LightRow(x, 0) * 1.0f);
        if (got == fixed) return x;
        x = std::nextafter(x, got < fixed ? 2.0f : -1.0f);
    }
    return -1;
}

TEST_F(rastSpanBufferTest, SmallNegativeGouraudStepsBecomeFlat) {
    TestCanvas canvas(64, 2, 8);
    TestColormap cm;
    // The light falls from row 40 by `drop` (16.16) over the 64 pixels of
    // the line: a step of drop / 64 a pixel.
    for (auto [drop, flat] : {std::pair{83776, true}, {83840, false}}) {
        canvas.clear(0, 0);
        TestPolys polys;
        polys.colormap = cm.get();
        float left = intensityFor(40 << 16), right = intensityFor((40 << 16) - drop);
        ASSERT_GE(right, 0.0f);
        tDrawPoly& p = polys.add({{0, 0, 2, 0, 0, left},
                                  {0, 2, 2, 0, 0, left},
                                  {64, 2, 2, 0, 0, right},
                                  {64, 0, 2, 0, 0, right}});
        p.lightingMode = LIGHTING_GOURAUD;
        draw(polys);
        EXPECT_EQ(canvas.pixel(0, 0), 40u);
        EXPECT_EQ(canvas.pixel(1, 0), flat ? 40u : 39u) << drop; // step -1309 is 0, -1310 kept
        EXPECT_EQ(canvas.pixel(63, 0), flat ? 40u : 38u) << drop;
    }
}

TEST_F(rastSpanBufferTest, DepthBehindSolidSpans) {
    struct Case {
        int shift;
        float z;
        uint16_t depth;
    } cases[] = {
        {6, 2.0f, 512},
        {8, 2.0f, 128},
        {0, 4.0f, 16384},
        {16, 0.25f, 4},
        {6, 1.0f / 64.0f, 0xFFFF}, // 65536 does not wrap to 0
        {6, 1.0f / 1000.0f, 0xFFFF},
    };
    for (const Case& c : cases) {
        TestCanvas canvas(6, 2, 8, c.shift);
        TestPolys polys;
        rect(polys, 0, 0, 6, 2, c.z, 1);
        draw(polys);
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(*canvas.depthAt(x, 1), c.depth) << c.shift << " " << c.z;
        EXPECT_TRUE(canvas.guardsIntact());
    }
}

TEST_F(rastSpanBufferTest, DepthFillWritesEachPixelOnceAndSaturates) {
    TestCanvas canvas(16, 1, 8);
    rastSpanBuffer_BeginFlush();
    tSpanDrawState st = rastSpanBuffer_drawState;
    struct Case {
        int32_t x, count;
        float invZ;
        int32_t step;
        std::vector<uint16_t> depth; // columns x..
    } cases[] = {
        {3, 1, 0.5f, 100, {512}},
        {4, 5, 0.5f, 64, {512, 513, 514, 515, 516}},
        {5, 4, 0.5f, -64, {512, 511, 510, 509}},
        // Falling below 0 and rising beyond 16 bits hold at the ends.
        {0, 3, 0.0f, -(1 << 20), {0, 0, 0}},
        {0, 3, 63.99f, 1 << 20, {65525, 0xFFFF, 0xFFFF}},
    };
    for (const Case& c : cases) {
        canvas.clear(0, 0x1111);
        tSpan span = {};
        span.x = c.x, span.count = c.count, span.y = 0, span.invZ = c.invZ;
        st.zStepFixed = c.step;
        rastSpanBuffer_WriteDepth6(span, st);
        for (int x = 0; x < 16; ++x) {
            uint16_t want = x >= c.x && x < c.x + c.count ? c.depth[x - c.x] : 0x1111;
            EXPECT_EQ(*canvas.depthAt(x, 0), want) << c.x << " " << c.count << " col " << x;
        }
        // The general form gives the same at shift 6.
        canvas.clear(0, 0x1111);
        st.depthShift = 6;
        rastSpanBuffer_WriteDepth(span, st);
        EXPECT_EQ(*canvas.depthAt(c.x, 0), c.depth[0]);
    }
    EXPECT_TRUE(canvas.guardsIntact());
}

// ---------------------------------------------------------------------------
// Hostile polygons and canvases.

TEST_F(rastSpanBufferTest, HostilePolygonsAreRefused) {
    TestCanvas canvas(16, 8, 8);
    const float inf = INFINITY;
    struct Case {
        const char* name;
        std::vector<V> v;
        int taken;
    } cases[] = {
        {"inside", {{0, 0, 2}, {0, 8, 2}, {16, 8, 2}, {16, 0, 2}}, 1},
        {"in the guard band", {{-2, -2, 2}, {-2, 10, 2}, {18, 10, 2}, {18, -2, 2}}, 1},
        {"left of the band", {{-2.5f, 0, 2}, {0, 8, 2}, {16, 8, 2}}, 0},
        {"below the band", {{0, 0, 2}, {0, 10.5f, 2}, {16, 8, 2}}, 0},
        {"right of the band", {{0, 0, 2}, {0, 8, 2}, {18.5f, 8, 2}}, 0},
        {"NaN x", {{NAN, 0, 2}, {0, 8, 2}, {16, 8, 2}}, 0},
        {"infinite y", {{0, -inf, 2}, {0, 8, 2}, {16, 8, 2}}, 0},
        {"infinite depth", {{0, 0, inf}, {0, 8, 2}, {16, 8, 2}}, 0},
        {"depth 0", {{0, 0, 0}, {0, 8, 2}, {16, 8, 2}}, 0},
        {"behind the eye", {{0, 0, -1}, {0, 8, 2}, {16, 8, 2}}, 0},
        {"no vertices", {}, 0},
        {"33 vertices", std::vector<V>(33, V{1, 1, 2}), 0},
    };
    for (const Case& c : cases) {
        canvas.clear(0, 0);
        TestPolys polys;
        tDrawPoly& p = polys.add(c.v, 3);
        if (c.v.size() == 33) p.numVertices = 33; // beyond what the record holds
        rastSpanBuffer_BeginFlush();
        EXPECT_EQ(rastSpanBuffer_SetupPolygon(&p), c.taken) << c.name;
        draw(polys);
        EXPECT_EQ(uniformColor(canvas), c.taken ? 3 : 0) << c.name;
        EXPECT_TRUE(canvas.guardsIntact()) << c.name;
    }
    TestPolys polys;
    rect(polys, 0, 0, 4, 4, 2, 1).vertices = nullptr;
    rastSpanBuffer_BeginFlush();
    EXPECT_EQ(rastSpanBuffer_SetupPolygon(polys.data()), 0);
}

TEST_F(rastSpanBufferTest, SpansAreCutToTheClipRectangle) {
    // A rectangle that may start at 0, and one inside the buffer: polygons
    // reaching 1.5 pixels beyond it leave every other pixel and depth alone.
    struct Case {
        int x1, y1, x2, y2;
    } cases[] = {{0, 0, 15, 9}, {4, 2, 11, 6}, {15, 9, 15, 9}};
    for (const Case& c : cases) {
        for (int bpp : {8, 16}) {
            TestCanvas canvas(16, 10, bpp);
            TestColormap cm;
            canvas.setClip(c.x1, c.y1, c.x2, c.y2);
            TestPolys polys;
            polys.colormap = cm.get();
            float l = c.x1 - 1.5f, t = c.y1 - 1.5f, r = c.x2 + 2.5f, b = c.y2 + 2.5f;
            rect(polys, l, t, r, b, 4, 1);
            polys.add({{l, t, 2}, {l, b, 2}, {(l + r) / 2, t, 2}}, 2); // reaches -1 too
            draw(polys);
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 16; ++x) {
                    bool in = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
                    EXPECT_EQ(canvas.pixel(x, y) != 0, in) << x << "," << y;
                    EXPECT_EQ(*canvas.depthAt(x, y) != 0, in) << x << "," << y;
                }
            EXPECT_TRUE(canvas.guardsIntact());
        }
    }
}

TEST_F(rastSpanBufferTest, CanvasesUpTo4096Wide) {
    for (int width : {4096, 4097}) {
        TestCanvas canvas(width, 2, 8);
        TestPolys polys;
        rect(polys, -1.5f, -1.5f, width + 1.5f, 3.5f, 4, 1);
        polys.add({{0, 0, 2}, {0, 2, 1}, {(float)width, 2, 1}, {(float)width, 0, 2}}, 2);
        draw(polys);
        if (width == 4096) {
            EXPECT_EQ(uniformColor(canvas), 2);
            // The near polygon's depth runs from 1/2 at the top to 1 at the
            // bottom, flat along x across the whole width.
            EXPECT_EQ(*canvas.depthAt(4095, 1), *canvas.depthAt(0, 1));
        } else {
            EXPECT_EQ(uniformColor(canvas), 0); // refused whole
        }
        EXPECT_TRUE(canvas.guardsIntact());
    }
}

TEST_F(rastSpanBufferTest, DepthOnlyIntoABufferThatCoversTheClipRectangle) {
    struct Case {
        const char* name;
        int depthShift;
        int depthWidth; // 0: the canvas's
        bool written;
    } cases[] = {
        {"shift 6", 6, 0, true},    {"no depth buffer", -1, 0, false}, {"too narrow", 6, 12, false},
        {"shift 17", 17, 0, false}, {"shift -2", -2, 0, false},
    };
    for (const Case& c : cases) {
        TestCanvas canvas(16, 4, 8, c.depthShift < 0 && c.depthShift != -1 ? 6 : c.depthShift);
        if (c.depthShift == -2) canvas.canvas()->depthShift = -2;
        if (c.depthShift == 17) canvas.canvas()->depthShift = 17;
        if (c.depthWidth) canvas.zbuffer()->format.width = c.depthWidth;
        TestPolys polys;
        rect(polys, 0, 0, 16, 4, 2, 1);
        draw(polys);
        EXPECT_EQ(uniformColor(canvas), 1) << c.name;
        if (canvas.canvas()->zbuffer) {
            EXPECT_EQ(*canvas.depthAt(3, 1), c.written ? 512 : 0) << c.name;
        }
        EXPECT_TRUE(canvas.guardsIntact()) << c.name;
    }
}

TEST_F(rastSpanBufferTest, SixteenBitCanvasWithoutColourTableIsReportedOnce) {
    TestCanvas canvas(8, 4, 16);
    TestColormap no16(false);
    TestPolys polys;
    polys.colormap = no16.get();
    rect(polys, 0, 0, 8, 4, 2, 1);
    rect(polys, 0, 0, 8, 2, 1, 2).geometryMode = GEOMETRY_WIREFRAME;
    draw(polys);
    draw(polys);
    EXPECT_EQ(uniformColor(canvas), 0);
    EXPECT_EQ(rastSpanBuffer_stats.polys, 2u); // taken, without setup
    const std::string& w = testSinks().warning;
    size_t first = w.find("test.cmp");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(w.find("test.cmp", first + 1), std::string::npos);
}

TEST_F(rastSpanBufferTest, AFullFlushOf32VertexPolygonsFitsTheEdgePool) {
    TestCanvas canvas(64, 20, 8);
    TestPolys polys;
    // Tall thin 32-gons, each of whose 32 edges covers a line of its own.
    for (int i = 0; i < RASTSPAN_MAX_POLYS; ++i) {
        float x = (float)(i % 64);
        float z = 2.0f + (float)i; // the first is the nearest
        std::vector<V> v;
        for (int k = 0; k < 16; ++k) v.push_back({x - 0.01f * k, 0.5f + k, z});
        for (int k = 15; k >= 0; --k) v.push_back({x + 1.0f - 0.01f * k, 1.5f + k, z});
        polys.add(v, 1 + (uint32_t)(i % 200));
    }
    draw(polys);
    EXPECT_EQ(rastSpanBuffer_stats.polys, (uint32_t)RASTSPAN_MAX_POLYS);
    EXPECT_EQ(rastSpanBuffer_stats.edges, (uint32_t)RASTSPAN_MAX_EDGES);
    EXPECT_EQ(canvas.pixel(5, 8), 6u); // polygon 5 is the nearest there
    // A 1025th polygon is refused.
    rect(polys, 0, 0, 4, 4, 1, 250);
    draw(polys);
    EXPECT_EQ(rastSpanBuffer_stats.polys, (uint32_t)RASTSPAN_MAX_POLYS);
    EXPECT_NE(canvas.pixel(0, 0), 250u);
    EXPECT_TRUE(canvas.guardsIntact());
}

TEST_F(rastSpanBufferTest, NothingWithoutACanvas) {
    TestPolys polys;
    rect(polys, 0, 0, 4, 4, 2, 1);
    gfxCamera_pCurCamera = nullptr;
    draw(polys);
    EXPECT_EQ(rastSpanBuffer_stats.polys, 0u);
    EXPECT_EQ(rastSpanBuffer_Startup(), 1);
    rastSpanBuffer_ResetCount();
    EXPECT_EQ(rastSpanBuffer_stats.polysThisFrame, 0u);
}

} // namespace
