/*
 * Turns raw keyboard, mouse and joystick inputs into the values of numbered game functions. Each
 * function has a flag word, which says whether it may be bound, and a short list of bindings;
 * defaults, the saved section and callers fill those lists through the same two bind calls.
 * Readers then sum or combine a function's bindings on request, while the tick decides on the idle
 * camera and runs the registered handlers between a device read and its end. Startup must come
 * first, as it sets the flags that binding depends on, and it binds nothing itself. The tick does
 * nothing until the controls are opened.
 */
#include "Gameplay/veskControl.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Engine/veskCamera.h"
#include "Engine/veskMain.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdConffile.h"
#include "Platform/stdInput.h"

tControlState veskControl_state;
// The bindings of each function, packed from index 0 to count - 1. Entries past count are stale
// and must not be read.
tControlFunc veskControl_aFuncs[CONTROL_NUM_FUNCTIONS];
// Checked by hasRoom before each bind, so a function's flags must be set before its bindings are
// made or loaded.
uint32_t veskControl_aFuncFlags[CONTROL_NUM_FUNCTIONS];

// Indexed by function number, so the order must follow the CONTROL_ constants.
// veskControl_EnumBindings passes these names to its callback. The one entry past the last
// function is an end name, not a function.
const char* const veskControl_aFuncNames[CONTROL_NUM_FUNCTIONS + 1] = {
    "FORWARD",    "TURN",       "SLIDE",        "SLIDETOGGLE", "JUMP",       "DUCK",
    "FAST",       "SLOW",       "PITCH",        "CENTER",      "FIRE1",      "FIRE2",
    "ACTIVATE",   "SELECT1",    "SELECT2",      "SELECT3",     "SELECT4",    "SELECT5",
    "SELECT6",    "SELECT7",    "SELECT8",      "SELECT9",     "SELECT0",    "GAMESAVE",
    "DEBUG",      "NEXTINV",    "PREVINV",      "USEINV",      "NEXTWEAPON", "PREVWEAPON",
    "NEXTSKILL",  "PREVSKILL",  "USESKILL",     "MAP",         "INCREASE",   "DECREASE",
    "MLOOK",      "CAMERAMODE", "TALK",         "GAMMA",       "SCREENSHOT", "TALLY",
    "ACTIVATE0",  "ACTIVATE1",  "ACTIVATE2",    "ACTIVATE3",   "ACTIVATE4",  "ACTIVATE5",
    "ACTIVATE6",  "ACTIVATE7",  "ACTIVATE8",    "ACTIVATE9",   "ACTIVATE10", "ACTIVATE11",
    "ACTIVATE12", "ACTIVATE13", "ACTIVATE14",   "ACTIVATE15",  "ACTIVATE16", "ACTIVATE17",
    "ACTIVATE18", "ACTIVATE19", "ACTIVATE20",   "ACTIVATE21",  "ACTIVATE22", "ACTIVATE23",
    "ACTIVATE24", "ACTIVATE25", "ACTIVATE26",   "ACTIVATE27",  "ACTIVATE28", "ACTIVATE29",
    "ACTIVATE30", "ACTIVATE31", "MAXFUNCTIONS",
};

