#include "Platform/stdInput.h"

#include <SDL.h>

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

#include "General/stdMath.h"
#include "General/stdPlatform.h"
#include "Platform/stdKeyMap.h"

tInputState stdInput_state;

namespace {

tInputState& S = stdInput_state;

// One buffered device event: a key number, down or up, and its host time.
struct tInputEvent {
    uint16_t key;
    uint8_t down;
    uint32_t time;
};

// A device that collects events between reads, like a buffered input device:
// a fixed buffer that reports when events were lost, and the device's own
// current state, kept whether or not there was room for the event.
struct tEventDevice {
    int acquired;
    tInputEvent events[STDINPUT_EVENT_BUFFER];
    int count;
    int overflowed;
};

struct tInputPrivate {
    int sdlEvents;    // the events subsystem is up (keyboard and mouse exist)
    int sdlJoysticks; // the joystick subsystem is up
    int watching;
    SDL_Joystick* joysticks[STDINPUT_NUM_JOYSTICKS];
    tEventDevice keyboard;
    tEventDevice mouse;
    uint8_t keyboardState[256];
    uint8_t mouseButtons[4];
    int32_t mouseDx, mouseDy; // movement since the last read
    float mouseWheel;         // wheel movement since the last read, 120 a notch
};

tInputPrivate P;
// The cursor's display counter: shown while 0 or above. It outlives the
// module's start-up, as the cursor does.
int g_cursorCount = 0;
std::mutex g_eventLock; // events may be pushed from any thread

bool validKey(int key) {
    return key >= 0 && key < STDINPUT_NUM_KEYS;
}
bool validAxis(int axis) {
    return axis >= 0 && axis < STDINPUT_NUM_AXES;
}

// Signed difference of two times of the wrapping u32 clock.
int32_t timeDiff(uint32_t a, uint32_t b) {
    return (int32_t)(a - b);
}

// SDL mouse buttons 1 left, 2 middle, 3 right, 4 and 5 extra; ours are left,
// right, middle, fourth.
int mouseButtonIndex(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    default:
        return -1;
    }
}

void bufferEvent(tEventDevice& dev, int key, int down, uint32_t time) {
    if (!dev.acquired) return;
    if (dev.count == STDINPUT_EVENT_BUFFER) {
        dev.overflowed = 1;
        return;
    }
    dev.events[dev.count++] = tInputEvent{(uint16_t)key, (uint8_t)(down ? 1 : 0), time};
}

int SDLCALL eventWatch(void*, SDL_Event* event) {
    // The event was stamped by SDL's tick counter when it was made; its age
    // carries it over to the host clock.
    uint32_t now = stdPlatform_pHS->clockMs();
    uint32_t age = SDL_GetTicks() - event->common.timestamp;
    if ((int32_t)age < 0) age = 0;
    stdInput_HandleEvent(event, now - age);
    return 1;
}

// Brings a key in line with a device's full state, where its events were lost
// or are dropped.
void syncKey(int key, int pressed) {
    if (pressed && !S.keyDown[key]) {
        S.keyDown[key] = 1;
        S.keyTime[key] = 0;
        S.keyPresses[key]++;
    } else if (!pressed && S.keyDown[key]) {
        S.keyDown[key] = 0;
        if (S.keyTime[key] == 0) S.keyTime[key] = (int32_t)S.frameTime;
    }
}

// Takes a device's buffered events out under the lock.
int drainEvents(tEventDevice& dev, tInputEvent* out, int* overflowed) {
    std::lock_guard<std::mutex> lock(g_eventLock);
    int n = dev.count;
    memcpy(out, dev.events, sizeof(tInputEvent) * (size_t)n);
    dev.count = 0;
    *overflowed = dev.overflowed;
    dev.overflowed = 0;
    return n;
}

void setDeviceAcquired(tEventDevice& dev, int acquired) {
    std::lock_guard<std::mutex> lock(g_eventLock);
    dev.acquired = acquired;
    if (!acquired) dev.count = 0, dev.overflowed = 0;
}

void syncMouseButtons() {
    uint8_t buttons[4];
    {
        std::lock_guard<std::mutex> lock(g_eventLock);
        memcpy(buttons, P.mouseButtons, sizeof buttons);
    }
    for (int i = 0; i < 4; ++i) syncKey(STDINPUT_KEY_MOUSE_BUTTON1 + i, buttons[i]);
}

// Taking and releasing the mouse come in pairs, so that the cursor's counter
// stays where it was once the mouse is given back.
void acquireMouse() {
    if (P.mouse.acquired) return;
    setDeviceAcquired(P.mouse, 1);
    // Relative mode captures the pointer for unbounded motion; a video
    // driver without it still reports relative movement.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(SDL_TRUE);
    stdInput_ShowCursor(0);
}

