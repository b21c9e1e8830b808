// The draw list's 3-D device path on the recording device: vertices,
// triangles, colours, flags and batches as the device receives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "General/std3D.h"
#include "MemoryDisplay.h"
#include "Recording3D.h"
#include "Render/gfxCamera.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxFace.h"
#include "Render/gfxRender.h"
#include "TestHost.h"
#include "TestMaterials.h"
#include "TestPolys.h"

namespace {

// The flags that the state test compares. Others that a triangle may carry are masked off, so they
// do not affect that test.
constexpr uint32_t kStateBits =
    STD3D_MONO_OFF | STD3D_ALPHA_BLEND | STD3D_ALPHA_MODULATE | STD3D_Z_TEST | STD3D_Z_WRITE;

// Drops the alpha in the top byte, which the tests check separately.
uint32_t rgb(uint32_t color) {
    return color & 0xFFFFFF;
}

// Fixture for driving the hardware path. SetUp makes the colormaps, materials and camera but opens
// no device, because tests ask for different capabilities: a test calls open(), then queue(), then
// flush(), and examines the triangles left in drawn. The expected values throughout depend on the
// palette, tints and texture sizes chosen here.
class gfxDrawListHwTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Tests change the global render options, so they are kept here and put back in TearDown.
        saved = gfxRender_options;
        materials = std::make_unique<TestMaterials>(tempDir());
        // A grey ramp whose index 7 is (200, 100, 50) and 8 is (100, 100, 200);
        // the second colormap has the same palette and a tint.
        for (tColormap* cm : {&pal, &tinted}) {
            // Just the two palette entries change afterwards. The light table remains that of the
            // plain ramp, so index 200 still shades through greys.
            ASSERT_EQ(gfxColormap_BuildDefault(cm), 1);
            const uint8_t c7[3] = {200, 100, 50}, c8[3] = {100, 100, 200};
            std::copy(c7, c7 + 3, cm->palette + 7 * 3);
            std::copy(c8, c8 + 3, cm->palette + 8 * 3);
        }
        // The three factors cover darkening, no change and brightening: (200, 100, 50) becomes
        // (100, 100, 100).
        tinted.tint = {0.5f, 1.0f, 2.0f};

        dg::MatFile solidFile;
        solidFile.cels = {dg::matSolidCel(200), dg::matSolidCel(7), dg::matSolidCel(8)};
        ASSERT_NE(solid = materials->add("solid.mat", solidFile), nullptr);
        dg::MatFile texFile;
        texFile.type = 2;
        texFile.cels = {dg::matTextureCel(0), dg::matTextureCel(1), dg::matTextureCel(2),
                        dg::matTextureCel(3), dg::matSolidCel(200)};
        // Two levels of white, a keyed one, three and four levels.
        texFile.textures = {dg::matMipTexture(8, 8, 1, std::string(64, (char)255), 2),
                            TestMaterials::flatTexture(8, 8, 255, 0),
                            dg::matMipTexture(16, 16, 1, std::string(256, (char)255), 3),
                            dg::matMipTexture(16, 16, 1, std::string(256, (char)255), 4)};
        ASSERT_NE(textured = materials->add("tex.mat", texFile), nullptr);
        // The same file under a second name gives textures with equal pixels but their own device
        // entries, so the sorting test can tell the two materials apart.
        ASSERT_NE(other = materials->add("other.mat", texFile), nullptr);

