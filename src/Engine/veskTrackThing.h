// Path movement: doors, lifts and platforms that travel along a list of
// frames. For now the move block those things carry.
#pragma once

#include <cstdint>

#include "Render/gfxMatrix.h"

// One stop of a path: a position and pitch, yaw, roll in degrees.
struct tPathFrame {
    tVector3 pos;
    tVector3 angles;
};

// The move block of a thing of move type 2, in the place of tPhysicsInfo.
struct tPathInfo {
    uint32_t sizeFrames; // "numframes"
    uint32_t numFrames;  // frames read so far
    tPathFrame* frames;  // owned, through the host allocator
    uint32_t flags;
    tVector3 legDirection; // unit direction of the current leg
    float legTime;         // seconds left on it
    float speed;           // units a second
    // The orientation a rotation starts from; its position row is the offset
    // from the pivot for a pivot rotation, else zero.
    tMatrix34 startOrient;
    float rotationRate; // 1 / the rotation's duration in seconds
    tVector3 pivot;
    tVector3 totalRotation;
    tVector3 targetAngles;
    float rotationProgress; // 0..1
    uint32_t blockedTicks;
    int32_t curFrame; // -1 after a pivot or free rotation
    int32_t nextFrame;
    int32_t goalFrame;
};
