/*
 * Runs the joystick settings screen by handing a table of inputs and a set of callbacks to the
 * shared vxGUIBind code, and adds a capture mode of its own. vxGUIJoystick_Show opens the tab,
 * runs the menu and carries the disable box into veskControl_state.flags. While g.capturing is
 * set, idle polls the devices and writes the names of active inputs into three text lines;
 * clickCapture and clickDisable ignore clicks then. clickCapture saves the acquire state and the
 * axis flags, and endCapture must follow it to put them back.
 */
#include "Gui/vxGUIJoystick.h"

#include <cmath>

#include "Gameplay/veskControl.h"
#include "Gui/vxGUIMouse.h"
#include "Gui/vxGUISetup.h"
#include "Main/vxStrings.h"
#include "Platform/stdInput.h"

namespace {

constexpr int kNumInputs = 52;
constexpr int kShownActive = 3; // inputs the live display names
constexpr float kAxisMoved = 0.2f;
constexpr int32_t kTabStops[] = {180, 0};

// Positions in g_elements, continuing after the common binding elements. The kShownActive text
// lines take consecutive places from kLine1, so code reaches them as kLine1 + i.
enum {
    kCapture = VXGUIBIND_COMMON_END,
    kCalibrate,
    kDisable,
    kMessage,
    kWideMessage,
    kLine1,
    kEnd = kLine1 + kShownActive,
};

constexpr const char* kAxisNames[12] = {
    "AXIS_JOY1_X", "AXIS_JOY1_Y", "AXIS_JOY1_Z", "AXIS_JOY1_R", "AXIS_JOY1_U", "AXIS_JOY1_V",
    "AXIS_JOY2_X", "AXIS_JOY2_Y", "AXIS_JOY2_Z", "AXIS_JOY2_R", "AXIS_JOY2_U", "AXIS_JOY2_V",
};
constexpr const char* kButtonNames[2][20] = {
    {"KEY_JOY1_B1",  "KEY_JOY1_B2",    "KEY_JOY1_B3",  "KEY_JOY1_B4",     "KEY_JOY1_B5",
     "KEY_JOY1_B6",  "KEY_JOY1_B7",    "KEY_JOY1_B8",  "KEY_JOY1_B9",     "KEY_JOY1_B10",
     "KEY_JOY1_B11", "KEY_JOY1_B12",   "KEY_JOY1_B13", "KEY_JOY1_B14",    "KEY_JOY1_B15",
     "KEY_JOY1_B16", "KEY_JOY1_HLEFT", "KEY_JOY1_HUP", "KEY_JOY1_HRIGHT", "KEY_JOY1_HDOWN"},
    {"KEY_JOY2_B1",  "KEY_JOY2_B2",    "KEY_JOY2_B3",  "KEY_JOY2_B4",     "KEY_JOY2_B5",
     "KEY_JOY2_B6",  "KEY_JOY2_B7",    "KEY_JOY2_B8",  "KEY_JOY2_B9",     "KEY_JOY2_B10",
     "KEY_JOY2_B11", "KEY_JOY2_B12",   "KEY_JOY2_B13", "KEY_JOY2_B14",    "KEY_JOY2_B15",
     "KEY_JOY2_B16", "KEY_JOY2_HLEFT", "KEY_JOY2_HUP", "KEY_JOY2_HRIGHT", "KEY_JOY2_HDOWN"},
};

// The twelve axes first, then each joystick's buttons and hat directions.
constexpr std::array<tBindInput, kNumInputs> inputTable() {
    // 12 axes and 2 * 20 keys fill the 52 entries exactly. a / 6 gives the joystick, so axis 7,
    // AXIS_JOY2_Y, belongs to joystick 1.
    std::array<tBindInput, kNumInputs> out{};
    int n = 0;
    for (int a = 0; a < 12; ++a) out[n++] = {(uint32_t)a, 1, kAxisNames[a], a / 6};
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 20; ++k)
            out[n++] = {(uint32_t)(STDINPUT_KEY_JOY1_BUTTON1 + 20 * j + k), 0, kButtonNames[j][k],
                        j};
    return out;
}
constexpr std::array<tBindInput, kNumInputs> kInputs = inputTable();

int inputExists(const tBindInput& in) {
    const tInputJoystick& j = stdInput_state.joysticks[in.joystick];
    if (!j.present) return 0;
    if (in.axis) return (stdInput_state.axes[in.input].flags & STDINPUT_AXIS_PRESENT) != 0;
    // Undoes the numbering of inputTable, giving 0 to 19 within the joystick: 0 to 15 are buttons
    // and 16 to 19 hat directions. With four buttons k = 3 exists and k = 4 does not. The step of
    // 20 there and STDINPUT_KEYS_PER_JOYSTICK here have to agree.
    const int k =
        (int)in.input - STDINPUT_KEY_JOY1_BUTTON1 - STDINPUT_KEYS_PER_JOYSTICK * in.joystick;
    return k < 16 ? k < j.buttonCount : j.hasHat;
}

