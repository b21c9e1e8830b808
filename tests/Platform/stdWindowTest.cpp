/*
 * Tests the window layer in three stages: translating SDL events into window messages, passing
 * messages through the handler table, and running the whole main loop on game hooks. In the loop
 * tests the hooks forward to the Game object of the current fixture, whose tick bodies post
 * messages and events, while a recording handler logs each message it is offered with the tick
 * count at that moment. The log and the tick counts together show what ran before what. Handlers,
 * dialogs and hooks live in process-wide state, so set-up, clean-up and their order matter.
 * Separate processes are forked for the single-instance lock.
 */
#include "Platform/stdWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Platform/stdApp.h"
#include "TestHost.h"

namespace {

// ---------------------------------------------------------------------------
// Event translation, as a table run in order through one state (the held
// buttons, modifiers and the last key press carry from row to row).

struct Expect {
    uint32_t message;
    tMsgWParam wParam;
    // For key messages this follows the Win32 layout: repeat count in the low 16 bits, scan code
    // in bits 16 to 23, then bit 24 for an extended key, 29 for Alt held, 30 for previously down
    // and 31 for release. A repeated right arrow is thus 0x414D0001: bits 30 and 24, scan code
    // 0x4D, count 1.
    tMsgLParam lParam;
};

SDL_Event keyEvent(uint32_t type, SDL_Scancode code, SDL_Keycode sym, uint16_t mod,
                   int repeat = 0) {
    SDL_Event e{};
    e.type = type;
    // SDL carries press and release twice, in the type and in the state; both are kept in
    // agreement.
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = (Uint8)repeat;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    // The modifier state is given by the caller and not worked out from the key, so a row for
    // Shift itself must pass the Shift flag too.
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event textEvent(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // SDL's text field has a fixed size; longer text would be cut off here, still terminated.
    snprintf(e.text.text, sizeof e.text.text, "%s", text);
    return e;
}

// state is the mask of buttons held during the move, as SDL reports it.
SDL_Event motionEvent(int x, int y, uint32_t state) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = state;
    return e;
}

SDL_Event buttonEvent(uint32_t type, uint8_t button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Carries no pointer position, so the message has to use the one remembered from the last mouse
// event.
SDL_Event wheelEvent(int y, bool flipped) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

// The two data values are the width and height for a size change and stay 0 for events that have
// none.
SDL_Event windowEvent(uint8_t event, int d1 = 0, int d2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.data1 = d1;
    e.window.data2 = d2;
    return e;
}

SDL_Event plainEvent(uint32_t type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

tMsgLParam xy(int x, int y) {
    return stdWindowMsg_MakeLParam(x, y);
}

tMsgLParam cursorAt(uint32_t message) {
    // WM_SETCURSOR packs the hit-test code in the low word and the mouse message that caused it in
    // the high word.
    return stdWindowMsg_MakeLParam(HTCLIENT, (int)message);
}

// Not a real window: it is only a recognisable value to compare with and must not be dereferenced.
SDL_Window* const kFakeWindow = reinterpret_cast<SDL_Window*>(uintptr_t{0x5150});

struct Row {
    const char* what;
    SDL_Event event;
    std::vector<Expect> expect;
};

// The order of the rows is part of the test. The text "a" expects 0x001E0001 because the A key
// came just before it, and the later text expects 0x011D0001 from right Ctrl, as F20 in between
// sends nothing. Held buttons build up in the same way: the move brings in the left button, the
// next rows add the right one, drop the left, then add the middle and the first extra button.
// Moving or inserting a row changes what the rows after it must expect.
TEST(stdWindowTranslateTest, EventsBecomeMessagesWithTheirParameterPacking) {
    // WM_SETCURSOR carries the window in its wParam. It comes before each move or button message,
    // but not before the wheel.
    const tMsgWParam win = (tMsgWParam)kFakeWindow;
    // Escape, Tab, Backspace and Return get their WM_CHAR with the key press, while a letter's
    // arrives by its own text event; sending it for both would double typed letters. In the mixed
    // text, 0xFF is no valid UTF-8 and vanishes, and U+1F600 is split into surrogates: 0x1F600 -
    // 0x10000 = 0xF600, whose upper ten bits 0x3D give 0xD83D and whose lower ten 0x200 give
    // 0xDE00.
    const std::vector<Row> rows = {
        {"Escape gives its character",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0),
         {{WM_KEYDOWN, VK_ESCAPE, 0x00010001}, {WM_CHAR, 0x1B, 0x00010001}}},
        {"release",
         keyEvent(SDL_KEYUP, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0),
         {{WM_KEYUP, VK_ESCAPE, 0xC0010001}}},
        {"letter; its character comes as text",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, 0),
         {{WM_KEYDOWN, 'A', 0x001E0001}}},
        {"text carries the last key's data", textEvent("a"), {{WM_CHAR, 'a', 0x001E0001}}},
        {"letters follow the layout",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_a, 0),
         {{WM_KEYDOWN, 'A', 0x00100001}}},
        {"held key repeats",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, 1),
         {{WM_KEYDOWN, VK_RIGHT, 0x414D0001}}},
        {"left Windows key",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_LGUI, SDLK_LGUI, KMOD_LGUI),
         {{WM_KEYDOWN, VK_LWIN, 0x015B0001}}},
        {"right Windows key",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RGUI, SDLK_RGUI, KMOD_RGUI),
         {{WM_KEYDOWN, VK_RWIN, 0x015C0001}}},
        {"Tab",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_TAB, SDLK_TAB, 0),
         {{WM_KEYDOWN, VK_TAB, 0x000F0001}, {WM_CHAR, 0x09, 0x000F0001}}},
        {"Backspace",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0),
         {{WM_KEYDOWN, VK_BACK, 0x000E0001}, {WM_CHAR, 0x08, 0x000E0001}}},
        {"keypad Enter is extended Return",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM),
         {{WM_KEYDOWN, VK_RETURN, 0x011C0001}, {WM_CHAR, 0x0D, 0x011C0001}}},
        {"keypad with Num Lock",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM),
         {{WM_KEYDOWN, VK_NUMPAD0 + 7, 0x00470001}}},
        {"keypad without Num Lock",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_7, SDLK_KP_7, 0),
         {{WM_KEYDOWN, VK_HOME, 0x00470001}}},
        {"left Shift",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT),
         {{WM_KEYDOWN, VK_SHIFT, 0x002A0001}}},
        {"mouse move with Shift held and the left button",
         motionEvent(100, -5, SDL_BUTTON_LMASK),
         {{WM_SETCURSOR, win, cursorAt(WM_MOUSEMOVE)},
          {WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, xy(100, -5)}}},
        {"right Shift released",
         keyEvent(SDL_KEYUP, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0),
         {{WM_KEYUP, VK_SHIFT, 0xC0360001}}},
        {"right button down",
         buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20),
         {{WM_SETCURSOR, win, cursorAt(WM_RBUTTONDOWN)},
          {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, xy(10, 20)}}},
        {"left button up",
         buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 11, 21),
         {{WM_SETCURSOR, win, cursorAt(WM_LBUTTONUP)}, {WM_LBUTTONUP, MK_RBUTTON, xy(11, 21)}}},
        {"middle button",
         buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 2),
         {{WM_SETCURSOR, win, cursorAt(WM_MBUTTONDOWN)},
          {WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON, xy(1, 2)}}},
        {"first extra button",
         buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 3, 4),
         {{WM_SETCURSOR, win, cursorAt(WM_XBUTTONDOWN)},
          {WM_XBUTTONDOWN, stdWindowMsg_MakeWParam(MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1, XBUTTON1),
           xy(3, 4)}}},
        {"wheel away from the user",
         wheelEvent(1, false),
         {{WM_MOUSEWHEEL,
           stdWindowMsg_MakeWParam(MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1, WHEEL_DELTA), xy(3, 4)}}},
        {"flipped wheel",
         wheelEvent(1, true),
         {{WM_MOUSEWHEEL,
           stdWindowMsg_MakeWParam(MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1, -WHEEL_DELTA),
           xy(3, 4)}}},
        {"Alt pressed",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT),
         {{WM_SYSKEYDOWN, VK_MENU, 0x20380001}}},
        {"Alt+F4",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT),
         {{WM_SYSKEYDOWN, VK_F4, 0x203E0001}}},
        {"Ctrl+Return gives no character",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL),
         {{WM_KEYDOWN, VK_RETURN, 0x001C0001}}},
        {"right Ctrl is extended",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL),
         {{WM_KEYDOWN, VK_CONTROL, 0x011D0001}}},
        {"a key without a virtual key", keyEvent(SDL_KEYDOWN, SDL_SCANCODE_F20, SDLK_F20, 0), {}},
        {"characters beyond 16 bits become a pair; bad bytes are dropped",
         textEvent("\xC3\xA9\xFF\xF0\x9F\x98\x80"),
         {{WM_CHAR, 0xE9, 0x011D0001},
          {WM_CHAR, 0xD83D, 0x011D0001},
          {WM_CHAR, 0xDE00, 0x011D0001}}},
        // The two keys whose messages and key numbers disagree (stdKeyMap).
        {"Pause sends Num Lock's scan code, not extended",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0),
         {{WM_KEYDOWN, VK_PAUSE, 0x00450001}}},
        {"Num Lock is extended",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, 0),
         {{WM_KEYDOWN, VK_NUMLOCK, 0x01450001}}},
        {"a media key sends no message",
         keyEvent(SDL_KEYDOWN, SDL_SCANCODE_MUTE, SDLK_MUTE, 0),
         {}},
        {"focus gained",
         windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
         {{WM_ACTIVATEAPP, 1, 0}, {WM_ACTIVATE, WA_ACTIVE, 0}, {WM_SETFOCUS, 0, 0}}},
        {"focus lost",
         windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
         {{WM_ACTIVATE, WA_INACTIVE, 0}, {WM_ACTIVATEAPP, 0, 0}, {WM_KILLFOCUS, 0, 0}}},
        {"exposed", windowEvent(SDL_WINDOWEVENT_EXPOSED), {{WM_PAINT, 0, 0}}},
        {"close button", windowEvent(SDL_WINDOWEVENT_CLOSE), {{WM_SYSCOMMAND, SC_CLOSE, 0}}},
        {"resized",
         windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480),
         {{WM_SIZE, SIZE_RESTORED, xy(640, 480)}}},
        {"minimised", windowEvent(SDL_WINDOWEVENT_MINIMIZED), {{WM_SIZE, SIZE_MINIMIZED, 0}}},
        {"quit request", plainEvent(SDL_QUIT), {{WM_CLOSE, 0, 0}}},
        {"nothing for the window", plainEvent(SDL_JOYAXISMOTION), {}},
    };

    tWindowEventState state;
    // Done once, outside the loop: a fresh state for each row would lose the buttons, position and
    // key data carried over.
    stdWindow_InitEventState(&state, kFakeWindow);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        tWindowMsg out[STDWINDOW_MAX_EVENT_MSGS];
        const int n = stdWindow_TranslateEvent(&state, &row.event, out, STDWINDOW_MAX_EVENT_MSGS);
        // Fatal, because the loop below indexes the expected messages by n; a longer result would
        // read past them.
        ASSERT_EQ(n, (int)row.expect.size());
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(out[i].window, kFakeWindow);
            EXPECT_EQ(out[i].message, row.expect[i].message) << i;
            EXPECT_EQ(out[i].wParam, row.expect[i].wParam) << i;
            EXPECT_EQ(out[i].lParam, row.expect[i].lParam) << i;
        }
    }
}

