// The polygon record shared by model meshes, world surfaces, sprites and
// polylines.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tMaterial;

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
