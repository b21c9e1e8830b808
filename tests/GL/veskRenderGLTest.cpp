// The sample level drawn by the scene driver on the OpenGL 3-D device, as
// orvane-view -gl draws it, against the same views drawn in software: the
// two paths list the same sectors, cover the screen alike and light it
// alike, and the device shows the hall's coloured light in colour.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "Engine/veskActor.h"
#include "GLTest.h"
#include "General/stdColor.h"
#include "Platform/stdSound.h"
#include "Raster/rastEntries.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxDrawList.h"
#include "SampleLevel.h"
#include "TestCanvas.h"
#include "TestPng.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

class veskRenderGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        saved_ = gfxRender_options;
        ASSERT_TRUE(sampleLevel_Write(tempDir()));
        stdSound_UseLoopback(22050);
        oldDir_ = std::filesystem::current_path();
        std::filesystem::current_path(tempDir());
        gfxDrawList_SetRasterEntries(rastEntries_Get());
        gfxRender_Startup(hs);
        player = sampleLevel_Open(hs);
        ASSERT_NE(player, nullptr) << testSinks().error;
    }
    void TearDown() override {
        if (!oldDir_.empty()) {
            sampleLevel_Close(); // its materials leave the device
            gfxDrawList_Reset();
            gfxRender_Close();
            gfxRender_Shutdown();
            gfxDrawList_SetRasterEntries(nullptr);
            gfxRender_options = saved_;
            gfxColormap_pCurColormap = gfxColormap_pPalColormap = nullptr;
            std::filesystem::current_path(oldDir_);
        }
        stdSound_UseLoopback(0);
        GLTest::TearDown();
    }

    struct Drawn {
        double covered; // percent of the screen
        uint32_t sectors;
        std::vector<uint8_t> rgb; // three bytes a pixel

        double brightness() const {
            double sum = 0;
            for (uint8_t c : rgb) sum += c;
            return sum / (double)rgb.size();
        }
        // The mean of red less blue over the rows y0 .. y1 - 1: above 0 a
        // warm tint, below a cool one.
        double warmth(int y0, int y1) const {
            double sum = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const uint8_t* p = &rgb[((size_t)y * kWidth + x) * 3];
                    sum += (double)p[0] - (double)p[2];
                }
            return sum / ((double)(y1 - y0) * kWidth);
        }
    };
    // In software into an 8-bit canvas cleared to index 0.
    Drawn drawSoftware(const std::string& picture) {
        TestCanvas canvas(kWidth, kHeight, 8);
        veskCamera_ReleaseCanvas();
        EXPECT_EQ(veskCamera_SetCanvas(canvas.canvas(), 1.0f), 1);
        sampleLevel_OpenRenderer(false);
        canvas.clear(0, 0);
        sampleLevel_Frame();
        EXPECT_TRUE(canvas.guardsIntact());
        const std::vector<uint8_t> img = canvas.image8();
        Drawn d = {sampleLevel_Coverage(img.data(), kWidth, kHeight, kWidth, 8, 0),
                   veskRender_scene.numVisible,
                   {}};
        const uint8_t* palette = veskWorld_pCurWorld->colormaps[0].palette;
        for (uint8_t index : img)
            d.rgb.insert(d.rgb.end(), palette + index * 3, palette + index * 3 + 3);
        if (getenv("ORVANE_SAVE_PICTURES"))
            testWritePng8(testPictureDir() + "/" + picture, img.data(), kWidth, kHeight, kWidth,
                          veskWorld_pCurWorld->colormaps[0].palette);
        veskCamera_ReleaseCanvas();
        return d;
    }
    // On the device into the 16-bit back buffer cleared to index 0's colour.
    Drawn drawDevice(const std::string& picture) {
        sampleLevel_OpenRenderer(true);
        tVBuffer* back = stdDisplay_GetBackBuffer();
        const uint32_t clear = stdColor_EncodeRGB(0, veskWorld_pCurWorld->colormaps[0].palette,
                                                  &back->format.colorFormat);
        tCanvas canvas;
        gfxCanvas_Init(&canvas, CANVAS_FLAG_ZBUFFER, back, nullptr, 0, 0, 0, 0, 6);
        veskCamera_ReleaseCanvas();
        EXPECT_EQ(veskCamera_SetCanvas(&canvas, 1.0f), 1);
        stdDisplay_FillVBuffer(back, clear, nullptr);
        sampleLevel_Frame();
        Drawn d = {sampleLevel_Coverage(back->pixels, kWidth, kHeight, back->format.strideBytes, 16,
                                        clear),
                   veskRender_scene.numVisible,
                   {}};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint16_t v;
                memcpy(&v, back->pixels + (size_t)y * back->format.strideBytes + x * 2, 2);
                // Each channel's top bits repeated into those it lacks.
                const int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
                d.rgb.insert(d.rgb.end(), {(uint8_t)(r << 3 | r >> 2), (uint8_t)(g << 2 | g >> 4),
                                           (uint8_t)(b << 3 | b >> 2)});
            }
        if (getenv("ORVANE_SAVE_PICTURES"))
            testWritePng565(testPictureDir() + "/" + picture,
                            reinterpret_cast<const uint16_t*>(back->pixels), kWidth, kHeight,
                            back->format.strideBytes / 2);
        veskCamera_ReleaseCanvas();
        return d;
    }

    tThing* player = nullptr;

private:
    tRenderOptions saved_;
    std::filesystem::path oldDir_;
};

TEST_F(veskRenderGLTest, TheDeviceCoversTheViewsAsSoftwareDoes) {
    const tVector3 levelStart = player->pos;
    for (SampleView view : kSampleViews) {
        // The start seen as the level puts the player: standing, its eye
        // 1.75 over the floor, its head bowed 45 degrees to take in the
        // floor at its feet with the east wall at the top.
        const bool start = view.name == std::string("start");
        if (start) view.pos = levelStart;
        ASSERT_EQ(sampleLevel_Place(player, view), 1) << view.name;
        const tVector3 head = {start ? -45.0f : 0.0f, 0.0f, 0.0f};
        veskActor_SetHeadAngles(player, &head);
        const std::string name = std::string("veskRenderGL-") + view.name;
        const Drawn sw = drawSoftware(name + "-software.png");
        const Drawn gl = drawDevice(name + ".png");
        EXPECT_EQ(gl.sectors, sw.sectors) << view.name;
        EXPECT_GT(sw.covered, 50.0) << view.name;
        EXPECT_NEAR(gl.covered, sw.covered, 2.0) << view.name;
        EXPECT_NEAR(gl.brightness(), sw.brightness(), 0.08 * sw.brightness()) << view.name;
        if (start) {
            // The hall's light is warm at its east wall, ahead at the top of
            // the screen, and cool on the floor at the player's feet. The
            // software picture lights by one level, in greys.
            EXPECT_GT(gl.warmth(0, 60), 20.0);
            EXPECT_LT(gl.warmth(420, 480), -10.0);
            EXPECT_NEAR(sw.warmth(420, 480), 0.0, 1.0);
        }
    }
}

} // namespace
