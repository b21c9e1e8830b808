// Input devices: keyboard, mouse and up to two joysticks, read once a frame
// into one numbering of inputs and axes.
//
// Keys 0-255 are keyboard scan codes (the PC set-1 codes, extended keys with
// bit 7 set: the numbering control bindings are stored in), then joystick
// buttons and hat directions and the mouse buttons. For each input the read
// keeps whether it is down, how often it was pressed since the last read and
// how long it was held during the frame; each axis keeps its raw position,
// turned into a value around its centre on request.
//
// The devices come from SDL: keyboard and mouse events are collected as they
// arrive into small buffers (like a buffered input device) with time stamps
// on the host clock (clockMs); joysticks are polled at the read.
#pragma once

#include <cstdint>

#include "Platform/stdWindow.h"

union SDL_Event;

constexpr int STDINPUT_NUM_KEYS = 300;
constexpr int STDINPUT_NUM_AXES = 15;
constexpr int STDINPUT_NUM_JOYSTICKS = 2;
constexpr int STDINPUT_EVENT_BUFFER = 32; // events a device holds between reads

// Input numbers.
enum STDINPUT_KEY {
    STDINPUT_KEY_JOY1_BUTTON1 = 256, // 256-271: joystick 1 buttons 1 to 16
    STDINPUT_KEY_JOY1_HAT_LEFT = 272,
    STDINPUT_KEY_JOY1_HAT_UP = 273,
    STDINPUT_KEY_JOY1_HAT_RIGHT = 274,
    STDINPUT_KEY_JOY1_HAT_DOWN = 275,
    STDINPUT_KEY_JOY2_BUTTON1 = 276, // 276-291
    STDINPUT_KEY_JOY2_HAT_LEFT = 292,
    STDINPUT_KEY_MOUSE_BUTTON1 = 296, // 296-299: left, right, middle, fourth
    STDINPUT_KEYS_PER_JOYSTICK = 20,
};

// Axis numbers: 0-5 joystick 1 X, Y, Z, R, U, V; 6-11 joystick 2; 12-14 mouse.
enum STDINPUT_AXIS {
    STDINPUT_AXIS_JOY1_X = 0,
    STDINPUT_AXIS_JOY2_X = 6,
    STDINPUT_AXIS_MOUSE_X = 12,
    STDINPUT_AXIS_MOUSE_Y = 13,
    STDINPUT_AXIS_MOUSE_Z = 14, // the wheel
    STDINPUT_AXES_PER_JOYSTICK = 6,
};

// tInputAxis flags.
enum STDINPUT_AXIS_FLAGS : uint32_t {
    STDINPUT_AXIS_PRESENT = 0x1,
    STDINPUT_AXIS_ENABLED = 0x2,
    STDINPUT_AXIS_NODEADZONE = 0x8, // set by the control layer for raw bindings
};

// Joystick position request flags: one per axis (X 1 ... V 0x20) plus the
// three always asked for.
enum STDINPUT_JOYREQ : uint32_t {
    STDINPUT_JOYREQ_X = 0x1,
    STDINPUT_JOYREQ_Y = 0x2,
    STDINPUT_JOYREQ_Z = 0x4,
    STDINPUT_JOYREQ_R = 0x8,
    STDINPUT_JOYREQ_U = 0x10,
    STDINPUT_JOYREQ_V = 0x20,
    STDINPUT_JOYREQ_BUTTONS = 0x80,
    STDINPUT_JOYREQ_HAT = 0x200, // hat in hundredths of degrees
    STDINPUT_JOYREQ_CENTRED = 0x400,
    STDINPUT_JOYREQ_DEFAULT = 0x80 | 0x200 | 0x400,
};

// Hat value when centred (hundredths of degrees otherwise, 0 = up, clockwise).
constexpr uint32_t STDINPUT_HAT_CENTRED = 65535;

struct tInputAxis {
    uint32_t flags;
    int32_t minimum;
    int32_t maximum;
    int32_t centre;   // minimum + (maximum - minimum + 1) / 2
    int32_t deadZone; // (maximum - centre) * dead-zone fraction
    float scale;      // 1 / (maximum - centre)
};

struct tInputJoystick {
    int32_t present;
    int32_t buttonCount; // at most 20
    int32_t hasHat;
    uint32_t requestFlags; // STDINPUT_JOYREQ_*
};

