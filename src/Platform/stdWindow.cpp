/*
 * Runs the program's main window over SDL behind a message interface in the Windows style. SDL
 * events are translated into numbered messages and put in a ring queue. The loop in
 * stdWindow_Main, or a caller's stdWindow_PumpMessages, takes them out, offers them to the
 * registered dialogs and then passes them to stdWindow_WndProc. That updates the activation state,
 * asks the handler slots and falls back to stdWindow_DefWindowProc. The state of the window, queue
 * and activation sits in the one record g, with no locking around it. The hooks, lock folder and
 * single-instance choice must be set before stdWindow_Main, which starts video, creates the
 * window, runs the start-up hook and ticks the game whenever no message waits.
 */
#include "Platform/stdWindow.h"

#include <SDL.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "General/stdHost.h"
#include "Platform/stdApp.h"
#include "Platform/stdKeyMap.h"

namespace {

// The ring must hold at least STDWINDOW_MAX_EVENT_MSGS entries, or pumpEvents would find no room
// even in an empty queue and take nothing from SDL.
constexpr int kQueueSize = 256;
constexpr const char* kClassName = "wKernel";

struct WindowState {
    SDL_Window* window;
    void* instance;
    // Kept from stdWindow_Main and applied only by stdWindow_Show; start-up itself shows the
    // window whatever this says.
    int showCmd;
    int videoStarted;

    // Set by stdWindow_SetFullscreen. It steers the top-most switching and the hand-over of the
    // display in WM_ACTIVATE, and is not reset by stdWindow_Main.
    int fullscreen;
    int running;
    int quit;
    // windowActive follows WM_ACTIVATE and appActivated follows WM_ACTIVATEAPP. appActive is
    // derived from the two by recomputeActive and is not to be set on its own.
    int windowActive;
    int appActivated;
    int appActive;
    // 1 between a call for onDeactivate and the matching onActivate, so that the two come in
    // pairs.
    int deactivated;

    tWindowHandlerSlot handlers[STDWINDOW_MAX_HANDLERS];
    tWindowDialog* dialogs[STDWINDOW_MAX_DIALOGS];
    int dialogCount;
    tWindowActivateFunc onDeactivate;
    tWindowActivateFunc onActivate;

    tWindowMsg queue[kQueueSize];
    // Index of the oldest message. The next free entry is (queueHead + queueCount) % kQueueSize,
    // so with head 250 and 10 messages waiting the next one goes to index 4.
    int queueHead;
    int queueCount;
    int quitPosted;
    int quitCode;
    int quitResult; // the code of the quit message taken, by the loop or a pump
    int paintPending;
    tWindowEventState events;