constexpr tGUIElement text(tRect rect) {
    return {.type = GUI_ELEMENT_TEXT, .font = VXGUI_FONT_SMALL, .rect = rect, .visible = 0};
}

int clickCapture(tGUIElement*, tGUIMenu* menu, int, int, int);
int clickCalibrate(tGUIElement*, tGUIMenu*, int, int, int) {
    return 0;
}
int clickDisable(tGUIElement* e, tGUIMenu* menu, int, int, int);
void idle(tGUIMenu* menu);

constexpr auto ownElements() {
    std::array<tGUIElement, (int)kEnd - (int)VXGUIBIND_INPUTS> own{};
    const auto common = vxGUIBind_CommonElements(165, 355, 375);
    for (size_t i = 0; i < common.size(); ++i) own[i] = common[i];
    auto at = [&](int index) -> tGUIElement& { return own[index - (int)VXGUIBIND_INPUTS]; };
    at(kCapture) = {.type = GUI_ELEMENT_BUTTON,
                    .font = VXGUI_FONT_MEDIUM,
                    .key = "GUI_CAPTURE",
                    .value = GUI_ALIGN_CENTER,
                    .rect = {420, 245, 200, 40},
                    .hintKey = "GUI_CAPTURE_HINT",
                    .activate = clickCapture};
    // No control panel here: the button stays hidden.
    at(kCalibrate) = {.type = GUI_ELEMENT_BUTTON,
                      .font = VXGUI_FONT_MEDIUM,
                      .key = "GUI_CALIBRATE_JOYSTICK",
                      .value = GUI_ALIGN_CENTER,
                      .rect = {420, 285, 200, 40},
                      .visible = 0,
                      .hintKey = "GUI_CALIBRATE_JOYSTICK_HINT",
                      .activate = clickCalibrate};
    at(kDisable) = {.type = GUI_ELEMENT_CHECKBOX,
                    .font = VXGUI_FONT_SMALL,
                    .key = "GUI_DISABLE_JOYSTICK",
                    .rect = {320, 335, 300, 20},
                    .hintKey = "GUI_DISABLE_JOYSTICK_HINT",
                    .activate = clickDisable};
    at(kMessage) = text({50, 180, 320, 25});
    at(kWideMessage) = text({50, 180, 540, 25});
    // The lines stand at y 310, 335 and 360. The second reaches x 400 and so overlaps the disable
    // box, which begins at x 320 on the same height; showCaptureLines never shows both.
    for (int i = 0; i < kShownActive; ++i) at(kLine1 + i) = text({20, 310 + 25 * i, 380, 25});
    return own;
}

auto g_elements = vxGUISetup_Screen<VXGUISETUP_CONTROLS_HEADER>(ownElements());
tGUIMenu g_menu = {.elements = g_elements.data(), .tabStops = kTabStops, .idle = idle};

struct {
    int capturing;
    int first; // the first pass of a capture: the axes' rest positions
    int wasAcquired;
    // Each axis's flags as clickCapture found them; endCapture takes the enabled bit from here.
    uint32_t axisFlags[12];
    float rest[12];
} g;

int busy() {
    return g.capturing;
}

void show(int position, int visible) {
    vxGUIRender_SetVisible(&g_elements[position], &g_menu, visible);
}

// The tab's own controls: everything hidden but a message without a
// joystick or with it switched off.
void afterUpdate() {
    const int count = vxGUIRender_ListRowCount(&g_elements[VXGUIBIND_INPUTS]);
    const int disabled = g_elements[kDisable].value;
    show(kDisable, count > 0);
    show(kCapture, count > 0 && !disabled);
    show(kCalibrate, 0);
    show(kWideMessage, 0);
    for (int i = 0; i < kShownActive; ++i) show(kLine1 + i, 0);
    if (count == 0 || disabled) {
        g_elements[kMessage].text =
            vxStrings_Get(count == 0 ? "GUI_NO_JOYSTICK" : "GUI_JOYSTICK_DISABLED");
        show(kMessage, 1);
    } else {
        show(kMessage, 0);
    }
}

// Hides the binding controls while there is nothing to bind or the box is ticked, then has the tab
// updated. Call it after the box or the list has changed.
void applyHidden() {
    const int count = vxGUIRender_ListRowCount(&g_elements[VXGUIBIND_INPUTS]);
    vxGUIBind_SetControlsHidden(count == 0 || g_elements[kDisable].value);
    vxGUIBind_Update();
}

int clickDisable(tGUIElement* e, tGUIMenu* menu, int x, int y, int doubleClick) {
    if (g.capturing) return 0;
    vxGUIBind_ClickBox(e, menu, x, y, doubleClick);
    applyHidden();
    return 0;
}

// Switching on hides every element from VXGUIBIND_INPUTS up to the OK button, then shows the
// capture text and lines. Switching off brings back just the three controls named here, so
// endCapture calls vxGUIBind_Update afterwards for the rest.
void showCaptureLines(int on) {
    for (int p = VXGUIBIND_INPUTS; p < VXGUIBIND_OK; ++p)
        if (on) show(p, 0);
    show(kCapture, !on);
    show(kDisable, !on);
    show(VXGUIBIND_RESTORE, !on);
    for (int i = 0; i < kShownActive; ++i) {
        g_elements[kLine1 + i].text = u"";
        show(kLine1 + i, on);
    }
    g_elements[kMessage].text = vxStrings_Get("GUI_CAPTURE_TEXT");
    show(kMessage, on);
}