TEST(stdWindowTranslateTest, OutputNeverExceedsTheRoomGiven) {
    tWindowEventState state;
    stdWindow_InitEventState(&state, kFakeWindow);
    // 31 characters, the most SDL's 32-byte text field takes with its terminator, and far more
    // than the four messages of room.
    const SDL_Event text = textEvent("abcdefghijklmnopqrstuvwxyz01234");
    tWindowMsg out[4];
    EXPECT_EQ(stdWindow_TranslateEvent(&state, &text, out, 4), 4);
    // A pair is never split at the end of the room.
    const SDL_Event pair = textEvent("ab\xF0\x9F\x98\x80");
    // After a and b one place is left, but the character needs two messages, so it is left out
    // whole and the count is 2, not 3.
    EXPECT_EQ(stdWindow_TranslateEvent(&state, &pair, out, 3), 2);
}

// ---------------------------------------------------------------------------
// Handlers and the window procedure, without a loop.

std::string g_log;

// Makes a handler that writes its name to g_log whenever it is asked, so the log shows both who
// was asked and in what order. For the one message it handles it sets the result 42 and returns 1,
// which ends the walk; for others it returns 0 and the next handler gets its turn.
#define LOGGING_HANDLER(name, handles)                                                             \
    int name(tWindowHandle, uint32_t message, tMsgWParam, tMsgLParam, int32_t* result) {           \
        g_log += #name " ";                                                                        \
        if (message == (handles)) {                                                                \
            *result = 42;                                                                          \
            return 1;                                                                              \
        }                                                                                          \
        return 0;                                                                                  \
    }
