#include "Gui/vxGUISetup.h"

#include "Gameplay/veskPlayer.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIControlOptions.h"
#include "Gui/vxGUIDisplay.h"
#include "Gui/vxGUIGameplay.h"
#include "Gui/vxGUIGeneral.h"
#include "Gui/vxGUIJoystick.h"
#include "Gui/vxGUIKeyboard.h"
#include "Gui/vxGUIMouse.h"
#include "Gui/vxGUISound.h"
#include "Main/vxPlayer.h"

namespace {

constexpr int kBmSetup = 3; // "bkSetup.bm" in the toolkit's table

// The hub's and the sub-hub's one button: it leaves, as Return and Escape.
constexpr tGUIElement leaveButton() {
    tGUIElement e = vxGUISetup_OkButton();
    e.id = -1;
    return e;
}

auto g_hubElements = vxGUISetup_Screen<VXGUISETUP_HEADER>({leaveButton()});
auto g_controlsElements = vxGUISetup_Screen<VXGUISETUP_CONTROLS_HEADER>({leaveButton()});

tGUIMenu g_hub = {.elements = g_hubElements.data()};
tGUIMenu g_controls = {.elements = g_controlsElements.data()};

// A tab screen: 1 after its OK, -1 otherwise.
int runTab(int tab) {
    switch (tab) {
    case VXGUISETUP_GENERAL:
        return vxGUIGeneral_Show();
    case VXGUISETUP_GAMEPLAY:
        return vxGUIGameplay_Show();
    case VXGUISETUP_DISPLAY:
        return vxGUIDisplay_Show();
    case VXGUISETUP_SOUND:
        return vxGUISound_Show();
    default:
        return -1;
    }
}

bool isTab(int id) {
    return id >= VXGUISETUP_GENERAL && id <= VXGUISETUP_SOUND;
}

// A control tab's screen.
void runControlTab(int tab) {
    switch (tab) {
    case VXGUISETUP_KEYBOARD:
        vxGUIKeyboard_Show();
        break;
    case VXGUISETUP_MOUSE:
        vxGUIMouse_Show();
        break;
    case VXGUISETUP_JOYSTICK:
        vxGUIJoystick_Show();
        break;
    case VXGUISETUP_CONTROLOPTIONS:
        vxGUIControlOptions_Show();
        break;
    default:
        break;
    }
}

// The sub-hub until it leaves setup (-1) or names a top tab (100..103).
int runControls() {
    for (;;) {
        vxGUI_SetRadioGroup(&g_controls, VXGUISETUP_KEYBOARD, VXGUISETUP_CONTROLOPTIONS, 0);
        vxGUI_SetRadioGroup(&g_controls, VXGUISETUP_GENERAL, VXGUISETUP_CONTROLS,
                            VXGUISETUP_CONTROLS);
        const int result = vxGUISetup_RunMenu(&g_controls);
        if (result >= VXGUISETUP_KEYBOARD && result <= VXGUISETUP_CONTROLOPTIONS) {
            runControlTab(result);
            continue;
        }
        return isTab(result) ? result : -1;
    }
}

// Both hubs bound to the toolkit's current start-up, their one button
// leaving on Return and Escape.
void bindHubs() {
    vxGUISetup_InitMenu(&g_hub);
    vxGUISetup_InitMenu(&g_controls);
    tGUIElement* hubLeave = &g_hubElements[VXGUISETUP_HEADER];
    vxGUIRender_SetDefault(&g_hub, hubLeave);
    vxGUIRender_SetCancel(&g_hub, hubLeave);
    tGUIElement* controlsLeave = &g_controlsElements[VXGUISETUP_CONTROLS_HEADER];
    vxGUIRender_SetDefault(&g_controls, controlsLeave);
    vxGUIRender_SetCancel(&g_controls, controlsLeave);
}

} // namespace

void vxGUISetup_InitMenu(tGUIMenu* menu) {
    menu->hintElement = VXGUISETUP_HINT;
    menu->cursorColor = VXGUI_CURSOR_COLOR;
    menu->frameColor = VXGUI_FRAME_COLOR;
    menu->checkBitmap = VXGUI_BM_CHECK;
    vxGUI_InitMenu(menu, vxGUI_aBitmaps[kBmSetup]);
}

void vxGUISetup_PrepareTab(tGUIMenu* menu, int tab, int withControlTabs, tGUIElement* ok,
                           tGUIElement* cancel) {
    vxGUI_SetRadioGroup(menu, VXGUISETUP_GENERAL, VXGUISETUP_CONTROLS,
                        withControlTabs ? VXGUISETUP_CONTROLS : tab);
    if (withControlTabs)
        vxGUI_SetRadioGroup(menu, VXGUISETUP_KEYBOARD, VXGUISETUP_CONTROLOPTIONS, tab);
    vxGUI_DisableTabs(menu, withControlTabs);
    vxGUIRender_SetDefault(menu, ok);
    vxGUIRender_SetCancel(menu, cancel);
}

int vxGUISetup_RunMenu(tGUIMenu* menu) {
    // A screen reached before its own start-up, or bound at an earlier
    // start-up of the toolkit whose pictures and texts are gone, is bound
    // now.
    if (!vxGUI_IsBound(menu)) vxGUISetup_InitMenu(menu);
    const int opened = !vxGUI_IsDisplayOpen() && vxGUI_OpenDisplay(menu->palette);
    const int result = vxGUIRender_Run(menu);
    if (opened) vxGUI_CloseDisplay();
    return result;
}

void vxGUISetup_WriteProfile() {
    vxPlayer_WriteProfile(veskPlayer_GetCurrentName());
}

void vxGUISetup_Show() {
    if (!vxGUI_IsBound(&g_hub) || !vxGUI_IsBound(&g_controls)) bindHubs();
    // One display for the whole visit, so the screens do not each open one.
    const int opened = !vxGUI_IsDisplayOpen() && vxGUI_OpenDisplay(g_hub.palette);
    vxGUI_SetRadioGroup(&g_hub, VXGUISETUP_GENERAL, VXGUISETUP_CONTROLS, 0);
    int result = vxGUISetup_RunMenu(&g_hub);
    while (result != -1 && result != 1) {
        if (result == VXGUISETUP_CONTROLS) {
            result = runControls();
            if (result == -1) break;
            vxGUI_SetRadioGroup(&g_hub, VXGUISETUP_GENERAL, VXGUISETUP_CONTROLS, result);
        }
        if (isTab(result)) {
            // The screen's answer names no tab, so the row shows none chosen.
            const int answer = runTab(result);
            vxGUI_SetRadioGroup(&g_hub, VXGUISETUP_GENERAL, VXGUISETUP_CONTROLS, answer);
            g_hubElements[VXGUISETUP_HINT].text = nullptr;
        }
        result = vxGUISetup_RunMenu(&g_hub);
    }
    if (opened) vxGUI_CloseDisplay();
}

int vxGUISetup_Startup() {
    bindHubs();
    return 1;
}

// The hubs give back what they borrowed from the toolkit's tables.
void vxGUISetup_Shutdown() {
    for (tGUIMenu* menu : {&g_hub, &g_controls}) {
        menu->background = nullptr;
        menu->palette = nullptr;
        menu->bound = 0;
    }
}

tGUIMenu* vxGUISetup_GetMenu() {
    return &g_hub;
}

tGUIMenu* vxGUISetup_GetControlsMenu() {
    return &g_controls;
}