        camera = gfxCamera_New(90.0f, 0, 1.0f / 64.0f, 64.0f, 1.0f);
        ASSERT_NE(camera, nullptr);
        gfxCamera_SetCurrent(camera);
        gfxCamera_SetMipScale(1.0f);
    }
    void TearDown() override {
        // Users go before what they use: the list is emptied before the materials and colormaps
        // its polygons point to, and the global camera and colormap pointers are cleared before
        // their objects are freed.
        gfxDrawList_Reset();
        materials.reset();
        std3D_Shutdown();
        stdDisplay_CloseForFatal();
        recording3D_Install(nullptr);
        memoryDisplay_Install(nullptr);
        gfxRender_Close();
        gfxRender_options = saved;
        gfxCamera_SetCurrent(nullptr);
        gfxCamera_Free(camera);
        gfxColormap_pCurColormap = gfxColormap_pPalColormap = nullptr;
        gfxColormap_FreeEntry(&pal);
        gfxColormap_FreeEntry(&tinted);
        HostTest::TearDown();
    }

    // The recording device with the capabilities given, the renderer opened
    // for it in z mode 2 and the ramp the palette colormap.
    void open(t3DDevice caps = recording3D_Device(1, 1)) {
        device.devices = {caps};
        ASSERT_EQ(recording3D_Open640(&display, &device), 1);
        // A test may call open() once per case, so the renderer left from the case before is
        // closed first.
        gfxRender_Close();
        gfxRender_Open(1);
        gfxRender_SetZMode(RENDER_ZMODE_TEST);
        // SetCurrent fills the palette pointer only when it is empty. Clearing it first makes pal
        // the palette colormap as well as the current one.
        gfxColormap_pPalColormap = nullptr;
        gfxColormap_SetCurrent(&pal);
    }

    // Queues a polygon with texture vertices 4 and 2 texels apart.
    tDrawPoly* queue(const std::vector<tVector3>& corners, tMaterial* material, int32_t cel,
                     int32_t geometry = GEOMETRY_TEXTURE, int32_t lighting = LIGHTING_FULL,
                     uint32_t faceFlags = 0) {
        std::vector<tVector2> uvs;
        for (size_t i = 0; i < corners.size(); ++i)
            uvs.push_back({4.0f * (float)i, 2.0f * (float)i});
        return testQueuePoly(corners, material, cel, geometry, lighting, TEXTURE_PERSPECT,
                             faceFlags, uvs);
    }
    // A palette effect: no tint or filter unless given.
    static tPalEffect effect(float fade, tVector3 tint = {0, 0, 0},
                             std::array<int32_t, 3> filter = {0, 0, 0}) {
        // The filter stands before the tint in the record, the reverse of the order of the
        // parameters.
        return {filter[0], filter[1], filter[2], tint.x, tint.y, tint.z, 0, 0, 0, fade};
    }
    // Corner 3 is the lower left one, at (x, 40). The first triangle of a square starts with it,
    // which is why later tests recognise a square by the x of v[0].
    static std::vector<tVector3> square(float depth = 4.0f, float x = 10.0f) {
        return {{x, 10, depth}, {x + 40, 10, depth}, {x + 40, 40, depth}, {x, 40, depth}};
    }
    // A convex polygon of n corners round (100, 100).
    static std::vector<tVector3> ngon(int n, float depth = 4.0f) {
        std::vector<tVector3> v;
        for (int i = 0; i < n; ++i) {
            // The angle stops one step short of the full circle, so the first corner is not
            // repeated as the last.
            const float a = 6.2831853f * (float)i / (float)n;
            v.push_back({100.0f + 50.0f * std::cos(a), 100.0f + 50.0f * std::sin(a), depth});
        }
        return v;
    }

    // Draws the queued polygons through the path, keeps what reached the
    // device and empties the list. The path's result.
    int flush() {
        // The device keeps the batches of the whole test, so the count before the call marks where
        // this flush begins. The hardware path is called directly, without the sorting that
        // gfxDrawList_Flush does first, and it leaves the polygons in the list, hence the reset
        // here.
        firstBatch = device.batches.size();
        int result = gfxDrawList_FlushHardware();
        drawn = device.triangles(firstBatch);
        gfxDrawList_Reset();
        return result;
    }
    size_t batchesDrawn() const { return device.batches.size() - firstBatch; }

    tRenderOptions saved;
    MemoryDisplay display;
    Recording3D device;
    std::unique_ptr<TestMaterials> materials;
    tColormap pal, tinted;
    tMaterial* solid = nullptr;
    tMaterial* textured = nullptr;
    tMaterial* other = nullptr;
    tCamera* camera = nullptr;
    // Where the latest flush starts in device.batches. A test that does not go through flush() has
    // to set it by hand before it reads the triangles.
    size_t firstBatch = 0;
    std::vector<Recording3D::Triangle> drawn;
};

