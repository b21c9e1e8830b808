// The display glue on the in-memory display, with the sound driver on a
// loopback output rendered in step with the injected clock.
#include "Movie/stdVideo.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "../Platform/SoundTestSupport.h"
#include "MemoryDisplay.h"
#include "Movie/FlarnDS.h"
#include "MovieTestSupport.h"
#include "dgBytes.h"
#include "dgMovie.h"

namespace {

// Every sleep is real and brief, and only the test moves the clock: the
// tick's wait for data the reading thread has not streamed yet leaves it
// alone, so that a reader the machine runs late never makes a frame late by
// the clock. Only a reader that never delivers (ten seconds and more of
// waits) lets the tick's waits move it, so that the movie gives up.
std::thread::id g_mainThread;
int g_tickWaits = 0;
void splitSleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    if (std::this_thread::get_id() == g_mainThread && ++g_tickWaits > 20000) movieTestSleep(ms);
}

class stdVideoTest : public MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        // The glue starts the player's modules for each movie itself.
        ZBTFlarn_SysShutdown();
        ZBTFlarn_Shutdown();
        g_mainThread = std::this_thread::get_id();
        g_tickWaits = 0;
        ZBTFlarn_SetSleep(splitSleep);
        memoryDisplay_Install(&md);
        ASSERT_EQ(stdDisplay_Startup(), 1);
        stdSound_masterVolume = 1.0f;
        stdSound_UseLoopback(kTestRate);
        ASSERT_EQ(stdSound_Startup(), 1);
        stdVideo_Startup();
        mode.format.width = 640;
        mode.format.height = 480;
        mode.format.colorFormat.bpp = 8;
    }
    void TearDown() override {
        stdVideo_CloseMovie();
        stdVideo_Shutdown();
        stdSound_Shutdown();
        stdSound_UseLoopback(0);
        stdSound_masterVolume = 0.8f;
        stdDisplay_CloseForFatal();
        memoryDisplay_Install(nullptr);
        MovieTest::TearDown();
    }
    std::string makeMovie(double seconds, int fadeIn = 0) {
        dg::MovieSceneSpec spec;
        spec.width = 64;
        spec.height = 48;
        spec.seconds = seconds;
        scene = dg::movieScene(spec);
        dg::MovieEncodeSpec enc;
        enc.fadeInFrames = fadeIn;
        enc.fadeOutFrames = 0;
        EXPECT_TRUE(dg::encodeMovie(scene, enc, &encoded));
        std::string path = tempPath("movie.san");
        dg::writeFile(path, encoded.file);
        return path;
    }
    int open(const std::string& path, tRect rect = {100, 25, 200, 100}) {
        return stdVideo_OpenMovie(path.c_str(), STDVIDEO_KIND_MOVIE, &device, &mode, &rect);
    }
    uint8_t front(int x, int y) {
        const tVBuffer* f = stdDisplay_GetFrontBuffer();
        return f->pixels[y * f->format.strideBytes + x];
    }
    // Advances ms of clock and sound, the sound heard kept.
    void pass(uint32_t ms) {
        uint64_t target = (clockMs + ms) * (uint64_t)kTestRate / 1000;
        uint32_t frames = (uint32_t)(target - renderedFrames);
        std::vector<float> out = renderFrames(frames);
        heard.insert(heard.end(), out.begin(), out.end());
        renderedFrames = target;
        clockMs += ms;
        g_movieClock += ms;
    }
    // The heard sound from frame `from` on against the movie's from sample
    // `sample` on: how many pairs agree before the first that does not.
    size_t agreeing(size_t from, size_t sample, size_t count) {
        size_t n = 0;
        while (n < count && from + n < heard.size() / 2 &&
               2 * (sample + n) < encoded.sound.size()) {
            for (int c = 0; c < 2; ++c)
                if (std::fabs(heard[2 * (from + n) + c] -
                              encoded.sound[2 * (sample + n) + c] / 32768.0) > 1e-4)
                    return n;
            ++n;
        }
        return n;
    }
    MemoryDisplay md;
    tDisplayDeviceDesc device = {STDDISPLAY_DEVICE_WINDOW, 0, 0, 1, 0};
    tDisplayMode mode = {};
    dg::MovieScene scene;
    dg::MovieEncoded encoded;
    std::vector<float> heard;
    uint64_t renderedFrames = 0, clockMs = 0;
};

