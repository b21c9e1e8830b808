/*
 * Drives the input module with made-up SDL events on a clock the tests own, and checks both the
 * answers of its query calls and the fields of its shared state. Most tests follow one cycle:
 * events are handed over with a time stamp, a read closes the frame, and the queries then tell
 * what happened within that frame. A frame runs from the previous read to the current one, so the
 * order and times of the reads decide each expected fraction. Other tests cover the scan code and
 * key name tables, the message filter and a virtual joystick.
 */
#include "Platform/stdInput.h"

#include <SDL.h>

#include <map>
#include <string>

#include "TestHost.h"

namespace {

// Host time in milliseconds, kept at namespace scope because the clock is installed as a plain
// function and can carry no state of its own.
uint32_t g_now = 0;
uint32_t fakeClock() {
    return g_now;
}

// The module's live state, not a copy: tests read results from it and also write raw axis values
// and flags into it directly.
tInputState& S = stdInput_state;

// Input with a host clock the test sets; the devices acquired for play.
class stdInputTest : public HostTest {
protected:
    // The clock is replaced and set to 1000 before the module starts, so times it takes from the
    // host during startup and acquiring already come from g_now.
    void SetUp() override {
        HostTest::SetUp();
        hs->clockMs = fakeClock;
        g_now = 1000;
        ASSERT_EQ(stdInput_Startup(), 1);
        ASSERT_EQ(stdInput_Acquire(), 1);
    }
    // Undoes SetUp in reverse: the module is shut down while the host made by the base fixture
    // still stands.
    void TearDown() override {
        stdInput_Shutdown();
        HostTest::TearDown();
    }

    // Hands the event straight to the module, past SDL's queue. The stamp is a parameter of its
    // own and leaves g_now alone, so events can be placed anywhere inside, or before, the frame
    // that the next read closes.
    static void key(SDL_Scancode sc, bool down, uint32_t at, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = sc;
        e.key.repeat = repeat;
        stdInput_HandleEvent(&e, at);
    }
    static void mouseButton(uint8_t button, bool down, uint32_t at) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        stdInput_HandleEvent(&e, at);
    }
    // Relative movement is summed over a frame, so the exact stamp does not matter here and the
    // time of the last clock change is used.
    static void mouseMove(int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        stdInput_HandleEvent(&e, g_now);
    }
    // Ends a frame at the given time. The clock has to move first, since the read takes the
    // frame's length from it.
    static void read(uint32_t at) {
        g_now = at;
        stdInput_ReadDevices();
    }
    // GetKeyState adds the presses to the counter it is given, so starting from 0 yields the
    // presses of this frame alone. Whether the key is down is dropped.
    static int presses(int k) {
        int32_t n = 0;
        stdInput_GetKeyState(k, &n);
        return n;
    }
};

