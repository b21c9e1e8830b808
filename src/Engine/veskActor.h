// Actors and players: health, breathing under water, damage by class with
// its hurt sounds, death with its sounds, noise and corpse, the head angles
// that bend the puppet's joints, the deflection of projectiles, the
// collision answers of actors and the actor words of things and templates.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tConffileArg;
struct tCollisionHit;
struct tSurface;
struct tTemplate;
struct tThing;

// Actor type flags ("typeflags" of actors and players).
enum : uint32_t {
    ACTOR_HEADLIGHT = 0x4,           // its light at the light offset
    ACTOR_ONLY_LANDING_DAMAGE = 0x8, // takes no damage but of class 0x40
    ACTOR_HEAD_MOVED = 0x10,         // cleared whenever the head angles are set
    ACTOR_EXPLODES = 0x20,           // dies by making its explode template
    ACTOR_NO_BREATH = 0x40,          // never drowns; its corpse floats
    ACTOR_INVISIBLE = 0x80,
    ACTOR_FLESH_EXPLODES = 0x100, // a projectile ending in it leaves its explode template
    ACTOR_DEFLECTS = 0x2000,
    ACTOR_SEES_INVISIBLE = 0x8000,
    ACTOR_FALLING = 0x10000, // its "falling" sound plays
    ACTOR_HELD = 0x40000,    // no thrust, no jump, no items
    ACTOR_NOT_TARGETED = 0x100000,
    ACTOR_WEAPONS_HELD = 0x200000,
    ACTOR_PIT_FALL = 0x400000,
    ACTOR_FROZEN = 0x8000000,      // held as ACTOR_HELD
    ACTOR_FULL_DAMAGE = 0x1000000, // its damage to other actors is not reduced
    ACTOR_SWIMS = 0x40000000,      // its puppet always uses the swimming rows
    ACTOR_HELD_ANY = ACTOR_HELD | ACTOR_FROZEN,
};

// Damage classes, bit values.
enum : uint32_t {
    DAMAGE_IMPACT = 0x1,
    DAMAGE_ENERGY = 0x2,
    DAMAGE_FIRE = 0x4,
    DAMAGE_MAGIC = 0x8,
    DAMAGE_SPECIAL = 0x10,
    DAMAGE_DROWNING = 0x20,
    DAMAGE_LANDING = 0x40,
    DAMAGE_SILENT_KILL = 12345678, // kills with no sound, noise, animation or camera
};

// The per-type block of actors and players.
struct tActorInfo {
    uint32_t typeFlags;
    float health;
    float maxHealth;
    uint32_t airTime; // ms under water in one go
    float jumpSpeed;
    float extraSpeed;
    float maxThrust;
    float maxRotThrust;
    tTemplate* weapon;
    tTemplate* weapon2;
    tTemplate* explode; // made when it dies with ACTOR_EXPLODES
    tVector3 headAngles;
    tVector3 eyeOffset;
    float minHeadPitch;
    float maxHeadPitch;
    tVector3 fireOffset;
    tVector3 lightOffset;
    float lightIntensity;
    tVector3 light2Pos;     // set by the game layer
    float light2Intensity;  // above 0: the scene adds the second light
    float deflectChance;    // 0..1
    float deflectCone;      // cosine
    float deflectError;     // chance of a random error
    uint32_t voiceBusyTime; // kept by the sound mixer
};

// Health and max health x0.8 at difficulty 0, x1.2 at 2.
void veskActor_ScaleBySkill(tThing* thing);
// Breathing, every frame.
void veskActor_Tick(tThing* thing, uint32_t ms);
// The damage taken.
float veskActor_Damage(tThing* victim, tThing* source, float amount, uint32_t damageClass);
void veskActor_HurtSound(tThing* thing, float amount, uint32_t damageClass);
void veskActor_Kill(tThing* victim, tThing* killer, uint32_t damageClass);
// A dead actor whose lifetime ran out becomes a corpse.
void veskActor_MakeCorpse(tThing* thing);
// A corpse in view lives on 3 s at a time.
void veskActor_CorpseExpire(tThing* corpse);
// The collision answers of actors: a surface, and actor pairs.
int veskActor_HitSurface(tThing* actor, tSurface* surface, tCollisionHit* hit);
int veskActor_HitThing(tThing* a, tThing* b, tCollisionHit* hit, int swapped);
// 1 when the actor turns the projectile away.
int veskActor_WeaponHitTest(tThing* projectile, tThing* actor, tCollisionHit* hit);
void veskActor_SetHeadAngles(tThing* thing, const tVector3* angles);
void veskActor_ApplyJoints(tThing* thing);
// The template's block, physics block and class script, keeping the
// thing's player record.
void veskActor_CopyInfo(tThing* thing, const tTemplate* templ);
// One actor word; 1 when taken.
int veskActor_ParseParams(tConffileArg* arg, tThing* thing, int wordId);
