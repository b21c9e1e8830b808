// The renderer opened for software drawing onto a guarded 320 x 200 buffer,
// with a 90-degree camera at the origin looking along +y, the grey-ramp
// colormap current, test materials behind the material load hook and a
// recording rasterizer record: the stage of the draw list's and the
// drawers' tests. Every test starts from an empty list and default options.
#pragma once

#include <memory>

#include "RecordingRaster.h"
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxRender.h"
#include "TestCanvas.h"
#include "TestHost.h"
#include "TestMaterials.h"

class RenderSceneTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        savedOptions = gfxRender_options;
        raster = std::make_unique<RecordingRaster>();
        materials = std::make_unique<TestMaterials>(tempDir());
        gfxRender_Close();
        gfxRender_Open(0);
        gfxRender_SetZMode(RENDER_ZMODE_NONE);
        gfxDrawList_Reset();
        gfxDrawList_ResetCounters();
        ASSERT_EQ(gfxColormap_BuildDefault(&colormap), 1);
        gfxColormap_pPalColormap = nullptr;
        gfxColormap_SetCurrent(&colormap);
        gfxCanvas_Init(&canvas, 0, buffer->vbuffer(), nullptr, 0, 0, 0, 0, 6);
        camera = gfxCamera_New(90.0f, 0, 1.0f / 64.0f, 64.0f, 1.0f);
        ASSERT_NE(camera, nullptr);
        gfxCamera_SetCanvas(camera, &canvas);
        gfxCamera_SetCurrent(camera);
        gfxCamera_SetViewMatrix(&gfxMatrix_identity);
    }
    void TearDown() override {
        gfxDrawList_Reset();
        gfxCamera_Free(camera);
        gfxColormap_pCurColormap = gfxColormap_pPalColormap = nullptr;
        gfxColormap_FreeEntry(&colormap);
        gfxRender_Close();
        gfxRender_options = savedOptions;
        materials.reset();
        raster.reset();
        HostTest::TearDown();
    }

    // A placement at the position, unturned.
    static tMatrix34 at(float x, float y, float z) {
        tMatrix34 m = gfxMatrix_identity;
        m.pos = {x, y, z};
        return m;
    }

    tRenderOptions savedOptions;
    std::unique_ptr<RecordingRaster> raster;
    std::unique_ptr<TestMaterials> materials;
    // The colour buffer and, for the tests that want one, a depth buffer of the
    // same size (the canvas starts without it).
    std::unique_ptr<TestCanvas> buffer = std::make_unique<TestCanvas>(320, 200, 8, 6);
    tCanvas canvas;
    tColormap colormap;
    tCamera* camera = nullptr;
};
