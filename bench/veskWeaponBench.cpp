// Weapons in a long hall of two sectors: the ray step of a ray with a trail
// over 30 units (rays/s), against the bare collision search of that sweep;
// and the per-frame projectile step and the whole thing update of 256
// projectiles in flight (projectiles/s).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchEngine.h"
#include "BenchMain.h"
#include "Engine/veskCollision.h"
#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWeapon.h"
#include "Engine/veskWorld.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "dgBytes.h"
#include "dgCmp.h"
#include "dgSample.h"

namespace {

// Keeps a group of projectiles in flight in a hall 40 units long and times rays and projectile
// updates among them. Setup creates the group once in g_flying, and each benchmark begins with
// placeFlying(), so none depends on where an earlier one left them. The ray benchmarks start at
// kStart and look along kEast; the full step clears its debris and spent ray after each pass,
// while the bare search reuses a single ray and frees it at the end.
tHostServices g_hs;
std::string g_dir;
std::vector<tThing*> g_flying;

constexpr int kFlying = 256;
// From x = 0.5 the sweep ends at 30.5: it passes the border between the sectors at x = 16 and
// stops short of the end wall at x = 40.
constexpr float kRange = 30.0f;
const tVector3 kStart = {0.5f, 2.0f, 1.0f};
const tVector3 kEast = {1, 0, 0};

dg::VxlFile level() {
    dg::VxlFile f;
    f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"}};
    f.colormaps = {"sample.cmp"};
    dg::VxlBox west{{0, 0, 0}, {16, 4, 3}, 0, 1, 2};
    dg::VxlBox east{{16, 0, 0}, {40, 4, 3}, 0, 1, 2};
    f = dg::vxlFromBoxes(f, {west, east}, {{0, 1, 1, 3, 0, 2}});
    auto templ = [](const char* name, const std::string& params) {
        dg::VxlTemplate t;
        t.name = name;
        t.params = params;
        return t;
    };
    dg::VxlWeaponWords ray;
    ray.typeFlags = 0x2000 | 0x4000 | 0x8000;
    ray.damage = 30;
    ray.rate = 0.5f;
    ray.minDamage = 5;
    // Names the debris template below, which is how the benchmark can count the trail by thing
    // type.
    ray.trail = "spark";
    ray.elementSize = 0.5f;
    ray.range = kRange;
    dg::VxlWeaponWords shot;
    shot.typeFlags = 0x4000 | 0x40000;
    shot.damage = 10;
    shot.rate = 1;
    shot.minDamage = 1;
    f.templates = {
        templ("spark", "type=debris move=none timer=1000"),
        templ("ray",
              "type=weapon collide=1 move=none size=0.05 movesize=0.05 " + dg::vxlWeaponWords(ray)),
        templ("shot", "type=weapon collide=1 move=physics size=0.05 movesize=0.05 mass=0.1 "
                      "vel=(0/1/0) " +
                          dg::vxlWeaponWords(shot)),
    };
    // The 200 records beyond the projectiles are for the ray and the trail it leaves on each pass.
    f.thingCapacity = kFlying + 200;
    return f;
}

// Releases the trail and the ray of the last step.
void clearShortLived() {
    tWorld* w = veskWorld_pCurWorld;
    // lastThing is read again on each pass, because freeing things may change it. Projectiles
    // without the remove flag are kept, since g_flying still points at them.
    for (int i = 0; i <= w->lastThing; ++i) {
        tThing* t = &w->things[i];
        if (t->type == THING_DEBRIS || (t->type == THING_WEAPON && (t->flags & THINGF_REMOVE)))
            veskThing_Free(t);
    }
}

// Puts the projectiles back in rows of 30 in the first sector, with their starting velocity and
// damage. For i = 255, x = 0.5 + 15 * 0.5 = 8.0 and y = 0.3 + 8 * 0.1 = 1.1, the highest row, well
// below the ray's line at y = 2.
void placeFlying() {
    tWorld* w = veskWorld_pCurWorld;
    for (size_t i = 0; i < g_flying.size(); ++i) {
        tThing* t = g_flying[i];
        tVector3 pos = {0.5f + (float)(i % 30) * 0.5f, 0.3f + (float)(i / 30) * 0.1f, 1.0f};
        veskThing_MoveToSector(t, &w->sectors[0], 1);
        t->pos = pos;
        t->moveInfo.physics.velocity = {0, 1, 0};
        t->typeInfo.weapon.damage = 10;
    }
}

void BM_RayStepWithTrail(benchmark::State& state) {
    placeFlying(); // off the ray's line
    tWorld* w = veskWorld_pCurWorld;
    tTemplate* ray = veskTemplate_Find("ray");
    tMatrix34 m = gfxMatrix_identity;
    gfxMatrix_BuildLookAlong(&m, &kEast);
    size_t trail = 0;
    for (auto _ : state) {
        // Each pass needs a new ray, because the step may use up the last one. Its creation is
        // part of the measured time.
        tThing* r = veskThing_Create(ray, &kStart, &m, &w->sectors[0], nullptr);
        if (!r) {
            state.SkipWithError("no record");
            break;
        }
        veskWeapon_ProjectileStep(r);
        // Counting and clearing the trail are kept out of the time. The count must come first, as
        // clearing frees the debris.
        state.PauseTiming();
        trail = 0;
        for (int i = 0; i <= w->lastThing; ++i) trail += w->things[i].type == THING_DEBRIS;
        clearShortLived();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["trail"] = (double)trail;
}

// The same sweep by a ray of the same template, with nothing done at its
// hits.
void BM_CollisionSearch(benchmark::State& state) {
    placeFlying();
    tWorld* w = veskWorld_pCurWorld;
    tMatrix34 m = gfxMatrix_identity;
    gfxMatrix_BuildLookAlong(&m, &kEast);
    tThing* ray = veskThing_Create(veskTemplate_Find("ray"), &kStart, &m, &w->sectors[0], nullptr);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        // A negative result means there is nothing to walk through, so the hits are skipped; the
        // search is ended either way.
        if (veskCollision_SearchStart(&w->sectors[0], ray, &kStart, &kEast, kRange, 0.05f, 0) >=
            0.0f)
            while (veskCollision_SearchNext()) ++hits;
        veskCollision_SearchEnd();
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hits"] = hits;
    // Returned to the array so that it is not left standing in the hall for the benchmarks that
    // follow.
    if (ray) veskThing_Free(ray);
}

void BM_ProjectileTick(benchmark::State& state) {
    placeFlying();
    for (auto _ : state)
        for (tThing* t : g_flying) veskWeapon_ProjectileTick(t, 0.02f);
    state.SetItemsProcessed(state.iterations() * (int64_t)g_flying.size());
}

// The whole update of the projectiles: the projectile step, physics and the
// move with collision; they are put back before they reach the far wall.
void BM_FlyingUpdate(benchmark::State& state) {
    placeFlying();
    int frame = 0;
    for (auto _ : state) {
        // The main tick is not called here, so the frame count is advanced by hand before each
        // update.
        ++veskMain_frameCount;
        veskThing_TickAll(0.02f, 20);
        // A hundred steps of 0.02 s at speed 1 carry a projectile 2 units, so the highest row goes
        // from y = 1.1 to 3.1, short of the wall at y = 4. Putting them back is not timed.
        if (++frame == 100) {
            state.PauseTiming();
            placeFlying();
            frame = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)g_flying.size());
}

BENCHMARK(BM_RayStepWithTrail);
BENCHMARK(BM_CollisionSearch);
BENCHMARK(BM_ProjectileTick);
BENCHMARK(BM_FlyingUpdate);

struct Setup {
    Setup() {
        g_dir = benchengine::start(&g_hs, "weapon");
        dg::writeFile(g_dir + "/vxl/weapons.vxl", dg::vxlText(level()));
        if (!veskMain_OpenLevel("weapons.vxl")) {
            std::printf("the level did not load\n");
            return;
        }
        tTemplate* shot = veskTemplate_Find("shot");
        tWorld* w = veskWorld_pCurWorld;
        // All are made at the same point; placeFlying() spreads them out before anything is
        // measured. A creation that fails is left out of g_flying, and the rates use the list's
        // real size.
        for (int i = 0; i < kFlying; ++i)
            if (tThing* t =
                    veskThing_Create(shot, &kStart, &gfxMatrix_identity, &w->sectors[0], nullptr))
                g_flying.push_back(t);
        std::printf("%zu projectiles in flight\n", g_flying.size());
        // The names must match the registered benchmarks, since the ratio is looked up by name.
        benchRatio("BM_RayStepWithTrail", "BM_CollisionSearch");
    }
    ~Setup() { benchengine::stop(g_dir); }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
