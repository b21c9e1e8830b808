// Levels seen through the engine's cameras: the engine started with the
// recording neighbours, the renderer opened for software drawing onto a
// guarded canvas that the cameras are given, and a recording rasterizer
// record, so that a test opens a level of boxes, draws frames through the
// draw entry and looks at what the scene driver listed and queued.
#pragma once

#include <memory>
#include <vector>

#include "Engine/veskCamera.h"
#include "Engine/veskRender.h"
#include "Engine/veskSky.h"
#include "RecordingRaster.h"
#include "Render/gfxColormap.h"
#include "Render/gfxRender.h"
#include "TestCanvas.h"
#include "ThingFixture.h"

namespace fake {

inline dg::VxlBox box(dg::VxlVec3 min, dg::VxlVec3 max) {
    return dg::VxlBox{min, max, kBricks, kPlates, kNoise};
}

// The level over the sample materials and colormap.
inline dg::VxlFile boxes(const std::vector<dg::VxlBox>& rooms,
                         const std::vector<dg::VxlDoor>& doors) {
    dg::VxlFile f;
    f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"}, {"grate.mat"}, {"dflt.mat"}};
    f.colormaps = {"sample.cmp"};
    return dg::vxlFromBoxes(f, rooms, doors);
}

// The viewer: a player thing at index 0 standing at `eye` in `sector`,
// turned by pitch and yaw; further things follow it.
inline dg::VxlFile withViewer(dg::VxlFile f, dg::VxlVec3 eye, int sector, float yaw,
                              float pitch = 0.0f, std::vector<dg::VxlThing> more = {}) {
    dg::VxlThing viewer = thingLine(0, "player", sector, "", eye);
    viewer.angles = {pitch, yaw, 0.0f};
    f.things = {viewer};
    for (dg::VxlThing& t : more) f.things.push_back(t);
    f.thingCapacity = 32;
    return f;
}

// n x n boxes of side 2 (height 2) with a doorway between every two
// neighbours, `margin` in from each side of the wall.
inline dg::VxlFile lattice(int n, float margin = 0.1f) {
    std::vector<dg::VxlBox> rooms;
    std::vector<dg::VxlDoor> doors;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            rooms.push_back(box({2.0f * x, 2.0f * y, 0}, {2.0f * x + 2, 2.0f * y + 2, 2}));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int i = y * n + x;
            if (x + 1 < n)
                doors.push_back({i, i + 1, 2.0f * y + margin, 2.0f * y + 2 - margin, 0.0f, 2.0f});
            if (y + 1 < n)
                doors.push_back({i, i + n, 2.0f * x + margin, 2.0f * x + 2 - margin, 0.0f, 2.0f});
        }
    return boxes(rooms, doors);
}

class SceneTest : public ThingTest {
protected:
    void SetUp() override {
        ThingTest::SetUp();
        saved_ = gfxRender_options;
        raster = std::make_unique<RecordingRaster>();
        gfxRender_Close();
        gfxRender_Open(0);
        canvas = std::make_unique<TestCanvas>(320, 200, 8);
        ASSERT_EQ(veskCamera_Startup(), 1);
        ASSERT_EQ(veskCamera_SetCanvas(canvas->canvas(), 1.0f), 1);
    }
    void TearDown() override {
        veskMain_CloseLevel();
        veskCamera_Shutdown();
        gfxDrawList_Reset();
        gfxRender_Close();
        gfxRender_options = saved_;
        gfxColormap_pCurColormap = gfxColormap_pPalColormap = nullptr;
        canvas.reset();
        raster.reset();
        ThingTest::TearDown();
    }

    // Opens the level as the game does, with thing 0 as the player and the
    // cameras' focus.
    tWorld* open(const dg::VxlFile& file) {
        writeLevel("scene.vxl", file);
        if (!veskMain_OpenLevel("scene.vxl")) return nullptr;
        tWorld* w = veskWorld_pCurWorld;
        viewer = &w->things[0];
        w->playerThing = w->cameraFocus = viewer;
        veskCamera_Open();
        return w;
    }

    // One drawn frame: what the rasterizers were handed.
    const std::vector<RecordedPoly>& frame() {
        raster->calls.clear();
        gfxRender_BeginFrame();
        veskMain_Draw();
        gfxRender_EndFrame();
        return raster->calls;
    }

    // The listed sectors by index, in walk order.
    static std::vector<uint32_t> visible() {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < veskRender_scene.numVisible; ++i)
            out.push_back(veskRender_scene.visible[i]->index);
        return out;
    }

    std::unique_ptr<RecordingRaster> raster;
    std::unique_ptr<TestCanvas> canvas;
    tThing* viewer = nullptr;

private:
    tRenderOptions saved_;
};

} // namespace fake