void unacquireMouse() {
    if (!P.mouse.acquired) return;
    setDeviceAcquired(P.mouse, 0);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(SDL_FALSE);
    stdInput_ShowCursor(1);
}

void resume() {
    if (P.sdlEvents && S.mouseInUse) acquireMouse();
    if (P.sdlEvents) setDeviceAcquired(P.keyboard, 1);
    S.reading = 1;
}

void suspend() {
    if (P.sdlEvents) {
        unacquireMouse();
        setDeviceAcquired(P.keyboard, 0);
    }
    S.reading = 0;
}

// Hat bits to hundredths of degrees, clockwise from up.
uint32_t hatPosition(uint8_t hat) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return STDINPUT_HAT_CENTRED;
    }
}

void openJoysticks() {
    for (int n = 0; n < STDINPUT_NUM_JOYSTICKS; ++n) {
        S.joysticks[n].present = 0;
        S.joysticks[n].buttonCount = 0;
        S.joysticks[n].hasHat = 0;
    }
    if (!P.sdlJoysticks) return;
    int count = SDL_NumJoysticks();
    if (count > STDINPUT_NUM_JOYSTICKS) count = STDINPUT_NUM_JOYSTICKS;
    for (int n = 0; n < count; ++n) {
        SDL_Joystick* joy = SDL_JoystickOpen(n);
        if (!joy) continue;
        P.joysticks[n] = joy;
        tInputJoystick& j = S.joysticks[n];
        j.present = 1;
        int buttons = SDL_JoystickNumButtons(joy);
        j.buttonCount = buttons < 0 ? 0 : buttons > 20 ? 20 : buttons;
        int axes = SDL_JoystickNumAxes(joy);
        // X and Y always get ranges; the others when the device has them.
        for (int a = 0; a < STDINPUT_AXES_PER_JOYSTICK; ++a)
            if (a < 2 || a < axes)
                stdInput_SetAxisRange(n * STDINPUT_AXES_PER_JOYSTICK + a, -32768, 32767, 0.1f);
        j.hasHat = SDL_JoystickNumHats(joy) > 0;
    }
}

// Reads one joystick's position into the raw axes and its buttons and hat
// into the key table. 0 when the device no longer answers.
int readJoystick(int n) {
    SDL_Joystick* joy = P.joysticks[n];
    if (!joy || !SDL_JoystickGetAttached(joy)) return 0;
    const tInputJoystick& j = S.joysticks[n];
    int base = n * STDINPUT_AXES_PER_JOYSTICK;
    int axes = SDL_JoystickNumAxes(joy);
    for (int a = 0; a < STDINPUT_AXES_PER_JOYSTICK; ++a) {
        if (a >= 2 && !(j.requestFlags & (1u << a))) continue;
        S.rawAxis[base + a] = a < axes ? SDL_JoystickGetAxis(joy, a) : 0;
    }
    int keyBase = STDINPUT_KEY_JOY1_BUTTON1 + n * STDINPUT_KEYS_PER_JOYSTICK;
    int buttons = SDL_JoystickNumButtons(joy);
    for (int b = 0; b < 16; ++b) {
        int down = b < buttons && SDL_JoystickGetButton(joy, b);
        stdInput_SetKeyState(keyBase + b, down, S.readTime);
    }
    if (j.hasHat) {
        uint32_t p = hatPosition(SDL_JoystickGetHat(joy, 0));
        int centred = p == STDINPUT_HAT_CENTRED;
        // The ranges overlap, so a diagonal holds two directions.
        stdInput_SetKeyState(keyBase + 16, p >= 22500 && p <= 31500, S.readTime);
        stdInput_SetKeyState(keyBase + 17, !centred && (p >= 31500 || p <= 4500), S.readTime);
        stdInput_SetKeyState(keyBase + 18, p >= 4500 && p <= 13500, S.readTime);
        stdInput_SetKeyState(keyBase + 19, p >= 13500 && p <= 22500, S.readTime);
    }
    return 1;
}

void clearAxisEnables() {
    for (tInputAxis& a : S.axes) a.flags &= ~STDINPUT_AXIS_ENABLED;
}

} // namespace

int stdInput_KeyFromScancode(int scancode) {
    return stdKeyMap_KeyNumber(scancode);
}

