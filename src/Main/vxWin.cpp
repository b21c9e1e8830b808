#include "Main/vxWin.h"

#include <cstdlib>
#include <string>

#include "General/stdDisplay.h"
#include "General/stdRegistry.h"
#include "General/stdString.h"
#include "Main/vxCogVerbs.h"
#include "Main/vxHud.h"
#include "Main/vxMode.h"
#include "Main/vxRes.h"
#include "Main/vxStrings.h"
#include "Platform/stdApp.h"
#include "Platform/stdInput.h"

const uint8_t vxWin_aAppGuid[16] = {0x4f, 0x52, 0x56, 0x41, 0x4e, 0x45, 0x11, 0xd2,
                                    0x9c, 0x3e, 0x00, 0x60, 0x97, 0x1a, 0x7b, 0x05};

namespace {

int g_started = 0;
int32_t g_installType = 0;

// The game window.
int g_inGame = 0;
int g_cursorHidden = 0; // hidden on entry, shown again on leave

// The keyboard hook: the library and its two entries (never found here),
// the state last asked for, and how often the library was looked for.
typedef void (*tHookEntry)();
void* g_hookLibrary = nullptr;
tHookEntry g_hookOn = nullptr, g_hookOff = nullptr;
int g_hookState = 0;
int g_hookTries = 0;

// The box shows UTF-8; the texts are 16-bit.
std::string utf8(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) {
        const uint32_t c = *text;
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | c >> 6);
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xE0 | c >> 12);
            out += (char)(0x80 | (c >> 6 & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void showBox(const char16_t* text) {
    const std::string caption = utf8(vxStrings_Get("ERROR"));
    stdWindow_MessageBox(caption.c_str(), utf8(text).c_str(), STDWINDOW_BOX_ERROR);
}

// Brings the cursor's display counter to exactly -1.
void holdCursorHidden() {
    int count = stdInput_ShowCursor(0);
    while (count < -1) count = stdInput_ShowCursor(1);
    while (count > -1) count = stdInput_ShowCursor(0);
}

} // namespace

void vxWin_Install() {
    stdApp_SetGuid(vxWin_aAppGuid);
    char cdPath[128];
    stdRegistry_ReadString("CD Path", cdPath, sizeof cdPath, "");
    vxRes_SetCDPath(cdPath);
    g_installType = stdRegistry_ReadInt("InstallType", 9);
    vxRes_SetInstallType(g_installType);
    stdWindow_AddMsgHandler(vxWin_EraseHandler);
    g_started = 1;
}

void vxWin_Uninstall() {
    stdWindow_RemoveMsgHandler(vxWin_EraseHandler);
    stdRegistry_Close();
    g_started = 0;
}

int32_t vxWin_GetInstallType() {
    return g_installType;
}

int vxWin_EraseHandler(tWindowHandle, uint32_t message, tMsgWParam, tMsgLParam, int32_t* result) {
    if (message != WM_ERASEBKGND) return 0;
    if (result) *result = 1;
    return 1;
}

int vxWin_CheckColorDepth() {
    const int bits = stdWindow_GetDesktopDepth();
    if (bits != 0 && bits < 8) vxWin_FatalError("ERR_NEED_256_COLOR", "");
    return 1;
}

void vxWin_EnterGameWindow(int fullscreen, int width, int height) {
    g_inGame = 1;
    stdWindow_Show();
    g_cursorHidden = fullscreen;
    if (fullscreen)
        stdInput_ShowCursor(0);
    else
        stdWindow_SetFullscreen(0, width, height);
    stdWindow_ValidateWindow();
    stdWindow_AddMsgHandler(vxWin_GameMsgHandler);
}

void vxWin_LeaveGameWindow() {
    if (!g_inGame) return;
    g_inGame = 0;
    stdWindow_RemoveMsgHandler(vxWin_GameMsgHandler);
    if (g_cursorHidden) stdInput_ShowCursor(1);
    g_cursorHidden = 0;
}

int vxWin_IsInGame() {
    return g_inGame;
}

int vxWin_GameMsgHandler(tWindowHandle, uint32_t message, tMsgWParam wParam, tMsgLParam lParam,
                         int32_t* result) {
    int handled = 0;
    switch (message) {
    case WM_SYSKEYDOWN:
        // Alt+F4 pressed while playing is a slip of the fingers on the
        // controls: it does not end the game. A close that the window manager
        // asks for (its close button, its menu) comes as WM_CLOSE and is let
        // through, so the program ends cleanly from a level as from a menu.
        handled = wParam == VK_F4 && (lParam & KF_ALTDOWN);
        break;
    case WM_SETCURSOR:
        handled = stdWindow_IsFullscreen();
        break;
    case WM_KEYDOWN:
        // An in-level cut-scene's script hears Escape first.
        if (wParam == VK_ESCAPE && vxCogVerbs_EscapeCutscene()) break;
        if (wParam == VK_ESCAPE && vxHud_IsChatOpen())
            vxHud_CloseChat();
        else if (wParam == VK_ESCAPE)
            vxMode_RequestInGameMenu();
        else if (wParam == VK_LWIN || wParam == VK_RWIN)
            handled = 1;
        break;
    case WM_CHAR:
        if (vxHud_IsChatOpen()) {
            vxHud_ChatChar((int)wParam);
            handled = 1;
        }
        break;
    default:
        break;
    }
    if (handled && result) *result = 1;
    holdCursorHidden();
    return handled;
}

int vxWin_RunJoystickControlPanel() {
    return 0;
}

void vxWin_ErrorBoxV(const char* key, const char* conversions, va_list args) {
    char16_t text[1024];
    vxStrings_FormatV(text, 1024, key, conversions, args);
    showBox(text);
}

void vxWin_ErrorBox(const char* key, const char* conversions, ...) {
    va_list args;
    va_start(args, conversions);
    vxWin_ErrorBoxV(key, conversions, args);
    va_end(args);
}

void vxWin_FatalError(const char* key, const char* conversions, ...) {
    stdDisplay_CloseForFatal();
    char16_t text[512];
    va_list args;
    va_start(args, conversions);
    vxStrings_FormatV(text, 512, key, conversions, args);
    va_end(args);
    showBox(text);
    std::exit(1);
}

void vxWin_SetKeyboardHook(int on) {
    on = on ? 1 : 0;
    if (on == g_hookState) return;
    if (!g_hookLibrary) {
        // The library's place: nothing of the kind exists on this platform,
        // so the entries stay empty and the calls are skipped.
        ++g_hookTries;
        g_hookOn = g_hookOff = nullptr;
    }
    if (tHookEntry entry = on ? g_hookOn : g_hookOff) entry();
    g_hookState = on;
}

int vxWin_GetKeyboardHook() {
    return g_hookState;
}

int vxWin_GetHookLoadTries() {
    return g_hookTries;
}
