/*
 * Lets the player bind inputs to control functions; the vxGUIBind part works on whichever tBindTab
 * is open, and the mouse tab at the end supplies one. Open copies the current bindings and fills
 * the lists, Update decides which controls show for the selected input, and the click handlers
 * change bindings and call Update again. Edits go straight into the live bindings, and Close
 * either saves them to the profile or restores the copy. The side controls are written back late,
 * by commit, so it has to run before the selection, the lists or the bindings change. One shared
 * state g serves the open tab, so two tabs cannot be open together.
 */
#include "Gui/vxGUIMouse.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Gameplay/veskControl.h"
#include "General/stdString.h"
#include "Gui/vxGUI.h"
#include "Gui/vxGUIControlSaveLoad.h"
#include "Gui/vxGUIDialog.h"
#include "Gui/vxGUIKeyboard.h"
#include "Gui/vxGUISetup.h"
#include "Main/vxStrings.h"
#include "Platform/stdInput.h"

namespace {

// The size of the rows and shownRows arrays. They are filled up to a tab's numInputs without a
// further check, so no tab may list more inputs than this.
constexpr int kMaxInputs = 64;
constexpr int kLabelSize = 128;
constexpr int kEntrySize = 16;
// The top bit of a row's value, with the function number below it: function 5 driven backwards is
// 0x80000005.
constexpr uint32_t kReversedRow = 0x80000000u; // a key-function row that drives its axis backwards
constexpr int32_t kTabStops[] = {180, 0};

// What a listed input is bound to, found each time the lists are built.
struct tInputRow {
    const tBindInput* input;
    int function; // -1: none
    uint32_t functionFlags;
    // The record handed over by veskControl_EnumBindings, null when unbound. Writing through it
    // changes the live binding, and it must be fetched anew once bindings are added or removed.
    tControlBinding* binding;
    int bindingNumber;
    int functionRow; // in the list of its kind
};

struct {
    tBindTab* tab;
    tGUIStrList inputList, axisFunctions, keyFunctions;
    tInputRow rows[kMaxInputs];
    // Inputs that do not exist are left out of the list, so the two numberings differ: on a mouse
    // without a Z axis, list row 2 is rows[3], the first button.
    int shownRows[kMaxInputs]; // input-list row -> rows index
    int numShown;
    // 1 while a function list is up for the selected input, 0 while the input list has the focus.
    int choosing;
    int hidden; // the joystick tab without a joystick, or disabled
    // The selected input's side controls as they were filled, so that only
    // a change made by the player is written back.
    int shownInput; // rows index, -1 none
    int shownSlider;
    char16_t shownEntry[kEntrySize];
    char16_t entry[kEntrySize];
    // The bindings as they were when the tab opened, held until Close frees or restores them.
    tControlBindingsCopy* before;
} g;

tGUIElement& el(int position) {
    return g.tab->elements[position];
}

void show(int position, int visible) {
    vxGUIRender_SetVisible(&el(position), g.tab->menu, visible);
}

// Labels of the function lists, one row each.
struct tLabelsAdded {
    // A function can be reported once per binding, yet each label may appear only once. There are
    // three marks because a function with axes can have an axis row, a key row and a reversed key
    // row.
    uint8_t axis[CONTROL_NUM_FUNCTIONS], plain[CONTROL_NUM_FUNCTIONS],
        reversed[CONTROL_NUM_FUNCTIONS];
};

int findValue(tGUIStrList* list, int32_t value) {
    for (int i = 0; i < vxGUIRender_GetStrCount(list); ++i)
        if (vxGUIRender_GetStrValue(list, i) == value) return i;
    return -1;
}

// Callback of the binding enumeration, which does two jobs: it adds the function's label to the
// fitting list if it is not there yet, and notes the binding in the row of its input. Functions
// that are not bindable or have no text are passed over. It returns 1 in all cases.
int addBindingRow(int function, const char* name, uint32_t functionFlags, int binding,
                  uint32_t input, uint32_t bindingFlags, tControlBinding* record, void* user) {
    auto* added = static_cast<tLabelsAdded*>(user);
    if (!(functionFlags & CONTROLFUNC_BINDABLE)) return 1;
    const char16_t* text = vxStrings_Find(name);
    if (!text) return 1;
    const bool isAxis = (bindingFlags & BINDING_AXIS) != 0;
    const bool reversed = !isAxis && (bindingFlags & BINDING_REVERSED);
    tGUIStrList* list = isAxis ? &g.axisFunctions : &g.keyFunctions;
    int32_t value = function;
    const char16_t* suffix = u"";
    uint8_t* mark = &added->plain[function];
    if (functionFlags & CONTROLFUNC_AXES) {
        char key[64];
        // A function with axes needs a suffix text for the way it is driven: "_A" by an axis, "_K"
        // by a key, "_R" by a reversed key. Without that text the row is not offered.
        stdString_Format(key, sizeof key, "%s%s", name, isAxis ? "_A" : reversed ? "_R" : "_K");
        suffix = vxStrings_Find(key);
        if (!suffix) return 1;
        if (reversed) value = (int32_t)((uint32_t)function | kReversedRow);
        mark = isAxis ? &added->axis[function] : reversed ? &added->reversed[function] : mark;
    } else if (isAxis) {
        // A function without axes is not offered for an axis input.
        return 1;
    }
    if (!*mark) {
        char16_t label[kLabelSize];
        stdString_WideFormat(label, kLabelSize, u"%s%s", text, suffix);
        vxGUIRender_AddStr(list, label, value);
        *mark = 1;
    }
    // A call without a binding serves just to list the function, so unbound functions can be
    // chosen too.
    if (binding < 0 || !record) return 1;
    for (int i = 0; i < g.tab->numInputs; ++i) {
        tInputRow& r = g.rows[i];
        // The number alone does not identify an input; its kind has to agree as well. If one input
        // has several bindings, the last one enumerated is the one shown.
        if (r.input->input != input || (r.input->axis != 0) != isAxis) continue;
        r.function = function;
        r.functionFlags = functionFlags;
        r.binding = record;
        r.bindingNumber = binding;
        // The lookup uses the same value as the added row, so a reversed binding finds the
        // reversed label and not the plain one.
        r.functionRow = findValue(list, value);
    }
    return 1;
}

// The order matters: the rows are reset, the enumeration fills both function lists and the
// bindings, and only then can the input list quote the function labels.
void fillLists() {
    vxGUIRender_ClearStrList(&g.inputList);
    vxGUIRender_ClearStrList(&g.axisFunctions);
    vxGUIRender_ClearStrList(&g.keyFunctions);
    for (int i = 0; i < g.tab->numInputs; ++i)
        g.rows[i] = {.input = &g.tab->inputs[i],
                     .function = -1,
                     .functionFlags = 0,
                     .binding = nullptr,
                     .bindingNumber = -1,
                     .functionRow = -1};
    // Static, so the marks of the previous call are still set and have to be cleared, or the
    // emptied lists would stay without labels.
    static tLabelsAdded added;
    memset(&added, 0, sizeof added);
    const int joystick = g.tab->joystick;
    veskControl_EnumBindings(addBindingRow, 0, joystick, !joystick, &added);
    g.numShown = 0;
    for (int i = 0; i < g.tab->numInputs; ++i) {
        const tInputRow& r = g.rows[i];
        if (!g.tab->exists(*r.input)) continue;
        const char16_t* bound = u"--";
        if (r.function >= 0)
            bound = vxGUIRender_GetStr(r.input->axis ? &g.axisFunctions : &g.keyFunctions,
                                       r.functionRow);
        char16_t text[256];
        stdString_WideFormat(text, 256, u"%s\t%s", vxStrings_Get(r.input->nameKey),
                             bound ? bound : u"--");
        vxGUIRender_AddStr(&g.inputList, text, i);
        g.shownRows[g.numShown++] = i;
    }
    vxGUIRender_AttachStrList(&el(VXGUIBIND_INPUTS), &g.inputList);
    vxGUIRender_AttachStrList(&el(VXGUIBIND_AXIS_FUNCTIONS), &g.axisFunctions);
    vxGUIRender_AttachStrList(&el(VXGUIBIND_KEY_FUNCTIONS), &g.keyFunctions);
    tGUIElement& inputs = el(VXGUIBIND_INPUTS);
    // The selection may lie past the end of a shorter list. For an empty list the first test gives
    // -1 and the second 0, which selectedInput then rejects.
    if (inputs.value >= g.numShown) inputs.value = g.numShown - 1;
    if (inputs.value < 0) inputs.value = 0;
    g.shownInput = -1;
}

tInputRow* selectedInput() {
    const int row = el(VXGUIBIND_INPUTS).value;
    if (row < 0 || row >= g.numShown) return nullptr;
    return &g.rows[g.shownRows[row]];
}

// The entry takes the place of the slider for a relative joystick axis
// whose function may be relative.
bool entryMode(const tInputRow& r) {
    return g.tab->joystick && (r.functionFlags & CONTROLFUNC_RELATIVE) && el(VXGUIBIND_RAW).value;
}

// Writes back what the player changed of the shown input's controls.
void commit() {
    if (g.shownInput < 0) return;
    tInputRow& r = g.rows[g.shownInput];
    // Forgotten at once, so a second commit does nothing until Update has filled the controls
    // again.
    g.shownInput = -1;
    tControlBinding* b = r.binding;
    if (!b) return;
    // The slider is coarser than the scale: on the mouse tab a scale of 1.0 shows as 49, which
    // would come back as 0.985. An untouched slider therefore leaves the scale as it is.
    if (el(VXGUIBIND_SLIDER).visible && el(VXGUIBIND_SLIDER).value != g.shownSlider)
        b->scale = vxGUIMouse_SliderToScale(el(VXGUIBIND_SLIDER).value);
    float typed = 0.0f;
    // Text that vxGUIMouse_ReadScale refuses also leaves the old scale.
    if (el(VXGUIBIND_ENTRY).visible && stdString_WideCompare(g.entry, g.shownEntry) != 0 &&
        vxGUIMouse_ReadScale(g.entry, &typed))
        b->scale = typed;
    if (el(VXGUIBIND_RAW).visible) {
        b->flags &= ~(uint32_t)BINDING_RELATIVE;
        if (el(VXGUIBIND_RAW).value) b->flags |= BINDING_RELATIVE;
    }
    if (el(VXGUIBIND_REVERSE).visible) {
        b->flags &= ~(uint32_t)BINDING_REVERSED;
        // The box shows the opposite of the flag: ticked means not reversed, as Update fills it.
        if (!el(VXGUIBIND_REVERSE).value) b->flags |= BINDING_REVERSED;
    }
}

void hideSideControls() {
    for (int p : {VXGUIBIND_REVERSE, VXGUIBIND_RAW, VXGUIBIND_SENSITIVITY_LABEL, VXGUIBIND_SLIDER,
                  VXGUIBIND_ENTRY, VXGUIBIND_SENSITIVITY_TEXT})
        show(p, 0);
}

// The sensitivity controls for the shown binding's scale.
void showSensitivity(const tInputRow& r) {
    // Needs a bound row. Both the slider and the entry are filled whichever is shown, so the raw
    // box can swap them without a refill.
    const float scale = r.binding->scale;
    el(VXGUIBIND_SLIDER).value = vxGUIMouse_ScaleToSlider(scale, g.tab->joystick);
    g.shownSlider = el(VXGUIBIND_SLIDER).value;
    char narrow[32];
    // A scale of 0 is displayed as 1, and the stored scale stays 0 until the player edits it.
    stdString_Format(narrow, sizeof narrow, "%g", (double)(scale == 0.0f ? 1.0f : scale));
    stdString_CharToWide(g.entry, narrow, kEntrySize);
    memcpy(g.shownEntry, g.entry, sizeof g.entry);
    const bool typed = entryMode(r);
    show(VXGUIBIND_SENSITIVITY_LABEL, 1);
    show(VXGUIBIND_SLIDER, !typed);
    show(VXGUIBIND_ENTRY, typed);
    show(VXGUIBIND_SENSITIVITY_TEXT, typed);
}

// A tab may leave the busy hook null; while the hook reports true, the click handlers ignore
// input.
bool busy() {
    return g.tab && g.tab->busy && g.tab->busy();
}

void leaveChoosing() {
    g.choosing = 0;
}

} // namespace

