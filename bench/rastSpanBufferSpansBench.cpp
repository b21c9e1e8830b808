// The span buffer's textured span routines: Mpixels/s of each family
// (affine and perspective, 8- and 16-bit targets, unlit, flat and gouraud,
// opaque drawers and colour-keyed spans) at span lengths 8, 64 and 640, on a
// level 64 texels wide; and the 64-wide member against the generic member of
// the same family (ratio below 1: the width member is faster).
#include <random>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "Raster/rastSpanBufferSpans.h"
#include "TestCanvas.h"
#include "TestColormap.h"

namespace {

constexpr int kRows = 64;

struct Fixture {
    TestColormap cm;
    std::vector<uint8_t> level;
    Fixture() : level(64 * 64) {
        std::mt19937 rng(5);
        for (uint8_t& t : level) t = (uint8_t)(rng() & 0xFF);
        for (size_t i = 0; i < level.size(); i += 7) level[i] = 0; // holes for the keyed
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Args: kind (1 affine, 2 perspective), bits per pixel, lighting (0 unlit,
// 1 flat, 2 gouraud), keyed, span length, member (0 generic, 4 the 64-wide).
void BM_Drawer(benchmark::State& state) {
    Fixture& f = fixture();
    int kind = (int)state.range(0), bpp = (int)state.range(1), light = (int)state.range(2);
    bool keyed = state.range(3) != 0;
    int length = (int)state.range(4), member = (int)state.range(5);
    TestCanvas canvas(640 + 16, kRows, bpp);
    rastSpanBuffer_BeginFlush();
    tSpanDrawState st = rastSpanBuffer_drawState;
    st.texels = f.level.data();
    st.mipLevel = 0;
    st.widthShift = 6;
    st.uMask = 63 << 16;
    st.vMask = 63 << 6;
    st.uBias = st.vBias = 32768;
    st.levelStride = 64;
    // A gouraud span walks rows 20 to 29 from the tables' start, which it
    // never leaves; the others take one row inside them.
    const bool walks = light == 2;
    st.lightRow = f.cm.get()->lightTable + (kind == 1 && !walks ? 40 * 256 : 0);
    st.colorRow16 = f.cm.get()->colorTable16 + (walks ? 0 : 63 * 256);
    st.zStepFixed = 12;
    // A receding floor: 1/z, u/z and v/z change along the span about a
    // texel a pixel.
    st.zStep = -0.0002f, st.uzStep = 0.45f, st.vzStep = 0.02f;
    st.zStep16 = 16 * st.zStep, st.uzStep16 = 16 * st.uzStep, st.vzStep16 = 16 * st.vzStep;
    tSpanDrawer draw = keyed ? rastSpanBufferSpans_KeySpan(kind, bpp, light)
                             : rastSpanBufferSpans_Family(kind, bpp, light)[member];
    std::vector<tSpan> spans(kRows);
    for (int y = 0; y < kRows; ++y) {
        tSpan& s = spans[y];
        s = {};
        s.x = 3 + (y % 13), s.count = length, s.y = y;
        s.invZ = 0.5f, s.uOverZ = 2.0f + y, s.vOverZ = 0.25f * y;
        s.u = y << 16, s.uStep = 60000, s.v = y << 15, s.vStep = 3000;
        s.light = 20 << 16, s.lightStep = 900;
    }
    for (auto _ : state) {
        for (const tSpan& s : spans) draw(s, st);
        benchmark::ClobberMemory();
    }
    state.counters["Mpixels/s"] = benchmark::Counter(
        (double)state.iterations() * kRows * length / 1e6, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Drawer)
    ->ArgNames({"kind", "bpp", "light", "key", "length", "member"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int kind : {1, 2})
            for (int bpp : {8, 16})
                for (int light : {0, 1, 2})
                    for (int key : {0, 1})
                        for (int length : {8, 64, 640}) b->Args({kind, bpp, light, key, length, 4});
        // The generic members, for the ratio to the 64-wide ones.
        for (int kind : {1, 2})
            for (int bpp : {8, 16}) b->Args({kind, bpp, 0, 0, 640, 0});
    });

const int g_ratios = [] {
    static std::vector<std::string> names;
    for (int kind : {1, 2})
        for (int bpp : {8, 16}) {
            std::string base = "BM_Drawer/kind:" + std::to_string(kind) +
                               "/bpp:" + std::to_string(bpp) + "/light:0/key:0/length:640/member:";
            names.push_back(base + "4");
            names.push_back(base + "0");
        }
    for (size_t i = 0; i < names.size(); i += 2) benchRatio(names[i].c_str(), names[i + 1].c_str());
    return 0;
}();

} // namespace
