// The sample level drawn for real by the scene driver and the software
// rasterizers, as orvane-view draws it: a reviewed picture pinned by CRC.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "EngineFake.h"
#include "Raster/rastEntries.h"
#include "Render/gfxDrawList.h"
#include "SampleLevel.h"
#include "TestCanvas.h"
#include "TestPng.h"

namespace {

// The player start in 8-bit colour at 640 x 480, from the eye 1.75 over the
// floor: the hall with its spark cloud, its lamp and the crate in its baked
// light; in the corridor the door's leaf, the switch at the eye on the left
// wall and a medkit beyond, and the court through the gap. When the level changes, look at the PNG
// the test writes and pin its CRC here.
constexpr uint32_t kStartCrc = 0x6E0BB68B;

class veskRenderSampleTest : public fake::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        saved_ = gfxRender_options;
        gfxDrawList_SetRasterEntries(rastEntries_Get());
        player = sampleLevel_Open(hs);
        ASSERT_NE(player, nullptr) << testSinks().error;
        canvas = std::make_unique<TestCanvas>(640, 480, 8);
        ASSERT_EQ(veskCamera_SetCanvas(canvas->canvas(), 1.0f), 1);
        sampleLevel_OpenRenderer(false);
    }
    void TearDown() override {
        sampleLevel_Close();
        gfxDrawList_Reset();
        gfxRender_Close();
        gfxDrawList_SetRasterEntries(nullptr);
        gfxRender_options = saved_;
        gfxColormap_pCurColormap = gfxColormap_pPalColormap = nullptr;
        canvas.reset();
        EngineTest::TearDown();
    }

    std::unique_ptr<TestCanvas> canvas;
    tThing* player = nullptr;

private:
    tRenderOptions saved_;
};

TEST_F(veskRenderSampleTest, ThePlayerStartIsPinned) {
    // The view stands where the level puts the player.
    EXPECT_EQ(player->pos.x, kSampleViews[0].pos.x);
    EXPECT_EQ(player->pos.y, kSampleViews[0].pos.y);
    canvas->clear(0, 0);
    sampleLevel_Frame();
    EXPECT_TRUE(canvas->guardsIntact());
    // The hall, the corridor, the court through its doorway, the ramp and
    // the landing beyond, and the exit bay along the hall's south side.
    EXPECT_EQ(veskRender_scene.numVisible, 6u);
    std::vector<uint8_t> img = canvas->image8();
    const uint32_t crc = testCrc32(img.data(), img.size());
    if (crc != kStartCrc || getenv("ORVANE_SAVE_PICTURES"))
        testWritePng8(testPictureDir() + "/veskRenderSampleStart.png", img.data(), 640, 480, 640,
                      veskWorld_pCurWorld->colormaps[0].palette);
    EXPECT_EQ(crc, kStartCrc) << std::hex << crc;
    // The whole screen is drawn.
    EXPECT_GT(sampleLevel_Coverage(img.data(), 640, 480, 640, 8, 0), 99.0);
}

} // namespace
