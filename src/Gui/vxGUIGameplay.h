// The Gameplay tab of setup: auto-aim, the crosshair, the saber camera and
// the grid of weapon preferences for single player and multiplayer, written
// to the current player's profile on OK.
#pragma once

struct tGUIMenu;

// 1 after OK, -1 after Cancel, Escape or a game-mode change.
int vxGUIGameplay_Show();
int vxGUIGameplay_Startup();
void vxGUIGameplay_Shutdown();
tGUIMenu* vxGUIGameplay_GetMenu();
