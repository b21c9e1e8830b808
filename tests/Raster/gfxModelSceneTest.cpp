// The sample figure drawn end to end: posed by its walk, queued by model
// drawing into the draw list, filled by the real rasterizers. Pictures
// pinned by CRC after review, written as PNG when they change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Raster/rastEntries.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxKeyframe.h"
#include "Render/gfxLight.h"
#include "Render/gfxModel.h"
#include "Render/gfxPuppet.h"
#include "Render/gfxRender.h"
#include "Render/gfxThing.h"
#include "TestCanvas.h"
#include "TestHost.h"
#include "TestMaterials.h"
#include "TestPng.h"
#include "dgSample.h"

namespace {

class gfxModelSceneTest : public HostTest {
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
            if (name == "noise.mat" || name == "dflt.mat") {
                ASSERT_NE(materials->addBytes(name, f.bytes), nullptr) << name;
            }
        }
        dg::SampleFile cmp = dg::sampleColormap();
        writeFile("sample.cmp", cmp.bytes);
        ASSERT_EQ(gfxColormap_Load(tempPath("sample.cmp").c_str(), &colormap), 1);
        gfxColormap_pPalColormap = nullptr;
        gfxColormap_SetCurrent(&colormap);

        writeFile("figure.3do", dg::threeDoText(dg::sampleFigure()));
        figure = gfxModel_Load(tempPath("figure.3do").c_str());
        ASSERT_NE(figure, nullptr) << testSinks().error;
        writeFile("figure.key", dg::keyText(dg::sampleFigureWalk()));
        walk = gfxKeyframe_Load(tempPath("figure.key").c_str());
        ASSERT_NE(walk, nullptr) << testSinks().error;
        gfxRender_SetOptions(RENDER_OPT_BACKFACE | RENDER_OPT_MINLIGHT);
        gfxCamera_SetMipScale(1.0f);
    }
    void TearDown() override {
        gfxDrawList_Reset();
        gfxKeyframe_Free(walk);
        if (figure) {
            // The materials are the test's.
            gfxModel_FreeData(figure);
            stdPlatform_pHS->memFree(figure);
        }
        gfxColormap_pCurColormap = gfxColormap_pPalColormap = nullptr;
        gfxColormap_FreeEntry(&colormap);
        materials.reset();
        gfxRender_Close();
        gfxDrawList_SetRasterEntries(nullptr);
        gfxRender_options = saved;
        HostTest::TearDown();
    }

    // The figure walking to the left and a little towards the viewer, `frame`
    // frames into its walk, lit by one light above and in front of it and an
    // ambient of 0.3, at 320 x 200 in 8-bit colour. The picture's CRC.
    uint32_t drawFigure(TestCanvas& canvas, float frame, const std::string& name) {
        canvas.setView(70.0f, 1.0f / 64.0f);
        tMatrix34 eye;
        const tVector3 eyeAngles = {-8.0f, 0.0f, 0.0f}, eyeAt = {0.0f, 0.0f, 1.2f};
        gfxMatrix_BuildAnglesPos(&eye, &eyeAngles, &eyeAt);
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

        tMatrix34 at;
        const tVector3 angles = {0.0f, 120.0f, 0.0f}, pos = {0.0f, 2.6f, 0.0f};
        gfxMatrix_BuildAnglesPos(&at, &angles, &pos);
        gfxRender_BeginFrame();
        EXPECT_EQ(gfxThing_Draw(&thing, &at), 1);
        gfxRender_EndFrame();
        gfxCamera_ClearLights(canvas.camera());
        gfxThing_FreeEntry(&thing);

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
    tModel* figure = nullptr;
    tKeyframe* walk = nullptr;
};

TEST_F(gfxModelSceneTest, TheWalkingFigureThroughTheSpanBuffer) {
    struct Case {
        const char* name;
        float frame;
        uint32_t crc;
    } cases[] = {
        {"figure-walk-6", 6.0f, 2943857632u},
        {"figure-walk-20", 20.0f, 1496311560u},
    };
    for (const Case& c : cases) {
        TestCanvas canvas(320, 200, 8);
        gfxRender_SetDrawPath(RENDER_DRAWPATH_SPANBUFFER);
        gfxRender_SetZMode(RENDER_ZMODE_WRITE);
        uint32_t crc = drawFigure(canvas, c.frame, c.name);
        if (crc != c.crc) save(canvas, c.name);
        EXPECT_EQ(crc, c.crc) << c.name << " written to " << testPictureDir();
    }
}

} // namespace
