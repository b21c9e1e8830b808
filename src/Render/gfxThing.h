// Render things: what a drawable object shows. Every engine thing embeds
// one, as do a few records of the game layer and the menus. It names the
// kind of renderer object shown (a model, a camera, a sprite, a particle
// cloud or a polyline), the drawing modes the owner asks for and those used
// this frame, and for a model the per-node matrices, turns and hidden flags
// and the puppet that animates it. gfxThing_Draw is the one entry through
// which any object is drawn.
#pragma once

#include <cstdint>

#include "Render/gfxMatrix.h"

struct tCamera;
struct tModel;
struct tParticleCloud;
struct tPolyline;
struct tPuppet;
struct tSprite;

enum {
    RENDERTHING_NONE = 0,
    RENDERTHING_MODEL = 1,
    RENDERTHING_CAMERA = 2,
    RENDERTHING_RESERVED = 3,
    RENDERTHING_SPRITE = 4,
    RENDERTHING_PARTICLES = 5,
    RENDERTHING_POLYLINE = 6,
};

// What the render thing shows, by its type; not owned.
union tRenderThingShown {
    void* any;
    tModel* model;
    tCamera* camera;
    tSprite* sprite;
    tParticleCloud* cloud;
    tPolyline* polyline;
};

struct tRenderThing {
    uint32_t type; // RENDERTHING_*
    tRenderThingShown shown;
    // The modes the owner chose (from its template): 4, 3, 2 when made.
    int32_t geometryMode;
    int32_t lightingMode;
    int32_t textureMode;
    tPuppet* puppet;         // owned; null when not animated
    uint32_t freeze;         // non-zero: the node matrices are not rebuilt
    uint32_t frameStamp;     // renderer frame the node matrices were built for
    tMatrix34* nodeMatrices; // model only: each node's world matrix; owned
    tVector3* nodeRotations; // model only: extra pitch, yaw, roll per node; owned
    uint32_t* nodeHidden;    // model only: non-zero hides the node and its subtree; owned
    int32_t cel;             // sprites and polylines: -1 for the material's current cel
    int32_t geoset;          // models: -1 for the model's current geoset
    // The modes drawing uses this frame, rewritten by the engine from the
    // chosen ones: 4, 3, 2 when made.
    int32_t drawGeometryMode;
    int32_t drawLightingMode;
    int32_t drawTextureMode;
    // The owner's frustum test (CLIP_INSIDE, CLIP_CROSSING, CLIP_OUTSIDE),
    // used when the renderer does not test spheres itself.
    uint32_t clipState;
    void* owner; // the record holding this render thing
};

// Null when memory runs out.
tRenderThing* gfxThing_New(void* owner);
// Type none, nothing shown, cel and geoset -1, both mode sets 4, 3, 2. 1.
int gfxThing_Init(tRenderThing* thing, void* owner);
// Frees what the render thing owns, then the record; null: nothing.
void gfxThing_Free(tRenderThing* thing);
// Frees what the render thing owns (a model's node arrays and the puppet);
// keeps the record, its type and what it shows.
void gfxThing_FreeEntry(tRenderThing* thing);

// Shows the model: type model, geoset -1, zeroed node matrices, turns and
// hidden flags, and the model's base matrices built from its nodes. 1, or 0
// when memory runs out, keeping what was allocated for FreeEntry (the thing
// is then not drawn). An earlier model's arrays must be freed first.
int gfxThing_SetModel(tRenderThing* thing, tModel* model);
// Each sets the type and what is shown; 1. Sprites and polylines reset the
// cel to -1; a particle cloud leaves it.
int gfxThing_SetCamera(tRenderThing* thing, tCamera* camera);
int gfxThing_SetReserved(tRenderThing* thing, void* shown);
int gfxThing_SetSprite(tRenderThing* thing, tSprite* sprite);
int gfxThing_SetParticles(tRenderThing* thing, tParticleCloud* cloud);
int gfxThing_SetPolyline(tRenderThing* thing, tPolyline* polyline);

// Draws what the render thing shows at the placement through the current
// camera: the drawer's result, 0 when nothing could be drawn (and always
// with a maximum geometry mode of 0).
int gfxThing_Draw(tRenderThing* thing, const tMatrix34* placement);
