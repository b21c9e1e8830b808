// The head-up display over the game view: the two status panels in the
// lower corners with the health, shield, ammunition, battery and force
// gauges, the crosshair, the pulsing target marker scripts put on a thing,
// the multiplayer score boards, the developer status line and the chat and
// command entry line. It also hands the overlay map its colours when it
// opens. With "-noHUD" only the message font loads (the console's lines
// and the statistics use it) and only the developer status line is set.
#pragma once

#include <cstdint>

struct tColorFormat;
struct tFont;
struct tMapSettings;
struct tThing;

constexpr int VXHUD_AMMO_NONE = -999;
constexpr int VXHUD_CHAT_SIZE = 128; // typed text: at most 127 characters
constexpr int VXHUD_MAX_WEAPON = 20; // weapon numbers with an ammunition entry
constexpr int VXHUD_NUM_TEAMS = 5;
constexpr int VXHUD_BOARD_ROWS = 8; // player rows a page of the score board shows

// Chat entry modes.
enum { VXHUD_CHAT_ALL = -1, VXHUD_CHAT_COMMAND = -2 };
// Score boards.
enum { VXHUD_BOARD_NONE = 0, VXHUD_BOARD_TEAMS = 1, VXHUD_BOARD_PLAYERS = 2 };

// What the last frame drew into the panels, for tests: a gauge or number is
// drawn again only when its value changes.
struct tHudDrawn {
    int32_t ammo;
    int32_t health;
    int32_t battery;
    int32_t fieldLight;
    int32_t shield;
    int32_t forceFrame;
    int32_t healthFrame, shieldFrame, batteryFrame;
    char healthText[8], shieldText[8], ammoText[8];
};

int vxHud_Startup();
void vxHud_Shutdown();
// Loads the panels, gauges and fonts for the draw buffer's format, opens
// the overlay map with its settings. 0 when already open; 1 otherwise (with
// "-noHUD" loading only the message font). A missing file ends the program with
// "ERR_CANNOT_LOAD_FILE".
int vxHud_Open();
void vxHud_Close();
int vxHud_IsOpen();

// Before the scene: clears what a board drawn outside the view, or panels
// just hidden by a script, left behind.
void vxHud_Prepare();
// After the scene.
void vxHud_Draw();

// The target marker follows the thing while it is the same thing (its
// signature holds); none when the thing is null.
void vxHud_SetTarget(tThing* thing);
void vxHud_ClearTarget();
// The target while it is still the thing that was set, else none.
tThing* vxHud_GetTarget();
void vxHud_SetTargetColors(int c1, int c2, int c3);
// The three colour indices last set, in their order.
void vxHud_GetTargetColors(int out[3]);

// The ammunition the player's current weapon shows, or VXHUD_AMMO_NONE.
int vxHud_GetAmmo(tThing* player);

void vxHud_ToggleScoreBoard();
int vxHud_GetScoreBoard(int* firstRow);

void vxHud_OpenChat();
void vxHud_ChatChar(int c);
void vxHud_CloseChat();
int vxHud_IsChatOpen();
// The typed text of the open line, and its mode.
const char* vxHud_GetChatText(int* mode);

// The message font ("msgFont" or its small form), or none while the HUD is
// not open; with "-noHUD" too.
tFont* vxHud_GetMessageFont();

// The overlay map's settings in the given format's pixels (indices in an
// 8-bit format) with the palette; the band tables are the HUD's own, valid
// until the next call.
void vxHud_MapSettings(const uint8_t* palette, const tColorFormat* format, tMapSettings* out);

const tHudDrawn* vxHud_GetDrawn();
