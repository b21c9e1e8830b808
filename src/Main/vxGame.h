// The game view: the display device and mode the display settings choose,
// opened for play with the renderer's canvas for the chosen view size; every
// frame drawn in one order; the view-size, gamma and screenshot operations.
#pragma once

#include <cstdint>

struct tCanvas;
struct tDisplayDeviceDesc;
struct tVBuffer;

constexpr int VXGAME_NUM_VIEW_SIZES = 11;
constexpr int VXGAME_NUM_GAMMA_LEVELS = 10;
constexpr int VXGAME_SOFTWARE_3D = 69; // the 3-D device index of the software renderer
constexpr int VXGAME_MAX_SHOT = 9999;  // screenshot numbers run 0..9999

// A view size in pixels of the display mode.
struct tViewSize {
    uint32_t width, height;
    float centerX, centerY;
};

// What the game view opens and how it draws. The display screen reads and
// writes the stored values; until then the defaults hold: the first
// full-screen device at 640 x 480 in 8-bit colour, drawn in software, the
// view filling the screen with the status panels over its lower corners.
struct tDisplaySettings {
    int32_t device = 0;   // in the display layer's device list
    int32_t mode = 0;     // in that device's mode list
    int32_t device3D = 0; // in its 3-D device list, or VXGAME_SOFTWARE_3D
    uint8_t displayGuid[16] = {};
    uint8_t device3DGuid[16] = {};
    int32_t b3DAccel = 0;
    int32_t viewSize = 9; // 0..10
    tViewSize viewSizes[VXGAME_NUM_VIEW_SIZES] = {};
    int32_t gammaLevel = 0; // 0..9
    int32_t bRGBVertex = 1;
    int32_t minTextureDimension = 1;
    int32_t geometryMode = 4; // 1..4, the most the scene draws
    int32_t lightingMode = 3; // 0..3
    int32_t textureMode = 1;  // 0 affine, 1 perspective-correct
    int32_t bNoPageFlip = 0;
    int32_t bSysBackbuffer = 0; // draw into a buffer of its own, copied to the screen
    int32_t bClearDisplay = 0;  // clear the screen before every frame
};

extern tDisplaySettings vxGame_displaySettings;
// Set by the display screen once it has read the stored settings; while it
// is clear the game view's start-up chooses the display itself.
extern int32_t vxGame_bSettingsRead;
// The settings that last opened the view, put back when a later open fails.
extern tDisplaySettings vxGame_lastGoodSettings;
// Frames drawn since the display opened.
extern uint32_t vxGame_numFrames;
// The next screenshot number to try.
extern int32_t vxGame_shotCounter;

// The built-in values, without asking the display for a device or mode.
void vxGame_ResetDisplaySettings();
// The first full-screen device, its mode nearest 640 x 480 in 8-bit colour
// (the fatal error "ERR_NEED_256_COLOR" when that is not 8-bit), and the
// view sizes of that mode. The display must be started.
void vxGame_ChooseDisplay();

// The device most like the wanted one and its mode nearest width x height at
// the bits per pixel (16: 5-6-5), into the settings with the view sizes of
// that mode. The bits per pixel of the mode found; 0 (settings untouched)
// when the device does not open.
int vxGame_SelectDisplay(const tDisplayDeviceDesc* wanted, int width, int height, int bpp);

// Starts the display layer, sets the gamma table, starts the palette
// effects and the cameras, and chooses the display unless the stored
// settings were read. 0, with nothing started, when the display does not
// start.
int vxGame_Startup();
void vxGame_Shutdown();

// Opens the chosen device and mode for play with the level's palette, the
// renderer (software or 3-D device) and the view. 1, or 0 on any failure.
// With "-windowGUI" a software view opens in the program's window, at the
// chosen mode's size, in place of the chosen full-screen device.
int vxGame_OpenDisplay(const uint8_t* palette);
// Closes the view and the renderer; the device and mode stay for the menus.
void vxGame_CloseDisplay();
int vxGame_IsOpen();
int vxGame_Is3D();
// The buffer frames are drawn into, and the canvas of the view.
tVBuffer* vxGame_GetDrawBuffer();
tCanvas* vxGame_GetCanvas();

// The canvas and the renderer's modes for the view size.
void vxGame_SetupView();
// One frame, presented: the scene, what is drawn over it, a screenshot when
// recording, and the present.
void vxGame_Draw();
// The two halves of a frame, for a program that draws over the scene itself.
void vxGame_DrawScene();
void vxGame_Present();
// The view-size table for a mode.
void vxGame_BuildViewSizes(int width, int height, tViewSize* table);
void vxGame_ViewSizeUp();
void vxGame_ViewSizeDown();
// The next gamma level, 9 wrapping to 0.
void vxGame_GammaStep();
// "SHOT%04d.PCX" (8-bit) or "SHOT%04d.BMP" (3-D device, 16-bit) with the first
// number from the counter on that no file holds, in the user folder. 1, or
// 0 when no picture was written (every number taken: a warning).
int vxGame_Screenshot();
// The frame as a picture file: PCX when the name ends in ".pcx" and the
// frame is 8-bit, else BMP (8-bit with its palette, or 24-bit). The colours
// are those the screen shows. 1, or 0 when nothing was written.
int vxGame_WriteShot(const char* name);
// The game palette once more, after the program was away.
void vxGame_ReapplyPalette();

// The palette the view opened with (768 bytes).
const uint8_t* vxGame_GetPalette();

// The statistics line as the last second made it; empty when none.
const char* vxGame_GetStatsLine();