// Two straight pieces meet at the middle: 0.25 is the left end, 1 the centre and 4 the right end.
// The factors fall slightly short of exact, so 1.0 comes to 49.999998, which gives 50 when rounded
// and 49 when cut off.
int vxGUIMouse_ScaleToSlider(float scale, int round) {
    // Written as a negated test so that NaN is caught along with zero and negative scales; all
    // count as 1.
    if (!(scale > 0.0f) || !std::isfinite(scale)) scale = 1.0f;
    const double v = scale > 1.0f ? 50.0 + (scale - 1.0) * 16.666666 : (scale - 0.25) * 66.666664;
    const double shown = round ? std::floor(v + 0.5) : std::trunc(v);
    // Scales outside 0.25 to 4 stop at the ends: 0.1 would be -10 and becomes 0.
    return shown < 0.0 ? 0 : shown > 100.0 ? 100 : (int)shown;
}

// Position 25 gives 0.625, 50 gives 1 and 75 gives 2.5.
float vxGUIMouse_SliderToScale(int value) {
    return value > 50 ? 1.0f + (float)(value - 50) * 0.06f : 0.25f + (float)value * 0.015f;
}

int vxGUIMouse_ReadScale(const char16_t* text, float* scale) {
    char narrow[kEntrySize * 2];
    if (!text || !stdString_WideToChar(narrow, text, sizeof narrow)) return 0;
    char* end = nullptr;
    const float v = strtof(narrow, &end);
    // Nothing numeric was read. Further on, trailing spaces are allowed but other text is not:
    // "1.5 " passes, "1.5x" fails, and *scale keeps its value.
    if (end == narrow) return 0;
    while (*end == ' ') ++end;
    // NaN, infinities, 0 and negative scales would reach every read of the
    // axis: the old scale stays.
    if (*end || !std::isfinite(v) || !(v > 0.0f)) return 0;
    *scale = v;
    return 1;
}