TEST_F(stdVideoTest, FramesReachTheFrontBufferUnderTheirPalette) {
    EXPECT_EQ(stdVideo_CloseMovie(), 1); // nothing open
    EXPECT_EQ(stdVideo_TickMovie(), 1);
    ASSERT_EQ(open(makeMovie(2.0, 10)), 1);
    const tVideoState* v = stdVideo_GetState();
    EXPECT_EQ(v->kind, STDVIDEO_KIND_MOVIE);
    // The first frame: the destination blanked, the header's palette (the
    // movie then sets black for its fade), the picture drawn at the
    // destination's corner.
    tVBuffer* f = stdDisplay_GetFrontBuffer();
    stdDisplay_FillVBuffer(f, 0x77, nullptr);
    EXPECT_EQ(stdVideo_TickMovie(), 0);
    EXPECT_EQ(front(150, 90), 0);   // inside the destination, beyond the picture
    EXPECT_EQ(front(99, 90), 0x77); // outside it
    EXPECT_EQ(front(100 + 5, 25 + 7), (uint8_t)scene.pictures[0][7 * 64 + 5]);
    EXPECT_EQ(stdDisplay_GetScreenPalette()[255 * 3], 0); // NPAL black
    // The fade steps in from the second frame on, set after the copy and
    // without blanking.
    int steps = 0;
    for (int i = 0; i < 200 && steps < 10; ++i) {
        stdDisplay_FillVBuffer(f, 0x66, nullptr);
        pass(20);
        uint8_t before = stdDisplay_GetScreenPalette()[255 * 3];
        EXPECT_EQ(stdVideo_TickMovie(), 0);
        if (front(101, 26) != 0x66) { // the picture's frame, never 0x66
            EXPECT_EQ(front(150, 90), 0x66) << "no blanking for a fade step";
            EXPECT_GE(stdDisplay_GetScreenPalette()[255 * 3], before);
            ++steps;
        }
    }
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(stdDisplay_GetScreenPalette()[255 * 3], 255);

    // Paused: the tick answers 1 and the movie stands.
    int shown = ZBTFlarn_GetMovie()->framesShown;
    EXPECT_EQ(stdVideo_PauseMovie(1), 0);
    for (int i = 0; i < 20; ++i) {
        pass(50);
        EXPECT_EQ(stdVideo_TickMovie(), 1);
    }
    EXPECT_EQ(ZBTFlarn_GetMovie()->framesShown, shown);
    EXPECT_EQ(stdVideo_PauseMovie(0), 0);
    for (int i = 0; i < 20 && ZBTFlarn_GetMovie()->framesShown == shown; ++i) {
        pass(20);
        stdVideo_TickMovie();
    }
    EXPECT_EQ(ZBTFlarn_GetMovie()->framesShown, shown + 1);
    EXPECT_EQ(stdVideo_CloseMovie(), 1);
    EXPECT_EQ(front(105, 32), 0); // the screen cleared
}

TEST_F(stdVideoTest, ASecondMovieKeepsTheModeButClearsTwice) {
    std::string path = makeMovie(0.5);
    ASSERT_EQ(open(path), 1);
    ASSERT_EQ(stdVideo_CloseMovie(), 1);
    EXPECT_EQ(open(tempPath("none.san")), 0) << "a movie that is not there";
    int opens = md.opens, presents = md.presents;
    ASSERT_EQ(open(path), 1);
    EXPECT_EQ(md.opens, opens);
    EXPECT_EQ(md.presents, presents + 2);
    // The first movie's close shut the player's modules down: the second
    // starts them afresh, with no refusal.
    for (const char* refusal : {"Attempt to reinitialize", "Attempt to restart"})
        EXPECT_EQ(testSinks().error.find(refusal), std::string::npos) << refusal;
    // Another kind is not played, and the glue refuses to close it.
    ASSERT_EQ(stdVideo_CloseMovie(), 1);
    tRect rect = {0, 0, 64, 48};
    EXPECT_EQ(stdVideo_OpenMovie(path.c_str(), 3, &device, &mode, &rect), 0);
    EXPECT_EQ(stdVideo_PauseMovie(5), 5);
}

