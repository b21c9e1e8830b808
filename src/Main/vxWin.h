// The few places where the game layer meets the desktop itself: the
// installation values in the settings store, the network application
// identifier, the desktop's colour depth, the window while the game is
// shown, error boxes and the fatal error, and the keyboard hook that blocks
// the system keys.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "Platform/stdWindow.h"

// Every copy of the game finds the others' network sessions under it.
extern const uint8_t vxWin_aAppGuid[16];

// Sets the application identifier, hands "CD Path" to the resource manager,
// reads "InstallType" (9 when missing) and keeps the window's background
// from being erased. The settings key must be open.
void vxWin_Install();
// Removes the handler and closes the settings key.
void vxWin_Uninstall();
int32_t vxWin_GetInstallType();

// Marks WM_ERASEBKGND handled: the window's background is never erased.
int vxWin_EraseHandler(tWindowHandle window, uint32_t message, tMsgWParam wParam, tMsgLParam lParam,
                       int32_t* result);

// 1 for a desktop of 8 bits per pixel or more (or none to ask); below, the
// fatal error "ERR_NEED_256_COLOR".
int vxWin_CheckColorDepth();

// While the game is shown: Alt+F4 does not close the window (the window
// manager's close request still ends the program), the system keys do
// nothing, Escape goes to an in-level cut-scene's script or asks for the
// in-game menu, and the cursor stays hidden.
// Full screen hides the cursor; a window gets the mode's client size.
void vxWin_EnterGameWindow(int fullscreen, int width, int height);
// Once for every enter; a second leave does nothing.
void vxWin_LeaveGameWindow();
int vxWin_IsInGame();
int vxWin_GameMsgHandler(tWindowHandle window, uint32_t message, tMsgWParam wParam,
                         tMsgLParam lParam, int32_t* result);

// There is no joystick control panel here: 0.
int vxWin_RunJoystickControlPanel();

// An error box: the key's text, formatted with the arguments when its
// conversions are exactly `conversions` (vxStrings_Format), under the text of
// "ERROR". Returns when the box is closed.
void vxWin_ErrorBox(const char* key, const char* conversions, ...);
void vxWin_ErrorBoxV(const char* key, const char* conversions, va_list args);
// Gives the display back to the desktop, shows the error box and ends the
// process with exit code 1.
[[noreturn]] void vxWin_FatalError(const char* key, const char* conversions, ...);

// The outside keyboard hook that blocks the system keys: a request for the
// state last asked for does nothing; a changing one looks for the hook
// library until it is found, calls its entry when there is one, and keeps
// the state either way. The library is never there on this platform.
void vxWin_SetKeyboardHook(int on);
int vxWin_GetKeyboardHook();
// How often the library was looked for.
int vxWin_GetHookLoadTries();
