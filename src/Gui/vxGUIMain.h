// The main menu and the cut-scene replay list. The main menu runs in the
// main-menu mode and branches to the single-player menu, setup, the player
// choice, the replay list and the credits; the first one of a run of the
// program asks for the player first.
#pragma once

struct tGUIMenu;

enum {
    VXGUIMAIN_SINGLE = 10,
    VXGUIMAIN_MULTI = 11,
    VXGUIMAIN_QUIT = 12,
    VXGUIMAIN_SETUP = 13,
    VXGUIMAIN_PLAYER = 14,
    VXGUIMAIN_CUTSCENES = 15,
    VXGUIMAIN_CREDITS = 16,
};

// Runs the main menu until a choice leaves it; the choice's id.
int vxGUIMain_Show();
// The replay list of the movies the current player has watched.
int vxGUIMain_ShowCutscenes();
int vxGUIMain_Startup();
void vxGUIMain_Shutdown();
// The next main menu is the program's first again (tests).
void vxGUIMain_ResetFirstRun();

tGUIMenu* vxGUIMain_GetMenu();
tGUIMenu* vxGUIMain_GetCutsceneMenu();
