// Presenting frames: converting an 8-bit palettized or a 16-bit back buffer
// into the screen's pixels, against SDL converting an 8-bit palettized
// surface into the same pixel layout; and the whole present (conversion,
// texture upload and drawing) through the SDL back end on SDL's dummy video
// driver, whose renderer works in memory.
#include <SDL.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "General/stdDisplay.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Platform/stdDisplaySdl.h"

namespace {

const tColorFormat k8 = {STDCOLOR_PALETTIZED, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const tColorFormat k565 = {STDCOLOR_RGB, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3, 0, 0, 0};

uint8_t g_palette[768];

tVBuffer* newFrame(int w, int h, const tColorFormat& f) {
    tVBufferFormat vf{};
    vf.width = w;
    vf.height = h;
    vf.colorFormat = f;
    tVBuffer* b = stdDisplay_NewVBuffer(&vf, 0, 0, g_palette);
    std::mt19937 rng(3);
    for (int64_t i = 0; i < b->format.size; ++i) b->pixels[i] = (uint8_t)rng();
    return b;
}

void convert(benchmark::State& state, int bpp) {
    int w = (int)state.range(0), h = (int)state.range(1);
    tVBuffer* src = newFrame(w, h, bpp == 8 ? k8 : k565);
    int format = bpp == 8 ? STDDISPLAY_FRAME_XRGB8888 : STDDISPLAY_FRAME_RGB565;
    int32_t pitch = w * (bpp == 8 ? 4 : 2);
    std::vector<uint8_t> dst((size_t)pitch * h);
    for (auto _ : state) {
        stdDisplay_ConvertFrame(dst.data(), pitch, format, src, g_palette);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * (int64_t)pitch * h);
    stdDisplay_FreeVBuffer(src);
}

// SDL's own conversion of an 8-bit palettized surface to a layout.
void sdlConvert(benchmark::State& state, Uint32 layout) {
    int w = (int)state.range(0), h = (int)state.range(1);
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, w, h, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 0, layout);
    SDL_Color colors[256];
    for (int i = 0; i < 256; ++i)
        colors[i] = {g_palette[i * 3], g_palette[i * 3 + 1], g_palette[i * 3 + 2], 255};
    SDL_SetPaletteColors(src->format->palette, colors, 0, 256);
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            static_cast<uint8_t*>(src->pixels)[y * src->pitch + x] = (uint8_t)rng();
    for (auto _ : state) {
        SDL_BlitSurface(src, nullptr, dst, nullptr);
        benchmark::DoNotOptimize(dst->pixels);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * (int64_t)dst->pitch * h);
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

void BM_Convert8(benchmark::State& s) {
    convert(s, 8);
}
void BM_SdlConvert8(benchmark::State& s) {
    sdlConvert(s, SDL_PIXELFORMAT_RGB888);
}
void BM_Convert16(benchmark::State& s) {
    convert(s, 16);
}
void BM_SdlConvert8To565(benchmark::State& s) {
    sdlConvert(s, SDL_PIXELFORMAT_RGB565);
}

// The whole present on a window of the frame's size.
void present(benchmark::State& state, int bpp) {
    int w = (int)state.range(0), h = (int)state.range(1);
    stdDisplay_Startup();
    stdDisplay_OpenDevice(0);
    const tDisplayState* st = stdDisplay_GetState();
    int index = -1;
    for (int i = 0; i < st->numModes; ++i) {
        const tVBufferFormat& f = st->modes[i].format;
        if (f.width == w && f.height == h && f.colorFormat.bpp == bpp &&
            (bpp == 8 || f.colorFormat.greenBits == 6))
            index = i;
    }
    if (index < 0 || !stdDisplay_SetMode(index, g_palette, 1)) {
        state.SkipWithError("no such mode");
        stdDisplay_CloseDevice();
        return;
    }
    tVBuffer* back = stdDisplay_GetBackBuffer();
    std::mt19937 rng(3);
    for (int64_t i = 0; i < back->format.size; ++i) back->pixels[i] = (uint8_t)rng();
    for (auto _ : state) stdDisplay_Present();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * (int64_t)back->format.size);
    stdDisplay_CloseDevice();
}

void BM_Present8(benchmark::State& s) {
    present(s, 8);
}
void BM_Present16(benchmark::State& s) {
    present(s, 16);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({640, 480})->Args({1280, 1024})->Args({1920, 1080});
}

BENCHMARK(BM_Convert8)->Apply(sizes);
BENCHMARK(BM_SdlConvert8)->Apply(sizes);
BENCHMARK(BM_Convert16)->Apply(sizes);
BENCHMARK(BM_SdlConvert8To565)->Apply(sizes);
BENCHMARK(BM_Present8)->Args({640, 480})->Args({1280, 1024});
BENCHMARK(BM_Present16)->Args({640, 480});

struct Setup {
    Setup() {
        static tHostServices hs;
        stdPlatform_Startup(stdHost_Initialize(&hs));
        for (int i = 0; i < 768; ++i) g_palette[i] = (uint8_t)(i * 37);
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (stdDisplaySdl_Startup()) stdDisplay_SetDriver(stdDisplaySdl_GetDriver());
        for (std::string size : {"/640/480", "/1280/1024", "/1920/1080"}) {
            benchRatio(("BM_Convert8" + size).c_str(), ("BM_SdlConvert8" + size).c_str());
            benchRatio(("BM_Convert16" + size).c_str(), ("BM_SdlConvert8To565" + size).c_str());
        }
    }
} g_setup;

} // namespace
