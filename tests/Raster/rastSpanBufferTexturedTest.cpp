// Textured polygons through the span buffer: every family against the exact
// mapping in doubles, and the textures it draws solid or not at all.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Raster/rastSpanBuffer.h"
#include "TestCanvas.h"
#include "TestColormap.h"
#include "TestHost.h"
#include "TestMapping.h"
#include "TestPolys.h"

namespace {

class rastSpanBufferTexturedTest : public HostTest {
protected:
    static void draw(TestPolys& polys) {
        rastSpanBuffer_BeginFlush();
        rastSpanBuffer_Flush(polys.data(), polys.count());
    }

private:
    TestRenderOptions options_;
};

using V = TestPolys::Vertex;

TEST_F(rastSpanBufferTexturedTest, EveryFamilyFollowsTheExactMapping) {
    // Textures whose texels tell their column or row (1..64; never 0, so the
    // keyed forms draw every pixel too).
    TestTexture byColumn(64, 64, 1, false, [](int, int x, int) { return (uint8_t)(1 + x); });
    TestTexture byRow(64, 64, 1, false, [](int, int, int y) { return (uint8_t)(1 + y); });
    TestColormap cm;
    cm.identityLight();
    // A square turned in the screen at one depth (exact for both mappings),
    // and a floor-like quad receding from the eye (perspective only).
    const std::vector<V> turned = testTurnedSquare(1), floorQuad = testRecedingFloor(1);
    int checked = 0;
    for (int bpp : {8, 16})
        for (int texture : {0, 1})
            for (int lighting : {0, 1, 3})
                for (bool key : {false, true})
                    for (int shape = 0; shape < 2; ++shape) {
                        if (shape == 1 && texture == 0) continue; // affine is not perspective
                        const std::vector<V>& verts = shape ? floorQuad : turned;
                        for (TestTexture* tex : {&byColumn, &byRow}) {
                            tex->texture()->flags = key ? MATERIAL_TEXTURE_COLORKEY : 0;
                            TestCanvas canvas(96, 64, bpp);
                            canvas.clear(0, 0);
                            TestPolys polys;
                            polys.colormap = cm.get();
                            tDrawPoly& p = polys.add(verts);
                            p.material = tex->get();
                            p.geometryMode = GEOMETRY_TEXTURE;
                            p.lightingMode = lighting;
                            p.textureMode = texture;
                            p.extraLight = 1.0f;
                            draw(polys);
                            ASSERT_TRUE(canvas.guardsIntact());

                            int drawn;
                            int bad = testMappingErrors(canvas, verts, tex == &byColumn, &drawn);
                            std::string name = std::to_string(bpp) + " bit, texture " +
                                               std::to_string(texture) + ", lighting " +
                                               std::to_string(lighting) + (key ? ", keyed" : "") +
                                               (shape ? ", receding" : ", turned") +
                                               (tex == &byColumn ? ", u" : ", v");
                            EXPECT_GT(drawn, 300) << name;
                            EXPECT_EQ(bad, 0) << name;
                            ++checked;
                        }
                    }
    EXPECT_EQ(checked, 2 * (3 * 2 * 2 + 3 * 2 * 1) * 2); // every family, both coordinates
}

// One textured polygon over an 8 x 4 canvas; its one colour or -1.
int64_t drawOne(TestCanvas& canvas, TestColormap& cm, tMaterial* mat, int32_t lighting = 0,
                int32_t texture = 1) {
    canvas.clear(0, 0);
    TestPolys polys;
    polys.colormap = cm.get();
    tDrawPoly& p = polys.add(
        {{-1, -1, 2, 0, 0, 1}, {-1, 5, 2, 0, 6, 1}, {9, 5, 2, 10, 6, 1}, {9, -1, 2, 10, 0, 1}});
    p.material = mat;
    p.geometryMode = GEOMETRY_TEXTURE;
    p.lightingMode = lighting;
    p.textureMode = texture;
    p.extraLight = 1.0f;
    rastSpanBuffer_BeginFlush();
    rastSpanBuffer_Flush(polys.data(), polys.count());
    uint32_t first = canvas.pixel(0, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            if (canvas.pixel(x, y) != first) return -1;
    return first;
}

TEST_F(rastSpanBufferTexturedTest, TexturesItCannotSampleAreDrawnSolid) {
    TestCanvas canvas(8, 4, 8);
    TestColormap cm;
    cm.identityLight();
    // Every texel of level k is k + 20.
    TestTexture tex(64, 64, 4, false, [](int k, int, int) { return (uint8_t)(k + 20); });
    EXPECT_EQ(drawOne(canvas, cm, tex.get()), 20);
    // The mip scale and distances pick level 2 at depth 2.
    gfxCamera_SetMipScale(15);
    EXPECT_EQ(drawOne(canvas, cm, tex.get()), 22);
    // More levels than four: the last of four.
    tex.texture()->numLevels = 5;
    EXPECT_EQ(drawOne(canvas, cm, tex.get()), 23);
    struct Case {
        const char* name;
        void (*spoil)(tMaterialTexture* t);
    } cases[] = {
        {"no levels", [](tMaterialTexture* t) { t->numLevels = 0; }},
        {"a level not 8-bit",
         [](tMaterialTexture* t) { t->levels[2]->format.colorFormat.bpp = 16; }},
        {"a level of another size", [](tMaterialTexture* t) { t->levels[1]->format.width = 64; }},
        {"a missing level", [](tMaterialTexture* t) { t->levels[3] = nullptr; }},
        {"a width not a power of two", [](tMaterialTexture* t) { t->uMask = 62; }},
        {"no texture", [](tMaterialTexture*) {}},
    };
    for (const Case& c : cases) {
        TestTexture spoilt(64, 64, 4, false, [](int k, int, int) { return (uint8_t)(k + 20); });
        c.spoil(spoilt.texture());
        if (std::string(c.name) == "no texture") spoilt.get()->cels[0]->texture = nullptr;
        for (int32_t lighting : {0, 3})
            EXPECT_EQ(drawOne(canvas, cm, spoilt.get(), lighting), 8) << c.name; // the cel's colour
    }
}

TEST_F(rastSpanBufferTexturedTest, SixteenBitUnlitReadsFullLight) {
    TestCanvas canvas(8, 4, 16);
    TestColormap cm; // entry (r, c) is r << 8 | c
    TestTexture tex(64, 64, 1, false, [](int, int, int) { return (uint8_t)5; });
    for (int32_t texture : {0, 1}) {
        EXPECT_EQ(drawOne(canvas, cm, tex.get(), 0, texture), 63 << 8 | 5);
        EXPECT_EQ(drawOne(canvas, cm, tex.get(), 1, texture), 63 << 8 | 5); // extra light 1: row 63
        EXPECT_EQ(*canvas.depthAt(3, 2), 512);
    }
}

TEST_F(rastSpanBufferTexturedTest, OtherTargetsGetNoTexturedPixelsNorDepth) {
    TestCanvas canvas(8, 4, 32);
    TestColormap cm;
    TestTexture tex(64, 64, 1, false, [](int, int, int) { return (uint8_t)5; });
    for (bool key : {false, true}) {
        tex.texture()->flags = key ? MATERIAL_TEXTURE_COLORKEY : 0;
        EXPECT_EQ(drawOne(canvas, cm, tex.get()), 0);
        EXPECT_EQ(*canvas.depthAt(3, 2), 0);
    }
    EXPECT_TRUE(canvas.guardsIntact());
}

TEST_F(rastSpanBufferTexturedTest, KeyedDepthSaturatesLikeTheFill) {
    TestCanvas canvas(8, 4, 8);
    TestColormap cm;
    TestTexture tex(64, 64, 1, true, [](int, int x, int) { return (uint8_t)(x & 1 ? 7 : 0); });
    for (int32_t texture : {0, 1}) {
        canvas.clear(0, 0x4321);
        TestPolys polys;
        polys.colormap = cm.get();
        const float z = 1.0f / 100.0f; // 1/z of 100 does not fit 16 bits at shift 6
        tDrawPoly& p = polys.add(
            {{-1, -1, z, 0.5f, 0}, {-1, 5, z, 0.5f, 4}, {9, 5, z, 10.5f, 4}, {9, -1, z, 10.5f, 0}});
        p.material = tex.get();
        p.geometryMode = GEOMETRY_TEXTURE;
        p.textureMode = texture;
        draw(polys);
        // Every other column is a hole; drawn pixels are nearest.
        int drawn = 0;
        for (int x = 0; x < 8; ++x) {
            bool on = canvas.pixel(x, 1) == 7;
            drawn += on;
            EXPECT_EQ(*canvas.depthAt(x, 1), on ? 0xFFFF : 0x4321) << texture << " " << x;
        }
        EXPECT_EQ(drawn, 4) << texture;
    }
}

// Grates over a back wall: keyed polygons hide nothing, so their holes show
// the grate or the wall behind them, with its depth; an opaque polygon in
// front still hides them. Queued in either order, and with a span pool that
// drains mid-line, the picture is the same.
TEST_F(rastSpanBufferTexturedTest, KeyedPolygonsLetWhatIsBehindShowThrough) {
    TestCanvas canvas(32, 8, 8);
    TestColormap cm;
    // Texels four pixels wide: bars of 7 (or 9) and holes, alternating.
    TestTexture barsA(64, 64, 1, true, [](int, int x, int) { return (uint8_t)(x & 1 ? 7 : 0); });
    TestTexture barsB(64, 64, 1, true, [](int, int x, int) { return (uint8_t)(x & 1 ? 0 : 9); });
    struct Grate {
        TestTexture* tex;
        int x0, x1;
        float z;
    } grates[] = {{&barsA, 4, 20, 2}, {&barsB, 12, 28, 1}};
    // What shows a quarter texel into each texel column (where the mappings
    // with and without rounding bias agree).
    auto expected = [&](int x) -> uint32_t {
        if (x >= 24 && x < 30) return 5;
        for (int g = 1; g >= 0; --g) {
            const Grate& gr = grates[g];
            if (x < gr.x0 || x >= gr.x1) continue;
            uint8_t t = gr.tex->texel(0, (x - gr.x0) / 4, 0);
            if (t) return t;
        }
        return 3;
    };
    for (int32_t texture : {0, 1}) {
        std::vector<uint8_t> first;
        for (bool reversed : {false, true})
            for (int32_t limit : {RASTSPAN_MAX_SPANS, 16}) {
                canvas.clear(0, 0);
                TestPolys polys;
                polys.colormap = cm.get();
                polys.add({{-1, -1, 8}, {-1, 9, 8}, {33, 9, 8}, {33, -1, 8}}, 3);
                for (int k = 0; k < 2; ++k) {
                    const Grate& g = grates[reversed ? 1 - k : k];
                    float x0 = (float)g.x0, x1 = (float)g.x1, u1 = (float)(g.x1 - g.x0) / 4;
                    tDrawPoly& p = polys.add({{x0, -1, g.z, 0, 0},
                                              {x0, 9, g.z, 0, 2},
                                              {x1, 9, g.z, u1, 2},
                                              {x1, -1, g.z, u1, 0}});
                    p.material = g.tex->get();
                    p.geometryMode = GEOMETRY_TEXTURE;
                    p.textureMode = texture;
                }
                polys.add({{24, -1, 0.5f}, {24, 9, 0.5f}, {30, 9, 0.5f}, {30, -1, 0.5f}}, 5);
                rastSpanBuffer_SetSpanLimit(limit);
                draw(polys);
                rastSpanBuffer_SetSpanLimit(RASTSPAN_MAX_SPANS);
                std::string name = "texture " + std::to_string(texture) +
                                   (reversed ? ", reversed" : "") + ", pool " +
                                   std::to_string(limit);
                if (limit == 16) {
                    EXPECT_GT(rastSpanBuffer_stats.drains, 0u) << name;
                }
                const uint16_t wall = *canvas.depthAt(0, 4);
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 32; ++x) {
                        if ((x & 3) != 1) continue; // a quarter into each texel
                        uint32_t want = expected(x);
                        EXPECT_EQ(canvas.pixel(x, y), want) << name << " at " << x << ", " << y;
                        if (want == 3) {
                            EXPECT_EQ(*canvas.depthAt(x, y), wall) << name << " " << x;
                        }
                        if (want == 7 || want == 9) {
                            EXPECT_GT(*canvas.depthAt(x, y), wall) << name;
                        }
                    }
                if (first.empty())
                    first = canvas.rawColor();
                else
                    EXPECT_EQ(canvas.rawColor(), first) << name;
            }
    }
}

TEST_F(rastSpanBufferTexturedTest, TextureModesAndTheirMaximum) {
    TestTexture tex(64, 64, 1, false,
                    [](int, int x, int y) { return (uint8_t)(1 + ((x + y) & 63)); });
    TestColormap cm;
    auto picture = [&](int32_t texture) {
        TestCanvas canvas(64, 48, 8);
        TestPolys polys;
        polys.colormap = cm.get();
        tDrawPoly& p = polys.add(
            {{2, 40, 1.5f, 0, 0}, {20, 6, 6, 0, 90}, {44, 6, 6, 90, 90}, {62, 40, 1.5f, 90, 0}});
        p.material = tex.get();
        p.geometryMode = GEOMETRY_TEXTURE;
        p.textureMode = texture;
        draw(polys);
        return canvas.rawColor();
    };
    std::vector<uint8_t> affine = picture(0), persp = picture(1);
    EXPECT_NE(affine, persp);
    EXPECT_EQ(picture(2), persp);                            // 2 is drawn like 1
    EXPECT_EQ(picture(3), std::vector<uint8_t>(64 * 48, 0)); // beyond: not drawn
    gfxRender_options.maxTextureMode = 0;                    // everything affine
    EXPECT_EQ(picture(1), affine);
}

} // namespace
