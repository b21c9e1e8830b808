// Dynamic point and spot lights and the sums that light mesh vertices and
// faces with them. Light levels are floats where 1.0 is full light. Every
// position, direction, vertex and normal handed in is in one frame of the
// caller's choosing.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tFace;

enum {
    LIGHT_TYPE_POINT = 2, // any type above this is a spot light
    LIGHT_TYPE_SPOT = 3,
};

struct tLight {
    uint32_t index; // slot in the camera's list, set when added
    uint32_t type;
    uint32_t active;    // face lighting skips lights with 0
    tVector3 direction; // spot axis: where the light shines
    float intensity;    // level at distance 0
    uint32_t color;     // 0xRRGGBB
    float angleInner;   // spot cone, degrees: full intensity within
    float cosInner;
    float angleOuter; // no light beyond
    float cosOuter;
    float falloff; // 1 / (cosInner - cosOuter)
    // Distances at which the light has faded out, from the camera's two
    // attenuation factors; set when the light is added to a camera.
    float reach1;
    float reach2;
};

tLight* gfxLight_New();
int gfxLight_Init(tLight* light);
void gfxLight_Free(tLight* light);
void gfxLight_FreeEntry(tLight* light);
void gfxLight_SetSpotCone(tLight* light, float innerAngle, float outerAngle);

// Per-vertex light from each vertex's own intensity plus every light within
// its first reach, capped at 1.0. Spot directions are given negated. Returns
// the mean of the results.
float gfxLight_LightVertices(tLight** lights, const tVector3* positions,
                             const tVector3* negSpotDirs, uint32_t numLights,
                             const tVector3* normals, const tVector3* vertices,
                             const float* intensities, float* out, uint32_t numVertices,
                             float attenuation);
// The same by distance only, against the second reach; nothing is capped.
void gfxLight_LightVerticesNoNormal(tLight** lights, const tVector3* positions, uint32_t numLights,
                                    const tVector3* vertices, const float* intensities, float* out,
                                    uint32_t numVertices, float attenuation);
// One level for a whole face from its first vertex; the sum is not capped.
float gfxLight_LightFace(tLight** lights, const tVector3* positions, const tVector3* spotDirs,
                         uint32_t numLights, const tFace* face, const tVector3* normal,
                         const tVector3* vertices, float attenuation);
float gfxLight_LightFacePlane(tLight** lights, const tVector3* positions, uint32_t numLights,
                              const tFace* face, const tVector3* vertices, float attenuation);
