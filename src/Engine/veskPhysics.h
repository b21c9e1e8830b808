// Physics: thrust, gravity, currents, drag and impulses turned into a
// velocity, a turn and a displacement each frame for things that move by
// physics (move type 1); finding and attaching the floor a thing stands on,
// turning a standing thing towards its floor, impulses, the blend towards
// positions from the network, and the physics words of thing and template
// lines.
//
// A thing is in one of four states each frame, chosen in this order: on a
// floor (attached to a surface or to a face of a thing: walking), in a water
// sector (swimming), a player (fixed steps of 0.02 s), anything else (flying
// or falling). Everything is computed in single precision; a vector
// component within 0.00001 of 0 becomes exactly 0 after every update.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tConffileArg;
struct tSector;
struct tThing;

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
    float waterDistance;        // up to the water surface, when at it
};

// The physics word ids of the thing-parameter table.
enum {
    PHYSICSWORD_SURFDRAG = 13,
    PHYSICSWORD_AIRDRAG = 14,
    PHYSICSWORD_STATICDRAG = 15,
    PHYSICSWORD_MASS = 16,
    PHYSICSWORD_HEIGHT = 17,
    PHYSICSWORD_PHYSFLAGS = 18,
    PHYSICSWORD_MAXROTVEL = 19,
    PHYSICSWORD_MAXVEL = 20,
    PHYSICSWORD_VEL = 21,
    PHYSICSWORD_ANGVEL = 22,
    PHYSICSWORD_ORIENTSPEED = 53,
    PHYSICSWORD_BUOYANCY = 54,
};

// The step of one frame: clears the frame's displacement and gravity, the
// thrust of an actor or player that may not move, and runs the state's
// step. Nothing for a thing without a sector.
void veskPhysics_ThingStep(tThing* thing, float secs);
void veskPhysics_WalkStep(tThing* thing, float secs);
void veskPhysics_SwimStep(tThing* thing, float secs);
void veskPhysics_PlayerStep(tThing* thing, float secs);
void veskPhysics_FlyStep(tThing* thing, float secs);
// velocity += impulse / mass for a physics thing with mass; an upward share
// above 0.5 a unit of mass lifts it off its floor.
void veskPhysics_ApplyImpulse(tThing* thing, const tVector3* impulse);
// Damps a velocity in place: below a non-zero static drag it stops dead.
void veskPhysics_ApplyDrag(tVector3* velocity, float drag, float staticDrag, float secs);
// Turns the up axis towards the normal; a rate of 0 turns at once.
void veskPhysics_OrientToNormal(tThing* thing, const tVector3* normal, float rate);
// Probes below the thing and attaches it to the floor found, or lets go of
// the one it stood on. Silent: no landing sound, damage or animation.
void veskPhysics_FindFloor(tThing* thing, int silent);
// Whether the thing is just below the water surface, and how far below.
void veskPhysics_FindWaterSurface(tThing* thing);
// The distance floor probes reach below a standing thing.
float veskPhysics_GetProbeHeight(const tThing* thing);
void veskPhysics_ResetState(tThing* thing);
// Towards a position received from the network: closes a small gap within a
// quarter second, jumps over a large one.
void veskPhysics_BlendPosition(tThing* thing, const tVector3* pos, tSector* sector);
// One physics word of a thing or template line: 1 when read. A value out of
// range or not finite is refused and leaves the field.
int veskPhysics_ParseParams(tConffileArg* arg, tThing* thing, int wordId);
