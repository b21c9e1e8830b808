// The program's one window and its message loop.
//
// The window layer owns the SDL window and the event queue. SDL events are
// turned into window messages (stdWindowMsg.h) and handed, one by one, to the
// window procedure, which offers each to the registered message handlers
// before its own default handling. Whenever no message waits, the loop runs
// the game's idle tick. Other modules never see the procedure: they register
// handlers, modeless dialogs and a pair of activation callbacks here.
//
// The game layer sits above this library, so its start-up, idle tick and
// shutdown reach the loop through a registration (stdWindow_SetGameHooks).
#pragma once

#include <cstdint>

#include "Platform/stdWindowMsg.h"

struct SDL_Window;
union SDL_Event;

using tWindowHandle = SDL_Window*;

// A message as it waits in the queue.
struct tWindowMsg {
    tWindowHandle window;
    uint32_t message;
    tMsgWParam wParam;
    tMsgLParam lParam;
};

// Non-zero means "handled"; the value written to *result then becomes the
// window procedure's result.
using tWindowMsgHandler = int (*)(tWindowHandle window, uint32_t message, tMsgWParam wParam,
                                  tMsgLParam lParam, int32_t* result);

struct tWindowHandlerSlot {
    tWindowMsgHandler handler;
    int enabled;
};

// A modeless dialog: every message is offered to it before dispatch; one it
// takes (non-zero) is neither translated nor dispatched. The record's address
// is the dialog's window handle, so it also counts as a window of this program.
struct tWindowDialog {
    int (*takeMessage)(tWindowDialog* dialog, const tWindowMsg* msg);
    void* user;
};

using tWindowActivateFunc = void (*)();

// What the window layer calls of the game. startup gets the command line and
// returns 0 when the game cannot run (no message loop then); tick runs
// whenever no message waits; shutdown runs once, on the destroy message. Any
// entry may be null.
struct tWindowGameHooks {
    int (*startup)(const char* commandLine);
    void (*tick)();
    void (*shutdown)();
};

constexpr int STDWINDOW_MAX_HANDLERS = 16;
constexpr int STDWINDOW_MAX_DIALOGS = 16;

// The hooks are copied; null clears them.
void stdWindow_SetGameHooks(const tWindowGameHooks* hooks);

// The folder of the single-instance lock file; null restores the default
// ($XDG_RUNTIME_DIR, else /tmp). The text is copied.
void stdWindow_SetLockFolder(const char* folder);
// Whether stdWindow_Main refuses a second instance (1, the default). A run
// that only writes a picture or a sound turns it off, so that it can run
// beside a copy of the program.
void stdWindow_SetSingleInstance(int single);

// The whole life of the program: makes the window, refuses a second instance
// (the process ends with -1) unless that is turned off, starts the game and runs the loop until the
// quit message. Returns the quit message's code, or 0 when the game did not start.
int stdWindow_Main(void* instance, void* prevInstance, const char* commandLine, int showCmd,
                   const char* title);

// One pass of message handling for modal loops: with no message waiting it
// runs the idle tick; else it handles every waiting message. 0, or the quit
// message's code when it took the quit message (the quit flag is then set).
int stdWindow_PumpMessages();

// Records the flag; windowed (0) turns the window into an ordinary framed one
// whose client area is width x height. Always 1.
int stdWindow_SetFullscreen(int fullscreen, int width, int height);
void stdWindow_Show();
void stdWindow_Hide();

// Handlers go into the lowest free slot; a full table refuses (0).
int stdWindow_AddMsgHandler(tWindowMsgHandler handler);
// Always 1; an unknown handler changes nothing.
int stdWindow_RemoveMsgHandler(tWindowMsgHandler handler);

// 1, or 0 when 16 dialogs are registered already.
int stdWindow_AddDialog(tWindowDialog* dialog);
// 1, or 0 when the dialog is not registered. Later entries move down.
int stdWindow_RemoveDialog(tWindowDialog* dialog);

// Either callback may be null. Each runs once per loss of activation to
// another window of this program in full-screen mode.
void stdWindow_SetActivateHandlers(tWindowActivateFunc deactivate, tWindowActivateFunc activate);
void stdWindow_GetActivateHandlers(tWindowActivateFunc* deactivate, tWindowActivateFunc* activate);

// The window procedure and its default handling.
intptr_t stdWindow_WndProc(tWindowHandle window, uint32_t message, tMsgWParam wParam,
                           tMsgLParam lParam);
intptr_t stdWindow_DefWindowProc(tWindowHandle window, uint32_t message, tMsgWParam wParam,
                                 tMsgLParam lParam);

// The queue. Post returns 0 when the queue is full. Send calls the procedure
// at once for the main window and gives 0 for any other.
int stdWindow_PostMessage(tWindowHandle window, uint32_t message, tMsgWParam wParam,
                          tMsgLParam lParam);
intptr_t stdWindow_SendMessage(tWindowHandle window, uint32_t message, tMsgWParam wParam,
                               tMsgLParam lParam);
// The quit message comes after everything already queued.
void stdWindow_PostQuitMessage(int code);
// A paint message is pending while the window is invalid; several
// invalidations give one message.
void stdWindow_InvalidateWindow();
void stdWindow_ValidateWindow();
// Sends the destroy message, then removes the window. 0 when there is none.
int stdWindow_DestroyWindow();

// Whether the handle names a window of this program (the main window or a
// registered dialog).
int stdWindow_IsProgramWindow(tMsgLParam window);

// State read by the game, the display and the menus.
int stdWindow_IsAppActive();  // the window holds activation and the application is active
int stdWindow_IsQuitting();   // the quit message has been taken
int stdWindow_IsFullscreen(); // the flag last given to stdWindow_SetFullscreen
int stdWindow_IsRunning();    // from a successful game start-up to the destroy message
// The desktop's bits per pixel on the primary display, or 0 when there is no
// desktop to ask.
int stdWindow_GetDesktopDepth();

// Event translation. The state carries what SDL does not repeat in every
// event: the held mouse buttons and modifier keys, the last pointer position
// and the key data of the last key press (which its characters carry).
struct tWindowEventState {
    tWindowHandle window;
    uint32_t buttons; // MK_ button bits
    uint16_t mods;    // SDL modifier bits of the last key event
    int mouseX, mouseY;
    uint32_t lastKeyData;
};

// The most messages one event gives (a text event gives one per character).
constexpr int STDWINDOW_MAX_EVENT_MSGS = 32;

void stdWindow_InitEventState(tWindowEventState* state, tWindowHandle window);
// Writes the messages for one SDL event to out (room for maxOut) and returns
// how many; 0 for events that mean nothing to the window.
int stdWindow_TranslateEvent(tWindowEventState* state, const SDL_Event* event, tWindowMsg* out,
                             int maxOut);

// Message boxes: SDL's simple box, or the text on stderr where no box can be
// shown. Kinds below. 1 when a box was shown, 0 when the text went to stderr.
enum { STDWINDOW_BOX_INFO = 0, STDWINDOW_BOX_WARNING = 1, STDWINDOW_BOX_ERROR = 2 };
int stdWindow_MessageBox(const char* title, const char* text, int kind);
