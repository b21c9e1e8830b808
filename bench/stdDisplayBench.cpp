// Blits and fills of a 640x480 screen in 8 and 16 bits, unkeyed and keyed,
// against memcpy and memset of the same bytes.
#include <cstring>
#include <random>
#include <vector>

#include "BenchMain.h"
#include "General/stdDisplay.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"

namespace {

// Times whole-screen copies and fills through stdDisplay beside the plain memory calls. buffers()
// makes a painted source and destination for a depth on first use, and the benchmarks of that
// depth share them: the source stays as painted, while the destination carries over what the last
// run left. blit, copy, fill and set hold the timed loops, the BM_ functions only choose depth and
// flags, and Setup names the pairs to compare.
const tColorFormat k8 = {STDCOLOR_PALETTIZED, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Three channels of 5, 6 and 5 bits starting at bits 11, 5 and 0; the 3, 2 and 3 are what each
// lacks of 8 bits.
const tColorFormat k565 = {STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};

tVBuffer* newBuffer(const tColorFormat& f) {
    tVBufferFormat vf{};
    vf.width = 640;
    vf.height = 480;
    vf.colorFormat = f;
    return stdDisplay_NewVBuffer(&vf, 0, 0, nullptr);
}

// A picture with transparent areas the way sprites and menu art have them:
// runs of the key among runs of colour.
void paint(tVBuffer* b) {
    // A fresh generator with a fixed seed gives source and destination the same picture, run after
    // run.
    std::mt19937 rng(5);
    int bytes = b->format.colorFormat.bpp / 8;
    for (int y = 0; y < b->format.height; ++y) {
        uint8_t* row = b->pixels + y * b->format.strideBytes;
        // The step is missing on purpose: the inner loop advances x and cuts a run off at the
        // row's end.
        for (int x = 0; x < b->format.width;) {
            int run = 1 + (int)(rng() % 40);
            bool clear = rng() % 3 == 0;
            for (int i = 0; i < run && x < b->format.width; ++i, ++x)
                for (int k = 0; k < bytes; ++k)
                    row[x * bytes + k] = clear ? 0 : (uint8_t)(1 + rng() % 200);
        }
    }
    // Coloured bytes are 1 to 200, so at either depth no coloured pixel can equal this key.
    b->colorKey = 0;
}

struct Buffers {
    tVBuffer* src;
    tVBuffer* dst;
};

Buffers& buffers(int bpp) {
    static Buffers b8{nullptr, nullptr}, b16{nullptr, nullptr};
    Buffers& b = bpp == 8 ? b8 : b16;
    if (!b.src) {
        b.src = newBuffer(bpp == 8 ? k8 : k565);
        b.dst = newBuffer(bpp == 8 ? k8 : k565);
        paint(b.src);
        paint(b.dst);
    }
    return b;
}

void blit(benchmark::State& state, int bpp, int flags) {
    Buffers& b = buffers(bpp);
    for (auto _ : state) {
        stdDisplay_Blit(b.dst, b.src, 0, 0, nullptr, flags);
        benchmark::DoNotOptimize(b.dst->pixels);
        benchmark::ClobberMemory();
    }
    // A keyed blit is credited with the whole source too, key pixels included, so its rate goes by
    // picture size.
    state.SetBytesProcessed(state.iterations() * b.src->format.size);
}

void copy(benchmark::State& state, int bpp) {
    Buffers& b = buffers(bpp);
    for (auto _ : state) {
        memcpy(b.dst->pixels, b.src->pixels, (size_t)b.src->format.size);
        // Nothing reads the copied pixels, so the two calls after this keep the compiler from
        // dropping the copy.
        benchmark::DoNotOptimize(b.dst->pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * b.src->format.size);
}

void fill(benchmark::State& state, int bpp) {
    Buffers& b = buffers(bpp);
    for (auto _ : state) {
        // The two bytes of 0x1234 differ, so a 16-bit fill has to repeat a pair of bytes, while
        // set() repeats the single byte 0x34.
        stdDisplay_FillVBuffer(b.dst, 0x1234, nullptr);
        benchmark::DoNotOptimize(b.dst->pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * b.dst->format.size);
}

void set(benchmark::State& state, int bpp) {
    Buffers& b = buffers(bpp);
    for (auto _ : state) {
        memset(b.dst->pixels, 0x34, (size_t)b.dst->format.size);
        benchmark::DoNotOptimize(b.dst->pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * b.dst->format.size);
}

void BM_Blit8(benchmark::State& s) {
    blit(s, 8, 0);
}
void BM_Blit8Keyed(benchmark::State& s) {
    blit(s, 8, STDDISPLAY_BLIT_KEY);
}
void BM_Memcpy8(benchmark::State& s) {
    copy(s, 8);
}
void BM_Blit16(benchmark::State& s) {
    blit(s, 16, 0);
}
void BM_Blit16Keyed(benchmark::State& s) {
    blit(s, 16, STDDISPLAY_BLIT_KEY);
}
void BM_Memcpy16(benchmark::State& s) {
    copy(s, 16);
}
void BM_Fill8(benchmark::State& s) {
    fill(s, 8);
}
void BM_Memset8(benchmark::State& s) {
    set(s, 8);
}
void BM_Fill16(benchmark::State& s) {
    fill(s, 16);
}
void BM_Memset16(benchmark::State& s) {
    set(s, 16);
}

BENCHMARK(BM_Blit8);
BENCHMARK(BM_Blit8Keyed);
BENCHMARK(BM_Memcpy8);
BENCHMARK(BM_Blit16);
BENCHMARK(BM_Blit16Keyed);
BENCHMARK(BM_Memcpy16);
BENCHMARK(BM_Fill8);
BENCHMARK(BM_Memset8);
BENCHMARK(BM_Fill16);
BENCHMARK(BM_Memset16);

struct Setup {
    Setup() {
        // Static because the platform is started with it and the benchmarks run after this
        // constructor has returned.
        static tHostServices hs;
        stdPlatform_Startup(stdHost_Initialize(&hs));
        benchRatio("BM_Blit8", "BM_Memcpy8");
        benchRatio("BM_Blit8Keyed", "BM_Memcpy8");
        benchRatio("BM_Blit16", "BM_Memcpy16");
        benchRatio("BM_Blit16Keyed", "BM_Memcpy16");
        benchRatio("BM_Fill8", "BM_Memset8");
        benchRatio("BM_Fill16", "BM_Memset16");
    }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
