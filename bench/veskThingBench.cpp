// Things in a two-room level with room for 1100: the per-frame update of
// 1000 things (things/s), a thing made and removed again while 1000 others
// stand (pairs/s), and the lookup of things made in play by their ids, which
// searches the array (lookups/s).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchEngine.h"
#include "BenchMain.h"
#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "dgBytes.h"
#include "dgCmp.h"
#include "dgSample.h"

namespace {

// Fills a two-room level with a standing crowd, half moving debris and half still posts, and times
// work against it. Setup makes the crowd through make() and records the ids in g_ids for the
// lookup benchmark. BM_CreateDestroy uses make() too, but frees each thing in the same pass, so
// the crowd is unchanged for the next benchmark.
tHostServices g_hs;
std::string g_dir;
std::vector<int> g_ids;

constexpr int kThings = 1000;

dg::VxlFile level() {
    dg::VxlFile f;
    f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"}};
    f.colormaps = {"sample.cmp"};
    dg::VxlBox west{{0, 0, 0}, {4, 4, 3}, 0, 1, 2};
    dg::VxlBox east{{4, 0, 0}, {8, 4, 3}, 0, 1, 2};
    f = dg::vxlFromBoxes(f, {west, east}, {{0, 1, 1, 3, 0, 2}});
    dg::VxlTemplate spark;
    spark.name = "spark";
    spark.params = "type=debris move=physics timer=1000000 light=0.2";
    dg::VxlTemplate post;
    post.name = "post";
    post.params = "type=cog collide=1 size=0.1";
    f.templates = {spark, post};
    // The 100 records beyond the crowd are what BM_CreateDestroy draws on.
    f.thingCapacity = kThings + 100;
    return f;
}

// Places thing i on a grid of 7 by 5 places and alternates between the two sectors: i = 8 gives x
// = 1.0, y = 2.0 and sector 0. The result may be null, and both callers check for that.
tThing* make(const char* name, int i) {
    tWorld* w = veskWorld_pCurWorld;
    tVector3 pos = {0.5f + (float)(i % 7) * 0.5f, 0.5f + (float)(i % 5) * 0.5f, 1.0f};
    return veskThing_Create(veskTemplate_Find(name), &pos, &gfxMatrix_identity, &w->sectors[i & 1],
                            nullptr);
}

void BM_TickAll(benchmark::State& state) {
    for (auto _ : state) veskThing_TickAll(0.02f, 20);
    state.SetItemsProcessed(state.iterations() * kThings);
}

void BM_CreateDestroy(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        tThing* t = make("post", i++);
        if (!t) {
            state.SkipWithError("no record");
            break;
        }
        // Freed within the pass, so one spare record is enough however many iterations run.
        veskThing_Free(t);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GetById(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(veskThing_GetById(g_ids[i]));
        // Walks through the ids in creation order and wraps, so the time is an average over near
        // and far places in the array.
        i = (i + 1) % g_ids.size();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_TickAll);
BENCHMARK(BM_CreateDestroy);
BENCHMARK(BM_GetById);

struct Setup {
    Setup() {
        g_dir = benchengine::start(&g_hs, "thing");
        dg::writeFile(g_dir + "/vxl/things.vxl", dg::vxlText(level()));
        if (!veskMain_OpenLevel("things.vxl")) {
            std::printf("the level did not load\n");
            return;
        }
        // Half debris with lives that outlast the run, half posts.
        for (int i = 0; i < kThings; ++i)
            if (tThing* t = make(i & 1 ? "post" : "spark", i)) g_ids.push_back(t->thingId);
        std::printf("%zu things, %zu bytes each\n", g_ids.size(), sizeof(tThing));
    }
    ~Setup() { benchengine::stop(g_dir); }
};
// Defined last because globals in one file are initialized in order of definition: g_dir and g_ids
// exist before Setup can use them.
const bool g_setup = benchSetUp<Setup>();

} // namespace
