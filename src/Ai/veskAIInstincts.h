// The engine's 24 instincts, registered by name at AI start-up, and the
// steps they share. A class line names an instinct and gives it sixteen
// parameters (F0..F15 as floats, I0..I15 floored); its state in the block
// keeps its next run time and four work words.
//
// Noticing the world and picking a target (veskAIInstinctsSense.cpp):
// "listen", "lookfortarget", "lookforopposingtarget", "sensedanger", "talk".
// Moving (veskAIInstinctsMove.cpp): "follow", "circlestrafe", "roam",
// "randomturn", "opendoors", "jump", "returnhome", "dodge".
// Fighting and running (veskAIInstinctsAttack.cpp): "primaryfire",
// "lobfire", "blindfire", "turretfire", "leap", "charge", "crouch",
// "hitandrun", "retreat", "flee", "withdraw".
#pragma once

#include <cstdint>

#include "Ai/veskAI.h"
#include "Render/gfxVector.h"

struct tTemplate;
struct tThing;

constexpr int AIINSTINCTS_COUNT = 24;

// One row of the registration table.
struct tAIInstinctDef {
    const char* name;
    tAIInstinctFunc handler;
    uint32_t enableMask;
    uint32_t disableMask;
    uint32_t eventMask;
};

// The 24 in registration order.
extern const tAIInstinctDef veskAIInstincts_aTable[AIINSTINCTS_COUNT];

// Registers the 24 in table order; the count registered.
int veskAIInstincts_Register();

// ---- The handlers ----

int veskAIInstinct_Listen(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_LookForTarget(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t,
                                 tAIEventArg);
int veskAIInstinct_LookForOpposingTarget(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t,
                                         tAIEventArg);
int veskAIInstinct_SenseDanger(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_Talk(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);

int veskAIInstinct_Follow(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_CircleStrafe(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t,
                                tAIEventArg);
int veskAIInstinct_Roam(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_RandomTurn(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_OpenDoors(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_Jump(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_ReturnHome(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_Dodge(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);

int veskAIInstinct_PrimaryFire(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_LobFire(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_BlindFire(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_TurretFire(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_Leap(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_Charge(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_Crouch(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_HitAndRun(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_Retreat(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_Flee(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);
int veskAIInstinct_Withdraw(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg);

// ---- Shared steps ----

// The class line's parameter i: Fi, and Ii floored.
inline float veskAIInstincts_F(const tAIClassEntry* e, int i) {
    return e->params[i];
}
inline int32_t veskAIInstincts_I(const tAIClassEntry* e, int i) {
    return e->intParams[i];
}
// Moves by physics.
bool veskAIInstincts_ByPhysics(const tThing* thing);

// The mood: a random variant of the sound-class mode (SOUNDMODE_CURIOUS and
// the others); the block's first mood word keeps it for "aistatus".
void veskAIInstincts_Mood(tAIBlock* block, int soundMode);
// The target found: attacking, sighted, with a target and alerted, no
// longer searching; the alert mood and cry, and a noise at the actor that
// wakes the actors near the target, which becomes the move thing. 1.
int veskAIInstincts_Acquire(tAIBlock* block);
// Attacking, the target, alert and engagement off; searching again.
void veskAIInstincts_LoseTarget(tAIBlock* block);
// Marked for removal or killed.
bool veskAIInstincts_IsOut(const tThing* thing);
// The block's target record follows the thing from now on; a new thing is
// looked at afresh this frame.
void veskAIInstincts_SetTarget(tAIBlock* block, tThing* thing);
// The state's next run: now + ms, a negative or NaN span counting as none.
void veskAIInstincts_RunAfter(tAIInstinctState* state, uint32_t now, float ms);
// The vector turned about the vertical by the degrees (then pitched).
tVector3 veskAIInstincts_Turned(const tVector3& v, float yaw, float pitch = 0.0f);
// Unit, from the actor to the point; (0, 0, 0) for the same place.
tVector3 veskAIInstincts_Towards(const tThing* actor, const tVector3& point);
// point := actor position + v x distance.
tVector3 veskAIInstincts_Ahead(const tThing* actor, const tVector3& v, float distance);
// Engine time in seconds.
float veskAIInstincts_Secs();
// The actor's fire origin: its fire offset turned by its orientation, plus
// its position.
tVector3 veskAIInstincts_FireOrigin(const tThing* actor);
// A shot of the template along the aim from the origin with the fire sound
// of the weapon and "fire" to the actor's scripts; counts as an AI shot.
tThing* veskAIInstincts_Shoot(tAIBlock* block, tTemplate* templ, const tVector3& aim,
                              const tVector3& origin, int weapon, int submode);
