// Face preparation: gathers one face's vertices out of shared arrays by its
// index lists, adds the texture offset, forms the per-vertex light its modes
// need, and clips the result to the view with the clipper that carries
// exactly those attributes. Which attributes travel is decided by the
// geometry and lighting modes: positions always, texture vertices for
// geometry 4, one light value or three channels for lighting 3.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tFrustum;

// The list handed in (shared arrays and the face's index lists) and the one
// handed back (the caller's arrays, room for GFXCLIP_MAX_VERTICES).
struct tVertexList {
    uint32_t count;
    int32_t* vertexIndices;    // into positions, intensities and (meshes) the colour arrays
    int32_t* texVertexIndices; // into texVertices
    tVector3* positions;       // view space
    tVector2* texVertices;
    float* intensities;      // light per vertex, by vertex index
    float* extraIntensities; // light added per face vertex, by position; may be null
    float* red;              // colour light: by position in the face for world
    float* green;            // surfaces, by vertex index for model meshes
    float* blue;
};

// One light value per vertex, clipped.
void gfxFacePrep_ClipPoly(const tFrustum* f, int geometryMode, int lightingMode, int textureMode,
                          const tVertexList* src, tVertexList* dst, float offsetU, float offsetV);
// Three channels, the source colours by position in the face; clipped.
void gfxFacePrep_ClipPolyRGB(const tFrustum* f, int geometryMode, int lightingMode, int textureMode,
                             const tVertexList* src, tVertexList* dst, float offsetU,
                             float offsetV);
// Three channels, the source colours by vertex index; clipped.
void gfxFacePrep_ClipPolyMesh(const tFrustum* f, int geometryMode, int lightingMode,
                              int textureMode, const tVertexList* src, tVertexList* dst,
                              float offsetU, float offsetV);
// The same without clipping, for objects wholly inside the view.
void gfxFacePrep_CopyPoly(int geometryMode, int lightingMode, int textureMode,
                          const tVertexList* src, tVertexList* dst, float offsetU, float offsetV);
void gfxFacePrep_CopyPolyMesh(int geometryMode, int lightingMode, int textureMode,
                              const tVertexList* src, tVertexList* dst, float offsetU,
                              float offsetV);
// Clips a list that already holds its attributes, in place.
void gfxFacePrep_ClipVerts(const tFrustum* f, int geometryMode, int lightingMode, int textureMode,
                           tVertexList* list);