// After corner 0 the strip advances alternately from the low and the high end of the polygon. For
// six corners it starts with 5 and 1, then takes 2, 4 and 3, one new corner per triangle, which
// makes n - 2 triangles. All of them run against the order of the corners, so the winding is
// uniform.
TEST_F(gfxDrawListHwTest, PolygonsBecomeZigZagTriangles) {
    open();
    struct Case {
        int corners;
        std::vector<std::array<int, 3>> triangles;
    } cases[] = {
        {3, {{2, 1, 0}}},
        {4, {{3, 1, 0}, {3, 2, 1}}},
        {6, {{5, 1, 0}, {5, 2, 1}, {4, 2, 5}, {4, 3, 2}}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(queue(ngon(c.corners), solid, 0, GEOMETRY_SOLID), nullptr);
        ASSERT_EQ(flush(), 1);
        ASSERT_EQ(drawn.size(), c.triangles.size()) << c.corners;
        for (size_t t = 0; t < drawn.size(); ++t)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(drawn[t].index[k], c.triangles[t][k]) << c.corners << " " << t;
    }
}

TEST_F(gfxDrawListHwTest, VertexPositionsDepthsAndTextureCoordinates) {
    // Far distance 64: depth 1/64 is the nearest there is.
    struct Case {
        // A device that can compare with "greater" gets (1 / 64) / depth: 1 at the nearest point
        // and 1 / 4096 at 64. One with "less" alone gets 1 minus that. With both on offer the
        // first form is used.
        int zCompareCaps;
        float nearZ, farZ;
    } cases[] = {{STD3D_CMPCAPS_GREATER | STD3D_CMPCAPS_LESS, 1.0f, 1.0f / 4096.0f},
                 {STD3D_CMPCAPS_LESS, 0.0f, 4095.0f / 4096.0f}};
    for (const Case& c : cases) {
        t3DDevice caps = recording3D_Device(1, 1);
        caps.zCompareCaps = c.zCompareCaps;
        open(caps);
        ASSERT_NE(queue({{10.2f, 5.0f, 1.0f / 64.0f}, {-3.7f, 30.0f, 64.0f}, {40.0f, 30.5f, 64.0f}},
                        textured, 0),
                  nullptr);
        ASSERT_EQ(flush(), 1);
        ASSERT_EQ(drawn.size(), 1u);
        // The triangle runs (2, 1, 0).
        const t3DVertex& v0 = drawn[0].v[2];
        const t3DVertex& v1 = drawn[0].v[1];
        const t3DVertex& v2 = drawn[0].v[0];
        // Screen positions are rounded up to whole pixels: 10.2 to 11, -3.7 to -3 and 30.5 to 31,
        // while 40 stays as it is.
        EXPECT_EQ(v0.x, 11.0f);
        EXPECT_EQ(v1.x, -3.0f);
        EXPECT_EQ(v2.x, 40.0f);
        EXPECT_EQ(v2.y, 31.0f);
        EXPECT_EQ(v0.z, c.nearZ);
        EXPECT_EQ(v1.z, c.farZ);
        // Here w is 1 / depth: 64 / 32 = 2 for the near corner and (1 / 64) / 32 = 1 / 2048 for
        // the far ones.
        EXPECT_EQ(v0.rhw, 2.0f); // w / 32
        EXPECT_EQ(v1.rhw, 1.0f / 2048.0f);
        EXPECT_EQ(v0.specular, 0u);
        // Texels of the full-size 8 x 8 texture over its width.
        EXPECT_EQ(v1.u, 0.5f);
        // Corner 2 was queued at texel (8, 4), so v is 4 / 8; corner 1 at (4, 2) gives its u in
        // the same way.
        EXPECT_EQ(v2.v, 0.5f);
        // The device and display are closed before the next pass, which opens them again with
        // other compare capabilities.
        std3D_Shutdown();
        stdDisplay_CloseForFatal();
        display.outputs.clear();
    }
}

TEST_F(gfxDrawListHwTest, VertexColours) {
    open();
    const tPalEffect none = effect(1.0f), fade = effect(0.5f), tintRed = effect(1.0f, {1, 0, 0}),
                     filterRed = effect(1.0f, {0, 0, 0}, {1, 0, 0});
    struct Case {
        const char* what;
        tColormap* colormap;
        tMaterial** material;
        int32_t cel, geometry, lighting;
        // Light levels add up: extra light plus face light, or plus the vertex intensity. With
        // light per channel off, the red intensities serve as the single level, so 0.25 + 0.25 =
        // 0.5. A solid face turns that into 0.5 * 63 = 31.5, row 31 of the ramp, and a textured
        // one into 0.5 * 255 = 127.5, cut to 0x7F.
        float extra, face, red, green, blue;
        int32_t vertexLight;
        tPalEffect effect;
        uint32_t expected;
    } cases[] = {
        {"palette colour", &pal, &solid, 1, 3, 0, 0, 0, 0, 0, 0, 0, none, 0xC86432},
        {"tinted colormap", &tinted, &solid, 1, 3, 0, 0, 0, 0, 0, 0, 0, none, 0x646464},
        // 200 times 2.0 saturates: wrapped round it would be 144.
        {"brighter tint", &tinted, &solid, 2, 3, 0, 0, 0, 0, 0, 0, 0, none, 0x3264FF},
        // Row 31 of the ramp: (200 * 31) >> 6.
        {"solid flat", &pal, &solid, 0, 3, 1, 0.5f, 0, 0, 0, 0, 0, none, 0x606060},
        {"solid diffuse", &pal, &solid, 0, 3, 2, 0.25f, 0.25f, 0, 0, 0, 0, none, 0x606060},
        {"solid gouraud", &pal, &solid, 0, 3, 3, 0.25f, 0, 0.25f, 0, 0, 0, none, 0x606060},
        // Row 0 of the ramp is black; the red light adds 0.5 * 255 rounded.
        {"solid light per channel", &pal, &solid, 0, 3, 3, 0, 0, 0.5f, 0, 0, 1, none, 0x800000},
        {"white light", &pal, &textured, 0, 4, 0, 0, 0, 0, 0, 0, 0, none, 0xFFFFFF},
        {"textured diffuse", &pal, &textured, 0, 4, 2, 0.25f, 0.25f, 0, 0, 0, 0, none, 0x7F7F7F},
        {"textured light per channel", &pal, &textured, 0, 4, 3, 0, 0, 0.5f, 1.0f, 0, 1, none,
         0x7FFF00},
        {"textured tinted", &tinted, &textured, 0, 4, 0, 0, 0, 0, 0, 0, 0, none, 0x7FFFFF},
        {"fade", &pal, &textured, 0, 4, 0, 0, 0, 0, 0, 0, 0, fade, 0x7F7F7F},
        // Factors 1, -0.5, -0.5: 255 + 255 and 255 - 127.
        {"tint effect", &pal, &textured, 0, 4, 0, 0, 0, 0, 0, 0, 0, tintRed, 0xFF8080},
        {"filter effect", &pal, &textured, 0, 4, 0, 0, 0, 0, 0, 0, 0, filterRed, 0xFF0000},
    };
    for (const Case& c : cases) {
        // The option and the palette effect are set before the polygon is queued and stay in force
        // until it has been flushed.
        gfxRender_options.vertexLightOption = c.vertexLight;
        gfxRender_SetPalEffect(&c.effect);
        gfxColormap_SetCurrent(c.colormap);
        tDrawPoly* p = queue(square(), *c.material, c.cel, c.geometry, c.lighting);
        // A polygon takes its colormap when it is queued, so going back to pal here does not alter
        // the tinted cases.
        gfxColormap_SetCurrent(&pal);
        ASSERT_NE(p, nullptr);
        // The polygon is still in the list, so light written through the returned pointer is what
        // the flush will see.
        p->extraLight = c.extra;
        p->faceLight = c.face;
        for (int i = 0; i < 4; ++i) {
            p->redIntensities[i] = c.red;
            p->greenIntensities[i] = c.green;
            p->blueIntensities[i] = c.blue;
        }
        ASSERT_EQ(flush(), 1) << c.what;
        ASSERT_EQ(drawn.size(), 2u) << c.what;
        for (const Recording3D::Triangle& t : drawn)
            for (const t3DVertex& v : t.v) {
                EXPECT_EQ(rgb(v.color), c.expected) << c.what << std::hex << " " << v.color;
                EXPECT_EQ(v.color >> 24, 255u) << c.what;
            }
    }
}

TEST_F(gfxDrawListHwTest, LightLevelsAreWrittenBackPrepared) {
    open();
    // The minimum light of the last polygon counts only with this option on.
    gfxRender_SetOptions(RENDER_OPT_MINLIGHT);
    tDrawPoly* solidFace = queue(square(), solid, 0, GEOMETRY_SOLID, LIGHTING_DIFFUSE);
    tDrawPoly* texFace = queue(square(), textured, 0, GEOMETRY_TEXTURE, LIGHTING_DIFFUSE);
    tDrawPoly* dark = queue(square(), textured, 0, GEOMETRY_TEXTURE, LIGHTING_GOURAUD);
    ASSERT_TRUE(solidFace && texFace && dark);
    solidFace->extraLight = texFace->extraLight = 0.25f;
    solidFace->faceLight = texFace->faceLight = 0.25f;
    // Below its minimum light, every vertex is raised to it.
    dark->minLight = 0.5f;
    // Called directly because flush() would reset the list before the polygons could be read. The
    // levels are stored in device units, with their fractions kept: 0.5 * 63 = 31.5 for the solid
    // face and 0.5 * 255 = 127.5 for the textured ones.
    ASSERT_EQ(gfxDrawList_FlushHardware(), 1);
    EXPECT_EQ(solidFace->faceLight, 31.5f);
    EXPECT_EQ(texFace->faceLight, 127.5f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dark->intensities[i], 127.5f);
}

TEST_F(gfxDrawListHwTest, TranslucentFacesByTheDevice) {
    struct Case {
        const char* what;
        // What the device can do decides how translucency is made. With blending or stippling the
        // vertices carry alpha 90 and the ordinary texture is used; with neither, alpha stays 255
        // and the texture's second copy is bound instead.
        int blending, stippled;
        uint32_t alpha;
        bool second; // the texture's translucent copy
    } cases[] = {
        {"blending", 1, 0, 90, false},
        {"stippling", 0, 1, 90, false},
        {"neither", 0, 0, 255, true},
    };
    for (const Case& c : cases) {
        open(recording3D_Device(1, c.blending, c.stippled));
        // In queue order: the translucent copy sorts after the other.
        gfxRender_SetZMode(RENDER_ZMODE_WRITE);
        ASSERT_NE(
            queue(square(), textured, 0, GEOMETRY_TEXTURE, LIGHTING_FULL, FACE_FLAG_TRANSLUCENT),
            nullptr);
        ASSERT_NE(queue(square(4.0f, 100.0f), textured, 0), nullptr);
        ASSERT_EQ(flush(), 1);
        ASSERT_EQ(drawn.size(), 4u);
        const tMaterialTexture& t = textured->textures[0];
        // Two triangles per square: the first pair is the translucent face and the second pair the
        // opaque one queued after it. The blend flag is expected on the first pair in all three
        // cases, even where the device does not blend.
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(drawn[k].flags & STD3D_ALPHA_BLEND, (uint32_t)STD3D_ALPHA_BLEND) << c.what;
            EXPECT_EQ(drawn[k].v[0].color >> 24, c.alpha) << c.what;
            EXPECT_EQ(drawn[k].handle, (c.second ? t.secondEntries : t.deviceEntries)[0].handle)
                << c.what;
            // The opaque face after it: ordinary entries, full alpha.
            EXPECT_EQ(drawn[2 + k].flags & STD3D_ALPHA_BLEND, 0u) << c.what;
            EXPECT_EQ(drawn[2 + k].v[0].color >> 24, 255u) << c.what;
            EXPECT_EQ(drawn[2 + k].handle, t.deviceEntries[0].handle) << c.what;
        }
        // The second copy is uploaded when a face needs it, so on devices that blend or stipple it
        // stays unloaded.
        EXPECT_EQ(t.secondEntries[0].loaded, c.second ? 1 : 0) << c.what;
        std3D_Shutdown();
        stdDisplay_CloseForFatal();
        display.outputs.clear();
    }
}

