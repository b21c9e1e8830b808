// The game view on the OpenGL 3-D device in 16-bit colour with the HUD over
// the sample level: the panels, their numbers and the message line land in
// the frame the device read back, in the mode's 5-6-5 pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Engine/veskCamera.h"
#include "GLTest.h"
#include "General/stdColor.h"
#include "Main/vxDevConsole.h"
#include "Main/vxGame.h"
#include "Main/vxHud.h"
#include "Main/vxMain.h"
#include "Platform/stdSound.h"
#include "Raster/rastEntries.h"
#include "Render/gfxDrawList.h"
#include "SampleLevel.h"
#include "TestPng.h"

namespace {

class vxHudGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The game view opens the display and the device itself.
        testGL_CloseDisplay();
        ASSERT_TRUE(stdBackEnds_Startup());
        ASSERT_TRUE(sampleLevel_Write(tempDir()));
        stdSound_UseLoopback(22050);
        oldDir_ = std::filesystem::current_path();
        std::filesystem::current_path(tempDir());
        gfxDrawList_SetRasterEntries(rastEntries_Get());
        gfxRender_Startup(hs);
        vxMain_options = tMainOptions{};
        vxMain_ResetPlayerOptions();
        vxMain_playerOptions.crosshair = 1;
        ASSERT_EQ(vxGame_Startup(), 1);
        player = sampleLevel_Open(hs);
        ASSERT_NE(player, nullptr) << testSinks().error;
        vxDevConsole_Startup();
    }
    void TearDown() override {
        if (!oldDir_.empty()) {
            vxGame_CloseDisplay();
            vxDevConsole_Shutdown();
            sampleLevel_Close();
            vxGame_Shutdown();
            gfxDrawList_Reset();
            gfxRender_Shutdown();
            gfxDrawList_SetRasterEntries(nullptr);
            std::filesystem::current_path(oldDir_);
        }
        stdSound_UseLoopback(0);
        GLTest::TearDown();
    }
    tThing* player = nullptr;

private:
    std::filesystem::path oldDir_;
};

TEST_F(vxHudGLTest, TheHudIsDrawnOverTheDevicesFrame) {
    const tDisplayDeviceDesc fullscreen = {STDDISPLAY_DEVICE_FULLSCREEN, 0, 1, 1, 1};
    ASSERT_EQ(vxGame_SelectDisplay(&fullscreen, 640, 480, 16), 16);
    vxGame_displaySettings.b3DAccel = 1;
    vxGame_displaySettings.device3D = 0;
    vxGame_displaySettings.viewSize = 5;
    const uint8_t* palette = veskWorld_pCurWorld->colormaps[0].palette;
    ASSERT_EQ(vxGame_OpenDisplay(palette), 1);
    ASSERT_EQ(vxGame_Is3D(), 1);
    player->typeInfo.actor.health = player->typeInfo.actor.maxHealth = 100;
    vxDevConsole_AddMessage(u"SCREENSHOT TAKEN");
    vxGame_DrawScene();
    const tVBuffer* b = vxGame_GetDrawBuffer();
    ASSERT_EQ(b->format.colorFormat.bpp, 16);
    auto at = [&](int x, int y) {
        uint16_t v;
        memcpy(&v, b->pixels + (size_t)y * b->format.strideBytes + x * 2, 2);
        return v;
    };
    const tColorFormat& f = b->format.colorFormat;
    // The left panel's plate (grey 70) and its health bar (red), the right
    // panel's ammunition window (grey 18), all at their places.
    EXPECT_EQ(at(70, 479), stdColor_EncodeRGB(70, palette, &f));
    EXPECT_EQ(at(40, 480 - 60 + 14), stdColor_EncodeRGB(1, palette, &f));
    EXPECT_EQ(at(640 - 132 + 12, 480 - 60 + 18), stdColor_EncodeRGB(18, palette, &f));
    // The message line's letters are white at the top.
    int white = 0;
    for (int y = 4; y < 12; ++y)
        for (int x = 280; x < 360; ++x) white += at(x, y) == 0xFFFF;
    EXPECT_GT(white, 20);
    if (getenv("ORVANE_SAVE_PICTURES"))
        testWritePng565(testPictureDir() + "/vxHudGL.png",
                        reinterpret_cast<const uint16_t*>(b->pixels), 640, 480,
                        b->format.strideBytes / 2);
}

} // namespace
