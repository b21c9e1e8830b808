// The direct fillers, on one core: Mpixels/s of every filler on 8- and
// 16-bit canvases, on a weapon-sized quad of 200 x 150 pixels and on a field
// of 8 x 8 triangles; and the 8-bit opaque textured spans, the member for a
// level 64 texels wide against the generic member of its family (ratio below
// 1: the width member is faster).
#include <string>
#include <vector>

#include "FillBench.h"
#include "Raster/rastDirect.h"
#include "Raster/rastDirectSpans.h"
#include "Raster/rastEntries.h"

namespace {

void BM_DirectQuad(benchmark::State& state) {
    fillbench::runShape(state, rastEntries_Get()->direct, false, false);
}
void BM_DirectTriangles(benchmark::State& state) {
    fillbench::runShape(state, rastEntries_Get()->direct, true, false);
}
BENCHMARK(BM_DirectQuad)->Apply(fillbench::fillerArgs);
BENCHMARK(BM_DirectTriangles)->Apply(fillbench::fillerArgs);

// Args: geometry (1 affine, 2 perspective), lighting (0 unlit, 1 flat, 2
// gouraud), member (0 generic, 4 the 64-wide): 64 spans of 200 pixels
// across a level 64 texels wide, about a texel a pixel.
void BM_DirectSpan8(benchmark::State& state) {
    const int geom = (int)state.range(0), light = (int)state.range(1);
    const int member = (int)state.range(2);
    fillbench::Fixture& f = fillbench::fixture();
    TestCanvas canvas(240, 64, 8);
    tFillState st = {};
    rastFill_Target(&st);
    const tMaterialTexture* tex = f.tex.texture();
    st.level = {tex->levels[0]->pixels, 6, 63u << 16, 63u << 6};
    st.levelWidth = 64;
    st.steps = {-0.0002f, 0.45f, 0.02f, -0.0032f, 7.2f, 0.32f, 0, 32768, 32768};
    st.lightRow = f.cm.get()->lightTable + (light == 1 ? 40 * 256 : 0);
    const tFillSpan span = rastDirectSpans_Family(geom, light)[member];
    std::vector<tEdgeWalker> lefts(64), rights(64);
    for (int y = 0; y < 64; ++y) {
        tEdgeWalker& l = lefts[y];
        l = {};
        l.x = (3 + y % 13) << 16, l.y = y;
        l.invZ = 0.5f, l.uOverZ = 2.0f + y, l.vOverZ = 0.25f * y;
        l.u = y << 16, l.v = y << 15, l.light = 20 << 16;
        rights[y] = l;
        rights[y].x = l.x + (200 << 16);
        rights[y].u = l.u + (190 << 16), rights[y].v = l.v + (10 << 16);
        rights[y].light = 50 << 16;
    }
    for (auto _ : state) {
        for (int y = 0; y < 64; ++y) span(st, lefts[y], rights[y]);
        benchmark::ClobberMemory();
    }
    fillbench::setPixelRate(state, 64 * 200);
}
BENCHMARK(BM_DirectSpan8)
    ->ArgNames({"geom", "light", "member"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int geom : {1, 2})
            for (int light : {0, 1, 2})
                for (int member : {4, 0}) b->Args({geom, light, member});
    });

const int g_ratios = [] {
    static std::vector<std::string> names;
    for (int geom : {1, 2})
        for (int light : {0, 1, 2}) {
            std::string base = "BM_DirectSpan8/geom:" + std::to_string(geom) +
                               "/light:" + std::to_string(light) + "/member:";
            names.push_back(base + "4");
            names.push_back(base + "0");
        }
    for (size_t i = 0; i < names.size(); i += 2) benchRatio(names[i].c_str(), names[i + 1].c_str());
    return 0;
}();

} // namespace