// The module's one record, read directly by the game layer, the menus and the
// control layer.
struct tInputState {
    int32_t started;
    int32_t acquired;
    int32_t reading;        // devices are read and queried only while set
    int32_t keysSuppressed; // the game layer takes typed text: no key reads
    int32_t idle;           // 1 after a read until a query reports activity
    int32_t mouseInUse;
    int32_t joysticksInUse;
    int32_t joystickInUse[STDINPUT_NUM_JOYSTICKS];
    tInputJoystick joysticks[STDINPUT_NUM_JOYSTICKS];
    int32_t keyDown[STDINPUT_NUM_KEYS];
    int32_t keyPresses[STDINPUT_NUM_KEYS]; // presses since the last read
    int32_t keyTime[STDINPUT_NUM_KEYS];    // ms held within the frame (see the read)
    int32_t rawAxis[STDINPUT_NUM_AXES];
    tInputAxis axes[STDINPUT_NUM_AXES];
    float mouseSensitivityX;
    float mouseSensitivityY;
    float frameFactor; // 1 / frame time
    uint32_t readTime; // host clock ms
    uint32_t previousReadTime;
    uint32_t frameTime; // never 0
    int32_t previousMouseX;
    int32_t previousMouseY;
};

extern tInputState stdInput_state;

int stdInput_Startup();
void stdInput_Shutdown();
int stdInput_Acquire();
int stdInput_Unacquire();
void stdInput_SetActive(int active);
void stdInput_ResetKeys();
void stdInput_ResetAxes();
int stdInput_EnableAxis(int axis);
void stdInput_SetAxisRange(int axis, int32_t minimum, int32_t maximum, float deadZoneFraction);
void stdInput_ReadDevices();
void stdInput_EndRead();
float stdInput_GetAxis(int axis);
int32_t stdInput_GetAxisOffset(int axis);
int stdInput_IsAxisPushed(int axis);
float stdInput_GetKeyTime(int key);
int stdInput_GetKeyState(int key, int32_t* pressCount);
void stdInput_SetKeyState(int key, int down, uint32_t time);
void stdInput_ReadMouse();
void stdInput_SetMouseSensitivity(float x, float y);
int stdInput_ToggleMouse();
// Raises (1) or lowers (0) the cursor's display counter, which starts at 0;
// the cursor shows while the counter is 0 or above. The new counter.
int stdInput_ShowCursor(int show);
// Takes (1) or gives back (0) the mouse alone, hiding or showing the cursor:
// for a game shown in a window, whose menus want the pointer back.
void stdInput_SetMouseActive(int active);
int stdInput_FilterMessage(tWindowHandle window, uint32_t message, tMsgWParam wParam,
                           tMsgLParam lParam, int32_t* result);

// Feeds one SDL event to the devices as if it had happened at the given
// host-clock time. The module watches SDL's event queue itself (every event
// pushed reaches this with its own time stamp); tests call it to inject
// events at exact times.
void stdInput_HandleEvent(const SDL_Event* event, uint32_t time);

// 1 while key events wait in SDL's queue for the window layer: a menu
// that reads keys from the devices lets the window's key messages go
// first, so that a key it takes never also acts on the menu after it.
int stdInput_KeyMessagesWaiting();

// The key number of an SDL scancode, 0 when the key has none.
int stdInput_KeyFromScancode(int scancode);

