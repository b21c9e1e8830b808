// The sample level's ambience and alarm on the engine's tick: music, the
// court's hum, the sliding sky and conveyor, the hall's flickering light,
// and the alarm the trap sets off, undone three seconds later.
#include "CogLevel.h"
#include "Engine/veskAnimate.h"
#include "Engine/veskCDMusic.h"
#include "Engine/veskSector.h"
#include "Engine/veskSound.h"
#include "Engine/veskSurface.h"
#include "General/stdPalEffects.h"
#include "Platform/stdCDAudio.h"
#include "dgWav.h"

namespace {

class veskCogAmbienceTest : public CogLevelTest {
protected:
    void SetUp() override {
        CogLevelTest::SetUp();
        veskCDMusic_state = {0, 0.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0};
        for (int t = 2; t <= 3; ++t) {
            dg::WavSpec spec;
            spec.samples = dg::wavConstant16(2, 22050, (int16_t)(t * 1000));
            ASSERT_EQ(
                dg::writeFile(tempPath("music/track0" + std::to_string(t) + ".wav"), dg::wav(spec)),
                1);
        }
        startScripts();
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
        ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1) << testSinks().error;
        w = veskWorld_pCurWorld;
        stdPalEffects_FreeAll();
        veskMain_BeginPlay();
    }
    void ticks(int n) {
        for (int k = 0; k < n; ++k) tick();
    }

    tWorld* w = nullptr;
};

enum { kHall = 0, kCourt = 2, kRamp = 4 };

TEST_F(veskCogAmbienceTest, PlaysFromTheStart) {
    const int conveyor = dg::sampleConveyorSurface(dg::sampleLevel1());
    ASSERT_GE(conveyor, 0);
    const tVector2 sky = w->ceilingSkyOffset;
    const tVector2 belt = w->surfaces[conveyor].face.texOffset;
    EXPECT_EQ(stdCDAudio_GetTrack(), 2);
    EXPECT_EQ(veskCDMusic_state.firstTrack, 2u);
    EXPECT_EQ(veskCDMusic_state.lastTrack, 3u);
    EXPECT_EQ(veskCDMusic_state.scriptVolume, 0.8f);
    ASSERT_NE(w->sectors[kCourt].ambientSound, nullptr);
    EXPECT_STREQ(w->sectors[kCourt].ambientSound->name, "hum.wav");
    std::vector<float> lights;
    for (int k = 0; k < 10; ++k) {
        ticks(10);
        lights.push_back(w->sectors[kHall].ambientLight);
        // The sky, the conveyor and the light ramp each hold a slot.
        EXPECT_GE(veskAnimate_CountUsed(), 3);
    }
    EXPECT_NE(w->ceilingSkyOffset.x, sky.x);
    EXPECT_NE(w->ceilingSkyOffset.y, sky.y);
    ASSERT_NE(veskAnimate_FindSurfaceAnim(&w->surfaces[conveyor]), nullptr);
    EXPECT_NE(w->surfaces[conveyor].face.texOffset.x, belt.x);
    // The light moves within its range, never settling. The engine's ramp
    // moves a sector's ambient light.
    for (float l : lights) {
        EXPECT_GE(l, 0.1f);
        EXPECT_LE(l, 0.6f);
    }
    EXPECT_NE(lights.front(), lights.back());
    EXPECT_EQ(stdCDAudio_GetTrack(), 2);
    EXPECT_EQ(stdPalEffects_numSlots, 0);
}

TEST_F(veskCogAmbienceTest, TheTrapSetsOffTheAlarm) {
    tSector* ramp = &w->sectors[kRamp];
    const tVector3 tint = ramp->tint;
    veskCog_SendMessageToSector(ramp, &w->things[0], COGMSG_ENTERED);
    ASSERT_EQ(stdPalEffects_numSlots, 1);
    EXPECT_EQ(stdPalEffects_aSlots[0].effect.filterGreen, 0);
    EXPECT_EQ(ramp->tint.x, 1.0f);
    // Entering again while it sounds changes nothing.
    veskCog_SendMessageToSector(ramp, &w->things[0], COGMSG_ENTERED);
    EXPECT_EQ(stdPalEffects_numSlots, 1);
    ticks(145);
    EXPECT_EQ(stdPalEffects_numSlots, 1);
    ticks(10);
    EXPECT_EQ(stdPalEffects_numSlots, 0);
    EXPECT_EQ(ramp->tint.x, tint.x);
    EXPECT_EQ(ramp->tint.y, tint.y);
}

} // namespace
