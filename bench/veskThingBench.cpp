// Things in a two-room level with room for 1100: the per-frame update of
// 1000 things (things/s), a thing made and removed again while 1000 others
// stand (pairs/s), and the lookup of things made in play by their ids, which
// searches the array (lookups/s).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

tHostServices g_hs;
std::string g_dir;
std::vector<int> g_ids;

constexpr int kThings = 1000;

int quiet(const char*, ...) {
    return 0;
}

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
    f.thingCapacity = kThings + 100;
    return f;
}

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
        veskThing_Free(t);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GetById(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(veskThing_GetById(g_ids[i]));
        i = (i + 1) % g_ids.size();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_TickAll);
BENCHMARK(BM_CreateDestroy);
BENCHMARK(BM_GetById);

struct Setup {
    Setup() {
        stdHost_Initialize(&g_hs);
        g_hs.printStatus = g_hs.printInfo = g_hs.printWarning = quiet;
        stdPlatform_Startup(&g_hs);
        g_dir = (std::filesystem::temp_directory_path() / "orvane-bench-thing").string();
        for (const dg::SampleFile& f : dg::sampleMaterials())
            dg::writeFile(g_dir + "/" + f.path, f.bytes);
        dg::writeFile(g_dir + "/misc/cmp/sample.cmp",
                      dg::cmpBytes(dg::cmpFromPalette(dg::samplePalette(), false)));
        for (const dg::SampleFile& f : dg::sampleLevels())
            dg::writeFile(g_dir + "/" + f.path, f.bytes);
        dg::writeFile(g_dir + "/vxl/things.vxl", dg::vxlText(level()));
        std::filesystem::current_path(g_dir);
        veskMain_Startup(&g_hs);
        veskMain_LoadStatic("static.vxl");
        if (!veskMain_OpenLevel("things.vxl")) {
            std::printf("the level did not load\n");
            return;
        }
        // Half debris with lives that outlast the run, half posts.
        for (int i = 0; i < kThings; ++i)
            if (tThing* t = make(i & 1 ? "post" : "spark", i)) g_ids.push_back(t->thingId);
        std::printf("%zu things, %zu bytes each\n", g_ids.size(), sizeof(tThing));
    }
    ~Setup() {
        veskMain_CloseLevel();
        veskMain_FreeStatic();
        veskMain_Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    }
} g_setup;

} // namespace
