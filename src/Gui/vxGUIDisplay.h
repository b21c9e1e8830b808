// The display settings: which display device, mode and 3-D device the game
// view opens, whether it draws through the 3-D device, the view size,
// brightness and the renderer's limits (the game view's tDisplaySettings).
// Start-up lists the display layer's devices, chooses the defaults, reads
// the stored values and finds a 3-D device able to draw the game; shutdown
// writes the values back. The Display tab of setup edits them; its
// Advanced screen ("-displayConfig" or "-devMode") picks devices and render
// modes directly.
#pragma once

#include <cstdint>

struct tDisplayEnvironment;
struct tGUIMenu;
struct t3DDevice;

// The software renderer's 3-D device identity: fixed bytes of ours, which
// no 3-D device carries, stored like any other.
extern const uint8_t vxGUIDisplay_softwareGuid[16];

// The basic test of a 3-D device for the game: hardware, perspective
// texturing, a depth buffer, RGB colour and 16-bit rendering; the full test
// also asks for one of alpha textures, stippled alpha or blended alpha.
int vxGUIDisplay_Is3DCapable(const t3DDevice* device, int full);
// The device and 3-D device the game would draw through: first among the
// secondary hardware outputs with the full test, then among all with the
// basic test. 1 when one was found.
int vxGUIDisplay_Find3DDevice(const tDisplayEnvironment* env, int* device, int* device3D);

// Builds the device list and fills the settings from the defaults and the
// stored values (each outside its table held to it, a mode not in the
// device's list the default mode); the fatal error "ERR_NEED_256_COLOR"
// when the default device has no 8-bit mode. 1.
int vxGUIDisplay_Startup();
// Frees the device list and writes the stored values.
void vxGUIDisplay_Shutdown();

// The Display tab: 1 after OK, -1 after Cancel, Escape or a game-mode
// change (the settings as they were, Advanced's choices among them).
int vxGUIDisplay_Show();
// The Advanced screen: 1 after OK, else -1.
int vxGUIDisplay_ShowAdvanced();
// The view-size table for the chosen mode.
void vxGUIDisplay_UpdateViewSizes();
void vxGUIDisplay_FillModeList();
void vxGUIDisplay_FillDeviceList();
void vxGUIDisplay_Fill3DDeviceList();
void vxGUIDisplay_FillRenderOptionLists();

// 1 when a 3-D device able to draw the game was found at start-up.
int vxGUIDisplay_Is3DAvailable();
// The device list (null before start-up).
const tDisplayEnvironment* vxGUIDisplay_GetEnvironment();
// A text entry's decimal number: leading blanks and a sign allowed,
// saturating at the 32-bit limits; 0 when no digit starts it.
int32_t vxGUIDisplay_ReadDecimal(const char16_t* text);

tGUIMenu* vxGUIDisplay_GetMenu();
tGUIMenu* vxGUIDisplay_GetAdvancedMenu();
