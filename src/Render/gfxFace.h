// The polygon record shared by model meshes, world surfaces, sprites and
// polylines.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tMaterial;
struct tMaterialTexture;
struct tRenderThing;

enum {
    FACE_FLAG_TWOSIDED = 0x1,
    FACE_FLAG_TRANSLUCENT = 0x2,
    FACE_FLAG_LIGHTCAP = 0x10, // lighting capped to mode 1
};

struct tFace {
    uint32_t index; // position in its mesh or surface list
    uint32_t flags;
    int32_t geometryMode;
    int32_t lightingMode;
    int32_t textureMode;
    uint32_t numVertices;
    int32_t* vertexIndices;    // owned
    int32_t* texVertexIndices; // owned, or null
    tMaterial* material;       // not owned, or null
    int32_t cel;               // -1: the material's current cel
    tVector2 texOffset;        // added to every texture vertex when prepared
    float extraLight;
    tVector3 normal;
};

// Allocates a face and fills it as Init does; null when memory runs out.
tFace* gfxFace_New();
// Clears everything but the three modes, which are left as they are; cel -1.
// 1.
int gfxFace_Init(tFace* face);
// Frees both index arrays and the record; null: nothing.
void gfxFace_Free(tFace* face);
// Frees both index arrays and clears the pointers.
void gfxFace_FreeEntry(tFace* face);

// Gives the face the four vertex indices 0..3 of a sprite or beam quad and,
// when its geometry mode is above 3, the texture-vertex indices 0..3 and the
// texture of its material's first cel in `texture` (null otherwise). A
// textured face whose first cel has no texture is made solid (geometry 3).
// 1, or 0 when memory runs out.
int gfxFace_BuildQuad(tFace* face, const tMaterialTexture** texture);

// Queues one camera-facing quad of a sprite or beam through the current
// camera: four view-space corners in the face's vertex order and the face's
// texture vertices (null when it has none). The modes are the least of the
// render thing's draw modes, the render maxima and the face's (lighting 0
// at a minimum light of 1 or more); the quad is clipped to the view unless
// `wholeInside`, projected, its lighting simplified, and queued with the
// render thing's cel, the face's flags, extra light and material, face light
// 0 and no received vertex light. 1 when queued.
int gfxFace_DrawQuad(const tRenderThing* thing, const tFace* face, const tVector3* corners,
                     const tVector2* texVertices, int wholeInside);
