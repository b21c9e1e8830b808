// The controls: the platform's raw input (keys, buttons, hats, joystick and
// mouse axes, in the input layer's numbering) turned into 74 numbered
// control functions, each with up to 8 bindings. Game code asks for a
// function's value as an axis, a raw sum, a per-frame delta or a key state
// with its presses. Once per engine tick the devices are read and the
// registered control handlers run with the player thing. Also the control
// flags word, the bindings section that profiles and control-set files
// embed, the default bindings and the idle camera.
//
// The first handler, the local player's movement and actions from the
// controls, lives here too (veskControlPlayer.cpp).
#pragma once

#include <cstdint>

struct tThing;

enum CONTROL_FUNCTION {
    CONTROL_FORWARD = 0,
    CONTROL_TURN = 1,
    CONTROL_SLIDE = 2,
    CONTROL_SLIDETOGGLE = 3,
    CONTROL_JUMP = 4,
    CONTROL_DUCK = 5,
    CONTROL_FAST = 6,
    CONTROL_SLOW = 7,
    CONTROL_PITCH = 8,
    CONTROL_CENTER = 9,
    CONTROL_FIRE1 = 10,
    CONTROL_FIRE2 = 11,
    CONTROL_ACTIVATE = 12,
    CONTROL_SELECT1 = 13, // to SELECT9 = 21
    CONTROL_SELECT0 = 22,
    CONTROL_GAMESAVE = 23,
    CONTROL_DEBUG = 24,
    CONTROL_NEXTINV = 25,
    CONTROL_PREVINV = 26,
    CONTROL_USEINV = 27,
    CONTROL_NEXTWEAPON = 28,
    CONTROL_PREVWEAPON = 29,
    CONTROL_NEXTSKILL = 30,
    CONTROL_PREVSKILL = 31,
    CONTROL_USESKILL = 32,
    CONTROL_MAP = 33,
    CONTROL_INCREASE = 34,
    CONTROL_DECREASE = 35,
    CONTROL_MLOOK = 36,
    CONTROL_CAMERAMODE = 37,
    CONTROL_TALK = 38,
    CONTROL_GAMMA = 39,
    CONTROL_SCREENSHOT = 40,
    CONTROL_TALLY = 41,
    CONTROL_ACTIVATE0 = 42, // to ACTIVATE31 = 73
    CONTROL_ACTIVATE1 = 43,
    CONTROL_NUM_FUNCTIONS = 74,
};

// Function flags.
enum : uint32_t {
    CONTROLFUNC_BINDABLE = 0x1,
    CONTROLFUNC_AXES = 0x2,     // takes axes; its keys drive the axis either way
    CONTROLFUNC_KEYS = 0x4,     // a plain key function
    CONTROLFUNC_RELATIVE = 0x8, // its mouse binding is relative
};

// Binding flags.
enum : uint32_t {
    BINDING_AXIS = 0x1,
    BINDING_KEY = 0x2, // a key or button
    BINDING_REVERSED = 0x4,
    BINDING_RELATIVE = 0x8, // the axis's motion this frame
    BINDING_RAW = 0x10,     // no dead zone
};

// The control flags word.
enum : uint32_t {
    CONTROL_ALWAYS_RUN = 0x2,
    CONTROL_FREE_LOOK = 0x4,
    CONTROL_VIEW_CENTRING = 0x10,
    CONTROL_NO_JOYSTICK = 0x20,
    CONTROL_NO_WINDOWS_KEYS = 0x40,
    CONTROL_DEFAULT_FLAGS = 0x24,
};

constexpr int CONTROL_MAX_BINDINGS = 8;
constexpr int CONTROL_MAX_HANDLERS = 8;
constexpr int CONTROL_NUM_KEYS = 300;
constexpr int CONTROL_NUM_AXES = 15;
// Without input for this long the idle camera takes over.
constexpr uint32_t CONTROL_IDLE_MS = 30000;

