// Movie tests: the player's modules started on the test host, a clock and a
// sleep the test moves by hand, and a decoder that runs the frame reader to
// the end of a movie without a clock, as orvane-moviedump does.
#pragma once

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "Movie/FlarnFrame.h"
#include "Movie/FlarnStream.h"
#include "Movie/ZBTFlarn.h"
#include "TestHost.h"

// The injected system clock: milliseconds the tests set; sleeps advance it.
inline std::atomic<uint32_t> g_movieClock{1000};
inline std::atomic<uint32_t> g_movieSlept{0};
inline uint32_t movieTestClock() {
    return g_movieClock.load();
}
inline void movieTestSleep(uint32_t ms) {
    g_movieSlept += ms;
    g_movieClock += ms;
}

class MovieTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        hs->clockMs = movieTestClock;
        g_movieClock = 1000;
        g_movieSlept = 0;
        ZBTFlarn_Initialize(hs, nullptr);
        ZBTFlarn_SysStartup();
        ZBTFlarn_SetSleep(movieTestSleep);
        ZBTFlarn_SetSoundDriver(nullptr);
        testSinks().clear();
    }
    void TearDown() override {
        ZBTFlarn_SetSleep(nullptr);
        ZBTFlarn_SetSoundDriver(nullptr);
        ZBTFlarn_SysShutdown();
        ZBTFlarn_Shutdown();
        HostTest::TearDown();
    }
};

// The player's movie state back to what a new movie starts with, a sound
// ring of the player's size taken.
inline void movieResetState(tFlarnMovie* m) {
    ZBTFlarn_FreeBlock(&m->ring.buffer);
    m->ring = tFlarnSoundBuffer{};
    m->ring.size = FLARN_SOUND_RING_SIZE;
    ZBTFlarn_Alloc(&m->ring.buffer, m->ring.size);
    m->audioProduced = 0;
    m->pending = 0;
    m->lastAudioFrame = 0;
    m->frameRate = FLARN_DEFAULT_RATE;
    m->frameNumber = 0;
    m->framesShown = 0;
    m->frameCount = 1;
    m->fadeSteps = 1;
    m->fadeStepsLeft = 0;
    m->fadeStartFrame = 0;
    m->textNumber = 0;
    m->frameReady = 0;
    m->paletteKind = 0;
    m->clockBase = 0;
    m->clockOffset = 0;
    m->picture = nullptr;
    memset(m->palette, 0, sizeof m->palette);
}

struct DecodedMovie {
    std::vector<std::string> pictures; // the visible part of each frame, rows packed
    std::vector<std::string> palettes; // the reader's palette after each frame
    std::vector<int> texts;
    std::string sound;
    uint16_t last = 0; // the result that ended the decode
    int calls = 0;
};

// Runs the reader over a movie file (or, with a null name, the movie placed
// in memory) until it is past its last frame, ends with an error, or
// `maxCalls` reads were made. The player must be set up (ZBTFlarn_New).
inline DecodedMovie movieDecodeAll(const char* name, const std::string* memory = nullptr,
                                   int maxCalls = 100000) {
    DecodedMovie d;
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    movieResetState(m);
    FlarnFrame_Reset();
    FlarnFrame_Open(name, 0, -1, -1, 0);
    if (memory) {
        size_t n = memory->size() > 8 ? memory->size() - 8 : 0;
        uint32_t ring = FlarnStream_GetRingSize();
        if (n > ring - 1) n = ring - 1;
        memcpy(FlarnStream_GetBuffer(), memory->data() + 8, n);
        FlarnStream_UseMemory((uint32_t)n);
    }
    uint32_t soundRead = 0;
    while (d.calls < maxCalls) {
        m->textNumber = 0;
        uint16_t r = FlarnFrame_ReadFrame(0);
        ++d.calls;
        d.last = r;
        if (r == FLARNFRAME_NOTYET) {
            if (memory) break;
            FlarnStream_Read(FLARNSTREAM_FIRST_STEP);
            continue;
        }
        while (soundRead != m->audioProduced)
            d.sound.push_back((char)m->ring.buffer[soundRead++ % m->ring.size]);
        if (r & 0x8000 || r == FLARNFRAME_STEP) break;
        std::string pic;
        if (m->picture)
            for (int y = 0; y < m->pictureHeight; ++y)
                pic.append((const char*)m->picture + (m->pictureTop + y) * m->picturePitch +
                               m->pictureLeft,
                           (size_t)m->pictureWidth);
        d.pictures.push_back(pic);
        d.palettes.push_back(std::string((const char*)FlarnFrame_GetPalette(), 768));
        d.texts.push_back(m->textNumber);
        m->framesShown = m->frameNumber;
    }
    return d;
}
