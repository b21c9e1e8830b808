/*
 * Runs the screen that edits four bits of the control flags word through check boxes. Showing it
 * copies the bits into the boxes and runs the menu until something other than the load or save
 * button ends it; those two open the control set dialog and then bring the menu back. Cancel
 * returns before anything is stored, while other results store the boxes, switch the keyboard hook
 * and write the profile.
 */
#include "Gui/vxGUIControlOptions.h"

#include "Gameplay/veskControl.h"
#include "Gui/vxGUIControlSaveLoad.h"
#include "Gui/vxGUISetup.h"
#include "Main/vxWin.h"

namespace {

// Positions in g_elements, counted from the end of the shared header, so the order here must match
// the list given to vxGUISetup_Screen.
enum {
    kFreeLook = VXGUISETUP_CONTROLS_HEADER,
    kViewCentring,
    kAlwaysRun,
    kNoWinKeys,
    kLoad,
    kSave,
    kOk,
    kCancel,
};
constexpr int kNumBoxes = 4;
// Entry i belongs to the box at kFreeLook + i: i = 3 pairs kNoWinKeys with
// CONTROL_NO_WINDOWS_KEYS.
constexpr uint32_t kBoxFlags[kNumBoxes] = {CONTROL_FREE_LOOK, CONTROL_VIEW_CENTRING,
                                           CONTROL_ALWAYS_RUN, CONTROL_NO_WINDOWS_KEYS};

constexpr tGUIElement box(const char* key, const char* hint, int y) {
    return {.type = GUI_ELEMENT_CHECKBOX,
            .font = VXGUI_FONT_SMALL,
            .key = key,
            .rect = {40, y, 360, 20},
            .hintKey = hint};
}

constexpr tGUIElement button(int id, const char* key, const char* hint, int x) {
    return {.type = GUI_ELEMENT_BUTTON,
            .id = id,
            .font = VXGUI_FONT_MEDIUM,
            .key = key,
            .value = GUI_ALIGN_CENTER,
            .rect = {x, 170, 320, 50},
            .hintKey = hint};
}

auto g_elements = vxGUISetup_Screen<VXGUISETUP_CONTROLS_HEADER>({
    box("GUI_FREELOOK", "GUI_FREELOOK_HINT", 230),
    box("GUI_VIEWCENTER", "GUI_VIEWCENTER_HINT", 260),
    box("GUI_ALWAYSRUN", "GUI_ALWAYSRUN_HINT", 290),
    box("GUI_NOWINKEY", "GUI_NOWINKEY_HINT", 320),
    button(VXGUICONTROLOPTIONS_LOAD, "GUI_LOADCONFIG", "GUI_LOADCONFIG_HINT", 0),
    button(VXGUICONTROLOPTIONS_SAVE, "GUI_SAVECONFIG", "GUI_SAVECONFIG_HINT", 320),
    vxGUISetup_OkButton(),
    vxGUISetup_CancelButton(),
});
tGUIMenu g_menu = {.elements = g_elements.data()};

} // namespace

int vxGUIControlOptions_Show() {
    vxGUISetup_PrepareTab(&g_menu, VXGUISETUP_CONTROLOPTIONS, 1, &g_elements[kOk],
                          &g_elements[kCancel]);
    for (int i = 0; i < kNumBoxes; ++i)
        g_elements[kFreeLook + i].value = (veskControl_state.flags & kBoxFlags[i]) != 0;
    int result;
    for (;;) {
        result = vxGUISetup_RunMenu(&g_menu);
        if (result == VXGUICONTROLOPTIONS_SAVE)
            vxGUIControlSaveLoad_Show(1);
        else if (result == VXGUICONTROLOPTIONS_LOAD)
            vxGUIControlSaveLoad_Show(0);
        else
            break;
    }
    if (result == -1) return -1;
    // Starting from the current word keeps the bits that have no box here.
    uint32_t flags = veskControl_state.flags;
    for (int i = 0; i < kNumBoxes; ++i) {
        // Clearing first lets an unticked box turn its bit off.
        flags &= ~kBoxFlags[i];
        if (g_elements[kFreeLook + i].value) flags |= kBoxFlags[i];
    }
    veskControl_state.flags = flags;
    vxWin_SetKeyboardHook(g_elements[kNoWinKeys].value != 0);
    vxGUISetup_WriteProfile();
    return result;
}

int vxGUIControlOptions_Startup() {
    vxGUISetup_InitMenu(&g_menu);
    return 1;
}

void vxGUIControlOptions_Shutdown() {}

tGUIMenu* vxGUIControlOptions_GetMenu() {
    return &g_menu;
}
