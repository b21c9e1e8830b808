// Movies served from memory to the frame reader, its codecs and the sound
// decoder: every read ends, nothing is read or written out of bounds.
#include <cstdlib>
#include <cstring>

#include "FuzzTarget.h"
#include "General/stdPlatform.h"
#include "Movie/FlarnFrame.h"
#include "Movie/FlarnStream.h"
#include "Movie/ZBTFlarn.h"
#include "dgMovie.h"

// Feeds arbitrary bytes to the movie frame reader as if they were a movie already in its stream
// buffer, and steps through the frames without a player. The seeds are short encoded movies
// differing in size, codec and runsKeys; one that fails to encode is left out. Host services,
// movie object and sound ring are set up once and kept across inputs, so each input first resets
// the reader and the movie fields it depends on.
std::vector<std::string> fuzzSeeds() {
    std::vector<std::string> seeds;
    struct {
        int w, h, codec;
        bool runs;
    } kinds[] = {{64, 48, 47, false}, {64, 48, 48, true}, {60, 30, 47, true}};
    for (auto k : kinds) {
        dg::MovieSceneSpec spec;
        spec.width = k.w;
        spec.height = k.h;
        spec.seconds = 0.5;
        dg::MovieEncodeSpec enc;
        enc.codec = k.codec;
        enc.runsKeys = k.runs;
        enc.fadeInFrames = 5;
        enc.fadeOutFrames = 3;
        enc.subtitles = {{1, 2, 3}};
        dg::MovieEncoded movie;
        if (dg::encodeMovie(dg::movieScene(spec), enc, &movie)) seeds.push_back(movie.file);
    }
    return seeds;
}

namespace {
int quiet(const char*, ...) {
    return 0;
}
void noSleep(uint32_t) {}
tHostServices g_hs;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Runs on the first input only; the print handlers are replaced before g_hs is passed on, and
    // a failed allocation aborts.
    static bool started = [] {
        stdHost_Initialize(&g_hs);
        g_hs.printError = g_hs.printWarning = quiet;
        stdPlatform_Startup(&g_hs);
        ZBTFlarn_Initialize(&g_hs, nullptr);
        ZBTFlarn_SetSleep(noSleep);
        if (!ZBTFlarn_New(1000000, 640, 480)) abort();
        tFlarnMovie* m = ZBTFlarn_GetMovie();
        m->ring.size = FLARN_SOUND_RING_SIZE;
        if (ZBTFlarn_Alloc(&m->ring.buffer, m->ring.size)) abort();
        return true;
    }();
    (void)started;
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    m->pending = 0;
    m->frameRate = FLARN_DEFAULT_RATE;
    FlarnFrame_Reset();
    FlarnFrame_Open("", 0, -1, -1, 0);
    // The first 8 bytes are skipped, so an input of 8 bytes or fewer gives an empty stream; longer
    // ones are cut to one byte below the ring size.
    size_t n = size > 8 ? size - 8 : 0;
    if (n > FlarnStream_GetRingSize() - 1) n = FlarnStream_GetRingSize() - 1;
    if (n) memcpy(FlarnStream_GetBuffer(), data + 8, n);
    FlarnStream_UseMemory((uint32_t)n);
    volatile uint32_t sum = 0;
    for (int calls = 0; calls < 200; ++calls) {
        // Odd calls allow dropping, even ones do not.
        uint16_t r = FlarnFrame_ReadFrame(calls & 1 ? FLARNFRAME_OPT_MAY_DROP : 0);
        // The picture handed over lies inside its buffer.
        if (m->picture && m->pictureWidth > 0 && m->pictureHeight > 0)
            sum = sum + m->picture[(m->pictureTop + m->pictureHeight - 1) * m->picturePitch +
                                   m->pictureLeft + m->pictureWidth - 1];
        if (r & 0x8000 || r == FLARNFRAME_NOTYET) break;
        if (m->fadeStepsLeft) {
            ZBTFlarn_FadeStep();
            m->fadeStepsLeft--;
        }
        m->framesShown = m->frameNumber;
    }
    return 0;
}
