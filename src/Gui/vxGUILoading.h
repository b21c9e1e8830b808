// The loading screens, which run without a loop of their own: the start-up
// screen while the static world loads and the level screen while a level
// loads, both moved by the world loader's progress callback. The module
// also keeps the level texts: a level's title and its description lines,
// which the single-player, save and loading screens show.
#pragma once

#include <cstdint>

struct tStrTable;
struct tGUIMenu;

constexpr int VXGUILOADING_NUM_LINES = 20;
constexpr int VXGUILOADING_TEXT_SIZE = 256;

enum { VXGUILOADING_NONE = 0, VXGUILOADING_STARTUP = 1, VXGUILOADING_LEVEL = 2 };

int vxGUILoading_Startup();
void vxGUILoading_Shutdown();

// Both open without blocking.
void vxGUILoading_ShowVersion();
void vxGUILoading_ShowLevel(const char* levelFile, const char16_t* title);
void vxGUILoading_Close();
void vxGUILoading_OnProgress(float percent);

// The level's title: the table's text for the file's lower-cased base name,
// else the game's lookup of it (the name itself when none has it). Fills
// the description lines from the table's "<name>_TEXT_00".."_19" (missing
// ones null). The title stays valid until the next call.
const char16_t* vxGUILoading_GetLevelTexts(tStrTable* table, const char* levelFile);
// The description line i after the last GetLevelTexts; null when none.
const char16_t* vxGUILoading_GetLine(int i);
void vxGUILoading_LowerCase(char* text);
// The title of a level from the scripts' string table (the sample's
// "misc\cogStrings.uni" while no level has one).
const char16_t* vxGUILoading_LevelTitle(const char* levelFile);

// Which screen is open (VXGUILOADING_*), and the bar's value.
int vxGUILoading_GetScreen();
int vxGUILoading_GetBar();
tGUIMenu* vxGUILoading_GetMenu(int screen);
