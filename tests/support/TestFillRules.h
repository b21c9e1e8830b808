// What the filler families' tests share: decodable colormap tables and the
// pixel every filler writes with them, a triangle mesh tiling a rectangle,
// and the check of every filler's pixel rule. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "Raster/Common/rastFill.h"
#include "TestCanvas.h"
#include "TestColormap.h"
#include "TestFill.h"
#include "TestPolys.h"

// Decodable tables: light rows, blends and indices that differ for every
// argument that matters.
struct TestFillTables {
    TestColormap cm; // H[r][c] = r << 8 | c
    TestFillTables() {
        cm.setLight([](int r, int c) { return (r * 3 + c) & 0xFF; });
        cm.setTrans([](int s, int d) { return (s * 5 + d * 11 + 1) & 0xFF; });
        cm.setIndex16([](int d) { return (d ^ 0x5A) & 0xFF; });
    }
    int L(int r, int c) const { return (r * 3 + c) & 0xFF; }
    int T(int s, int d) const { return (s * 5 + d * 11 + 1) & 0xFF; }
    int I(int d) const { return (d ^ 0x5A) & 0xFF; }
    static int H(int r, int c) { return r << 8 | c; }
};

// The pixel every filler writes for texel (or cel colour) t over the pixel
// `old`, at light row r: geometry 0 solid, 1 affine, 2 perspective; light 0
// unlit, 1 flat, 2 gouraud; variant bit 0 translucent, bit 1 colour key.
inline uint32_t testFillPixel(const TestFillTables& tb, int bpp, int geom, int light, int variant,
                              int t, int r, uint32_t old) {
    const bool trans = variant & 1, key = variant & 2;
    if (bpp == 8) {
        auto lit = [&](int c) { return light == 0 ? c : tb.L(r, c); };
        if (trans && key) return lit(tb.T(t, old));
        if (trans) return tb.T(lit(t), old);
        return lit(t);
    }
    const int row = light == 0 ? 63 : r;
    const int d = tb.I(old);
    if (!trans) return TestFillTables::H(row, t);
    if (geom == 0) {
        int s = tb.I(TestFillTables::H(light == 1 ? r : 63, t));
        return TestFillTables::H(light == 2 ? r : 63, tb.T(s, d));
    }
    const bool twice = !key && (light == 1 || (light == 2 && geom == 2));
    if (twice) return TestFillTables::H(row, tb.T(tb.I(TestFillTables::H(row, t)), d));
    return TestFillTables::H(row, tb.T(t, d));
}

// A rectangle on the 1/256-pixel grid tiled by triangles with random inner
// vertices, lights and texture coordinates.
struct TestMesh {
    float x0, y0, x1, y1;
    std::vector<std::vector<TestPolys::Vertex>> tris;
};

inline TestMesh testMesh(uint32_t seed) {
    std::mt19937 rng(seed);
    auto snap = [](double v) { return (float)(std::round(v * 256.0) / 256.0); };
    TestMesh m{snap(3.3), snap(2.7), snap(60.61), snap(41.2), {}};
    const int nx = 8, ny = 6;
    const double cw = (m.x1 - m.x0) / nx, ch = (m.y1 - m.y0) / ny;
    std::uniform_real_distribution<double> jitter(-0.3, 0.3), lit(5.0, 60.0);
    std::vector<TestPolys::Vertex> pts;
    for (int j = 0; j <= ny; ++j) {
        // Rows of vertices at one y each: an edge across a single line takes
        // its upper vertex's x for that whole line, which reaches past the
        // true edge into a neighbour that does not share it.
        const float fy = j == 0 ? m.y0 : j == ny ? m.y1 : snap(m.y0 + (j + jitter(rng)) * ch);
        for (int i = 0; i <= nx; ++i) {
            double x = m.x0 + i * cw;
            if (i > 0 && i < nx) x += jitter(rng) * cw;
            float fx = i == 0 ? m.x0 : i == nx ? m.x1 : snap(x);
            pts.push_back({fx, fy, 1.0f + 0.05f * fx, fx * 2.3f, fy * 1.7f, (float)lit(rng)});
        }
    }
    // Each cell split along a diagonal that keeps both triangles turning the
    // same way, so that they tile it.
    auto turn = [](const TestPolys::Vertex& p, const TestPolys::Vertex& q,
                   const TestPolys::Vertex& r) {
        return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x) > 0;
    };
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const TestPolys::Vertex& a = pts[j * (nx + 1) + i];
            const TestPolys::Vertex& b = pts[j * (nx + 1) + i + 1];
            const TestPolys::Vertex& c = pts[(j + 1) * (nx + 1) + i];
            const TestPolys::Vertex& d = pts[(j + 1) * (nx + 1) + i + 1];
            bool first = turn(a, b, d) && turn(a, d, c);
            bool second = turn(a, b, c) && turn(b, d, c);
            if (first && (!second || (rng() & 1))) {
                m.tris.push_back({a, b, d});
                m.tris.push_back({a, d, c});
            } else {
                m.tris.push_back({a, b, c});
                m.tris.push_back({b, d, c});
            }
        }
    return m;
}

