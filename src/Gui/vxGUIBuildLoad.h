// The multiplayer characters of the current player: the list to edit
// ("player\<player>\<character>.mpc"), the choice of a character that fits
// a game's ranks, and the new-character screen.
#pragma once

#include <cstddef>

struct tPlayerCharacter;

// Binds the three menus. 1.
int vxGUIBuildLoad_Startup();
void vxGUIBuildLoad_Shutdown();
// The character list reached from setup; its result.
int vxGUIBuildLoad_ShowEdit();
// Chooses a character for a game: one whose rank lies in minRank..maxRank
// (and of the Zarn personality when zarnOnly) fills *out. 1 chosen, -1
// cancelled, 100 when the new-character screen was left without creating
// and no character fits.
int vxGUIBuildLoad_ShowChoose(tPlayerCharacter* out, const char* episodeDir, const char* levelFile,
                              int minRank, int maxRank, int zarnOnly);
// 1 created, -1 cancelled.
int vxGUIBuildLoad_ShowNew(int maxRank, int zarnOnly, int noValidCharacters);
// "player\<player>" or, with withFile, "player\<player>\<character>.mpc".
void vxGUIBuildLoad_MakePath(char* buffer, size_t size, const char16_t* playerName,
                             const char16_t* characterName, int withFile);

struct tGUIMenu;
// The menus, for tests and the screen tool.
tGUIMenu* vxGUIBuildLoad_GetEditMenu();
tGUIMenu* vxGUIBuildLoad_GetChooseMenu();
tGUIMenu* vxGUIBuildLoad_GetNewMenu();
