#include "Platform/stdCDAudio.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "SoundTestSupport.h"
#include "dgBytes.h"
#include "dgOgg.h"
#include "dgWav.h"

namespace {

// Game paths ("music\track02.ogg") resolve below the test's folder, as the
// resource search paths will resolve them.
std::string g_root;
stdFile_t openUnderRoot(const char* name, const char* mode) {
    std::string path = g_root + "/" + name;
    for (char& c : path)
        if (c == '\\') c = '/';
    return stdHost_FileOpen(path.c_str(), mode);
}

class stdCDAudioTest : public LoopbackSoundTest {
protected:
    void SetUp() override {
        LoopbackSoundTest::SetUp();
        g_root = tempDir();
        hs->fileOpen = openUnderRoot;
    }
    void TearDown() override {
        stdCDAudio_Shutdown();
        stdCDAudio_SetClock(nullptr);
        LoopbackSoundTest::TearDown();
    }

    // Track 2: an Ogg tone of 0.5 s; 3: a WAV level of 0.25 s; 5: a WAV level
    // at half the rate; no track 4.
    void writeTracks() {
        std::vector<float> tone = dg::toneSamples(2, kTestRate, kTestRate / 2, 441.0, 0.5);
        ASSERT_TRUE(
            dg::writeFile(tempPath("music/track02.ogg"), dg::oggVorbis(tone, 2, kTestRate)));
        dg::WavSpec level;
        level.samples = dg::wavConstant16(1, kTestRate / 4, 8192);
        ASSERT_TRUE(dg::writeFile(tempPath("music/track03.wav"), dg::wav(level)));
        dg::WavSpec slow;
        slow.rate = kTestRate / 2;
        slow.channels = 2;
        slow.samples = dg::wavConstant16(2, kTestRate / 10, 3277);
        ASSERT_TRUE(dg::writeFile(tempPath("music/track05.wav"), dg::wav(slow)));
    }