// A polygon textured with `tex`'s cel 0.
inline tDrawPoly& testTextured(TestPolys& polys, const std::vector<TestPolys::Vertex>& verts,
                               TestTexture& tex) {
    tDrawPoly& p = polys.add(verts);
    p.material = tex.get();
    p.geometryMode = GEOMETRY_TEXTURE;
    return p;
}

// A rectangle from (x0, y0) to (x1, y1) at depth z, textured from texel
// (0, 0) to (u1, v1), every vertex lit at row `light`.
inline tDrawPoly& testTexturedRect(TestPolys& polys, TestTexture& tex, float x0, float y0, float x1,
                                   float y1, float z, float u1, float v1, float light) {
    return testTextured(polys,
                        {{x0, y0, z, 0, 0, light},
                         {x0, y1, z, 0, v1, light},
                         {x1, y1, z, u1, v1, light},
                         {x1, y0, z, u1, 0, light}},
                        tex);
}

// The polygon through a filler of the family with its material's cel 0.
inline void testFill(const tFillerFunc* family, int slot, tDrawPoly& p, float light = 0.0f) {
    family[slot](&p, p.material->cels[0], light);
}

// Every filler of a family over a uniform pixel, the flat ones at row 40.9,
// the gouraud ones at row 33 on every vertex, each against its pixel rule;
// the pixels around the polygon untouched.
inline void testPixelRules(const tFillerFunc* family) {
    TestFillTables tb;
    TestPalette pal(tb.cm.get());
    const int t = 7;
    TestTexture tex(16, 16, 1, false, [](int, int, int) { return (uint8_t)7; });
    tex.get()->cels[0]->color = t; // what the solid fillers draw
    for (int bpp : {8, 16})
        for (int geom = 0; geom < 3; ++geom)
            for (int light = 0; light < 3; ++light)
                for (int variant = 0; variant < 4; ++variant) {
                    if (geom == 0 && variant >= 2) continue;
                    const uint32_t old = bpp == 8 ? 9 : 0x1234;
                    TestCanvas canvas(24, 16, bpp);
                    canvas.clear(old, 0);
                    TestPolys polys;
                    polys.colormap = tb.cm.get();
                    tDrawPoly& p = testTexturedRect(polys, tex, 2, 2, 22, 14, 2, 9, 9, 33);
                    int slot = geom == 0 ? FILLER_SOLID + 2 * light + variant
                                         : FILLER_AFFINE + 12 * (geom - 1) + 4 * light + variant;
                    family[slot](&p, tex.get()->cels[0], 40.9f);
                    const int r = light == 1 ? 40 : 33;
                    EXPECT_EQ(canvas.pixel(10, 8),
                              testFillPixel(tb, bpp, geom, light, variant, t, r, old))
                        << bpp << " bit " << testSlotName(slot);
                    EXPECT_EQ(canvas.pixel(1, 8), old) << testSlotName(slot);
                }
}

// A state and two walkers on line 1 for calling a span routine of a family
// directly (with the canvas's depth buffer, when it has one).
typedef tFillSpan (*TestSpanFunc)(int32_t geom, int32_t bpp, int32_t light, int32_t variant);
struct TestSpanRig {
    TestSpanFunc spanOf;
    tFillState st = {};
    tEdgeWalker l = {}, r = {};
    std::vector<uint8_t> texels;
    // On the current canvas.
    TestSpanRig(TestSpanFunc f, TestCanvas&, TestColormap& cm, int w = 64, int h = 64) : spanOf(f) {
        rastFill_Target(&st);
        rastFill_DepthTarget(&st);
        texels.resize((size_t)w * h);
        int shift = 0;
        while ((1 << shift) < w) ++shift;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) texels[(size_t)y * w + x] = (uint8_t)(x + 1);
        st.level = {texels.data(), shift, (uint32_t)(w - 1) << 16, (uint32_t)(h - 1) << shift};
        st.levelWidth = w;
        st.steps.uBias = st.steps.vBias = 32768;
        st.lightRow = cm.get()->lightTable;
        st.colorRow16 = cm.get()->colorTable16;
        st.color = 5;
        l.y = r.y = 1;
        l.invZ = r.invZ = 0.5f; // in front of a cleared depth buffer
    }
    void span(int geom, int light, int variant = FILLVAR_OPAQUE) {
        spanOf(geom, st.bpp, light, variant)(st, l, r);
    }
};

