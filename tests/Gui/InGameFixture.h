// The in-level screens on the toolkit in memory: the scripted player of
// ScreenTest, the screens they open started, the fixture's strings for
// them, and a local player whose thing and bins a test sets.
#pragma once

#include <cstring>
#include <filesystem>

#include "Engine/veskActor.h"
#include "Engine/veskMain.h"
#include "Engine/veskThing.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdStrTable.h"
#include "Gui/vxGUIEsc.h"
#include "Gui/vxGUIObjectives.h"
#include "Gui/vxGUISaveLoad.h"
#include "Gui/vxGUISetup.h"
#include "Gui/vxGUITally.h"
#include "Main/vxCogVerbs.h"
#include "Main/vxMode.h"
#include "Main/vxPlayer.h"
#include "ScreenFixture.h"

// Puts a local player in slot 0 and starts the in-level screens around it. The strings must be
// written first: writing them restarts the toolkit, and menus bind their texts at start-up. The
// display opens last, once the screens and modes have started. TearDown undoes this in reverse and
// clears the globals, so the next test starts without this one's player, submode flags or goal
// strings.
class InGameTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        writeStrings({{"GUI_OBJECTIVES", "OBJECTIVES"},
                      {"GUI_MAP", "MAP"},
                      {"GUI_ZARNPOWERS", "POWERS"},
                      {"GUI_RETURN_TO_GAME", "BACK TO THE GAME"},
                      {"GUI_LOAD", "LOAD"},
                      {"GUI_SAVE", "SAVE"},
                      {"GUI_RESTART", "RESTART"},
                      {"GUI_SETUP", "SETUP"},
                      {"GUI_ABORT", "ABORT"},
                      {"GUI_QUIT", "QUIT"},
                      {"GUI_NO_OBJECTIVES", "NO OBJECTIVES"},
                      {"GUI_SECRETS_FOUND", "SECRETS"},
                      {"GUI_NO_SECRETS", "NONE"},
                      {"GUI_STARS_EARNED", "STARS EARNED"},
                      {"RANK_3_L", "GUARDIAN"},
                      {"RANK_3_D", "MARAUDER"},
                      {"level1", "THE HALL"}});
        memset(&veskPlayer_aSlots[0], 0, sizeof veskPlayer_aSlots[0]);
        // A test may change this thing freely, since it is zeroed here for the next one.
        player = tThing{};
        player.type = 10;
        // The slot borrows a member of the fixture, so TearDown has to null the pointer before the
        // fixture object is destroyed.
        veskPlayer_aSlots[0].thing = &player;
        veskPlayer_SetCurrentName(u"TESTER");
        veskPlayer_SetLocal(0);
        veskMain_state.submodeFlags = 0;
        std::filesystem::create_directories(tempPath("player/TESTER"));
        // A start-up that does not answer 1 leaves SetUp at once. GoogleTest then skips the test
        // body but still runs TearDown.
        for (auto f : {vxGUISaveLoad_Startup, vxGUISetup_Startup, vxGUIObjectives_Startup,
                       vxGUIEsc_Startup, vxGUITally_Startup})
            ASSERT_EQ(f(), 1);
        vxMode_Startup();
        openDisplay();
    }
    void TearDown() override {
        vxGUI_CloseDisplay();
        vxMode_Shutdown();
        vxGUITally_Shutdown();
        vxGUIEsc_Shutdown();
        vxGUIObjectives_Shutdown();
        vxGUISetup_Shutdown();
        vxGUISaveLoad_Shutdown();
        stdStrTable_Free(&vxCogVerbs_strings);
        veskMain_state.submodeFlags = 0;
        veskPlayer_aSlots[0].thing = nullptr;
        veskPlayer_SetLocal(0);
        veskPlayer_pLocal = nullptr;
        ScreenTest::TearDown();
    }

    // The scripts' string table with these goal texts.
    void goalTexts(std::initializer_list<std::pair<const char*, const char*>> texts) {
        std::vector<dg::UniEntry> entries;
        for (const auto& [k, v] : texts) entries.push_back({k, 0, v});
        put("misc/cogStrings.uni", dg::uniTable(entries));
        // Freeing first lets a test call this more than once, with the new table replacing the
        // earlier one.
        stdStrTable_Free(&vxCogVerbs_strings);
        ASSERT_EQ(stdStrTable_Load(&vxCogVerbs_strings, "misc\\cogStrings.uni"), 1);
    }
    static void setBin(int bin, float value) { veskPlayer_SetBinValue(bin, value); }

    tThing player{};
};
