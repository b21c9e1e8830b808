// Particle clouds and particle things.
//
// The world's clouds are read from ".par" files in "misc\par" by name; a
// world gets a list of 64 the first time it loads one (there is no level
// section), and one name hash serves every world. A missing cloud has no
// default.
//
// A particle thing (type 11) shows a cloud of its own: a copy of the cloud
// its template names, or one it scatters itself from the words of its
// per-type block. Each frame its cels may step towards the material's last
// and the cloud may grow; at the end of its life it thins out a few
// particles at a time or goes.
#pragma once

#include <cstdint>

struct tConffileArg;
struct tMaterial;
struct tParticleCloud;
struct tThing;
struct tWorld;

// Type flags of particle things.
enum : uint32_t {
    PARTICLE_GROW = 0x1,
    PARTICLE_RANDOM_CEL = 0x4,
    PARTICLE_THIN_OUT = 0x8,
    PARTICLE_UNLIT = 0x10,
    PARTICLE_CELS_OVER_LIFE = 0x20,
};

constexpr uint32_t VESKPARTICLE_LIST_SIZE = 64;

// The per-type block of particle things.
struct tParticleInfo {
    uint32_t typeFlags;
    int32_t count;
    tMaterial* material;
    float elementSize;
    float growthRate; // scale change a second
    float minRadius;
    float maxRadius;  // also the cloud's radius
    float pitchRange; // degrees; 0 spreads all round
    float yawRange;
    float rate; // thinning rate
    float scale;
    float elapsed; // seconds
};

int veskParticle_Startup();
void veskParticle_Shutdown();

// Into the world being loaded; null when the cloud does not load or the
// list is full.
tParticleCloud* veskParticle_Load(const char* name);
// A zeroed list of n entries for the world, replacing none. 1 or 0.
int veskParticle_NewArray(tWorld* world, uint32_t n);
// Takes each cloud out of the hash, frees it and the list.
void veskParticle_FreeAll(tWorld* world);
// 1 when the cloud is an entry of the current, static or loading world's
// list (shared, never a thing's own).
int veskParticle_IsLoaded(const tParticleCloud* cloud);

// The particle words of a thing or template line; 1 when the word is one of
// them and its value was taken.
int veskParticle_ParseParams(tConffileArg* arg, tThing* thing, int wordId);
// The thing's own cloud: a copy of the loaded cloud it shows, else a new one
// scattered from its block. The thing shows nothing when memory runs out.
void veskParticle_Create(tThing* thing);
void veskParticle_Tick(tThing* thing, float frameSecs);
// The end of its lifetime: thins out and lives on, or is destroyed.
void veskParticle_Expire(tThing* thing);
// Frees the thing's own cloud; it then shows nothing.
void veskParticle_Free(tThing* thing);