// A gouraud light falling by less than 1310/65536 of a row a pixel is held;
// rows wrap modulo 64.
inline void testGouraudHold(TestSpanFunc spanOf) {
    TestColormap cm; // L[r][c] = r
    TestCanvas canvas(20, 3, 8);
    TestSpanRig rig(spanOf, canvas, cm);
    // 16 pixels: the step is (right - left) / 16.
    rig.l.x = 0, rig.r.x = 16 << 16;
    rig.l.light = 40 << 16;
    for (int32_t step : {-1309, -1310, -1, 0, 1}) {
        canvas.clear(0, 0);
        rig.r.light = rig.l.light + step * 16;
        rig.span(FILLGEOM_SOLID, RASTLIGHT_GOURAUD);
        EXPECT_EQ(canvas.pixel(0, 1), 40u) << step;
        uint32_t want = step <= -1310 ? 39 : 40;
        EXPECT_EQ(canvas.pixel(15, 1), want) << step;
    }
    // Rows wrap: below 0 is 63, 64 is 0.
    canvas.clear(0, 0);
    rig.l.light = -(1 << 14);
    rig.r.light = rig.l.light;
    rig.span(FILLGEOM_SOLID, RASTLIGHT_GOURAUD);
    EXPECT_EQ(canvas.pixel(3, 1), 63u);
    canvas.clear(0, 0);
    rig.l.light = rig.r.light = 64 << 16;
    rig.span(FILLGEOM_SOLID, RASTLIGHT_GOURAUD);
    EXPECT_EQ(canvas.pixel(3, 1), 0u);
}

// A polygon reaching a pixel and a half past a clip rectangle draws exactly
// the pixels inside it that it draws without the rectangle.
inline void testClipCut(const tFillerFunc* family) {
    TestColormap cm;
    TestTexture tex(64, 64, 1, false,
                    [](int, int x, int y) { return (uint8_t)(1 + ((x * 7 + y * 3) & 127)); });
    const std::vector<TestPolys::Vertex> verts = {{2.5f, 3.5f, 1.5f, 0, 0, 5},
                                                  {2.75f, 36.375f, 3, 0, 60, 40},
                                                  {45.5f, 36.5f, 2, 70, 60, 20},
                                                  {44.875f, 3.625f, 1, 70, 0, 60}};
    for (int bpp : {8, 16})
        for (int slot = FILLER_SOLID; slot < FILLER_COUNT; ++slot) {
            if (slot < FILLER_AFFINE && (slot - FILLER_SOLID) % 2) continue; // no blend table
            if (slot >= FILLER_AFFINE && (slot - FILLER_AFFINE) % 2) continue;
            TestCanvas canvas(48, 40, bpp);
            TestPolys polys;
            polys.colormap = cm.get();
            tDrawPoly& p = testTextured(polys, verts, tex);
            testFill(family, slot, p, 30);
            std::vector<uint32_t> whole;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 48; ++x) whole.push_back(canvas.pixel(x, y));
            canvas.clear(0, 0);
            canvas.setClip(4, 5, 43, 34);
            testFill(family, slot, p, 30);
            int bad = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 48; ++x) {
                    bool in = x >= 4 && x <= 43 && y >= 5 && y <= 34;
                    bad += canvas.pixel(x, y) != (in ? whole[y * 48 + x] : 0u);
                }
            EXPECT_EQ(bad, 0) << bpp << " bit " << testSlotName(slot);
            EXPECT_NE(canvas.pixel(4, 5), 0u);
            EXPECT_NE(canvas.pixel(43, 34), 0u);
            EXPECT_NE(whole[4 * 48 + 3], 0u); // drawn outside the rectangle without it
            // The same reach past a buffer's edges touches nothing beyond it.
            TestCanvas small(40, 30, bpp);
            std::vector<TestPolys::Vertex> v = verts;
            for (TestPolys::Vertex& q : v) q.x -= 4, q.y -= 5;
            testFill(family, slot, testTextured(polys, v, tex), 30);
            EXPECT_TRUE(small.guardsIntact()) << testSlotName(slot);
            EXPECT_NE(small.pixel(0, 0), 0u);
        }
}