// WM_NULL stands for "handles nothing" here, since these tests never send it; only h2 claims a
// message they use.
LOGGING_HANDLER(h1, WM_NULL)
LOGGING_HANDLER(h2, WM_USER + 2)
LOGGING_HANDLER(h3, WM_NULL)
LOGGING_HANDLER(h4, WM_NULL)

int silentHandler(tWindowHandle, uint32_t, tMsgWParam, tMsgLParam, int32_t*) {
    // Leaves no trace in g_log, so whatever appears there while the table is full of these comes
    // from another handler.
    return 0;
}

TEST(stdWindowHandlerTest, HandlersRunInSlotOrderUntilOneHandlesTheMessage) {
    ASSERT_EQ(stdWindow_AddMsgHandler(h1), 1);
    ASSERT_EQ(stdWindow_AddMsgHandler(h2), 1);
    ASSERT_EQ(stdWindow_AddMsgHandler(h3), 1);

    g_log.clear();
    // With no taker the message falls through to the default handling, which returns 0 for it.
    EXPECT_EQ(stdWindow_WndProc(kFakeWindow, WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(g_log, "h1 h2 h3 ");

    g_log.clear();
    // The result the handler stored becomes the return value, and h3 is no longer asked.
    EXPECT_EQ(stdWindow_WndProc(kFakeWindow, WM_USER + 2, 0, 0), 42);
    EXPECT_EQ(g_log, "h1 h2 ");

    // Removing the lowest handler leaves a gap; the handlers above it are still
    // asked, and the next handler added fills the gap.
    stdWindow_RemoveMsgHandler(h1);
    g_log.clear();
    stdWindow_WndProc(kFakeWindow, WM_USER + 1, 0, 0);
    EXPECT_EQ(g_log, "h2 h3 ");
    stdWindow_AddMsgHandler(h4);
    g_log.clear();
    stdWindow_WndProc(kFakeWindow, WM_USER + 1, 0, 0);
    EXPECT_EQ(g_log, "h4 h2 h3 ");

    // An unknown handler changes nothing.
    EXPECT_EQ(stdWindow_RemoveMsgHandler(h1), 1);
    g_log.clear();
    stdWindow_WndProc(kFakeWindow, WM_USER + 1, 0, 0);
    EXPECT_EQ(g_log, "h4 h2 h3 ");

    // The destroy message is never offered.
    g_log.clear();
    stdWindow_WndProc(kFakeWindow, WM_DESTROY, 0, 0);
    EXPECT_EQ(g_log, "");
    // The table outlives the test: a handler left behind would take a slot that the next test
    // expects to fill itself.
    stdWindow_RemoveMsgHandler(h2);
    stdWindow_RemoveMsgHandler(h3);
    stdWindow_RemoveMsgHandler(h4);
}

// The same function may sit in several slots at once, and one removal frees only one of them. That
// is what lets a single handler fill the table here.
TEST(stdWindowHandlerTest, AFullTableRefusesAnotherHandler) {
    for (int i = 0; i < STDWINDOW_MAX_HANDLERS; i++)
        ASSERT_EQ(stdWindow_AddMsgHandler(silentHandler), 1);
    EXPECT_EQ(stdWindow_AddMsgHandler(h1), 0);
    g_log.clear();
    stdWindow_WndProc(kFakeWindow, WM_USER + 1, 0, 0);
    EXPECT_EQ(g_log, "");

    stdWindow_RemoveMsgHandler(silentHandler);
    EXPECT_EQ(stdWindow_AddMsgHandler(h1), 1);
    g_log.clear();
    stdWindow_WndProc(kFakeWindow, WM_USER + 1, 0, 0);
    EXPECT_EQ(g_log, "h1 ");
    stdWindow_RemoveMsgHandler(h1);
    // Starts at 1 because one of the copies has already been removed above; this takes out the
    // rest.
    for (int i = 1; i < STDWINDOW_MAX_HANDLERS; i++) stdWindow_RemoveMsgHandler(silentHandler);
    EXPECT_EQ(stdWindow_AddMsgHandler(h1), 1);
    stdWindow_RemoveMsgHandler(h1);
}

// ---------------------------------------------------------------------------
// The loop, run for real on SDL's dummy video driver. The game's hooks are
// plain function pointers, so each test sets the bodies they run.

struct Game {
    // Returns nonzero to go on into the loop; zero ends the run before the first tick. Left empty
    // it counts as success.
    std::function<int()> startup;
    std::function<void()> tick;
    std::function<void()> shutdown;
    int ticks = 0;
    int shutdowns = 0;
    // Above 1 while a tick runs inside another one, which happens when a tick body pumps messages
    // itself.
    int tickDepth = 0;
};
Game* g_game = nullptr;

int gameStartup(const char*) {
    return g_game->startup ? g_game->startup() : 1;
}
void gameTick() {
    // Counted before the body runs, so the first tick sees 1, and messages handled after tick 5
    // but before tick 6 are logged with 5.
    g_game->ticks++;
    g_game->tickDepth++;
    if (g_game->tick) g_game->tick();
    g_game->tickDepth--;
}
void gameShutdown() {
    g_game->shutdowns++;
    if (g_game->shutdown) g_game->shutdown();
}

// Logs every message a handler is offered, with the tick count at that time.
std::vector<std::pair<uint32_t, int>> g_seen;
// Decides what recordingHandler does with a message after logging it; when empty, each message is
// logged and left to the default handling.
std::function<int(uint32_t, tMsgWParam, tMsgLParam, int32_t*)> g_handle;

int recordingHandler(tWindowHandle, uint32_t message, tMsgWParam wParam, tMsgLParam lParam,
                     int32_t* result) {
    // Logged before g_handle is asked, so messages it swallows are in the log as well.
    g_seen.push_back({message, g_game ? g_game->ticks : 0});
    return g_handle ? g_handle(message, wParam, lParam, result) : 0;
}

// Looks through the whole log, so it tells that a message was offered at some time, not when.
bool seen(uint32_t message) {
    for (const auto& s : g_seen)
        if (s.first == message) return true;
    return false;
}

class stdWindowLoopTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The last argument 0 keeps a driver already chosen in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        // Locks go to the test's own temporary folder, so a copy of the program running elsewhere
        // cannot block these runs.
        stdWindow_SetLockFolder(tempDir().c_str());
        g_game = &game;
        // Static so that the pointer handed over stays valid after SetUp returns.
        static const tWindowGameHooks hooks = {
            .startup = gameStartup, .tick = gameTick, .shutdown = gameShutdown};
        stdWindow_SetGameHooks(&hooks);
        g_seen.clear();
        g_handle = nullptr;
        // The game registers its handlers at start-up, after the table is cleared.
        game.startup = [] { return stdWindow_AddMsgHandler(recordingHandler); };
    }
    void TearDown() override {
        // The hooks are taken away before g_game is cleared, because they dereference it without a
        // check.
        stdWindow_SetGameHooks(nullptr);
        stdWindow_SetLockFolder(nullptr);
        stdWindow_SetActivateHandlers(nullptr, nullptr);
        stdWindow_SetFullscreen(0, 0, 0);
        g_game = nullptr;
        g_handle = nullptr;
        HostTest::TearDown();
    }
    int run(const char* title = "Orvane test") {
        // Returns the program's exit code: the value posted with the quit message, or 0 after an
        // ordinary close or a failed start-up.
        return stdWindow_Main(nullptr, nullptr, "-test", SW_SHOWNORMAL, title);
    }
    Game game;
};

