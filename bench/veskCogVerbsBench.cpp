// The script verbs against the engine calls they make.
//
// Thing verbs: a script moving 500 crates of the sample level every frame,
// five verb calls a crate (getthingpos, vectoradd, setthingpos, getthingvel,
// applyforce), against the same engine calls made in C++; verb calls per
// second, and the ratio BM_ThingVerbs / BM_ThingCalls.
#include <string>

#include "BenchEngine.h"
#include "BenchMain.h"
#include "Cog/veskCog.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "dgCog.h"

namespace thingverbs {

constexpr int kThings = 500;
constexpr int kVerbsPerThing = 5;

tHostServices g_hs;
std::string g_dir;
int g_first = -1; // the first of the crates, which follow one another
tCogScript g_script;
tCog g_cog;
bool g_ready = false;

// The engine with the script system on the sample level, made room for 500
// crates more, which it makes resting in the court; the script that moves
// them compiled into a cog.
bool ready() {
    if (g_ready) return g_first >= 0;
    g_ready = true;
    static tEngineServices services{};
    veskCog_FillServices(&services.script);
    veskMain_SetServices(&services);
    g_dir = benchengine::start(&g_hs, "orvane-bench-thingverbs");
    dg::VxlFile f = dg::sampleLevel1();
    f.thingCapacity = 1024;
    dg::writeFile(g_dir + "/vxl/verbs.vxl", dg::vxlText(f));
    if (!veskMain_OpenLevel("verbs.vxl")) return false;
    tWorld* w = veskWorld_pCurWorld;
    // Crates until the last 500 follow one another: the first fill the
    // records the level left free.
    tTemplate* crate = veskTemplate_Find("crate");
    int run = 0, made = 0;
    while (run < kThings && made < 2 * kThings) {
        const tVector3 at = {14.5f + (float)(made % 20) * 0.35f, 0.5f + (float)(made / 20) * 0.14f,
                             0.25f};
        tThing* t = veskThing_Create(crate, &at, &gfxMatrix_identity, &w->sectors[2], nullptr);
        if (!t) return false;
        run = run > 0 && (int)t->index == g_first + run ? run + 1 : 1;
        if (run == 1) g_first = (int)t->index;
        ++made;
    }
    if (run < kThings) return false;
    dg::CogFile file;
    file.symbols = {{"vector", "step", std::string("(0/0/0)"), {"local"}},
                    {"message", "startup", {}, {}}};
    file.code = "startup:\n"
                "    for (t = " +
                std::to_string(g_first) + "; t < " + std::to_string(g_first + kThings) +
                "; t = t + 1) {\n"
                "        setthingpos(t, vectoradd(getthingpos(t), step));\n"
                "        applyforce(t, getthingvel(t));\n"
                "    }\n"
                "    return;\n";
    const std::string path = g_dir + "/cog/move.cog";
    dg::writeCog(path, file);
    if (!veskCogParse_LoadScript(path.c_str(), &g_script, 0) ||
        !veskCog_InitCog(&g_cog, &g_script)) {
        g_first = -1;
        return false;
    }
    return true;
}

void perCall(benchmark::State& state) {
    const int64_t calls = state.iterations() * kThings * kVerbsPerThing;
    state.SetItemsProcessed(calls);
    state.counters["per_call"] = benchmark::Counter((double)calls, benchmark::Counter::kIsRate |
                                                                       benchmark::Counter::kInvert);
}

void BM_ThingVerbs(benchmark::State& state) {
    if (!ready()) return state.SkipWithError("the level or the script did not load");
    for (auto _ : state) veskCogVM_StartMessage(&g_cog, 0);
    perCall(state);
}

// What the five verbs do for a crate, called directly.
void BM_ThingCalls(benchmark::State& state) {
    if (!ready()) return state.SkipWithError("the level did not load");
    const tVector3 step{};
    for (auto _ : state)
        for (int i = g_first; i < g_first + kThings; ++i) {
            tThing* t = veskThing_GetByIndex(i);
            tVector3 pos = veskThing_GetByIndex(i)->pos;
            gfxVector_Add3InPlace(&pos, &step);
            t->pos = pos;
            const tVector3 v = veskThing_GetByIndex(i)->moveInfo.physics.velocity;
            veskPhysics_ApplyImpulse(veskThing_GetByIndex(i), &v);
            benchmark::DoNotOptimize(t->pos);
        }
    perCall(state);
}

BENCHMARK(BM_ThingVerbs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThingCalls)->Unit(benchmark::kMicrosecond);

struct Setup {
    Setup() { benchRatio("BM_ThingVerbs", "BM_ThingCalls"); }
    ~Setup() {
        if (!g_ready) return;
        veskCog_FreeCog(&g_cog);
        veskCog_FreeScript(&g_script);
        benchengine::stop(g_dir);
    }
} g_setup;

} // namespace thingverbs