struct tControlBinding {
    uint32_t input; // key or button 0..299, or axis 0..14
    uint32_t flags; // BINDING_*; other bits are kept as given
    float scale;    // 0: none
};

struct tControlFunc {
    uint32_t count;
    tControlBinding bindings[CONTROL_MAX_BINDINGS];
};

// A control handler: the player thing and the frame's seconds; non-zero
// stops the rest of the list for this frame.
typedef int (*tControlHandler)(tThing* player, float frameSecs);

// What the layer keeps between frames.
struct tControlState {
    int32_t started;
    int32_t open;
    uint32_t flags; // the control flags word
    uint32_t idleMs;
    float zoom;           // the current camera's field of view / 90, from the movement
    uint32_t respawnTime; // host clock ms from which the dead local player may respawn; 0 none
    tControlHandler handlers[CONTROL_MAX_HANDLERS];
    int32_t numHandlers;
};
extern tControlState veskControl_state;
extern tControlFunc veskControl_aFuncs[CONTROL_NUM_FUNCTIONS];
extern uint32_t veskControl_aFuncFlags[CONTROL_NUM_FUNCTIONS];
// The functions' names, with "MAXFUNCTIONS" after the last.
extern const char* const veskControl_aFuncNames[CONTROL_NUM_FUNCTIONS + 1];

int veskControl_Startup();
int veskControl_Shutdown();
void veskControl_Open();
int veskControl_Close();
int veskControl_IsOpen();
void veskControl_SetFunctionFlags(int function, uint32_t flags);
void veskControl_SetHotKeyFunction(int function);

// Binding: none when refused (not bindable, full, no such input).
tControlBinding* veskControl_BindKey(int function, int input, uint32_t flags);
tControlBinding* veskControl_BindAxis(int function, int axis, uint32_t flags);
void veskControl_RemoveBinding(int function, int binding);
void veskControl_RemoveInput(uint32_t kindMask, int input);
void veskControl_ClearBindings();
void veskControl_SetDefaults();
void veskControl_ResetKeyboardBindings();
void veskControl_ResetJoystickBindings();
void veskControl_ResetMouseBindings();

// Appends a handler; beyond 8 it is ignored.
void veskControl_AddHandler(tControlHandler handler);
void veskControl_ClearHandlers();
// Per engine tick: the idle camera, then the devices read and the handlers
// run.
void veskControl_Tick(float frameSecs, uint32_t frameMs);
void veskControl_ReadDevices();

// A function's value: an axis in -1..1; the raw sum of its bindings that
// are not relative; the sum of its relative bindings' motion this frame;
// and whether any binding is down, with the presses since the last read.
float veskControl_GetAxis(int function);
float veskControl_GetAxisRaw(int function);
float veskControl_GetAxisDelta(int function);
int veskControl_ReadKey(int function, int* presses);

// The bindings section through the text-file writer and reader: 1 or 0. A
// failed read leaves no bindings at all.
int veskControl_WriteBindings();
int veskControl_ReadBindings();

// Lists bindings for the binding screens, with placeholder rows (binding
// number -1, input 0, no binding) where a function lacks an axis, a plain
// key or a reversed key. The callback returns 0 to stop.
typedef int (*tControlEnumFunc)(int function, const char* name, uint32_t functionFlags, int binding,
                                uint32_t input, uint32_t bindingFlags, tControlBinding* record,
                                void* user);
void veskControl_EnumBindings(tControlEnumFunc callback, int keyboard, int joystick, int mouse,
                              void* user);
void veskControl_Nothing();

// ---- The local player from the controls ----

// The first control handler: 1 only in the developer camera.
int veskControl_PlayerActions(tThing* thing, float frameSecs);
void veskControl_TurnPlayer(tThing* thing, float frameSecs);
void veskControl_MovePlayer(tThing* thing);
void veskControl_MovePlayerFree(tThing* thing);
// Forgets the remembered intents and the developer camera.
void veskControl_ResetPlayerActions();