// A result of 0 means no key, as for F24. Several keys that have a twin elsewhere on the board
// carry the twin's code plus 0x80: left control is 0x1D and right control 0x9D, keypad 8 is 0x48
// and the up arrow 0xC8.
TEST_F(stdInputTest, ScancodesMapToKeyboardScanCodes) {
    struct {
        SDL_Scancode sc;
        int key;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},
        {SDL_SCANCODE_W, 0x11},
        {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_Z, 0x2C},
        {SDL_SCANCODE_1, 0x02},
        {SDL_SCANCODE_0, 0x0B},
        {SDL_SCANCODE_RETURN, 0x1C},
        {SDL_SCANCODE_LCTRL, 0x1D},
        {SDL_SCANCODE_RCTRL, 0x9D},
        {SDL_SCANCODE_LALT, 0x38},
        {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_F1, 0x3B},
        {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_F11, 0x57},
        {SDL_SCANCODE_F12, 0x58},
        {SDL_SCANCODE_KP_8, 0x48},
        {SDL_SCANCODE_KP_ENTER, 0x9C},
        {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_KP_PLUS, 0x4E},
        {SDL_SCANCODE_UP, 0xC8},
        {SDL_SCANCODE_DOWN, 0xD0},
        {SDL_SCANCODE_LEFT, 0xCB},
        {SDL_SCANCODE_RIGHT, 0xCD},
        {SDL_SCANCODE_PAGEUP, 0xC9},
        {SDL_SCANCODE_PAGEDOWN, 0xD1},
        {SDL_SCANCODE_HOME, 0xC7},
        {SDL_SCANCODE_GRAVE, 0x29},
        {SDL_SCANCODE_CAPSLOCK, 0x3A},
        {SDL_SCANCODE_LGUI, 0xDB},
        {SDL_SCANCODE_PRINTSCREEN, 0xB7},
        {SDL_SCANCODE_PAUSE, 0xC5},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
        {SDL_SCANCODE_MUTE, 0xA0},
        {SDL_SCANCODE_F24, 0},
        {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    };
    for (auto& c : cases)
        EXPECT_EQ(stdInput_KeyFromScancode(c.sc), c.key) << SDL_GetScancodeName(c.sc);
    // One below the first scancode and one past the last: both must give 0 instead of reading
    // outside the table.
    EXPECT_EQ(stdInput_KeyFromScancode(-1), 0);
    EXPECT_EQ(stdInput_KeyFromScancode(SDL_NUM_SCANCODES), 0);

    // Every letter, digit and function key has a code, and no two keys share
    // one but the few that are the same key on different boards.
    for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_F12; ++sc) {
        // NONUSHASH lies inside this range but is not required to have a code; the loop below lets
        // it share the one of BACKSLASH.
        if (sc != SDL_SCANCODE_NONUSHASH) {
            EXPECT_NE(stdInput_KeyFromScancode(sc), 0) << sc;
        }
    }
    std::map<int, int> owner;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        int k = stdInput_KeyFromScancode(sc);
        if (!k) continue;
        // emplace keeps the first owner when the key is taken, so it->second is the lower
        // scancode. The allowed pairs below must therefore name the lower scancode first.
        auto [it, fresh] = owner.emplace(k, sc);
        if (fresh) continue;
        std::pair<int, int> pair{it->second, sc};
        bool alias = pair == std::pair<int, int>{SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_NONUSHASH} ||
                     pair == std::pair<int, int>{SDL_SCANCODE_MUTE, SDL_SCANCODE_AUDIOMUTE} ||
                     pair == std::pair<int, int>{SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_SYSREQ};
        EXPECT_TRUE(alias) << "key " << k << " from " << it->second << " and " << sc;
    }
}

TEST_F(stdInputTest, HeldTimesFollowTheEventStamps) {
    // Opens the frame at 1000, so the next read measures exactly 20 ms.
    read(1000);
    // Frame 1000..1020: A pressed and released inside it, B pressed and held.
    key(SDL_SCANCODE_A, true, 1005);
    key(SDL_SCANCODE_A, false, 1012);
    key(SDL_SCANCODE_B, true, 1010);
    key(SDL_SCANCODE_B, true, 1014, true); // auto-repeat is no press
    read(1020);
    EXPECT_EQ(S.frameTime, 20u);
    // Starts at 5 to show that presses are added to the caller's counter, not stored over it.
    int32_t counter = 5;
    EXPECT_EQ(stdInput_GetKeyState(DIK_A, &counter), 0);
    EXPECT_EQ(counter, 6); // the press still counts
    // Held from 1005 to 1012, which is 7 ms; divided by the frame of 20 ms this gives 0.35.
    EXPECT_EQ(S.keyTime[DIK_A], 7);
    EXPECT_FLOAT_EQ(stdInput_GetKeyTime(DIK_A), 7.0f / 20.0f);
    EXPECT_EQ(stdInput_GetKeyState(DIK_B, nullptr), 1);
    EXPECT_EQ(presses(DIK_B), 1);
    // Pressed at 1010 and still down at the read at 1020: 10 of 20 ms.
    EXPECT_FLOAT_EQ(stdInput_GetKeyTime(DIK_B), 0.5f);

    // Held across the whole next frame: time 0, the whole frame.
    read(1040);
    // A stored time of 0 has two meanings, told apart by the key's state: B is down, so it counts
    // as the whole frame, while A is up and counts as nothing.
    EXPECT_EQ(S.keyTime[DIK_B], 0);
    EXPECT_EQ(presses(DIK_B), 0);
    EXPECT_FLOAT_EQ(stdInput_GetKeyTime(DIK_B), 1.0f);
    EXPECT_FLOAT_EQ(stdInput_GetKeyTime(DIK_A), 0.0f);

    // Held from before and released 10 ms into a 20 ms frame.
    key(SDL_SCANCODE_B, false, 1050);
    read(1060);
    EXPECT_EQ(stdInput_GetKeyState(DIK_B, nullptr), 0);
    EXPECT_FLOAT_EQ(stdInput_GetKeyTime(DIK_B), 0.5f);

    // A press stamped before the frame (events kept from a long frame) counts
    // the whole frame at most.
    key(SDL_SCANCODE_C, true, 1000);
    read(1080);
    // The press lies 80 ms before the read and the frame 1060..1080 lasts 20 ms, so the plain
    // quotient would be 4; it is held to 1.
    EXPECT_FLOAT_EQ(stdInput_GetKeyTime(DIK_C), 1.0f);
}

