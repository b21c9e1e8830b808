// The animation tick with all 256 slots in use, in time a slot: a quarter each
// sky slides, surface slides, looping material cels and sector light ramps
// back and forth, over the sample level; a 20 ms frame each time.
#include <cstdio>
#include <string>

#include "BenchEngine.h"
#include "BenchMain.h"
#include "Engine/veskAnimate.h"
#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "Render/gfxMaterial.h"

namespace {

tHostServices g_hs;
std::string g_dir;
int g_slots;

// Fills every slot; the number used.
int fillSlots(tWorld* w) {
    veskAnimate_Close();
    veskAnimate_Open();
    int used = 0;
    tMaterial* cels = nullptr;
    for (tWorld* world : {w, veskWorld_pStaticWorld})
        for (uint32_t i = 0; i < world->numMaterials; ++i)
            if (world->materials[i].numCels > 1) cels = &world->materials[i];
    const tVector3 along = {0.3f, 0.1f, 0.0f};
    for (int i = 0; i < VESKANIMATE_MAX_SLOTS; ++i) {
        tAnimation* a = nullptr;
        switch (i % 4) {
        case 0:
            a = veskAnimate_SlideSky(i & 4 ? ANIM_SKY_HORIZON : ANIM_SKY_CEILING, 3.0f, 1.0f);
            break;
        case 1:
            for (uint32_t k = 0; k < w->numSurfaces && !a; ++k)
                a = veskAnimate_SlideSurface(&w->surfaces[(i + k) % w->numSurfaces], &along);
            break;
        case 2:
            a = veskAnimate_MaterialCel(cels, 15.0f, ANIMF_LOOP);
            break;
        default:
            w->sectors[i % w->numSectors].ambientLight = 0.1f;
            a = veskAnimate_SectorLight(&w->sectors[i % w->numSectors], 0.9f, 0.7f, ANIMF_LOOP);
            break;
        }
        used += a != nullptr;
    }
    return used;
}

void BM_AnimateTick(benchmark::State& state) {
    if (g_slots != VESKANIMATE_MAX_SLOTS) {
        state.SkipWithError("not every slot is in use");
        return;
    }
    for (auto _ : state) {
        veskTime_gameMs += 20;
        ++veskMain_frameCount;
        veskAnimate_Tick(0.02f);
    }
    state.SetItemsProcessed(state.iterations() * g_slots);
    // Seconds a slot, shown with its prefix ("4.2n" is 4.2 ns).
    state.counters["s/slot"] =
        benchmark::Counter((double)state.iterations() * g_slots,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_AnimateTick);

struct Setup {
    Setup() {
        g_dir = benchengine::start(&g_hs, "animate");
        if (!veskMain_OpenLevel("level1.vxl")) {
            std::printf("the sample level did not open\n");
            return;
        }
        g_slots = fillSlots(veskWorld_pCurWorld);
        std::printf("slots in use: %d\n", g_slots);
    }
    ~Setup() { benchengine::stop(g_dir); }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