int clickCapture(tGUIElement*, tGUIMenu* menu, int, int, int) {
    if (g.capturing) return 0;
    g.capturing = 1;
    g.first = 1;
    showCaptureLines(1);
    // Saved before stdInput_Acquire changes it, as endCapture releases the devices only if they
    // were not acquired already.
    g.wasAcquired = stdInput_state.acquired;
    stdInput_Acquire();
    stdInput_ResetKeys();
    for (int a = 0; a < 12; ++a) {
        g.axisFlags[a] = stdInput_state.axes[a].flags;
        stdInput_EnableAxis(a);
    }
    vxGUIRender_Redraw(menu);
    return 0;
}

void endCapture(tGUIMenu* menu) {
    g.capturing = 0;
    // Only the enabled bit goes back to its saved value; the other bits stay as they are now, so a
    // change to them during the capture survives.
    for (int a = 0; a < 12; ++a)
        stdInput_state.axes[a].flags =
            (stdInput_state.axes[a].flags & ~(uint32_t)STDINPUT_AXIS_ENABLED) |
            (g.axisFlags[a] & STDINPUT_AXIS_ENABLED);
    if (!g.wasAcquired) stdInput_Unacquire();
    showCaptureLines(0);
    vxGUIBind_Update();
    vxGUIRender_PlaySound(menu->clickSound);
}

// One polling pass. It reads no devices while key messages wait, and Escape ends the capture
// before any name is written.
void idle(tGUIMenu* menu) {
    if (!g.capturing || stdInput_KeyMessagesWaiting()) return;
    stdInput_ReadDevices();
    if (stdInput_state.keyPresses[DIK_ESCAPE] > 0) {
        endCapture(menu);
        return;
    }
    int shown = 0;
    for (const tBindInput& in : kInputs) {
        if (!inputExists(in)) continue;
        bool active;
        if (in.axis) {
            const float v = stdInput_GetAxis((int)in.input);
            // The first pass takes the current position as rest, so its difference is 0 and no
            // axis shows. A lever resting at 0.5 is named later only above 0.7 or below 0.3.
            if (g.first) g.rest[in.input] = v;
            active = std::fabs(v - g.rest[in.input]) > kAxisMoved;
        } else {
            active = stdInput_state.keyDown[in.input] != 0;
        }
        // Table order decides: with four inputs active the first three get a line, axes ahead of
        // buttons.
        if (active && shown < kShownActive)
            g_elements[kLine1 + shown++].text = vxStrings_Get(in.nameKey);
    }
    for (int i = shown; i < kShownActive; ++i) g_elements[kLine1 + i].text = u"";
    g.first = 0;
    for (int i = 0; i < kShownActive; ++i)
        vxGUIRender_DrawElement(&g_elements[kLine1 + i], menu, 1);
}

tBindTab g_joystick = {
    .menu = &g_menu,
    .elements = g_elements.data(),
    .tab = VXGUISETUP_JOYSTICK,
    .joystick = 1,
    .inputs = kInputs.data(),
    .numInputs = kNumInputs,
    .exists = inputExists,
    .resetDefaults = veskControl_ResetJoystickBindings,
    .afterUpdate = afterUpdate,
    .busy = busy,
};

} // namespace

int vxGUIJoystick_Show() {
    g.capturing = 0;
    g_elements[kDisable].value = (veskControl_state.flags & CONTROL_NO_JOYSTICK) != 0;
    vxGUIBind_Open(&g_joystick);
    applyHidden();
    const int result = vxGUISetup_RunMenu(&g_menu);
    // The menu can end with a capture still running; the axis flags and the devices are put back
    // before the tab closes.
    if (g.capturing) endCapture(&g_menu);
    // Set ahead of vxGUIBind_Close, so that call already runs with the flag matching the box.
    veskControl_state.flags &= ~(uint32_t)CONTROL_NO_JOYSTICK;
    if (g_elements[kDisable].value) veskControl_state.flags |= CONTROL_NO_JOYSTICK;
    const int answer = vxGUIBind_Close(result);
    // The switch is kept whatever the answer, also over the bindings put back.
    veskControl_state.flags &= ~(uint32_t)CONTROL_NO_JOYSTICK;
    if (g_elements[kDisable].value) veskControl_state.flags |= CONTROL_NO_JOYSTICK;
    return answer;
}

int vxGUIJoystick_Startup() {
    vxGUISetup_InitMenu(&g_menu);
    return 1;
}

void vxGUIJoystick_Shutdown() {}

tGUIMenu* vxGUIJoystick_GetMenu() {
    return &g_menu;
}

int vxGUIJoystick_IsCapturing() {
    return g.capturing;
}