TEST_F(stdInputTest, FrameTimeOfZeroCountsAsOneMillisecond) {
    read(1000);
    key(SDL_SCANCODE_D, true, 1000);
    // Read twice at the same clock value. The frame length is raised from 0 to 1, which keeps it
    // usable as a divisor.
    read(1000);
    EXPECT_EQ(S.frameTime, 1u);
    EXPECT_FLOAT_EQ(S.frameFactor, 1.0f);
    EXPECT_FLOAT_EQ(stdInput_GetKeyTime(DIK_D), 1.0f);
}

TEST_F(stdInputTest, BufferOverflowBringsKeysInLineWithTheKeyboard) {
    read(1000);
    // Q, fifteen press and release pairs and W make 1 + 30 + 1 = 32 events, so the buffer is
    // exactly full and the next two do not fit.
    key(SDL_SCANCODE_Q, true, 1001);
    // 30 more events fill the buffer of 32 with W's press.
    SDL_Scancode filler[] = {SDL_SCANCODE_1,  SDL_SCANCODE_2,  SDL_SCANCODE_3,  SDL_SCANCODE_4,
                             SDL_SCANCODE_5,  SDL_SCANCODE_6,  SDL_SCANCODE_7,  SDL_SCANCODE_8,
                             SDL_SCANCODE_9,  SDL_SCANCODE_0,  SDL_SCANCODE_F1, SDL_SCANCODE_F2,
                             SDL_SCANCODE_F3, SDL_SCANCODE_F4, SDL_SCANCODE_F5};
    for (SDL_Scancode sc : filler) {
        key(sc, true, 1002);
        key(sc, false, 1003);
    }
    key(SDL_SCANCODE_W, true, 1004);
    // Lost: Q's release and E's press.
    key(SDL_SCANCODE_Q, false, 1010);
    key(SDL_SCANCODE_E, true, 1012);
    read(1020);

    // Q's release never reached the buffer, yet Q reads as up: after an overflow the read compares
    // the keys with the keyboard's present state.
    EXPECT_EQ(stdInput_GetKeyState(DIK_Q, nullptr), 0);
    EXPECT_EQ(presses(DIK_Q), 1);
    EXPECT_EQ(S.keyTime[DIK_Q], 19); // from its buffered press to the read
    EXPECT_EQ(stdInput_GetKeyState(DIK_W, nullptr), 1);
    EXPECT_EQ(S.keyTime[DIK_W], 16);
    EXPECT_EQ(stdInput_GetKeyState(DIK_E, nullptr), 1);
    EXPECT_EQ(presses(DIK_E), 1);
    // E's press was lost with its stamp, so no moment is known. It still counts as one press, and
    // time 0 on a key that is down reads as the whole frame.
    EXPECT_EQ(S.keyTime[DIK_E], 0);
    EXPECT_FLOAT_EQ(stdInput_GetKeyTime(DIK_E), 1.0f);
    EXPECT_EQ(presses(DIK_F5), 1);

    // The buffer works again after the overflow.
    key(SDL_SCANCODE_E, false, 1030);
    read(1040);
    EXPECT_EQ(stdInput_GetKeyState(DIK_E, nullptr), 0);
    EXPECT_EQ(S.keyTime[DIK_E], 10);
}

TEST_F(stdInputTest, SuppressedKeysWaitInTheBuffer) {
    read(1000);
    // Suppression holds back the buffered events instead of dropping them; the press of T has to
    // survive the read at 1020.
    S.keysSuppressed = 1;
    key(SDL_SCANCODE_T, true, 1005);
    read(1020);
    int32_t counter = 9;
    EXPECT_EQ(stdInput_GetKeyState(DIK_T, &counter), 0);
    // While keys are suppressed the counter is set to 0, unlike a normal query, which adds to it.
    EXPECT_EQ(counter, 0);
    EXPECT_FLOAT_EQ(stdInput_GetKeyTime(DIK_T), 0.0f);
    S.keysSuppressed = 0;
    read(1040);
    EXPECT_EQ(stdInput_GetKeyState(DIK_T, nullptr), 1);
    EXPECT_EQ(presses(DIK_T), 1);
    // The press at 1005 is only taken in by the frame 1020..1040, so its 35 ms are cut to that
    // frame's 20.
    EXPECT_FLOAT_EQ(stdInput_GetKeyTime(DIK_T), 1.0f); // pressed before this frame
}