// A message posted during a tick is not handled at once but after that tick returns, and the loop
// empties the queue before it ticks again. The logged tick counts prove it: all four posts of tick
// 5 must carry 5.
TEST_F(stdWindowLoopTest, IdleTicksRunWhileNothingWaitsAndABurstDrainsBeforeTheNextTick) {
    game.tick = [&] {
        if (game.ticks == 5)
            for (int i = 0; i < 4; i++)
                stdWindow_PostMessage(stdApp_GetWindow(), WM_USER + 10 + i, 0, 0);
        // No handler takes the close, so the default handling destroys the window, calls the
        // shutdown hook and ends the loop; no ninth tick may run.
        if (game.ticks == 8) stdWindow_PostMessage(stdApp_GetWindow(), WM_CLOSE, 0, 0);
    };
    game.shutdown = [&] {
        EXPECT_FALSE(stdWindow_IsRunning());
        EXPECT_EQ(game.ticks, 8);
    };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(game.shutdowns, 1);
    EXPECT_EQ(game.ticks, 8);

    // The burst posted in tick 5 is handled, in order, before tick 6.
    std::vector<std::pair<uint32_t, int>> user;
    for (const auto& s : g_seen)
        if (s.first >= WM_USER) user.push_back(s);
    // Fatal, since the loop below indexes four entries.
    ASSERT_EQ(user.size(), 4u);
    for (int i = 0; i < 4; i++) EXPECT_EQ(user[i], std::make_pair(WM_USER + 10 + i, 5));
    // Close was offered to the handlers (after tick 8); destroy never was.
    EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), std::make_pair(WM_CLOSE, 8)), g_seen.end());
    EXPECT_FALSE(seen(WM_DESTROY));
    // The window pointer is cleared once the window is gone, so later callers see null and not a
    // dead window.
    EXPECT_EQ(stdApp_GetWindow(), nullptr);
}