TEST_F(gfxDrawListHwTest, PolygonsTheDeviceDoesNotDraw) {
    open();
    ASSERT_NE(queue(square(), solid, 0, GEOMETRY_WIREFRAME), nullptr);
    ASSERT_NE(queue(square(), solid, 0, GEOMETRY_VERTEX), nullptr);
    ASSERT_NE(queue(square(), nullptr, 0, GEOMETRY_SOLID), nullptr);
    // Its colours would come through the colormap's palette.
    tDrawPoly* noColormap = queue(square(), solid, 0, GEOMETRY_SOLID);
    ASSERT_NE(noColormap, nullptr);
    // Queueing fills in the current colormap, so it has to be removed afterwards to reach this
    // case.
    noColormap->colormap = nullptr;
    // The list never queues fewer than three vertices; the path holds to
    // what the polygon says it has.
    tDrawPoly* two = queue(square(), solid, 0, GEOMETRY_SOLID);
    ASSERT_NE(two, nullptr);
    two->numVertices = 2;
    // Polygons that are passed over do not count as an error: the flush reports success with
    // nothing drawn.
    ASSERT_EQ(flush(), 1);
    EXPECT_TRUE(drawn.empty());

    // The most geometry the options allow decides.
    gfxRender_SetMaxGeometryMode(GEOMETRY_WIREFRAME);
    ASSERT_NE(queue(square(), textured, 0), nullptr);
    ASSERT_EQ(flush(), 1);
    EXPECT_TRUE(drawn.empty());
    gfxRender_SetMaxGeometryMode(GEOMETRY_SOLID);
    // The lower of the polygon's own mode and the limit applies, so this textured square is drawn
    // without its texture.
    ASSERT_NE(queue(square(), textured, 0), nullptr);
    ASSERT_EQ(flush(), 1);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].handle, 0u); // solid, in the cel's colour
    EXPECT_EQ(drawn[0].flags & STD3D_MONO_OFF, (uint32_t)STD3D_MONO_OFF);
}

