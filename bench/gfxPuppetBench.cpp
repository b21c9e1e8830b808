// Node matrices per second: a 64-node model (a tree three children wide)
// animated by four tracks that blend in two priority layers, every track
// with four moving and turning entries in every slot. Each pass ticks the
// puppet by 20 ms and rebuilds all 64 world matrices, as a drawn frame does.
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Render/gfxModel.h"
#include "Render/gfxPuppet.h"
#include "TestModels.h"
#include "dg3do.h"
#include "dgBytes.h"

namespace {

tHostServices g_hs;

void BM_PuppetNodeMatrices(benchmark::State& state) {
    constexpr uint32_t kNodes = 64;
    stdPlatform_Startup(stdHost_Initialize(&g_hs));
    dg::ThreeDoFile f;
    f.geosets = {{}};
    f.nodes.resize(kNodes);
    for (uint32_t i = 0; i < kNodes; ++i) {
        f.nodes[i].parent = i ? (int32_t)(i - 1) / 3 : -1;
        f.nodes[i].pos = {0.1f, 0.2f, 0.3f};
        f.nodes[i].pivot = {0.0f, 0.0f, -0.05f};
        f.nodes[i].type = i % 2 ? 0x1 : 0x2;
    }
    dg::threeDoLinkNodes(f);
    std::string path = benchFolder() + "/puppet.3do";
    dg::writeFile(path, dg::threeDoText(f));
    tModel* model = gfxModel_Load(path.c_str());
    if (!model) {
        state.SkipWithError("the model did not load");
        return;
    }
    testmodels::Thing thing(model);
    tPuppet* puppet = gfxPuppet_New(&thing.thing);

    std::vector<testmodels::Keyframe> keys;
    keys.reserve(4);
    for (int k = 0; k < 4; ++k) {
        keys.emplace_back(kNodes, 40, 20.0f, k < 2 ? 0x1 : 0x2);
        for (uint32_t n = 0; n < kNodes; ++n)
            for (int e = 0; e < 4; ++e)
                keys.back().add(n, 10.0f * e, {0.1f, 0.2f, 0.3f + 0.01f * e},
                                {5.0f * e, 3.0f * k, -2.0f * e}, {0, 0, 0.001f}, {0.5f, 0.2f, 0});
        // Two tracks share the top layer at half weight, two the second.
        int t = gfxPuppet_AddTrack(puppet, &keys.back().kf, k < 2 ? 2 : 1, k < 2 ? 3 : 1);
        gfxPuppet_PlayTrack(puppet, t);
        puppet->tracks[t].weight = k < 2 ? 0.5f : 1.0f;
    }

    for (auto _ : state) {
        gfxPuppet_Tick(puppet, 0.02f);
        gfxPuppet_BuildNodeMatrices(&thing.thing, &gfxMatrix_identity);
        benchmark::DoNotOptimize(thing.matrices[kNodes - 1].pos.x);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    gfxModel_Free(model);
    std::filesystem::remove(path);
}

BENCHMARK(BM_PuppetNodeMatrices);

} // namespace
