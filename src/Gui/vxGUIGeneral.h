// The General tab of setup: three options of the current player's profile
// (full subtitles, the rotating overlay map, cut-scenes off), written to
// the profile on OK.
#pragma once

struct tGUIMenu;

// 1 after OK, -1 after Cancel, Escape or a game-mode change.
int vxGUIGeneral_Show();
int vxGUIGeneral_Startup();
void vxGUIGeneral_Shutdown();
tGUIMenu* vxGUIGeneral_GetMenu();