// Takes effect at the next vxGUIBind_Update.
void vxGUIBind_SetControlsHidden(int hidden) {
    g.hidden = hidden;
}

void vxGUIBind_Update() {
    // Comes first because commit goes by which controls are visible, and the lines below change
    // that.
    commit();
    tGUIMenu* menu = g.tab->menu;
    if (g.hidden) {
        // Relies on the element order: every position from the input list up to OK is hidden,
        // while OK itself stays. The restore button lies outside that range.
        for (int p = VXGUIBIND_INPUTS; p < VXGUIBIND_OK; ++p) show(p, 0);
        show(VXGUIBIND_RESTORE, 0);
        if (g.tab->afterUpdate) g.tab->afterUpdate();
        return;
    }
    show(VXGUIBIND_INPUTS, 1);
    show(VXGUIBIND_RESTORE, 1);
    tInputRow* r = selectedInput();
    const bool bound = r && r->binding;
    // Choosing ends by itself when no input is selected.
    if (!g.choosing || !r) {
        g.choosing = 0;
        show(VXGUIBIND_AXIS_FUNCTIONS, 0);
        show(VXGUIBIND_KEY_FUNCTIONS, 0);
        show(VXGUIBIND_ADD, r && !bound);
        show(VXGUIBIND_EDIT, bound);
        show(VXGUIBIND_REMOVE, bound);
        vxGUIRender_SetFocus(menu, &el(VXGUIBIND_INPUTS));
    } else {
        show(VXGUIBIND_ADD, 0);
        show(VXGUIBIND_EDIT, 0);
        show(VXGUIBIND_REMOVE, 0);
        const int list = r->input->axis ? VXGUIBIND_AXIS_FUNCTIONS : VXGUIBIND_KEY_FUNCTIONS;
        show(VXGUIBIND_AXIS_FUNCTIONS, list == VXGUIBIND_AXIS_FUNCTIONS);
        show(VXGUIBIND_KEY_FUNCTIONS, list == VXGUIBIND_KEY_FUNCTIONS);
        // The list opens on the function the input has now; an unbound input leaves the list's row
        // as it was.
        if (r->functionRow >= 0) el(list).value = r->functionRow;
        vxGUIRender_SetFocus(menu, &el(list));
    }
    hideSideControls();
    if (!g.choosing && bound && r->input->axis) {
        // From here on commit knows which binding the side controls belong to. They are shown for
        // bound axes only, outside choosing.
        g.shownInput = (int)(r - g.rows);
        el(VXGUIBIND_REVERSE).value = !(r->binding->flags & BINDING_REVERSED);
        show(VXGUIBIND_REVERSE, 1);
        el(VXGUIBIND_RAW).value = (r->binding->flags & BINDING_RELATIVE) != 0;
        show(VXGUIBIND_RAW, (r->functionFlags & CONTROLFUNC_RELATIVE) != 0);
        showSensitivity(*r);
    }
    // Runs before the redraw, so whatever the tab changes here is drawn with it.
    if (g.tab->afterUpdate) g.tab->afterUpdate();
    vxGUIRender_Redraw(menu);
}