// The event passes through each step: it is translated to WM_SYSCOMMAND with SC_CLOSE, that leads
// to WM_CLOSE, and that destroys the window and runs the shutdown hook.
TEST_F(stdWindowLoopTest, TheWindowsCloseButtonEndsTheProgramThroughTheDestroyPath) {
    game.tick = [&] {
        if (game.ticks == 2) {
            SDL_Event e = windowEvent(SDL_WINDOWEVENT_CLOSE);
            // SDL window events name their window by id, so the event needs the id of the real
            // one.
            e.window.windowID = SDL_GetWindowID(stdApp_GetWindow());
            SDL_PushEvent(&e);
            SDL_Event key = keyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0);
            SDL_PushEvent(&key);
        }
        // Keeps a lost close from hanging the test: the run then ends with 99, which fails the
        // check for 0.
        if (game.ticks > 100) stdWindow_PostQuitMessage(99); // the close got lost
    };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(game.shutdowns, 1);
    EXPECT_TRUE(seen(WM_SYSCOMMAND));
    EXPECT_TRUE(seen(WM_CLOSE));
    // Events queued behind the close are dropped with the window.
    EXPECT_FALSE(seen(WM_KEYDOWN));
}

TEST_F(stdWindowLoopTest, AHandlerThatSwallowsCloseKeepsTheWindowUntilQuit) {
    // Returning 1 stops the message before the default handling, and that is where the window
    // would be destroyed.
    g_handle = [](uint32_t message, tMsgWParam, tMsgLParam, int32_t* result) {
        if (message != WM_CLOSE) return 0;
        *result = 1;
        return 1;
    };
    game.tick = [&] {
        if (game.ticks == 1) stdWindow_PostMessage(stdApp_GetWindow(), WM_CLOSE, 0, 0);
        if (game.ticks == 3) {
            // Two ticks after the close was posted the window must still exist.
            EXPECT_NE(stdApp_GetWindow(), nullptr);
            stdWindow_PostQuitMessage(7);
        }
    };
    EXPECT_EQ(run(), 7);
    // A posted quit leaves the loop without destroying the window first, so the shutdown hook,
    // which belongs to the destroy path, does not run.
    EXPECT_EQ(game.shutdowns, 0);
    EXPECT_TRUE(stdWindow_IsQuitting());
}

