/*
 * Runs the main menu and the list of watched movies as blocking loops over two static element
 * tables. Each loop opens the display, calls vxGUIRender_Run until a choice ends it, then closes
 * the display. Sub-screens such as setup and the player choice run inside the main loop and fall
 * back to it, while the replay list and the credits are only requested from vxMode and start after
 * the menu has gone. Startup binds the main menu to its background and has to come before Show;
 * the replay menu is bound when it is first shown.
 */
#include "Gui/vxGUIMain.h"

#include <cctype>
#include <cstdio>

#include "Gameplay/veskPlayer.h"
#include "General/stdBitmap.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIDialog.h"
#include "Gui/vxGUIMulti.h"
#include "Gui/vxGUIPlayer.h"
#include "Gui/vxGUIRender.h"
#include "Gui/vxGUISetup.h"
#include "Gui/vxGUISingle.h"
#include "Main/vxMain.h"
#include "Main/vxMode.h"
#include "Main/vxPlayer.h"
#include "Main/vxStrings.h"
#include "Main/vxWin.h"
#include "Platform/stdApp.h"
#include "Platform/stdWindow.h"

namespace {

const int32_t kListArrows[2] = {VXGUI_BM_UP, VXGUI_BM_DOWN};

constexpr tGUIElement button(int id, const char* key, int font, tRect rect) {
    return {.type = GUI_ELEMENT_BUTTON,
            .id = id,
            .font = font,
            .key = key,
            .value = GUI_ALIGN_CENTER,
            .rect = rect};
}

// Positions in g_mainElements, not ids: the quit button is entry 2 and the cut-scene button entry
// 4. Reordering the table means changing these too.
enum { kQuit = 2, kCutscenes = 4 };

tGUIElement g_mainElements[] = {
    button(VXGUIMAIN_SINGLE, "GUI_SINGLEPLAYER", VXGUI_FONT_LARGE, {0, 185, 640, 70}),
    button(VXGUIMAIN_MULTI, "GUI_MULTIPLAYER", VXGUI_FONT_LARGE, {0, 245, 640, 70}),
    button(VXGUIMAIN_QUIT, "GUI_QUIT", VXGUI_FONT_LARGE, {0, 305, 640, 70}),
    button(VXGUIMAIN_PLAYER, "GUI_CHOOSEPLAYER", VXGUI_FONT_MEDIUM, {20, 385, 150, 50}),
    button(VXGUIMAIN_CUTSCENES, "GUI_VIEWCUTSCENES", VXGUI_FONT_MEDIUM, {250, 425, 150, 50}),
    button(VXGUIMAIN_SETUP, "GUI_SETUP", VXGUI_FONT_MEDIUM, {470, 385, 150, 50}),
    button(VXGUIMAIN_CREDITS, "GUI_CREDITS", VXGUI_FONT_MEDIUM, {250, 385, 150, 50}),
    {.type = GUI_ELEMENT_END}};

// Positions in g_cutsceneElements. The list box and the OK button both carry id 1, the result that
// the replay loop takes as a wish to play the selected row.
enum { kList = 1, kOk = 2, kCancel = 3 };

tGUIElement g_cutsceneElements[] = {
    {.type = GUI_ELEMENT_TEXT,
     .font = VXGUI_FONT_LARGE,
     .key = "GUI_VIEWCUTSCENES",
     .value = GUI_ALIGN_CENTER,
     .rect = {0, 45, 640, 70}},
    {.type = GUI_ELEMENT_LISTBOX,
     .id = 1,
     .font = VXGUI_FONT_MEDIUM,
     .rect = {160, 135, 320, 240},
     .extra = kListArrows},
    button(1, "GUI_OK", VXGUI_FONT_MEDIUM, {340, 400, 140, 40}),
    button(-1, "GUI_CANCEL", VXGUI_FONT_MEDIUM, {150, 400, 180, 40}),
    {.type = GUI_ELEMENT_END}};

tGUIMenu g_main = {.elements = g_mainElements,
                   .hintElement = -1,
                   .cursorColor = VXGUI_CURSOR_COLOR,
                   .frameColor = VXGUI_FRAME_COLOR,
                   .checkBitmap = VXGUI_BM_CHECK};
tGUIMenu g_cutscenes = {.elements = g_cutsceneElements,
                        .hintElement = -1,
                        .cursorColor = VXGUI_CURSOR_COLOR,
                        .frameColor = VXGUI_FRAME_COLOR,
                        .checkBitmap = VXGUI_BM_CHECK};

int g_firstRun = 1;
// Cleared by Startup, so the replay menu is bound again to the background bitmap loaded at that
// time.
int g_cutscenesBound = 0;

// Null when the background bitmap is not loaded.
const uint8_t* mainPalette() {
    const tBitmap* main = vxGUI_aBitmaps[VXGUI_BM_MAIN];
    return main ? main->palette : nullptr;
}

int askQuit() {
    char16_t title[VXGUIDIALOG_TEXT_SIZE];
    // The title is copied before the second lookup, so the dialog does not rely on the first
    // result outliving it.
    stdString_WideCopy(title, VXGUIDIALOG_TEXT_SIZE, vxStrings_Get("GUI_QUITCONFIRM"));
    return vxGUIDialog_YesNo(title, vxStrings_Get("GUI_QUITCONFIRM_Q"));
}

void showSetup() {
    vxGUISetup_Show();
}

// The row text of a watched movie: the translation of its lower-cased base
// name, or the base name itself when no table has one.
void movieTitle(const char* movie, char16_t* out, int size) {
    char base[64];
    stdPath_GetBaseName(base, sizeof base, stdPath_GetFileName(movie));
    // tolower is undefined for negative values other than EOF, hence the cast for letters beyond
    // ASCII.
    for (char* p = base; *p; ++p) *p = (char)tolower((unsigned char)*p);
    const char16_t* text = vxStrings_Find(base);
    if (text)
        stdString_WideCopy(out, size, text);
    else
        stdString_CharToWide(out, base, size);
}

// Each row's data is a copy of the movie's file name that the row owns. This has to run before the
// list is freed, as the rows are reached through it.
void freeMovieNames(tGUIStrList* list) {
    for (int i = 0; i < vxGUIRender_GetStrCount(list); ++i)
        if (tGUIListItem* item = vxGUIRender_GetStrItem(list, i)) {
            if (item->data) stdPlatform_pHS->memFree(item->data);
            item->data = nullptr;
        }
}

} // namespace

