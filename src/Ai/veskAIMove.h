// What AI actors do with their bodies, in three sources behind this header.
//
// Motion (veskAIMove.cpp): instincts and scripts set a look target, which
// the actor turns to (pitching its head when it can), and a move target
// with a speed, which it thrusts towards until it is within its move size;
// walkers stop at ledges, flyers keep out of water, and a jump is a move
// the actor holds to for two seconds. Every frame the thing update calls
// veskAIMove_ThingTick for each AI-controlled thing.
//
// Perception (veskAIMoveSight.cpp): whether a target or a position is in
// sight (range, view cone, water surface, line of sight), whether a target
// in sight is noticed, the opposing target to pick, the things in a view
// frustum or cone, and the random helpers instincts share.
//
// Attacks (veskAIMoveAttack.cpp): a shot from the primary or secondary
// weapon, a leap and a charge, each at once or, for actors whose attacks
// follow their animation, when the animation's marker calls back.
#pragma once

#include <cstdint>

#include "Render/gfxMatrix.h"

struct tAIBlock;
struct tSector;
struct tThing;

// Attack flags.
enum : uint32_t {
    AI_ATTACK_LEAD = 0x1, // aim where the target will be
    AI_ATTACK_LOB = 0x2,  // against gravity
    AI_ATTACK_NOW = 0x8,  // no timing, sight, distance or facing checks
};

// ---- Motion ----

void veskAIMove_ThingTick(tThing* thing, float frameSecs);
void veskAIMove_Steer(tAIBlock* block, float frameSecs);
void veskAIMove_Move(tAIBlock* block, float frameSecs);
// Targets and factors that are not finite are refused.
void veskAIMove_SetLookTarget(tAIBlock* block, const tVector3* pos);
void veskAIMove_SetMoveTarget(tAIBlock* block, const tVector3* pos, float speed);
void veskAIMove_Jump(tAIBlock* block, const tVector3* pos, float factor);
// What lies below the point: 0 nothing to stand on, 1 a floor or a thing to
// stand on, 2 another surface. `changed` (may be null) is 1 when that is not
// what the actor stands on now.
int veskAIMove_ProbeGround(tAIBlock* block, const tVector3* point, int* changed);
int veskAIMove_ProbeGroundFrom(tAIBlock* block, const tVector3* point, tSector* sector,
                               int* changed);

// ---- Perception ----

void veskAIMove_TrackTarget(tAIBlock* block);
void veskAIMove_TrackSecond(tAIBlock* block);
// AI_TARGET_*. A cone of -1 or less looks all round; `dir` and `distance`
// (both may be null) take the unit direction and the distance.
int veskAIMove_CheckThingVisible(tThing* viewer, const tVector3* from, tThing* target, float cone,
                                 float range, tVector3* dir, float* distance);
int veskAIMove_CheckPosVisible(tThing* viewer, const tVector3* from, const tVector3* pos,
                               float cone, float range, float radius, tVector3* dir,
                               float* distance);
// 1 when the actor notices the target at that distance.
int veskAIMove_RateVisibility(tAIBlock* block, tThing* target, float distance);
// A visible thing of the opposing side, each equally likely; none.
tThing* veskAIMove_FindTarget(tAIBlock* block);
// Things of the masked types (bit n for type n) inside the view's frustum,
// found by a walk through see-through adjoins from the sector (at most 128
// sectors, no farther than the walk limit): the count, in the order found.
int veskAIMove_FirstThingInView(tSector* sector, const tMatrix34* view, float hAngle, float vAngle,
                                int capacity, tThing** list, uint32_t typeMask, float walkLimit);
void veskAIMove_CollectThingsInView(tSector* sector, const tMatrix34* view, float walked);
// The same over every thing of the world within the distance, nearest
// first.
int veskAIMove_FirstThingInCone(tSector* sector, const tMatrix34* view, float hAngle, float vAngle,
                                int capacity, tThing** list, uint32_t typeMask, float maxDistance);
// 0..1, from the project's generator.
float veskAIMove_Random();
// Each component moved by up to half the spread either way, then made unit.
void veskAIMove_RandomizeVector(tVector3* v, float spread);

// ---- Attacks ----

// Weapon 0 the primary, 1 the secondary. 1 when it fired or started its
// animation.
int veskAIMove_Fire(tAIBlock* block, float minDist, float maxDist, float cone, float aimError,
                    int weapon, uint32_t flags);
// Kind 0 and 1 play the submode; the speed factor must be above 0.
int veskAIMove_Leap(tAIBlock* block, float minDist, float maxDist, float cone, int kind,
                    float speed, uint32_t flags);
int veskAIMove_Charge(tAIBlock* block, float minDist, float maxDist, float cone, int kind,
                      float speed, uint32_t flags);