TEST_F(gfxDrawListHwTest, MipLevelByDistance) {
    open();
    // Distances 10, 20, 40 and 80 at mip scale 1.
    struct Case {
        // A texture with fewer levels drops the nearest switches: four levels change at 10, 20 and
        // 40, three at 10 and 20, two at 20. A depth exactly on a switch keeps the finer level, so
        // 10 gives level 0 and 20 gives level 1. Past the last switch the coarsest level stays, as
        // at depth 60.
        int32_t cel; // levels: 2, 3, 4
        float depth;
        int level;
    } cases[] = {
        {0, 5, 0},  {0, 15, 0}, {0, 25, 1}, // two levels switch at the second distance
        {2, 10, 0}, {2, 15, 1}, {2, 30, 2}, {2, 60, 2},
        {3, 5, 0},  {3, 20, 1}, {3, 30, 2}, {3, 50, 3},
    };
    for (const Case& c : cases) {
        ASSERT_NE(queue(square(c.depth), textured, c.cel), nullptr);
        ASSERT_EQ(flush(), 1);
        ASSERT_EQ(drawn.size(), 2u);
        const tMaterialTexture& t = *textured->cels[c.cel]->texture;
        EXPECT_EQ(drawn[0].handle, t.deviceEntries[c.level].handle)
            << "cel " << c.cel << " depth " << c.depth;
        // Whatever the level, texel coordinates scale by the full size.
        EXPECT_EQ(drawn[0].v[0].u * (float)(t.uMask + 1), 12.0f);
    }
    // The mip scale multiplies the distance.
    gfxCamera_SetMipScale(4.0f);
    // Depth 6 counts as 24, which lies between 20 and 40 and so gives level 2; unscaled it would
    // be level 0.
    ASSERT_NE(queue(square(6), textured, 3), nullptr);
    ASSERT_EQ(flush(), 1);
    EXPECT_EQ(drawn[0].handle, textured->textures[3].deviceEntries[2].handle);
}

