// The verb tables at work on a level, each against the same engine work
// done in C++.
//
// Surfaces: a generated lattice of 45 x 45 box rooms (2025 sectors) with a
// script that sets the light, the cel and a flag of every surface each
// frame, through setsurfacelight, setsurfacecel and setsurfaceflags;
// against a C++ loop making the same calls' changes with the same checks.
// Verb calls per second, and `ratio BM_SurfaceVerbs / BM_SurfaceCalls`.
#include <filesystem>
#include <string>

#include "BenchEngine.h"
#include "BenchMain.h"
#include "Cog/veskCog.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"
#include "Engine/veskSurface.h"
#include "Engine/veskWorld.h"
#include "Render/gfxMaterial.h"
#include "SampleLevel.h"
#include "dgCog.h"

namespace {

// ---- Surfaces: light, cel and flags of every surface -----------------------

constexpr int kLatticeSide = 45;
constexpr int kSurfaceVerbsPerSurface = 3;

struct SurfaceBench {
    tHostServices hs;
    std::string dir;
    tCogScript script{};
    tCog cog{};
    bool ready = false;

    // The lattice open with the script system's group, and the script that
    // walks its surfaces compiled into a cog of its own.
    SurfaceBench() {
        static tEngineServices services{};
        veskCog_FillServices(&services.script);
        veskMain_SetServices(&services);
        dir = benchengine::start(&hs, "orvane-bench-cogverbs");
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
                veskMain_OpenLevel("lattice.vxl") &&
                veskCogParse_LoadScript(path.c_str(), &script, 0) && veskCog_InitCog(&cog, &script);
    }
    ~SurfaceBench() {
        veskCog_FreeCog(&cog);
        veskCog_FreeScript(&script);
        benchengine::stop(dir);
        veskMain_SetServices(nullptr);
    }
};

SurfaceBench& surfaceBench() {
    static SurfaceBench b;
    return b;
}

void perCall(benchmark::State& state, int64_t calls) {
    state.SetItemsProcessed(state.iterations() * calls);
    state.counters["per_call"] =
        benchmark::Counter((double)(state.iterations() * calls),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["surfaces"] = (double)veskWorld_pCurWorld->numSurfaces;
}

void BM_SurfaceVerbs(benchmark::State& state) {
    SurfaceBench& b = surfaceBench();
    if (!b.ready) return state.SkipWithError("the lattice or its script does not load");
    for (auto _ : state) veskCogVM_StartMessage(&b.cog, 0);
    perCall(state, (int64_t)veskWorld_pCurWorld->numSurfaces * kSurfaceVerbsPerSurface);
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
    perCall(state, (int64_t)veskWorld_pCurWorld->numSurfaces * kSurfaceVerbsPerSurface);
}

BENCHMARK(BM_SurfaceVerbs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SurfaceCalls)->Unit(benchmark::kMillisecond);

struct SurfaceRatios {
    SurfaceRatios() { benchRatio("BM_SurfaceVerbs", "BM_SurfaceCalls"); }
} g_surfaceRatios;

} // namespace