TEST_F(stdInputTest, NumbersOutsideTheTablesAreRefused) {
    read(1000);
    int32_t counter = 3;
    // 300 is the first number past the last named input, the fourth mouse button at 299. The
    // setter returns nothing to check; it is called to show that it copes with such numbers.
    for (int k : {-1, 300, 100000}) {
        EXPECT_EQ(stdInput_GetKeyState(k, &counter), 0);
        EXPECT_FLOAT_EQ(stdInput_GetKeyTime(k), 0.0f);
        stdInput_SetKeyState(k, 1, 1000);
    }
    // A refused key number leaves the caller's counter untouched, whereas a suppressed key sets it
    // to 0.
    EXPECT_EQ(counter, 3);
    for (int a : {-1, 15, 1000}) {
        EXPECT_EQ(stdInput_EnableAxis(a), 0);
        EXPECT_FLOAT_EQ(stdInput_GetAxis(a), 0.0f);
        EXPECT_EQ(stdInput_GetAxisOffset(a), 0);
        EXPECT_EQ(stdInput_IsAxisPushed(a), 0);
        stdInput_SetAxisRange(a, 0, 100, 0.1f);
    }
    // Joystick axes without a joystick are not present and cannot be enabled.
    if (!S.joysticks[1].present) {
        EXPECT_EQ(stdInput_EnableAxis(STDINPUT_AXIS_JOY2_X), 0);
        EXPECT_EQ(S.joysticksInUse, 0);
    }
}

TEST_F(stdInputTest, AxisRangesDeadZonesAndScale) {
    // The middle of 0..65535 is 32767.5, taken as 32768. That leaves 32767 counts above the
    // centre, and the scale is the inverse of this, so the maximum reads exactly 1. A tenth of it,
    // cut to a whole number, is the dead zone of 3276.
    stdInput_SetAxisRange(3, 0, 65535, 0.1f);
    const tInputAxis& a = S.axes[3];
    EXPECT_EQ(a.centre, 32768);
    EXPECT_EQ(a.deadZone, 3276);
    EXPECT_FLOAT_EQ(a.scale, 1.0f / 32767.0f);
    ASSERT_EQ(stdInput_EnableAxis(3), 1);
    // Enabling an axis also marks its joystick as in use and adds the axis to what is requested
    // from the device.
    EXPECT_EQ(S.joysticksInUse, 1);
    EXPECT_EQ(S.joystickInUse[0], 1);
    EXPECT_TRUE(S.joysticks[0].requestFlags & STDINPUT_JOYREQ_R);

    read(1000);
    // The low side is one count longer than the high side, so 0 reads slightly below -1. An offset
    // of 3275 is inside the dead zone, while exactly 3276 is already outside and reads at full
    // value: nothing is subtracted for the zone.
    struct {
        int32_t raw;
        float value;
    } cases[] = {{32768, 0.0f},
                 {34000, 0.0f},
                 {65535, 1.0f},
                 {0, -32768.0f / 32767.0f},
                 {32768 - 3276, -3276.0f / 32767.0f},
                 {32768 + 3275, 0.0f}};
    for (auto& c : cases) {
        // Written after the read, straight into the state, so no device is needed to reach these
        // positions.
        S.rawAxis[3] = c.raw;
        EXPECT_NEAR(stdInput_GetAxis(3), c.value, 1e-6) << c.raw;
    }
    S.rawAxis[3] = 65535;
    EXPECT_EQ(stdInput_IsAxisPushed(3), 1);
    S.rawAxis[3] = 34000;
    EXPECT_EQ(stdInput_IsAxisPushed(3), 0);
    // The offset is the plain distance from the centre, 34000 - 32768 = 1232, and ignores the dead
    // zone that makes the axis count as not pushed.
    EXPECT_EQ(stdInput_GetAxisOffset(3), 1232);
    S.axes[3].flags |= STDINPUT_AXIS_NODEADZONE;
    EXPECT_NEAR(stdInput_GetAxis(3), 1232.0f / 32767.0f, 1e-6);

    // A mouse sensitivity of 0 leaves an empty range that reads as 0.
    stdInput_SetMouseSensitivity(0.0f, 1.0f);
    EXPECT_EQ(S.axes[STDINPUT_AXIS_MOUSE_X].maximum, 0);
    // An empty range has no inverse, so the scale becomes 0 and even a raw value of 50 reads as 0.
    EXPECT_FLOAT_EQ(S.axes[STDINPUT_AXIS_MOUSE_X].scale, 0.0f);
    ASSERT_EQ(stdInput_EnableAxis(STDINPUT_AXIS_MOUSE_X), 1);
    S.rawAxis[STDINPUT_AXIS_MOUSE_X] = 50;
    EXPECT_FLOAT_EQ(stdInput_GetAxis(STDINPUT_AXIS_MOUSE_X), 0.0f);

    stdInput_ResetAxes();
    EXPECT_FALSE(S.axes[3].flags & STDINPUT_AXIS_ENABLED);
    EXPECT_EQ(S.joysticks[0].requestFlags, (uint32_t)STDINPUT_JOYREQ_DEFAULT);
    EXPECT_EQ(S.mouseInUse, 0);
    // A full deflection must read as 0 now, because the axis is no longer enabled.
    S.rawAxis[3] = 65535;
    EXPECT_FLOAT_EQ(stdInput_GetAxis(3), 0.0f);
}