namespace {

// Needed after any change of bindings, since the rows hold pointers to the old records. Values
// still waiting in the side controls are dropped, so callers commit beforehand.
void rebuild() {
    g.shownInput = -1;
    fillLists();
}

void cannotBind() {
    vxGUIDialog_Message(vxStrings_Get("ERROR"), vxStrings_Get("ERR_CANNOT_BIND_CONTROL"));
}

// Binds the selected input to the chosen row of the shown function list.
void bindChosen() {
    tInputRow* r = selectedInput();
    if (!r) return;
    const int list = r->input->axis ? VXGUIBIND_AXIS_FUNCTIONS : VXGUIBIND_KEY_FUNCTIONS;
    tGUIListItem* chosen = vxGUIRender_GetSelected(&el(list));
    if (!chosen) return;
    const uint32_t value = (uint32_t)chosen->value;
    const int function = (int)(value & ~kReversedRow);
    if (r->input->axis) {
        uint32_t reversed = 0;
        float scale = 1.0f;
        const uint32_t wasFlags = r->function >= 0 ? r->functionFlags : 0;
        if (r->binding) {
            // Read before the binding is removed, as the record may not be used afterwards.
            reversed = r->binding->flags & BINDING_REVERSED;
            scale = r->binding->scale;
            veskControl_RemoveBinding(r->function, r->bindingNumber);
        }
        tControlBinding* b = veskControl_BindAxis(function, (int)r->input->input, reversed);
        if (b) {
            b->flags |= BINDING_REVERSED;
            b->flags &= ~(uint32_t)BINDING_RELATIVE;
            // A mouse axis leaving a relative function stays relative.
            if (!g.tab->joystick && (wasFlags & CONTROLFUNC_RELATIVE)) b->flags |= BINDING_RELATIVE;
            // The sensitivity belongs to the player's axis and carries over to the new function.
            b->scale = scale;
        }
        // Rebuilt even when binding failed, because the old binding has been removed by then; the
        // message comes after the lists are right again.
        rebuild();
        if (!b) cannotBind();
        return;
    }
    if (r->binding) veskControl_RemoveBinding(r->function, r->bindingNumber);
    tControlBinding* b = veskControl_BindKey(
        function, (int)r->input->input, value & kReversedRow ? (uint32_t)BINDING_REVERSED : 0u);
    rebuild();
    if (!b) cannotBind();
}

} // namespace