// A destination reaching outside the front buffer is cut to it; with no
// sound output to be had the movie plays silent on the system clock.
TEST_F(stdVideoTest, OffScreenDestinationsAndNoSound) {
    stdSound_Shutdown();
    stdSound_UseLoopback(1); // a rate no output takes
    ASSERT_EQ(open(makeMovie(1.0), {600, 460, 100, 100}), 1);
    const tVideoState* v = stdVideo_GetState();
    EXPECT_EQ(v->destination.width, 40);
    EXPECT_EQ(v->destination.height, 20);
    EXPECT_EQ(v->clip.width, 40);
    EXPECT_EQ(ZBTFlarn_GetSoundDriver()->open, nullptr);
    int frames = 0;
    for (int i = 0; i < 200 && stdVideo_TickMovie() == 0; ++i) {
        frames = ZBTFlarn_GetMovie()->framesShown;
        g_movieClock += 20;
    }
    EXPECT_EQ(frames, scene.frames - 1);
    EXPECT_EQ(front(639, 479), (uint8_t)scene.pictures[scene.frames - 1][19 * 64 + 39]);
}

// A minute at 15 frames a second, ticked every 10 to 40 ms: every frame
// copied is within a frame's time of the sound heard, and the sound heard is
// the movie's, in order, without a gap or a repeat.
TEST_F(stdVideoTest, PictureAndSoundStayTogether) {
    ASSERT_EQ(open(makeMovie(60.0)), 1);
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    std::mt19937 rng(42);
    int copied = 0, worst = 0;
    while (clockMs < 65000) {
        int before = m->framesShown;
        if (stdVideo_TickMovie()) break;
        if (m->framesShown != before && m->lateCount == 0) {
            int heardMs = (int)(ZBTFlarn_GetClock() - m->clockBase);
            int frameMs = m->framesShown * 1000 / 15;
            worst = std::max(worst, std::abs(heardMs - frameMs));
            ++copied;
        }
        pass(10 + rng() % 31);
    }
    EXPECT_EQ(m->framesShown, scene.frames - 1);
    pass(500); // what is queued behind the last frame
    EXPECT_GE(copied, scene.frames - 10);
    EXPECT_LE(worst, 67);
    size_t pairs = scene.sound.size() / 2;
    EXPECT_EQ(agreeing(0, 0, pairs), pairs);
}

// Paused for three seconds: no frame comes, the sound stands, and after the
// resume no frame is skipped and the sound goes on where it stood.
TEST_F(stdVideoTest, APauseHoldsPictureAndSound) {
    ASSERT_EQ(open(makeMovie(8.0)), 1);
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    while (clockMs < 2500) {
        stdVideo_TickMovie();
        pass(20);
    }
    EXPECT_EQ(stdVideo_PauseMovie(1), 0);
    size_t pausedAt = heard.size() / 2;
    int shown = m->framesShown;
    uint32_t clock = ZBTFlarn_GetClock();
    while (clockMs < 5500) {
        EXPECT_EQ(stdVideo_TickMovie(), 1);
        pass(20);
    }
    EXPECT_EQ(m->framesShown, shown);
    EXPECT_EQ(ZBTFlarn_GetClock(), clock);
    size_t resumedAt = heard.size() / 2;
    EXPECT_LT(peakAbs(heard, pausedAt, resumedAt), 1e-6);
    EXPECT_EQ(stdVideo_PauseMovie(0), 0);
    int skipped = 0;
    while (stdVideo_TickMovie() == 0 && clockMs < 12000) {
        skipped += m->lateCount > 0;
        pass(20);
    }
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(m->framesShown, scene.frames - 1);
    pass(500); // what is queued behind the last frame
    // Heard: the movie up to the pause, silence, then the rest of it.
    EXPECT_EQ(agreeing(0, 0, pausedAt), pausedAt);
    size_t rest = scene.sound.size() / 2 - pausedAt;
    EXPECT_EQ(agreeing(resumedAt, pausedAt, rest), rest);
    // Ended: the tick answers 1 from then on.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stdVideo_TickMovie(), 1);
}

} // namespace
