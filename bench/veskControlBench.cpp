// The control layer's per-tick pass against the bare device read it starts
// with.
//
// Tick: veskControl_Tick on the sample level with the default bindings, the
// four handlers the game registers (the local player's movement, the weapon
// keys, the inventory, and a stand-in of the game layer's keys reading its
// six keys), 200 defined bins of which 32 have hot keys, and W held; µs per
// tick. Read: stdInput_ReadDevices and stdInput_EndRead of the same frame.
#include <SDL.h>

#include <string>

#include "BenchEngine.h"
#include "Cog/veskCog.h"
#include "Engine/veskTime.h"
#include "Engine/veskWeapon.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskCogVerbsPlayer.h"
#include "Gameplay/veskControl.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskPlayer.h"
#include "Platform/stdInput.h"

namespace {

tHostServices g_hs;
std::string g_dir;
bool g_open = false;

int weaponKeys(tThing* player, float) {
    veskWeapon_LocalKeys(player);
    return 0;
}

// What the game layer's own keys read every frame.
int gameKeys(tThing*, float) {
    int n = 0;
    for (int f : {CONTROL_CAMERAMODE, CONTROL_TALK, CONTROL_GAMMA, CONTROL_SCREENSHOT,
                  CONTROL_TALLY, CONTROL_GAMESAVE})
        veskControl_ReadKey(f, &n);
    return 0;
}

void perTick(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations());
    state.counters["per_tick"] = benchmark::Counter(
        (double)state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ControlTick(benchmark::State& state) {
    if (!g_open) return state.SkipWithError("the level does not open");
    for (auto _ : state) veskControl_Tick(0.02f, 20);
    perTick(state);
}

void BM_ReadDevices(benchmark::State& state) {
    if (!g_open) return state.SkipWithError("the level does not open");
    for (auto _ : state) {
        stdInput_ReadDevices();
        stdInput_EndRead();
    }
    perTick(state);
}

BENCHMARK(BM_ControlTick);
BENCHMARK(BM_ReadDevices);

struct Setup {
    Setup() {
        tEngineServices s{};
        veskCog_FillServices(&s.script);
        veskPlayer_FillServices(&s.players);
        veskMain_SetServices(&s);
        veskCog_SetVerbTables(veskCogVerbsPlayer_Tables());
        g_dir = benchengine::start(&g_hs, "control");
        if (!veskControl_Startup()) return;
        veskControl_SetDefaults();
        veskControl_AddHandler(veskControl_PlayerActions);
        veskControl_AddHandler(weaponKeys);
        veskControl_AddHandler(veskInventory_Tick);
        veskControl_AddHandler(gameKeys);
        for (int bin = 0; bin < VESKINVENTORY_NUM_BINS; ++bin) {
            uint32_t flags = bin % 5 == 0   ? BINDEF_WEAPON
                             : bin % 5 == 1 ? BINDEF_POWER
                                            : BINDEF_ITEM;
            if (bin % 6 == 0 && bin < 6 * VESKINVENTORY_NUM_HOTKEYS) flags |= BINDEF_HOTKEY;
            veskInventory_DefineBin(bin, nullptr, "bench", 0.0f, 100.0f,
                                    flags | BINDEF_RESET_AVAILABLE);
        }
        veskInventory_AssignHotKeys();
        if (!veskMain_OpenLevel("level1.vxl")) return;
        veskMain_BeginPlay();
        veskTime_ForceDelta(20);
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = SDL_SCANCODE_W;
        stdInput_HandleEvent(&e, g_hs.clockMs());
        g_open = veskControl_IsOpen() && veskPlayer_GetLocalThing();
        benchRatio("BM_ControlTick", "BM_ReadDevices");
    }
    ~Setup() {
        veskControl_Shutdown();
        veskInventory_ClearDefinitions();
        benchengine::stop(g_dir);
    }
};
const bool g_setup = benchSetUp<Setup>();

} // namespace
