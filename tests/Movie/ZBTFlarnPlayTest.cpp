// The player core: play and stop, the tick's clock, late frames, the copy.
#include <gtest/gtest.h>

#include <thread>

#include "Movie/ZBTFlarn.h"
#include "MovieTestSupport.h"
#include "dgBytes.h"
#include "dgMovie.h"

namespace {

// The tick's sleeps move the injected clock; the reading thread's sleep for
// real, briefly, and leave the clock alone.
std::thread::id g_mainThread;
void splitSleep(uint32_t ms) {
    if (std::this_thread::get_id() == g_mainThread) movieTestSleep(ms);
    // Real time too, for the reading thread to stream in.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
}

// A driver that records its calls; its clock is set by the test.
struct FakeDriver {
    int opens = 0, closes = 0, pauses = 0, resumes = 0, writes = 0;
    int pauseAnswer = 0;
    uint32_t position = 0;
};
FakeDriver g_fake;
const tFlarnSoundDriver kFake = {
    .open =
        [](int, int, int, tFlarnSoundBuffer* r) {
            g_fake.opens++;
            return ZBTFlarn_Alloc(&r->buffer, r->size);
        },
    .close =
        [](tFlarnSoundBuffer* r) {
            g_fake.closes++;
            ZBTFlarn_FreeBlock(&r->buffer);
            return 0;
        },
    .pause = [](tFlarnSoundBuffer*) { return g_fake.pauses++, g_fake.pauseAnswer; },
    .resume = [](tFlarnSoundBuffer*) { return g_fake.resumes++, 0; },
    .write =
        [](tFlarnSoundBuffer* r) {
            g_fake.writes++;
            r->readPos = r->writePos;
        },
    .position = [](tFlarnSoundBuffer*) { return g_fake.position; },
};

class ZBTFlarnPlayTest : public MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        g_mainThread = std::this_thread::get_id();
        ZBTFlarn_SetSleep(splitSleep);
        ASSERT_NE(ZBTFlarn_New(1000000, 640, 480), nullptr);
        g_fake = FakeDriver{};
    }
    void TearDown() override {
        ZBTFlarn_Stop();
        ZBTFlarn_Free();
        ZBTFlarn_SetThreadCreate(nullptr);
        MovieTest::TearDown();
    }

public:
    // A small movie of the moving scene, as a file.
    std::string movieFile(double seconds, int w = 64, int h = 48) {
        dg::MovieSceneSpec spec;
        spec.width = w;
        spec.height = h;
        spec.seconds = seconds;
        scene = dg::movieScene(spec);
        dg::MovieEncodeSpec enc;
        enc.fadeInFrames = 0;
        enc.fadeOutFrames = 0;
        enc.subtitles = {{2, 3, 9}};
        EXPECT_TRUE(dg::encodeMovie(scene, enc, &encoded));
        std::string path = tempPath("movie.san");
        dg::writeFile(path, encoded.file);
        return path;
    }
    struct Report {
        int32_t ready, ended, text, kind;
        const uint32_t* palette;
    };
    Report tick() {
        Report r{};
        ZBTFlarn_Tick(&r.ready, &r.ended, &r.text, &r.kind, &r.palette);
        return r;
    }
    dg::MovieScene scene;
    dg::MovieEncoded encoded;
    uint8_t screen[40 * 32];
    tFlarnSurface surface = {screen, 40, 30, 1}; // two spare rows below
    tFlarnRect clip = {0, 0, 40, 30};
};

TEST_F(ZBTFlarnPlayTest, AMovieIsReportedFrameByFrameByTheClock) {
    ZBTFlarn_SetSoundDriver(&kFake);
    ASSERT_EQ(ZBTFlarn_Play(movieFile(1.0).c_str(), 0), 0);
    EXPECT_EQ(g_fake.opens, 1);
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    // The first frame at once, with the header's palette; the clock base
    // is taken then. (Its sound: a driver clock of 0 up to frame 2.)
    g_fake.position = 0;
    Report r = tick();
    EXPECT_EQ(r.ready, 1);
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(r.palette[255], 0xFFFFFFu);
    EXPECT_EQ(m->frameRate, 15);
    EXPECT_EQ(m->clockBase, 0u);
    ZBTFlarn_Blit(nullptr, nullptr);
    // The next frame is decoded and waits: not due yet, not replaced.
    r = tick();
    EXPECT_EQ(r.ready, 0);
    EXPECT_EQ(m->frameNumber, 1);
    EXPECT_EQ(m->frameReady, 1);
    g_fake.position = 60;
    r = tick();
    EXPECT_EQ(r.ready, 0);
    EXPECT_EQ(m->frameNumber, 1);
    g_fake.position = 67;
    EXPECT_EQ(tick().ready, 1);
    ZBTFlarn_Blit(nullptr, nullptr);
    // A clock that stands still still gives a frame every 200 ms.
    EXPECT_EQ(tick().ready, 0);
    g_movieClock += 201;
    r = tick();
    EXPECT_EQ(r.ready, 1);
    EXPECT_EQ(r.text, 9); // frame 2's subtitle
    ZBTFlarn_Blit(nullptr, nullptr);
    // Frame 3 has the number too, frame 4 none.
    g_movieClock += 201;
    EXPECT_EQ(tick().text, 9);
    ZBTFlarn_Blit(nullptr, nullptr);
    g_movieClock += 201;
    EXPECT_EQ(tick().text, 0);
    EXPECT_GT(g_fake.writes, 3);
}

