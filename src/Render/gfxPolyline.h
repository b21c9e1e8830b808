// Polylines: beams such as the light-saber blade. A beam runs from its
// owner's origin along the owner's forward axis for its length, drawn as one
// quad between a base and a tip half width that turns its broad side to the
// viewer, with a camera-facing square cap at each end.
#pragma once

#include <cstdint>

#include "Render/gfxFace.h"
#include "Render/gfxVector.h"

struct tMatrix34;
struct tRenderThing;

struct tPolyline {
    char name[32];
    float length;     // along the owner's forward (y) axis
    float baseRadius; // half width at the base, half size of the base cap
    float tipRadius;  // half width at the tip, half size of the tip cap
    int32_t geometryMode, lightingMode, textureMode;
    tFace sideFace;            // four vertices; texture vertices 0..3 when textured
    tFace tipFace;             // the same with the tip material; drawn for both caps
    tVector2* sideTexVertices; // 4 when textured, else null; owned
    tVector2* tipTexVertices;  // 4 when textured, else null; owned
};

// Allocates and initialises a polyline; null when a material does not load
// or memory runs out.
tPolyline* gfxPolyline_New(const char* name, const char* sideMaterial, const char* tipMaterial,
                           float length, float baseRadius, float tipRadius, int32_t geometryMode,
                           int32_t lightingMode, int32_t textureMode, float extraLight);
// Fills the record; a null name leaves the name as it is. Textured faces
// (geometry above 3) span the texture of their material's first cel; a face
// whose first cel has no texture is drawn solid (geometry 3). 1, or 0 when a
// material does not load or memory runs out, with nothing left allocated.
int gfxPolyline_Init(tPolyline* polyline, const char* name, const char* sideMaterial,
                     const char* tipMaterial, float length, float baseRadius, float tipRadius,
                     int32_t geometryMode, int32_t lightingMode, int32_t textureMode,
                     float extraLight);
// FreeEntry, then the record; null: nothing.
void gfxPolyline_Free(tPolyline* polyline);
// Frees both texture-vertex arrays and the four index arrays, clearing the
// pointers.
void gfxPolyline_FreeEntry(tPolyline* polyline);

// Queues the beam the render thing shows through the current camera: tip
// cap, base cap, then the side unless the beam points straight along the
// view. 1.
int gfxPolyline_Draw(tRenderThing* thing, const tMatrix34* placement);
// Clips, lights and queues one four-vertex face given in view space, with
// its texture vertices (null when it has none).
void gfxPolyline_DrawFace(tRenderThing* thing, const tFace* face, const tVector3* vertices,
                          const tVector2* texVertices);
