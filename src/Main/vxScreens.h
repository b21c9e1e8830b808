// What the game layer asks of the menus and screens.
//
// The menus stand above the game layer: they change the game mode through
// its requests and look their texts up through its strings, and the game
// layer reaches them only through this one record, which the menus'
// installer fills before the program starts. An empty entry stands in for a
// screen not there: loading screens show nothing, the tally, force-power,
// synchronising and multiplayer tally screens answer 1, the credits end at
// once, dialogs are error boxes, the in-game menu goes back to the main
// menu, the main menu closes the program, and cut-scenes play through the
// movie display glue full screen (in a window with "-windowGUI") without
// subtitles, Escape ending and Space pausing them.
#pragma once

#include <cstdint>

#include "Platform/stdWindow.h"

struct tNetMsg;

struct tGameScreens {
    // The toolkit and every screen: start-up, the shutdown of the screens and
    // then the toolkit, and the menus' own shutdown (their fonts and
    // pictures, the player's short name), which comes much later.
    void (*startup)() = nullptr;
    void (*shutdown)() = nullptr;
    void (*shutdownMenus)() = nullptr;
    // The subtitle and credits texts.
    void (*loadTexts)() = nullptr;
    void (*freeTexts)() = nullptr;

    // The modal loops: how deeply they nest, and the flag that makes every
    // running one end with -1.
    int (*menuDepth)() = nullptr;
    void (*setMenuAbort)(int abort) = nullptr;
    // The menu display over the game view's device, with the palette of a
    // background bitmap ("bkEsc"). 1 / 0.
    int (*openMenuDisplay)(const char* background) = nullptr;
    void (*closeMenuDisplay)() = nullptr;
    // A message dialog: the translated text under the translated title.
    void (*dialog)(const char* titleKey, const char* textKey) = nullptr;
    // The same with the reason after the text, in brackets.
    void (*dialogWhy)(const char* titleKey, const char* textKey, const char* why) = nullptr;

    // Screens; each answers the id of the element that ended it (-1 Cancel,
    // Escape or an aborted loop).
    int (*mainMenu)() = nullptr;
    int (*cutsceneList)() = nullptr;
    int (*inGameMenu)() = nullptr;
    int (*tally)() = nullptr;
    // spend 1: the new stars are spent; 0: a decision, with its Quit button.
    int (*forcePowers)(int spend) = nullptr;
    int (*synchronizing)() = nullptr;
    int (*multiTally)() = nullptr;

    // The loading screens, which run without a loop of their own.
    void (*showVersion)() = nullptr;
    void (*showLevel)(const char* levelFile, const char16_t* title) = nullptr;
    void (*closeLoading)() = nullptr;
    // The level file whose texts the menus show.
    void (*setLevelFile)(const char* levelFile) = nullptr;
    // The title of a level, from the level texts.
    const char16_t* (*levelTitle)(const char* levelFile) = nullptr;

    // The credits: open (1 / 0), a step (non-zero at the end), close.
    int (*openCredits)() = nullptr;
    int (*tickCredits)() = nullptr;
    void (*closeCredits)() = nullptr;

    // The cut-scene screen: play (1 when the movie started), a step
    // (non-zero once it has ended or none plays), stop (1 when one was
    // stopped), and the paused line drawn again after the program was away.
    int (*playCutscene)(const char* path) = nullptr;
    int (*tickCutscene)() = nullptr;
    int (*stopCutscene)() = nullptr;
    void (*drawPaused)() = nullptr;

    // The join screen's handler of the host's join status (message 36),
    // which the game's network messages install; none: no handler.
    int (*joinStatus)(tNetMsg* msg) = nullptr;
};

// Fills the record; called once before the program starts.
typedef void (*tGameScreensInstall)(tGameScreens* screens);

// The installed record, all entries empty until vxScreens_Install.
extern tGameScreens vxScreens_cur;

// Empties the record, then lets the installer fill it (null: none).
void vxScreens_Install(tGameScreensInstall install);

// The calls of the game layer: a filled entry, or its stand-in.
void vxScreens_Startup();
void vxScreens_Shutdown();
void vxScreens_ShutdownMenus();
void vxScreens_LoadTexts();
void vxScreens_FreeTexts();
int vxScreens_MenuDepth();
void vxScreens_SetMenuAbort(int abort);
int vxScreens_OpenMenuDisplay(const char* background);
void vxScreens_CloseMenuDisplay();
void vxScreens_Dialog(const char* titleKey, const char* textKey);
// A message dialog that also says why; without a reason (or a screen that
// shows one) the plain dialog.
void vxScreens_DialogWhy(const char* titleKey, const char* textKey, const char* why);
int vxScreens_MainMenu();
int vxScreens_CutsceneList();
int vxScreens_InGameMenu();
int vxScreens_Tally();
int vxScreens_ForcePowers(int spend);
int vxScreens_Synchronizing();
int vxScreens_MultiTally();
void vxScreens_ShowVersion();
void vxScreens_ShowLevel(const char* levelFile, const char16_t* title);
void vxScreens_CloseLoading();
void vxScreens_SetLevelFile(const char* levelFile);
const char16_t* vxScreens_LevelTitle(const char* levelFile);
int vxScreens_OpenCredits();
int vxScreens_TickCredits();
void vxScreens_CloseCredits();
// Opens a movie in the 640 x 480 8-bit mode (in a window with -windowGUI),
// the picture in its strip, the cursor hidden and the handler taking the
// window's messages. 1, or 0 with nothing changed.
int vxScreens_OpenMovie(const char* path, tWindowMsgHandler handler);
int vxScreens_PlayCutscene(const char* path);
int vxScreens_TickCutscene();
int vxScreens_StopCutscene();
void vxScreens_DrawPaused();
