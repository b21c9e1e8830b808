// The Mouse tab under Controls, and the binding tab engine it shares with
// the Joystick tab: a list of the device's inputs with the function each
// drives, a function chooser (axis functions for an axis, key functions
// for a button), and for a bound axis its direction, relative ("raw") mode
// and sensitivity. OK writes the profile, Cancel puts back the bindings the
// tab opened with.
#pragma once

#include <array>
#include <cstdint>

#include "Gui/vxGUI.h"

// Sensitivity: a binding's scale on the 0..100 slider (0.25 at 0, 1.0 at
// 50, 4.0 at 100; a scale of 0 shows as 1.0). The mouse tab cuts the
// slider value, the joystick tab rounds it.
int vxGUIMouse_ScaleToSlider(float scale, int round);
float vxGUIMouse_SliderToScale(int value);
// A typed sensitivity: 1 with the scale when the text is a finite number
// above 0 and nothing else.
int vxGUIMouse_ReadScale(const char16_t* text, float* scale);

// 1 after OK, -1 otherwise.
int vxGUIMouse_Show();
int vxGUIMouse_Startup();
void vxGUIMouse_Shutdown();
tGUIMenu* vxGUIMouse_GetMenu();

// ---- Shared with the joystick tab ----

// Positions of the elements both tabs have, after the control header.
enum {
    VXGUIBIND_INPUTS = 11,
    VXGUIBIND_AXIS_FUNCTIONS,
    VXGUIBIND_KEY_FUNCTIONS,
    VXGUIBIND_ADD,
    VXGUIBIND_EDIT,
    VXGUIBIND_REMOVE,
    VXGUIBIND_REVERSE,
    VXGUIBIND_RAW,
    VXGUIBIND_SENSITIVITY_LABEL,
    VXGUIBIND_SLIDER,
    VXGUIBIND_ENTRY,
    VXGUIBIND_SENSITIVITY_TEXT,
    VXGUIBIND_OK,
    VXGUIBIND_CANCEL,
    VXGUIBIND_RESTORE,
    VXGUIBIND_COMMON_END, // the joystick tab's own elements follow
};

// An input a tab lists: its number, whether it is an axis, its name's
// text key and (joystick) the joystick it belongs to.
struct tBindInput {
    uint32_t input;
    int32_t axis;
    const char* nameKey;
    int32_t joystick;
};

struct tBindTab {
    tGUIMenu* menu;
    tGUIElement* elements;
    int tab;      // VXGUISETUP_MOUSE or _JOYSTICK
    int joystick; // joystick rules: rounding, the entry for relative axes, axes never relative
    const tBindInput* inputs;
    int numInputs;
    int (*exists)(const tBindInput& input); // listed at all
    void (*resetDefaults)();
    void (*afterUpdate)(); // the tab's own controls, after every update
    int (*busy)();         // non-zero: the handlers do nothing (the joystick's capture)
};

// The engine's entries, for the joystick tab.
void vxGUIBind_Open(tBindTab* tab);
// Commits the selected input's edits; the result of the run goes to OK or
// Cancel: the profile written, or the bindings put back.
int vxGUIBind_Close(int result);
void vxGUIBind_Update();
void vxGUIBind_SetControlsHidden(int hidden);
// The handlers both tabs' elements take.
int vxGUIBind_ClickInputList(tGUIElement* e, tGUIMenu* menu, int x, int y, int doubleClick);
int vxGUIBind_ClickFunctionList(tGUIElement* e, tGUIMenu* menu, int x, int y, int doubleClick);
int vxGUIBind_ClickAdd(tGUIElement* e, tGUIMenu* menu, int x, int y, int doubleClick);
int vxGUIBind_ClickRemove(tGUIElement* e, tGUIMenu* menu, int x, int y, int doubleClick);
int vxGUIBind_ClickRaw(tGUIElement* e, tGUIMenu* menu, int x, int y, int doubleClick);
int vxGUIBind_ClickBox(tGUIElement* e, tGUIMenu* menu, int x, int y, int doubleClick);
int vxGUIBind_ClickOkCancel(tGUIElement* e, tGUIMenu* menu, int x, int y, int doubleClick);
int vxGUIBind_ClickRestoreDefaults(tGUIElement* e, tGUIMenu* menu, int x, int y, int doubleClick);