TEST_F(gfxDrawListHwTest, StateFlagsByZModeAndColour) {
    open();
    const tPalEffect none = effect(1.0f), tint = effect(1.0f, {0, 0, 0.5f}),
                     filter = effect(1.0f, {0, 0, 0}, {0, 1, 0}), fade = effect(0.5f);
    struct Case {
        // The colour cases use z mode 0, so that no depth flag mixes with theirs. STD3D_MONO_OFF
        // follows from the kind of face or setting, not from the actual colours: the solid cel is
        // index 200, a grey with equal channels, and still has it.
        const char* what;
        int32_t zMode;
        tMaterial* material;
        int32_t cel;
        tColormap* colormap;
        tPalEffect effect;
        int32_t vertexLight;
        uint32_t flags;
    } cases[] = {
        {"no depth", 0, textured, 0, &pal, none, 0, 0},
        {"write depth", 1, textured, 0, &pal, none, 0, STD3D_Z_WRITE},
        {"test and write", 2, textured, 0, &pal, none, 0, STD3D_Z_TEST | STD3D_Z_WRITE},
        {"test only", 3, textured, 0, &pal, none, 0, STD3D_Z_TEST},
        {"other z mode", 7, textured, 0, &pal, none, 0, 0},
        {"solid", 0, solid, 0, &pal, none, 0, STD3D_MONO_OFF},
        {"tinted colormap", 0, textured, 0, &tinted, none, 0, STD3D_MONO_OFF},
        {"tint effect", 0, textured, 0, &pal, tint, 0, STD3D_MONO_OFF},
        {"filter effect", 0, textured, 0, &pal, filter, 0, STD3D_MONO_OFF},
        {"light per channel", 0, textured, 0, &pal, none, 1, STD3D_MONO_OFF},
        // A fade darkens the three channels alike: one does for all.
        {"fade", 0, textured, 0, &pal, fade, 0, 0},
        {"colour key", 0, textured, 1, &pal, none, 0, STD3D_ALPHA_MODULATE},
    };
    for (const Case& c : cases) {
        gfxRender_SetZMode(c.zMode);
        gfxRender_SetPalEffect(&c.effect);
        gfxRender_options.vertexLightOption = c.vertexLight;
        gfxColormap_SetCurrent(c.colormap);
        ASSERT_NE(queue(square(), c.material, c.cel), nullptr);
        // As in the colour test, the queued polygon keeps the colormap it was queued with.
        gfxColormap_SetCurrent(&pal);
        ASSERT_EQ(flush(), 1) << c.what;
        ASSERT_EQ(drawn.size(), 2u) << c.what;
        EXPECT_EQ(drawn[0].flags & kStateBits, c.flags)
            << c.what << std::hex << " " << drawn[0].flags;
    }
}

