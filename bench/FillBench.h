// What the one-polygon fillers' benchmarks share: a 64 x 64 texture of four
// levels, decodable colormap tables, and the two shapes they are measured
// on, a weapon-sized quad of 200 x 150 pixels leaning away from the eye and
// a field of 8 x 8 triangles, drawn through any filler slot of a family.
#pragma once

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "Raster/Common/rastFill.h"
#include "TestCanvas.h"
#include "TestColormap.h"
#include "TestFill.h"
#include "TestPolys.h"

namespace fillbench {

struct Fixture {
    TestColormap cm;
    TestTexture tex{64, 64, 4, false, [](int k, int x, int y) {
                        return (uint8_t)(((x * 5 + y * 3 + k) & 0x7F) + 1);
                    }};
    Fixture() {
        cm.setTrans([](int s, int d) { return (s + d) >> 1; });
        cm.setIndex16([](int d) { return d & 0xFF; });
        gfxColormap_pPalColormap = cm.get();
    }
};

inline Fixture& fixture() {
    static Fixture f;
    return f;
}

// The quad: 200 x 150 pixels, its far edge at twice the depth of the near
// one, two texels a pixel across, lit from row 20 to row 60.
inline void quad(TestPolys& polys, float x, float y, float nearZ = 1.0f) {
    Fixture& f = fixture();
    tDrawPoly& p = polys.add({{x, y, 2 * nearZ, 0, 0, 20},
                              {x, y + 150, nearZ, 0, 300, 60},
                              {x + 200, y + 150, nearZ, 400, 300, 60},
                              {x + 200, y, 2 * nearZ, 400, 0, 20}});
    p.material = f.tex.get();
    p.colormap = f.cm.get();
}

// 8 x 8 triangles, two to a cell, over a w x h area.
inline void triangles(TestPolys& polys, int w, int h, float nearZ = 1.0f) {
    Fixture& f = fixture();
    for (int y = 0; y + 8 <= h; y += 8)
        for (int x = 0; x + 8 <= w; x += 8) {
            float fx = (float)x + 0.25f, fy = (float)y + 0.5f;
            float z = nearZ * (1.0f + (float)y / (float)h);
            tDrawPoly& a = polys.add({{fx, fy, z, 0, 0, 30},
                                      {fx, fy + 8, z, 0, 16, 40},
                                      {fx + 8, fy + 8, z, 16, 16, 50}});
            tDrawPoly& b = polys.add({{fx, fy, z, 0, 0, 30},
                                      {fx + 8, fy + 8, z, 16, 16, 50},
                                      {fx + 8, fy, z, 16, 0, 20}});
            a.material = b.material = f.tex.get();
            a.colormap = b.colormap = f.cm.get();
        }
}

// The lighting modes' intensities are rows already, as the dispatch leaves
// them; the flat fillers take row 40.
inline void fillAll(tFillerFunc f, TestPolys& polys) {
    tMaterialCel* cel = fixture().tex.get()->cels[0];
    for (tDrawPoly& p : polys.polys()) f(&p, cel, 40.0f);
}

// Colour and depth of rows y0..y1 - 1 set to 0.
inline void clearRows(TestCanvas& canvas, int y0, int y1) {
    const size_t bytes = (size_t)canvas.width() * (canvas.bpp() / 8);
    for (int y = y0; y < y1; ++y) {
        memset(canvas.pixel8(0, y), 0, bytes);
        memset(canvas.depthAt(0, y), 0, (size_t)canvas.width() * 2);
    }
}

inline void setPixelRate(benchmark::State& state, double pixelsPerIteration) {
    state.counters["Mpixels/s"] = benchmark::Counter(
        (double)state.iterations() * pixelsPerIteration / 1e6, benchmark::Counter::kIsRate);
}

} // namespace fillbench

namespace fillbench {

// One filler of a family (Args: slot, bits per pixel) on the quad or the
// triangles of a 320 x 200 canvas, each iteration; with `clear` the rows
// they cover cleared first, colour and depth (not for points, which read no
// depth: the clear would be all their figure measured).
inline void runShape(benchmark::State& state, const tFillerFunc* family, bool triangles,
                     bool clear) {
    const int slot = (int)state.range(0), bpp = (int)state.range(1);
    TestCanvas canvas(320, 200, bpp);
    TestPolys polys;
    if (triangles)
        fillbench::triangles(polys, 320, 200);
    else
        quad(polys, 60, 25);
    const tFillerFunc f = family[slot];
    for (auto _ : state) {
        if (clear && slot != FILLER_POINTS)
            clearRows(canvas, triangles ? 0 : 25, triangles ? 200 : 175);
        fillAll(f, polys);
        benchmark::ClobberMemory();
    }
    const double pixels = triangles ? 32.0 * polys.count() : 200.0 * 150.0;
    const double points = triangles ? 3.0 * polys.count() : 4.0;
    setPixelRate(state, slot == FILLER_POINTS ? points : pixels);
    state.SetLabel(testSlotName(slot));
}

// Every filler but the outline (the line primitive's), on 8- and 16-bit
// canvases.
inline void fillerArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"slot", "bpp"});
    for (int bpp : {8, 16})
        for (int slot = 0; slot < FILLER_COUNT; ++slot)
            if (slot != FILLER_WIRE) b->Args({slot, bpp});
}

} // namespace fillbench
