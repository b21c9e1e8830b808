// The player choice: picks, creates or removes the player profile in whose
// folder everything personal is kept. A new player is created with a name
// and a difficulty; a player is current whenever the choice returns.
#pragma once

#include <cstdint>

struct tGUIMenu;
struct tGUIElement;
struct tGUIStrList;

constexpr int VXGUIPLAYER_NAME_SIZE = 16; // the typed name, terminator included

// Runs the choice until a player is current; on the first run Cancel is
// not offered.
void vxGUIPlayer_Show(int firstRun);
// Fills the list with the players of the folder "player": name, a tab and
// the difficulty. Selects the current player's row; gives the count.
int vxGUIPlayer_FillPlayerList(tGUIStrList* list, tGUIElement* listBox);
// The difficulty of a profile file: "version 2" then "diff N" (held to
// 0..2); 1 for anything else.
int vxGUIPlayer_ReadDifficulty(const char* path);
int vxGUIPlayer_ClickDifficulty(tGUIElement* element, tGUIMenu* menu, int x, int y,
                                int doubleClick);
int vxGUIPlayer_Startup();
void vxGUIPlayer_Shutdown();

tGUIMenu* vxGUIPlayer_GetChooseMenu();
tGUIMenu* vxGUIPlayer_GetNewMenu();
