// The player's picture copy of a 640 x 350 picture, plain, line-doubled
// (640 x 175) and pixel-doubled (320 x 175), against memcpy of the same
// bytes; and one tick (read, decode, sound, copy) per frame of the sample
// movie, without a sound driver.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "General/stdPlatform.h"
#include "Movie/ZBTFlarn.h"
#include "dgBytes.h"
#include "dgMovie.h"

namespace {

constexpr int kW = 640, kH = 350;

tHostServices g_hs;
// Time in milliseconds as the player reads it through g_hs.clockMs. It stands still during the
// blit runs and moves on only in BM_TickPerFrame.
uint32_t g_clock = 1000;
uint32_t clock() {
    return g_clock;
}

// Buffers and player state shared by the benchmarks here. The constructor fills g_hs first and
// then puts in the fake clock, because the host's own initialisation could overwrite it; both
// steps come before the platform and the player receive the table.
struct Setup {
    std::vector<uint8_t> picture = std::vector<uint8_t>(kW * kH);
    std::vector<uint8_t> screen = std::vector<uint8_t>(640 * 480);
    Setup() {
        stdHost_Initialize(&g_hs);
        g_hs.clockMs = clock;
        stdPlatform_Startup(&g_hs);
        ZBTFlarn_Initialize(&g_hs, nullptr);
        // The cast wraps at 256 and the row number shifts the pattern from row to row: pixel 1 is
        // 7, and the first pixel of row 1 is 640 * 7 + 1 = 4481, stored as 129.
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = (uint8_t)(i * 7 + i / 640);
    }
};

// Built on the first call and kept until exit, so the picture pointer that blit leaves in the
// movie stays valid between runs.
Setup& setup() {
    static Setup s;
    return s;
}

void blit(benchmark::State& state, int width, int height, int flags) {
    Setup& s = setup();
    tFlarnMovie* m = ZBTFlarn_GetMovie();
    m->picture = s.picture.data();
    // The pitch stays 640 for the 320-wide picture too, which is thus the left half of the first
    // 175 rows of the same buffer.
    m->picturePitch = kW;
    m->pictureLeft = m->pictureTop = 0;
    m->pictureWidth = (int16_t)width;
    m->pictureHeight = (int16_t)height;
    m->playFlags = flags;
    // Starting 65 rows down centres the 350 rows in 480, with 65 left over below.
    tFlarnSurface dest = {s.screen.data() + 65 * 640, 640, kH, 1};
    tFlarnRect clip = {0, 0, kW, kH};
    for (auto _ : state) {
        m->rebase = 1; // always due: never skipped
        ZBTFlarn_Blit(&dest, &clip);
        benchmark::DoNotOptimize(s.screen.data());
        benchmark::ClobberMemory();
    }
    // Counts 224,000 bytes a pass whatever the source size (a pixel-doubled picture holds only
    // 56,000), so the rates compare directly with BM_MemcpyPicture.
    state.SetBytesProcessed(state.iterations() * kW * kH);
}

void BM_BlitPlain(benchmark::State& s) {
    blit(s, kW, kH, 0);
}
void BM_BlitLineDoubled(benchmark::State& s) {
    blit(s, kW, kH / 2, FLARN_PLAY_LINEDOUBLE);
}
void BM_BlitPixelDoubled(benchmark::State& s) {
    blit(s, kW / 2, kH / 2, FLARN_PLAY_PIXELDOUBLE);
}

void BM_MemcpyPicture(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        for (int y = 0; y < kH; ++y)
            memcpy(s.screen.data() + (65 + y) * 640, s.picture.data() + y * kW, kW);
        benchmark::DoNotOptimize(s.screen.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kW * kH);
}

// The sample movie (as orvane-mkdata makes it) in a temporary file.
const std::string& sampleMovie() {
    // The library may call a benchmark several times to settle its iteration count; the static
    // initialiser encodes and writes the movie on the first call only.
    static std::string path = [] {
        dg::MovieSceneSpec spec;
        spec.width = kW;
        spec.height = kH;
        spec.seconds = 12.0;
        spec.chord = true;
        dg::MovieScene scene = dg::movieScene(spec);
        dg::MovieEncodeSpec enc;
        enc.switchFrame = scene.frames / 2;
        enc.subtitles = {{20, 65, 1}, {110, 155, 2}};
        dg::MovieEncoded movie;
        dg::encodeMovie(scene, enc, &movie);
        std::string p = benchFolder() + "/vxrintro.san";
        dg::writeFile(p, movie.file);
        return p;
    }();
    return path;
}

void BM_TickPerFrame(benchmark::State& state) {
    Setup& s = setup();
    const std::string& path = sampleMovie();
    ZBTFlarn_SetSoundDriver(nullptr);
    if (!ZBTFlarn_New(1000000, 640, 480)) {
        state.SkipWithError("no player");
        return;
    }
    tFlarnSurface dest = {s.screen.data() + 65 * 640, 640, kH, 1};
    tFlarnRect clip = {0, 0, kW, kH};
    // The streamer's waits shortened from 100 ms: the reading thread keeps
    // up with a decoder that runs as fast as it can.
    ZBTFlarn_SetSleep(
        [](uint32_t) { std::this_thread::sleep_for(std::chrono::microseconds(100)); });
    ZBTFlarn_Play(path.c_str(), 0);
    int64_t frames = 0;
    for (auto _ : state) {
        int32_t ready = 0, ended = 0, text = 0, kind = 0;
        const uint32_t* palette = nullptr;
        g_clock += 67; // a frame's time: every tick reports one
        ZBTFlarn_Tick(&ready, &ended, &text, &kind, &palette);
        ZBTFlarn_Blit(&dest, &clip);
        frames += ready;
        // Reopening the movie is kept out of the measured time. Twelve seconds at 67 ms a tick
        // make about 180 ticks between restarts.
        if (ended) {
            state.PauseTiming();
            ZBTFlarn_Stop();
            ZBTFlarn_Play(path.c_str(), 0);
            state.ResumeTiming();
        }
    }
    ZBTFlarn_Stop();
    ZBTFlarn_Free();
    ZBTFlarn_SetSleep(nullptr);
    state.counters["frames/s"] = benchmark::Counter((double)frames, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(frames);
}

BENCHMARK(BM_BlitPlain);
BENCHMARK(BM_BlitLineDoubled);
BENCHMARK(BM_BlitPixelDoubled);
BENCHMARK(BM_MemcpyPicture);
// Wall-clock time, because the reading thread does part of the work and the main thread's CPU time
// would miss both that and any waiting.
BENCHMARK(BM_TickPerFrame)->UseRealTime();

const bool kRatios = [] {
    benchRatio("BM_BlitPlain", "BM_MemcpyPicture");
    benchRatio("BM_BlitLineDoubled", "BM_MemcpyPicture");
    benchRatio("BM_BlitPixelDoubled", "BM_MemcpyPicture");
    return true;
}();

} // namespace
