#include "Engine/veskCDMusic.h"

#include <cmath>

#include "../Platform/SoundTestSupport.h"
#include "Engine/veskTime.h"
#include "EngineFake.h"
#include "Platform/stdCDAudio.h"
#include "dgWav.h"

namespace {

uint32_t g_idle;

// Track files 2..10 ("music\trackNN.wav"), a tenth of a second each at the
// level N × 1000, so that what is heard names the track; the engine started
// over them, with a control layer whose idle time the test sets.
class veskCDMusicTest : public fake::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        veskCDMusic_state = {0, 0.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0};
        veskTime_gameSecs = 0.0f;
        g_idle = 0;
    }
    void writeTracks() {
        for (int t = 2; t <= 10; ++t) {
            dg::WavSpec spec;
            spec.samples = dg::wavConstant16(1, kTestRate / 10, (int16_t)(t * 1000));
            char name[32];
            snprintf(name, sizeof name, "music/track%02d.wav", t);
            ASSERT_EQ(dg::writeFile(tempPath(name), dg::wav(spec)), 1);
        }
    }
    void startEngine() {
        tEngineServices s = fake::services(true);
        s.players.controlIdleMs = [] { return g_idle; };
        veskMain_SetServices(&s);
        ASSERT_EQ(veskMain_Startup(hs), 1);
    }
    // The tracks heard over the time at the volume, in order, each once; a
    // level that is no track's at that volume is -1.
    static std::vector<int> heard(double seconds, double volume = 1.0) {
        std::vector<int> tracks;
        const uint32_t kBlock = kTestRate / 50;
        for (double done = 0; done < seconds; done += 0.02) {
            stdCDAudio_Service();
            std::vector<float> out = renderFrames(kBlock);
            const double rms = channelRms(out, 0, kBlock / 4, kBlock * 3 / 4);
            if (rms < 1e-4) continue;
            const double n = rms * 32768.0 / 1000.0 / volume;
            int t = (int)std::lround(n);
            if (std::fabs(n - t) > 0.01 || t < 2 || t > 10) t = -1;
            if (tracks.empty() || tracks.back() != t) tracks.push_back(t);
        }
        return tracks;
    }
};

TEST_F(veskCDMusicTest, APlayRequestClampsItsRange) {
    writeTracks();
    startEngine();
    ASSERT_EQ(veskCDMusic_state.open, 1);
    struct Case {
        uint32_t first, last, start;
        std::vector<int> tracks;
        uint32_t storedLast;
    } cases[] = {
        {5, 3, 9, {5}, 5},                            // last raised to 5, start held to 5
        {2, 10, 1, {2, 3, 4, 5, 6, 7, 8, 9, 10}, 10}, // start raised to 2
        {3, 10, 6, {6, 7, 8, 9, 10}, 10},
        {7, 7, 7, {7}, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(veskCDMusic_Play(c.first, c.last, c.start, 0), 1);
        EXPECT_EQ(veskCDMusic_state.playing, 1);
        EXPECT_EQ(veskCDMusic_state.firstTrack, c.first);
        EXPECT_EQ(veskCDMusic_state.lastTrack, c.storedLast);
        EXPECT_EQ(heard(1.2), c.tracks) << c.first << " " << c.last << " " << c.start;
        EXPECT_EQ(stdCDAudio_IsPlaying(), 0);
    }
    // A range the drive cannot play leaves playing clear.
    EXPECT_EQ(veskCDMusic_Play(40, 50, 40, 1), 0);
    EXPECT_EQ(veskCDMusic_state.playing, 0);
    // The level closing stops the music; the range stays.
    ASSERT_EQ(veskCDMusic_Play(2, 10, 2, 1), 1);
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1);
    veskMain_CloseLevel();
    EXPECT_EQ(veskCDMusic_state.playing, 0);
    EXPECT_EQ(stdCDAudio_IsPlaying(), 0);
    EXPECT_EQ(veskCDMusic_state.lastTrack, 10u);
}