TEST_F(stdInputTest, MouseMovementScalingAndSmoothing) {
    ASSERT_EQ(stdInput_EnableAxis(STDINPUT_AXIS_MOUSE_X), 1);
    ASSERT_EQ(stdInput_EnableAxis(STDINPUT_AXIS_MOUSE_Z), 1);
    EXPECT_EQ(S.mouseInUse, 1);
    ASSERT_EQ(stdInput_Acquire(), 1); // takes the mouse now that it is in use
    read(1000);

    // 25 ms frames: no smoothing; 500 counts is twice the range.
    mouseMove(10, 0);
    read(1025);
    mouseMove(30, 4);
    read(1050);
    // 30, not the average with the 10 before it: a frame of 25 ms is long enough to go unsmoothed.
    EXPECT_EQ(S.rawAxis[STDINPUT_AXIS_MOUSE_X], 30);
    EXPECT_EQ(S.rawAxis[STDINPUT_AXIS_MOUSE_Y], 4);
    mouseMove(250, 0);
    mouseMove(250, 0);
    read(1075);
    // The two movements add up to 500 counts, and the value is not limited to 1.
    EXPECT_NEAR(stdInput_GetAxis(STDINPUT_AXIS_MOUSE_X), 2.0f, 1e-6);

    // 20 ms frames: the average of this and the last movement.
    mouseMove(10, 0);
    read(1100);
    mouseMove(30, -7);
    read(1120);
    // (10 + 30) / 2 = 20.
    EXPECT_EQ(S.rawAxis[STDINPUT_AXIS_MOUSE_X], 20);
    EXPECT_EQ(S.rawAxis[STDINPUT_AXIS_MOUSE_Y], -4); // (-7 + 0) >> 1, arithmetic
    // The unaveraged movement is kept, so the next short frame would average with 30, not with 20.
    EXPECT_EQ(S.previousMouseX, 30);

    // The wheel counts 120 a notch, away from the user positive.
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    // Both wheel fields are filled in, as SDL does for a real notch, so the result does not hang
    // on which of them is used.
    e.wheel.y = -1;
    e.wheel.preciseY = -1.0f;
    stdInput_HandleEvent(&e, g_now);
    // A 30 ms frame, so the averaging of short frames plays no part.
    read(1150);
    EXPECT_EQ(S.rawAxis[STDINPUT_AXIS_MOUSE_Z], -120);
    EXPECT_FLOAT_EQ(stdInput_GetAxis(STDINPUT_AXIS_MOUSE_Z), -6.0f);
}

TEST_F(stdInputTest, TakingTheMouseAloneHidesTheCursorOnceInPairs) {
    // The counter where it stands: shown at 0 and above.
    const auto counter = [] {
        // Each call moves the counter and returns its new value, so there is no plain way to look
        // at it. It is raised, the one is taken off the result, and the second call puts it back.
        const int c = stdInput_ShowCursor(1) - 1;
        stdInput_ShowCursor(0);
        return c;
    };
    const int base = counter();
    EXPECT_EQ(stdInput_ShowCursor(0), base - 1);
    EXPECT_EQ(stdInput_ShowCursor(1), base);
    // Takes the mouse without a fresh Acquire. The cursor is hidden by one step only; a second
    // call must not lower the counter again, or a single release could not restore it.
    stdInput_SetMouseActive(1);
    EXPECT_EQ(counter(), base - 1);
    stdInput_SetMouseActive(1); // taken already
    EXPECT_EQ(counter(), base - 1);
    ASSERT_EQ(stdInput_EnableAxis(STDINPUT_AXIS_MOUSE_X), 1);
    read(1000);
    mouseMove(12, 0);
    read(1025);
    EXPECT_EQ(S.rawAxis[STDINPUT_AXIS_MOUSE_X], 12) << "the mouse is read";
    stdInput_SetMouseActive(0);
    // A repeated release must not raise the counter above where it began.
    stdInput_SetMouseActive(0);
    EXPECT_EQ(counter(), base);
    mouseMove(12, 0);
    read(1050);
    // The frames here last 25 ms, so a 0 means the movement was not collected; smoothing would
    // have mixed in the 12 from before.
    EXPECT_EQ(S.rawAxis[STDINPUT_AXIS_MOUSE_X], 0) << "given back";
}

