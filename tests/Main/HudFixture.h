// The sample level open in the game layer with the developer console
// started, for the HUD's and the console's tests; open() opens the game view
// and makes the level's first player thing the local player's, with a
// shields bin that takes any value.
#pragma once

#include "Engine/veskCamera.h"
#include "GameFixture.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskPlayer.h"
#include "Main/vxDevConsole.h"

namespace game {

class HudTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        startGame();
        ASSERT_EQ(vxDevConsole_Startup(), 1);
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1);
        ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1);
        veskCamera_Open();
    }
    void TearDown() override {
        vxGame_CloseDisplay();
        vxDevConsole_Shutdown();
        veskMain_state.submodeFlags = 0;
        veskInventory_ClearDefinitions();
        veskPlayer_Close();
        for (tPlayerInfo& p : veskPlayer_aSlots) p = tPlayerInfo{};
        veskPlayer_values.gameFlags = 0;
        GameTest::TearDown();
    }
    void open(int viewSize = 5) {
        vxGame_displaySettings.viewSize = viewSize;
        ASSERT_EQ(vxGame_OpenDisplay(veskWorld_pCurWorld->colormaps[0].palette), 1);
        veskPlayer_BuildSlots(veskWorld_pCurWorld);
        veskPlayer_SetLocal(0);
        player = veskPlayer_GetLocalThing();
        ASSERT_NE(player, nullptr);
        veskInventory_DefineBin(60, nullptr, "shields", -1000, 10000, BINDEF_DEFINED);
    }
    tThing* player = nullptr;
};

} // namespace game