// Polygons no filler can walk safely draw nothing; with `depthFamily` every
// fill reads the vertices' depth.
inline void testRefusals(const tFillerFunc* family, bool depthFamily) {
    TestColormap cm;
    TestCanvas canvas(40, 30, 8);
    TestTexture tex(64, 64, 1, false, [](int, int, int) { return (uint8_t)3; });
    struct Case {
        const char* name;
        void (*spoil)(tDrawPoly* p);
    } cases[] = {
        {"no vertices", [](tDrawPoly* p) { p->numVertices = 0; }},
        {"33 vertices", [](tDrawPoly* p) { p->numVertices = 33; }},
        {"top outside", [](tDrawPoly* p) { p->topVertex = 4; }},
        {"bottom outside", [](tDrawPoly* p) { p->bottomVertex = 7; }},
        {"x not a number", [](tDrawPoly* p) { p->vertices[1].x = std::nanf(""); }},
        {"y infinite", [](tDrawPoly* p) { p->vertices[2].y = INFINITY; }},
        {"over 2 px left", [](tDrawPoly* p) { p->vertices[0].x = -2.01f; }},
        {"over 2 px below", [](tDrawPoly* p) { p->vertices[2].y = 32.01f; }},
        {"z not in front", [](tDrawPoly* p) { p->vertices[2].z = 0; }},
        {"no texture vertices", [](tDrawPoly* p) { p->texVertices = nullptr; }},
        {"no lights", [](tDrawPoly* p) { p->intensities = nullptr; }},
        {"no colormap", [](tDrawPoly* p) { p->colormap = nullptr; }},
    };
    for (const Case& c : cases)
        for (int slot = FILLER_POINTS; slot < FILLER_COUNT; ++slot) {
            if (slot == FILLER_WIRE) continue;
            canvas.clear(0, 0);
            TestPolys polys;
            polys.colormap = cm.get();
            tDrawPoly& p = testTexturedRect(polys, tex, 2, 2, 38, 28, 1, 9, 9, 9);
            c.spoil(&p);
            testFill(family, slot, p, 20);
            // Lights, colormaps, depths and texture vertices matter only
            // to the fillers that read them.
            const int light = slot < FILLER_SOLID    ? -1
                              : slot < FILLER_AFFINE ? (slot - FILLER_SOLID) / 2
                                                     : (slot - FILLER_AFFINE) % 12 / 4;
            const std::string name = c.name;
            if (name == "no texture vertices" && slot < FILLER_AFFINE) continue;
            if (name == "no lights" && light != 2) continue;
            if (name == "no colormap" && light < 1) continue;
            if (name == "z not in front" && slot < (depthFamily ? FILLER_SOLID : FILLER_PERSP))
                continue;
            uint32_t drawn = 0;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x) drawn += canvas.pixel(x, y) != 0;
            EXPECT_EQ(drawn, 0u) << c.name << " " << slot;
        }
    EXPECT_TRUE(canvas.guardsIntact());
}

// Flat light values as rows: rounded down and held to 0..63.
inline void testFlatRows(const tFillerFunc* family) {
    TestColormap cm; // L[r][c] = r
    TestCanvas canvas(8, 4, 8);
    TestTexture tex(8, 8, 1, false, [](int, int, int) { return (uint8_t)3; });
    struct Case {
        float light;
        uint32_t row;
    } cases[] = {{40.9f, 40},  {62.99f, 62}, {63.0f, 63}, {0.5f, 0},
                 {100.0f, 63}, {-5.0f, 0},   {NAN, 0}};
    for (const Case& c : cases)
        for (int slot : {(int)FILLER_SOLID_FLAT, (int)FILLER_AFFINE_FLAT, (int)FILLER_PERSP_FLAT}) {
            canvas.clear(99, 0);
            TestPolys polys;
            polys.colormap = cm.get();
            tDrawPoly& p = testTextured(polys, {{0, 0, 1}, {0, 4, 1}, {8, 4, 1}, {8, 0, 1}}, tex);
            testFill(family, slot, p, c.light);
            EXPECT_EQ(canvas.pixel(4, 2), c.row) << c.light << " " << testSlotName(slot);
        }
}
