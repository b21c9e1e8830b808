// The verb tables at work on a level, each against the same engine work
// done in C++.
//
// Surfaces: a generated lattice of 45 x 45 box rooms (2025 sectors) with a
// script that sets the light, the cel and a flag of every surface each
// frame, through setsurfacelight, setsurfacecel and setsurfaceflags;
// against a C++ loop making the same calls' changes with the same checks.
// Verb calls per second, and `ratio BM_SurfaceVerbs / BM_SurfaceCalls`.
//
// Things: a script moving 500 crates of the sample level every frame, five
// verb calls a crate (getthingpos, vectoradd, setthingpos, getthingvel,
// applyforce), against the same engine calls made in C++; verb calls per
// second, and `ratio BM_ThingVerbs / BM_ThingCalls`.
#include <filesystem>
#include <string>

#include "BenchEngine.h"
#include "BenchMain.h"
#include "Cog/veskCog.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "Render/gfxMaterial.h"
#include "SampleLevel.h"
#include "dgCog.h"

namespace {

// One engine with the script system's group for every benchmark here; each
// benchmark opens its own level when it first runs.
struct BenchEngine {
    tHostServices hs;
    std::string dir;
    BenchEngine() {
        static tEngineServices services{};
        veskCog_FillServices(&services.script);
        veskMain_SetServices(&services);
        dir = benchengine::start(&hs, "orvane-bench-cogverbs");
    }
    ~BenchEngine() {
        benchengine::stop(dir);
        veskMain_SetServices(nullptr);
    }
};

BenchEngine& engine() {
    static BenchEngine e;
    return e;
}

// The level a benchmark works on, in place of the one an earlier one opened.
bool openLevel(const char* name) {
    veskMain_CloseLevel();
    return veskMain_OpenLevel(name);
}

void perCall(benchmark::State& state, int64_t calls) {
    state.SetItemsProcessed(state.iterations() * calls);
    state.counters["per_call"] =
        benchmark::Counter((double)(state.iterations() * calls),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- Surfaces: light, cel and flags of every surface -----------------------

constexpr int kLatticeSide = 45;
constexpr int kSurfaceVerbsPerSurface = 3;

struct SurfaceBench {
    tCogScript script{};
    tCog cog{};
    bool ready = false;

    // The lattice open, and the script that walks its surfaces compiled into
    // a cog of its own.
    SurfaceBench() {
        const std::string& dir = engine().dir;
        dg::VxlFile lattice = sampleLattice(kLatticeSide);
        dg::CogFile walk;
        walk.symbols = {{"message", "user0", {}, {}}};
        walk.code = "user0:\n"
                    "    n = getsurfacecount();\n"
                    "    i = 0;\n"
                    "    while (i < n) {\n"
                    "        setsurfacelight(i, 0.5, 0);\n"
                    "        setsurfacecel(i, -1);\n"
                    "        setsurfaceflags(i, 0x80);\n"
                    "        i = i + 1;\n"
                    "    }\n"
                    "    return;\n";
        const std::string path = dir + "/cog/walk.cog";
        ready = dg::writeVxl(dir + "/vxl/lattice.vxl", lattice) && dg::writeCog(path, walk) &&
                openLevel("lattice.vxl") && veskCogParse_LoadScript(path.c_str(), &script, 0) &&
                veskCog_InitCog(&cog, &script);
    }
    ~SurfaceBench() {
        veskCog_FreeCog(&cog);
        veskCog_FreeScript(&script);
    }
};

SurfaceBench& surfaceBench() {
    static SurfaceBench b;
    return b;
}

void surfacesPerCall(benchmark::State& state) {
    perCall(state, (int64_t)veskWorld_pCurWorld->numSurfaces * kSurfaceVerbsPerSurface);
    state.counters["surfaces"] = (double)veskWorld_pCurWorld->numSurfaces;
}

void BM_SurfaceVerbs(benchmark::State& state) {
    SurfaceBench& b = surfaceBench();
    if (!b.ready) return state.SkipWithError("the lattice or its script does not load");
    for (auto _ : state) veskCogVM_StartMessage(&b.cog, 0);
    surfacesPerCall(state);
}

// What the three verbs change, with their checks, called from C++.
void BM_SurfaceCalls(benchmark::State& state) {
    SurfaceBench& b = surfaceBench();
    if (!b.ready) return state.SkipWithError("the lattice or its script does not load");
    for (auto _ : state) {
        const int32_t n = (int32_t)veskWorld_pCurWorld->numSurfaces;
        for (int32_t i = 0; i < n; ++i) {
            if (tSurface* s = veskSurface_GetByIndex(i)) {
                s->face.extraLight = 0.5f;
                if (veskCog_Syncs(&b.cog)) veskSurface_MarkChanged(s);
            }
            if (tSurface* s = veskSurface_GetByIndex(i)) {
                if (s->face.material && (int32_t)s->face.material->numCels > -1) {
                    s->face.cel = -1;
                    if (veskCog_Syncs(&b.cog)) veskSurface_MarkChanged(s);
                }
            }
            if (tSurface* s = veskSurface_GetByIndex(i)) {
                s->flags |= 0x80;
                if (veskCog_Syncs(&b.cog)) veskSurface_MarkChanged(s);
            }
        }
        benchmark::ClobberMemory();
    }
    surfacesPerCall(state);
}

BENCHMARK(BM_SurfaceVerbs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceCalls)->Unit(benchmark::kMillisecond);

// ---- Things: 500 crates moved and pushed each frame ------------------------

constexpr int kThings = 500;
constexpr int kThingVerbsPerThing = 5;

struct ThingBench {
    tCogScript script{};
    tCog cog{};
    int first = -1; // the first of the crates, which follow one another
    bool ready = false;

    // The sample level made room for 500 crates more, which it makes
    // resting in the court; the script that moves them compiled into a cog.
    ThingBench() {
        const std::string& dir = engine().dir;
        dg::VxlFile f = dg::sampleLevel1();
        f.thingCapacity = 1024;
        if (!dg::writeVxl(dir + "/vxl/verbs.vxl", f) || !openLevel("verbs.vxl")) return;
        tWorld* w = veskWorld_pCurWorld;
        // Crates until the last 500 follow one another: the first fill the
        // records the level left free.
        tTemplate* crate = veskTemplate_Find("crate");
        int run = 0, made = 0;
        while (run < kThings && made < 2 * kThings) {
            const tVector3 at = {14.5f + (float)(made % 20) * 0.35f,
                                 0.5f + (float)(made / 20) * 0.14f, 0.25f};
            tThing* t = veskThing_Create(crate, &at, &gfxMatrix_identity, &w->sectors[2], nullptr);
            if (!t) return;
            run = run > 0 && (int)t->index == first + run ? run + 1 : 1;
            if (run == 1) first = (int)t->index;
            ++made;
        }
        if (run < kThings) return;
        dg::CogFile file;
        file.symbols = {{"vector", "step", std::string("(0/0/0)"), {"local"}},
                        {"message", "startup", {}, {}}};
        file.code = "startup:\n"
                    "    for (t = " +
                    std::to_string(first) + "; t < " + std::to_string(first + kThings) +
                    "; t = t + 1) {\n"
                    "        setthingpos(t, vectoradd(getthingpos(t), step));\n"
                    "        applyforce(t, getthingvel(t));\n"
                    "    }\n"
                    "    return;\n";
        const std::string path = dir + "/cog/move.cog";
        ready = dg::writeCog(path, file) && veskCogParse_LoadScript(path.c_str(), &script, 0) &&
                veskCog_InitCog(&cog, &script);
    }
    ~ThingBench() {
        veskCog_FreeCog(&cog);
        veskCog_FreeScript(&script);
    }
};

ThingBench& thingBench() {
    static ThingBench b;
    return b;
}

void BM_ThingVerbs(benchmark::State& state) {
    ThingBench& b = thingBench();
    if (!b.ready) return state.SkipWithError("the level or the script does not load");
    for (auto _ : state) veskCogVM_StartMessage(&b.cog, 0);
    perCall(state, kThings * kThingVerbsPerThing);
}

// What the five verbs do for a crate, called directly.
void BM_ThingCalls(benchmark::State& state) {
    ThingBench& b = thingBench();
    if (!b.ready) return state.SkipWithError("the level or the script does not load");
    const tVector3 step{};
    for (auto _ : state)
        for (int i = b.first; i < b.first + kThings; ++i) {
            tThing* t = veskThing_GetByIndex(i);
            tVector3 pos = veskThing_GetByIndex(i)->pos;
            gfxVector_Add3InPlace(&pos, &step);
            t->pos = pos;
            const tVector3 v = veskThing_GetByIndex(i)->moveInfo.physics.velocity;
            veskPhysics_ApplyImpulse(veskThing_GetByIndex(i), &v);
            benchmark::DoNotOptimize(t->pos);
        }
    perCall(state, kThings * kThingVerbsPerThing);
}

BENCHMARK(BM_ThingVerbs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThingCalls)->Unit(benchmark::kMicrosecond);

struct Ratios {
    Ratios() {
        benchRatio("BM_SurfaceVerbs", "BM_SurfaceCalls");
        benchRatio("BM_ThingVerbs", "BM_ThingCalls");
    }
} g_ratios;

} // namespace