TEST_F(stdWindowLoopTest, AFailedStartupEndsWithoutALoop) {
    game.startup = [] { return 0; };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(game.ticks, 0);
    EXPECT_EQ(game.shutdowns, 0);
    EXPECT_EQ(stdApp_GetWindow(), nullptr);
}

// One pump either handles everything that waits or, with nothing waiting, runs a single tick. It
// returns 0 to go on and the exit code once a quit was posted.
TEST_F(stdWindowLoopTest, AModalPumpHandlesWaitingMessagesOrTicksAndReportsQuit) {
    std::vector<int> pumped;
    game.tick = [&] {
        // The second pump below ticks from within this body; without this return the nested tick
        // would post and pump again without end.
        if (game.tickDepth > 1) return; // the nested tick of a modal loop
        SDL_Window* w = stdApp_GetWindow();
        stdWindow_PostMessage(w, WM_USER + 1, 0, 0);
        stdWindow_PostMessage(w, WM_USER + 2, 0, 0);
        const int before = game.ticks;
        pumped.push_back(stdWindow_PumpMessages());
        EXPECT_EQ(game.ticks, before); // messages waited: no tick
        pumped.push_back(stdWindow_PumpMessages());
        EXPECT_EQ(game.ticks, before + 1); // nothing waited: one tick
        stdWindow_PostQuitMessage(5);
        pumped.push_back(stdWindow_PumpMessages());
        EXPECT_TRUE(stdWindow_IsQuitting());
    };
    // The pump reports the quit but does not use it up: the outer loop ends with the same code 5.
    EXPECT_EQ(run(), 5);
    EXPECT_EQ(pumped, (std::vector<int>{0, 0, 5}));
    EXPECT_TRUE(seen(WM_USER + 1));
    EXPECT_TRUE(seen(WM_USER + 2));
}

TEST_F(stdWindowLoopTest, InvalidationsGiveOnePaintAndValidationCancelsIt) {
    // Stays -1 if no tick ever runs, so the last check fails in that case too.
    int paints = -1;
    game.tick = [&] {
        auto count = [] {
            int n = 0;
            for (const auto& s : g_seen) n += s.first == WM_PAINT;
            return n;
        };
        if (game.ticks == 1) {
            paints = count(); // the first paint of the new window
            stdWindow_InvalidateWindow();
            // Two invalidations before the queue is next looked at merge into one WM_PAINT, so the
            // count rises by one, not two.
            stdWindow_InvalidateWindow();
        }
        if (game.ticks == 2) {
            EXPECT_EQ(count(), paints + 1);
            stdWindow_InvalidateWindow();
            // Validating before the loop gets control again withdraws the pending paint, and tick
            // 3 finds the count unchanged.
            stdWindow_ValidateWindow();
        }
        if (game.ticks == 3) {
            EXPECT_EQ(count(), paints + 1);
            stdWindow_PostQuitMessage(0);
        }
    };
    run();
    EXPECT_EQ(paints, 1);
}

// Modeless dialogs take their messages before dispatch.
std::string g_offers;
int dialogTake(tWindowDialog* d, const tWindowMsg* m) {
    // Messages below WM_USER are passed on unlogged; the loop's own paint and activation messages
    // would otherwise mix into g_offers.
    if (m->message < WM_USER) return 0;
    g_offers += (const char*)d->user;
    // Nonzero means taken: the dialogs after this one are not asked and the message is not
    // dispatched. Only b takes anything, and only WM_USER + 3.
    return m->message == WM_USER + 3 && std::string((const char*)d->user) == "b";
}