inline constexpr int32_t vxGUIBind_aListArrows[2] = {VXGUI_BM_UP, VXGUI_BM_DOWN};
inline constexpr int32_t vxGUIBind_aSliderParts[2] = {VXGUI_BM_SLIDER_BACK200,
                                                      VXGUI_BM_SLIDER_THUMB};

// The elements both tabs have, from the input list to Restore Defaults;
// the tabs place the add, edit and remove buttons and the two boxes.
constexpr std::array<tGUIElement, VXGUIBIND_COMMON_END - VXGUIBIND_INPUTS>
vxGUIBind_CommonElements(int buttonsY, int reverseY, int rawY) {
    auto list = [](tRect rect, tGUIActivateFunc activate, int visible) {
        return tGUIElement{.type = GUI_ELEMENT_LISTBOX,
                           .font = VXGUI_FONT_SMALL,
                           .rect = rect,
                           .visible = visible,
                           .hintKey = "GUI_CONTROLSLIST_HINT",
                           .activate = activate,
                           .extra = vxGUIBind_aListArrows};
    };
    auto button = [](int id, const char* key, const char* hint, tRect rect,
                     tGUIActivateFunc activate) {
        return tGUIElement{.type = GUI_ELEMENT_BUTTON,
                           .id = id,
                           .font = VXGUI_FONT_MEDIUM,
                           .key = key,
                           .value = GUI_ALIGN_CENTER,
                           .rect = rect,
                           .hintKey = hint,
                           .activate = activate};
    };
    auto box = [](const char* key, const char* hint, int y, tGUIActivateFunc activate) {
        return tGUIElement{.type = GUI_ELEMENT_CHECKBOX,
                           .font = VXGUI_FONT_SMALL,
                           .key = key,
                           .rect = {320, y, 300, 20},
                           .visible = 0,
                           .hintKey = hint,
                           .activate = activate};
    };
    auto text = [](const char* key, tRect rect) {
        return tGUIElement{.type = GUI_ELEMENT_TEXT,
                           .font = VXGUI_FONT_SMALL,
                           .key = key,
                           .rect = rect,
                           .visible = 0};
    };
    return {
        list({20, 170, 380, 141}, vxGUIBind_ClickInputList, 1),
        list({420, 170, 200, 141}, vxGUIBind_ClickFunctionList, 0),
        list({420, 170, 200, 141}, vxGUIBind_ClickFunctionList, 0),
        button(0, "GUI_ADD_CONTROL", "GUI_MOUSE_ADD_HINT", {420, buttonsY, 200, 40},
               vxGUIBind_ClickAdd),
        button(0, "GUI_EDIT_CONTROL", "GUI_EDIT_CONTROL_HINT", {420, buttonsY, 200, 40},
               vxGUIBind_ClickAdd),
        button(0, "GUI_REMOVE_CONTROL", "GUI_MOUSE_REMOVE_HINT", {420, buttonsY + 40, 200, 40},
               vxGUIBind_ClickRemove),
        box("GUI_REVERSE_AXIS", "GUI_REVERSE_HINT", reverseY, vxGUIBind_ClickBox),
        box("GUI_CONTROL_RAW", "GUI_RAW_HINT", rawY, vxGUIBind_ClickRaw),
        text("GUI_SENSITIVITY", {50, 335, 170, 20}),
        tGUIElement{.type = GUI_ELEMENT_SLIDER,
                    .rect = {60, 355, 205, 30},
                    .visible = 0,
                    .hintKey = "GUI_SENSITIVITY_HINT",
                    .extra = vxGUIBind_aSliderParts,
                    .max = 100},
        tGUIElement{.type = GUI_ELEMENT_TEXTBOX,
                    .font = VXGUI_FONT_SMALL,
                    .rect = {60, 360, 200, 20},
                    .visible = 0},
        text("GUI_SENSITIVITY_TEXT", {60, 385, 200, 20}),
        button(1, "GUI_OK", nullptr, {440, 430, 200, 40}, vxGUIBind_ClickOkCancel),
        button(-1, "GUI_CANCEL", nullptr, {0, 430, 200, 40}, vxGUIBind_ClickOkCancel),
        button(0, "GUI_RESTORE_DEFAULTS", nullptr, {200, 430, 240, 40},
               vxGUIBind_ClickRestoreDefaults),
    };
}
