// The AI's hot paths: an actor's sight of a thing (range, water, line of
// sight from its sector) on seeded pairs of things in the sample level
// (tests/s), against the collision's plain line of sight on the same pairs;
// and the hearing pass spreading 32 noises through a lattice of 2025 rooms
// (passes/s).
#include <cstdio>
#include <string>
#include <vector>

#include "Ai/veskAI.h"
#include "Ai/veskAIHearing.h"
#include "Ai/veskAIMove.h"
#include "BenchEngine.h"
#include "BenchMain.h"
#include "Engine/veskCollision.h"
#include "Engine/veskIntersect.h"
#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdRand.h"
#include "SampleLevel.h"

namespace {

tHostServices g_hs;
std::string g_dir;
constexpr int kLattice = 45; // rooms a side
constexpr int kNoises = 32;

struct Pair {
    tThing* viewer;
    tThing* target;
};
std::vector<Pair> g_pairs;
bool g_lattice = false;
std::vector<tSector*> g_noiseSectors;

float rnd() {
    return (float)stdRand_Next() / (float)STDRAND_MAX;
}

// An actor at a random place well inside a random sector.
tThing* place(tWorld* w, tTemplate* templ) {
    for (;;) {
        tSector* s = &w->sectors[stdRand_Next() % w->numSectors];
        const tBox3& b = s->boundBox;
        const tVector3 p = {b.min.x + (b.max.x - b.min.x) * rnd(),
                            b.min.y + (b.max.y - b.min.y) * rnd(),
                            b.min.z + 0.3f + (b.max.z - b.min.z - 0.6f) * rnd()};
        if (!veskIntersect_SphereInSector(&p, 0.3f, s)) continue;
        return veskThing_Create(templ, &p, &gfxMatrix_identity, s, nullptr);
    }
}

void makePairs(tWorld* w) {
    stdRand_Seed(4242);
    tTemplate* templ = veskTemplate_Find("walker");
    while (g_pairs.size() < 64) {
        tThing* a = place(w, templ);
        tThing* b = place(w, templ);
        if (!a || !b) break;
        g_pairs.push_back({a, b});
    }
}

void BM_CheckThingVisible(benchmark::State& state) {
    size_t i = 0, seen = 0;
    for (auto _ : state) {
        const Pair& p = g_pairs[i];
        seen += veskAIMove_CheckThingVisible(p.viewer, &p.viewer->pos, p.target, -1.0f, 1000.0f,
                                             nullptr, nullptr) == AI_TARGET_SEEN;
        i = (i + 1) % g_pairs.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["seen"] = (double)seen / (double)state.iterations();
}

void BM_LineOfSight(benchmark::State& state) {
    size_t i = 0, seen = 0;
    for (auto _ : state) {
        const Pair& p = g_pairs[i];
        seen += veskCollision_HasLineOfSight(p.viewer, p.target, 0);
        i = (i + 1) % g_pairs.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["seen"] = (double)seen / (double)state.iterations();
}

// The lattice in place of the sample level, its doorways a quarter unit a
// side: a noise of 8 carries 16 doorways.
bool openLattice() {
    if (g_lattice) return true;
    veskMain_CloseLevel();
    dg::VxlFile f = sampleLattice(kLattice);
    for (dg::VxlAdjoin& a : f.adjoins) a.distance = 0.25f;
    if (!dg::writeFile(g_dir + "/vxl/lattice.vxl", dg::vxlText(f)) ||
        !veskMain_OpenLevel("lattice.vxl"))
        return false;
    if (!veskAI_Startup() || !veskAI_Open() || !veskAIHearing_Open()) return false;
    tWorld* w = veskWorld_pCurWorld;
    stdRand_Seed(99);
    for (int i = 0; i < kNoises; ++i)
        g_noiseSectors.push_back(&w->sectors[stdRand_Next() % w->numSectors]);
    std::printf("lattice: %u sectors, %u adjoins\n", w->numSectors, w->numAdjoins);
    return g_lattice = true;
}

void BM_HearingPass(benchmark::State& state) {
    if (!openLattice()) {
        state.SkipWithError("the lattice did not open");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kNoises; ++i)
            veskAIHearing_AddNoise(g_noiseSectors[i], &g_noiseSectors[i]->center, i % 3, 8.0f,
                                   nullptr);
        veskAIHearing_Pass();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_CheckThingVisible);
BENCHMARK(BM_LineOfSight);
BENCHMARK(BM_HearingPass)->Unit(benchmark::kMicrosecond);

struct Setup {
    Setup() {
        g_dir = benchengine::start(&g_hs, "orvane-bench-ai");
        if (!veskMain_OpenLevel("level1.vxl")) {
            std::printf("the level did not load\n");
            return;
        }
        makePairs(veskWorld_pCurWorld);
        std::printf("%zu pairs of things in the sample level\n", g_pairs.size());
        benchRatio("BM_CheckThingVisible", "BM_LineOfSight");
    }
    ~Setup() {
        if (g_lattice) {
            veskAIHearing_Close();
            veskAI_Close();
            veskAI_Shutdown();
        }
        benchengine::stop(g_dir);
    }
} g_setup;

} // namespace
