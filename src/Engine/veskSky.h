// Sky surfaces: texture coordinates for the horizon sky, which scrolls with
// the camera's yaw and pitch as if painted on a far cylinder, and for the
// ceiling sky, projected onto a horizontal plane above the level. The
// per-frame values come from the current engine camera.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tDrawPoly;
struct tFace;

// The distance a ceiling-sky ray looks for the ceiling plane; a ray that
// does not meet it within this stands at it.
constexpr float VESKSKY_CEILING_REACH = 1000.0f;
// Texels a world unit of the ceiling plane.
constexpr float VESKSKY_CEILING_TEXELS = 16.0f;

struct tSkyState {
    float pixelsPerDegree; // horizon pixels a revolution / 360
    float horizonDistance;
    tVector3 ceilingPoint;  // on the ceiling plane
    tVector3 ceilingNormal; // pointing down, into the level
    // Per frame.
    float horizonScale; // horizon distance / the camera's focal length
    float rollSin, rollCos;
    float offsetU, offsetV;
};

extern tSkyState veskSky_state;

// Level open, from the world header. 1.
int veskSky_Open(float horizonPixelsPerRev, float horizonDistance, float ceilingZ);
// The per-frame values from the current engine camera; nothing without one.
void veskSky_Tick();
// A projected polygon of a horizon-sky face: its modes capped (full bright,
// affine), each vertex at the far distance with coordinates that turn with
// the view.
void veskSky_HorizonCoords(tDrawPoly* poly, const tFace* face, uint32_t count);
// A polygon of a ceiling-sky face from its clipped camera-space vertices:
// each vertex takes the texture and depth of the point where the ray from
// the eye through it meets the ceiling plane.
void veskSky_CeilingCoords(tDrawPoly* poly, const tFace* face, const tVector3* viewVertices,
                           uint32_t count);
