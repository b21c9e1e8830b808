// Presenting frames: converting an 8-bit palettized or a 16-bit back buffer
// into the screen's pixels, and the whole present (conversion, texture upload
// and drawing) through the SDL back end on SDL's dummy video driver, whose
// renderer works in memory. Each has SDL doing the same work as its peer: the
// 8-bit conversion against SDL's blit of an 8-bit palettized surface, the
// 16-bit one (a plain copy into a 5-6-5 screen) against SDL's blit between
// two 5-6-5 surfaces, and the whole present against SDL's own streaming path
// (the frame blitted into the locked texture, then drawn).
#include <SDL.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "General/stdDisplay.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Platform/stdBackEnds.h"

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

// An SDL surface of the frame's size and depth holding random pixels: 8-bit
// palettized with the bench palette, or 5-6-5.
SDL_Surface* sdlFrame(int w, int h, int bpp) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(
        0, w, h, bpp, bpp == 8 ? SDL_PIXELFORMAT_INDEX8 : SDL_PIXELFORMAT_RGB565);
    if (!s) return nullptr;
    if (bpp == 8) {
        SDL_Color colors[256];
        for (int i = 0; i < 256; ++i)
            colors[i] = {g_palette[i * 3], g_palette[i * 3 + 1], g_palette[i * 3 + 2], 255};
        SDL_SetPaletteColors(s->format->palette, colors, 0, 256);
    }
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * bpp / 8; ++x)
            static_cast<uint8_t*>(s->pixels)[y * s->pitch + x] = (uint8_t)rng();
    return s;
}

// SDL's own blit of a frame into a surface of the screen's layout.
void sdlConvert(benchmark::State& state, int bpp, Uint32 layout) {
    int w = (int)state.range(0), h = (int)state.range(1);
    SDL_Surface* src = sdlFrame(w, h, bpp);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 0, layout);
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
    sdlConvert(s, 8, SDL_PIXELFORMAT_RGB888);
}
void BM_Convert16(benchmark::State& s) {
    convert(s, 16);
}
void BM_SdlCopy16(benchmark::State& s) {
    sdlConvert(s, 16, SDL_PIXELFORMAT_RGB565);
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

// The same present the SDL way, on a window, renderer and streaming texture
// made as the back end makes them.
void sdlPresent(benchmark::State& state, int bpp) {
    int w = (int)state.range(0), h = (int)state.range(1);
    SDL_Window* window = SDL_CreateWindow("bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          w, h, SDL_WINDOW_SHOWN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer,
                                     bpp == 8 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565,
                                     SDL_TEXTUREACCESS_STREAMING, w, h)
                 : nullptr;
    SDL_Surface* src = sdlFrame(w, h, bpp);
    if (texture && src) {
        SDL_RenderSetLogicalSize(renderer, w, h);
        for (auto _ : state) {
            SDL_Surface* screen = nullptr;
            if (SDL_LockTextureToSurface(texture, nullptr, &screen) != 0) break;
            SDL_BlitSurface(src, nullptr, screen, nullptr);
            SDL_UnlockTexture(texture);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
        }
        state.SetItemsProcessed(state.iterations());
        state.SetBytesProcessed(state.iterations() * (int64_t)w * h * bpp / 8);
    } else {
        state.SkipWithError(SDL_GetError());
    }
    if (src) SDL_FreeSurface(src);
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
}

void BM_Present8(benchmark::State& s) {
    present(s, 8);
}
void BM_SdlPresent8(benchmark::State& s) {
    sdlPresent(s, 8);
}
void BM_Present16(benchmark::State& s) {
    present(s, 16);
}
void BM_SdlPresent16(benchmark::State& s) {
    sdlPresent(s, 16);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({640, 480})->Args({1280, 1024})->Args({1920, 1080});
}

BENCHMARK(BM_Convert8)->Apply(sizes);
BENCHMARK(BM_SdlConvert8)->Apply(sizes);
BENCHMARK(BM_Convert16)->Apply(sizes);
BENCHMARK(BM_SdlCopy16)->Apply(sizes);
BENCHMARK(BM_Present8)->Args({640, 480})->Args({1280, 1024});
BENCHMARK(BM_SdlPresent8)->Args({640, 480})->Args({1280, 1024});
BENCHMARK(BM_Present16)->Args({640, 480});
BENCHMARK(BM_SdlPresent16)->Args({640, 480});

struct Setup {
    Setup() {
        static tHostServices hs;
        stdPlatform_Startup(stdHost_Initialize(&hs));
        for (int i = 0; i < 768; ++i) g_palette[i] = (uint8_t)(i * 37);
        SDL_setenv("SDL_VIDEODRIVER", "dummy", 0);
        stdBackEnds_Startup();
        for (std::string size : {"/640/480", "/1280/1024", "/1920/1080"}) {
            benchRatio(("BM_Convert8" + size).c_str(), ("BM_SdlConvert8" + size).c_str());
            benchRatio(("BM_Convert16" + size).c_str(), ("BM_SdlCopy16" + size).c_str());
        }
        for (std::string size : {"/640/480", "/1280/1024"})
            benchRatio(("BM_Present8" + size).c_str(), ("BM_SdlPresent8" + size).c_str());
        benchRatio("BM_Present16/640/480", "BM_SdlPresent16/640/480");
    }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
