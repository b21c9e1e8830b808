// Per-vertex lighting: vertices lit per second for a 512-vertex mesh with
// 0, 8 and 64 point lights, all within reach and dim enough that no vertex
// reaches full light (so every light is summed at every vertex).
#include <cmath>
#include <random>
#include <vector>

#include "BenchMain.h"
#include "Render/gfxLight.h"

namespace {

void BM_LightVertices(benchmark::State& state) {
    const int numLights = (int)state.range(0);
    constexpr int kVertices = 512;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);

    std::vector<tVector3> vertices(kVertices), normals(kVertices);
    std::vector<float> own(kVertices, 0.1f), out(kVertices);
    for (int i = 0; i < kVertices; ++i) {
        vertices[i] = {d(rng), d(rng), d(rng)};
        normals[i] = vertices[i];
        gfxVector_Normalize3InPlace(&normals[i]);
    }

    std::vector<tLight> lights(numLights);
    std::vector<tLight*> list(numLights);
    std::vector<tVector3> positions(numLights), negDirs(numLights);
    for (int i = 0; i < numLights; ++i) {
        gfxLight_Init(&lights[i]);
        lights[i].intensity = 0.01f;
        lights[i].reach1 = 100.0f;
        lights[i].reach2 = 100.0f;
        list[i] = &lights[i];
        positions[i] = {4 * d(rng), 4 * d(rng), 4 * d(rng)};
    }

    for (auto _ : state) {
        float mean = gfxLight_LightVertices(list.data(), positions.data(), negDirs.data(),
                                            (uint32_t)numLights, normals.data(), vertices.data(),
                                            own.data(), out.data(), kVertices, 0.0001f);
        benchmark::DoNotOptimize(mean);
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

BENCHMARK(BM_LightVertices)->ArgName("lights")->Arg(0)->Arg(8)->Arg(64);

} // namespace
