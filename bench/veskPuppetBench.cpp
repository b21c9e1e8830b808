// The puppet tick of 100 walking actors, each with four tracks playing (the
// walk chosen by the movement choice, and a stand, a shot and a look about
// looping beside it): things/ms.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchEngine.h"
#include "BenchMain.h"
#include "Engine/veskMain.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdHost.h"
#include "General/stdPlatform.h"
#include "dgBytes.h"
#include "dgCmp.h"
#include "dgSample.h"

namespace {

// Writes a two-room level, opens it and times repeated ticks of the same group of actors. Setup
// creates each actor, gets it walking, starts three looping keys on it and adds it to g_walkers
// once four busy tracks have been counted; BM_PuppetTick then runs over that list. The list
// borrows its pointers: nothing here frees an actor, and the engine is stopped in Setup's
// destructor. Setup gives up at the first actor that fails a check.
tHostServices g_hs;
std::string g_dir;
std::vector<tThing*> g_walkers;

constexpr int kWalkers = 100;

dg::VxlFile level() {
    dg::VxlFile f;
    f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"}};
    f.colormaps = {"sample.cmp"};
    dg::VxlBox west{{0, 0, 0}, {4, 4, 3}, 0, 1, 2};
    dg::VxlBox east{{4, 0, 0}, {8, 4, 3}, 0, 1, 2};
    f = dg::vxlFromBoxes(f, {west, east}, {{0, 1, 1, 3, 0, 2}});
    f.keyframes = {"figure.key",  "figstand.key", "figrun.key",
                   "figfire.key", "figdeath.key", "figfidget.key"};
    f.puppets = {"walker.pup"};
    dg::VxlTemplate walker;
    walker.name = "walker";
    walker.params = "type=actor move=physics size=0.18 puppet=walker.pup";
    f.templates = {walker};
    // Leaves ten spare records beyond the walkers, 110 in all.
    f.thingCapacity = kWalkers + 10;
    return f;
}

void BM_PuppetTick(benchmark::State& state) {
    for (auto _ : state)
        for (tThing* t : g_walkers) veskPuppet_Tick(t, 0.02f);
    const double things = (double)state.iterations() * kWalkers;
    state.SetItemsProcessed((int64_t)things);
    // A rate counter is divided by the elapsed seconds, so dividing by 1000 first gives things per
    // millisecond: 10000 things in 0.01 s come out as 10000 / 1000 / 0.01 = 1000.
    state.counters["things/ms"] = benchmark::Counter(things / 1000.0, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PuppetTick);

struct Setup {
    Setup() {
        g_dir = benchengine::start(&g_hs, "puppet");
        dg::writeFile(g_dir + "/vxl/walkers.vxl", dg::vxlText(level()));
        if (!veskMain_OpenLevel("walkers.vxl")) {
            std::printf("the level did not load\n");
            return;
        }
        tWorld* w = veskWorld_pCurWorld;
        const char* loops[] = {"figstand.key", "figfire.key", "figfidget.key"};
        for (int i = 0; i < kWalkers; ++i) {
            // A grid of 7 by 5 places: i = 8 gives x = 0.5 + 1 * 0.5 = 1.0 and y = 0.5 + 3 * 0.5 =
            // 2.0. It repeats after 35 actors, so several stand on one spot.
            tVector3 pos = {0.5f + (float)(i % 7) * 0.5f, 0.5f + (float)(i % 5) * 0.5f, 1.0f};
            tThing* t = veskThing_Create(veskTemplate_Find("walker"), &pos, &gfxMatrix_identity,
                                         &w->sectors[i & 1], nullptr);
            if (!t || !t->puppet || !t->render.puppet) {
                std::printf("no walker %d\n", i);
                return;
            }
            // On the floor, walking forward.
            t->attachFlags = ATTACH_SURFACE;
            t->attachedTo.surface = &w->surfaces[0];
            t->moveInfo.physics.velocity = {0, 0.3f, 0};
            // This tick lets the movement choice start the walk from the velocity and floor set
            // above, before the loops take their tracks.
            veskPuppet_Tick(t, 0.02f);
            for (const char* name : loops)
                veskPuppet_PlayKey(t->render.puppet, veskPuppet_LoadKeyframe(name), 1, 2, 0x10,
                                   nullptr);
            int busy = 0;
            // A track with nonzero flags counts as busy; the walk and the three loops must add up
            // to 4.
            for (const tPuppetTrack& track : t->render.puppet->tracks) busy += track.flags != 0;
            if (t->puppet->movementSubmode != SUBMODE_WALK || busy != 4) {
                std::printf("walker %d does not walk on four tracks\n", i);
                return;
            }
            g_walkers.push_back(t);
        }
        std::printf("%zu walkers on four tracks\n", g_walkers.size());
    }
    ~Setup() { benchengine::stop(g_dir); }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
