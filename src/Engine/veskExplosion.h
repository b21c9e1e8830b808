// Explosions: short-lived effects that may blast once. For now the per-type
// block of explosion things.
#pragma once

#include <cstdint>

struct tTemplate;

constexpr int EXPLOSION_DEBRIS_SLOTS = 4;

// The per-type block of explosion things.
struct tExplosionInfo {
    uint32_t typeFlags;
    uint32_t totalLifetime; // ms at creation
    float range;
    float force;
    uint32_t blastTime; // ms of lifetime left when it blasts
    float maxLight;
    float damage;
    uint32_t damageClass;
    int32_t flashRGB[3];
    tTemplate* debris[EXPLOSION_DEBRIS_SLOTS];
};