// Keyboard key numbers: the scan codes of a PC keyboard. The names are the
// ones the bindings and the key-name string keys use.
enum DIK : uint8_t {
    DIK_ESCAPE = 0x01,
    DIK_1 = 0x02,
    DIK_2 = 0x03,
    DIK_3 = 0x04,
    DIK_4 = 0x05,
    DIK_5 = 0x06,
    DIK_6 = 0x07,
    DIK_7 = 0x08,
    DIK_8 = 0x09,
    DIK_9 = 0x0A,
    DIK_0 = 0x0B,
    DIK_MINUS = 0x0C,
    DIK_EQUALS = 0x0D,
    DIK_BACK = 0x0E,
    DIK_TAB = 0x0F,
    DIK_Q = 0x10,
    DIK_W = 0x11,
    DIK_E = 0x12,
    DIK_R = 0x13,
    DIK_T = 0x14,
    DIK_Y = 0x15,
    DIK_U = 0x16,
    DIK_I = 0x17,
    DIK_O = 0x18,
    DIK_P = 0x19,
    DIK_LBRACKET = 0x1A,
    DIK_RBRACKET = 0x1B,
    DIK_RETURN = 0x1C,
    DIK_LCONTROL = 0x1D,
    DIK_A = 0x1E,
    DIK_S = 0x1F,
    DIK_D = 0x20,
    DIK_F = 0x21,
    DIK_G = 0x22,
    DIK_H = 0x23,
    DIK_J = 0x24,
    DIK_K = 0x25,
    DIK_L = 0x26,
    DIK_SEMICOLON = 0x27,
    DIK_APOSTROPHE = 0x28,
    DIK_GRAVE = 0x29,
    DIK_LSHIFT = 0x2A,
    DIK_BACKSLASH = 0x2B,
    DIK_Z = 0x2C,
    DIK_X = 0x2D,
    DIK_C = 0x2E,
    DIK_V = 0x2F,
    DIK_B = 0x30,
    DIK_N = 0x31,
    DIK_M = 0x32,
    DIK_COMMA = 0x33,
    DIK_PERIOD = 0x34,
    DIK_SLASH = 0x35,
    DIK_RSHIFT = 0x36,
    DIK_MULTIPLY = 0x37, // keypad *
    DIK_LMENU = 0x38,    // left Alt
    DIK_SPACE = 0x39,
    DIK_CAPITAL = 0x3A,
    DIK_F1 = 0x3B,
    DIK_F2 = 0x3C,
    DIK_F3 = 0x3D,
    DIK_F4 = 0x3E,
    DIK_F5 = 0x3F,
    DIK_F6 = 0x40,
    DIK_F7 = 0x41,
    DIK_F8 = 0x42,
    DIK_F9 = 0x43,
    DIK_F10 = 0x44,
    DIK_NUMLOCK = 0x45,
    DIK_SCROLL = 0x46,
    DIK_NUMPAD7 = 0x47,
    DIK_NUMPAD8 = 0x48,
    DIK_NUMPAD9 = 0x49,
    DIK_SUBTRACT = 0x4A,
    DIK_NUMPAD4 = 0x4B,
    DIK_NUMPAD5 = 0x4C,
    DIK_NUMPAD6 = 0x4D,
    DIK_ADD = 0x4E,
    DIK_NUMPAD1 = 0x4F,
    DIK_NUMPAD2 = 0x50,
    DIK_NUMPAD3 = 0x51,
    DIK_NUMPAD0 = 0x52,
    DIK_DECIMAL = 0x53,
    DIK_OEM_102 = 0x56, // the extra key beside left Shift on 102-key keyboards
    DIK_F11 = 0x57,
    DIK_F12 = 0x58,
    DIK_F13 = 0x64,
    DIK_F14 = 0x65,
    DIK_F15 = 0x66,
    DIK_KANA = 0x70,
    DIK_ABNT_C1 = 0x73,
    DIK_CONVERT = 0x79,
    DIK_NOCONVERT = 0x7B,
    DIK_YEN = 0x7D,
    DIK_ABNT_C2 = 0x7E,
    DIK_NUMPADEQUALS = 0x8D,
    DIK_PREVTRACK = 0x90,
    DIK_KANJI = 0x94,
    DIK_NEXTTRACK = 0x99,
    DIK_NUMPADENTER = 0x9C,
    DIK_RCONTROL = 0x9D,
    DIK_MUTE = 0xA0,
    DIK_CALCULATOR = 0xA1,
    DIK_PLAYPAUSE = 0xA2,
    DIK_MEDIASTOP = 0xA4,
    DIK_VOLUMEDOWN = 0xAE,
    DIK_VOLUMEUP = 0xB0,
    DIK_WEBHOME = 0xB2,
    DIK_NUMPADCOMMA = 0xB3,
    DIK_DIVIDE = 0xB5,
    DIK_SYSRQ = 0xB7,
    DIK_RMENU = 0xB8, // right Alt
    DIK_PAUSE = 0xC5,
    DIK_HOME = 0xC7,
    DIK_UP = 0xC8,
    DIK_PRIOR = 0xC9,
    DIK_LEFT = 0xCB,
    DIK_RIGHT = 0xCD,
    DIK_END = 0xCF,
    DIK_DOWN = 0xD0,
    DIK_NEXT = 0xD1,
    DIK_INSERT = 0xD2,
    DIK_DELETE = 0xD3,
    DIK_LWIN = 0xDB,
    DIK_RWIN = 0xDC,
    DIK_APPS = 0xDD,
    DIK_POWER = 0xDE,
    DIK_SLEEP = 0xDF,
    DIK_WAKE = 0xE3,
    DIK_WEBSEARCH = 0xE5,
    DIK_WEBFAVORITES = 0xE6,
    DIK_WEBREFRESH = 0xE7,
    DIK_WEBSTOP = 0xE8,
    DIK_WEBFORWARD = 0xE9,
    DIK_WEBBACK = 0xEA,
    DIK_MYCOMPUTER = 0xEB,
    DIK_MAIL = 0xEC,
    DIK_MEDIASELECT = 0xED,
};

// The names of the inputs a player can bind: the 104 keys of a PC
// keyboard ("DIK_*"), the two joysticks' buttons and hat directions
// ("KEY_JOY1_B1".."KEY_JOY2_HDOWN") and the four mouse buttons
// ("KEY_MOUSE_B1".."KEY_MOUSE_B4"), in input order. The names are the
// string keys the menus translate.
struct tInputKeyName {
    int32_t input;
    const char* name;
};
constexpr int STDINPUT_NUM_KEY_NAMES = 148;
extern const tInputKeyName stdInput_aKeyNames[STDINPUT_NUM_KEY_NAMES];
// The name of an input, null when it has none.
const char* stdInput_GetKeyName(int input);
// The input of a name (exact case), -1 when none.
int stdInput_FindKeyName(const char* name);
