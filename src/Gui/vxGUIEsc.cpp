/*
 * Keeps one static menu and loops over it while the player visits other screens. Each pass first
 * gives way to a pending mode change, then refreshes which buttons show, runs the menu and acts on
 * the id it returns. A sub-screen that ends without a decision falls back into the loop; one that
 * settles what comes next goes out through a helper that clears the picture. Startup must prepare
 * the menu before it is shown.
 */
#include "Gui/vxGUIEsc.h"

#include "Engine/veskActor.h"
#include "Engine/veskMain.h"
#include "Engine/veskThing.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIDialog.h"
#include "Gui/vxGUIForce.h"
#include "Gui/vxGUIMap.h"
#include "Gui/vxGUIObjectives.h"
#include "Gui/vxGUIRender.h"
#include "Gui/vxGUISaveLoad.h"
#include "Gui/vxGUISetup.h"
#include "Main/vxMode.h"
#include "Main/vxStrings.h"

namespace {

constexpr tGUIElement button(int id, const char* key, tRect rect) {
    return {.type = GUI_ELEMENT_BUTTON,
            .id = id,
            .font = VXGUI_FONT_LARGE,
            .key = key,
            .value = GUI_ALIGN_CENTER,
            .rect = rect};
}

// The rows are found by id, not by position, and their visible flags change at run time, so the
// table cannot be const. The end entry must stay last.
tGUIElement g_elements[] = {button(VXGUIESC_OBJECTIVES, "GUI_OBJECTIVES", {0, 45, 400, 50}),
                            button(VXGUIESC_MAP, "GUI_MAP", {0, 95, 400, 50}),
                            button(VXGUIESC_POWERS, "GUI_ZARNPOWERS", {0, 145, 400, 50}),
                            button(VXGUIESC_RETURN, "GUI_RETURN_TO_GAME", {0, 235, 400, 50}),
                            button(VXGUIESC_LOAD, "GUI_LOAD", {400, 265, 240, 50}),
                            button(VXGUIESC_SAVE, "GUI_SAVE", {400, 315, 240, 50}),
                            button(VXGUIESC_RESTART, "GUI_RESTART", {400, 215, 240, 50}),
                            button(VXGUIESC_SETUP, "GUI_SETUP", {400, 365, 240, 50}),
                            button(VXGUIESC_ABORT, "GUI_ABORT", {400, 415, 240, 50}),
                            {.type = GUI_ELEMENT_END}};

tGUIMenu g_menu = {.elements = g_elements,
                   .hintElement = -1,
                   .cursorColor = VXGUI_CURSOR_COLOR,
                   .frameColor = VXGUI_FRAME_COLOR,
                   .checkBitmap = VXGUI_BM_CHECK};

bool multiplayer() {
    return (veskMain_state.submodeFlags & ENGINE_SUBMODE_MULTIPLAYER) != 0;
}

// An id that the table lacks is ignored.
void show(int id, bool visible) {
    if (tGUIElement* e = vxGUIRender_FindElement(&g_menu, id)) e->visible = visible ? 1 : 0;
}

// The title is copied before the second lookup, since a missing key's text comes from one shared
// buffer that the next lookup could overwrite.
int confirm(const char* titleKey, const char* textKey) {
    char16_t title[VXGUIDIALOG_TEXT_SIZE];
    stdString_WideCopy(title, VXGUIDIALOG_TEXT_SIZE, vxStrings_Get(titleKey));
    return vxGUIDialog_YesNo(title, vxStrings_Get(textKey));
}

// Back to play, or on to whatever was asked for: the menu's picture goes.
int leave(int id, bool play) {
    // Play is false when the next mode has already been settled, as after an abort; asking for the
    // game then would compete with that request.
    if (play) vxMode_RequestGame();
    vxGUIRender_ClearScreen();
    return id;
}

} // namespace

void vxGUIEsc_UpdateVisibility() {
    const bool multi = multiplayer();
    const tThing* player = veskPlayer_GetLocalThing();
    // Without a local player both flags stay false, so outside a network game load, save and
    // restart all show.
    const bool held = player && (player->typeInfo.actor.typeFlags & ACTOR_WEAPONS_HELD);
    const bool dead = player && (player->flags & THINGF_DEAD);
    show(VXGUIESC_OBJECTIVES, !multi);
    show(VXGUIESC_LOAD, !multi && !held);
    show(VXGUIESC_SAVE, !multi && !held && !dead);
    show(VXGUIESC_RESTART, !multi && !held);
}

int vxGUIEsc_Show() {
    for (;;) {
        // A mode asked for under one of the screens: it comes once the menus
        // end.
        if (vxMode_state.pending) return -1;
        // Repeated on each pass, because a sub-screen may have changed the state that the buttons
        // depend on.
        vxGUIEsc_UpdateVisibility();
        vxGUIRender_SetCancel(&g_menu, vxGUIRender_FindElement(&g_menu, VXGUIESC_RETURN));
        const int r = vxGUIRender_Run(&g_menu);
        switch (r) {
        case VXGUIESC_RETURN:
            return leave(r, true);
        case VXGUIESC_OBJECTIVES:
            vxGUIObjectives_Show();
            break;
        case VXGUIESC_MAP:
            vxGUIMap_Show();
            break;
        case VXGUIESC_POWERS:
            // Only to look at: nothing is spent here.
            vxGUIForce_Show(0, multiplayer() ? 1 : 0, 0, nullptr, nullptr, 0);
            break;
        case VXGUIESC_LOAD: {
            // 1 goes back to play, while VXGUISAVELOAD_STARTED leaves without asking for the game.
            // Any other answer returns to this menu.
            const int loaded = vxGUISaveLoad_Show(0);
            if (loaded == 1) return leave(r, true);
            if (loaded == VXGUISAVELOAD_STARTED) return leave(r, false);
            break;
        }
        case VXGUIESC_RESTART:
            if (confirm("GUI_RESTART_MISSION", "GUI_CONFIRM_RESTART")) {
                vxMode_RestartFromAutosave();
                return leave(r, true);
            }
            break;
        case VXGUIESC_SAVE:
            // Only a result of 1 resumes play; otherwise the menu comes up again.
            if (vxGUISaveLoad_Show(1) == 1) return leave(r, true);
            break;
        case VXGUIESC_SETUP:
            vxGUISetup_Show();
            break;
        case VXGUIESC_ABORT:
            if (confirm("GUI_ABORT_GAME", "GUI_CONFIRM_ABORT")) {
                vxMode_RequestMainMenu();
                return leave(r, false);
            }
            break;
        // Any id not handled above ends the menu without clearing the screen or asking for a mode.
        default:
            return -1;
        }
    }
}

int vxGUIEsc_Startup() {
    vxGUI_InitMenu(&g_menu, vxGUI_aBitmaps[VXGUI_BM_ESC]);
    return 1;
}

void vxGUIEsc_Shutdown() {}

tGUIMenu* vxGUIEsc_GetMenu() {
    return &g_menu;
}