void stdInput_HandleEvent(const SDL_Event* event, uint32_t time) {
    std::lock_guard<std::mutex> lock(g_eventLock);
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (event->key.repeat) break; // auto-repeat is not a press
        int key = stdInput_KeyFromScancode(event->key.keysym.scancode);
        if (!key) break;
        int down = event->type == SDL_KEYDOWN;
        P.keyboardState[key] = (uint8_t)down;
        bufferEvent(P.keyboard, key, down, time);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int i = mouseButtonIndex(event->button.button);
        if (i < 0) break;
        int down = event->type == SDL_MOUSEBUTTONDOWN;
        P.mouseButtons[i] = (uint8_t)down;
        bufferEvent(P.mouse, STDINPUT_KEY_MOUSE_BUTTON1 + i, down, time);
        break;
    }
    case SDL_MOUSEMOTION:
        if (!P.mouse.acquired) break;
        P.mouseDx += event->motion.xrel;
        P.mouseDy += event->motion.yrel;
        break;
    case SDL_MOUSEWHEEL: {
        if (!P.mouse.acquired) break;
        // Away from the user is positive, 120 a notch as wheel mice count.
        float y = event->wheel.preciseY;
        if (event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        P.mouseWheel += y * 120.0f;
        break;
    }
    default:
        break;
    }
}

int stdInput_Startup() {
    if (S.started) return 1;
    memset(&S, 0, sizeof S);
    memset(&P, 0, sizeof P);

    P.sdlEvents = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    if (P.sdlEvents) {
        SDL_AddEventWatch(eventWatch, nullptr);
        P.watching = 1;
    }

    // No joystick subsystem (no device access, a minimal SDL) is the same as
    // no joystick.
    P.sdlJoysticks = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    openJoysticks();

    if (P.sdlEvents) {
        stdInput_SetAxisRange(STDINPUT_AXIS_MOUSE_X, -250, 250, 0.0f);
        stdInput_SetAxisRange(STDINPUT_AXIS_MOUSE_Y, -200, 200, 0.0f);
        stdInput_SetAxisRange(STDINPUT_AXIS_MOUSE_Z, -20, 20, 0.0f);
    }

    for (tInputJoystick& j : S.joysticks) j.requestFlags = STDINPUT_JOYREQ_DEFAULT;
    S.mouseInUse = S.joysticksInUse = 0;
    S.joystickInUse[0] = S.joystickInUse[1] = 0;
    S.idle = 0;
    clearAxisEnables();
    // The first read measures its frame from start-up.
    S.previousReadTime = S.readTime = stdPlatform_pHS->clockMs();
    S.frameTime = 1;
    S.frameFactor = 1.0f;
    S.started = 1;
    return 1;
}

void stdInput_Shutdown() {
    if (S.acquired) stdInput_Unacquire();
    S.started = 0;
    if (P.watching) SDL_DelEventWatch(eventWatch, nullptr);
    P.watching = 0;
    for (SDL_Joystick*& joy : P.joysticks) {
        if (joy) SDL_JoystickClose(joy);
        joy = nullptr;
    }
    if (P.sdlJoysticks) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    if (P.sdlEvents) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    P.sdlJoysticks = P.sdlEvents = 0;
    while (g_cursorCount < 0) stdInput_ShowCursor(1);
}

int stdInput_Acquire() {
    S.acquired = 1;
    resume();
    return 1;
}

int stdInput_Unacquire() {
    if (!S.acquired) return 0;
    suspend();
    S.acquired = 0;
    return 1;
}

void stdInput_SetActive(int active) {
    if (!S.acquired) return;
    if (active)
        resume();
    else
        suspend();
}

void stdInput_ResetKeys() {
    S.readTime = stdPlatform_pHS->clockMs();
    tInputEvent scratch[STDINPUT_EVENT_BUFFER];
    int overflowed;
    drainEvents(P.keyboard, scratch, &overflowed);
    for (int key = 0; key < 256; ++key) syncKey(key, 0);
    if (S.mouseInUse) {
        drainEvents(P.mouse, scratch, &overflowed);
        syncMouseButtons();
    }
}

void stdInput_ResetAxes() {
    S.mouseInUse = 0;
    S.joysticksInUse = 0;
    S.joystickInUse[0] = S.joystickInUse[1] = 0;
    for (tInputJoystick& j : S.joysticks) j.requestFlags = STDINPUT_JOYREQ_DEFAULT;
    clearAxisEnables();
}