TEST_F(gfxDrawListHwTest, BatchesStayUnderTheVertexLimit) {
    t3DDevice caps = recording3D_Device(1, 1);
    // The limit must be in the capabilities before the device is opened. A batch has to hold fewer
    // vertices than this, so 11 is the most it can take.
    caps.maxVertexCount = 12;
    open(caps);
    // Two squares fill eight of the twelve; the third would reach the limit.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(queue(square(4.0f, 10.0f + 50 * i), solid, 0, 3), nullptr);
    // Twelve corners never fit; eleven fit a batch of their own.
    ASSERT_NE(queue(ngon(12), solid, 0, GEOMETRY_SOLID), nullptr);
    ASSERT_NE(queue(ngon(11), solid, 0, GEOMETRY_SOLID), nullptr);
    // The polygon of twelve corners is skipped without making the flush fail. The one of eleven
    // cannot join the four vertices already waiting, as 4 + 11 = 15, so those are drawn first.
    ASSERT_EQ(flush(), 1);
    ASSERT_EQ(batchesDrawn(), 3u);
    EXPECT_EQ(device.batches[firstBatch].vertices.size(), 8u);
    EXPECT_EQ(device.batches[firstBatch + 1].vertices.size(), 4u);
    EXPECT_EQ(device.batches[firstBatch + 2].vertices.size(), 11u);
    // A polygon of n corners gives n - 2 triangles: three squares with two each, then 11 - 2 = 9.
    EXPECT_EQ(drawn.size(), 2u + 2u + 2u + 9u);
    // Indices start again at 0 in a new batch, so they are held against the size of their own
    // batch and not the total.
    for (const Recording3D::Triangle& t : drawn)
        for (uint16_t i : t.index) EXPECT_LT(i, device.batches[t.batch].vertices.size());
}

TEST_F(gfxDrawListHwTest, AnUploadThatFailsDrawsThePendingBatchAndTriesOnce) {
    open();
    // Once: the solid square is drawn, and the texture goes up into a new
    // batch with the rest.
    device.outOfMemory = 1;
    ASSERT_NE(queue(square(), solid, 0, GEOMETRY_SOLID), nullptr);
    ASSERT_NE(queue(square(4.0f, 60.0f), textured, 0), nullptr);
    ASSERT_NE(queue(square(4.0f, 110.0f), textured, 0), nullptr);
    EXPECT_EQ(flush(), 1);
    ASSERT_EQ(batchesDrawn(), 2u);
    EXPECT_EQ(device.batches[firstBatch].vertices.size(), 4u);
    EXPECT_EQ(device.batches[firstBatch + 1].vertices.size(), 8u);
    // One upload serves both textured squares: the second finds the texture already loaded.
    EXPECT_EQ(device.uploads.size(), 1u);

    // Twice: the flush ends there, and what comes after is not drawn.
    gfxMaterial_ReleaseTextures(textured);
    device.outOfMemory = 2;
    ASSERT_NE(queue(square(), solid, 0, GEOMETRY_SOLID), nullptr);
    ASSERT_NE(queue(square(4.0f, 60.0f), textured, 0), nullptr);
    ASSERT_NE(queue(square(4.0f, 110.0f), solid, 0, GEOMETRY_SOLID), nullptr);
    EXPECT_EQ(flush(), 0);
    ASSERT_EQ(batchesDrawn(), 1u);
    EXPECT_EQ(drawn.size(), 2u);
    // The square at x = 10 was queued first and is the one that got drawn, since the pending batch
    // goes out before the upload is tried again.
    EXPECT_EQ(drawn[0].v[0].x, 10.0f);
}

TEST_F(gfxDrawListHwTest, ARefusedBatchIsRetriedInANewOne) {
    open();
    ASSERT_NE(queue(square(), solid, 0, GEOMETRY_SOLID), nullptr);
    ASSERT_EQ(flush(), 1);
    ASSERT_EQ(batchesDrawn(), 1u);
    // A copy, so that batches added to the device afterwards cannot disturb what is compared.
    const Recording3D::Batch last = device.batches.back();

    // The device's batch was executed, and so closed: the path's vertices
    // go into a new one and are drawn again.
    EXPECT_EQ(gfxDrawList_FlushBatch(), 1);
    // One batch came from the flush above and one from the retry, which carries the same vertices
    // and triangles.
    ASSERT_EQ(device.batches.size(), firstBatch + 2);
    EXPECT_EQ(device.batches.back().vertices.size(), last.vertices.size());
    EXPECT_EQ(device.batches.back().triangles, last.triangles);

    // No new batch to be had: this one is dropped.
    std3D_CloseDevice();
    EXPECT_EQ(gfxDrawList_FlushBatch(), 0);
    // The count has not moved, so nothing reached the device once it was closed.
    EXPECT_EQ(device.batches.size(), firstBatch + 2);
}