TEST_F(stdWindowLoopTest, DialogsAreOfferedMessagesInOrderAndWhatTheyTakeIsNotDispatched) {
    // Static because the start-up lambda below captures nothing and could not name locals.
    static tWindowDialog a{dialogTake, (void*)"a"}, b{dialogTake, (void*)"b"},
        c{dialogTake, (void*)"c"};
    game.startup = [] {
        stdWindow_AddMsgHandler(recordingHandler);
        EXPECT_EQ(stdWindow_AddDialog(&a), 1);
        EXPECT_EQ(stdWindow_AddDialog(&b), 1);
        EXPECT_EQ(stdWindow_AddDialog(&c), 1);
        return 1;
    };
    game.tick = [&] {
        SDL_Window* w = stdApp_GetWindow();
        if (game.ticks == 1) {
            g_offers.clear();
            stdWindow_PostMessage(w, WM_USER + 3, 0, 0); // b takes it
            stdWindow_PostMessage(w, WM_USER + 4, 0, 0); // nobody does
        }
        if (game.ticks == 2) {
            // WM_USER + 3 goes to a and b, which takes it: "ab". WM_USER + 4 goes to all three:
            // "abc".
            EXPECT_EQ(g_offers, "ababc");
            EXPECT_FALSE(seen(WM_USER + 3));
            EXPECT_TRUE(seen(WM_USER + 4));
            // Removing packs the table; an unknown dialog is refused.
            EXPECT_EQ(stdWindow_RemoveDialog(&b), 1);
            EXPECT_EQ(stdWindow_RemoveDialog(&b), 0);
            g_offers.clear();
            stdWindow_PostMessage(w, WM_USER + 3, 0, 0);
        }
        if (game.ticks == 3) {
            // With b gone nobody takes the message, so it now reaches the handler as well.
            EXPECT_EQ(g_offers, "ac");
            EXPECT_TRUE(seen(WM_USER + 3));
            // At most 16.
            for (int i = 2; i < STDWINDOW_MAX_DIALOGS; i++) EXPECT_EQ(stdWindow_AddDialog(&b), 1);
            EXPECT_EQ(stdWindow_AddDialog(&b), 0);
            stdWindow_PostQuitMessage(0);
        }
    };
    run();
}

// Activation: each callback runs once per loss of activation to another window
// of the program while full screen and running.
int g_deactivations = 0, g_activations = 0;
void onDeactivate() {
    g_deactivations++;
}
void onActivate() {
    g_activations++;
}

// Four conditions must hold together for the deactivate callback: the loop is running, full screen
// is set, the application is active, and the window gaining activation is one of the program's
// own. The activate callback runs only to match a deactivate callback that went out. Each block
// below breaks one condition and checks that the counts stand still.
TEST_F(stdWindowLoopTest, ActivationCallbacksRunOncePerLossOfActivation) {
    static tWindowDialog dialog{dialogTake, (void*)"d"};
    g_deactivations = g_activations = 0;
    // The last parameter is the window on the other side of the change: the one gaining activation
    // when ours loses it, or 0 when none is named.
    auto activate = [](uint32_t state, tMsgLParam other) {
        return stdWindow_SendMessage(stdApp_GetWindow(), WM_ACTIVATE, state, other);
    };
    game.startup = [&] {
        stdWindow_AddMsgHandler(recordingHandler);
        stdWindow_AddDialog(&dialog);
        stdWindow_SetActivateHandlers(onDeactivate, onActivate);
        stdWindow_SetFullscreen(1, 640, 480);
        // Not running yet.
        activate(WA_INACTIVE, (tMsgLParam)stdApp_GetWindow());
        EXPECT_EQ(g_deactivations, 0);
        // Puts the window back to active so that the first tick starts from a known state.
        activate(WA_ACTIVE, 0);
        return 1;
    };
    game.tick = [&] {
        if (game.ticks != 1) return;
        const tMsgLParam own = (tMsgLParam)stdApp_GetWindow();
        int otherProcess = 0;
        // The address of a local matches no window or dialog of this program, which is how a
        // foreign window looks.
        const tMsgLParam foreign = (tMsgLParam)&otherProcess;
        EXPECT_TRUE(stdWindow_IsAppActive());

        activate(WA_INACTIVE, 0); // no window named
        activate(WA_ACTIVE, 0);
        activate(WA_INACTIVE, foreign); // another program's window
        // The active flag follows the message even when no callback is due.
        EXPECT_FALSE(stdWindow_IsAppActive());
        activate(WA_ACTIVE, 0);
        EXPECT_EQ(g_deactivations, 0);
        EXPECT_EQ(g_activations, 0); // activation alone never calls back

        activate(WA_INACTIVE, (tMsgLParam)&dialog); // our own dialog
        activate(WA_INACTIVE, own);                 // twice in a row: once
        EXPECT_EQ(g_deactivations, 1);
        activate(WA_CLICKACTIVE, 0);
        activate(WA_ACTIVE, 0);
        // Two activations, one callback: the first one uses up the deactivation it answers.
        EXPECT_EQ(g_activations, 1);
        EXPECT_TRUE(stdWindow_IsAppActive());

        // The application as a whole inactive: no callback.
        stdWindow_SendMessage(stdApp_GetWindow(), WM_ACTIVATEAPP, 0, 0);
        EXPECT_FALSE(stdWindow_IsAppActive());
        activate(WA_INACTIVE, own);
        EXPECT_EQ(g_deactivations, 1);
        // Both levels are restored, application and window, so the windowed case below differs in
        // nothing but the full-screen setting.
        stdWindow_SendMessage(stdApp_GetWindow(), WM_ACTIVATEAPP, 1, 0);
        activate(WA_ACTIVE, 0);

        // Windowed: no callback.
        stdWindow_SetFullscreen(0, 320, 200);
        activate(WA_INACTIVE, own);
        EXPECT_EQ(g_deactivations, 1);
        activate(WA_ACTIVE, 0);
        EXPECT_EQ(g_activations, 1);
        stdWindow_PostQuitMessage(0);
    };
    run();
    EXPECT_TRUE(seen(WM_ACTIVATE));
}