int vxGUIMain_Show() {
    vxGUI_OpenDisplay(mainPalette());
    if (g_firstRun) {
        g_firstRun = 0;
        vxGUIPlayer_Show(1);
    }
    // The result when a mode became pending before the menu ran at all, for example during the
    // player screen.
    int r = -1;
    for (;;) {
        // A mode asked for while a screen ran: it comes once the menus end.
        if (vxMode_state.pending) break;
        // Set on each pass, so a change of the option while a sub-screen ran shows when the menu
        // returns.
        g_mainElements[kCutscenes].visible = vxMain_options.bDevMode != 0;
        vxGUIRender_SetCancel(&g_main, &g_mainElements[kQuit]);
        r = vxGUIRender_Run(&g_main);
        if (r == VXGUIMAIN_SINGLE) {
            // A result of 1 from the single-player or multiplayer screen ends the main menu; with
            // other results the loop shows it again.
            if (vxGUISingle_Show() == 1) break;
        } else if (r == VXGUIMAIN_MULTI) {
            if (vxGUIMulti_Show() == 1) break;
        } else if (r == VXGUIMAIN_QUIT) {
            if (askQuit()) {
                // Posted rather than sent: the close waits in the message queue, so this function
                // can still close the display and return. Answering no shows the menu again.
                stdWindow_PostMessage(stdApp_GetWindow(), WM_CLOSE, 0, 0);
                break;
            }
        } else if (r == VXGUIMAIN_SETUP) {
            showSetup();
        } else if (r == VXGUIMAIN_PLAYER) {
            vxGUIPlayer_Show(0);
        } else if (r == VXGUIMAIN_CUTSCENES) {
            vxMode_RequestCutsceneList();
            break;
        } else if (r == VXGUIMAIN_CREDITS) {
            vxMode_RequestCredits();
            break;
        }
    }
    vxGUI_CloseDisplay();
    return r;
}