    // Renders in blocks, keeping the stream fed between them as the feeder
    // thread does.
    static std::vector<float> play(uint32_t frames) {
        std::vector<float> out;
        const uint32_t kBlock = 512;
        for (uint32_t done = 0; done < frames; done += kBlock) {
            stdCDAudio_Service();
            std::vector<float> block = renderFrames(kBlock);
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }
};

// The level of each 0.05 s stretch of the left channel.
std::vector<double> levels(const std::vector<float>& out) {
    std::vector<double> r;
    const size_t step = kTestRate / 20;
    for (size_t at = 0; at + step <= out.size() / 2; at += step)
        r.push_back(channelRms(out, 0, at, at + step));
    return r;
}

TEST_F(stdCDAudioTest, NoTracksMeansNoDevice) {
    EXPECT_EQ(stdCDAudio_Startup(), 0);
    EXPECT_EQ(stdCDAudio_PlayTracks(1, 2), 0);
    EXPECT_EQ(stdCDAudio_IsPlaying(), 0);
    EXPECT_EQ(stdCDAudio_SetVolume(1.0f), 0);
    EXPECT_FLOAT_EQ(stdCDAudio_GetTrackLength(2), 0.0f);
    stdCDAudio_Stop();

    // Tracks without a sound output are no device either.
    writeTracks();
    stdSound_Shutdown();
    EXPECT_EQ(stdCDAudio_Startup(), 0);
}

TEST_F(stdCDAudioTest, PlaysARangeOfTrackFiles) {
    writeTracks();
    writeFile("music/track07.ogg", "OggS but not really a stream");
    ASSERT_EQ(stdCDAudio_Startup(), 1);
    EXPECT_NEAR(stdCDAudio_GetTrackLength(2), 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(stdCDAudio_GetTrackLength(3), (float)(kTestRate / 4) / kTestRate);
    EXPECT_FLOAT_EQ(stdCDAudio_GetTrackLength(4), 0.0f);

    ASSERT_EQ(stdCDAudio_PlayTracks(2, 3), 1);
    EXPECT_EQ(stdCDAudio_IsPlaying(), 1);
    std::vector<double> l = levels(play(kTestRate));
    // 0-0.5 s the tone (rms of a 0.5 peak sine), 0.5-0.75 s the level of
    // track 3, then silence: track 4 is beyond the range.
    EXPECT_NEAR(l[2], 0.3536, 0.03);
    EXPECT_NEAR(l[8], 0.3536, 0.03);
    EXPECT_NEAR(l[11], 0.25, 1e-3);
    EXPECT_NEAR(l[14], 0.25, 1e-3);
    EXPECT_LT(l[16], 1e-6);
    EXPECT_EQ(stdCDAudio_IsPlaying(), 0);

    // A range reaching past the last track plays to the end of the disc,
    // stepping over the missing track and into one at another rate.
    ASSERT_EQ(stdCDAudio_PlayTracks(3, 40), 1);
    l = levels(play(kTestRate * 3 / 5));
    EXPECT_NEAR(l[2], 0.25, 1e-3);
    EXPECT_NEAR(l[7], 0.1, 2e-3);
    EXPECT_LT(l[11], 1e-6);
    EXPECT_EQ(stdCDAudio_IsPlaying(), 0);

    // A last track below the first plays the first alone.
    ASSERT_EQ(stdCDAudio_PlayTracks(3, 2), 1);
    l = levels(play(kTestRate / 2));
    EXPECT_NEAR(l[2], 0.25, 1e-3);
    EXPECT_LT(l[7], 1e-6);

    EXPECT_EQ(stdCDAudio_PlayTracks(4, 5), 0); // no track 4
    EXPECT_EQ(stdCDAudio_PlayTracks(0, 3), 0);
    EXPECT_EQ(stdCDAudio_PlayTracks(260, 260), 0); // 8-bit track numbers: track 4
    testSinks().clear();
    EXPECT_EQ(stdCDAudio_PlayTracks(7, 7), 0); // a broken file
    EXPECT_NE(testSinks().error.find("track07.ogg"), std::string::npos);
    EXPECT_EQ(stdCDAudio_IsPlaying(), 0);
}

TEST_F(stdCDAudioTest, VolumeAndStop) {
    writeTracks();
    ASSERT_EQ(stdCDAudio_Startup(), 1);
    ASSERT_EQ(stdCDAudio_PlayTracks(3, 3), 1);
    EXPECT_EQ(stdCDAudio_SetVolume(0.5f), 0);
    std::vector<double> l = levels(play(kTestRate / 10));
    EXPECT_NEAR(l[1], 0.125, 1e-3);
    EXPECT_EQ(stdCDAudio_SetVolume(7.0f), 0); // held to full scale, never wrapped
    l = levels(play(kTestRate / 10));
    EXPECT_NEAR(l[1], 0.25, 1e-3);

    stdCDAudio_Stop();
    EXPECT_EQ(stdCDAudio_IsPlaying(), 0);
    l = levels(play(kTestRate / 10));
    EXPECT_LT(l[1], 1e-6);

    // Master volume belongs to the sounds, not to the music.
    stdSound_SetMasterVolume(0.0f);
    ASSERT_EQ(stdCDAudio_PlayTracks(3, 3), 1);
    l = levels(play(kTestRate / 10));
    EXPECT_NEAR(l[1], 0.25, 1e-3);
}

// Forty short tracks, Ogg and WAV in turn, played through while the main
// thread renders the sound and allocates through the host services; most of
// the time the feeder thread alone keeps the stream going and steps from
// track to track. The feeder never touches the host services (in debug
// builds the allocator asserts its thread, which ends the program), and
// every track is heard. The feeder keeps the pace of the test's clock,
// which moves 11 ms a block: a busy machine only makes the test slower.
std::atomic<uint32_t> g_feederClock;
uint32_t feederClock() {
    return g_feederClock.load();
}

TEST_F(stdCDAudioTest, FortyShortTracksWhileTheMainThreadAllocates) {
    const uint32_t kFrames = kTestRate / 20;
    std::string ogg =
        dg::oggVorbis(dg::toneSamples(2, kTestRate, kFrames, 441.0, 0.5), 2, kTestRate);
    for (int t = 1; t <= 40; ++t) {
        char name[32];
        snprintf(name, sizeof name, "music/track%02d.%s", t, t % 2 ? "ogg" : "wav");
        dg::WavSpec level;
        level.samples = dg::wavConstant16(1, kFrames, (int16_t)(4000 + t * 100));
        ASSERT_TRUE(dg::writeFile(tempPath(name), t % 2 ? ogg : dg::wav(level)));
    }
    g_feederClock = 5000;
    stdCDAudio_SetClock(feederClock);
    ASSERT_EQ(stdCDAudio_Startup(), 1);
    ASSERT_EQ(stdCDAudio_PlayTracks(1, 40), 1);

    const uint32_t kBlock = 256;
    int heard = 0, blocks = 0;
    std::vector<void*> held;
    for (bool playing = true; playing && blocks < 4000; ++blocks) {
        std::vector<float> out = renderFrames(kBlock);
        if (peakAbs(out, 0, kBlock) > 0.01) ++heard;
        // The feeder's round runs while this thread allocates.
        g_feederClock += 11;
        stdCDAudio_ClockMoved();
        for (int i = 0; i < 8; ++i) held.push_back(hs->memAlloc(16 + (blocks * 7 + i) % 300));
        while (held.size() > 64) {
            hs->memFree(held.front());
            held.erase(held.begin());
        }
        stdCDAudio_WaitFeeder();
        // The game polls once a frame; between polls the feeder is alone.
        if (blocks % 4 == 3) playing = stdCDAudio_IsPlaying() != 0;
    }
    for (void* p : held) hs->memFree(p);
    EXPECT_EQ(stdCDAudio_IsPlaying(), 0) << blocks << " blocks";
    EXPECT_GE(heard * kBlock, 40 * kFrames * 9 / 10) << heard << " blocks heard of " << blocks;
    EXPECT_EQ(testSinks().error, "");
}

} // namespace