// Cases of the tick's and the copy's timing on a movie in memory; each
// starts from a decoded frame waiting.
TEST_F(ZBTFlarnPlayTest, TimingCases) {
    movieFile(2.0);
    struct Case {
        const char* name;
        void (*run)(ZBTFlarnPlayTest* t, tFlarnMovie* m);
    };
    const Case cases[] = {
        {"late by two: reported, then skipped by the copy",
         [](ZBTFlarnPlayTest* t, tFlarnMovie* m) {
             m->frameRate = 15, m->clockBase = 1000, m->framesShown = 28, m->frameNumber = 30;
             g_movieClock = 3000, m->lastFrameTime = 2900;
             EXPECT_EQ(t->tick().ready, 1);
             ZBTFlarn_Blit(&t->surface, &t->clip);
             EXPECT_EQ(m->lateCount, 1);
             EXPECT_EQ(m->framesShown, 30);
         }},
        {"half the rate behind does not pause the sound; one more does",
         [](ZBTFlarnPlayTest* t, tFlarnMovie* m) {
             ZBTFlarn_SetSoundDriver(&kFake);
             m->lastAudioFrame = 1, m->frameRate = 12, m->clockBase = 0, m->framesShown = 0;
             g_fake.position = 6 * 1000 / 12 + 10;
             m->lastFrameTime = g_movieClock;
             t->tick();
             EXPECT_EQ(g_fake.pauses, 0);
             m->frameReady = 1, m->framesShown = 0, m->lastFrameTime = g_movieClock;
             g_fake.position = 7 * 1000 / 12 + 10;
             t->tick();
             EXPECT_EQ(g_fake.pauses, 1);
             EXPECT_EQ(m->soundPaused, 1);
             // In time again: resumed.
             m->frameReady = 1, m->framesShown = 100, m->lastFrameTime = g_movieClock;
             t->tick();
             EXPECT_EQ(g_fake.resumes, 1);
             EXPECT_EQ(m->soundPaused, 0);
         }},
        {"three late frames are skipped, the fourth copied",
         [](ZBTFlarnPlayTest* t, tFlarnMovie* m) {
             m->frameRate = 10, m->clockBase = 0, m->framesShown = 0;
             memset(t->screen, 0xEE, sizeof t->screen);
             for (int i = 0; i < 4; ++i) {
                 g_movieClock = 1000 + 1000 * i; // ten frames behind, and more
                 m->framesShown = 0;
                 ZBTFlarn_Blit(&t->surface, &t->clip);
                 EXPECT_EQ(t->screen[0] != 0xEE, i == 3) << i;
                 EXPECT_EQ(m->lateFlag, 1);
             }
             EXPECT_EQ(m->lateCount, 0);
             m->playFlags = FLARN_PLAY_NOSKIP;
             memset(t->screen, 0xEE, sizeof t->screen);
             m->framesShown = 0;
             ZBTFlarn_Blit(&t->surface, &t->clip);
             EXPECT_NE(t->screen[0], 0xEE);
         }},
        {"a tick while paused does nothing",
         [](ZBTFlarnPlayTest* t, tFlarnMovie* m) {
             EXPECT_EQ(ZBTFlarn_Pause(), 0);
             int n = m->frameNumber;
             g_movieClock += 5000;
             Report r = t->tick();
             EXPECT_EQ(r.ready, 0);
             EXPECT_EQ(r.ended, 0);
             EXPECT_EQ(m->frameNumber, n);
             EXPECT_EQ(ZBTFlarn_Resume(), 0);
             EXPECT_EQ(t->tick().ready, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZBTFlarn_SetSoundDriver(nullptr);
        g_fake = FakeDriver{};
        memcpy(FlarnStream_GetBuffer(), encoded.file.data() + 8, encoded.file.size() - 8);
        ASSERT_EQ(ZBTFlarn_Play(nullptr, 0), 0);
        tFlarnMovie* m = ZBTFlarn_GetMovie();
        EXPECT_EQ(tick().ready, 1); // frame 0
        ZBTFlarn_Blit(nullptr, nullptr);
        m->rebase = 0;
        tick(); // frame 1 decoded, waiting
        ASSERT_EQ(m->frameReady, 1);
        c.run(this, m);
        ZBTFlarn_Stop();
    }
}

// The copy: doubling by the flags or by the picture's size, and a span cut
// to the clip, the destination's rows and the picture.
TEST_F(ZBTFlarnPlayTest, TheCopyDoublesAndStaysInside) {
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    uint8_t picture[24 * 12];
    for (int i = 0; i < (int)sizeof picture; ++i) picture[i] = (uint8_t)(i % 200 + 1);
    auto setPicture = [&](int left, int top, int width, int height) {
        m->picture = picture;
        m->picturePitch = 24;
        m->pictureLeft = (int16_t)left;
        m->pictureTop = (int16_t)top;
        m->pictureWidth = (int16_t)width;
        m->pictureHeight = (int16_t)height;
        m->rebase = 1;
        m->lateCount = 0;
    };
    auto at = [&](int x, int y) { return screen[y * 40 + x]; };
    auto pix = [&](int x, int y) { return picture[y * 24 + x]; };

    // A 12-wide picture in a 40-wide clip doubles both ways.
    setPicture(0, 0, 12, 6);
    m->playFlags = FLARN_PLAY_AUTOSCALE;
    memset(screen, 0, sizeof screen);
    ZBTFlarn_Blit(&surface, &clip);
    EXPECT_EQ(m->playFlags, FLARN_PLAY_AUTOSCALE | FLARN_PLAY_PIXELDOUBLE);
    EXPECT_EQ(at(0, 0), pix(0, 0));
    EXPECT_EQ(at(1, 1), pix(0, 0));
    EXPECT_EQ(at(23, 11), pix(11, 5));
    EXPECT_EQ(at(24, 0), 0);
    EXPECT_EQ(at(0, 12), 0);
    // A picture wider than half the clip but lower: lines only.
    setPicture(0, 0, 24, 12);
    clip = {0, 0, 40, 30};
    ZBTFlarn_Blit(&surface, &clip);
    EXPECT_EQ(m->playFlags, FLARN_PLAY_AUTOSCALE | FLARN_PLAY_LINEDOUBLE);
    EXPECT_EQ(at(23, 23), pix(23, 11));
    EXPECT_EQ(at(5, 7), pix(5, 3));

    // Plain, the picture's place left of the clip and across its right
    // edge: only the clip's columns are written, no 8-pixel widening past it.
    m->playFlags = 0;
    setPicture(3, 2, 20, 10);
    memset(screen, 0, sizeof screen);
    tFlarnRect narrow = {5, 0, 13, 30};
    ZBTFlarn_Blit(&surface, &narrow);
    EXPECT_EQ(at(4, 2), 0);
    EXPECT_EQ(at(5, 2), pix(5, 2));
    EXPECT_EQ(at(17, 11), pix(17, 11));
    EXPECT_EQ(at(18, 2), 0);
    EXPECT_EQ(at(5, 12), 0);
    // A clip taller than the destination: its rows end the copy, doubled
    // too.
    setPicture(0, 0, 24, 12);
    m->playFlags = FLARN_PLAY_LINEDOUBLE;
    memset(screen, 0, sizeof screen);
    tFlarnRect tall = {0, 0, 40, 100};
    surface.rows = 21;
    ZBTFlarn_Blit(&surface, &tall);
    EXPECT_EQ(at(0, 19), pix(0, 9));
    EXPECT_EQ(at(0, 20), 0);
    EXPECT_EQ(at(0, 30), 0);
    ZBTFlarn_Double2x(picture, 24, screen, 40, 3, 2);
    EXPECT_EQ(at(5, 3), pix(2, 1));

    tFlarnSurface fb{};
    ZBTFlarn_GetFrameBuffer(&fb);
    EXPECT_EQ(fb.pixels, picture);
    EXPECT_EQ(fb.pitch, 24);
    EXPECT_EQ(fb.one, 1);
}

TEST_F(ZBTFlarnPlayTest, PlayRefusesWhatItCannotStartAndLeavesNothingOpen) {
    ZBTFlarn_SetSoundDriver(&kFake);
    EXPECT_EQ(ZBTFlarn_Play(tempPath("missing.san").c_str(), 0), 1);
    EXPECT_EQ(g_fake.opens, 0);
    // Stop with no reading thread does not wait.
    uint32_t slept = g_movieSlept;
    ZBTFlarn_Stop();
    EXPECT_EQ(g_movieSlept, slept);
    g_fake = FakeDriver{};
    // The thread cannot be made: the driver is closed again.
    std::string path = movieFile(0.5);
    ZBTFlarn_SetThreadCreate(
        [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return 11; });
    EXPECT_EQ(ZBTFlarn_Play(path.c_str(), 0), 1);
    EXPECT_EQ(g_fake.opens, 1);
    EXPECT_EQ(g_fake.closes, 1);
    EXPECT_EQ(ZBTFlarn_GetMovie()->ring.buffer, nullptr);
    ZBTFlarn_SetSoundDriver(nullptr);
    EXPECT_EQ(ZBTFlarn_Play(path.c_str(), 0), 1); // its own ring is freed (no leak)
    EXPECT_NE(testSinks().error.find("reading thread cannot be made"), std::string::npos);
}

// Data that never arrives ends the movie after five seconds of the clock;
// broken movies end within bounded time; stop joins the thread.
TEST_F(ZBTFlarnPlayTest, MoviesThatCannotGoOnEnd) {
    // A reading thread that reads nothing: only the first fill arrives.
    std::string path = movieFile(30.0);
    ASSERT_GT(encoded.file.size(), 600000u); // more than the first fill
    ZBTFlarn_SetThreadCreate([](pthread_t* t, const pthread_attr_t* a, void* (*)(void*), void*) {
        return pthread_create(
            t, a, [](void*) -> void* { return nullptr; }, nullptr);
    });
    ASSERT_EQ(ZBTFlarn_Play(path.c_str(), 0), 0);
    uint32_t start = g_movieClock;
    Report r{};
    for (int i = 0; i < 1000 && !r.ended; ++i) {
        r = tick();
        ZBTFlarn_Blit(nullptr, nullptr);
        g_movieClock += 10;
    }
    EXPECT_EQ(r.ended, 1);
    EXPECT_LT(g_movieClock - start, 30000u);
    EXPECT_NE(testSinks().error.find("no movie data"), std::string::npos);
    ZBTFlarn_Stop();
    ZBTFlarn_SetThreadCreate(nullptr);

    const std::string good = encoded.file;
    std::string cut = good.substr(0, good.size() / 2);
    std::string badTag = good;
    size_t fobj = badTag.find("FOBJ", badTag.size() / 2);
    badTag[fobj + 1] = 'o';
    for (const std::string* broken : {&cut, &badTag}) {
        writeFile("broken.san", *broken);
        ASSERT_EQ(ZBTFlarn_Play(tempPath("broken.san").c_str(), 0), 0);
        uint32_t from = g_movieClock;
        r = Report{};
        int ticks = 0;
        while (!r.ended && ticks < 100000) {
            r = tick();
            ZBTFlarn_Blit(nullptr, nullptr);
            g_movieClock += 20;
            ++ticks;
        }
        EXPECT_EQ(r.ended, 1);
        EXPECT_LT(g_movieClock - from, 60000u);
        // Ended stays ended.
        EXPECT_EQ(tick().ended, 1);
        ZBTFlarn_Stop();
    }
}

// The end: the last frame is shown and the tick answers ended from then on.
TEST_F(ZBTFlarnPlayTest, TheLastFrameIsShownThenTheMovieEnds) {
    ASSERT_EQ(ZBTFlarn_Play(movieFile(0.4).c_str(), 0), 0);
    int shown = 0;
    Report r{};
    for (int i = 0; i < 1000; ++i) {
        r = tick();
        if (r.ended) break;
        if (r.ready) {
            ++shown;
            ZBTFlarn_Blit(&surface, &clip);
        }
        g_movieClock += 30;
    }
    EXPECT_EQ(r.ended, 1);
    EXPECT_EQ(shown, scene.frames);
    EXPECT_EQ(ZBTFlarn_GetMovie()->framesShown, scene.frames - 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tick().ended, 1);
}

} // namespace
