// The scores of a network game when a level ends: in a team game the five
// teams by score first, then the players by score in pages of 16. In a
// network game each page counts 30 seconds down and moves on by itself;
// Quit (and Escape) asks whether to leave the game.
#pragma once

struct tGUIMenu;
struct tPlayerInfo;

constexpr int VXGUIMULTITALLY_PAGE_ROWS = 16;
constexpr int VXGUIMULTITALLY_COUNTDOWN_MS = 30000;

// Binds the three menus to "bkTally.bm". 1.
int vxGUIMultiTally_Startup();
void vxGUIMultiTally_Shutdown();
// countdown: a network game runs (the pages count down and Quit shows). 1
// to go on, -1 to leave the game.
int vxGUIMultiTally_Show(int countdown);
int vxGUIMultiTally_ShowTeams(int countdown);
// Sort orders: below 0 when a comes first. Players: those not in the game
// (flags 0x2 and 0x4 not both set) last, then higher score, more kills,
// fewer deaths, fewer suicides. Teams by higher score.
int vxGUIMultiTally_ComparePlayers(const tPlayerInfo* a, const tPlayerInfo* b);
int vxGUIMultiTally_CompareTeams(int scoreA, int scoreB);
// The countdown of the running page (the menus' idle callback).
void vxGUIMultiTally_Idle(tGUIMenu* menu);

// The menus, for tests and the screen tool: page 1 (page 2 shares its
// elements) and the team page.
tGUIMenu* vxGUIMultiTally_GetPlayerMenu();
tGUIMenu* vxGUIMultiTally_GetTeamMenu();
