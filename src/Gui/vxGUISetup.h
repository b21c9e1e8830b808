// Setup: the hub with its row of five tabs (General, Gameplay, Display,
// Sound, Controls) and, under Controls, a sub-hub with the four control
// tabs. Each tab is a screen of its own that edits one group of settings
// and returns here. The main menu and the in-game menu call
// vxGUISetup_Show.
//
// Every setup screen starts with the same header: the hint text, the title
// and the five tabs (positions 0..6); the controls sub-hub and the control
// screens add the four control tabs (7..10). A screen's elements are its
// header followed by its own, built by vxGUISetup_Screen.
#pragma once

#include <array>
#include <cstddef>

#include "Gui/vxGUI.h"
#include "Gui/vxGUIRender.h"

enum {
    VXGUISETUP_HINT = 0,
    VXGUISETUP_TITLE = 1,
    VXGUISETUP_HEADER = 7,           // elements of the header
    VXGUISETUP_CONTROLS_HEADER = 11, // with the control tabs
};

// Tab ids, which are also what the hub's loop answers for them.
enum {
    VXGUISETUP_GENERAL = 100,
    VXGUISETUP_GAMEPLAY = 101,
    VXGUISETUP_DISPLAY = 102,
    VXGUISETUP_SOUND = 103,
    VXGUISETUP_CONTROLS = 104,
    VXGUISETUP_KEYBOARD = 105,
    VXGUISETUP_MOUSE = 106,
    VXGUISETUP_JOYSTICK = 107,
    VXGUISETUP_CONTROLOPTIONS = 108,
};

// The header element at a position 0..10.
constexpr tGUIElement vxGUISetup_HeaderElement(int position) {
    constexpr const char* kTabKeys[9][2] = {
        {"GUI_GENERAL", "GUI_GENERAL_HINT"},
        {"GUI_GAMEPLAY", "GUI_GAMEPLAY_HINT"},
        {"GUI_DISPLAY", "GUI_DISPLAY_HINT"},
        {"GUI_SOUND", "GUI_SOUND_HINT"},
        {"GUI_CONTROLS", "GUI_CONTROLS_HINT"},
        {"GUI_KEYBOARD", "GUI_KEYBOARD_HINT"},
        {"GUI_MOUSE", "GUI_MOUSE_HINT"},
        {"GUI_JOYSTICK", "GUI_JOYSTICK_HINT"},
        {"GUI_CONTROLOPTIONS", "GUI_CONTROLOPTIONS_HINT"},
    };
    if (position == VXGUISETUP_HINT)
        return {.type = GUI_ELEMENT_TEXT,
                .font = VXGUI_FONT_SMALL,
                .value = GUI_ALIGN_CENTER,
                .rect = {0, 410, 640, 20}};
    if (position == VXGUISETUP_TITLE)
        return {.type = GUI_ELEMENT_TEXT,
                .font = VXGUI_FONT_TITLE,
                .key = "GUI_SETUP",
                .value = GUI_ALIGN_CENTER_X,
                .rect = {20, VXGUI_TITLE_TOP, 600, VXGUI_TITLE_HEIGHT}};
    const int tab = position - 2;
    const bool top = tab < 5;
    return {.type = GUI_ELEMENT_BUTTON,
            .id = VXGUISETUP_GENERAL + tab,
            .font = VXGUI_FONT_MEDIUM,
            .key = kTabKeys[tab][0],
            .value = GUI_ALIGN_CENTER,
            .rect = top ? tRect{20 + 120 * tab, 80, 120, 40}
                        : tRect{40 + 140 * (tab - 5), 120, 140, 40},
            .hintKey = kTabKeys[tab][1]};
}

// A screen's elements: the header of the given size, the screen's own and
// the end mark.
template <size_t Header, size_t N>
constexpr std::array<tGUIElement, Header + N + 1>
vxGUISetup_Screen(const std::array<tGUIElement, N>& own) {
    std::array<tGUIElement, Header + N + 1> out{};
    for (size_t i = 0; i < Header; ++i) out[i] = vxGUISetup_HeaderElement((int)i);
    for (size_t i = 0; i < N; ++i) out[Header + i] = own[i];
    out[Header + N] = {.type = GUI_ELEMENT_END};
    return out;
}
template <size_t Header, size_t N>
constexpr std::array<tGUIElement, Header + N + 1> vxGUISetup_Screen(const tGUIElement (&own)[N]) {
    return vxGUISetup_Screen<Header>(std::to_array(own));
}

// The buttons every tab screen ends with: OK 1 and Cancel -1.
constexpr tGUIElement vxGUISetup_OkButton() {
    return {.type = GUI_ELEMENT_BUTTON,
            .id = 1,
            .font = VXGUI_FONT_MEDIUM,
            .key = "GUI_OK",
            .value = GUI_ALIGN_CENTER,
            .rect = {440, 430, 200, 40}};
}
constexpr tGUIElement vxGUISetup_CancelButton() {
    return {.type = GUI_ELEMENT_BUTTON,
            .id = -1,
            .font = VXGUI_FONT_MEDIUM,
            .key = "GUI_CANCEL",
            .value = GUI_ALIGN_CENTER,
            .rect = {0, 430, 200, 40}};
}

// Binds a setup screen's menu to "bkSetup.bm" with its hint element.
void vxGUISetup_InitMenu(tGUIMenu* menu);
// Before a tab screen runs: its own tab shown chosen, the tab rows inert
// (with the control row on the control screens), OK the Return element and
// Cancel the Escape one (either may be null).
void vxGUISetup_PrepareTab(tGUIMenu* menu, int tab, int withControlTabs, tGUIElement* ok,
                           tGUIElement* cancel);
// Runs a setup menu, opening the GUI display for it when none is open.
int vxGUISetup_RunMenu(tGUIMenu* menu);

// Writes the current player's profile: the General and Gameplay tabs
// after OK.
void vxGUISetup_WriteProfile();

// Runs the hub until its OK (or Escape) or a game-mode change, and the tab
// screens chosen from it.
void vxGUISetup_Show();
int vxGUISetup_Startup();
void vxGUISetup_Shutdown();

// The hub and the controls sub-hub, for tests and the screen tool.
tGUIMenu* vxGUISetup_GetMenu();
tGUIMenu* vxGUISetup_GetControlsMenu();
