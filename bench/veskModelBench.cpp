// The engine's find-or-load of world resources over the sample set, in
// calls a second: hits (names the hash holds: the sample models, sprites
// and cloud), names without a file (the model and sprite defaults), and
// first loads (every sample model, sprite and cloud read into an empty
// world and freed again, per call).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "Engine/veskMain.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskModel.h"
#include "Engine/veskParticle.h"
#include "Engine/veskSprite.h"
#include "Engine/veskWorld.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "Render/gfxMaterial.h"
#include "dgBytes.h"
#include "dgCmp.h"
#include "dgSample.h"

namespace {

// Times resource lookups and loads against a sample set written to disk. Setup writes the files,
// makes their folder the working directory, loads the static world with the shared materials and
// then makes an empty world both current and the one being loaded. The benchmarks share that
// world: each makes the lists, loads into them and frees everything, so the next one starts from
// an empty world.
tHostServices g_hs;
std::string g_dir;
tWorld* g_world;

const char* const kModels[] = {"crate.3do", "door.3do", "figure.3do", "dflt.3do"};
const char* const kSprites[] = {"default.spr", "plates.spr", "flare.spr"};
const char* const kClouds[] = {"sample.par"};

// Takes any arguments so that it can stand in for all four print hooks, which keeps message output
// out of the timings.
int quiet(const char*, ...) {
    return 0;
}

// Every model, sprite and cloud of the sample set; the calls made.
int loadAll() {
    // Only loads that return a record are counted, so a full pass gives 4 + 3 + 1 = 8 and a failed
    // load lowers the sum.
    int calls = 0;
    for (const char* name : kModels) calls += veskModel_Load(name, 0) != nullptr;
    for (const char* name : kSprites) calls += veskSprite_Load(name) != nullptr;
    for (const char* name : kClouds) calls += veskParticle_Load(name) != nullptr;
    return calls;
}

void freeAll() {
    veskModel_FreeAll(g_world);
    veskSprite_FreeAll(g_world);
    veskParticle_FreeAll(g_world);
}

// The sizes leave room beyond the 4 models and 3 sprites of the set. Call it before loading, and
// again after freeAll.
void makeLists() {
    veskModel_NewArray(g_world, 16);
    veskSprite_NewArray(g_world, 8);
}

void BM_FindHit(benchmark::State& state) {
    makeLists();
    // This untimed pass fills the world, and its count is what each timed pass has to match.
    const int expected = loadAll();
    int64_t calls = 0;
    for (auto _ : state) {
        int found = loadAll();
        if (found != expected) {
            state.SkipWithError("a hit did not find its record");
            // The loop is left by break, not return, so that freeAll still empties the world for
            // the next benchmark.
            break;
        }
        calls += found;
    }
    freeAll();
    state.counters["calls/s"] = benchmark::Counter((double)calls, benchmark::Counter::kIsRate);
}

void BM_FindMissing(benchmark::State& state) {
    makeLists();
    int64_t calls = 0;
    for (auto _ : state) {
        // Neither name has a file, so a record that comes back is a default; null means that there
        // was none to fall back on.
        tModel* m = veskModel_Load("nothere.3do", 0);
        tSprite* s = veskSprite_Load("nothere.spr");
        if (!m || !s) {
            state.SkipWithError("no default");
            break;
        }
        calls += 2;
    }
    freeAll();
    state.counters["calls/s"] = benchmark::Counter((double)calls, benchmark::Counter::kIsRate);
}

void BM_FirstLoad(benchmark::State& state) {
    int64_t calls = 0;
    for (auto _ : state) {
        // Making and freeing the lists lies inside the timed loop, so the figure includes both.
        // Each pass must begin empty, or the loads would become hits.
        makeLists();
        calls += loadAll();
        freeAll();
    }
    state.counters["calls/s"] = benchmark::Counter((double)calls, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FindHit);
BENCHMARK(BM_FindMissing);
BENCHMARK(BM_FirstLoad)->Unit(benchmark::kMicrosecond);

struct Setup {
    Setup() {
        stdHost_Initialize(&g_hs);
        g_hs.printStatus = g_hs.printInfo = g_hs.printWarning = g_hs.printError = quiet;
        stdPlatform_Startup(&g_hs);
        g_dir = benchFolder() + "/model";
        std::vector<dg::SampleFile> files = dg::sampleMaterials();
        for (dg::SampleFile& f : dg::sampleWorldResources()) files.push_back(std::move(f));
        for (const dg::SampleFile& f : files) dg::writeFile(g_dir + "/" + f.path, f.bytes);
        dg::writeFile(g_dir + "/misc/cmp/sample.cmp",
                      dg::cmpBytes(dg::cmpFromPalette(dg::samplePalette(), false)));
        // The shared materials are the static world's, as in the game.
        dg::VxlFile shared = dg::sampleStaticWorld();
        shared.materials = {{"dflt.mat"},  {"bricks.mat"}, {"plates.mat"},
                            {"noise.mat"}, {"grate.mat"},  {"flare.mat"}};
        dg::writeFile(g_dir + "/vxl/static.vxl", dg::vxlText(shared));
        // Must come before the loads below, which name their files relative to this folder.
        std::filesystem::current_path(g_dir);
        // The hooks are set before the static world is loaded, so that its materials can already
        // go through them.
        gfxMaterial_SetLoadHook(veskMaterial_Load);
        gfxModel_SetLoadHook(veskModel_Load);
        veskMain_Startup(&g_hs);
        veskMain_LoadStatic("static.vxl");
        g_world = veskWorld_New();
        veskWorld_SetCurrent(g_world);
        veskWorld_pLoadWorld = g_world;
        std::printf("sample set: %zu models, %zu sprites, %zu cloud\n", std::size(kModels),
                    std::size(kSprites), std::size(kClouds));
    }
    ~Setup() {
        veskWorld_Close();
        veskMain_FreeStatic();
        veskMain_Shutdown();
        std::error_code ec;
        // The error code overload reports a failed removal without throwing, which matters in a
        // destructor.
        std::filesystem::remove_all(g_dir, ec);
    }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