int vxGUIBind_ClickInputList(tGUIElement* e, tGUIMenu* menu, int, int, int doubleClick) {
    if (busy()) return 0;
    vxGUIRender_PlaySound(menu->clickSound);
    if (e->state.escape) return -1;
    // The selection has already moved, but commit goes by g.shownInput and so still writes to the
    // input whose controls were on show.
    commit();
    g.choosing = doubleClick ? 1 : 0;
    vxGUIBind_Update();
    return 0;
}

int vxGUIBind_ClickFunctionList(tGUIElement* e, tGUIMenu* menu, int, int, int doubleClick) {
    if (busy()) return 0;
    vxGUIRender_PlaySound(menu->clickSound);
    if (e->state.escape) {
        leaveChoosing();
    } else if (doubleClick) {
        bindChosen();
        leaveChoosing();
    } else {
        // A single click must not reach Update, which would set the list back to the row of the
        // bound function and undo the selection.
        return 0;
    }
    vxGUIBind_Update();
    return 0;
}

int vxGUIBind_ClickAdd(tGUIElement*, tGUIMenu* menu, int, int, int) {
    if (busy()) return 0;
    vxGUIRender_PlaySound(menu->clickSound);
    commit();
    g.choosing = 1;
    vxGUIBind_Update();
    return 0;
}

