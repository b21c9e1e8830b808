// The single-player menu: a new game of the single-player episode, a saved
// game, or (in developer mode) any level of any episode. Its episode and
// level list fillers serve the multiplayer host screen too.
#pragma once

#include <cstdint>

struct tGUIMenu;
struct tGUIElement;
struct tGUIStrList;
struct tEpisode;

enum { VXGUISINGLE_NEW = 100, VXGUISINGLE_LOAD = 101, VXGUISINGLE_DEBUG = 102 };

// 1 when a game was started or a saved game is loading, -1 when cancelled.
int vxGUISingle_Show();
// The episodes whose type shares a bit with the mask, rows of their titles
// with their records; the count.
int vxGUISingle_FillEpisodeList(tGUIStrList* list, tGUIElement* listBox, uint32_t mask);
// The type of the named episode, 0 when unknown.
int vxGUISingle_GetEpisodeType(const char* name);
// The episode's levels: the files of "episode\NAME\vxl", else the level
// entries of the episode; titles from the scripts' strings, each row's data
// a copy of the file name (freed by vxGUISingle_FreeLevelNames).
void vxGUISingle_FillLevelList(tGUIStrList* list, tGUIElement* listBox, int selection,
                               const char* episodeName, const tEpisode* entries);
void vxGUISingle_FreeLevelNames(tGUIStrList* list);
int vxGUISingle_Startup();
void vxGUISingle_Shutdown();

// 0 the hub, 1 the episode menu, 2 the level menu.
tGUIMenu* vxGUISingle_GetMenu(int which);