namespace {

tControlState& S = veskControl_state;

constexpr int kIdleCameraSlot = 4;
// Actor type flags and thing flags under which the idle camera never runs.
constexpr uint32_t kNoIdleTypeFlags = 0xA0800000u;
// Joystick inputs: axes 0..11, buttons and hats 256..295; the mouse: axes
// 12..14, buttons 296..299.
constexpr uint32_t kFirstJoystickKey = 256, kFirstMouseKey = 296, kFirstMouseAxis = 12;

bool validFunction(int f) {
    return f >= 0 && f < CONTROL_NUM_FUNCTIONS;
}

// Axes and keys are numbered separately, so the axis flag has to be looked at before the number:
// input 5 is a joystick axis with the flag and a keyboard key without it. This test and the next
// two split the bindings between them, so each binding belongs to exactly one device.
bool isJoystick(const tControlBinding& b) {
    return (b.flags & BINDING_AXIS) ? b.input < kFirstMouseAxis
                                    : b.input >= kFirstJoystickKey && b.input < kFirstMouseKey;
}
bool isMouse(const tControlBinding& b) {
    return (b.flags & BINDING_AXIS) ? b.input >= kFirstMouseAxis : b.input >= kFirstMouseKey;
}
bool isKeyboard(const tControlBinding& b) {
    return !(b.flags & BINDING_AXIS) && b.input < kFirstJoystickKey;
}

// A disabled joystick reads as nothing.
bool skipped(const tControlBinding& b) {
    // The bindings stay in the table and are still saved and listed; only the reading functions
    // pass over them.
    return (S.flags & CONTROL_NO_JOYSTICK) && isJoystick(b);
}

float clampUnit(float v) {
    return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
}

// The function flags of the table: axis functions, plain key functions,
// the two whose mouse binding is relative, DEBUG only for the developer
// and the hot keys not until a bin takes them.
uint32_t defaultFlags(int f) {
    switch (f) {
    case CONTROL_FORWARD:
    case CONTROL_SLIDE:
        return CONTROLFUNC_BINDABLE | CONTROLFUNC_AXES;
    case CONTROL_TURN:
    case CONTROL_PITCH:
        return CONTROLFUNC_BINDABLE | CONTROLFUNC_AXES | CONTROLFUNC_RELATIVE;
    case CONTROL_DEBUG:
        // Evaluated once, when veskControl_Startup fills the flags. A later change of the debug
        // mode leaves DEBUG as it was.
        return (veskMain_state.debugModeFlags & ENGINE_DEBUG_DEVELOPER)
                   ? (uint32_t)(CONTROLFUNC_BINDABLE | CONTROLFUNC_KEYS)
                   : 0u;
    default:
        return f >= CONTROL_ACTIVATE0 ? 0u : (uint32_t)(CONTROLFUNC_BINDABLE | CONTROLFUNC_KEYS);
    }
}

void removeAt(int f, uint32_t n) {
    tControlFunc& fn = veskControl_aFuncs[f];
    // An index past the end is ignored, which also covers an empty list, where count - 1 would
    // wrap around.
    if (n >= fn.count) return;
    // Closes the gap and keeps the order of the rest. With count 4 and n 1, the two entries 2 and
    // 3 move down; for the last entry the length is zero. Pointers handed out earlier into this
    // list may then name another binding.
    memmove(&fn.bindings[n], &fn.bindings[n + 1], (fn.count - n - 1) * sizeof(tControlBinding));
    --fn.count;
}

// Removes every binding the test picks, from every function.
template <typename Pick> void removeAll(Pick pick) {
    // Goes from the last binding to the first, because removeAt shifts the later ones down. Going
    // upwards would skip the neighbour of each one removed.
    for (int f = 0; f < CONTROL_NUM_FUNCTIONS; ++f)
        for (uint32_t n = veskControl_aFuncs[f].count; n-- > 0;)
            if (pick(veskControl_aFuncs[f].bindings[n])) removeAt(f, n);
}

bool hasRoom(int f) {
    return (veskControl_aFuncFlags[f] & CONTROLFUNC_BINDABLE) &&
           veskControl_aFuncs[f].count < CONTROL_MAX_BINDINGS;
}

tControlBinding* append(int f, uint32_t input, uint32_t flags) {
    tControlFunc& fn = veskControl_aFuncs[f];
    // Has no check of its own: the caller must have asked hasRoom first, or this writes past the
    // list.
    tControlBinding& b = fn.bindings[fn.count++];
    // A scale of 0 means "unscaled", not "silent": sumBindings multiplies only by a scale that is
    // not zero.
    b = {input, flags, 0.0f};
    return &b;
}

// ---- Defaults ----

struct DefaultKey {
    int function;
    // One byte is enough for keyboard keys, which lie below 256. Joystick and mouse inputs go
    // beyond that and need DefaultInput.
    uint8_t key;
    // The key pushes the function the negative way, so two keys can share one function: LEFT turns
    // by a positive amount, RIGHT by a negative one.
    bool reversed;
};

// The keyboard's defaults in the order they are bound.
constexpr DefaultKey kDefaultKeys[] = {
    {CONTROL_MLOOK, DIK_V, false},
    {CONTROL_TURN, DIK_LEFT, false},
    {CONTROL_TURN, DIK_RIGHT, true},
    {CONTROL_TURN, DIK_NUMPAD4, false},
    {CONTROL_TURN, DIK_NUMPAD6, true},
    {CONTROL_FORWARD, DIK_UP, false},
    {CONTROL_FORWARD, DIK_DOWN, true},
    {CONTROL_FORWARD, DIK_W, false},
    {CONTROL_FORWARD, DIK_S, true},
    {CONTROL_FORWARD, DIK_NUMPAD8, false},
    {CONTROL_FORWARD, DIK_NUMPAD2, true},
    {CONTROL_SLIDE, DIK_A, false},
    {CONTROL_SLIDE, DIK_D, true},
    {CONTROL_SLIDE, DIK_NUMPAD1, false},
    {CONTROL_SLIDE, DIK_NUMPAD3, true},
    {CONTROL_JUMP, DIK_ADD, false},
    {CONTROL_JUMP, DIK_X, false},
    {CONTROL_DUCK, DIK_C, false},
    {CONTROL_FIRE1, DIK_RCONTROL, false},
    {CONTROL_FIRE1, DIK_LCONTROL, false},
    {CONTROL_ACTIVATE, DIK_SPACE, false},
    {CONTROL_FIRE2, DIK_Z, false},
    {CONTROL_FIRE2, DIK_NUMPAD0, false},
    {CONTROL_SLIDETOGGLE, DIK_RMENU, false},
    {CONTROL_SLIDETOGGLE, DIK_LMENU, false},
    {CONTROL_SLOW, DIK_CAPITAL, false},
    {CONTROL_FAST, DIK_LSHIFT, false},
    {CONTROL_FAST, DIK_RSHIFT, false},
    {CONTROL_PITCH, DIK_PRIOR, true},
    {CONTROL_PITCH, DIK_NEXT, false},
    {CONTROL_CENTER, DIK_HOME, false},
    {CONTROL_CENTER, DIK_NUMPAD5, false},
    {CONTROL_SELECT0, DIK_0, false},
    {CONTROL_SELECT1, DIK_1, false},
    {CONTROL_SELECT1 + 1, DIK_2, false},
    {CONTROL_SELECT1 + 2, DIK_3, false},
    {CONTROL_SELECT1 + 3, DIK_4, false},
    {CONTROL_SELECT1 + 4, DIK_5, false},
    {CONTROL_SELECT1 + 5, DIK_6, false},
    {CONTROL_SELECT1 + 6, DIK_7, false},
    {CONTROL_SELECT1 + 7, DIK_8, false},
    {CONTROL_SELECT1 + 8, DIK_9, false},
    {CONTROL_GAMESAVE, DIK_F9, false},
    {CONTROL_NEXTINV, DIK_R, false},
    {CONTROL_NEXTINV, DIK_RBRACKET, false},
    {CONTROL_PREVINV, DIK_LBRACKET, false},
    {CONTROL_USEINV, DIK_RETURN, false},
    {CONTROL_PREVSKILL, DIK_SEMICOLON, false},
    {CONTROL_NEXTSKILL, DIK_APOSTROPHE, false},
    {CONTROL_PREVSKILL, DIK_Q, false},
    {CONTROL_NEXTSKILL, DIK_E, false},
    {CONTROL_USESKILL, DIK_F, false},
    {CONTROL_PREVWEAPON, DIK_PERIOD, false},
    {CONTROL_NEXTWEAPON, DIK_SLASH, false},
    {CONTROL_NEXTWEAPON, DIK_G, false},
    {CONTROL_MAP, DIK_TAB, false},
    {CONTROL_INCREASE, DIK_EQUALS, false},
    {CONTROL_DECREASE, DIK_MINUS, false},
    {CONTROL_DEBUG, DIK_BACK, false}, // bindable in developer mode only
    {CONTROL_TALK, DIK_T, false},
    {CONTROL_GAMMA, DIK_F11, false},
    {CONTROL_SCREENSHOT, DIK_F12, false},
    {CONTROL_TALLY, DIK_GRAVE, false},
};

struct DefaultInput {
    int function;
    uint32_t input;
    uint32_t flags; // BINDING_AXIS for an axis, with its other flags
    // 0 leaves the input unscaled. It is used for axes only; bindDefaults does not pass it on for
    // keys.
    float scale;
};

constexpr DefaultInput kDefaultJoystick[] = {
    {CONTROL_FORWARD, 1, BINDING_AXIS | BINDING_REVERSED, 0.0f},
    {CONTROL_TURN, 0, BINDING_AXIS | BINDING_REVERSED, 0.0f},
    {CONTROL_FIRE1, STDINPUT_KEY_JOY1_BUTTON1, 0, 0.0f},
    {CONTROL_FIRE2, STDINPUT_KEY_JOY1_BUTTON1 + 1, 0, 0.0f},
    {CONTROL_ACTIVATE, STDINPUT_KEY_JOY1_BUTTON1 + 2, 0, 0.0f},
    {CONTROL_JUMP, STDINPUT_KEY_JOY1_BUTTON1 + 3, 0, 0.0f},
    {CONTROL_PITCH, STDINPUT_KEY_JOY1_HAT_UP, BINDING_REVERSED, 0.0f},
    {CONTROL_PITCH, STDINPUT_KEY_JOY1_HAT_DOWN, 0, 0.0f},
    {CONTROL_SLIDE, STDINPUT_KEY_JOY1_HAT_LEFT, 0, 0.0f},
    {CONTROL_SLIDE, STDINPUT_KEY_JOY1_HAT_RIGHT, BINDING_REVERSED, 0.0f},
    {CONTROL_NEXTINV, STDINPUT_KEY_JOY1_BUTTON1 + 4, 0, 0.0f},
    {CONTROL_USEINV, STDINPUT_KEY_JOY1_BUTTON1 + 6, 0, 0.0f},
};

// The scales are the mouse sensitivity. A motion of 10 on the X axis is reversed to -10 and scaled
// by 0.4, so veskControl_GetAxisDelta gives -4 for TURN.
constexpr DefaultInput kDefaultMouse[] = {
    {CONTROL_TURN, STDINPUT_AXIS_MOUSE_X, BINDING_AXIS | BINDING_REVERSED | BINDING_RELATIVE, 0.4f},
    {CONTROL_PITCH, STDINPUT_AXIS_MOUSE_Y, BINDING_AXIS | BINDING_RELATIVE, 0.3f},
    {CONTROL_FIRE1, STDINPUT_KEY_MOUSE_BUTTON1, 0, 0.0f},
    {CONTROL_JUMP, STDINPUT_KEY_MOUSE_BUTTON1 + 1, 0, 0.0f},
    {CONTROL_FIRE2, STDINPUT_KEY_MOUSE_BUTTON1 + 2, 0, 0.0f},
};

void bindDefaultKeys() {
    // Refused keys are passed over without notice, as happens to the DEBUG key when that function
    // is not bindable.
    for (const DefaultKey& k : kDefaultKeys)
        veskControl_BindKey(k.function, k.key, k.reversed ? (uint32_t)BINDING_REVERSED : 0u);
}

// An axis the platform does not have is simply not bound.
template <size_t N> void bindDefaults(const DefaultInput (&table)[N]) {
    for (const DefaultInput& d : table) {
        if (!(d.flags & BINDING_AXIS)) {
            veskControl_BindKey(d.function, (int)d.input, d.flags);
            continue;
        }
        // The binding is made with scale 0 and gets its scale here, through the pointer into the
        // table.
        if (tControlBinding* b = veskControl_BindAxis(d.function, (int)d.input, d.flags))
            b->scale = d.scale;
    }
}

// ---- Reading the bindings section ----

bool readInt(const char* text, long low, long high, long* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtol reports overflow only through errno and never clears it, so a leftover value would
    // reject a good number.
    errno = 0;
    const long v = strtol(text, &end, 10);
    // Anything left after the digits makes the whole text invalid: "12" passes, "12x" does not.
    // *out is written only on success.
    if (*end || errno || v < low || v > high) return false;
    *out = v;
    return true;
}

bool readHex(const char* text, uint32_t* out) {
    // strtoul would accept a sign and wrap "-1" to a huge value, so signs are refused first. A
    // "0x" prefix is fine in base 16, and veskControl_WriteBindings uses both forms.
    if (!text || !*text || *text == '-' || *text == '+') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long v = strtoul(text, &end, 16);
    // The upper limit matters where unsigned long has 64 bits; without it the cast would quietly
    // cut off the high bits.
    if (*end || errno || v > 0xFFFFFFFFul) return false;
    *out = (uint32_t)v;
    return true;
}

bool readScale(const char* text, float* out) {
    char* end = nullptr;
    const float v = strtof(text, &end);
    // strtof also reads "inf" and "nan". Either would spoil every sum the binding takes part in,
    // so only finite numbers pass.
    if (end == text || *end || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// One "bind" line of the section: skipped when a number does not read or
// lies outside its table.
void readBindingLine(const tConffileArgList& a) {
    if (a.numArgs < 4) return;
    long function = 0, input = 0;
    uint32_t flags = 0;
    // The order of the tests matters: the function number must be in range before it indexes the
    // flags.
    if (!readInt(a.args[1].key, 0, CONTROL_NUM_FUNCTIONS - 1, &function) ||
        !(veskControl_aFuncFlags[function] & CONTROLFUNC_BINDABLE) ||
        !readHex(a.args[3].key, &flags))
        return;
    // The key flag decides which table the input number is checked against, and it wins if a line
    // carries both the key and the axis flag.
    if (flags & BINDING_KEY) {
        // A scale written after a key is not kept.
        if (!readInt(a.args[2].key, 0, CONTROL_NUM_KEYS - 1, &input)) return;
        veskControl_BindKey((int)function, (int)input, flags);
        return;
    }
    float scale = 0.0f;
    // The scale is optional, so the fifth word is touched only when it is there. One that does not
    // read drops the whole line.
    if (!readInt(a.args[2].key, 0, CONTROL_NUM_AXES - 1, &input) ||
        (a.numArgs > 4 && !readScale(a.args[4].key, &scale)))
        return;
    tControlBinding* b = veskControl_BindAxis((int)function, (int)input, flags);
    // The bind gives null when the axis is absent or the function's list is full, and the line is
    // then dropped.
    if (b && scale != 0.0f) b->scale = scale;
}

bool isInput(const tControlBinding& b) {
    return (b.flags & BINDING_KEY) != 0;
}

// The three readings of a function's bindings: as an axis (each binding's
// value and the sum held to -1..1, relative ones as a rate), raw (the
// bindings that are not relative, unheld), and the relative axes' motion
// this frame.
enum Reading { kAxis, kRaw, kDelta };

// Walks the list once; the reading chooses which bindings count and whether each is held to -1..1.
// If UP and W are both bound to FORWARD and each reads 1, the sum is 2: veskControl_GetAxis holds
// it to 1, veskControl_GetAxisRaw returns 2.
float sumBindings(int function, Reading reading) {
    if (!validFunction(function)) return 0.0f;
    const tControlFunc& fn = veskControl_aFuncs[function];
    float sum = 0.0f;
    for (uint32_t n = 0; n < fn.count; ++n) {
        const tControlBinding& b = fn.bindings[n];
        const bool relative = (b.flags & BINDING_RELATIVE) != 0;
        if (skipped(b) || (reading == kRaw && relative)) continue;
        float v;
        if (reading == kDelta) {
            // Keys have no motion to report, and axes that are not relative belong to the other
            // two readings.
            if (!relative || !(b.flags & BINDING_AXIS)) continue;
            v = (float)stdInput_GetAxisOffset((int)b.input);
        } else {
            v = (b.flags & BINDING_AXIS) ? stdInput_GetAxis((int)b.input)
                                         : stdInput_GetKeyTime((int)b.input);
            // Turns the motion of one frame into a rate per second, so the result does not depend
            // on the frame length.
            if (relative) v *= veskTime_invFrameSecs;
            if (v == 0.0f) continue;
        }
        if (b.flags & BINDING_REVERSED) v = -v;
        if (b.scale != 0.0f) v *= b.scale;
        // Held after reversing and scaling, so a large scale cannot let one binding outweigh the
        // others.
        sum += reading == kAxis ? clampUnit(v) : v;
    }
    return sum;
}

} // namespace

int veskControl_Startup() {
    // Gives 0 when already started as well, so a second call changes nothing.
    if (S.started || !stdInput_Startup()) return 0;
    // Resets the hot keys to unbindable too, so veskControl_SetHotKeyFunction has to be called
    // again after each startup.
    for (int f = 0; f < CONTROL_NUM_FUNCTIONS; ++f) veskControl_aFuncFlags[f] = defaultFlags(f);
    // Leaves every function unbound. The caller goes on to veskControl_SetDefaults or
    // veskControl_ReadBindings.
    veskControl_ClearBindings();
    S.flags = CONTROL_DEFAULT_FLAGS;
    S.open = 0;
    S.idleMs = 0;
    S.zoom = 1.0f;
    S.respawnTime = 0;
    S.started = 1;
    return 1;
}

int veskControl_Shutdown() {
    if (!S.started) return 0;
    stdInput_Shutdown();
    S.started = S.open = 0;
    return 1;
}

void veskControl_Open() {
    // On failure the controls simply stay as they were; veskControl_IsOpen tells the caller.
    if (!stdInput_Acquire()) return;
    S.idleMs = 0;
    S.open = 1;
}

int veskControl_Close() {
    // If the devices cannot be released, the controls still count as open.
    if (!S.open || !stdInput_Unacquire()) return 0;
    S.open = 0;
    return 1;
}

int veskControl_IsOpen() {
    return S.open;
}

// Replaces the flags but always adds bindable and axes, so this call cannot lock a function.
// Existing bindings are kept.
void veskControl_SetFunctionFlags(int function, uint32_t flags) {
    if (validFunction(function))
        veskControl_aFuncFlags[function] = flags | CONTROLFUNC_BINDABLE | CONTROLFUNC_AXES;
}

// Makes a hot key bindable, for keys only. It must come before veskControl_ReadBindings, which
// drops lines for functions that are not bindable.
void veskControl_SetHotKeyFunction(int function) {
    if (validFunction(function))
        veskControl_aFuncFlags[function] = CONTROLFUNC_BINDABLE | CONTROLFUNC_KEYS;
}

tControlBinding* veskControl_BindKey(int function, int input, uint32_t flags) {
    // Room is checked before the old binding is removed, so a refused call leaves the input where
    // it was.
    if (!validFunction(function) || input < 0 || input >= CONTROL_NUM_KEYS || !hasRoom(function))
        return nullptr;
    // One input drives at most one key binding.
    veskControl_RemoveInput(BINDING_KEY, input);
    // The axis and relative flags are stripped, since the readers would take the key number for an
    // axis number. Reversal and the other flags stay.
    return append(function, (uint32_t)input,
                  (flags & ~(BINDING_AXIS | BINDING_RELATIVE)) | BINDING_KEY);
}

tControlBinding* veskControl_BindAxis(int function, int axis, uint32_t flags) {
    if (!validFunction(function) || axis < 0 || axis >= CONTROL_NUM_AXES ||
        !(stdInput_state.axes[axis].flags & STDINPUT_AXIS_PRESENT) || !hasRoom(function))
        return nullptr;
    veskControl_RemoveInput(BINDING_AXIS, axis);
    if (!stdInput_EnableAxis(axis)) return nullptr;
    // The mark goes on the axis itself, not on the binding, so it holds for every read of that
    // axis.
    if (flags & BINDING_RAW) stdInput_state.axes[axis].flags |= STDINPUT_AXIS_NODEADZONE;
    return append(function, (uint32_t)axis, (flags & ~BINDING_KEY) | BINDING_AXIS);
}

void veskControl_RemoveBinding(int function, int binding) {
    if (validFunction(function) && binding >= 0) removeAt(function, (uint32_t)binding);
}

// The mask keeps the two number ranges apart: key 1 and axis 1 are different inputs. Stopping at
// the first match is enough, because both bind calls remove an input's old binding before adding a
// new one.
void veskControl_RemoveInput(uint32_t kindMask, int input) {
    for (int f = 0; f < CONTROL_NUM_FUNCTIONS; ++f) {
        const tControlFunc& fn = veskControl_aFuncs[f];
        for (uint32_t n = 0; n < fn.count; ++n)
            if ((fn.bindings[n].flags & kindMask) && fn.bindings[n].input == (uint32_t)input) {
                removeAt(f, n);
                return;
            }
    }
}

void veskControl_ClearBindings() {
    for (tControlFunc& fn : veskControl_aFuncs) fn.count = 0;
    stdInput_ResetAxes();
}

// Also restores the control flags, which the three resets by device below leave alone. The order
// keyboard, joystick, mouse fixes each binding's place in its function's list.
void veskControl_SetDefaults() {
    veskControl_ClearBindings();
    S.flags = CONTROL_DEFAULT_FLAGS;
    bindDefaultKeys();
    bindDefaults(kDefaultJoystick);
    bindDefaults(kDefaultMouse);
}

void veskControl_ResetKeyboardBindings() {
    removeAll([](const tControlBinding& b) { return isKeyboard(b); });
    bindDefaultKeys();
}

void veskControl_ResetJoystickBindings() {
    removeAll([](const tControlBinding& b) { return isJoystick(b); });
    bindDefaults(kDefaultJoystick);
}

void veskControl_ResetMouseBindings() {
    removeAll([](const tControlBinding& b) { return isMouse(b); });
    bindDefaults(kDefaultMouse);
}

void veskControl_AddHandler(tControlHandler handler) {
    // Handlers run in the order they were added. A null handler, or one more than the list holds,
    // is dropped without notice.
    if (handler && S.numHandlers < CONTROL_MAX_HANDLERS) S.handlers[S.numHandlers++] = handler;
}

void veskControl_ClearHandlers() {
    S.numHandlers = 0;
}

void veskControl_Tick(float frameSecs, uint32_t frameMs) {
    if (!S.open) return;
    // The idle camera while nobody touches the controls, never for a player
    // who cannot play.
    tCameraSlot* idle = veskCamera_GetSlot(kIdleCameraSlot);
    // No local player counts as blocked, and this is tested first, since the later tests read
    // through the pointer.
    const tThing* local = veskPlayer_GetLocalThing();
    const bool blocked = !local || (local->typeInfo.actor.typeFlags & kNoIdleTypeFlags) ||
                         (local->flags & (THINGF_REMOVE | THINGF_DEAD)) ||
                         (veskCamera_GetStateFlags() & 1u);
    if (blocked) {
        // A key pressed meanwhile (the restart after a death) is input too:
        // the time counts afresh once the player plays again.
        if (!stdInput_state.idle) S.idleMs = 0;
        // Gives the view back at once if the player becomes blocked, for example by dying, while
        // the idle camera is showing.
        if (idle && veskCamera_pCurCamera == idle) veskCamera_ReselectCycle();
    } else if (stdInput_state.idle) {
        S.idleMs += frameMs;
        // The limit must be passed, not just reached. The current camera is compared so that the
        // switch is made once and not on every tick.
        if (S.idleMs > CONTROL_IDLE_MS && idle && veskCamera_pCurCamera != idle)
            veskCamera_MakeCurrent(idle);
    } else {
        S.idleMs = 0;
        if (idle && veskCamera_pCurCamera == idle) veskCamera_ReselectCycle();
    }

    tWorld* w = veskWorld_pCurWorld;
    // With no world, player or handler the devices are not read in this tick.
    if (!w || !w->playerThing || !S.numHandlers) return;
    stdInput_ReadDevices();
    // The first handler that returns nonzero keeps the rest from running, so an earlier one takes
    // precedence. The read is ended either way.
    for (int i = 0; i < S.numHandlers; ++i)
        if (S.handlers[i](w->playerThing, frameSecs)) break;
    stdInput_EndRead();
}

void veskControl_ReadDevices() {
    stdInput_ReadDevices();
}

float veskControl_GetAxis(int function) {
    return clampUnit(sumBindings(function, kAxis));
}

float veskControl_GetAxisRaw(int function) {
    return sumBindings(function, kRaw);
}

float veskControl_GetAxisDelta(int function) {
    return sumBindings(function, kDelta);
}

// The function is down if any of its bindings is down, and the presses of all of them are added
// up: counts of 1 and 2 give 3. The count is summed apart from the key state, so a caller that
// cares about presses should not rely on the return value alone.
int veskControl_ReadKey(int function, int* presses) {
    if (presses) *presses = 0;
    if (!validFunction(function)) return 0;
    const tControlFunc& fn = veskControl_aFuncs[function];
    int down = 0;
    for (uint32_t n = 0; n < fn.count; ++n) {
        const tControlBinding& b = fn.bindings[n];
        // An axis has no key state.
        if (skipped(b) || !isInput(b)) continue;
        int32_t count = 0;
        if (stdInput_GetKeyState((int)b.input, &count)) down = 1;
        if (presses) *presses += count;
    }
    return down;
}

// Writes the control flags first, then one line per binding, then the end mark, which is the order
// veskControl_ReadBindings expects. Stops with 0 at the first failed write, which leaves a partial
// section behind.
int veskControl_WriteBindings() {
    if (!stdConffile_Printf("flags=%x\n", S.flags)) return 0;
    for (int f = 0; f < CONTROL_NUM_FUNCTIONS; ++f) {
        const tControlFunc& fn = veskControl_aFuncs[f];
        for (uint32_t n = 0; n < fn.count; ++n) {
            const tControlBinding& b = fn.bindings[n];
            if (!stdConffile_Printf("bind %d %u 0x%x", f, b.input, b.flags)) return 0;
            // A scale of 0.4 is written as 0.400000. Zero is left out, and the reader takes a
            // missing scale as zero.
            if (b.scale != 0.0f && !stdConffile_Printf(" %f", (double)b.scale)) return 0;
            if (!stdConffile_Printf("\n")) return 0;
        }
    }
    return stdConffile_Printf("end.\n") ? 1 : 0;
}

int veskControl_ReadBindings() {
    // Cleared before anything is read, so a failure returns with no bindings at all, and the
    // caller has to set defaults if it wants some.
    veskControl_ClearBindings();
    if (!stdConffile_ReadArgs()) return 0;
    // A reference to the parser's current line: each stdConffile_ReadArgs below changes what it
    // shows.
    const tConffileArgList& a = stdConffile_cur.args;
    uint32_t flags = 0;
    // The first line must be "flags" with a value of its own; a value pointer equal to the key
    // means none was given.
    if (a.numArgs < 1 || strcmp(a.args[0].key, "flags") != 0 || a.args[0].value == a.args[0].key ||
        !readHex(a.args[0].value, &flags))
        return 0;
    S.flags = flags;
    // The section ends at "end." or when no more lines can be read, and both count as success. A
    // bad binding line costs only that binding.
    while (stdConffile_ReadArgs()) {
        if (a.numArgs < 1) continue;
        if (!strcmp(a.args[0].key, "end.")) break;
        if (!strcmp(a.args[0].key, "axis")) continue;
        readBindingLine(a);
    }
    return 1;
}

// Reports each binding of the wanted devices, then the empty places a settings screen could offer,
// with binding -1 and a null pointer. A callback that returns 0 ends the whole walk, not just the
// current function.
void veskControl_EnumBindings(tControlEnumFunc callback, int keyboard, int joystick, int mouse,
                              void* user) {
    if (!callback) return;
    for (int f = 0; f < CONTROL_NUM_FUNCTIONS; ++f) {
        tControlFunc& fn = veskControl_aFuncs[f];
        const uint32_t ff = veskControl_aFuncFlags[f];
        const char* name = veskControl_aFuncNames[f];
        bool axis = false, plainKey = false, reversedKey = false;
        for (uint32_t n = 0; n < fn.count; ++n) {
            tControlBinding& b = fn.bindings[n];
            // Bindings of devices not asked for are passed over before they are noted, so they do
            // not fill a place below.
            if ((isKeyboard(b) && !keyboard) || (isMouse(b) && !mouse) ||
                (isJoystick(b) && !joystick))
                continue;
            if (b.flags & BINDING_AXIS)
                axis = true;
            else if (b.flags & BINDING_REVERSED)
                reversedKey = true;
            else
                plainKey = true;
            if (!callback(f, name, ff, (int)n, b.input, b.flags, &b, user)) return;
        }
        const bool takesAxes = (ff & CONTROLFUNC_AXES) != 0;
        // Functions that take axes can report up to three empty places: an axis, a key and a
        // reversed key. The others report at most the plain key.
        if (takesAxes && !axis && !callback(f, name, ff, -1, 0, BINDING_AXIS, nullptr, user))
            return;
        if ((!plainKey || fn.count == 0) &&
            !callback(f, name, ff, -1, 0, BINDING_KEY, nullptr, user))
            return;
        if (takesAxes && !reversedKey &&
            !callback(f, name, ff, -1, 0, BINDING_KEY | BINDING_REVERSED, nullptr, user))
            return;
    }
}

void veskControl_Nothing() {}