int vxGUIBind_ClickRemove(tGUIElement*, tGUIMenu* menu, int, int, int) {
    if (busy()) return 0;
    vxGUIRender_PlaySound(menu->clickSound);
    // Done before the removal; afterwards it would write into a removed record.
    commit();
    tInputRow* r = selectedInput();
    if (r && r->binding) veskControl_RemoveBinding(r->function, r->bindingNumber);
    rebuild();
    vxGUIBind_Update();
    return 0;
}

int vxGUIBind_ClickBox(tGUIElement* e, tGUIMenu* menu, int, int, int) {
    if (busy()) return 0;
    vxGUIRender_PlaySound(menu->clickSound);
    // Only the box changes here; the binding's flag follows at the next commit.
    e->value = !e->value;
    vxGUIRender_DrawElement(e, menu, 1);
    return 0;
}

int vxGUIBind_ClickRaw(tGUIElement* e, tGUIMenu* menu, int x, int y, int doubleClick) {
    vxGUIBind_ClickBox(e, menu, x, y, doubleClick);
    // The joystick's sensitivity control follows the box at once.
    tInputRow* r = selectedInput();
    if (r && r->binding && g.shownInput >= 0) {
        // Swaps slider and entry without refilling them. commit then takes the value from
        // whichever is visible.
        const bool typed = entryMode(*r);
        show(VXGUIBIND_SLIDER, !typed);
        show(VXGUIBIND_ENTRY, typed);
        show(VXGUIBIND_SENSITIVITY_TEXT, typed);
        vxGUIRender_Redraw(menu);
    }
    return 0;
}

int vxGUIBind_ClickOkCancel(tGUIElement* e, tGUIMenu* menu, int, int, int) {
    if (busy()) return 0;
    vxGUIRender_PlaySound(menu->clickSound);
    // The two buttons serve both levels: with no function list up, their id ends the menu; during
    // choosing they only end the choice, and OK (id 1) binds the chosen row first.
    if (!g.choosing) return e->id;
    commit();
    if (e->id == 1) bindChosen();
    leaveChoosing();
    vxGUIBind_Update();
    return 0;
}

int vxGUIBind_ClickRestoreDefaults(tGUIElement*, tGUIMenu* menu, int, int, int) {
    if (busy()) return 0;
    vxGUIRender_PlaySound(menu->clickSound);
    // Committed before the question, so the player's edits survive a no.
    commit();
    if (vxGUIDialog_YesNo(vxStrings_Get("GUI_RESTORE_DEFAULTS"),
                          vxStrings_Get("GUI_RESTORE_DEFAULTS_Q")))
        g.tab->resetDefaults();
    rebuild();
    vxGUIBind_Update();
    return 0;
}

void vxGUIBind_Open(tBindTab* tab) {
    // Must be set first, since el() and the calls below go through g.tab.
    g.tab = tab;
    g.choosing = 0;
    g.hidden = 0;
    g.shownInput = -1;
    g.entry[0] = 0;
    el(VXGUIBIND_ENTRY).buffer = g.entry;
    el(VXGUIBIND_ENTRY).value = kEntrySize;
    // Taken before anything can be edited, so that Cancel brings back the state from before the
    // tab.
    g.before = vxGUIControlSaveLoad_CopyBindings();
    vxGUIRender_NewStrList(&g.inputList, 64, 1);
    vxGUIRender_NewStrList(&g.axisFunctions, 64, 1);
    vxGUIRender_NewStrList(&g.keyFunctions, 64, 1);
    for (int p : {VXGUIBIND_INPUTS, VXGUIBIND_AXIS_FUNCTIONS, VXGUIBIND_KEY_FUNCTIONS})
        el(p).value = 0;
    fillLists();
    vxGUISetup_PrepareTab(tab->menu, tab->tab, 1, &el(VXGUIBIND_OK), &el(VXGUIBIND_CANCEL));
    vxGUIRender_SetHotKey(&el(VXGUIBIND_ADD), VK_INSERT);
    vxGUIRender_SetHotKey(&el(VXGUIBIND_REMOVE), VK_DELETE);
}