TEST_F(gfxDrawListHwTest, TexturedTrianglesGoByTextureWithDepthTest) {
    open();
    // Null stands for the keyed texture, cel 1 of the first material. It is queued before the last
    // ordinary square, so coming out last proves that it was moved.
    tMaterial* order[] = {textured, other, textured, nullptr, other};
    auto queueAll = [&] {
        float x = 10;
        for (tMaterial* m : order) {
            // The keyed texture's triangles come last.
            ASSERT_NE(queue(square(4.0f, x), m ? m : textured, m ? 0 : 1), nullptr);
            // Distinct positions make each square recognisable after sorting.
            x += 50;
        }
        // Queued last, yet expected first: untextured triangles are drawn ahead of the textured
        // ones in both modes.
        ASSERT_NE(queue(square(4.0f, x), solid, 0, GEOMETRY_SOLID), nullptr);
    };
    auto key = [](const Recording3D::Triangle& t) {
        // Identifies a triangle by position and texture. Its batch and vertex indices are left out
        // because they depend on the drawing order, which is what differs between the two flushes.
        return std::vector<float>{t.v[0].x, t.v[1].x, t.v[2].x, t.v[0].y, (float)t.handle};
    };
    gfxRender_SetZMode(RENDER_ZMODE_WRITE);
    queueAll();
    ASSERT_EQ(flush(), 1);
    // Copied, because the next flush overwrites drawn.
    const std::vector<Recording3D::Triangle> inOrder = drawn;
    gfxRender_SetZMode(RENDER_ZMODE_TEST);
    queueAll();
    ASSERT_EQ(flush(), 1);
    ASSERT_EQ(drawn.size(), inOrder.size());

    // Without the depth test: untextured first, then the queue's order.
    const uint32_t plain = textured->textures[0].deviceEntries[0].handle;
    const uint32_t plain2 = other->textures[0].deviceEntries[0].handle;
    const uint32_t keyed = textured->textures[1].deviceEntries[0].handle;
    const uint32_t expected[] = {0, plain, plain2, plain, keyed, plain2};
    // Each square is two triangles, so triangle i belongs to square i / 2 of the expected list.
    for (size_t i = 0; i < inOrder.size(); ++i) EXPECT_EQ(inOrder[i].handle, expected[i / 2]);

    // With it: the same triangles, one run per texture, the keyed one last.
    std::multiset<std::vector<float>> a, b;
    for (const auto& t : inOrder) a.insert(key(t));
    for (const auto& t : drawn) b.insert(key(t));
    EXPECT_EQ(a, b);
    std::vector<uint32_t> runs;
    for (const auto& t : drawn)
        if (runs.empty() || runs.back() != t.handle) runs.push_back(t.handle);
    // Untextured, two ordinary textures and the keyed one. The order of the middle two is not
    // checked, because it depends on the addresses of the textures.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0], 0u);
    EXPECT_EQ(runs[3], keyed);
}

TEST_F(gfxDrawListHwTest, SortCompareHw) {
    // Elements of one array have a defined address order, so the sign of the comparison is known
    // in advance.
    t3DTexture textures[3] = {};
    textures[2].alphaFormat = 1;
    // The triangles differ in nothing but the texture, so that alone decides the results below.
    auto tri = [](t3DTexture* t) { return t3DTriangle{0, 1, 2, 0, t}; };
    const t3DTriangle a = tri(&textures[0]), b = tri(&textures[1]), keyed = tri(&textures[2]);
    EXPECT_EQ(gfxDrawList_SortCompareHw(&a, &a), 0);
    EXPECT_LT(gfxDrawList_SortCompareHw(&a, &b), 0); // by address
    EXPECT_GT(gfxDrawList_SortCompareHw(&b, &a), 0);
    EXPECT_LT(gfxDrawList_SortCompareHw(&b, &keyed), 0); // alpha formats last
    EXPECT_GT(gfxDrawList_SortCompareHw(&keyed, &a), 0);
}

TEST_F(gfxDrawListHwTest, TheDrawListFlushGoesToTheDevice) {
    open();
    // This test goes through the public flush, which sorts before handing over to the device path.
    // The near square is queued first so that the sort has something to change.
    gfxRender_SetSortMethod(RENDER_SORT_DEPTH);
    ASSERT_NE(queue(square(3.0f), solid, 1, GEOMETRY_SOLID), nullptr);
    ASSERT_NE(queue(square(9.0f), solid, 2, GEOMETRY_SOLID), nullptr);
    // Set by hand, since flush() is not used here.
    firstBatch = device.batches.size();
    gfxDrawList_Flush();
    // Unlike the hardware path called alone, the public flush empties the list itself.
    EXPECT_EQ(gfxDrawList_GetNumQueued(), 0u);
    drawn = device.triangles(firstBatch);
    ASSERT_EQ(drawn.size(), 4u);
    // Sorted far to near before the path draws them.
    EXPECT_EQ(rgb(drawn[0].v[0].color), 0x6464C8u);
    // Triangles 0 and 1 are the far square in the colour of index 8, and 2 and 3 the near one in
    // that of index 7. Full light leaves both palette colours unchanged.
    EXPECT_EQ(rgb(drawn[2].v[0].color), 0xC86432u);
}

} // namespace
