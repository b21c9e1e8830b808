// Table sine and cosine against the C library's sincosf.
#include <cmath>
#include <random>
#include <vector>

#include "BenchMain.h"
#include "General/stdMath.h"

namespace {

// The fixed seed and the shared vector give both benchmarks the same 4096 angles in degrees. The
// range is two full turns either way, so negative angles and those past 360 are timed too.
const std::vector<float>& angles() {
    static std::vector<float> a = [] {
        std::vector<float> v(4096);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> d(-720.0f, 720.0f);
        for (float& x : v) x = d(rng);
        return v;
    }();
    return a;
}

void BM_TableSinCos(benchmark::State& state) {
    const std::vector<float>& a = angles();
    for (auto _ : state) {
        float acc = 0;
        for (float x : a) {
            float s, c;
            stdMath_SinCos(x, &s, &c);
            // Adding both results keeps either from being dropped as unused.
            acc += s + c;
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)a.size());
}

void BM_LibmSinCos(benchmark::State& state) {
    const std::vector<float>& a = angles();
    // sincosf takes radians, so 180 becomes about 3.14159. The multiplication is inside the timed
    // loop and counts towards the library's time.
    constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
    for (auto _ : state) {
        float acc = 0;
        for (float x : a) {
            float s, c;
            sincosf(x * kDegToRad, &s, &c);
            acc += s + c;
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)a.size());
}

BENCHMARK(BM_TableSinCos);
BENCHMARK(BM_LibmSinCos);

struct Setup {
    Setup() { benchRatio("BM_TableSinCos", "BM_LibmSinCos"); }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
