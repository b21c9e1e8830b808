// The scene driver: draws the current world from the current engine camera.
//
// It walks from the camera's sector through the adjoins, narrowing the view
// to each adjoin's rectangle on screen, and lists the sectors it sees; it
// gathers the dynamic lights of the things near them, lights their vertices,
// and queues into the renderer's draw list, each pass with its own render
// options: the visible sectors' surfaces (the world pass), the things in and
// near them, and last the see-through adjoin surfaces, depth-sorted. It sends
// "sighted" the first time a sector or thing is seen, and keeps the
// level-wide light flash, the infrared view and the water view warp.
//
// The walk goes on through every adjoin whose clipped polygon keeps three
// vertices while the renderer culls back faces (its default), so a sector
// reached by many paths is walked by each; a revisit whose rectangle the
// rectangles already walked from that sector cover reaches nothing new and
// is cut, and a step budget per frame bounds what is left.
#pragma once

#include <cstdint>

#include "Render/gfxCamera.h"
#include "Render/gfxLight.h"

struct tSector;
struct tSurface;
struct tThing;

// Render flags, set by the game view.
enum : uint32_t {
    RENDERF_VERTEX_LIGHT = 0x2,   // dynamic vertex lighting of the visible sectors
    RENDERF_TRIANGLES = 0x8,      // surfaces of four or more vertices go as triangles
    RENDERF_POLY_FILLERS = 0x20,  // the software world pass skips the span buffer
    RENDERF_DEVICE_VERTEX = 0x80, // with a 3-D device the world pass lights by vertex
};

constexpr int VESKRENDER_MAX_VISIBLE = 128;
constexpr int VESKRENDER_MAX_DRAW_SECTORS = 160;
constexpr int VESKRENDER_MAX_SECOND = 32;
constexpr int VESKRENDER_MAX_LIGHTS = 32;
constexpr int VESKRENDER_MAX_SPRITES = 8; // sprite things a software frame queues
// Things drawn after the others (thing flag 0x80000000) kept a frame; more
// are drawn where they are met.
constexpr int VESKRENDER_MAX_LAST = 64;
// Rectangles a visible sector keeps of the walks that went on from it; more
// are not kept (only cuts are lost).
constexpr int VESKRENDER_MAX_RECTS = 8;
// Adjoins the walk may pass in one frame.
constexpr uint32_t VESKRENDER_WALK_BUDGET = 4096;
// Sighted: the script message of a first sighting.
constexpr int VESKRENDER_MSG_SIGHTED = 9;

// What a frame's scene draw listed, kept until the next one.
struct tSceneLists {
    uint32_t numVisible;
    tSector* visible[VESKRENDER_MAX_VISIBLE]; // in walk order
    uint32_t numDrawSectors;
    tSector* drawSectors[VESKRENDER_MAX_DRAW_SECTORS]; // visible, then lit through adjoins
    uint32_t numSecond;
    tSurface* second[VESKRENDER_MAX_SECOND]; // see-through adjoin surfaces
    uint32_t numLights;
    uint32_t numSectorsDrawn; // sectors of the world pass
    uint32_t numThingsDrawn;
    uint32_t numSprites;
    uint32_t walkSteps; // adjoins the walk passed
    uint32_t walkCuts;  // revisits cut
};

extern tSceneLists veskRender_scene;

typedef void (*tThingDrawCallback)(tThing* thing);

// Installs the engine's find-or-load functions as the renderer's load hooks;
// flags 0, no thing-draw callback. 1.
int veskRender_Startup();
void veskRender_Shutdown();
// Level open: modes 4, 3, 1; the light records; the world colormap current
// and the palette's; the sky from the world header; infrared, warp and flash
// off. 1.
int veskRender_Open();
void veskRender_Close();

void veskRender_SetFlags(uint32_t flags);
uint32_t veskRender_GetFlags();
// The most the world pass may draw; geometry 0 switches the scene off.
void veskRender_SetGeometryMode(int32_t mode);
void veskRender_SetLightingMode(int32_t mode);
void veskRender_SetTextureMode(int32_t mode);
int32_t veskRender_GetGeometryMode();
int32_t veskRender_GetLightingMode();
int32_t veskRender_GetTextureMode();

// Infrared: the world lit at value 1, things at value 2 (each held to 0..1).
void veskRender_EnableIR(float worldLight, float thingLight);
void veskRender_DisableIR();
// Whether infrared is on, and its two values (for a save).
int veskRender_GetIR(float* worldLight, float* thingLight);
// Only for an amount other than 0 and a rate above 0.
void veskRender_SetFlash(float amount, float rate);
// The flash decays towards 0 at its rate by the frame's seconds, and goes
// off at 0.
void veskRender_DecayFlash();
float veskRender_GetFlash();
// Does nothing: kept for the callers the table of operations names.
void veskRender_Empty();
// The world colormap current and the palette's again; with a 3-D device the
// materials leave the device and its palette is rebuilt.
void veskRender_RefreshColormap(const uint8_t* palette);
void veskRender_SetThingDrawCallback(tThingDrawCallback callback);

// The scene draw of the draw entry, after the sky tick: nothing without a
// current camera in a sector with a canvas, or with geometry mode 0.
void veskRender_Draw();

// The portal walk from the sector with the frustum (the camera's whole
// frustum, or one narrowed to a rectangle) at the walking distance.
void veskRender_DrawSectors(tSector* sector, const tFrustum* frustum, float distance);
// The lighting walk: sectors near the visible ones give their lights and,
// nearer still, have their things drawn.
void veskRender_LightSector(tSector* sector, float distance, float extra);
void veskRender_LightAdjoined();
void veskRender_LightVertices();
// The visible sectors' surfaces, and the models drawn with the architecture
// (thing flag 0x8), each in its arch lighting when it has an object of its
// model's shape.
void veskRender_DrawSectorList();
void veskRender_DrawThings();
// One thing through the renderer; the renderer's result.
int veskRender_DrawThing(tThing* thing);
void veskRender_DrawSecondList();

// The frame frustum of a sector listed this frame.
const tFrustum* veskRender_GetSectorFrustum(const tSector* sector);
// For the benchmark and the tests: the revisit cut on (1, at start-up) or
// off.
void veskRender_SetWalkCut(int on);
