// The engine's seven camera slots and the current one.
//
// Each slot wraps a renderer camera and a way of placing it every drawn
// frame relative to its focus things: through the focus's eyes, behind it,
// orbiting it, from a fixed direction, or with a fixed matrix. A slot also
// carries a zoom that animates its field of view; one view shake is shared
// by all. The draw entry updates the current slot and makes its renderer
// camera the renderer's.
//
// Slot numbers come from scripts and from other machines, so a slot is found
// by number through veskCamera_GetSlot, which refuses 3 (a slot without a
// renderer camera) and anything outside 0..6; every operation taking a slot
// refuses one that is not a usable slot of the table.
#pragma once

#include <cstdint>

#include "Render/gfxCamera.h"
#include "Render/gfxMatrix.h"

struct tCanvas;
struct tSector;
struct tThing;

enum {
    CAMERA_FIRST_PERSON = 1,
    CAMERA_CHASE = 4,
    CAMERA_EXTERNAL = 8, // placed from outside: its view matrix is left as it is
    CAMERA_ORBIT = 32,
    CAMERA_FIXED_DIRECTION = 64,
    CAMERA_FIXED_MATRIX = 128,
};

constexpr int VESKCAMERA_NUM_SLOTS = 7;
constexpr int VESKCAMERA_UNUSED_SLOT = 3;
// A first-person view leans at most this far into sideways motion.
constexpr float VESKCAMERA_MAX_LEAN = 8.0f;

struct tCameraSlot {
    int32_t type;     // CAMERA_*
    int32_t priority; // below the current camera's it cannot become current
    float fov;        // the slot's own; the renderer camera's differs while zoomed or warped
    float aspect;
    tThing* primaryFocus;
    tThing* secondaryFocus;
    tSector* sector; // the sector the eye is in, found every update
    tVector3 offset; // the chase camera's eye offset in the focus's frame
    float extra[3];  // kept for the network and save records
    tMatrix34 view;  // the camera's world placement
    tVector3 pos;    // copied from the view at the end of every update
    tVector3 angles; // pitch, yaw, roll of the view
    tCamera render;  // the renderer camera; owns its frustum
    int32_t zoomActive;
    float zoomMagnification; // 1 when not zoomed
    float zoomScale;         // 1 / magnification: the mip scale and the things' depth factor
    float zoomTarget;        // field of view the zoom runs to
    float zoomRate;          // degrees a second
};

extern tCameraSlot veskCamera_aSlots[VESKCAMERA_NUM_SLOTS];
extern tCameraSlot* veskCamera_pCurCamera; // null until a slot is made current
extern int32_t veskCamera_changed;         // 1 (or 2) whenever a slot became current
extern uint32_t veskCamera_stateFlags;     // bit 0 stops the idle camera

// Sets up every slot of the table but 3 (field of view 90, aspect 1, no
// canvas, no focus) and slot 1's chase offset, and makes the current camera
// the one the sound mixer hears from (shutdown takes it away). 1.
int veskCamera_Startup();
// Frees every slot's renderer camera; no current camera.
void veskCamera_Shutdown();

// Slot `number`, or null for 3 and numbers outside 0..6.
tCameraSlot* veskCamera_GetSlot(int number);
// The slot's number, or -1 for anything that is not a usable slot.
int veskCamera_GetSlotNumber(const tCameraSlot* slot);

// Stores the values and (re)initialises the renderer camera: near 1/64, far
// 64, attenuation 0.4 and 0.8, the canvas when given; the view at the origin,
// the zoom off. 1, or 0 for a refused slot or when memory runs out.
int veskCamera_Init(tCameraSlot* slot, int32_t priority, int32_t type, float fov, float aspect,
                    tCanvas* canvas, tThing* primary, tThing* secondary);

// A slot of the caller's own, outside the table, set up as Init does; null
// when memory runs out. Free releases it with its renderer camera (a slot of
// the table is refused).
tCameraSlot* veskCamera_New(int32_t type, int32_t priority, float fov, float aspect,
                            tCanvas* canvas, tThing* primary, tThing* secondary);