int vxGUIMain_ShowCutscenes() {
    if (!g_cutscenesBound) {
        vxGUI_InitMenu(&g_cutscenes, vxGUI_aBitmaps[VXGUI_BM_MAIN]);
        g_cutscenesBound = 1;
    }
    vxGUI_OpenDisplay(mainPalette());
    char16_t name[VXPLAYER_NAME_SIZE];
    stdString_WideCopy(name, VXPLAYER_NAME_SIZE, veskPlayer_GetCurrentName());
    if (!vxPlayer_LoadProfile(name)) vxWin_ErrorBox("ERR_CANNOT_SET_PLAYER", "s", name);
    tGUIStrList list;
    vxGUIRender_NewStrList(&list, VXPLAYER_MAX_WATCHED, 1);
    // The count comes from the loaded profile, so it is capped at the size the list was created
    // with.
    const int count = vxPlayer_profile.numWatched < VXPLAYER_MAX_WATCHED
                          ? vxPlayer_profile.numWatched
                          : VXPLAYER_MAX_WATCHED;
    for (int i = 0; i < count; ++i) {
        const char* movie = vxPlayer_profile.aWatched[i].name;
        char16_t title[64];
        movieTitle(movie, title, 64);
        // The row keeps the file name as its data, because the visible title may be a translation
        // from which the name cannot be recovered.
        vxGUIRender_AddStr(&list, title, 0, stdString_Duplicate(movie));
    }
    vxGUIRender_AttachStrList(&g_cutsceneElements[kList], &list);
    g_cutsceneElements[kList].value = 0;
    vxGUIRender_SetDefault(&g_cutscenes, &g_cutsceneElements[kOk]);
    vxGUIRender_SetCancel(&g_cutscenes, &g_cutsceneElements[kCancel]);
    int r;
    for (;;) {
        r = vxGUIRender_Run(&g_cutscenes);
        if (r != 1) {
            // Leaving the list leads back to the main menu, unless another mode is already pending
            // and would be displaced by the request.
            if (!vxMode_state.pending) vxMode_RequestMainMenu();
            break;
        }
        const tGUIListItem* item = vxGUIRender_GetSelected(&g_cutsceneElements[kList]);
        // With no row selected, as in an empty list, OK just runs the menu again.
        if (!item || !item->data) continue;
        char path[160];
        // A row holding "a.smk" gives "video\a.smk".
        snprintf(path, sizeof path, "video%c%s", '\\', static_cast<const char*>(item->data));
        if (vxGUI_FileExists(path)) {
            vxMode_PlayReplayCutscene(path);
            break;
        }
        // A missing file is logged and the list stays up for another choice.
        stdPlatform_pHS->printError("Cannot find cutscene '%s'.\n", path);
    }
    freeMovieNames(&list);
    vxGUIRender_FreeStrList(&list);
    // The element is static and outlives the local list, so its pointer must not be left behind.
    g_cutsceneElements[kList].list = nullptr;
    vxGUI_CloseDisplay();
    return r;
}

int vxGUIMain_Startup() {
    vxGUI_InitMenu(&g_main, vxGUI_aBitmaps[VXGUI_BM_MAIN]);
    g_cutscenesBound = 0;
    return 1;
}

void vxGUIMain_Shutdown() {
    g_main.returnElement = g_main.escapeElement = nullptr;
}

void vxGUIMain_ResetFirstRun() {
    g_firstRun = 1;
}

tGUIMenu* vxGUIMain_GetMenu() {
    return &g_main;
}

tGUIMenu* vxGUIMain_GetCutsceneMenu() {
    return &g_cutscenes;
}