TEST_F(veskCDMusicTest, ARepeatingRangeComesBackAfterFiveSecondsAndTwoIdle) {
    writeTracks();
    startEngine();
    veskTime_gameSecs = 10.0f;
    ASSERT_EQ(veskCDMusic_Play(8, 10, 9, 1), 1);
    EXPECT_FLOAT_EQ(veskCDMusic_state.nextCheck, 15.0f);
    EXPECT_EQ(heard(0.5), (std::vector<int>{9, 10}));

    // The drive has stopped; the range waits for the check time and for
    // the controls to rest two seconds.
    g_idle = 2500;
    veskTime_gameSecs = 14.9f;
    veskCDMusic_Update(0);
    EXPECT_EQ(stdCDAudio_IsPlaying(), 0);
    g_idle = 1999;
    veskTime_gameSecs = 15.0f;
    veskCDMusic_Update(0);
    EXPECT_EQ(stdCDAudio_IsPlaying(), 0);
    g_idle = 2000;
    veskCDMusic_Update(0);
    EXPECT_FLOAT_EQ(veskCDMusic_state.nextCheck, 20.0f);
    EXPECT_EQ(heard(0.5), (std::vector<int>{8, 9, 10}));

    // Again and again, from the engine's tick.
    veskTime_gameSecs = 20.0f;
    veskCDMusic_Update(0);
    EXPECT_EQ(heard(0.5), (std::vector<int>{8, 9, 10}));

    // While the player keeps pressing keys only a forced update restarts
    // it, at once.
    g_idle = 0;
    veskTime_gameSecs = 30.0f;
    veskCDMusic_Update(0);
    EXPECT_EQ(stdCDAudio_IsPlaying(), 0);
    veskTime_gameSecs = 30.1f;
    veskCDMusic_Update(1);
    EXPECT_EQ(stdCDAudio_IsPlaying(), 1);
    EXPECT_FLOAT_EQ(veskCDMusic_state.nextCheck, 35.1f);
    // A check while the drive plays only sets the next one.
    veskCDMusic_Update(1);
    EXPECT_EQ(heard(0.5), (std::vector<int>{8, 9, 10}));

    // Without repeat nothing comes back; a range whose files have gone
    // clears playing and repeat.
    ASSERT_EQ(veskCDMusic_Play(2, 2, 2, 0), 1);
    heard(0.2);
    veskCDMusic_Update(1);
    EXPECT_EQ(stdCDAudio_IsPlaying(), 0);
    ASSERT_EQ(veskCDMusic_Play(3, 3, 3, 1), 1);
    heard(0.2);
    std::filesystem::remove(tempPath("music/track03.wav"));
    veskCDMusic_Update(1);
    EXPECT_EQ(veskCDMusic_state.playing, 0);
    EXPECT_EQ(veskCDMusic_state.repeat, 0);
}

TEST_F(veskCDMusicTest, AUserVolumeOfZeroMutesAndRaisingItResumes) {
    writeTracks();
    startEngine();
    ASSERT_EQ(veskCDMusic_Play(2, 4, 2, 1), 1);
    veskCDMusic_SetVolume(0.6f);
    veskCDMusic_SetUserVolume(0.0f);
    EXPECT_EQ(veskCDMusic_state.muted, 1);
    EXPECT_EQ(veskCDMusic_state.playing, 1);
    EXPECT_EQ(stdCDAudio_IsPlaying(), 0);
    // Requests are stored and answered, and nothing plays.
    EXPECT_EQ(veskCDMusic_Play(5, 6, 5, 1), 1);
    EXPECT_EQ(heard(0.3), std::vector<int>{});
    veskCDMusic_Update(1);
    EXPECT_EQ(stdCDAudio_IsPlaying(), 0);
    // Raised again, the repeating range plays from its first track at the
    // user volume times the script volume.
    veskCDMusic_SetUserVolume(0.5f);
    EXPECT_EQ(veskCDMusic_state.muted, 0);
    EXPECT_EQ(heard(0.3, 0.5 * 0.6), (std::vector<int>{5, 6}));

    // A range without repeat stopped by the mute stays stopped.
    ASSERT_EQ(veskCDMusic_Play(7, 9, 7, 0), 1);
    veskCDMusic_SetUserVolume(0.0f);
    veskCDMusic_SetUserVolume(1.0f);
    EXPECT_EQ(stdCDAudio_IsPlaying(), 0);
    EXPECT_EQ(veskCDMusic_state.playing, 1);
    // NaN and values above 1 are held.
    veskCDMusic_SetUserVolume(NAN);
    EXPECT_EQ(veskCDMusic_state.userVolume, 0.0f);
    EXPECT_EQ(veskCDMusic_state.muted, 1);
    veskCDMusic_SetUserVolume(4.0f);
    EXPECT_EQ(veskCDMusic_state.userVolume, 1.0f);
}

TEST_F(veskCDMusicTest, TheScriptVolumeIsHeldAndAPlayResetsIt) {
    writeTracks();
    startEngine();
    struct Case {
        float in, stored;
    } cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {NAN, 0.0f}, {-INFINITY, 0.0f}, {0.5f, 0.5f}};
    for (const Case& c : cases) {
        veskCDMusic_SetVolume(c.in);
        EXPECT_EQ(veskCDMusic_state.scriptVolume, c.stored) << c.in;
    }
    veskCDMusic_SetUserVolume(0.6f);
    ASSERT_EQ(veskCDMusic_Play(4, 4, 4, 0), 1);
    EXPECT_EQ(heard(0.2, 0.6), (std::vector<int>{4}));
    EXPECT_EQ(veskCDMusic_state.scriptVolume, 1.0f);
    veskCDMusic_Stop();
    EXPECT_EQ(veskCDMusic_state.playing, 0);
    EXPECT_EQ(veskCDMusic_state.firstTrack, 4u);
}

TEST_F(veskCDMusicTest, WithoutTrackFilesThereIsNoMusic) {
    startEngine();
    EXPECT_EQ(veskCDMusic_state.open, 0);
    EXPECT_EQ(veskCDMusic_Play(2, 3, 2, 1), 0);
    EXPECT_EQ(veskCDMusic_state.playing, 0);
    veskCDMusic_SetVolume(0.3f);
    EXPECT_EQ(veskCDMusic_state.scriptVolume, 1.0f);
    veskCDMusic_SetUserVolume(0.0f); // muted all the same
    EXPECT_EQ(veskCDMusic_state.muted, 1);
    veskCDMusic_SetUserVolume(0.4f); // closed: stays muted
    EXPECT_EQ(veskCDMusic_state.muted, 1);
    EXPECT_EQ(veskCDMusic_Play(2, 3, 2, 1), 1); // stored while muted
}

} // namespace
