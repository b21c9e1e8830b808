// Collision in the sample level: the collision search with random sweeps of
// several radii (searches/s) against a brute-force sweep over every solid
// surface of the level (sweeps/s, the same sweeps), the frame of a walking
// player (physics step and move with collision, moves/s), and the physics
// step alone (steps/s).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchEngine.h"
#include "BenchMain.h"
#include "Engine/veskCollision.h"
#include "Engine/veskIntersect.h"
#include "Engine/veskMain.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "General/stdRand.h"
#include "dgBytes.h"
#include "dgCmp.h"
#include "dgSample.h"

namespace {

// Times the collision search and the player's motion on one opened level. Setup opens the level,
// fills the list of sweeps and the list of solid surfaces and finds the player, and the benchmarks
// then work from these globals. Both sweep benchmarks step through the same list in the same
// order, so their times can be compared. The two player benchmarks share one player, whose state
// carries over from one run to the next.
tHostServices g_hs;
std::string g_dir;

struct Sweep {
    tSector* sector;
    tVector3 start, dir;
    float length, radius;
};
std::vector<Sweep> g_sweeps;
// These point into the world's own surface array, so they hold only while the level stays open.
std::vector<const tSurface*> g_solid;
tThing* g_player;

float rnd() {
    return (float)stdRand_Next() / (float)STDRAND_MAX;
}

// Random sweeps from places inside the sectors, radii 0, 0.18 and 0.4, up
// to 8 units long.
void makeSweeps(tWorld* w) {
    const float radii[] = {0.0f, 0.18f, 0.4f};
    stdRand_Seed(2929);
    while (g_sweeps.size() < 4096) {
        tSector* s = &w->sectors[stdRand_Next() % w->numSectors];
        const tBox3& b = s->boundBox;
        Sweep sw;
        sw.sector = s;
        // The radius follows the number of sweeps accepted so far, so a rejected try is repeated
        // with the same radius. Of the 4096 sweeps, 1366 get radius 0 and 1365 get each of the
        // other two.
        sw.radius = radii[g_sweeps.size() % 3];
        sw.start = {b.min.x + (b.max.x - b.min.x) * rnd(), b.min.y + (b.max.y - b.min.y) * rnd(),
                    b.min.z + (b.max.z - b.min.z) * rnd()};
        // A point in the bounding box may still lie outside the sector or too near its walls for
        // the radius, so such tries are dropped.
        if (!veskIntersect_SphereInSector(&sw.start, sw.radius, s)) continue;
        sw.dir = {rnd() - 0.5f, rnd() - 0.5f, rnd() - 0.5f};
        // A vector this close to zero gives no dependable direction.
        if (gfxVector_Normalize3InPlace(&sw.dir) < 0.01f) continue;
        sw.length = 8.0f * rnd();
        g_sweeps.push_back(sw);
    }
    for (uint32_t i = 0; i < w->numSurfaces; ++i) {
        const tSurface& s = w->surfaces[i];
        // A surface with an adjoin is solid when the adjoin cannot be passed; one without needs
        // the boundary flag.
        const bool solid =
            s.adjoin ? !(s.adjoin->flags & ADJOIN_PASSABLE) : (s.flags & SURFACE_BOUNDARY) != 0;
        if (solid) g_solid.push_back(&s);
    }
}

// The distance to the first wall the sweep meets, adjoins crossed on the way.
float search(const Sweep& s) {
    float found = s.length;
    // Things are left out because the brute-force sweep tests surfaces only.
    if (veskCollision_SearchStart(s.sector, nullptr, &s.start, &s.dir, s.length, s.radius,
                                  SEARCH_NO_THINGS) >= 0.0f)
        while (tCollisionHit* h = veskCollision_SearchNext())
            if (!(h->kind & (HIT_ADJOIN | HIT_ADJOIN_TOUCH))) {
                // Stopping at the first hit that is no adjoin gives the nearest wall as long as
                // hits come in order of distance.
                found = h->distance;
                break;
            }
    // Reached after a hit, after an exhausted search and after a failed start alike, so each start
    // is paired with an end.
    veskCollision_SearchEnd();
    return found;
}

float bruteForce(const Sweep& s) {
    const tVector3* vertices = veskWorld_pCurWorld->vertices;
    float best = s.length;
    for (const tSurface* surf : g_solid) {
        float t;
        // The best distance so far is also the sweep's length: once a wall is met at 3 of 8 units,
        // the remaining surfaces are tested over 3 units only.
        if (veskIntersect_SweepSurface(&s.start, &s.dir, best, s.radius, &surf->face, vertices, &t,
                                       nullptr, 0) &&
            t < best)
            best = t;
    }
    return best;
}

void BM_Search(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(search(g_sweeps[i]));
        i = (i + 1) % g_sweeps.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BruteForce(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bruteForce(g_sweeps[i]));
        i = (i + 1) % g_sweeps.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// The player walks the hall in a square, a side every 150 frames, into the
// walls and along them.
void walkFrame(int frame, bool move) {
    static const tVector3 sides[4] = {{0, 2, 0}, {2, 0, 0}, {0, -2, 0}, {-2, 0, 0}};
    // Integer division picks the side: frame 449 gives 2, the third side, and frame 600 starts
    // again at the first.
    g_player->moveInfo.physics.thrust = sides[(frame / 150) % 4];
    veskPhysics_ThingStep(g_player, 0.02f);
    // Without the move the step still works on the player, but no collision search for the way
    // travelled is made here.
    if (move) veskThing_MoveByVelocity(g_player, 0.02f);
}

void BM_WalkingPlayer(benchmark::State& state) {
    int frame = 0;
    for (auto _ : state) walkFrame(frame++, true);
    state.SetItemsProcessed(state.iterations());
}

void BM_PhysicsStep(benchmark::State& state) {
    int frame = 0;
    for (auto _ : state) walkFrame(frame++, false);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Search);
BENCHMARK(BM_BruteForce);
BENCHMARK(BM_WalkingPlayer);
BENCHMARK(BM_PhysicsStep);

struct Setup {
    Setup() {
        g_dir = benchengine::start(&g_hs, "collision");
        // 20 ms, the same step as the 0.02 s passed in walkFrame.
        veskTime_ForceDelta(20);
        if (!veskMain_OpenLevel("level1.vxl")) {
            std::printf("the level did not load\n");
            return;
        }
        tWorld* w = veskWorld_pCurWorld;
        makeSweeps(w);
        for (uint32_t i = 0; i < w->sizeThings; ++i)
            if (w->things[i].type == THING_PLAYER && !strcmp(w->things[i].name, "start"))
                g_player = &w->things[i];
        std::printf("%zu sweeps, %zu solid surfaces of %u, %u sectors, player %s\n",
                    g_sweeps.size(), g_solid.size(), w->numSurfaces, w->numSectors,
                    g_player ? "found" : "missing");
        benchRatio("BM_Search", "BM_BruteForce");
    }
    ~Setup() { benchengine::stop(g_dir); }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