void veskCamera_Free(tCameraSlot* slot);
// Frees the slot's renderer camera only.
void veskCamera_ReleaseRender(tCameraSlot* slot);
// The renderer camera made again with the field of view it has now (zoomed
// or not), the aspect and, when given, the canvas; the renderer's current
// camera stays current. 1, or 0 for slot 3 or when memory runs out.
int veskCamera_Reset(tCameraSlot* slot, float aspect, tCanvas* canvas);

// Gives every slot's renderer camera the canvas and aspect, keeping its field
// of view, and updates the current camera once. 0 when a canvas is already
// set (until released).
int veskCamera_SetCanvas(tCanvas* canvas, float aspect);
void veskCamera_ReleaseCanvas();

// Level open: the world's camera focus thing becomes every slot's focus
// (slots 0 and 1 without a secondary one), slot 0 current, cycle position 0.
void veskCamera_Open();
// Level close: the slots' focus things and sectors go with the level's
// records, so that no slot names them when a saved game opens its level.
void veskCamera_Close();

// A slot whose priority is below the current camera's is refused (0).
// Otherwise it becomes current, its renderer camera the renderer's; an orbit
// camera starts 45 degrees of yaw round from the focus's heading; the slot is
// updated once. 1.
int veskCamera_MakeCurrent(tCameraSlot* slot);
// The cycle of slots 0 and 1: the position advances even when the change is
// refused.
void veskCamera_Cycle();
void veskCamera_ReselectCycle();
// 0 when the slot's priority is below the current camera's; else marks the
// camera changed (2) and 1.
int veskCamera_CheckPriority(tCameraSlot* slot);

void veskCamera_SetFocus(tCameraSlot* slot, tThing* primary, tThing* secondary);
tThing* veskCamera_GetPrimaryFocus(const tCameraSlot* slot);
tThing* veskCamera_GetSecondaryFocus(const tCameraSlot* slot);

// Animates the field of view to 2 atan(1 / magnification) at `rate` degrees a
// second, or sets it at once for rate 0. Nothing without a canvas, when the
// view would not change, or for a magnification that is not a number above
// 0.
void veskCamera_SetZoom(tCameraSlot* slot, float magnification, float rate);
// One frame of a running zoom; the zoom active flag after it.
int veskCamera_ZoomStep(tCameraSlot* slot);

// Places the slot's view for this frame by its type. A slot whose primary
// focus is none or a released record keeps its view.
void veskCamera_Update(tCameraSlot* slot);
// Where an eye wanted at `to` may stand, seen from `from` in `sector`: the
// collision search (radius and flags as given) moves `to` back short of the
// first wall or thing in the way (items, weapons, things it starts in and
// `ignore` are passed); the sector of the eye.
tSector* veskCamera_PlaceEye(tThing* ignore, tSector* sector, const tVector3* from, tVector3* to,
                             float radius, uint32_t searchFlags);

// The shake shared by all slots: an offset and angles that every update adds
// to the view and decays towards 0 at the two rates (units and degrees a
// second).
void veskCamera_SetShake(const tVector3* offset, const tVector3* angles, float offsetRate,
                         float angleRate);
void veskCamera_GetShake(tVector3* offset, tVector3* angles, float* offsetRate, float* angleRate);
// The position in the cycle of slots 0 and 1 (0 or 1), for saves and peers.
int veskCamera_GetCyclePos();
void veskCamera_SetCyclePos(int pos);
void veskCamera_SetStateFlags(uint32_t flags);
uint32_t veskCamera_GetStateFlags();

// The fixed direction of slot 5 (normalised at every update) and the fixed
// matrix of slot 6.
void veskCamera_SetFixedDirection(const tVector3* direction);
void veskCamera_SetFixedMatrix(const tMatrix34* matrix);
