// The movie sound driver over a loopback output rendered in step with an
// injected clock.
#include "Movie/FlarnDS.h"

#include <gtest/gtest.h>

#include "../Platform/SoundTestSupport.h"
#include "MovieTestSupport.h"
#include "Platform/stdSound.h"

namespace {

class FlarnDSTest : public MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        stdSound_masterVolume = 1.0f;
        stdSound_UseLoopback(kTestRate);
        ASSERT_EQ(stdSound_Startup(), 1);
        FlarnDS_SetDirectSound(1);
        FlarnDS_SetVolume(FLARNDS_MAX_VOLUME);
        ring = tFlarnSoundBuffer{};
        ring.size = FLARN_SOUND_RING_SIZE;
    }
    void TearDown() override {
        FlarnDS_Close(&ring);
        stdSound_Shutdown();
        stdSound_UseLoopback(0);
        stdSound_masterVolume = 0.8f;
        MovieTest::TearDown();
    }
    // Puts n bytes of a ramp into the ring (kept a whole number of pairs).
    void produce(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t at = (ring.writePos + i) % ring.size;
            ring.buffer[at] = (uint8_t)((ring.writePos + i) / 4);
        }
        ring.writePos += n;
    }
    // Renders ms of sound and moves the clock on as much.
    void play(uint32_t ms) {
        renderFrames(kTestRate * ms / 1000);
        g_movieClock += ms;
    }
    tFlarnSoundBuffer ring;
};

TEST_F(FlarnDSTest, PlayingStartsAfterASecondOfSound) {
    ASSERT_EQ(FlarnDS_Open(22050, 2, 16, &ring), 0);
    ASSERT_NE(ring.buffer, nullptr);
    ASSERT_NE(ring.stream, nullptr);
    produce(88200 + 1024);
    FlarnDS_Write(&ring);
    EXPECT_EQ(FlarnDS_GetState()->bytesWritten, 88200u);
    EXPECT_EQ(FlarnDS_GetState()->starved, 1);
    play(100);
    EXPECT_EQ(FlarnDS_GetPosition(&ring), 0u);
    // The last 1024 bytes stay in the ring: a write with no more waiting
    // does nothing.
    EXPECT_EQ(ring.writePos - ring.readPos, 1024u);
    FlarnDS_Write(&ring);
    EXPECT_EQ(FlarnDS_GetState()->bytesWritten, 88200u);
    produce(1000);
    FlarnDS_Write(&ring);
    EXPECT_EQ(FlarnDS_GetState()->bytesWritten, 89200u);
    EXPECT_EQ(FlarnDS_GetState()->starved, 0);
    play(200);
    EXPECT_EQ(FlarnDS_GetPosition(&ring), 200u);
    // Between cursor changes the clock runs on by the system clock.
    g_movieClock += 7;
    EXPECT_EQ(FlarnDS_GetPosition(&ring), 207u);
}

TEST_F(FlarnDSTest, TheClockWrapsStarvesAndNeverGoesBack) {
    ASSERT_EQ(FlarnDS_Open(22050, 2, 16, &ring), 0);
    produce(120000);
    FlarnDS_Write(&ring);
    uint32_t last = 0;
    // Seven seconds, a little more sound than played at each step: the loop
    // of five seconds wraps once.
    for (int step = 0; step < 70; ++step) {
        play(100);
        produce(8820 + 100);
        FlarnDS_Write(&ring);
        uint32_t p = FlarnDS_GetPosition(&ring);
        EXPECT_GE(p, last);
        last = p;
    }
    EXPECT_EQ(FlarnDS_GetState()->wraps, 1u);
    EXPECT_NEAR((double)last, 7000.0, 2.0);
    EXPECT_EQ(FlarnDS_GetState()->starved, 0);

    // The writer falls behind: with less than half a second queued the
    // stream stops and the clock stands.
    uint32_t queued = FlarnDS_GetState()->bytesWritten;
    while (FlarnDS_GetState()->starved == 0) {
        play(100);
        FlarnDS_GetPosition(&ring);
    }
    uint32_t stood = FlarnDS_GetPosition(&ring);
    EXPECT_NEAR((double)stood, (queued - 44100) * 1000.0 / 88200, 101.0);
    play(300);
    EXPECT_EQ(FlarnDS_GetPosition(&ring), stood);
    // It starts again only when half a second more than reached is written.
    uint32_t threshold = FlarnDS_GetState()->startThreshold;
    produce(threshold - FlarnDS_GetState()->bytesWritten); // 1024 bytes stay in the ring
    FlarnDS_Write(&ring);
    EXPECT_EQ(FlarnDS_GetState()->starved, 1);
    produce(4);
    FlarnDS_Write(&ring);
    EXPECT_EQ(FlarnDS_GetState()->starved, 0);
    play(100);
    EXPECT_EQ(FlarnDS_GetPosition(&ring), stood + 100);

    // Paused and resumed: the clock stands, then goes on from there.
    EXPECT_EQ(FlarnDS_Pause(&ring), 0);
    play(500);
    uint32_t paused = FlarnDS_GetPosition(&ring);
    EXPECT_EQ(paused, stood + 100);
    EXPECT_EQ(FlarnDS_Resume(&ring), 0);
    EXPECT_GE(FlarnDS_GetPosition(&ring), paused);
    play(100);
    EXPECT_EQ(FlarnDS_GetPosition(&ring), paused + 100);
}

