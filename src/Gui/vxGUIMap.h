// The map screen of the in-game menu: the level's overlay map on a canvas,
// turned, moved and zoomed with held buttons or turning by itself.
#pragma once

#include <cstdint>

#include "Gui/vxGUIRender.h"
#include "Render/gfxMatrix.h"

// Element ids of the held buttons, the spin and reset buttons.
enum {
    VXGUIMAP_ZOOM_IN = 100,
    VXGUIMAP_ZOOM_OUT = 101,
    VXGUIMAP_TURN_LEFT = 102,
    VXGUIMAP_TURN_RIGHT = 103,
    VXGUIMAP_TILT_UP = 104,
    VXGUIMAP_TILT_DOWN = 105,
    VXGUIMAP_MOVE_LEFT = 106,
    VXGUIMAP_MOVE_RIGHT = 107,
    VXGUIMAP_MOVE_UP = 108,
    VXGUIMAP_MOVE_DOWN = 109,
    VXGUIMAP_SPIN = 110,
    VXGUIMAP_RESET = 111,
};

// The canvas's place on the screen and its size.
constexpr int VXGUIMAP_X = 40;
constexpr int VXGUIMAP_Y = 40;
constexpr int VXGUIMAP_WIDTH = 520;
constexpr int VXGUIMAP_HEIGHT = 320;

// What the screen shows from: the camera's offset from the player and the
// world's placement before it, the angles that build the placement, and
// the timers of the held buttons and the spin.
struct tGUIMapView {
    int32_t open; // the map drawing is set up (a renderer, canvas and camera)
    tMatrix34 cameraOffset;
    tMatrix34 world;
    tVector3 userAngles; // pitch, yaw, roll in degrees
    tVector3 autoAngles;
    int32_t autoRotate;
    uint32_t nextRepeat;
    uint32_t nextSpin;
};

// Binds the menu. 1.
int vxGUIMap_Startup();
void vxGUIMap_Shutdown();
// Runs the screen until it is left; its result.
int vxGUIMap_Show();

// The canvas's draw handler: the map drawn into its buffer, the buffer
// copied to the screen.
void vxGUIMap_DrawMap(tGUIElement* element, tGUIMenu* menu, tVBuffer* target, int full);
// Every pass of the loop: the pressed button repeats every 50 ms; with none
// pressed the spin turns the view 5 degrees every 50 ms.
void vxGUIMap_Idle(tGUIMenu* menu);
// The held buttons act in the idle, not on release. 0.
int vxGUIMap_ClickMove(tGUIElement* element, tGUIMenu* menu, int x, int y, int doubleClick);
// Toggles the spin. 0.
int vxGUIMap_ClickAutoRotate(tGUIElement* element, tGUIMenu* menu, int x, int y, int doubleClick);
// The view as on entry. 0.
int vxGUIMap_ClickReset(tGUIElement* element, tGUIMenu* menu, int x, int y, int doubleClick);

tGUIMenu* vxGUIMap_GetMenu();
const tGUIMapView* vxGUIMap_GetView();
// The canvas's buffer while the screen runs (520 x 320, 8 bits); else null.
tVBuffer* vxGUIMap_GetBuffer();
