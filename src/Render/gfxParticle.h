// Particle clouds: lists of positions in the owner's frame, each with a
// material cel, drawn as small camera-facing squares in the colour of their
// cel. Templates are read from ".par" text files; the engine copies a
// template for each particle thing, or makes a cloud and scatters its
// positions itself.
//
// The ".par" file, one item a line through the text reader (keywords in any
// case):
//   SECTION: name            RADIUS r
//   PAR major.minor          INSERT OFFSET x y z
//   SIZE s                   VERTICES n           (at most 256)
//   MATERIAL name            i: x y z cel         (n lines; cel -1: current)
//   LIGHTINGMODE m
//   SECTION: name
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tMaterial;
struct tMatrix34;
struct tRenderThing;

// The most particles a cloud holds: the size of the view-space buffer
// drawing transforms them into.
constexpr int32_t GFXPARTICLE_MAX = 256;

struct tParticleCloud {
    char name[32]; // file name without folders (files only)
    int32_t lightingMode;
    uint32_t numParticles; // 0..GFXPARTICLE_MAX
    tVector3* positions;   // in the owner's frame
    int32_t* cels;         // -1: the material's current cel
    float size;            // edge of a square
    float halfSize;
    tMaterial* material; // not owned
    float radius;        // about the owner's origin, for the frustum test
    int32_t ownsArrays;  // positions and cels are freed with the cloud
    tVector3 insertOffset;
};

typedef tParticleCloud* (*tParticleLoadHook)(const char* name);

// Gives the hook it replaces.
tParticleLoadHook gfxParticle_SetLoadHook(tParticleLoadHook hook);

// Counts above GFXPARTICLE_MAX or below 0 are refused (null, 0) by New and
// Init. With `ownsArrays` Init allocates the positions (zero) and the cels
// (-1), else leaves both null. The name and insert offset are not touched.
tParticleCloud* gfxParticle_New(int32_t count, float size, tMaterial* material,
                                int32_t lightingMode, int32_t ownsArrays);
int gfxParticle_Init(tParticleCloud* cloud, int32_t count, float size, tMaterial* material,
                     int32_t lightingMode, int32_t ownsArrays);
// A cloud owning copies of the positions and cels, with the template's
// count, size, material, lighting mode and radius: the engine's tick changes
// a copy's cels and count, never the template's. Null when memory runs out.
tParticleCloud* gfxParticle_Copy(const tParticleCloud* cloud);
// Frees the arrays when owned, then the record; null: nothing.
void gfxParticle_Free(tParticleCloud* cloud);
// Frees the arrays when owned and clears both pointers and the count.
void gfxParticle_FreeEntry(tParticleCloud* cloud);

// With a load hook, the hook's cloud; otherwise a new cloud read from the
// file, or null.
tParticleCloud* gfxParticle_Load(const char* name);
// Reads the file into the record (cleared first). 1, or 0 with a message and
// the record left without arrays. The material comes from gfxMaterial_Load.
int gfxParticle_Parse(const char* name, tParticleCloud* cloud);
// Writes the cloud as ".par" text, `source` named in its first comment. 1,
// or 0 when the file does not open or the cloud lacks its material or
// arrays.
int gfxParticle_Write(const char* name, const tParticleCloud* cloud, const char* source);

// Queues one solid square per particle through the current camera. 1, or 0
// when the cloud lies outside the view or the draw list has no room.
int gfxParticle_Draw(tRenderThing* thing, const tMatrix34* placement);