TEST_F(stdInputTest, MouseButtonsAreKeys) {
    // Enabling any one mouse axis puts the mouse in use, and the following Acquire then takes it.
    // The buttons come with it.
    ASSERT_EQ(stdInput_EnableAxis(STDINPUT_AXIS_MOUSE_Y), 1);
    ASSERT_EQ(stdInput_Acquire(), 1);
    read(1000);
    mouseButton(SDL_BUTTON_LEFT, true, 1004);
    mouseButton(SDL_BUTTON_RIGHT, true, 1006);
    mouseButton(SDL_BUTTON_RIGHT, false, 1016);
    mouseButton(SDL_BUTTON_X1, true, 1010);
    read(1020);
    EXPECT_EQ(stdInput_GetKeyState(STDINPUT_KEY_MOUSE_BUTTON1, nullptr), 1);
    EXPECT_FLOAT_EQ(stdInput_GetKeyTime(STDINPUT_KEY_MOUSE_BUTTON1), 16.0f / 20.0f);
    // Buttons are numbered in the module's own order: the right one follows the left, although SDL
    // puts the middle one between them, and X1 is the fourth.
    EXPECT_EQ(stdInput_GetKeyState(STDINPUT_KEY_MOUSE_BUTTON1 + 1, nullptr), 0);
    EXPECT_EQ(presses(STDINPUT_KEY_MOUSE_BUTTON1 + 1), 1);
    EXPECT_FLOAT_EQ(stdInput_GetKeyTime(STDINPUT_KEY_MOUSE_BUTTON1 + 1), 0.5f);
    EXPECT_EQ(stdInput_GetKeyState(STDINPUT_KEY_MOUSE_BUTTON1 + 3, nullptr), 1);

    // Resetting the keys releases them and takes the buttons from the mouse.
    key(SDL_SCANCODE_S, true, 1025);
    read(1030);
    g_now = 1035;
    // S is still held as far as the events tell, yet it is released. The reset also moves the
    // start of the frame to 1035, so the time before it does not count in the next read.
    stdInput_ResetKeys();
    EXPECT_EQ(S.keyDown[DIK_S], 0);
    EXPECT_EQ(S.keyDown[STDINPUT_KEY_MOUSE_BUTTON1], 1); // still held on the mouse
    EXPECT_EQ(S.readTime, 1035u);
}

TEST_F(stdInputTest, ReadingFollowsAcquireAndActivity) {
    read(1000);
    EXPECT_EQ(S.idle, 1);
    key(SDL_SCANCODE_G, true, 1010);
    read(1020);
    EXPECT_EQ(stdInput_GetKeyState(DIK_G, nullptr), 1);
    EXPECT_EQ(S.idle, 0); // a key down is activity
    // A key down and up again between two reads is activity, though it
    // reads as up.
    key(SDL_SCANCODE_G, false, 1021);
    read(1022);
    // The answer is dropped; the query is made so that idle is checked after asking for a key that
    // is up.
    stdInput_GetKeyState(DIK_G, nullptr);
    EXPECT_EQ(S.idle, 1);
    key(SDL_SCANCODE_J, true, 1023);
    key(SDL_SCANCODE_J, false, 1023);
    read(1024);
    EXPECT_EQ(presses(DIK_J), 1);
    EXPECT_EQ(S.idle, 0);
    // With idle at 2, the next read leaves it at 0 although nothing happened in that frame; the
    // earlier quiet read left it at 1.
    S.idle = 2;
    read(1040);
    EXPECT_EQ(S.idle, 0);

    stdInput_SetActive(0);
    // Suspending keeps the devices acquired and only stops the reading, which is why SetActive(1)
    // is enough to resume.
    EXPECT_EQ(S.acquired, 1);
    EXPECT_EQ(S.reading, 0);
    EXPECT_EQ(stdInput_GetKeyState(DIK_G, nullptr), 0);
    key(SDL_SCANCODE_H, true, 1045); // not collected while suspended
    read(1050);
    EXPECT_EQ(S.readTime, 1040u); // no read happened
    stdInput_SetActive(1);
    read(1060);
    // The press made during the pause is not caught up on after resuming.
    EXPECT_EQ(stdInput_GetKeyState(DIK_H, nullptr), 0);

    EXPECT_EQ(stdInput_Unacquire(), 1);
    // Returns 0 when there is nothing left to give up.
    EXPECT_EQ(stdInput_Unacquire(), 0);
    stdInput_SetActive(1); // only while acquired
    EXPECT_EQ(S.reading, 0);
}