int vxGUIBind_Close(int result) {
    // Brings in the last edits before the profile is written; on any result but 1 the restore
    // below undoes them.
    commit();
    if (result == 1) {
        vxGUIControlSaveLoad_FreeBindings(g.before);
        vxGUISetup_WriteProfile();
    } else {
        vxGUIControlSaveLoad_RestoreBindings(g.before);
    }
    g.before = nullptr;
    // The elements are static and outlive the lists, so they are detached before the lists are
    // freed.
    for (int p : {VXGUIBIND_INPUTS, VXGUIBIND_AXIS_FUNCTIONS, VXGUIBIND_KEY_FUNCTIONS})
        el(p).list = nullptr;
    vxGUIRender_FreeStrList(&g.inputList);
    vxGUIRender_FreeStrList(&g.axisFunctions);
    vxGUIRender_FreeStrList(&g.keyFunctions);
    return result == 1 ? 1 : -1;
}

// ---- The mouse tab ----

namespace {

constexpr tBindInput kMouseInputs[] = {
    {STDINPUT_AXIS_MOUSE_X, 1, "AXIS_MOUSE_X", 0},
    {STDINPUT_AXIS_MOUSE_Y, 1, "AXIS_MOUSE_Y", 0},
    {STDINPUT_AXIS_MOUSE_Z, 1, "AXIS_MOUSE_Z", 0},
    {STDINPUT_KEY_MOUSE_BUTTON1, 0, "KEY_MOUSE_B1", 0},
    {STDINPUT_KEY_MOUSE_BUTTON1 + 1, 0, "KEY_MOUSE_B2", 0},
    {STDINPUT_KEY_MOUSE_BUTTON1 + 2, 0, "KEY_MOUSE_B3", 0},
    {STDINPUT_KEY_MOUSE_BUTTON1 + 3, 0, "KEY_MOUSE_B4", 0},
};

int mouseInputExists(const tBindInput& input) {
    // Buttons are listed whether or not the mouse has them; an axis is listed only while the input
    // state marks it present.
    return !input.axis || (stdInput_state.axes[input.input].flags & STDINPUT_AXIS_PRESENT);
}

} // namespace

auto g_elements =
    vxGUISetup_Screen<VXGUISETUP_CONTROLS_HEADER>(vxGUIBind_CommonElements(190, 335, 365));
tGUIMenu g_menu = {.elements = g_elements.data(), .tabStops = kTabStops};

tBindTab g_mouse = {
    .menu = &g_menu,
    .elements = g_elements.data(),
    .tab = VXGUISETUP_MOUSE,
    .joystick = 0,
    .inputs = kMouseInputs,
    .numInputs = (int)std::size(kMouseInputs),
    .exists = mouseInputExists,
    .resetDefaults = veskControl_ResetMouseBindings,
    .afterUpdate = nullptr,
    .busy = nullptr,
};

int vxGUIMouse_Show() {
    vxGUIBind_Open(&g_mouse);
    // Open fills the lists but does not settle which controls are visible, so Update has to run
    // before the menu does.
    vxGUIBind_Update();
    return vxGUIBind_Close(vxGUISetup_RunMenu(&g_menu));
}

int vxGUIMouse_Startup() {
    vxGUISetup_InitMenu(&g_menu);
    return 1;
}

void vxGUIMouse_Shutdown() {}

tGUIMenu* vxGUIMouse_GetMenu() {
    return &g_menu;
}