int stdInput_EnableAxis(int axis) {
    if (!validAxis(axis) || !(S.axes[axis].flags & STDINPUT_AXIS_PRESENT)) return 0;
    S.axes[axis].flags |= STDINPUT_AXIS_ENABLED;
    if (axis >= STDINPUT_AXIS_MOUSE_X) {
        S.mouseInUse = 1;
    } else {
        int n = axis / STDINPUT_AXES_PER_JOYSTICK;
        S.joysticksInUse = 1;
        S.joystickInUse[n] = 1;
        S.joysticks[n].requestFlags |= 1u << (axis % STDINPUT_AXES_PER_JOYSTICK);
    }
    return 1;
}

void stdInput_SetAxisRange(int axis, int32_t minimum, int32_t maximum, float deadZoneFraction) {
    if (!validAxis(axis)) return;
    tInputAxis& a = S.axes[axis];
    a.flags |= STDINPUT_AXIS_PRESENT;
    a.minimum = minimum;
    a.maximum = maximum;
    int64_t centre = (int64_t)minimum + ((int64_t)maximum - minimum + 1) / 2;
    a.centre = (int32_t)centre;
    int64_t half = (int64_t)maximum - centre;
    a.deadZone = deadZoneFraction == 0.0f ? 0 : stdMath_TruncToInt((float)half * deadZoneFraction);
    // An empty range (a mouse sensitivity of 0) reads as 0, not as infinity.
    a.scale = half == 0 ? 0.0f : 1.0f / (float)half;
}

void stdInput_ReadDevices() {
    if (!S.reading) return;
    S.idle = S.idle == 2 ? 0 : 1;

    memset(S.keyTime, 0, sizeof S.keyTime);
    memset(S.keyPresses, 0, sizeof S.keyPresses);
    S.readTime = stdPlatform_pHS->clockMs();
    // Two reads within one millisecond count as a 1 ms frame, so the frame
    // factor stays finite.
    uint32_t frame = S.readTime - S.previousReadTime;
    S.frameTime = frame ? frame : 1;
    memset(S.rawAxis, 0, sizeof S.rawAxis);
    S.frameFactor = 1.0f / (float)S.frameTime;

    if (P.sdlEvents && !S.keysSuppressed) {
        tInputEvent events[STDINPUT_EVENT_BUFFER];
        int overflowed;
        int n = drainEvents(P.keyboard, events, &overflowed);
        for (int i = 0; i < n; ++i)
            stdInput_SetKeyState(events[i].key, events[i].down, events[i].time);
        if (overflowed) {
            uint8_t state[256];
            {
                std::lock_guard<std::mutex> lock(g_eventLock);
                memcpy(state, P.keyboardState, sizeof state);
            }
            for (int key = 0; key < 256; ++key) syncKey(key, state[key]);
        }
    }

    if (S.joysticksInUse && P.sdlJoysticks) {
        SDL_JoystickUpdate();
        for (int n = 0; n < STDINPUT_NUM_JOYSTICKS; ++n) {
            if (!S.joystickInUse[n] || !S.joysticks[n].present) continue;
            if (!readJoystick(n)) break;
        }
    }

    stdInput_ReadMouse();
    S.previousReadTime = S.readTime;
}

void stdInput_EndRead() {}

void stdInput_ReadMouse() {
    if (!S.mouseInUse || !P.sdlEvents || !P.mouse.acquired) return;
    int32_t dx, dy, dz;
    {
        std::lock_guard<std::mutex> lock(g_eventLock);
        dx = P.mouseDx, dy = P.mouseDy;
        dz = stdMath_TruncToInt(P.mouseWheel);
        P.mouseDx = P.mouseDy = 0;
        P.mouseWheel -= (float)dz; // keep the part of a notch not yet counted
    }
    S.rawAxis[STDINPUT_AXIS_MOUSE_X] = dx;
    S.rawAxis[STDINPUT_AXIS_MOUSE_Y] = dy;
    S.rawAxis[STDINPUT_AXIS_MOUSE_Z] = dz;
    if (S.frameTime < 25) {
        // Short frames see jittery counts: average with the last frame.
        S.rawAxis[STDINPUT_AXIS_MOUSE_X] = (int32_t)(((int64_t)dx + S.previousMouseX) >> 1);
        S.rawAxis[STDINPUT_AXIS_MOUSE_Y] = (int32_t)(((int64_t)dy + S.previousMouseY) >> 1);
    }
    S.previousMouseX = dx;
    S.previousMouseY = dy;

    tInputEvent events[STDINPUT_EVENT_BUFFER];
    int overflowed;
    int n = drainEvents(P.mouse, events, &overflowed);
    for (int i = 0; i < n; ++i) stdInput_SetKeyState(events[i].key, events[i].down, events[i].time);
    if (overflowed) syncMouseButtons();
}

