// Sprites, a particle cloud and a beam drawn end to end: the drawers queue
// into the draw list, which hands the polygons to the real rasterizers
// registered by their library. Pictures pinned by CRC after review, written
// as PNG when they change.
#include "Render/gfxParticle.h"
#include "Render/gfxPolyline.h"
#include "Render/gfxSprite.h"
#include "Render/gfxThing.h"
#include "SampleScene.h"
#include "dgSample.h"

namespace {

class gfxDrawListSceneTest : public SampleSceneTest {
protected:
    void SetUp() override {
        SampleSceneTest::SetUp();
        addSampleMaterials({"flare.mat", "beam.mat"});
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
    }
    void TearDown() override {
        gfxDrawList_Reset();
        gfxSprite_FreeEntry(&sprite);
        gfxPolyline_FreeEntry(&beam);
        gfxParticle_FreeEntry(&cloud);
        SampleSceneTest::TearDown();
    }

    // Two flares (one partly behind the cloud), the cloud turned and a beam
    // across it, at 320 x 200 in 8-bit colour with ambient light 0.5.
    void drawScene(TestCanvas& canvas) {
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
    }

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
        {"scene-span-textured", GEOMETRY_TEXTURE, 3718728911u},
        {"scene-span-solid", GEOMETRY_SOLID, 227460090u},
    };
    for (const Case& c : cases) {
        TestCanvas canvas(320, 200, 8);
        gfxRender_SetDrawPath(RENDER_DRAWPATH_SPANBUFFER);
        gfxRender_SetZMode(RENDER_ZMODE_WRITE);
        gfxRender_SetMaxGeometryMode(c.maxGeometry);
        drawScene(canvas);
        EXPECT_EQ(picture(canvas, c.name, c.crc), c.crc)
            << c.name << " written to " << testPictureDir();
    }
}

} // namespace
