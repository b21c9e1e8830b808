// The z-buffered fillers, on one core: Mpixels/s of every filler on 8- and
// 16-bit canvases of depth shift 6, on a weapon-sized quad of 200 x 150
// pixels in front of a cleared depth buffer (the clear of its rows counted
// in) and on a field of 8 x 8 triangles; the opaque textured fillers' quad
// wholly hidden against wholly visible (ratio below 1: a hidden pixel is
// cheaper). Then the reference frame: colour and depth cleared, the room
// through the span buffer and its things through these fillers, frames/s at
// 640 x 480 and 1920 x 1080; and the whole room through these fillers.
#include <cstring>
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
BENCHMARK(BM_ZBufferHidden)
    ->ArgNames({"slot", "bpp", "hidden"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int slot : {(int)FILLER_AFFINE_GOURAUD, (int)FILLER_PERSP_GOURAUD})
            for (int bpp : {8, 16})
                for (int hidden : {1, 0}) b->Args({slot, bpp, hidden});
    });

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
    gfxRender_options.maxGeometryMode = 5;
    gfxRender_options.maxLightingMode = 5;
    gfxRender_options.maxTextureMode = 3;
    TestCanvas canvas(width, height, bpp);
    canvas.setView(90.0f, 0.05f);
    ProjectedScene scene(dg::roomScene(), *s.data, true);
    gfxDrawList_SetRasterEntries(rastEntries_Get());
    const uint32_t world = spanBuffer ? (uint32_t)scene.world() : 0;
    for (auto _ : state) {
        scene.restoreLight();
        fillbench::clearRows(canvas, 0, height);
        if (world) {
            rastSpanBuffer_BeginFlush();
            rastSpanBuffer_Flush(scene.data(), world);
        }
        for (uint32_t i = world; i < scene.count(); ++i) gfxDrawList_DrawPolyZ(&scene.data()[i]);
        benchmark::ClobberMemory();
    }
    const double frames = (double)state.iterations();
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["Mpixels/s"] =
        benchmark::Counter(frames * width * height / 1e6, benchmark::Counter::kIsRate);
    state.counters["polys"] = scene.count();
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
    static std::vector<std::string> names;
    for (int slot : {(int)FILLER_AFFINE_GOURAUD, (int)FILLER_PERSP_GOURAUD})
        for (int bpp : {8, 16}) {
            std::string base = "BM_ZBufferHidden/slot:" + std::to_string(slot) +
                               "/bpp:" + std::to_string(bpp) + "/hidden:";
            names.push_back(base + "1");
            names.push_back(base + "0");
        }
    for (size_t i = 0; i < names.size(); i += 2) benchRatio(names[i].c_str(), names[i + 1].c_str());
    return 0;
}();

} // namespace
