// The host settings screen: the name, player limit, score and time limits,
// team play, a single-level game, personalities or ranked powers up to a
// maximum rank, a password, the episode and the level of a hosted game, and
// on an advanced screen the tick rate. The settings persist in the
// settings store ("maxRank", "sessionFlags", "gameFlags", "timeLimit",
// "scoreLimit", "maxPlayers", "tickRate", "gameName").
#pragma once

#include <cstdint>

struct tGUIElement;
struct tGUIMenu;

constexpr int VXGUIHOST_NAME_SIZE = 32; // wide game name and password, terminator included
constexpr int VXGUIHOST_EPISODE_SIZE = 32;
constexpr int VXGUIHOST_LEVEL_SIZE = 128;

// The ranges the settings are held to.
constexpr int VXGUIHOST_MAX_RANK = 8;
constexpr int VXGUIHOST_MAX_PLAYERS = 32;
constexpr uint32_t VXGUIHOST_MIN_TICK = 100;
constexpr uint32_t VXGUIHOST_MAX_TICK = 300;
constexpr int VXGUIHOST_MAX_MINUTES = 999;
constexpr int VXGUIHOST_MAX_SCORE = 999;
// The maximum rank a game with personalities passes on.
constexpr int VXGUIHOST_PERSONALITIES_RANK = 7;

// Game flags the screen sets.
enum : uint32_t {
    VXGUIHOST_TEAMS = 0x103, // team play, with teams by slot parity
    VXGUIHOST_TIME_LIMIT = 0x8,
    VXGUIHOST_SCORE_LIMIT = 0x10,
    VXGUIHOST_SINGLE_LEVEL = 0x80,
    VXGUIHOST_RANKED_ONLY = 0x1000,
    VXGUIHOST_SABER_ONLY = 0x2000,
};
// An episode of this type is played with ranked powers only.
constexpr int32_t VXGUIHOST_EPISODE_RANKED = 0x10;
// The episode types the screen offers.
constexpr uint32_t VXGUIHOST_EPISODE_MASK = 30;

struct tHostSettings {
    int32_t maxRank;
    uint32_t sessionFlags;
    uint32_t gameFlags;
    uint32_t timeLimit; // ms
    int32_t scoreLimit;
    int32_t maxPlayers;
    uint32_t tickRate; // ms
    char16_t gameName[VXGUIHOST_NAME_SIZE];
};
// The stored settings; the defaults until the start-up reads the store.
extern tHostSettings vxGUIHost_settings;

// What OK fills: the settings of the game to host.
struct tHostSession {
    char16_t name[VXGUIHOST_NAME_SIZE]; // ':' replaced by '-'
    char episode[VXGUIHOST_EPISODE_SIZE];
    char level[VXGUIHOST_LEVEL_SIZE];
    int32_t maxPlayers;
    char16_t password[VXGUIHOST_NAME_SIZE];
    uint32_t sessionFlags;
    uint32_t gameFlags;
    uint32_t timeLimit; // ms
    int32_t scoreLimit;
    int32_t maxRank;
    uint32_t tickRate;
};

// The defaults: maximum rank 4, 30 minutes, score 100, 4 players, no session
// flags, game flags 0x90, tick rate 180 ms, no name.
void vxGUIHost_ResetSettings();
// Holds every setting to the screen's ranges and ends the name at 31
// characters.
void vxGUIHost_ClampSettings(tHostSettings* settings);
// A typed number: an optional sign and digits, saturating at the ends of
// int32; anything else ends it (nothing typed: 0).
int32_t vxGUIHost_ReadNumber(const char16_t* text);

// Binds the two menus and reads the stored settings, held to the ranges. 1.
int vxGUIHost_Startup();
// Writes the settings back.
void vxGUIHost_Shutdown();
// 1 OK (the record filled), -1 cancelled.
int vxGUIHost_Show(tHostSession* session);
// The tick-rate menu: with OK the stored tick rate (held to 100..300) and
// no session flags, also put into the record. The menu's result.
int vxGUIHost_ShowTickRate(tHostSession* session);

// Activate handlers; each keeps the menu running.
int vxGUIHost_SelectEpisode(tGUIElement* element, tGUIMenu* menu, int x, int y, int doubleClick);
int vxGUIHost_ClickRank(tGUIElement* element, tGUIMenu* menu, int x, int y, int doubleClick);
int vxGUIHost_ClickZarnOnly(tGUIElement* element, tGUIMenu* menu, int x, int y, int doubleClick);
int vxGUIHost_ClickPersonalities(tGUIElement* element, tGUIMenu* menu, int x, int y,
                                 int doubleClick);

// 0 the settings menu, 1 the tick-rate menu.
tGUIMenu* vxGUIHost_GetMenu(int which);