// A second copy of the program ends at once with -1 while the first runs,
// unless it asks for no lock.
int g_readyPipe[2], g_goPipe[2];
// Runs as the start-up hook of the first copy. It tells the parent it has got this far, then
// blocks until the parent answers, which keeps the lock held for as long as the test needs.
// Returning 0 ends that copy without a loop.
int holdLockWhileStarting(const char*) {
    char c = 1;
    if (write(g_readyPipe[1], &c, 1) != 1) return 0;
    if (read(g_goPipe[0], &c, 1) != 1) return 0;
    return 0;
}

TEST_F(stdWindowLoopTest, ASecondInstanceExitsWithMinusOne) {
    // Both pipes must exist before the fork, so that parent and child share them.
    ASSERT_EQ(pipe(g_readyPipe), 0);
    ASSERT_EQ(pipe(g_goPipe), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        const tWindowGameHooks hooks = {
            .startup = holdLockWhileStarting, .tick = nullptr, .shutdown = nullptr};
        stdWindow_SetGameHooks(&hooks);
        // _exit leaves without running the parent's exit handlers or the fixture's clean-up, which
        // would otherwise delete the folder still in use. The code 3 would mark an unexpected
        // result.
        _exit(stdWindow_Main(nullptr, nullptr, "", SW_SHOWNORMAL, "Orvane/lock test") == 0 ? 0 : 3);
    }
    char c = 0;
    // Blocks until the first copy is inside its start-up hook, so the lock is certain to be held
    // when the second copy starts.
    ASSERT_EQ(read(g_readyPipe[0], &c, 1), 1);
    // The file name comes from the title, with the slash and the space turned into underscores, so
    // a title cannot lead into another folder.
    EXPECT_TRUE(std::filesystem::exists(tempPath("wKernel-Orvane_lock_test.lock")));

    const pid_t second = fork();
    ASSERT_GE(second, 0);
    if (second == 0) {
        const tWindowGameHooks hooks = {};
        stdWindow_SetGameHooks(&hooks);
        // The refused copy ends its process inside this call, so reaching the next line is itself
        // the failure, marked by 4.
        stdWindow_Main(nullptr, nullptr, "", SW_SHOWNORMAL, "Orvane/lock test");
        _exit(4); // it must not get here
    }
    int status = 0;
    ASSERT_EQ(waitpid(second, &status, 0), second);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit status keeps only the low eight bits, so -1 arrives as 255.
    EXPECT_EQ(WEXITSTATUS(status), 255);

    // A copy that only writes a picture or a sound asks for no lock and
    // starts beside the first.
    const pid_t beside = fork();
    ASSERT_GE(beside, 0);
    if (beside == 0) {
        const tWindowGameHooks hooks = {.startup = [](const char*) { return 1; },
                                        .tick = [] { stdWindow_PostQuitMessage(5); },
                                        .shutdown = nullptr};
        stdWindow_SetGameHooks(&hooks);
        stdWindow_SetSingleInstance(0);
        _exit(stdWindow_Main(nullptr, nullptr, "", SW_SHOWNORMAL, "Orvane/lock test"));
    }
    ASSERT_EQ(waitpid(beside, &status, 0), beside);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);

    // Releases the first copy; only the arrival of the byte matters, not its value.
    ASSERT_EQ(write(g_goPipe[1], &c, 1), 1);
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (int fd : {g_readyPipe[0], g_readyPipe[1], g_goPipe[0], g_goPipe[1]}) close(fd);

    // With the first copy gone the title is free again.
    game.startup = [] { return 0; };
    // Run in the test process itself: if the lock were still held, this call would end the whole
    // test program with -1 instead of returning.
    EXPECT_EQ(run("Orvane/lock test"), 0);
}

TEST(stdWindowBoxTest, WithoutADisplayTheTextGoesToStderr) {
    // With neither variable set there is no X11 or Wayland display to open a box on. They stay
    // unset for the rest of the process.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    const int shown = stdWindow_MessageBox("Title", "some text", STDWINDOW_BOX_ERROR);
    const std::string err = testing::internal::GetCapturedStderr();
    // 0 says that no box was shown; the text must still not be lost, so it appears on stderr as
    // title, colon and message.
    EXPECT_EQ(shown, 0);
    EXPECT_NE(err.find("Title: some text"), std::string::npos);
}

} // namespace
