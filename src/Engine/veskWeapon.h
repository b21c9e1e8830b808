// Weapons: projectiles and the local player's weapon selection. For now the
// per-type block of projectile things.
#pragma once

#include <cstdint>

struct tTemplate;
struct tThing;

// The per-type block of weapon things.
struct tWeaponInfo {
    uint32_t typeFlags;
    uint32_t damageClass;
    uint32_t checkWord; // set by no word; counted in the thing checksum
    float damage;
    tTemplate* explode;
    tTemplate* fleshHit; // made where it ends in an actor or player
    uint32_t bounces;
    float rate;      // damage lost a second, or a unit of distance for rays
    float minDamage; // the floor of that decay
    tTemplate* trail;
    float elementSize;
    float trailCylRadius;
    float trailRandAngle; // degrees
    float range;
    float force;
    // A homing projectile turns towards its target, at most this many
    // degrees a second; the target is kept with the signature it had.
    tThing* target;
    uint32_t targetSignature;
    float turnRate;
};
