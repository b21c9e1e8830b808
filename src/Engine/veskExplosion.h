// Explosions: short-lived effects that may blast once: damage and a push to
// what they see in range, a "damaged" word to surfaces in range, a noise,
// debris thrown every way, a light that swells to the blast and fades, and
// a sprite whose cels run once over the lifetime.
#pragma once

#include <cstdint>

struct tConffileArg;
struct tTemplate;
struct tThing;

constexpr int EXPLOSION_DEBRIS_SLOTS = 4;

// Explosion type flags.
enum : uint32_t {
    EXPLOSION_ANIMATED = 0x1, // the sprite's cels run over the lifetime
    EXPLOSION_BLAST_PENDING = 0x2,
    EXPLOSION_DAMAGES = 0x4,
    EXPLOSION_LIGHT = 0x10, // the light follows the blast
    EXPLOSION_RANDOM_ROLL = 0x20,
    EXPLOSION_SPARES_PARENT = 0x40,
    EXPLOSION_FLASH = 0x100, // the screen flash is still to come
};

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

// The explosion's start: its lifetime, its sprite's cels, its roll.
void veskExplosion_Create(tThing* thing);
// The step of its controller, every frame.
void veskExplosion_Tick(tThing* thing);
void veskExplosion_Blast(tThing* thing);
// Cels a second that run `cels` once over a lifetime of `totalMs`; 0 when
// there is nothing to run (fewer than 2 cels, or no lifetime).
float veskExplosion_CelRate(uint32_t cels, uint32_t totalMs);
// The share 0..1 of its light: rising to the blast, falling after it.
float veskExplosion_LightFactor(const tThing* thing);
// One explosion word; 1 when taken.
int veskExplosion_ParseParams(tConffileArg* arg, tThing* thing, int wordId);
