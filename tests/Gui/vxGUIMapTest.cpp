// The map screen with the toolkit's clock in the test's hand: held buttons
// repeat every 50 ms up to their limits, the spin turns 100 degrees a
// second while nothing is held, Reset, and the pictures of the screen
// without a level (a black canvas) and over the sample level.
#include <cmath>

#include "Gui/vxGUIMap.h"
#include "Render/gfxRender.h"
#include "SampleLevel.h"
#include "ScreenFixture.h"

namespace {

class vxGUIMapTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        gfxRender_Startup(hs);
        ASSERT_EQ(vxGUIMap_Startup(), 1);
        openDisplay();
    }
    void TearDown() override {
        vxGUI_CloseDisplay();
        vxGUIMap_Shutdown();
        ScreenTest::TearDown();
    }

    static const tGUIMapView& view() { return *vxGUIMap_GetView(); }
    // Holds the element (null: none) for `ms`, the loop's idle passing
    // every 10 ms from now on; the clock then stands a pass later.
    static void hold(tGUIMenu* menu, int id, int ms) {
        menu->pressed = id ? vxGUIRender_FindElement(menu, id) : nullptr;
        for (int t = 0; t <= ms; t += 10) {
            vxGUIMap_Idle(menu);
            guitest::g_clock += 10;
        }
        menu->pressed = nullptr;
    }
    static void reset(tGUIMenu* menu) {
        vxGUIMap_ClickReset(vxGUIRender_FindElement(menu, VXGUIMAP_RESET), menu, 0, 0, 0);
        guitest::g_clock += 1000; // every timer due again
    }
    // The canvas's pixels that are not black.
    static int litPixels() {
        tVBuffer* b = vxGUIRender_GetDrawBuffer();
        int n = 0;
        for (int y = VXGUIMAP_Y; y < VXGUIMAP_Y + VXGUIMAP_HEIGHT; ++y)
            for (int x = VXGUIMAP_X; x < VXGUIMAP_X + VXGUIMAP_WIDTH; ++x)
                n += b->pixels[(size_t)y * b->format.strideBytes + x] != 0;
        return n;
    }
};

TEST_F(vxGUIMapTest, HeldButtonsStepEvery50MsUpToTheirLimits) {
    struct Case {
        int id, ms;
        float distance, x, z, pitch, yaw;
    };
    // The camera starts 2 behind the player and 0.3 above it.
    const Case cases[] = {
        {VXGUIMAP_ZOOM_IN, 3000, 0.3f, 0, 0.3f, 0, 0},  // 17 steps, then no nearer
        {VXGUIMAP_ZOOM_OUT, 6000, 10, 0, 0.3f, 0, 0},   // 80 steps, then no further
        {VXGUIMAP_TILT_UP, 2000, 2, 0, 0.3f, -90, 0},   // 18 steps
        {VXGUIMAP_TILT_DOWN, 2000, 2, 0, 0.3f, 90, 0},  //
        {VXGUIMAP_TURN_LEFT, 200, 2, 0, 0.3f, 0, 25},   // at 0, 50, 100, 150, 200 ms
        {VXGUIMAP_TURN_RIGHT, 240, 2, 0, 0.3f, 0, -25}, // 240: not yet the sixth
        {VXGUIMAP_MOVE_LEFT, 100, 2, 0.3f, 0.3f, 0, 0},
        {VXGUIMAP_MOVE_RIGHT, 100, 2, -0.3f, 0.3f, 0, 0},
        {VXGUIMAP_MOVE_UP, 100, 2, 0, 0.0f, 0, 0},
        {VXGUIMAP_MOVE_DOWN, 100, 2, 0, 0.6f, 0, 0},
    };
    answer([&cases](tGUIMenu* menu) {
        EXPECT_EQ(view().open, 1);
        for (const Case& c : cases) {
            reset(menu);
            hold(menu, c.id, c.ms);
            const tVector3& at = view().cameraOffset.pos;
            EXPECT_NEAR(-at.y, c.distance, 1e-4) << c.id;
            EXPECT_NEAR(at.x, c.x, 1e-4) << c.id;
            EXPECT_NEAR(at.z, c.z, 1e-4) << c.id;
            EXPECT_EQ(view().userAngles.x, c.pitch) << c.id;
            EXPECT_EQ(view().userAngles.y, c.yaw) << c.id;
        }
        // A released button does nothing more.
        reset(menu);
        hold(menu, 0, 500);
        EXPECT_EQ(view().userAngles.y, 0.0f);
        return 1;
    });
    EXPECT_EQ(vxGUIMap_Show(), 1);
    EXPECT_EQ(view().open, 0);
    EXPECT_EQ(vxGUIMap_GetBuffer(), nullptr);
}

TEST_F(vxGUIMapTest, TheSpinTurnsAHundredDegreesASecondWhileNothingIsHeld) {
    answer([](tGUIMenu* menu) {
        tGUIElement* spin = vxGUIRender_FindElement(menu, VXGUIMAP_SPIN);
        vxGUIMap_ClickAutoRotate(spin, menu, 0, 0, 0);
        hold(menu, 0, 990);
        EXPECT_EQ(view().autoAngles.y, 100.0f);
        // Holding any element, the spin's own button too, stops it.
        hold(menu, VXGUIMAP_SPIN, 500);
        hold(menu, 1, 500);
        EXPECT_EQ(view().autoAngles.y, 100.0f);
        hold(menu, 0, 90);
        EXPECT_EQ(view().autoAngles.y, 110.0f);
        // Reset puts every angle back; the spin goes on.
        reset(menu);
        EXPECT_EQ(view().autoAngles.y, 0.0f);
        hold(menu, 0, 40);
        EXPECT_EQ(view().autoAngles.y, 5.0f);
        vxGUIMap_ClickAutoRotate(spin, menu, 0, 0, 0);
        hold(menu, 0, 500);
        EXPECT_EQ(view().autoAngles.y, 5.0f);
        EXPECT_EQ(view().userAngles.y, 0.0f);
        EXPECT_NEAR(view().cameraOffset.pos.y, -2.0f, 1e-6);
        return 1;
    });
    EXPECT_EQ(vxGUIMap_Show(), 1);
}

TEST_F(vxGUIMapTest, WithoutALevelTheCanvasStaysBlack) {
    answer([](tGUIMenu* menu) {
        hold(menu, VXGUIMAP_TURN_LEFT, 100);
        EXPECT_EQ(litPixels(), 0);
        screenCrc("map-empty", 0xcf8b7b31);
        return 1;
    });
    EXPECT_EQ(vxGUIMap_Show(), 1);
}

TEST_F(vxGUIMapTest, TheSampleLevelsMap) {
    ASSERT_TRUE(sampleLevel_Write(tempDir()));
    ASSERT_NE(sampleLevel_Open(hs), nullptr);
    // As if the player had looked round every room.
    tWorld* w = veskWorld_pCurWorld;
    for (uint32_t i = 0; i < w->numSectors; ++i) w->sectors[i].flags |= SECTOR_SIGHTED;
    answer([](tGUIMenu* menu) {
        EXPECT_GT(litPixels(), 500);
        screenCrc("map-level1", 0xbd24bec8);
        hold(menu, VXGUIMAP_TURN_LEFT, 400);
        hold(menu, VXGUIMAP_TILT_UP, 200);
        hold(menu, VXGUIMAP_ZOOM_OUT, 1000);
        screenCrc("map-level1-turned", 0xb3b66eaa);
        return 1;
    });
    EXPECT_EQ(vxGUIMap_Show(), 1);
    sampleLevel_Close();
}

} // namespace
