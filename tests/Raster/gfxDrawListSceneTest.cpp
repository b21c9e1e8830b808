// Sprites, a particle cloud and a beam drawn end to end: the drawers queue
// into the draw list, which hands the polygons to the real rasterizers
// registered by their library. Pictures pinned by CRC after review, written
// as PNG when they change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Raster/rastEntries.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxParticle.h"
#include "Render/gfxPolyline.h"
#include "Render/gfxRender.h"
#include "Render/gfxSprite.h"
#include "Render/gfxThing.h"
#include "TestCanvas.h"
#include "TestHost.h"
#include "TestMaterials.h"
#include "TestPng.h"
#include "dgSample.h"

namespace {

class gfxDrawListSceneTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        saved = gfxRender_options;
        gfxDrawList_SetRasterEntries(rastEntries_Get());
        gfxRender_Close();
        gfxRender_Open(0);
        materials = std::make_unique<TestMaterials>(tempDir());
        for (const dg::SampleFile& f : dg::sampleMaterials()) {
            std::string name = f.path.substr(f.path.rfind('/') + 1);
            if (name == "flare.mat" || name == "beam.mat") {
                ASSERT_NE(materials->addBytes(name, f.bytes), nullptr) << name;
            }
        }
        dg::SampleFile cmp = dg::sampleColormap();
        writeFile("sample.cmp", cmp.bytes);
        ASSERT_EQ(gfxColormap_Load(tempPath("sample.cmp").c_str(), &colormap), 1);
        gfxColormap_pPalColormap = nullptr;
        gfxColormap_SetCurrent(&colormap);
        writeFile("sample.par", dg::parText(dg::sampleCloud()));
        ASSERT_EQ(gfxParticle_Parse(tempPath("sample.par").c_str(), &cloud), 1);
        const tVector3 none = {0.0f, 0.0f, 0.0f};
        ASSERT_EQ(gfxSprite_Init(&sprite, "flare", 0, "flare.mat", 0.9f, 0.9f, GEOMETRY_TEXTURE,
                                 LIGHTING_NONE, TEXTURE_PERSPECT, 1.0f, &none),
                  1);
        ASSERT_EQ(gfxPolyline_Init(&beam, "beam", "beam.mat", "flare.mat", 1.6f, 0.06f, 0.04f,
                                   GEOMETRY_TEXTURE, LIGHTING_NONE, TEXTURE_AFFINE, 1.0f),
                  1);
        gfxRender_SetOptions(RENDER_OPT_MINLIGHT);
        gfxCamera_SetMipScale(1.0f);
    }
    void TearDown() override {
        gfxDrawList_Reset();
        gfxSprite_FreeEntry(&sprite);
        gfxPolyline_FreeEntry(&beam);
        gfxParticle_FreeEntry(&cloud);
        gfxColormap_pCurColormap = gfxColormap_pPalColormap = nullptr;
        gfxColormap_FreeEntry(&colormap);
        materials.reset();
        gfxRender_Close();
        gfxDrawList_SetRasterEntries(nullptr);
        gfxRender_options = saved;
        HostTest::TearDown();
    }

    static tMatrix34 placed(float x, float y, float z, float pitch, float yaw, float roll) {
        tMatrix34 m;
        const tVector3 angles = {pitch, yaw, roll}, pos = {x, y, z};
        gfxMatrix_BuildAnglesPos(&m, &angles, &pos);
        return m;
    }

    // Two flares (one partly behind the cloud), the cloud turned and a beam
    // across it, at 320 x 200 in 8-bit colour with ambient light 0.5. The
    // picture's CRC.
    uint32_t drawScene(TestCanvas& canvas, const std::string& name) {
        canvas.setView(90.0f, 1.0f / 64.0f);
        gfxCamera_SetViewMatrix(&gfxMatrix_identity);
        gfxCamera_SetAmbientLight(canvas.camera(), 0.5f);
        canvas.clear(24, 0);
        tRenderThing flares[2], sparks, blade;
        for (tRenderThing& t : flares) {
            gfxThing_Init(&t, nullptr);
            gfxThing_SetSprite(&t, &sprite);
        }
        flares[0].cel = 1;
        flares[1].cel = 3;
        gfxThing_Init(&sparks, nullptr);
        gfxThing_SetParticles(&sparks, &cloud);
        gfxThing_Init(&blade, nullptr);
        gfxThing_SetPolyline(&blade, &beam);
        const tMatrix34 at[4] = {placed(-0.7f, 2.2f, 0.25f, 0, 0, 0),
                                 placed(0.5f, 4.0f, 0.4f, 0, 0, 0),
                                 placed(0.1f, 3.0f, -0.1f, 25.0f, 40.0f, 0.0f),
                                 placed(0.8f, 2.4f, -0.8f, 40.0f, 35.0f, 0.0f)};
        gfxRender_BeginFrame();
        EXPECT_EQ(gfxThing_Draw(&flares[0], &at[0]), 1);
        EXPECT_EQ(gfxThing_Draw(&flares[1], &at[1]), 1);
        EXPECT_EQ(gfxThing_Draw(&sparks, &at[2]), 1);
        EXPECT_EQ(gfxThing_Draw(&blade, &at[3]), 1);
        gfxRender_EndFrame();
        EXPECT_TRUE(canvas.guardsIntact());
        std::vector<uint8_t> img = canvas.image8();
        uint32_t crc = testCrc32(img.data(), img.size());
        if (getenv("ORVANE_SAVE_PICTURES")) save(canvas, name);
        return crc;
    }
    void save(TestCanvas& canvas, const std::string& name) {
        std::vector<uint8_t> img = canvas.image8();
        testWritePng8(testPictureDir() + "/" + name + ".png", img.data(), canvas.width(),
                      canvas.height(), canvas.width(), colormap.palette, 2);
    }

    tRenderOptions saved;
    std::unique_ptr<TestMaterials> materials;
    tColormap colormap;
    tParticleCloud cloud;
    tSprite sprite = {};
    tPolyline beam = {};
};

TEST_F(gfxDrawListSceneTest, SpritesCloudAndBeamThroughTheSpanBuffer) {
    struct Case {
        const char* name;
        int32_t maxGeometry;
        uint32_t crc;
    } cases[] = {
        {"scene-span-textured", GEOMETRY_TEXTURE, 3779687105u},
        {"scene-span-solid", GEOMETRY_SOLID, 227460090u},
    };
    for (const Case& c : cases) {
        TestCanvas canvas(320, 200, 8);
        gfxRender_SetDrawPath(RENDER_DRAWPATH_SPANBUFFER);
        gfxRender_SetZMode(RENDER_ZMODE_WRITE);
        gfxRender_SetMaxGeometryMode(c.maxGeometry);
        uint32_t crc = drawScene(canvas, c.name);
        if (crc != c.crc) save(canvas, c.name);
        EXPECT_EQ(crc, c.crc) << c.name << " written to " << testPictureDir();
    }
}

} // namespace
