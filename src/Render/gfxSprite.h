// Sprites: camera-facing rectangles. A sprite is one four-sided face drawn
// parallel to the view plane, centred on its owner's position plus an offset
// in view space, so that it always faces the viewer without turning with its
// owner. The render thing that shows it chooses the material cel.
#pragma once

#include <cstdint>

#include "Render/gfxFace.h"
#include "Render/gfxVector.h"

struct tMatrix34;
struct tRenderThing;

struct tSprite {
    char name[32];
    int32_t type; // kept for the engine
    float radius; // of the rectangle about its centre, for the frustum test
    float width, height;
    float halfWidth, halfHeight;
    // Two-sided, four vertices 0..3, texture vertices 0..3 when textured.
    tFace face;
    tVector2* texVertices; // 4 when textured, else null; owned
    tVector3 offset;       // added to the centre in view space (x right, y depth, z up)
};

// Allocates and initialises a sprite; null when the material does not load
// or memory runs out.
tSprite* gfxSprite_New(int32_t type, const char* name, const char* materialName, float width,
                       float height, int32_t geometryMode, int32_t lightingMode,
                       int32_t textureMode, float extraLight, const tVector3* offset);
// Fills the record; a null name leaves the name as it is. A textured sprite
// (geometry above 3) takes texture vertices half a texel inside the texture
// of its material's first cel; when that cel has no texture the sprite is
// drawn solid (geometry 3). 1, or 0 when the material does not load or memory
// runs out, with nothing left allocated.
int gfxSprite_Init(tSprite* sprite, const char* name, int32_t type, const char* materialName,
                   float width, float height, int32_t geometryMode, int32_t lightingMode,
                   int32_t textureMode, float extraLight, const tVector3* offset);
// Frees the texture vertices and index arrays, then the record; null:
// nothing.
void gfxSprite_Free(tSprite* sprite);
// Frees the texture vertices and index arrays and clears the pointers.
void gfxSprite_FreeEntry(tSprite* sprite);

// Queues the sprite the render thing shows, at the placement's position,
// through the current camera. 1 when queued, else 0.
int gfxSprite_Draw(tRenderThing* thing, const tMatrix34* placement);
