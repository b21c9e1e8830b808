// Actors and players: health, breathing, damage, death and the head. For
// now the per-type block those things carry.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tTemplate;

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
