// The z-buffered fillers, on one core: Mpixels/s of every filler on 8- and
// 16-bit canvases of depth shift 6, on a weapon-sized quad of 200 x 150
// pixels in front of a cleared depth buffer (the clear of its rows counted
// in) and on a field of 8 x 8 triangles; the opaque textured fillers' quad
// wholly hidden against wholly visible (ratio below 1: a hidden pixel is
// cheaper), and spans of 8 pixels against spans of 200 over the same pixels
// (ratio above 1: a short span costs more a pixel). Then the reference
// frame: colour and depth cleared, the room through the span buffer and its
// things through these fillers, frames/s at 640 x 480 and 1920 x 1080; and
// the whole room through these fillers.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "FillBench.h"
#include "Raster/rastEntries.h"
#include "Raster/rastSpanBuffer.h"
#include "Raster/rastZBuffer.h"
#include "RoomBench.h"

namespace {

void BM_ZBufferQuad(benchmark::State& state) {
    fillbench::runShape(state, rastEntries_Get()->zbuffer, false, true);
}
void BM_ZBufferTriangles(benchmark::State& state) {
    fillbench::runShape(state, rastEntries_Get()->zbuffer, true, true);
}
BENCHMARK(BM_ZBufferQuad)->Apply(fillbench::fillerArgs);
BENCHMARK(BM_ZBufferTriangles)->Apply(fillbench::fillerArgs);

// Args: filler slot, bits per pixel, hidden: the quad behind a depth buffer
// of 0xFFFF (every span masked away), or in front of a cleared one.
void BM_ZBufferHidden(benchmark::State& state) {
    const int slot = (int)state.range(0), bpp = (int)state.range(1);
    const bool hidden = state.range(2) != 0;
    TestCanvas canvas(320, 200, bpp);
    canvas.clear(0, hidden ? 0xFFFF : 0);
    TestPolys polys;
    fillbench::quad(polys, 60, 25);
    const tFillerFunc f = rastEntries_Get()->zbuffer[slot];
    for (auto _ : state) {
        if (!hidden) fillbench::clearRows(canvas, 25, 175);
        fillbench::fillAll(f, polys);
        benchmark::ClobberMemory();
    }
    fillbench::setPixelRate(state, 200 * 150);
    state.SetLabel(testSlotName(slot));
}
// Args: filler slot, bits per pixel, span length: 64 rows of 200 pixels in
// front of a cleared depth buffer, as one quad 200 pixels wide or as 25
// quads 8 pixels wide side by side; equal pixels, the short spans paying
// their walk and set-up 25 times a row.
void BM_ZBufferSpanLength(benchmark::State& state) {
    const int slot = (int)state.range(0), bpp = (int)state.range(1);
    const int length = (int)state.range(2);
    fillbench::Fixture& f = fillbench::fixture();
    TestCanvas canvas(320, 200, bpp);
    TestPolys polys;
    for (int x = 60; x < 260; x += length) {
        const float x0 = (float)x, x1 = (float)(x + length);
        const float u0 = 2.0f * (x0 - 60), u1 = 2.0f * (x1 - 60);
        tDrawPoly& p = polys.add({{x0, 25, 1, u0, 0, 20},
                                  {x0, 89, 1, u0, 128, 60},
                                  {x1, 89, 1, u1, 128, 60},
                                  {x1, 25, 1, u1, 0, 20}});
        p.material = f.tex.get();
        p.colormap = f.cm.get();
    }
    const tFillerFunc fill = rastEntries_Get()->zbuffer[slot];
    for (auto _ : state) {
        fillbench::clearRows(canvas, 25, 89);
        fillbench::fillAll(fill, polys);
        benchmark::ClobberMemory();
    }
    fillbench::setPixelRate(state, 200 * 64);
    state.SetLabel(testSlotName(slot));
}

// The opaque gouraud fillers, affine and perspective, on 8- and 16-bit
// canvases, each with the third argument `kOurs` and `kPeer`; and a ratio
// line for each such pair of `name`, whose third argument is `arg`.
constexpr int kPairSlots[] = {FILLER_AFFINE_GOURAUD, FILLER_PERSP_GOURAUD};

template <int kOurs, int kPeer> void pairArgs(benchmark::internal::Benchmark* b) {
    for (int slot : kPairSlots)
        for (int bpp : {8, 16})
            for (int third : {kOurs, kPeer}) b->Args({slot, bpp, third});
}

void pairRatios(const char* name, const char* arg, int ours, int peer) {
    static std::deque<std::string> names;
    for (int slot : kPairSlots)
        for (int bpp : {8, 16}) {
            const std::string base = std::string(name) + "/slot:" + std::to_string(slot) +
                                     "/bpp:" + std::to_string(bpp) + "/" + arg + ":";
            names.push_back(base + std::to_string(ours));
            names.push_back(base + std::to_string(peer));
            benchRatio(names[names.size() - 2].c_str(), names.back().c_str());
        }
}

BENCHMARK(BM_ZBufferHidden)->ArgNames({"slot", "bpp", "hidden"})->Apply(pairArgs<1, 0>);
BENCHMARK(BM_ZBufferSpanLength)->ArgNames({"slot", "bpp", "length"})->Apply(pairArgs<8, 200>);

int heightOf(int width) {
    return width == 640 ? 480 : 1080;
}

// The room at the mip levels distance picks, lit no darker than its
// ambient light. Args: width, bits per pixel, 1 for the world through the
// span buffer and the things through the z-buffered fillers, 0 for
// everything through the z-buffered fillers.
void BM_Room(benchmark::State& state, bool spanBuffer) {
    RoomBench& s = roomBench();
    if (!s.data->ok()) {
        state.SkipWithError("the room's data did not load");
        return;
    }
    const int width = (int)state.range(0), height = heightOf(width), bpp = (int)state.range(1);
    RoomFrame frame(s, width, height, bpp, spanBuffer);
    for (auto _ : state) {
        frame.draw();
        benchmark::ClobberMemory();
    }
    const double frames = (double)state.iterations();
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["Mpixels/s"] =
        benchmark::Counter(frames * width * height / 1e6, benchmark::Counter::kIsRate);
    state.counters["polys"] = frame.scene->count();
}

void BM_RoomFrame(benchmark::State& state) {
    BM_Room(state, true);
}
void BM_RoomZBuffer(benchmark::State& state) {
    BM_Room(state, false);
}
void roomArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"width", "bpp"});
    for (int width : {640, 1920})
        for (int bpp : {8, 16}) b->Args({width, bpp});
}
BENCHMARK(BM_RoomFrame)->Apply(roomArgs);
BENCHMARK(BM_RoomZBuffer)->Apply(roomArgs);

const int g_ratios = [] {
    pairRatios("BM_ZBufferHidden", "hidden", 1, 0);
    pairRatios("BM_ZBufferSpanLength", "length", 8, 200);
    return 0;
}();

} // namespace
