// The light-saber's cut in the sample level's court: a blade traced at 10
// frames a second, so with one sub-step between the last placement and
// this one (sweeps/s, two a trace), against the bare collision search of the
// same two sweeps (sweeps/s).
#include <cstdio>
#include <string>

#include "BenchEngine.h"
#include "BenchMain.h"
#include "Engine/veskCollision.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "Main/vxPlayer.h"
#include "Main/vxSaber.h"
#include "Render/gfxModel.h"

namespace {

tHostServices g_hs;
std::string g_dir;
tThing* g_owner;
tVector3 g_base, g_dir3;
float g_reach = 0.5f;

// The sweep as the blade makes it, without the blade: the nearest thing or
// wall ends it, adjoins are crossed.
void bareSweep(tSector* sector, const tVector3& base, const tVector3& dir) {
    if (veskCollision_SearchStart(sector, g_owner, &base, &dir, g_reach, 0.0f, 0) >= 0.0f)
        while (tCollisionHit* h = veskCollision_SearchNext()) {
            if (h->kind & HIT_THING) break;
            if (h->kind & HIT_ADJOIN) continue;
            if (h->kind & HIT_SURFACE) break;
        }
    veskCollision_SearchEnd();
}

void BM_BladeTrace(benchmark::State& state) {
    if (!g_owner) {
        state.SkipWithError("no blade");
        return;
    }
    veskTime_frameSecs = 0.1f;
    for (auto _ : state) vxSaber_Update(g_owner);
    state.SetItemsProcessed(2 * state.iterations());
}

void BM_BareSearch(benchmark::State& state) {
    if (!g_owner) {
        state.SkipWithError("no blade");
        return;
    }
    for (auto _ : state) {
        bareSweep(g_owner->sector, g_base, g_dir3);
        bareSweep(g_owner->sector, g_base, g_dir3);
    }
    state.SetItemsProcessed(2 * state.iterations());
}

BENCHMARK(BM_BladeTrace);
BENCHMARK(BM_BareSearch);

struct Setup {
    Setup() {
        g_dir = benchengine::start(&g_hs, "saber");
        if (!veskMain_OpenLevel("level1.vxl")) {
            std::printf("the level did not load\n");
            return;
        }
        // A walker in the court holding its blade out, cutting, at full
        // length; nothing in its reach but air and, at the end, the wall.
        tVector3 pos = {16.5f, 4.0f, 0.2f};
        const tVector3 angles = {0.0f, -90.0f, 0.0f};
        tMatrix34 orient;
        gfxMatrix_BuildAngles(&orient, &angles);
        tSector* sector = veskSector_FindAtPos(veskWorld_pCurWorld, &pos);
        if (!sector) {
            std::printf("no sector at the blade\n");
            return;
        }
        tThing* t = veskThing_Create(veskTemplate_Find("walker"), &pos, &orient, sector, nullptr);
        if (!t || !vxPlayer_AttachRecord(t) ||
            !vxSaber_Setup(t, "saberred1.mat", "saberred0.mat", 0.0032f, 0.0018f, 0.12f,
                           veskTemplate_Find("+ssparks_wall"), veskTemplate_Find("+ssparks_blood"),
                           veskTemplate_Find("+ssparks_saber"))) {
            std::printf("the blade was not set up\n");
            return;
        }
        t->gameFlags |= GAMEF_BLADE | GAMEF_BLADE_HITS;
        t->gameInfo->blade.length = 0.12f;
        vxSaber_Enable(t, 10.0f, g_reach, 0.0f);
        tMatrix34 place = t->orient, m{};
        place.pos = t->pos;
        gfxModel_GetNodeMatrix(&t->render, &place, t->puppetClass->joints[VXSABER_JOINT_PRIMARY],
                               &m);
        g_base = m.pos;
        g_dir3 = m.forward;
        gfxVector_Normalize3InPlace(&g_dir3);
        g_owner = t;
        vxSaber_Update(t); // the placement the first sub-step starts from
        int hits = 0;
        if (veskCollision_SearchStart(sector, t, &g_base, &g_dir3, g_reach, 0.0f, 0) >= 0.0f)
            while (veskCollision_SearchNext()) ++hits;
        veskCollision_SearchEnd();
        std::printf("blade at (%.2f %.2f %.2f) along (%.2f %.2f %.2f) in sector %u, reach %.2f, "
                    "%d hits\n",
                    g_base.x, g_base.y, g_base.z, g_dir3.x, g_dir3.y, g_dir3.z, sector->index,
                    g_reach, hits);
        benchRatio("BM_BladeTrace", "BM_BareSearch");
    }
    ~Setup() {
        vxPlayer_FreeRecords();
        benchengine::stop(g_dir);
    }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
