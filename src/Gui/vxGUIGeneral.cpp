/*
 * Runs a setup tab of three check boxes, each tied by position to one integer player option, and
 * stores them when the menu ends with 1. Box kFullSub + i belongs to kOptions[i], so the enum, the
 * element list and the pointer table must keep the same order.
 */
#include "Gui/vxGUIGeneral.h"

#include "Gui/vxGUISetup.h"
#include "Main/vxMain.h"

namespace {

enum { kFullSub = VXGUISETUP_HEADER, kRotateOverlay, kDisableCutscenes, kOk, kCancel };

constexpr tGUIElement box(const char* key, const char* hint, int x, int y) {
    return {.type = GUI_ELEMENT_CHECKBOX,
            .font = VXGUI_FONT_MEDIUM,
            .key = key,
            .rect = {x, y, 300, 40},
            .hintKey = hint};
}

auto g_elements = vxGUISetup_Screen<VXGUISETUP_HEADER>({
    box("GUI_FULLSUB", "GUI_FULLSUB_HINT", 20, 150),
    box("GUI_ROTATEOVERLAY", "GUI_ROTATEOVERLAY_HINT", 330, 150),
    box("GUI_DISABLECUTSCENES", "GUI_DISABLECUTSCENES_HINT", 20, 180),
    vxGUISetup_OkButton(),
    vxGUISetup_CancelButton(),
});

tGUIMenu g_menu = {.elements = g_elements.data()};

// The options the boxes show, in their order.
int32_t* const kOptions[] = {&vxMain_playerOptions.fullSubtitles,
                             &vxMain_playerOptions.rotateOverlayMap,
                             &vxMain_playerOptions.disableCutscenes};

} // namespace

int vxGUIGeneral_Show() {
    vxGUISetup_PrepareTab(&g_menu, VXGUISETUP_GENERAL, 0, &g_elements[kOk], &g_elements[kCancel]);
    // A nonzero option of whatever size becomes 1 in its box.
    for (int i = 0; i < 3; ++i) g_elements[kFullSub + i].value = *kOptions[i] ? 1 : 0;
    if (vxGUISetup_RunMenu(&g_menu) != 1) return -1;
    // Reached only when the menu ended with 1, so a cancelled visit leaves the options as they
    // were.
    for (int i = 0; i < 3; ++i) *kOptions[i] = g_elements[kFullSub + i].value;
    vxGUISetup_WriteProfile();
    return 1;
}

int vxGUIGeneral_Startup() {
    vxGUISetup_InitMenu(&g_menu);
    return 1;
}

void vxGUIGeneral_Shutdown() {}

tGUIMenu* vxGUIGeneral_GetMenu() {
    return &g_menu;
}