float stdInput_GetAxis(int axis) {
    if (!validAxis(axis) || !S.reading) return 0.0f;
    const tInputAxis& a = S.axes[axis];
    if (!(a.flags & STDINPUT_AXIS_ENABLED)) return 0.0f;
    int64_t offset = (int64_t)S.rawAxis[axis] - a.centre;
    if (offset == 0) return 0.0f;
    if (!(a.flags & STDINPUT_AXIS_NODEADZONE) && a.deadZone != 0 &&
        (offset < 0 ? -offset : offset) < a.deadZone)
        return 0.0f;
    float value = a.scale * (float)offset;
    if (!(std::fabs(value) > 0.00001f)) return 0.0f;
    S.idle = 0;
    return value;
}

int32_t stdInput_GetAxisOffset(int axis) {
    if (!validAxis(axis) || !S.reading) return 0;
    const tInputAxis& a = S.axes[axis];
    if (!(a.flags & STDINPUT_AXIS_ENABLED)) return 0;
    int32_t offset = (int32_t)((int64_t)S.rawAxis[axis] - a.centre);
    if (offset) S.idle = 0;
    return offset;
}

int stdInput_IsAxisPushed(int axis) {
    return std::fabs(stdInput_GetAxis(axis)) > 0.5f;
}

float stdInput_GetKeyTime(int key) {
    if (!validKey(key) || !S.reading || S.keysSuppressed) return 0.0f;
    int32_t t = S.keyTime[key];
    int32_t frame = (int32_t)S.frameTime;
    if (t == 0) t = S.keyDown[key] ? frame : 0;
    // Events older than the frame (kept while keys were suppressed) would
    // give a negative time; the part of the frame is never below 0.
    if (t < 0) t = 0;
    if (t > frame) t = frame;
    float value = (float)t * S.frameFactor;
    if (value != 0.0f) S.idle = 0;
    return value;
}

int stdInput_GetKeyState(int key, int32_t* pressCount) {
    if (!validKey(key)) return 0;
    if (!S.reading || S.keysSuppressed) {
        if (pressCount) *pressCount = 0;
        return 0;
    }
    if (pressCount) *pressCount += S.keyPresses[key];
    // A key tapped between two reads is activity too, though it is up again.
    if (S.keyDown[key] || S.keyPresses[key]) S.idle = 0;
    return S.keyDown[key];
}

void stdInput_SetKeyState(int key, int down, uint32_t time) {
    if (!validKey(key)) return;
    if (down && !S.keyDown[key]) {
        S.keyDown[key] = 1;
        S.keyTime[key] = timeDiff(S.readTime, time);
        S.keyPresses[key]++;
    } else if (!down && S.keyDown[key]) {
        S.keyDown[key] = 0;
        int32_t t = S.keyTime[key] ? S.keyTime[key] : (int32_t)S.frameTime;
        S.keyTime[key] = t + timeDiff(time, S.readTime);
    }
}

void stdInput_SetMouseSensitivity(float x, float y) {
    S.mouseSensitivityX = x;
    S.mouseSensitivityY = y;
    if (S.axes[STDINPUT_AXIS_MOUSE_X].flags & STDINPUT_AXIS_PRESENT) {
        int32_t r = stdMath_TruncToInt(x * 250.0f);
        stdInput_SetAxisRange(STDINPUT_AXIS_MOUSE_X, -r, r, 0.0f);
    }
    if (S.axes[STDINPUT_AXIS_MOUSE_Y].flags & STDINPUT_AXIS_PRESENT) {
        int32_t r = stdMath_TruncToInt(y * 200.0f);
        stdInput_SetAxisRange(STDINPUT_AXIS_MOUSE_Y, -r, r, 0.0f);
    }
}

int stdInput_ToggleMouse() {
    if (!P.sdlEvents) return 0;
    if (S.mouseInUse) {
        unacquireMouse();
        S.mouseInUse = 0;
    } else {
        acquireMouse();
        S.mouseInUse = 1;
    }
    return S.mouseInUse;
}

int stdInput_ShowCursor(int show) {
    g_cursorCount += show ? 1 : -1;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(g_cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_cursorCount;
}

void stdInput_SetMouseActive(int active) {
    if (!P.sdlEvents) return;
    if (active)
        acquireMouse();
    else
        unacquireMouse();
}

int stdInput_FilterMessage(tWindowHandle, uint32_t message, tMsgWParam wParam, tMsgLParam,
                           int32_t*) {
    // Keep Alt or F10 from opening the system menu, and the screen saver from
    // starting, while the game runs.
    if (message == WM_SYSCOMMAND && (wParam == SC_KEYMENU || wParam == SC_SCREENSAVE)) return 1;
    return 0;
}
