/*
 * Shows the key bindings as a list and changes them by waiting for a key press. fillList turns the
 * enumerated bindings into g.rows and the list whose items point into them; selectedRow reads them
 * back. A change made by binding, removing or restoring goes to veskControl at once and is
 * followed by refill. startCapture begins a wait and idle finishes it on a later pass; meanwhile
 * g.capturing makes Cancel end the wait and the other handlers do nothing. vxGUIKeyboard_Show
 * copies the bindings first, so that any result but OK can undo the changes.
 */
#include "Gui/vxGUIKeyboard.h"

#include <cstring>

#include "Gameplay/veskControl.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIControlSaveLoad.h"
#include "Gui/vxGUIDialog.h"
#include "Gui/vxGUISetup.h"
#include "Main/vxHudInventory.h"
#include "Main/vxStrings.h"
#include "Platform/stdInput.h"

namespace {

// The limit on g.rows; addBindingRow leaves out entries past it.
constexpr int kMaxRows = CONTROL_NUM_FUNCTIONS * (CONTROL_MAX_BINDINGS + 3);
constexpr int kLabelSize = 128;
constexpr int kPromptSize = 256;
constexpr int32_t kListArrows[2] = {VXGUI_BM_UP, VXGUI_BM_DOWN};
constexpr int32_t kTabStops[] = {220, 0};

constexpr const char* kAxisNames[CONTROL_NUM_AXES] = {
    "AXIS_JOY1_X", "AXIS_JOY1_Y", "AXIS_JOY1_Z",  "AXIS_JOY1_R",  "AXIS_JOY1_U",
    "AXIS_JOY1_V", "AXIS_JOY2_X", "AXIS_JOY2_Y",  "AXIS_JOY2_Z",  "AXIS_JOY2_R",
    "AXIS_JOY2_U", "AXIS_JOY2_V", "AXIS_MOUSE_X", "AXIS_MOUSE_Y", "AXIS_MOUSE_Z",
};

// A list row: what its key is bound to and the label of its group.
struct tKeyRow {
    int function;
    uint32_t input;
    int binding; // -1: a placeholder row
    // The group within the function. Axis bindings are turned away, so it is 0 or
    // BINDING_REVERSED.
    uint32_t kind;
    int reversed;
    int takesAxes;
    char16_t label[kLabelSize];
    char16_t key[64];
};

enum {
    kPrompt = VXGUISETUP_CONTROLS_HEADER,
    kList,
    kAdd,
    kRemove,
    kOk,
    kCancel,
    kRestore,
};

int clickList(tGUIElement* e, tGUIMenu* menu, int, int, int doubleClick);
int clickAdd(tGUIElement* e, tGUIMenu* menu, int, int, int);
int clickRemove(tGUIElement* e, tGUIMenu* menu, int, int, int);
int clickOk(tGUIElement* e, tGUIMenu* menu, int, int, int);
int clickCancel(tGUIElement* e, tGUIMenu* menu, int, int, int);
int clickRestore(tGUIElement* e, tGUIMenu* menu, int, int, int);
void idle(tGUIMenu* menu);

constexpr tGUIElement button(int id, const char* key, const char* hint, tRect rect,
                             tGUIActivateFunc activate) {
    return {.type = GUI_ELEMENT_BUTTON,
            .id = id,
            .font = VXGUI_FONT_MEDIUM,
            .key = key,
            .value = GUI_ALIGN_CENTER,
            .rect = rect,
            .hintKey = hint,
            .activate = activate};
}

auto g_elements = vxGUISetup_Screen<VXGUISETUP_CONTROLS_HEADER>({
    {.type = GUI_ELEMENT_TEXT,
     .font = VXGUI_FONT_MEDIUM,
     .value = GUI_ALIGN_CENTER,
     .rect = {50, 220, 320, 80},
     .visible = 0},
    {.type = GUI_ELEMENT_LISTBOX,
     .font = VXGUI_FONT_SMALL,
     .rect = {10, 170, 400, 216},
     .hintKey = "GUI_CONTROLSLIST_HINT",
     .activate = clickList,
     .extra = kListArrows},
    button(0, "GUI_ADD_CONTROL", "GUI_ADD_CONTROL_HINT", {420, 210, 210, 40}, clickAdd),
    button(0, "GUI_REMOVE_CONTROL", "GUI_REMOVE_CONTROL_HINT", {420, 250, 210, 40}, clickRemove),
    button(1, "GUI_OK", nullptr, {440, 430, 200, 40}, clickOk),
    button(-1, "GUI_CANCEL", nullptr, {0, 430, 200, 40}, clickCancel),
    button(0, "GUI_RESTORE_DEFAULTS", nullptr, {200, 430, 240, 40}, clickRestore),
});
tGUIMenu g_menu = {.elements = g_elements.data(), .tabStops = kTabStops, .idle = idle};

struct {
    tKeyRow rows[kMaxRows];
    int numRows;
    tGUIStrList list;
    int capturing;
    int captureShown; // the list hidden and the prompt shown for this capture
    int wasAcquired;
    // Copied from the chosen row when the capture starts; idle binds the key to these.
    int function, reversed;
    char16_t prompt[kPromptSize];
} g;

// Collects a row of the enumeration.
int addBindingRow(int function, const char* name, uint32_t functionFlags, int binding,
                  uint32_t input, uint32_t bindingFlags, tControlBinding*, void*) {
    // A function that cannot take a key (a hot key no bin has taken) is not
    // shown.
    if (g.numRows >= kMaxRows || (bindingFlags & BINDING_AXIS) ||
        !(functionFlags & CONTROLFUNC_BINDABLE))
        return 1;
    const char16_t* text = vxStrings_Find(name);
    if (!text) return 1;
    // The slot counts only once numRows goes up at the end, so a return before that leaves it to
    // the next entry.
    tKeyRow& r = g.rows[g.numRows];
    r = tKeyRow{.function = function,
                .input = input,
                .binding = binding,
                .kind = bindingFlags & (BINDING_AXIS | BINDING_REVERSED),
                .reversed = (bindingFlags & BINDING_REVERSED) != 0,
                .takesAxes = (functionFlags & CONTROLFUNC_AXES) != 0,
                .label = {},
                .key = {}};
    const char16_t* suffix = u"";
    // A function that takes axes is listed by direction: for a name FOO the suffix text comes from
    // FOO_K, or from FOO_R for a reversed binding. Without that text the row is left out.
    if (r.takesAxes) {
        char key[64];
        stdString_Format(key, sizeof key, "%s%s", name, r.reversed ? "_R" : "_K");
        suffix = vxStrings_Find(key);
        if (!suffix) return 1;
    }
    stdString_WideFormat(r.label, kLabelSize, u"%s%s", text, suffix);
    if (binding < 0)
        stdString_WideCopy(r.key, 64, u"--");
    else
        stdString_WideCopy(r.key, 64, vxStrings_Get(vxGUIKeyboard_GetInputName(input, 0)));
    ++g.numRows;
    return 1;
}

// The result points into g.rows, which fillList rewrites; take what is needed before calling
// refill. Null when no row is selected.
tKeyRow* selectedRow() {
    tGUIListItem* item = vxGUIRender_GetSelected(&g_elements[kList]);
    return item ? static_cast<tKeyRow*>(item->data) : nullptr;
}

void showRemove() {
    const tKeyRow* r = selectedRow();
    vxGUIRender_SetVisible(&g_elements[kRemove], &g_menu, r && r->binding >= 0);
}

void fillList() {
    // The old items point into g.rows, so they go before the rows are collected again.
    vxGUIRender_ClearStrList(&g.list);
    g.numRows = 0;
    veskControl_EnumBindings(addBindingRow, 1, 0, 0, nullptr);
    // The rows come function by function; within one, the rows of a kind
    // stand together under the first one's label, kinds in the order they
    // first appear.
    static tKeyRow sorted[kMaxRows];
    int out = 0;
    for (int start = 0; start < g.numRows;) {
        int end = start;
        while (end < g.numRows && g.rows[end].function == g.rows[start].function) ++end;
        // Each kind is copied in one go when its first row is met. Kinds 0, R, 0, R come out as 0,
        // 0, R, R, with the order inside a kind kept.
        for (int i = start; i < end; ++i) {
            bool seen = false;
            for (int j = start; j < i && !seen; ++j) seen = g.rows[j].kind == g.rows[i].kind;
            if (seen) continue;
            for (int j = i; j < end; ++j)
                if (g.rows[j].kind == g.rows[i].kind) sorted[out++] = g.rows[j];
        }
        start = end;
    }
    memcpy(g.rows, sorted, sizeof(tKeyRow) * (size_t)out);
    for (int i = 0; i < g.numRows; ++i) {
        tKeyRow& r = g.rows[i];
        const bool first =
            i == 0 || g.rows[i - 1].function != r.function || g.rows[i - 1].kind != r.kind;
        // Only a group's first row shows its label, yet each row stores it for the prompt and the
        // already-bound question.
        if (!first) stdString_WideCopy(r.label, kLabelSize, g.rows[i - 1].label);
        char16_t text[256];
        // At most 127 label characters, a tab and 63 key characters: 191 and the terminator fit.
        stdString_WideFormat(text, 256, u"%s\t%s", first ? r.label : u"", r.key);
        vxGUIRender_AddStr(&g.list, text, i, &r);
    }
    vxGUIRender_AttachStrList(&g_elements[kList], &g.list);
    // Keeps the selection inside a list that has shrunk: with row 9 chosen and 9 rows left it
    // becomes 8. An empty list gives -1 first and then 0.
    if (g_elements[kList].value >= g.numRows) g_elements[kList].value = g.numRows - 1;
    if (g_elements[kList].value < 0) g_elements[kList].value = 0;
}

void refill(tGUIMenu* menu) {
    fillList();
    showRemove();
    vxGUIRender_DrawElement(&g_elements[kList], menu, 1);
}

// captureShown is 0 if idle has not run since the start; the list and cursor were not hidden then
// and are left alone.
void endCapture(tGUIMenu* menu) {
    g.capturing = 0;
    if (!g.wasAcquired) stdInput_Unacquire();
    if (g.captureShown) {
        g.captureShown = 0;
        vxGUIRender_SetVisible(&g_elements[kPrompt], menu, 0);
        vxGUIRender_SetVisible(&g_elements[kList], menu, 1);
        vxGUIRender_SetCursorVisible(1);
    }
}

void startCapture(tGUIMenu* menu) {
    if (g.capturing) return;
    tKeyRow* r = selectedRow();
    if (!r) return;
    vxGUIRender_PlaySound(menu->clickSound);
    g.function = r->function;
    g.reversed = r->reversed;
    g.capturing = 1;
    g.wasAcquired = stdInput_state.acquired;
    stdInput_Acquire();
    // Reads what is pending and then clears it, so the key press that began the capture is not
    // taken for the answer.
    stdInput_ReadDevices();
    stdInput_ResetKeys();
    vxStrings_Format(g.prompt, kPromptSize, "GUI_HIT_KEY_TO_ATTACH", "s", r->label);
    // The element keeps a pointer, which is why the text lives in g and not on the stack.
    g_elements[kPrompt].text = g.prompt;
}

// The row that shows a key already, or null.
const tKeyRow* rowOfKey(int key) {
    // Placeholder rows carry no real key and are passed over. Only listed functions are searched,
    // so a key held by one left out of the list is not found.
    for (int i = 0; i < g.numRows; ++i)
        if (g.rows[i].binding >= 0 && g.rows[i].input == (uint32_t)key) return &g.rows[i];
    return nullptr;
}

void idle(tGUIMenu* menu) {
    if (!g.capturing) return;
    if (!g.captureShown) {
        g.captureShown = 1;
        vxGUIRender_SetVisible(&g_elements[kList], menu, 0);
        vxGUIRender_SetVisible(&g_elements[kPrompt], menu, 1);
        vxGUIRender_SetCursorVisible(0);
    }
    // The window's key messages first: Escape there cancels the capture and
    // no captured key reaches the menu afterwards.
    if (stdInput_KeyMessagesWaiting()) return;
    stdInput_ReadDevices();
    int key = -1;
    // The lowest key number wins when several were pressed: 30 and 57 give 30.
    for (int k = 0; k < 256 && key < 0; ++k)
        if (stdInput_state.keyPresses[k] > 0) key = k;
    if (key < 0) return;
    if (key == DIK_ESCAPE) {
        endCapture(menu);
        return;
    }
    // Asked even when the owner is the chosen function itself. A refusal leaves g.capturing set,
    // and the next pass waits for another key.
    if (const tKeyRow* owner = rowOfKey(key)) {
        char16_t question[VXGUIDIALOG_TEXT_SIZE];
        vxStrings_Format(question, VXGUIDIALOG_TEXT_SIZE, "GUI_ALREADY_BOUND_Q", "s", owner->label);
        if (!vxGUIDialog_YesNo(vxStrings_Get("GUI_ALREADY_BOUND"), question)) {
            // Keys pressed while the question was up are not an answer.
            stdInput_ReadDevices();
            vxGUIRender_Redraw(menu);
            return;
        }
    }
    // Ends before binding, so the list is visible again when refill draws it; g.function and
    // g.reversed outlast it.
    endCapture(menu);
    if (veskControl_BindKey(g.function, key, g.reversed ? (uint32_t)BINDING_REVERSED : 0u)) {
        refill(menu);
    } else {
        vxGUIDialog_Message(vxStrings_Get("ERROR"), vxStrings_Get("ERR_CANNOT_BIND_CONTROL"));
    }
    vxGUIRender_Redraw(menu);
}

int clickList(tGUIElement*, tGUIMenu* menu, int, int, int doubleClick) {
    if (g.capturing) return 0;
    showRemove();
    if (doubleClick) startCapture(menu);
    return 0;
}

int clickAdd(tGUIElement*, tGUIMenu* menu, int, int, int) {
    startCapture(menu);
    return 0;
}

int clickRemove(tGUIElement*, tGUIMenu* menu, int, int, int) {
    if (g.capturing) return 0;
    const tKeyRow* r = selectedRow();
    if (!r || r->binding < 0) {
        vxGUI_Beep();
        vxGUIDialog_Message(vxStrings_Get("ERROR"), vxStrings_Get("ERR_REMOVING_CONTROL"));
        return 0;
    }
    veskControl_RemoveBinding(r->function, r->binding);
    refill(menu);
    return 0;
}

int clickOk(tGUIElement*, tGUIMenu*, int, int, int) {
    // 0 keeps the menu open, so OK cannot leave in the middle of a capture.
    return g.capturing ? 0 : 1;
}

int clickCancel(tGUIElement*, tGUIMenu* menu, int, int, int) {
    // The first Cancel during a capture ends just that; a second one leaves the menu.
    if (!g.capturing) return -1;
    endCapture(menu);
    return 0;
}

int clickRestore(tGUIElement*, tGUIMenu* menu, int, int, int) {
    if (g.capturing) return 0;
    if (vxGUIDialog_YesNo(vxStrings_Get("GUI_RESTORE_DEFAULTS"),
                          vxStrings_Get("GUI_RESTORE_DEFAULTS_Q"))) {
        veskControl_ResetKeyboardBindings();
        vxHudInventory_BindDefaultKeys();
    }
    refill(menu);
    vxGUIRender_Redraw(menu);
    return 0;
}

} // namespace

