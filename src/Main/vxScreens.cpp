/*
 * Passes each request of the game layer to the matching entry of one record, vxScreens_cur, or to
 * a fallback when that entry is null. Most fallbacks are a fixed answer or nothing at all; the
 * main menu, the other menus, level titles and cut-scenes have small functions of their own,
 * chosen through ask. vxScreens_Install has to run first, since it empties the record before the
 * installer fills it. The built-in cut-scene player keeps its state in g_playing and g_paused:
 * playMovie opens, tickMovie steps until the end, and stopMovie undoes what the opening set up.
 */
#include "Main/vxScreens.h"

#include <cctype>
#include <cstdio>

#include "General/stdDisplay.h"
#include "General/stdPath.h"
#include "Main/vxMain.h"
#include "Main/vxMode.h"
#include "Main/vxStrings.h"
#include "Main/vxWin.h"
#include "Movie/stdVideo.h"
#include "Platform/stdApp.h"
#include "Platform/stdInput.h"
#include "Platform/stdWindow.h"

tGameScreens vxScreens_cur;

namespace {

// ---- The cut-scene stand-in: the movie display glue, without subtitles ----

int g_playing = 0;
int g_paused = 0;

// Declared ahead because the handler and stopMovie need each other: Escape stops the movie, and
// stopping removes the handler.
int stopMovie();

int movieHandler(tWindowHandle, uint32_t message, tMsgWParam wParam, tMsgLParam, int32_t* result) {
    switch (message) {
    case WM_CLOSE:
        // The window goes; the next step finds no movie and stops.
        stdVideo_CloseMovie();
        return 0;
    // A result of 1 tells Windows that the cursor is dealt with; otherwise the default handling
    // would set the window's own cursor again over the movie.
    case WM_SETCURSOR:
        if (result) *result = 1;
        return 1;
    case WM_CHAR:
        if (wParam == VK_ESCAPE) {
            stopMovie();
            return 1;
        }
        if (wParam == ' ') {
            g_paused = !g_paused;
            stdVideo_PauseMovie(g_paused);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

// A second movie is refused while one plays. The pause flag is cleared so that a movie stopped
// while paused does not hold up the next, and g_playing is set only once the opening has worked,
// so after a failure tickMovie reports an end and stopMovie has nothing to undo.
int playMovie(const char* path) {
    if (g_playing) return 0;
    g_paused = 0;
    if (!vxScreens_OpenMovie(path, movieHandler)) return 0;
    g_playing = 1;
    return 1;
}

// Undoes vxScreens_OpenMovie: the handler goes, the movie closes and the cursor comes back. The
// test of g_playing makes a repeated call answer 0 without showing the cursor a second time.
int stopMovie() {
    if (!g_playing) return 0;
    stdWindow_RemoveMsgHandler(movieHandler);
    stdVideo_CloseMovie();
    g_playing = 0;
    stdInput_ShowCursor(1);
    return 1;
}

int tickMovie() {
    if (!g_playing) return 1;
    // While paused or in the background the movie is not stepped, and 0 tells the caller that it
    // still plays.
    if (g_paused || !stdWindow_IsAppActive()) return 0;
    // The end cleans up by itself, so a vxScreens_StopCutscene after it finds nothing playing and
    // answers 0.
    if (stdVideo_TickMovie()) {
        stopMovie();
        return 1;
    }
    if (vxMain_options.bWindowGUI) stdDisplay_Present();
    return 0;
}

// ---- The other stand-ins ----

int closeProgram() {
    // The message is only posted, so this returns at once and the window closes when its messages
    // are next handled. The -1 is the answer of a cancelled menu.
    stdWindow_PostMessage(stdApp_GetWindow(), WM_CLOSE, 0, 0);
    return -1;
}

int backToMainMenu() {
    vxMode_RequestMainMenu();
    return -1;
}

// The title of a level: its lower-cased base name, looked up.
const char16_t* levelTitle(const char* levelFile) {
    char key[64];
    // A null name becomes an empty key rather than a crash.
    stdPath_GetBaseName(key, sizeof key, stdPath_GetFileName(levelFile ? levelFile : ""));
    // The cast matters: tolower is undefined for negative values other than EOF, which plain char
    // gives for letters beyond ASCII where it is signed.
    for (char* p = key; *p; ++p) *p = (char)tolower((unsigned char)*p);
    return vxStrings_Get(key);
}

// P is deduced from both pointers, so an entry and its fallback must have the same parameters or
// the call does not compile. The entry is tested at each call, so a change to the record takes
// effect at once.
template <typename R, typename... P, typename... A>
R ask(R (*entry)(P...), R (*standIn)(P...), A... args) {
    return entry ? entry(args...) : standIn(args...);
}

} // namespace

void vxScreens_Install(tGameScreensInstall install) {
    // Emptied first, so nothing of an earlier installation is left and each entry the installer
    // passes over gets its fallback.
    vxScreens_cur = tGameScreens{};
    if (install) install(&vxScreens_cur);
}

void vxScreens_Startup() {
    if (vxScreens_cur.startup) vxScreens_cur.startup();
}

void vxScreens_Shutdown() {
    if (vxScreens_cur.shutdown) vxScreens_cur.shutdown();
}

void vxScreens_ShutdownMenus() {
    if (vxScreens_cur.shutdownMenus) vxScreens_cur.shutdownMenus();
}

void vxScreens_LoadTexts() {
    if (vxScreens_cur.loadTexts) vxScreens_cur.loadTexts();
}

void vxScreens_FreeTexts() {
    if (vxScreens_cur.freeTexts) vxScreens_cur.freeTexts();
}

int vxScreens_MenuDepth() {
    return vxScreens_cur.menuDepth ? vxScreens_cur.menuDepth() : 0;
}

void vxScreens_SetMenuAbort(int abort) {
    if (vxScreens_cur.setMenuAbort) vxScreens_cur.setMenuAbort(abort);
}

int vxScreens_OpenMenuDisplay(const char* background) {
    // Without an entry the answer is 1, success, so callers carry on as though the display had
    // opened.
    return vxScreens_cur.openMenuDisplay ? vxScreens_cur.openMenuDisplay(background) : 1;
}

void vxScreens_CloseMenuDisplay() {
    if (vxScreens_cur.closeMenuDisplay) vxScreens_cur.closeMenuDisplay();
}

void vxScreens_Dialog(const char* titleKey, const char* textKey) {
    if (vxScreens_cur.dialog)
        vxScreens_cur.dialog(titleKey, textKey);
    else
        vxWin_ErrorBox(textKey, "");
}

void vxScreens_DialogWhy(const char* titleKey, const char* textKey, const char* why) {
    // The reason is shown only when it is not empty and the record has an entry for it. Otherwise
    // it is left out, and vxScreens_Dialog may in turn fall back to the error box.
    if (why && why[0] && vxScreens_cur.dialogWhy)
        vxScreens_cur.dialogWhy(titleKey, textKey, why);
    else
        vxScreens_Dialog(titleKey, textKey);
}

int vxScreens_MainMenu() {
    return ask(vxScreens_cur.mainMenu, closeProgram);
}

int vxScreens_CutsceneList() {
    return ask(vxScreens_cur.cutsceneList, backToMainMenu);
}

int vxScreens_InGameMenu() {
    return ask(vxScreens_cur.inGameMenu, backToMainMenu);
}

int vxScreens_Tally() {
    return vxScreens_cur.tally ? vxScreens_cur.tally() : 1;
}

int vxScreens_ForcePowers(int spend) {
    return vxScreens_cur.forcePowers ? vxScreens_cur.forcePowers(spend) : 1;
}

int vxScreens_Synchronizing() {
    return vxScreens_cur.synchronizing ? vxScreens_cur.synchronizing() : 1;
}

int vxScreens_MultiTally() {
    return vxScreens_cur.multiTally ? vxScreens_cur.multiTally() : 1;
}

void vxScreens_ShowVersion() {
    if (vxScreens_cur.showVersion) vxScreens_cur.showVersion();
}

void vxScreens_ShowLevel(const char* levelFile, const char16_t* title) {
    if (vxScreens_cur.showLevel) vxScreens_cur.showLevel(levelFile, title);
}

void vxScreens_CloseLoading() {
    if (vxScreens_cur.closeLoading) vxScreens_cur.closeLoading();
}

void vxScreens_SetLevelFile(const char* levelFile) {
    if (vxScreens_cur.setLevelFile) vxScreens_cur.setLevelFile(levelFile);
}

const char16_t* vxScreens_LevelTitle(const char* levelFile) {
    return ask(vxScreens_cur.levelTitle, levelTitle, levelFile);
}

int vxScreens_OpenCredits() {
    // Opening answers 1 and the first step answers 1 too, so without a credits screen the caller
    // goes through its usual course and ends at once.
    return vxScreens_cur.openCredits ? vxScreens_cur.openCredits() : 1;
}

int vxScreens_TickCredits() {
    return vxScreens_cur.tickCredits ? vxScreens_cur.tickCredits() : 1;
}

void vxScreens_CloseCredits() {
    if (vxScreens_cur.closeCredits) vxScreens_cur.closeCredits();
}

int vxScreens_OpenMovie(const char* path, tWindowMsgHandler handler) {
    // Hidden before the opening and shown again if that fails. After a success the caller owes the
    // cursor, the handler and the open movie, which stopMovie settles for the built-in player.
    stdInput_ShowCursor(0);
    const int window = vxMain_options.bWindowGUI;
    const tDisplayDeviceDesc device =
        window ? tDisplayDeviceDesc{STDDISPLAY_DEVICE_WINDOW, 0, 0, 1, 0}
               : tDisplayDeviceDesc{STDDISPLAY_DEVICE_FULLSCREEN, 0, 0, 1, 1};
    tDisplayMode mode{};
    mode.format.width = 640;
    mode.format.height = 480;
    mode.format.colorFormat.bpp = 8;
    const tRect picture = {0, 25, 640, 350};
    if (!stdVideo_OpenMovie(path, STDVIDEO_KIND_MOVIE, &device, &mode, &picture)) {
        stdInput_ShowCursor(1);
        return 0;
    }
    // The window is changed and the handler added only once the movie is open, so a failed opening
    // leaves both alone.
    stdWindow_SetFullscreen(!window, 640, 480);
    stdWindow_AddMsgHandler(handler);
    return 1;
}

int vxScreens_PlayCutscene(const char* path) {
    // Play, step and stop each choose for themselves, so an installer should fill all three or
    // none: with its own play entry but no step entry, tickMovie would find g_playing at 0 and
    // report the end at once.
    return ask(vxScreens_cur.playCutscene, playMovie, path);
}

int vxScreens_TickCutscene() {
    return ask(vxScreens_cur.tickCutscene, tickMovie);
}

int vxScreens_StopCutscene() {
    return ask(vxScreens_cur.stopCutscene, stopMovie);
}

void vxScreens_DrawPaused() {
    if (vxScreens_cur.drawPaused) vxScreens_cur.drawPaused();
}
