// Physics: thrust, gravity, currents, drag and impulses turned into a
// velocity, a turn and a displacement each frame for things that move by
// physics. For now the move block those things carry.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

// Physics flags ("physflags").
enum {
    PHYSICS_GRAVITY = 0x1,
    PHYSICS_THRUST = 0x2,
    PHYSICS_ALIGN_TO_FLOOR = 0x10,
    PHYSICS_BOUNCE = 0x20,
    PHYSICS_PROBE_FLOOR = 0x40,
    PHYSICS_PROBE_DOWN_AXIS = 0x80,
    PHYSICS_ALIGNED = 0x100, // state: the up axis has reached its target
    PHYSICS_UPRIGHT = 0x800,
    PHYSICS_ANGULAR = 0x1000,
    PHYSICS_TURN_VELOCITY = 0x2000,
    PHYSICS_PUSHED_BY_BLASTS = 0x4000,
    PHYSICS_IMPULSE = 0x8000, // state
    PHYSICS_CROUCHING = 0x10000,
    PHYSICS_WORLD_VELOCITY = 0x20000, // the velocity a thing is made with is in world axes
    PHYSICS_HALF_GRAVITY = 0x40000,
    PHYSICS_AT_WATER_SURFACE = 0x100000, // state
    PHYSICS_WALK_STEP = 0x200000,
    PHYSICS_NO_CURRENTS = 0x400000,
    PHYSICS_ENTERED_WATER = 0x800000, // set on entering water, read by scripts only
    PHYSICS_NOT_SENT = 0x4000000,
};

// The move block of a thing of move type 1. Vectors are x, y, z; angles
// pitch, yaw, roll in degrees.
struct tPhysicsInfo {
    uint32_t flags;
    tVector3 velocity;        // units a second
    tVector3 angularVelocity; // degrees a second per axis
    tVector3 thrust;          // in the thing's own frame, units/s^2
    tVector3 rotThrust;       // degrees/s^2
    float mass;               // 0: no impulses, currents or gravity out of water
    float height;             // kept above the floor; 0 derives it
    float airDrag;
    float surfaceDrag;
    float staticDrag; // below this speed a walking thing stops dead
    float maxRotVelocity;
    float maxVelocity;          // bound of what a walking thing's thrust adds in a frame
    float orientSpeed;          // 0 turns towards the floor at once
    float buoyancy;             // share of gravity acting in water
    tVector3 frameGravity;      // only z is written
    tVector3 frameDisplacement; // what the thing is to move this frame
    float stepRemainder;        // seconds the fixed-step integrator still owes
    float movedDistance;        // how far the last move went
    tVector3 moveDisplacement;  // the current move, or what is left of it after a hit
};
