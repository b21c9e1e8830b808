// The AI's hot paths: an actor's sight of a thing (range, water, line of
// sight from its sector) on seeded pairs of things in the sample level
// (tests/s), against the collision's plain line of sight on the same pairs;
// the hearing pass spreading 32 noises through a lattice of 2025 rooms
// (passes/s); and engine ticks of the sample level with 64 alerted enemies
// of both classes after a player who walks about, in microseconds per actor
// per tick, against the same ticks with the AI off.
#include <cstdio>
#include <string>
#include <vector>

#include "Ai/veskAI.h"
#include "Ai/veskAIHearing.h"
#include "Ai/veskAIMove.h"
#include "Ai/veskCogVerbsAI.h"
#include "BenchEngine.h"
#include "BenchMain.h"
#include "Cog/veskCog.h"
#include "Engine/veskCollision.h"
#include "Engine/veskIntersect.h"
#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdMath.h"
#include "General/stdRand.h"
#include "SampleLevel.h"

namespace {

tHostServices g_hs;
std::string g_dir;
constexpr int kLattice = 45; // rooms a side
constexpr int kNoises = 32;
constexpr int kEnemies = 64;
constexpr uint32_t kFrameMs = 20;
uint32_t g_clock = 1000;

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
    // The engine opened the AI and its hearing with the level.
    if (!veskAI_open) return false;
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

// The sample level anew with the enemies placed at seeded random places,
// half gunners, half brawlers, alerted and after the player; none of them
// dies or runs, so that every tick has the same work.
bool makeFight() {
    g_lattice = false;
    g_pairs.clear();
    veskMain_CloseLevel();
    if (!veskMain_OpenLevel("level1.vxl")) return false;
    tWorld* w = veskWorld_pCurWorld;
    tThing* player = nullptr;
    for (int32_t i = 0; i <= w->lastThing && !player; ++i)
        if (w->things[i].type == THING_PLAYER) player = &w->things[i];
    if (!player) return false;
    w->playerThing = player;
    player->typeInfo.actor.health = player->typeInfo.actor.maxHealth = 1e9f;
    stdRand_Seed(1717);
    for (int i = 0; i < kEnemies; ++i) {
        tThing* t = place(w, veskTemplate_Find(i % 2 ? "brawler" : "gunner"));
        if (!t || !t->aiBlock) return false;
        t->typeInfo.actor.health = t->typeInfo.actor.maxHealth = 1e9f;
        tAIBlock* b = t->aiBlock;
        b->mode = AI_MODE_ATTACKING | AI_MODE_ALERTED | AI_MODE_HASTARGET | AI_MODE_SIGHTED;
        b->target.thing = b->second.thing = player;
    }
    veskMain_BeginPlay();
    return true;
}

// The player walks round the hall and the court, a new way every second.
void walkPlayer(long tick) {
    tThing* p = veskWorld_pCurWorld->playerThing;
    const float a = (float)((tick / 50) % 8) * 45.0f;
    float s, c;
    stdMath_SinCos(a, &s, &c);
    p->moveInfo.physics.velocity = {1.5f * c, 1.5f * s, p->moveInfo.physics.velocity.z};
}

void ticks(benchmark::State& state, bool ai) {
    if (!makeFight()) {
        state.SkipWithError("the sample level did not open");
        return;
    }
    if (ai)
        veskMain_state.debugModeFlags &= ~(uint32_t)ENGINE_DEBUG_AI_OFF;
    else
        veskMain_state.debugModeFlags |= ENGINE_DEBUG_AI_OFF;
    const uint32_t shots = veskAI_numShots;
    long tick = 0;
    for (auto _ : state) {
        walkPlayer(tick++);
        g_clock += kFrameMs;
        veskMain_Tick();
    }
    veskMain_state.debugModeFlags &= ~(uint32_t)ENGINE_DEBUG_AI_OFF;
    state.SetItemsProcessed(state.iterations() * kEnemies);
    // Seconds per actor and tick (printed with its prefix: "5u" is 5 us).
    state.counters["per_actor"] =
        benchmark::Counter((double)state.iterations() * kEnemies,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["shots_per_tick"] =
        (double)(veskAI_numShots - shots) / (double)state.iterations();
}

void BM_TickWithAI(benchmark::State& state) {
    ticks(state, true);
}

void BM_TickAIOff(benchmark::State& state) {
    ticks(state, false);
}

BENCHMARK(BM_CheckThingVisible);
BENCHMARK(BM_LineOfSight);
BENCHMARK(BM_TickWithAI)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickAIOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HearingPass)->Unit(benchmark::kMicrosecond);

struct Setup {
    Setup() {
        // The engine with its AI and scripts (and the AI's verbs) in place,
        // on a clock the ticks advance.
        const tCogVerbTables tables = veskCogVerbsAI_Tables();
        veskCog_SetVerbTables(&tables);
        static tEngineServices services{};
        veskCog_FillServices(&services.script);
        veskAI_FillServices(&services.ai);
        veskMain_SetServices(&services);
        g_dir = benchengine::start(&g_hs, "orvane-bench-ai");
        g_hs.clockMs = [] { return g_clock; };
        if (!veskMain_OpenLevel("level1.vxl")) {
            std::printf("the level did not load\n");
            return;
        }
        makePairs(veskWorld_pCurWorld);
        std::printf("%zu pairs of things in the sample level\n", g_pairs.size());
        benchRatio("BM_CheckThingVisible", "BM_LineOfSight");
        benchRatio("BM_TickWithAI", "BM_TickAIOff");
    }
    ~Setup() { benchengine::stop(g_dir); }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
