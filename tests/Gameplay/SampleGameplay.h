// The sample level played as orvane-view plays it: the script system with
// the player verbs, the players layer in the players group, the controls on
// their default bindings with the movement, weapon and inventory handlers,
// the bolter in bin 1 as a script of the static world, play begun. Keys
// are injected input events; a frame is one engine tick.
#pragma once

#include <initializer_list>

#include "Engine/veskCamera.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskSector.h"
#include "Engine/veskWeapon.h"
#include "Gameplay/veskCogVerbsPlayer.h"
#include "GameplayFixture.h"

namespace play {

inline int weaponKeys(tThing* player, float) {
    veskWeapon_LocalKeys(player);
    return 0;
}

class SampleGameplayTest : public fake::EngineTest {
protected:
    static constexpr int kBolterBin = 1;

    void SetUp() override {
        EngineTest::SetUp();
        resetLayer();
        g_messages.clear(), g_game.clear();
        tEngineServices s{};
        veskCog_FillServices(&s.script);
        veskPlayer_FillServices(&s.players);
        addServices(&s);
        veskMain_SetServices(&s);
        veskCog_SetVerbTables(veskCogVerbsPlayer_Tables());
        ASSERT_EQ(veskMain_Startup(hs), 1);
        ASSERT_EQ(veskCamera_Startup(), 1);
        ASSERT_EQ(veskControl_Startup(), 1);
        veskControl_SetDefaults();
        veskControl_AddHandler(veskControl_PlayerActions);
        veskControl_AddHandler(weaponKeys);
        veskControl_AddHandler(veskInventory_Tick);
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
        tCog* bolter = veskCog_NewCogFromScript("bolter.cog");
        ASSERT_NE(bolter, nullptr);
        veskInventory_DefineBin(kBolterBin, bolter, "bolter", 0.0f, 1.0f,
                                BINDEF_WEAPON | BINDEF_RESET_AVAILABLE);
        defineBins();
        ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1) << testSinks().error;
        veskCamera_Open();
        veskMain_BeginPlay();
        player = veskPlayer_GetLocalThing();
        ASSERT_NE(player, nullptr);
        veskInventory_SetBinAmount(player, kBolterBin, 1.0f);
        veskInventory_SetCurWeapon(player, kBolterBin);
        start = player->pos;
    }
    void TearDown() override {
        veskCamera_ReleaseCanvas();
        veskMain_CloseLevel();
        veskCamera_Shutdown();
        veskControl_Shutdown();
        resetLayer();
        veskMain_FreeStatic();
        veskMain_Shutdown();
        veskCog_SetVerbTables(nullptr);
        EngineTest::TearDown();
    }

    // More bins of the test's, their scripts made in the static world.
    virtual void defineBins() {}
    // More groups of the engine's services.
    virtual void addServices(tEngineServices*) {}

    // One engine tick of `ms` with exactly these keys held (DirectInput
    // numbers), pressed at its start.
    void frame(std::initializer_list<int> keys = {}, uint32_t ms = 20) {
        for (int k = 0; k < 256; ++k) {
            bool want = false;
            for (int h : keys) want |= h == k;
            if (want != (stdInput_state.keyDown[k] != 0)) {
                SDL_Event e{};
                e.type = want ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.keysym.scancode = PlayersTest_scancode(k);
                stdInput_HandleEvent(&e, fake::g_clock);
            }
        }
        fake::g_clock += ms;
        veskMain_Tick();
    }
    // One engine tick in which the key went down and up again before the
    // keys were read, as a quick press does.
    void tap(int key, uint32_t ms = 20) {
        SDL_Event e{};
        e.key.keysym.scancode = PlayersTest_scancode(key);
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            e.type = type;
            stdInput_HandleEvent(&e, fake::g_clock);
        }
        fake::g_clock += ms;
        veskMain_Tick();
    }
    void frames(int n, std::initializer_list<int> keys = {}) {
        for (int i = 0; i < n; ++i) frame(keys);
    }
    static SDL_Scancode PlayersTest_scancode(int dik) {
        for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
            if (stdInput_KeyFromScancode(sc) == dik) return (SDL_Scancode)sc;
        return SDL_SCANCODE_UNKNOWN;
    }

    // Stands the player at the place facing the yaw, entering the sector
    // there as a walk would (its scripts hear it).
    tSector* placeAt(tVector3 pos, float yaw) {
        tSector* sector = veskSector_FindAtPos(veskWorld_pCurWorld, &pos);
        if (!sector) return nullptr;
        const tVector3 angles = {0.0f, yaw, 0.0f};
        tMatrix34 orient;
        gfxMatrix_BuildAngles(&orient, &angles);
        veskThing_Detach(player);
        veskThing_SetPosOrient(player, &pos, &orient);
        veskThing_MoveToSector(player, sector, 0);
        veskPhysics_ResetState(player);
        return sector;
    }

    tThing* player = nullptr;
    tVector3 start{};
};

} // namespace play
