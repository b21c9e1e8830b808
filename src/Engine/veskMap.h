// The level as lines: the floor outlines of the sectors the player has seen,
// walked from the player's sector through the adjoins and coloured by height
// relative to the player, with markers for the player and, as the engine
// state's map mode flags ask, for other things.
//
// Two forms: the overlay, drawn in 2-D over the game view centred on the
// player (zoomable, optionally turning with the view), and the map screen,
// the same walk in 3-D through a camera (visible surface edges, projected
// and coloured by depth).
#pragma once

#include <cstdint>

#include "Render/gfxMatrix.h"

struct tCamera;
struct tCanvas;
struct tSector;
struct tSurface;

// Map mode flags of the engine state.
enum : uint32_t {
    MAPF_ALL_SECTORS = 0x2, // not only the seen ones
    MAPF_PLAYERS = 0x4,
    MAPF_ACTORS = 0x8, // players and actors
    MAPF_ITEMS = 0x10,
    MAPF_WEAPONS = 0x20,
    MAPF_ALL_THINGS = 0x40,
};
// A sector the map leaves out (the walk still goes through it).
constexpr uint32_t SECTOR_NO_MAP = 0x10;

constexpr float VESKMAP_MIN_SCALE = 10.0f;
constexpr float VESKMAP_MAX_SCALE = 300.0f;
constexpr int VESKMAP_MAX_BANDS = 16;
constexpr int VESKMAP_TEAMS = 5;

struct tMapSettings {
    uint32_t numBands;
    const float* bandLimits;    // ascending limits of |height difference|
    const uint32_t* bandColors; // colour of each band
    uint32_t playerColor;
    uint32_t playerHeadingColor;
    uint32_t actorColor;
    uint32_t actorHeadingColor;
    uint32_t itemColor;
    uint32_t weaponColor;
    uint32_t otherColor;
    uint32_t rotateWithView; // the view direction points up
    uint32_t teamColors[VESKMAP_TEAMS];
};

struct tMapScreenSettings {
    uint32_t numBands;
    const float* bandLimits;
    const uint32_t* bandColors;
    uint32_t playerColor;
    uint32_t actorColor;
    uint32_t itemColor;
    uint32_t weaponColor;
    uint32_t otherColor;
    uint32_t teamColors[VESKMAP_TEAMS];
};

// Pixels a world unit, kept across levels.
extern float veskMap_scale;

// The settings copied (at most VESKMAP_MAX_BANDS bands); 0 when already
// open or for settings without a band.
int veskMap_Open(const tMapSettings* settings);
// Closes it and hides the overlay.
void veskMap_Close();
void veskMap_Toggle();
int veskMap_IsShown();
// Only while shown.
void veskMap_ZoomIn();
void veskMap_ZoomOut();
// The overlay over the canvas; nothing while hidden or closed.
void veskMap_Draw(const tCanvas* canvas);
void veskMap_DrawSector(tSector* sector);
// Whether the walk goes on through the sector.
int veskMap_DrawEdges(tSector* sector);
// 0: not shown, 1: where the floor meets a wall, 2: a drop or step edge.
int veskMap_IsEdgeShown(const tSurface* surface, int32_t a, int32_t b);

int veskMap_OpenScreen(const tMapScreenSettings* settings);
void veskMap_CloseScreen();
// The map screen through the camera, its view matrix first multiplied by m.
void veskMap_DrawScreen(tCamera* camera, const tMatrix34* m);
void veskMap_DrawScreenSector(tSector* sector);
int veskMap_DrawScreenEdges(tSector* sector);
// 0 where the edge is no corner (a nearly coplanar neighbour shares it).
int veskMap_IsScreenEdgeShown(const tSurface* surface, int32_t a, int32_t b);