TEST_F(stdInputTest, EventsPushedToSdlAreWatched) {
    read(1000);
    // Set by hand and not through read(), because the event must be stamped at 1010 without
    // closing the frame.
    g_now = 1010;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_M;
    // The module's watch sees the event while it is being pushed, so no polling of the queue is
    // needed before the read.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    read(1020);
    // The watch does not take the event out of SDL's queue; it is removed here so that it cannot
    // reach a later test.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    EXPECT_EQ(stdInput_GetKeyState(DIK_M, nullptr), 1);
    // Stamped on the host clock when pushed (a tick of SDL's clock may pass).
    EXPECT_GE(S.keyTime[DIK_M], 10);
    EXPECT_LE(S.keyTime[DIK_M], 11);
}

TEST_F(stdInputTest, FilterSwallowsSystemMenuAndScreenSaver) {
    int32_t result = 0;
    EXPECT_EQ(stdInput_FilterMessage(nullptr, WM_SYSCOMMAND, SC_KEYMENU, 0, &result), 1);
    EXPECT_EQ(stdInput_FilterMessage(nullptr, WM_SYSCOMMAND, SC_SCREENSAVE, 0, &result), 1);
    EXPECT_EQ(stdInput_FilterMessage(nullptr, WM_SYSCOMMAND, 0xF060, 0, &result), 0);
    // The same command value under another message passes: message and command both have to match.
    EXPECT_EQ(stdInput_FilterMessage(nullptr, 0x0100, SC_KEYMENU, 0, &result), 0);
}

// A virtual joystick stands in for a device.
TEST_F(stdInputTest, JoystickButtonsHatAndAxes) {
    // The fixture has started the module already. It is stopped so that the joystick can be
    // attached first and found by the next startup.
    stdInput_Shutdown();
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) GTEST_SKIP() << "no joystick subsystem";
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 16, 1);
    // Another joystick could take the first slot or fill the second, and the checks below rely on
    // this one being alone.
    if (index < 0 || SDL_NumJoysticks() > 1) {
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        GTEST_SKIP() << "no virtual joystick alone on this machine";
    }
    // The test needs its own handle to set the virtual axes, buttons and hat.
    SDL_Joystick* joy = SDL_JoystickOpen(index);
    ASSERT_NE(joy, nullptr);
    ASSERT_EQ(stdInput_Startup(), 1);
    ASSERT_EQ(stdInput_Acquire(), 1);

    EXPECT_EQ(S.joysticks[0].present, 1);
    EXPECT_EQ(S.joysticks[0].buttonCount, 16);
    EXPECT_EQ(S.joysticks[0].hasHat, 1);
    EXPECT_EQ(S.joysticks[1].present, 0);
    for (int a = 0; a < 6; ++a) EXPECT_TRUE(S.axes[a].flags & STDINPUT_AXIS_PRESENT) << a;
    // Each joystick has six axes, so axis 6 is the first one of the absent second joystick.
    EXPECT_FALSE(S.axes[6].flags & STDINPUT_AXIS_PRESENT);
    EXPECT_EQ(S.axes[0].deadZone, 3276);
    ASSERT_EQ(stdInput_EnableAxis(1), 1);

    auto readAt = [&](uint32_t t) {
        // Values set on a virtual joystick take effect only at an update, so it has to come before
        // the read.
        SDL_JoystickUpdate();
        read(t);
    };
    SDL_JoystickSetVirtualAxis(joy, 1, 32767);
    SDL_JoystickSetVirtualAxis(joy, 2, 32767); // Z not asked for
    SDL_JoystickSetVirtualButton(joy, 3, 1);
    SDL_JoystickSetVirtualHat(joy, 0, SDL_HAT_RIGHTUP);
    readAt(1020);
    EXPECT_NEAR(stdInput_GetAxis(1), 1.0f, 1e-6);
    // Axis 2 is fully deflected but was never enabled, so its raw value stays 0.
    EXPECT_EQ(S.rawAxis[2], 0);
    EXPECT_EQ(stdInput_GetKeyState(STDINPUT_KEY_JOY1_BUTTON1 + 3, nullptr), 1);
    // A button's state is polled and has no time stamp, so a press counts for the whole frame.
    EXPECT_FLOAT_EQ(stdInput_GetKeyTime(STDINPUT_KEY_JOY1_BUTTON1 + 3), 1.0f);

    struct {
        uint8_t hat;
        int left, up, right, down;
    } hats[] = {{SDL_HAT_RIGHTUP, 0, 1, 1, 0}, {SDL_HAT_CENTERED, 0, 0, 0, 0},
                {SDL_HAT_UP, 0, 1, 0, 0},      {SDL_HAT_LEFTDOWN, 1, 0, 0, 1},
                {SDL_HAT_LEFTUP, 1, 1, 0, 0},  {SDL_HAT_RIGHTDOWN, 0, 0, 1, 1},
                {SDL_HAT_DOWN, 0, 0, 0, 1}};
    // Each step adds 20 before reading, so the first hat position is read at 1060.
    uint32_t t = 1040;
    for (auto& h : hats) {
        SDL_JoystickSetVirtualHat(joy, 0, h.hat);
        readAt(t += 20);
        EXPECT_EQ(S.keyDown[STDINPUT_KEY_JOY1_HAT_LEFT], h.left) << (int)h.hat;
        EXPECT_EQ(S.keyDown[STDINPUT_KEY_JOY1_HAT_UP], h.up) << (int)h.hat;
        EXPECT_EQ(S.keyDown[STDINPUT_KEY_JOY1_HAT_RIGHT], h.right) << (int)h.hat;
        EXPECT_EQ(S.keyDown[STDINPUT_KEY_JOY1_HAT_DOWN], h.down) << (int)h.hat;
    }

    // A released button was held until the read that saw it up.
    SDL_JoystickSetVirtualButton(joy, 3, 0);
    SDL_JoystickSetVirtualAxis(joy, 1, 1000); // inside the dead zone
    readAt(t += 20);
    EXPECT_EQ(stdInput_GetKeyState(STDINPUT_KEY_JOY1_BUTTON1 + 3, nullptr), 0);
    EXPECT_FLOAT_EQ(stdInput_GetKeyTime(STDINPUT_KEY_JOY1_BUTTON1 + 3), 1.0f);
    EXPECT_FLOAT_EQ(stdInput_GetAxis(1), 0.0f);

    // The module lets go of the joystick before the test closes and detaches it. The final
    // QuitSubSystem pairs with this test's own InitSubSystem, as SDL counts them.
    stdInput_Shutdown();
    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    ASSERT_EQ(stdInput_Startup(), 1); // for the fixture's shutdown
}

} // namespace