    // -1 means no lock is held; 0 would be a valid descriptor, so zero-initialising this field is
    // not enough.
    int lockFd = -1;
};

WindowState g;
// A copy of the caller's hooks, so the caller's record need not outlive stdWindow_SetGameHooks.
tWindowGameHooks g_hooks = {};
char g_lockFolder[256] = "";
int g_singleInstance = 1;

// ---------------------------------------------------------------------------
// Keys: SDL's physical key numbers to the virtual key and the keyboard's own
// scan code (with the extended flag) that key messages carry (stdKeyMap).

// The characters a key press gives on its own (other characters come as text).
uint32_t controlCharOf(uint32_t vk) {
    switch (vk) {
    case VK_BACK:
        return 0x08;
    case VK_TAB:
        return 0x09;
    case VK_RETURN:
        return 0x0D;
    case VK_ESCAPE:
        return 0x1B;
    default:
        return 0;
    }
}

// Builds the key-state word of mouse messages. Shift and Ctrl come from the modifiers saved with
// the last key event, as SDL's mouse events carry none.
uint32_t heldFlags(const tWindowEventState* s) {
    uint32_t flags = s->buttons;
    if (s->mods & KMOD_SHIFT) flags |= MK_SHIFT;
    if (s->mods & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
}

uint32_t buttonFlag(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return MK_LBUTTON;
    case SDL_BUTTON_MIDDLE:
        return MK_MBUTTON;
    case SDL_BUTTON_RIGHT:
        return MK_RBUTTON;
    case SDL_BUTTON_X1:
        return MK_XBUTTON1;
    case SDL_BUTTON_X2:
        return MK_XBUTTON2;
    default:
        return 0;
    }
}

// Converts SDL's button mask, where button b is bit b - 1. A mask of 0x5 has buttons 1 and 3 set
// and gives MK_LBUTTON | MK_RBUTTON.
uint32_t buttonsFromMask(uint32_t mask) {
    uint32_t flags = 0;
    for (uint8_t b = SDL_BUTTON_LEFT; b <= SDL_BUTTON_X2; b++)
        if (mask & SDL_BUTTON(b)) flags |= buttonFlag(b);
    return flags;
}

// Coordinates and wheel amounts travel in 16-bit halves of a message parameter; saturating keeps a
// large value from wrapping to the opposite sign.
int clamp16(int v) {
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

// Reads one code point from UTF-8; a malformed sequence yields -1 and skips a
// byte, so bad text never stalls or overreads.
int32_t nextCodePoint(const char*& p, const char* end) {
    const unsigned char c = (unsigned char)*p;
    // The lead byte gives the length: 0xE2 >> 4 is 0xE, so three bytes. A stray continuation byte
    // (0x80 to 0xBF) fits no pattern and gives 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || end - p < len) {
        p++;
        return -1;
    }
    if (len == 1) {
        p++;
        return c;
    }
    // Keeps the payload bits of the lead byte, then each following byte adds six. For E2 82 AC the
    // mask is 0x0F: 2, then 0x82, then 0x20AC.
    int32_t cp = c & (0x7F >> len);
    for (int i = 1; i < len; i++) {
        const unsigned char cc = (unsigned char)p[i];
        if ((cc & 0xC0) != 0x80) {
            p++;
            return -1;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // The smallest code point each length may encode. C0 80 decodes to 0 in two bytes, below 0x80,
    // and is refused as overlong. Surrogates and values above 0x10FFFF are refused too; in these
    // cases the whole sequence has been skipped, not one byte.
    static const int32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    p += len;
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return cp;
}

// Collects the messages of one event in the caller's array, all addressed to the same window. What
// does not fit is dropped, so count stays within max.
struct MsgWriter {
    tWindowMsg* out;
    int max;
    int count;
    tWindowHandle window;
    void put(uint32_t message, tMsgWParam wParam, tMsgLParam lParam) {
        if (count < max) out[count++] = {window, message, wParam, lParam};
    }
};

// Turns a key event into a key message, plus a WM_CHAR for the few keys that controlCharOf knows.
// Keys without a virtual key give nothing, though the modifiers are saved before that is decided.
int translateKey(tWindowEventState* s, const SDL_KeyboardEvent& key, MsgWriter& w) {
    const int down = key.type == SDL_KEYDOWN;
    const SDL_Scancode code = key.keysym.scancode;
    s->mods = key.keysym.mod;
    const tKeyInfo& info = *stdKeyMap_Get(code);
    uint32_t vk = info.vk;
    // Letters follow the keyboard layout, as virtual keys do.
    const SDL_Keycode sym = key.keysym.sym;
    if (sym >= SDLK_a && sym <= SDLK_z) vk = (uint32_t)(sym - SDLK_a + 'A');
    // Keys with a second meaning change to it while Num Lock is off; this comes after the letter
    // mapping and overrides it.
    if (info.vkNoNumLock && !(key.keysym.mod & KMOD_NUM)) vk = info.vkNoNumLock;
    if (vk == 0) return 0;

    const int alt = (key.keysym.mod & KMOD_ALT) != 0;
    const int ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    // Alt alone makes a key a system key, but Ctrl with Alt does not, as that pair is also how
    // AltGr can arrive. Alt itself is tested by its virtual key because its own release may no
    // longer show it in the modifiers.
    const int sys = vk == VK_MENU || (alt && !ctrl) || vk == VK_F10;

    // The low word is a repeat count of 1 and the scan code starts at bit 16: scan code 0x1E gives
    // 0x001E0001 before the flags are added.
    uint32_t data = 1u | ((uint32_t)info.scan << 16);
    if (info.extended) data |= KF_EXTENDED;
    if (alt) data |= KF_ALTDOWN;
    if (!down)
        data |= KF_REPEAT | KF_UP;
    else if (key.repeat)
        data |= KF_REPEAT;

    if (down) {
        w.put(sys ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, (tMsgLParam)data);
        if (!sys) {
            // SDL sends typed text as a separate event without key data, so translateText reuses
            // the data of this key press for its characters.
            s->lastKeyData = data;
            const uint32_t ch = ctrl ? 0 : controlCharOf(vk);
            if (ch) w.put(WM_CHAR, ch, (tMsgLParam)data);
        }
    } else {
        w.put(sys ? WM_SYSKEYUP : WM_KEYUP, vk, (tMsgLParam)data);
    }
    return w.count;
}

// Sends one WM_CHAR per UTF-16 unit. nextCodePoint moves on by at least one byte even for bad
// text, so the loop ends.
int translateText(tWindowEventState* s, const SDL_TextInputEvent& text, MsgWriter& w) {
    const char* p = text.text;
    const char* end = p + strnlen(text.text, sizeof text.text);
    const tMsgLParam data = (tMsgLParam)(s->lastKeyData ? s->lastKeyData : 1u);
    while (p < end) {
        const int32_t cp = nextCodePoint(p, end);
        if (cp < 0) continue;
        if (cp >= 0x10000) {
            // Splits the code point into a surrogate pair: for 0x1F600, v is 0xF600, the high unit
            // 0xD800 + 0x3D = 0xD83D and the low unit 0xDC00 + 0x200 = 0xDE00.
            const uint32_t v = (uint32_t)cp - 0x10000;
            if (w.count + 2 > w.max) break; // never half a pair
            w.put(WM_CHAR, 0xD800 + (v >> 10), data);
            w.put(WM_CHAR, 0xDC00 + (v & 0x3FF), data);
        } else {
            w.put(WM_CHAR, (tMsgWParam)cp, data);
        }
    }
    return w.count;
}

int translateWindowEvent(tWindowEventState* s, const SDL_WindowEvent& we, MsgWriter& w) {
    (void)s;
    switch (we.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // Activation comes from another program, which SDL does not name.
        w.put(WM_ACTIVATEAPP, 1, 0);
        w.put(WM_ACTIVATE, WA_ACTIVE, 0);
        w.put(WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // The order mirrors the gain: the window goes inactive while the program still counts as
        // activated. The lParam of 0 names no window of this program, so stdWindow_WndProc does
        // not treat losing the focus to another program as a hand-over.
        w.put(WM_ACTIVATE, WA_INACTIVE, 0);
        w.put(WM_ACTIVATEAPP, 0, 0);
        w.put(WM_KILLFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        w.put(WM_PAINT, 0, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        w.put(WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case SDL_WINDOWEVENT_SHOWN:
        w.put(WM_SHOWWINDOW, 1, 0);
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        w.put(WM_SHOWWINDOW, 0, 0);
        break;
    case SDL_WINDOWEVENT_MOVED:
        w.put(WM_MOVE, 0, stdWindowMsg_MakeLParam(clamp16(we.data1), clamp16(we.data2)));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        w.put(WM_SIZE, SIZE_RESTORED, stdWindowMsg_MakeLParam(we.data1, we.data2));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        w.put(WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        w.put(WM_SIZE, SIZE_MAXIMIZED, 0);
        break;
    default:
        break;
    }
    return w.count;
}

// ---------------------------------------------------------------------------
// The queue.

int queuePush(const tWindowMsg& m) {
    if (m.message == WM_PAINT) {
        // Paint is a state of the window, not a queued message.
        if (m.window && m.window == g.window) g.paintPending = 1;
        return 1;
    }
    // A full queue refuses the message and leaves those already waiting untouched; the caller
    // learns of it only through the 0.
    if (g.queueCount >= kQueueSize) return 0;
    g.queue[(g.queueHead + g.queueCount) % kQueueSize] = m;
    g.queueCount++;
    return 1;
}

// Moves what SDL holds into our queue, keeping room for one event's messages.
void pumpEvents() {
    if (!g.videoStarted) return;
    SDL_Event e;
    tWindowMsg msgs[STDWINDOW_MAX_EVENT_MSGS];
    // An event left with SDL waits for the next pump, whereas one taken without room would lose
    // messages, since the result of queuePush is not looked at here.
    while (g.queueCount + STDWINDOW_MAX_EVENT_MSGS <= kQueueSize && SDL_PollEvent(&e)) {
        const int n = stdWindow_TranslateEvent(&g.events, &e, msgs, STDWINDOW_MAX_EVENT_MSGS);
        for (int i = 0; i < n; i++) queuePush(msgs[i]);
    }
}

int messageWaits() {
    // SDL is asked only once the queue has run empty, so messages already taken over are handled
    // before newer input is fetched.
    if (g.queueCount == 0) pumpEvents();
    return g.queueCount > 0 || g.quitPosted || g.paintPending;
}

// Queued messages first, then the quit message, then paint.
int takeMessage(tWindowMsg* m) {
    if (g.queueCount > 0) {
        *m = g.queue[g.queueHead];
        g.queueHead = (g.queueHead + 1) % kQueueSize;
        g.queueCount--;
        return 1;
    }
    if (g.quitPosted) {
        g.quitPosted = 0;
        *m = {nullptr, WM_QUIT, (tMsgWParam)(intptr_t)g.quitCode, 0};
        return 1;
    }
    if (g.paintPending) {
        // Cleared before the message is dispatched, so a handler that invalidates the window while
        // painting gets another paint.
        g.paintPending = 0;
        *m = {g.window, WM_PAINT, 0, 0};
        return 1;
    }
    return 0;
}

// Dialogs are asked in the order they were added, and the first that takes the message ends the
// dispatch. Messages for a window that has since been destroyed no longer match g.window and go no
// further than the dialogs.
void dispatchMessage(const tWindowMsg& m) {
    for (int i = 0; i < g.dialogCount; i++) {
        tWindowDialog* d = g.dialogs[i];
        if (d && d->takeMessage && d->takeMessage(d, &m)) return;
    }
    // Characters come with the key events already; dispatch only remains.
    if (m.window && m.window == g.window)
        stdWindow_WndProc(m.window, m.message, m.wParam, m.lParam);
}

// Handles every waiting message. Returns 1 when it took the quit message.
int drainMessages() {
    tWindowMsg m;
    do {
        if (!takeMessage(&m)) break;
        if (m.message == WM_QUIT) {
            // Setting the flag here also ends the loop in stdWindow_Main when the quit message was
            // taken by a nested stdWindow_PumpMessages.
            g.quit = 1;
            g.quitResult = (int)(intptr_t)m.wParam;
            return 1;
        }
        dispatchMessage(m);
    } while (messageWaits());
    return 0;
}

void idleTick() {
    if (g_hooks.tick) g_hooks.tick();
}

// ---------------------------------------------------------------------------
// Single instance: one lock file per window title, held while the loop runs.

void lockPath(char* out, size_t size, const char* title) {
    const char* folder = g_lockFolder;
    if (!folder[0]) {
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        struct stat st;
        folder = (runtime && runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
                     ? runtime
                     : "/tmp";
    }
    // The title becomes a plain file name.
    char name[65];
    size_t n = 0;
    for (const char* t = title ? title : ""; *t && n < sizeof name - 1; t++) {
        const char c = *t;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        name[n++] = plain ? c : '_';
    }
    name[n] = 0;
    snprintf(out, size, "%s/%s-%s.lock", folder, kClassName, name);
}

// 0 when another instance holds the lock. A lock file that cannot be opened
// at all decides nothing, and the program starts.
int lockInstance(const char* title) {
    char path[512];
    lockPath(path, sizeof path, title);
    // O_CLOEXEC matters for the lock: a flock belongs to the open file, so a child program that
    // inherited the descriptor would keep it held after this process ends. With O_NOFOLLOW a
    // symbolic link at this path makes the open fail.
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return 1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before close, which may change errno. Only EWOULDBLOCK means that another holder
        // exists; other failures let the program start without a lock.
        const int busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? 0 : 1;
    }
    g.lockFd = fd;
    return 1;
}

void unlockInstance() {
    if (g.lockFd >= 0) {
        // Closing the descriptor releases the lock. The file stays behind, which does not matter:
        // the lock counts, not the file, and the system drops it when a process dies.
        close(g.lockFd);
        g.lockFd = -1;
    }
}

void assertBox(const char* title, const char* text) {
    // The assert has printed the text already; only the box is wanted here.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

void recomputeActive() {
    g.appActive = g.windowActive && g.appActivated;
}

// Minimising and maximising show the window first, as it may be hidden; commands not listed simply
// show it.
void applyShowCommand(SDL_Window* window, int showCmd) {
    switch (showCmd) {
    case SW_HIDE:
        SDL_HideWindow(window);
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        SDL_ShowWindow(window);
        SDL_MinimizeWindow(window);
        break;
    case SW_SHOWMAXIMIZED:
        SDL_ShowWindow(window);
        SDL_MaximizeWindow(window);
        break;
    default:
        SDL_ShowWindow(window);
        break;
    }
}

// Undoes start-up, both after the loop and when the start-up hook fails. The window goes before
// the video subsystem it belongs to. After stdWindow_DestroyWindow it is null already and that
// step is skipped. As no WM_DESTROY is sent, the shutdown hook does not run from here.
void closeWindowLayer() {
    if (g.window) {
        // The process is ending: the window goes without a destroy message.
        SDL_DestroyWindow(g.window);
        g.window = nullptr;
    }
    g.events.window = nullptr;
    stdApp_SetWindow(nullptr);
    if (g.videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        g.videoStarted = 0;
        // The last user of SDL also releases what SDL shares between its
        // parts (the desktop bus connection among them).
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    unlockInstance();
    g.queueCount = 0;
    g.quitPosted = 0;
    g.paintPending = 0;
}

} // namespace

// ---------------------------------------------------------------------------

void stdWindow_SetGameHooks(const tWindowGameHooks* hooks) {
    g_hooks = hooks ? *hooks : tWindowGameHooks{};
}

// Must be set before stdWindow_Main takes the lock. Null or an empty string selects the default
// folders in lockPath; longer paths are cut to 255 characters.
void stdWindow_SetLockFolder(const char* folder) {
    snprintf(g_lockFolder, sizeof g_lockFolder, "%s", folder ? folder : "");
}

void stdWindow_SetSingleInstance(int single) {
    g_singleInstance = single ? 1 : 0;
}

// Returns the quit code, or 0 when the start-up hook refuses.
int stdWindow_Main(void* instance, void* prevInstance, const char* commandLine, int showCmd,
                   const char* title) {
    (void)prevInstance;
    // Handlers and dialogs registered before this call are dropped, so they have to be added from
    // the start-up hook or later. The activation handlers and the full-screen flag are kept.
    for (tWindowHandlerSlot& slot : g.handlers) slot = {};
    g.dialogCount = 0;
    g.quit = 0;
    g.quitResult = 0;
    g.deactivated = 0;
    g.running = 0;
    g.queueHead = g.queueCount = 0;
    g.quitPosted = g.paintPending = 0;
    g.instance = instance;
    g.showCmd = showCmd;
    stdHost_SetAssertBox(assertBox);

    // Starting SDL's video stands where the window class is registered: when
    // it fails there is no window, and start-up goes on without one.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    g.videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (g.videoStarted) {
        if (g_singleInstance && !lockInstance(title)) {
            // Started from a desktop there is no terminal to read: the box
            // tells as well.
            char text[128];
            snprintf(text, sizeof text, "%s is running already.", title ? title : "The program");
            fprintf(stderr, "%s\n", text);
            // _Exit runs no exit handlers and flushes no streams, so pending output has to be
            // written out first.
            fflush(nullptr);
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title ? title : "", text, nullptr);
            std::_Exit(-1);
        }
        // The size that stands when the display query leaves the rectangle untouched.
        SDL_Rect screen = {0, 0, 640, 480};
        SDL_GetDisplayBounds(0, &screen);
        // A top-most borderless window over the whole primary display, made
        // for OpenGL where that can be had, so that the 3-D device can draw
        // on it later.
        const Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_HIDDEN;
        g.window = SDL_CreateWindow(title ? title : "", screen.x, screen.y, screen.w, screen.h,
                                    flags | SDL_WINDOW_OPENGL);
        if (!g.window)
            g.window =
                SDL_CreateWindow(title ? title : "", screen.x, screen.y, screen.w, screen.h, flags);
        stdWindow_InitEventState(&g.events, g.window);
        if (g.window) {
            // No handler is registered yet, so this message and the two activations below only set
            // the state in g; afterwards the program counts as active before the start-up hook
            // runs.
            stdWindow_WndProc(g.window, WM_CREATE, 0, 0);
            SDL_ShowWindow(g.window);
            // Showing a window activates it; SDL reports that only when a
            // window manager hands over the focus.
            stdWindow_WndProc(g.window, WM_ACTIVATEAPP, 1, 0);
            stdWindow_WndProc(g.window, WM_ACTIVATE, WA_ACTIVE, 0);
            g.paintPending = 1;
        }
    }

    stdApp_SetWindow(g.window);
    stdApp_SetInstance(instance);

    // The hook may pump messages itself. If it takes the quit message that way, g.quit is set and
    // the loop below does not start.
    if (g_hooks.startup && !g_hooks.startup(commandLine ? commandLine : "")) {
        closeWindowLayer();
        return 0;
    }

    g.running = 1;
    while (!g.quit) {
        // The tick runs each time nothing waits, with no delay added here; any pacing is up to the
        // hook.
        if (!messageWaits()) {
            idleTick();
            continue;
        }
        drainMessages();
    }
    g.running = 0;
    closeWindowLayer();
    return g.quitResult;
}

// For code that keeps control for a while: does one tick, or handles all that waits, then returns.
// 0 also stands for a quit with code 0; stdWindow_IsQuitting tells the two apart.
int stdWindow_PumpMessages() {
    if (!messageWaits()) {
        idleTick();
        return 0;
    }
    return drainMessages() ? g.quitResult : 0;
}

// Going full screen only records the flag here, and width and height are ignored. Going windowed
// restores the frame and applies the size. The result is 1 in either case.
int stdWindow_SetFullscreen(int fullscreen, int width, int height) {
    g.fullscreen = fullscreen;
    if (!fullscreen && g.window) {
        // SDL sizes the client area, so no frame sizes are added. The window
        // stays where it is and keeps its place among the others.
        if (SDL_GetWindowFlags(g.window) & SDL_WINDOW_FULLSCREEN)
            SDL_SetWindowFullscreen(g.window, 0);
        SDL_SetWindowBordered(g.window, SDL_TRUE);
        SDL_SetWindowResizable(g.window, SDL_TRUE);
        SDL_SetWindowSize(g.window, width, height);
        SDL_ShowWindow(g.window);
    }
    return 1;
}

void stdWindow_Show() {
    if (g.window) applyShowCommand(g.window, g.showCmd);
}

void stdWindow_Hide() {
    if (g.window) SDL_HideWindow(g.window);
}

// Takes the lowest free slot. Slots are asked in index order, so a handler put in a freed low slot
// comes before older ones above it. The same handler added twice is asked twice; 0 means the table
// is full.
int stdWindow_AddMsgHandler(tWindowMsgHandler handler) {
    for (tWindowHandlerSlot& slot : g.handlers) {
        if (!slot.enabled) {
            slot.handler = handler;
            slot.enabled = 1;
            return 1;
        }
    }
    return 0;
}

// Clears only the first matching slot and returns 1 even when there was none.
int stdWindow_RemoveMsgHandler(tWindowMsgHandler handler) {
    for (tWindowHandlerSlot& slot : g.handlers) {
        if (slot.enabled && slot.handler == handler) {
            slot = {};
            break;
        }
    }
    return 1;
}

// Keeps the pointer, not a copy: the record must stay valid until stdWindow_RemoveDialog.
int stdWindow_AddDialog(tWindowDialog* dialog) {
    if (g.dialogCount >= STDWINDOW_MAX_DIALOGS) return 0;
    g.dialogs[g.dialogCount++] = dialog;
    return 1;
}

int stdWindow_RemoveDialog(tWindowDialog* dialog) {
    for (int i = 0; i < g.dialogCount; i++) {
        if (g.dialogs[i] == dialog) {
            // Closes the gap, so the list stays dense and the remaining dialogs keep their order.
            for (int j = i + 1; j < g.dialogCount; j++) g.dialogs[j - 1] = g.dialogs[j];
            g.dialogs[--g.dialogCount] = nullptr;
            return 1;
        }
    }
    return 0;
}

void stdWindow_SetActivateHandlers(tWindowActivateFunc deactivate, tWindowActivateFunc activate) {
    g.onDeactivate = deactivate;
    g.onActivate = activate;
}

// Either pointer may be null. A caller can save the pair this way and put it back after a
// temporary stdWindow_SetActivateHandlers.
void stdWindow_GetActivateHandlers(tWindowActivateFunc* deactivate, tWindowActivateFunc* activate) {
    if (deactivate) *deactivate = g.onDeactivate;
    if (activate) *activate = g.onActivate;
}

// A dialog's handle in messages is the address of its record, which is why the list is compared
// directly.
int stdWindow_IsProgramWindow(tMsgLParam window) {
    if (window == 0) return 0;
    if (g.window && window == (tMsgLParam)g.window) return 1;
    for (int i = 0; i < g.dialogCount; i++)
        if (window == (tMsgLParam)g.dialogs[i]) return 1;
    return 0;
}

// Works in three stages: the window's own state first, so that handlers already see the new
// activation; then the handler slots; then the default handling. A handler that returns nonzero
// ends the search and its result becomes the answer.
intptr_t stdWindow_WndProc(tWindowHandle window, uint32_t message, tMsgWParam wParam,
                           tMsgLParam lParam) {
    switch (message) {
    case WM_CREATE:
        g.windowActive = 0;
        g.appActivated = 0;
        break;
    case WM_DESTROY:
        // Cleared before the hook, so an activation change during shutdown does not call
        // onDeactivate. Handlers are not asked about WM_DESTROY.
        g.running = 0;
        if (g_hooks.shutdown) g_hooks.shutdown();
        stdWindow_PostQuitMessage(0);
        break;
    case WM_ACTIVATEAPP:
        g.appActivated = wParam != 0;
        break;
    case WM_ACTIVATE: {
        const uint32_t state = stdWindowMsg_LoWord(wParam);
        if (state == WA_ACTIVE || state == WA_CLICKACTIVE) {
            g.windowActive = 1;
            if (g.fullscreen && g.window) SDL_SetWindowAlwaysOnTop(g.window, SDL_TRUE);
            // Runs only after a hand-over. Example: in full screen, WA_INACTIVE naming a dialog
            // sets deactivated and calls onDeactivate; the next WA_ACTIVE clears it and calls
            // onActivate once. A plain loss and return of focus calls neither.
            if (g.deactivated) {
                g.deactivated = 0;
                if (g.onActivate) g.onActivate();
            }
            // The window that holds activation has SDL's keyboard focus already.
        } else {
            if (g.fullscreen && g.window) SDL_SetWindowAlwaysOnTop(g.window, SDL_FALSE);
            // Only a hand-over to another window of this program (a dialog or
            // a box over the full-screen display) gives up the display.
            if (g.fullscreen && g.running && g.appActivated && !g.deactivated &&
                stdWindow_IsProgramWindow(lParam)) {
                g.deactivated = 1;
                if (g.onDeactivate) g.onDeactivate();
            }
            g.windowActive = 0;
        }
        break;
    }
    default:
        break;
    }
    recomputeActive();

    if (message != WM_DESTROY) {
        // Every enabled slot is asked, so removing a handler in a low slot
        // never hides one registered above it.
        for (int i = 0; i < STDWINDOW_MAX_HANDLERS; i++) {
            // Copied, so this step does not depend on the table if the handler removes itself
            // while it runs.
            const tWindowHandlerSlot slot = g.handlers[i];
            if (!slot.enabled || !slot.handler) continue;
            int32_t result = 0;
            if (slot.handler(window, message, wParam, lParam, &result)) return result;
        }
    }
    return stdWindow_DefWindowProc(window, message, wParam, lParam);
}

intptr_t stdWindow_DefWindowProc(tWindowHandle window, uint32_t message, tMsgWParam wParam,
                                 tMsgLParam lParam) {
    const int isMain = window && window == g.window;
    switch (message) {
    case WM_SYSCOMMAND:
        if (!isMain) return 0;
        // The low four bits of a system command are reserved for the system and have to be masked
        // off before comparing.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Closing goes step by step through stdWindow_WndProc: SC_CLOSE sends WM_CLOSE, which
            // destroys the window, which sends WM_DESTROY and posts the quit message. A handler
            // can stop it by taking WM_SYSCOMMAND or WM_CLOSE.
            stdWindow_SendMessage(window, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            SDL_MinimizeWindow(window);
            break;
        case SC_MAXIMIZE:
            SDL_MaximizeWindow(window);
            break;
        case SC_RESTORE:
            SDL_RestoreWindow(window);
            break;
        default:
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (isMain && wParam == VK_F4 && (lParam & KF_ALTDOWN))
            stdWindow_SendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_CLOSE:
        if (isMain) stdWindow_DestroyWindow();
        return 0;
    case WM_SETCURSOR:
        if (isMain && stdWindowMsg_LoWord((uint64_t)lParam) == HTCLIENT) {
            SDL_Cursor* arrow = SDL_GetDefaultCursor();
            // This message precedes each mouse move and button message, so the arrow is set only
            // when another cursor is showing. A handler that wants its own cursor takes the
            // message first.
            if (arrow && SDL_GetCursor() != arrow) SDL_SetCursor(arrow);
            return 1;
        }
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return 0;
    }
}

// Only queues, so the message is handled in a later dispatch; 0 means the queue was full. WM_PAINT
// just marks the window for painting.
int stdWindow_PostMessage(tWindowHandle window, uint32_t message, tMsgWParam wParam,
                          tMsgLParam lParam) {
    return queuePush({window, message, wParam, lParam});
}

// Handled at once, ahead of all queued messages, with the handler's result returned. Other
// windows, dialogs included, get 0.
intptr_t stdWindow_SendMessage(tWindowHandle window, uint32_t message, tMsgWParam wParam,
                               tMsgLParam lParam) {
    if (!window || window != g.window) return 0;
    return stdWindow_WndProc(window, message, wParam, lParam);
}

// One flag and one code: a second call before the message is taken replaces the first code, and
// destroying the window posts 0.
void stdWindow_PostQuitMessage(int code) {
    g.quitPosted = 1;
    g.quitCode = code;
}

void stdWindow_InvalidateWindow() {
    if (g.window) g.paintPending = 1;
}

void stdWindow_ValidateWindow() {
    g.paintPending = 0;
}

int stdWindow_DestroyWindow() {
    SDL_Window* window = g.window;
    if (!window) return 0;
    // Sent while the window still exists, so the shutdown hook can release what depends on it; the
    // pointers to it are cleared only afterwards.
    stdWindow_WndProc(window, WM_DESTROY, 0, 0);
    SDL_DestroyWindow(window);
    g.window = nullptr;
    g.events.window = nullptr;
    g.paintPending = 0;
    stdApp_SetWindow(nullptr);
    return 1;
}

int stdWindow_IsAppActive() {
    return g.appActive;
}

int stdWindow_IsQuitting() {
    return g.quit;
}

int stdWindow_IsFullscreen() {
    return g.fullscreen;
}

int stdWindow_IsRunning() {
    return g.running;
}

void stdWindow_InitEventState(tWindowEventState* state, tWindowHandle window) {
    *state = {};
    state->window = window;
}

// Works only on the state passed in and not on g, so it can run without a window. Returns the
// number of messages written, 0 for events that have no counterpart.
int stdWindow_TranslateEvent(tWindowEventState* state, const SDL_Event* event, tWindowMsg* out,
                             int maxOut) {
    if (!state || !event || !out || maxOut <= 0) return 0;
    MsgWriter w{out, maxOut, 0, state->window};
    switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return translateKey(state, event->key, w);
    case SDL_TEXTINPUT:
        return translateText(state, event->text, w);
    case SDL_MOUSEMOTION: {
        // Taken afresh from the event's own mask, which corrects the held buttons if a press or
        // release was missed.
        state->buttons = buttonsFromMask(event->motion.state);
        state->mouseX = clamp16(event->motion.x);
        state->mouseY = clamp16(event->motion.y);
        const tMsgLParam at = stdWindowMsg_MakeLParam(state->mouseX, state->mouseY);
        w.put(WM_SETCURSOR, (tMsgWParam)state->window,
              stdWindowMsg_MakeLParam(HTCLIENT, WM_MOUSEMOVE));
        w.put(WM_MOUSEMOVE, heldFlags(state), at);
        return w.count;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const SDL_MouseButtonEvent& b = event->button;
        const int down = event->type == SDL_MOUSEBUTTONDOWN;
        const uint32_t flag = buttonFlag(b.button);
        if (!flag) return 0;
        // Updated before the message is built: a press includes its own button in the held flags,
        // a release does not.
        if (down)
            state->buttons |= flag;
        else
            state->buttons &= ~flag;
        state->mouseX = clamp16(b.x);
        state->mouseY = clamp16(b.y);
        uint32_t message;
        tMsgWParam wParam = heldFlags(state);
        switch (flag) {
        case MK_LBUTTON:
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
        case MK_RBUTTON:
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        case MK_MBUTTON:
            message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
        default:
            message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
            // Both extra buttons share one message, so the high word of wParam says which one it
            // was.
            wParam = stdWindowMsg_MakeWParam((int)heldFlags(state),
                                             flag == MK_XBUTTON1 ? XBUTTON1 : XBUTTON2);
            break;
        }
        w.put(WM_SETCURSOR, (tMsgWParam)state->window, stdWindowMsg_MakeLParam(HTCLIENT, message));
        w.put(message, wParam, stdWindowMsg_MakeLParam(state->mouseX, state->mouseY));
        return w.count;
    }
    case SDL_MOUSEWHEEL: {
        int notches = event->wheel.y;
        if (event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches == 0) return 0;
        // The limit of 300 keeps the multiplication from overflowing, and clamp16 then fits the
        // result. With WHEEL_DELTA at 120, 2 notches give 240, while 300 give 36000 and end up as
        // 32767.
        const int delta =
            clamp16(notches > 300 ? 300 * WHEEL_DELTA
                                  : (notches < -300 ? -300 * WHEEL_DELTA : notches * WHEEL_DELTA));
        // The pointer position is the last one seen in the window.
        w.put(WM_MOUSEWHEEL, stdWindowMsg_MakeWParam((int)heldFlags(state), delta),
              stdWindowMsg_MakeLParam(state->mouseX, state->mouseY));
        return w.count;
    }
    case SDL_WINDOWEVENT:
        return translateWindowEvent(state, event->window, w);
    case SDL_QUIT:
        w.put(WM_CLOSE, 0, 0);
        return w.count;
    default:
        return 0;
    }
}

// Returns 0 while video is not started or the mode is unknown. SDL counts only the bits in use, so
// a desktop in SDL_PIXELFORMAT_RGB888 gives 24 although its pixels take 32.
int stdWindow_GetDesktopDepth() {
    SDL_DisplayMode mode;
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
    return (int)SDL_BITSPERPIXEL(mode.format);
}

// Blocks until the box is closed. Returns 1 when it was shown; otherwise the text goes to stderr
// and the result is 0. Unknown kinds show as information.
int stdWindow_MessageBox(const char* title, const char* text, int kind) {
    const Uint32 flags = kind == STDWINDOW_BOX_ERROR     ? SDL_MESSAGEBOX_ERROR
                         : kind == STDWINDOW_BOX_WARNING ? SDL_MESSAGEBOX_WARNING
                                                         : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(flags, title ? title : "", text ? text : "", nullptr) == 0)
        return 1;
    fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
    return 0;
}
