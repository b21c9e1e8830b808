// The span buffer drawing the reference room (about 1,150 polygons of the
// hall and the things in it) into one canvas, on one core: frames/s and
// Mpixels/s of the canvas, with the spans and early drains of the span pool
// per flush. Solid in each lighting (unlit, flat, gouraud) and textured, on
// 8- and 16-bit canvases of 640 x 480 and 1920 x 1080. Then a canvas-filling
// solid polygon against memset of the same colour and depth bytes.
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "Raster/rastSpanBuffer.h"
#include "RoomBench.h"
#include "TestCanvas.h"
#include "TestPolys.h"

namespace {

int heightOf(int width) {
    return width == 640 ? 480 : 1080;
}

// Args: width, bits per pixel, maximum geometry (3 solid, 4 textured),
// maximum lighting (0 unlit, 1 flat, 3 gouraud).
void BM_Room(benchmark::State& state) {
    RoomBench& s = roomBench();
    if (!s.data->ok()) {
        state.SkipWithError("the room's data did not load");
        return;
    }
    int width = (int)state.range(0), height = heightOf(width), bpp = (int)state.range(1);
    gfxRender_options.maxGeometryMode = (int32_t)state.range(2);
    gfxRender_options.maxLightingMode = (int32_t)state.range(3);
    gfxRender_options.maxTextureMode = 3;
    TestCanvas canvas(width, height, bpp);
    canvas.setView(90.0f, 0.05f);
    ProjectedScene scene(dg::roomScene(), *s.data);
    uint64_t spans = 0, drains = 0;
    for (auto _ : state) {
        scene.restoreLight();
        rastSpanBuffer_BeginFlush();
        rastSpanBuffer_Flush(scene.data(), scene.count());
        spans += rastSpanBuffer_stats.spans;
        drains += rastSpanBuffer_stats.drains;
    }
    double frames = (double)state.iterations();
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["Mpixels/s"] =
        benchmark::Counter(frames * width * height / 1e6, benchmark::Counter::kIsRate);
    state.counters["polys"] = scene.count();
    state.counters["spans"] = (double)spans / frames;
    state.counters["drains"] = (double)drains / frames;
}

void roomArgs(benchmark::internal::Benchmark* b, int geometry, std::vector<int> lightings) {
    for (int width : {640, 1920})
        for (int bpp : {8, 16})
            for (int lighting : lightings) b->Args({width, bpp, geometry, lighting});
    b->ArgNames({"width", "bpp", "geometry", "lighting"});
}

void BM_RoomSolid(benchmark::State& state) {
    BM_Room(state);
}
BENCHMARK(BM_RoomSolid)->Apply([](benchmark::internal::Benchmark* b) {
    roomArgs(b, 3, {0, 1, 3});
});

// Textured as the scene has it: the world perspective-mapped, the things
// mostly affine, lit per vertex, at the mip levels their distance picks.
void BM_RoomTextured(benchmark::State& state) {
    BM_Room(state);
}
BENCHMARK(BM_RoomTextured)->Apply([](benchmark::internal::Benchmark* b) {
    roomArgs(b, 4, {0, 3});
});

// One solid polygon over the whole canvas: the fill and the depth behind it.
void BM_SolidFill(benchmark::State& state) {
    int width = (int)state.range(0), height = heightOf(width);
    TestCanvas canvas(width, height, 8);
    TestPolys polys;
    polys.add({{-1, -1, 2},
               {-1, height + 1.0f, 2},
               {width + 1.0f, height + 1.0f, 2},
               {width + 1.0f, -1, 2}},
              7);
    gfxRender_options.maxGeometryMode = 5;
    gfxRender_options.maxLightingMode = 5;
    gfxRender_options.zMode = RENDER_ZMODE_WRITE;
    for (auto _ : state) {
        rastSpanBuffer_BeginFlush();
        rastSpanBuffer_Flush(polys.data(), polys.count());
    }
    state.counters["Mpixels/s"] = benchmark::Counter(
        (double)state.iterations() * width * height / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolidFill)->Arg(640)->Arg(1920);

// The same bytes set with memset, row by row as the fill writes them.
void BM_Memset(benchmark::State& state) {
    int width = (int)state.range(0), height = heightOf(width);
    TestCanvas canvas(width, height, 8);
    for (auto _ : state) {
        for (int y = 0; y < height; ++y) {
            memset(canvas.pixel8(0, y), 7, (size_t)width);
            memset(canvas.depthAt(0, y), 2, (size_t)width * 2);
        }
        benchmark::ClobberMemory();
    }
    state.counters["Mpixels/s"] = benchmark::Counter(
        (double)state.iterations() * width * height / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Memset)->Arg(640)->Arg(1920);

const int g_ratios = [] {
    benchRatio("BM_SolidFill/640", "BM_Memset/640");
    benchRatio("BM_SolidFill/1920", "BM_Memset/1920");
    return 0;
}();

} // namespace