namespace {

// The names are in input order, each input and each name once, and every
// name finds its input again; the three families end where the menus
// expect them.
TEST(stdInputKeyNamesTest, TheTableRunsInInputOrderWithEachNameOnce) {
    std::map<std::string, int> names;
    int previous = -1;
    for (const tInputKeyName& k : stdInput_aKeyNames) {
        // Strictly rising numbers prove the order and also that no input occurs twice; duplicate
        // names are caught by emplace below.
        EXPECT_GT(k.input, previous) << k.name;
        previous = k.input;
        EXPECT_TRUE(names.emplace(k.name, k.input).second) << k.name;
        EXPECT_EQ(stdInput_FindKeyName(k.name), k.input);
        EXPECT_STREQ(stdInput_GetKeyName(k.input), k.name);
    }
    // Inputs run on without gaps from 256: sixteen buttons and four hat directions for joystick 1
    // up to 275, the same for joystick 2 up to 295, then four mouse buttons up to 299.
    const std::map<std::string, int> pinned = {
        {"DIK_ESCAPE", 0x01},  {"DIK_W", 0x11},         {"DIK_NUMPAD8", 0x48},
        {"DIK_UP", 0xC8},      {"DIK_APPS", 0xDD},      {"KEY_JOY1_B1", 256},
        {"KEY_JOY1_B16", 271}, {"KEY_JOY1_HLEFT", 272}, {"KEY_JOY1_HDOWN", 275},
        {"KEY_JOY2_B1", 276},  {"KEY_JOY2_HDOWN", 295}, {"KEY_MOUSE_B1", 296},
        {"KEY_MOUSE_B4", 299},
    };
    // A name missing from the table would be inserted here with 0, which equals none of the pinned
    // numbers and so fails the check.
    for (const auto& [name, input] : pinned) EXPECT_EQ(names[name], input) << name;
    // Inputs without a name: a key the keyboard lacks, past the table.
    for (int input : {0, 0x54, 0xED, 300, -1}) EXPECT_EQ(stdInput_GetKeyName(input), nullptr);
    // The search minds upper and lower case. Not found is -1, since it returns input numbers,
    // which start at 0.
    EXPECT_EQ(stdInput_FindKeyName("DIK_w"), -1);
    EXPECT_EQ(stdInput_FindKeyName(nullptr), -1);
}

} // namespace
