// The sample figure drawn end to end: posed by its walk, queued by model
// drawing into the draw list, filled by the real rasterizers. Pictures
// pinned by CRC after review, written as PNG when they change.
#include "Render/gfxKeyframe.h"
#include "Render/gfxLight.h"
#include "Render/gfxModel.h"
#include "Render/gfxPuppet.h"
#include "Render/gfxThing.h"
#include "SampleScene.h"
#include "dgSample.h"

namespace {

class gfxModelSceneTest : public SampleSceneTest {
protected:
    void SetUp() override {
        SampleSceneTest::SetUp();
        addSampleMaterials({"noise.mat", "dflt.mat"});
        writeFile("figure.3do", dg::threeDoText(dg::sampleFigure()));
        figure = gfxModel_Load(tempPath("figure.3do").c_str());
        ASSERT_NE(figure, nullptr) << testSinks().error;
        writeFile("figure.key", dg::keyText(dg::sampleFigureWalk()));
        walk = gfxKeyframe_Load(tempPath("figure.key").c_str());
        ASSERT_NE(walk, nullptr) << testSinks().error;
        gfxRender_SetOptions(RENDER_OPT_BACKFACE | RENDER_OPT_MINLIGHT);
    }
    void TearDown() override {
        gfxDrawList_Reset();
        gfxKeyframe_Free(walk);
        if (figure) {
            // The materials are the test's.
            gfxModel_FreeData(figure);
            stdPlatform_pHS->memFree(figure);
        }
        SampleSceneTest::TearDown();
    }

    // The figure (1.9 tall, its feet 0.9 below its origin) walking to the
    // left and a little towards the viewer, `frame` frames into its walk,
    // seen whole from 2.8 away a little above its hips, lit by one light
    // above and in front of it and an ambient of 0.3, at 320 x 200 in 8-bit
    // colour.
    void drawFigure(TestCanvas& canvas, float frame) {
        canvas.setView(70.0f, 1.0f / 64.0f);
        const tMatrix34 eye = placed(0.0f, -0.23f, 0.47f, -8.0f, 0.0f, 0.0f);
        gfxCamera_SetViewMatrix(&eye);
        gfxCamera_SetAmbientLight(canvas.camera(), 0.3f);
        gfxCamera_SetAttenuation(canvas.camera(), 0.1f, 0.1f);
        tLight lamp;
        gfxLight_Init(&lamp);
        lamp.intensity = 0.9f;
        const tVector3 lampAt = {-1.0f, 1.0f, 2.5f};
        gfxCamera_AddLight(canvas.camera(), &lamp, &lampAt);
        canvas.clear(24, 0);

        tRenderThing thing;
        gfxThing_Init(&thing, nullptr);
        EXPECT_EQ(gfxThing_SetModel(&thing, figure), 1);
        tPuppet* puppet = gfxPuppet_New(&thing);
        int track = gfxPuppet_AddTrack(puppet, walk, 0, 2);
        gfxPuppet_PlayTrack(puppet, track);
        gfxPuppet_AdvanceTrack(puppet, track, frame);

        const tMatrix34 at = placed(0.0f, 2.6f, 0.0f, 0.0f, 120.0f, 0.0f);
        gfxRender_BeginFrame();
        EXPECT_EQ(gfxThing_Draw(&thing, &at), 1);
        gfxRender_EndFrame();
        gfxCamera_ClearLights(canvas.camera());
        gfxThing_FreeEntry(&thing);
    }

    tModel* figure = nullptr;
    tKeyframe* walk = nullptr;
};

TEST_F(gfxModelSceneTest, TheWalkingFigureThroughTheSpanBuffer) {
    struct Case {
        const char* name;
        float frame;
        uint32_t crc;
    } cases[] = {
        {"figure-walk-6", 6.0f, 3152116848u},
        {"figure-walk-20", 20.0f, 3672606814u},
    };
    for (const Case& c : cases) {
        TestCanvas canvas(320, 200, 8);
        gfxRender_SetDrawPath(RENDER_DRAWPATH_SPANBUFFER);
        gfxRender_SetZMode(RENDER_ZMODE_WRITE);
        drawFigure(canvas, c.frame);
        EXPECT_EQ(picture(canvas, c.name, c.crc), c.crc)
            << c.name << " written to " << testPictureDir();
    }
}

} // namespace