TEST_F(FlarnDSTest, VolumeAndTheSamplesPlayed) {
    struct {
        int volume;
        double gain;
    } cases[] = {{127, 1.0}, {0, 0.1}};
    for (auto c : cases) {
        FlarnDS_SetVolume(c.volume);
        ASSERT_EQ(FlarnDS_Open(22050, 2, 16, &ring), 0);
        for (uint32_t i = 0; i < 100000; i += 4) {
            int16_t v = (int16_t)(i & 0x3FFF);
            memcpy(ring.buffer + i, &v, 2);
            memcpy(ring.buffer + i + 2, &v, 2);
        }
        ring.writePos = 100000;
        FlarnDS_Write(&ring);
        std::vector<float> out = renderFrames(1000);
        for (int i = 100; i < 1000; i += 97)
            EXPECT_NEAR(out[2 * i], c.gain * (double)((4 * i) & 0x3FFF) / 32768.0, 1e-4)
                << c.volume;
        FlarnDS_Close(&ring);
        EXPECT_EQ(ring.buffer, nullptr);
        ring = tFlarnSoundBuffer{};
        ring.size = FLARN_SOUND_RING_SIZE;
    }
}

// Without the game's output the driver starts the sound layer itself and
// shuts it down at close; with no output to be had, open answers 1.
TEST_F(FlarnDSTest, OwnOutputOrNone) {
    stdSound_Shutdown();
    FlarnDS_SetDirectSound(0);
    ASSERT_EQ(FlarnDS_Open(22050, 2, 16, &ring), 0);
    EXPECT_EQ(FlarnDS_GetState()->ownOutput, 1);
    EXPECT_EQ(stdSound_HasOutput(), 1);
    FlarnDS_Close(&ring);
    EXPECT_EQ(stdSound_HasOutput(), 0);

    stdSound_UseLoopback(1); // a rate no output takes
    ring = tFlarnSoundBuffer{};
    ring.size = FLARN_SOUND_RING_SIZE;
    EXPECT_EQ(FlarnDS_Open(22050, 2, 16, &ring), 1);
    EXPECT_EQ(ring.buffer, nullptr);
    EXPECT_EQ(FlarnDS_GetState()->ownOutput, 0);
    FlarnDS_SetDirectSound(1);
    EXPECT_EQ(FlarnDS_Open(22050, 2, 16, &ring), 1); // the game's is not there either
}

TEST_F(FlarnDSTest, ModuleLifeRefusesASecondStart) {
    FlarnDS_SysShutdown();
    FlarnDS_Shutdown();
    EXPECT_EQ(FlarnDS_SysStartup(), 1);
    tFlarnSystem desc{};
    EXPECT_EQ(FlarnDS_Initialize(hs, &desc), 0);
    EXPECT_EQ(desc.initialize, &FlarnDS_Initialize);
    EXPECT_EQ(desc.pause, nullptr);
    EXPECT_EQ(FlarnDS_Initialize(hs, nullptr), 1);
    EXPECT_EQ(testSinks().error, "FlarnDS_Initialize: Attempt to reinitialize FlarnDS system\n");
    EXPECT_EQ(FlarnDS_SysStartup(), 0);
    EXPECT_EQ(FlarnDS_SysStartup(), 1);
    EXPECT_NE(testSinks().error.find("FlarnDS_SysStartup: Attempt to restart Text system\n"),
              std::string::npos);
    const tFlarnSoundDriver* d = FlarnDS_GetDriver();
    EXPECT_EQ(d->open, &FlarnDS_Open);
    EXPECT_EQ(d->position, &FlarnDS_GetPosition);
}

} // namespace
