/*
 * Turns the local player's key presses into quicksaves, camera and view changes, chat and score
 * boards. Start-up brings up the control layer with its default bindings, then registers the
 * handlers and the window message filter; shutdown undoes these in reverse order. For a key, the
 * handler reads the presses, checks the game state where it matters and asks the level's script
 * last, so the script is asked only about a key that was pressed and could act. The action
 * follows, often with a notice.
 */
#include "Main/vxHotkeys.h"

#include "Engine/veskActor.h"
#include "Engine/veskCamera.h"
#include "Engine/veskMain.h"
#include "Engine/veskMap.h"
#include "Engine/veskThing.h"
#include "Engine/veskWeapon.h"
#include "Gameplay/veskConsole.h"
#include "Gameplay/veskControl.h"
#include "Gameplay/veskInventory.h"
#include "Gameplay/veskSave.h"
#include "General/stdString.h"
#include "Main/vxGame.h"
#include "Main/vxHud.h"
#include "Main/vxMode.h"
#include "Main/vxScreens.h"
#include "Main/vxStrings.h"
#include "Platform/stdInput.h"
#include "Platform/stdWindow.h"

namespace {

// The player action the level's script is asked about before every key here.
constexpr int kHotkeyAction = 14;
constexpr int kDescriptionSize = 256;

// Lets shutdown do nothing when start-up never ran or shutdown has already run.
int g_started = 0;

int presses(int function) {
    int n = 0;
    veskControl_ReadKey(function, &n);
    return n;
}

// Whether the level's player-action script lets the key act.
bool allowed(int a, float b) {
    return veskServices_Ask(veskServices_cur.script.checkPlayerAction, 1, kHotkeyAction, a, b) != 0;
}

// A short notice over the view: the console's wide output shows it.
void notice(const char16_t* text) {
    veskConsole_PrintUni(text);
}

void noticeNumber(const char* key, int number) {
    char16_t text[128];
    notice(vxStrings_Format(text, 128, key, "d", number));
}

// The description is the level's title and the quicksave label joined by a tilde. A level without
// a title gives an empty first part, since a null must not reach the %s.
void quickSave() {
    const char16_t* title = vxScreens_LevelTitle(vxMode_state.levelName);
    char16_t description[kDescriptionSize];
    stdString_WideFormat(description, kDescriptionSize, u"%s~%s", title ? title : u"",
                         vxStrings_Get("GUI_SLQUICKSAVE"));
    // Said when the file is in place; a save that fails says so instead.
    if (veskSave_Save("quicksave.vxs", 1, 0, description))
        veskSave_SetSavedNotice(vxStrings_Get("GUI_SLGAMEQUICKSAVED"));
}

// Fits the weapon keys to the handler signature; the 0 lets the handlers after it run.
int weaponKeys(tThing* player, float) {
    veskWeapon_LocalKeys(player);
    return 0;
}

} // namespace

void vxHotkeys_Startup() {
    veskControl_Startup();
    // No player profile gives the bindings yet: the defaults hold.
    veskControl_SetDefaults();
    veskControl_AddHandler(veskControl_PlayerActions);
    veskControl_AddHandler(weaponKeys);
    veskControl_AddHandler(veskInventory_Tick);
    veskControl_AddHandler(vxHotkeys_Handle);
    stdWindow_AddMsgHandler(stdInput_FilterMessage);
    g_started = 1;
}

void vxHotkeys_Shutdown() {
    if (!g_started) return;
    stdWindow_RemoveMsgHandler(stdInput_FilterMessage);
    veskControl_ClearHandlers();
    veskControl_Shutdown();
    g_started = 0;
}

int vxHotkeys_Handle(tThing* player, float) {
    if (!player) return 0;
    // An open chat line blocks only this key here, so a second press cannot empty the text being
    // typed.
    if (!vxHud_IsChatOpen() && presses(CONTROL_TALK) && allowed(0, 1.0f)) vxHud_OpenChat();
    if (presses(CONTROL_GAMESAVE) && !(veskMain_state.submodeFlags & ENGINE_SUBMODE_MULTIPLAYER) &&
        !(player->typeInfo.actor.typeFlags & ACTOR_WEAPONS_HELD) &&
        !(player->flags & THINGF_DEAD) && allowed(0, 2.0f))
        quickSave();
    if (presses(CONTROL_CAMERAMODE) && !(player->flags & (THINGF_DEAD | THINGF_REMOVE)) &&
        allowed(0, 0.0f)) {
        veskCamera_Cycle();
        stdInput_state.idle = 2;
        const tCameraSlot* cam = veskCamera_pCurCamera;
        // Masking off the low two bits makes camera types 0 to 3 internal and 4 upwards external:
        // type 1 gives 0, type 4 gives 4. No current camera reads as internal.
        notice(vxStrings_Get(cam && (cam->type & ~3) ? "GAME_EXTERNALCAM" : "GAME_INTERNALCAM"));
    }
    // While the overlay map is shown the same keys zoom it.
    if (!veskMap_IsShown() && presses(CONTROL_INCREASE) && allowed(1, 3.0f)) {
        // The script gets 1 for a larger view and -1 for a smaller one, both with 3.0. The notice
        // follows the step, so it shows the new size.
        vxGame_ViewSizeUp();
        noticeNumber("GAME_SCREENSIZE", vxGame_displaySettings.viewSize);
    }
    if (!veskMap_IsShown() && presses(CONTROL_DECREASE) && allowed(-1, 3.0f)) {
        vxGame_ViewSizeDown();
        noticeNumber("GAME_SCREENSIZE", vxGame_displaySettings.viewSize);
    }
    if (presses(CONTROL_GAMMA) && allowed(0, 4.0f)) {
        vxGame_GammaStep();
        noticeNumber("GAME_GAMMA", vxGame_displaySettings.gammaLevel);
    }
    if (presses(CONTROL_SCREENSHOT) && allowed(0, 6.0f)) {
        vxGame_Screenshot();
        notice(vxStrings_Get("GAME_SCREENSHOT"));
    }
    if (presses(CONTROL_TALLY) && allowed(0, 5.0f)) vxHud_ToggleScoreBoard();
    return 0;
}