const char* vxGUIKeyboard_GetInputName(uint32_t input, int axis) {
    if (axis) return input < (uint32_t)CONTROL_NUM_AXES ? kAxisNames[input] : "AXIS_UNKNOWN";
    const char* name = stdInput_GetKeyName((int)input);
    return name ? name : "KEY_UNKNOWN";
}

int vxGUIKeyboard_Show() {
    g.capturing = 0;
    g.captureShown = 0;
    g_elements[kPrompt].visible = 0;
    g_elements[kList].visible = 1;
    // Taken before the menu can change a binding. It is used up in one of two ways below: freed
    // after OK, or handed to vxGUIControlSaveLoad_RestoreBindings.
    tControlBindingsCopy* before = vxGUIControlSaveLoad_CopyBindings();
    vxGUIRender_NewStrList(&g.list, 100, 1);
    g_elements[kList].value = 0;
    fillList();
    g_elements[kRemove].visible = selectedRow() && selectedRow()->binding >= 0;
    vxGUISetup_PrepareTab(&g_menu, VXGUISETUP_KEYBOARD, 1, &g_elements[kOk], &g_elements[kCancel]);
    vxGUIRender_SetHotKey(&g_elements[kAdd], VK_INSERT);
    vxGUIRender_SetHotKey(&g_elements[kRemove], VK_DELETE);
    const int result = vxGUISetup_RunMenu(&g_menu);
    // Covers a menu that ends while a key is still awaited: devices and cursor go back.
    if (g.capturing) endCapture(&g_menu);
    if (result == 1) {
        vxGUIControlSaveLoad_FreeBindings(before);
        vxGUISetup_WriteProfile();
    } else {
        vxGUIControlSaveLoad_RestoreBindings(before);
    }
    // The element lets go of the list before its memory is freed.
    g_elements[kList].list = nullptr;
    vxGUIRender_FreeStrList(&g.list);
    return result == 1 ? 1 : -1;
}

int vxGUIKeyboard_Startup() {
    vxGUISetup_InitMenu(&g_menu);
    return 1;
}

void vxGUIKeyboard_Shutdown() {}

tGUIMenu* vxGUIKeyboard_GetMenu() {
    return &g_menu;
}

int vxGUIKeyboard_IsCapturing() {
    return g.capturing;
}
