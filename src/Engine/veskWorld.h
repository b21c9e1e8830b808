// The world record and the level file.
//
// A world is everything one level file describes: colormaps, vertices,
// surfaces, adjoins, sectors, resources, templates and things. Two exist at
// a time: the static world, loaded once from "static.vxl" and holding what
// every level shares (its resources are indexed with bit 15 set), and the
// current world of the running level.
//
// A level file is text of named sections read through the text reader. The
// loader knows no section itself: each is a handler in a registry of at most
// 32, which reads its own lines and returns after its last one. Every level
// file carries the provenance block in its "copyright" section.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tAdjoin;
struct tAIClass;
struct tArchLighting;
struct tCog;
struct tCogScript;
struct tColormap;
struct tKeyframe;
struct tMaterial;
struct tModel;
struct tParticleCloud;
struct tPuppetClass;
struct tSector;
struct tSound;
struct tSoundClass;
struct tSprite;
struct tSurface;
struct tTemplate;
struct tThing;

enum {
    WORLD_STATIC = 0x1,
    WORLD_LOADED = 0x2, // loading finished
};

constexpr int VESKWORLD_NAME_SIZE = 32;
constexpr int VESKWORLD_MAX_SECTIONS = 32;
constexpr int VESKWORLD_PROVENANCE_LINES = 34;
constexpr int VESKWORLD_PROVENANCE_WIDTH = 32;

struct tWorld {
    uint32_t flags;
    char fileName[VESKWORLD_NAME_SIZE]; // lower case
    char title[VESKWORLD_NAME_SIZE];

    uint32_t numColormaps;
    tColormap* colormaps; // the first is the world colormap

    uint32_t numSectors;
    tSector* sectors;

    uint32_t numMaterials;
    uint32_t sizeMaterials;
    tMaterial* materials;
    tVector2* materialScales; // one pair an entry, as the "materials" lines give them

    uint32_t numModels;
    uint32_t sizeModels;
    tModel* models;
    uint32_t numSprites;
    uint32_t sizeSprites;
    tSprite* sprites;
    uint32_t numParticles;
    uint32_t sizeParticles;
    tParticleCloud* particles;

    uint32_t numVertices;
    tVector3* vertices;
    tVector3* vertexTransformed; // camera space, filled while drawing
    uint32_t* vertexStamps;
    float* vertexLights;
    uint32_t* vertexLightStamps;

    uint32_t numTexVertices;
    tVector2* texVertices;

    uint32_t numSurfaces;
    tSurface* surfaces;

    uint32_t numAdjoins;
    uint32_t sizeAdjoins;
    tAdjoin* adjoins;

    uint32_t sizeThings;
    int32_t lastThing; // highest index in use, -1 when none
    tThing* things;
    // The arch-lighting index each thing line of the level file gave, by
    // the line's index (its thing's id), -1 for none; sizeThings entries.
    // A level thing rebuilt from a save or a peer's full description takes
    // its own back from here, as the description does not carry it.
    int32_t* lineArchLights;

    uint32_t numTemplates;
    uint32_t sizeTemplates;
    tTemplate* templates;

    // Section "header".
    float gravity;
    float ceilingSkyZ;
    float horizonDistance;
    float horizonPixelsPerRev;
    tVector2 horizonSkyOffset;
    tVector2 ceilingSkyOffset;
    float mipmapDistances[4];
    float lodDistances[4];
    float perspectiveDistance;
    float gouraudDistance;

    tThing* cameraFocus; // set when a local player is chosen
    tThing* playerThing;

    uint32_t numSounds;
    uint32_t sizeSounds;
    tSound* sounds;
    uint32_t numSoundClasses;
    uint32_t sizeSoundClasses;
    tSoundClass* soundClasses;

    // Made, filled and freed by the script system.
    uint32_t numCogScripts;
    uint32_t sizeCogScripts;
    tCogScript* cogScripts;
    uint32_t numCogs;
    uint32_t sizeCogs;
    tCog* cogs;

    // Made, filled and freed by the AI.
    uint32_t numAIClasses;
    uint32_t sizeAIClasses;
    tAIClass* aiClasses;

    uint32_t numKeyframes;
    uint32_t sizeKeyframes;
    tKeyframe* keyframes;
    uint32_t numPuppetClasses;
    uint32_t sizePuppetClasses;
    tPuppetClass* puppetClasses;

    uint32_t numArchLights;
    tArchLighting* archLights;
};

// A section handler: reads the section's lines from the text reader and
// returns after its last one. The pass flag is always 0. 1 read, 0 failed.
typedef int (*tWorldSectionFunc)(tWorld* world, int pass);

struct tWorldSection {
    char name[VESKWORLD_NAME_SIZE];
    tWorldSectionFunc handler;
};

typedef void (*tWorldProgressFunc)(float percent);
typedef uint32_t (*tWorldChecksumFunc)(uint32_t checksum);

extern tWorld* veskWorld_pCurWorld;
extern tWorld* veskWorld_pStaticWorld;
// The world a load is filling; find-or-load operations add to it. It stays
// set after the load.
extern tWorld* veskWorld_pLoadWorld;

// The block every "copyright" section must repeat: 34 lines of 32 bytes.
extern const char veskWorld_aProvenance[VESKWORLD_PROVENANCE_LINES][VESKWORLD_PROVENANCE_WIDTH + 1];

// Registers the built-in sections. 1.
int veskWorld_Startup();
// Releases the current and the static world, forgets every world.
void veskWorld_Shutdown();

// A known name (without regard to case) gets the new handler; else a new
// entry. 0 when 32 entries are taken. Names are cut to 31 characters.
int veskWorld_RegisterSection(const char* name, tWorldSectionFunc handler);
// The three sections of the world record itself, registered at start-up:
// colormaps, vertices, texture vertices and surfaces; the provenance block;
// the header values.
int veskWorld_ParseGeoresource(tWorld* w, int pass);
int veskWorld_ParseCopyright(tWorld* w, int pass);
int veskWorld_ParseHeader(tWorld* w, int pass);
int veskWorld_FindSection(const char* name);       // index or -1
int veskWorld_UnregisterSection(const char* name); // 0 when unknown

void veskWorld_SetProgressCallback(tWorldProgressFunc callback);
void veskWorld_ReportProgress(float percent);
void veskWorld_SetChecksumCallback(tWorldChecksumFunc callback);

// A zeroed record, or null.
tWorld* veskWorld_New();
// Loads "vxl\<name>" into the world. On failure the world's contents are
// freed (the record stays) and the parse problem is reported.
int veskWorld_Load(tWorld* world, const char* fileName);
// The section loop over the open text file, without the name handling and
// the final checks.
int veskWorld_LoadOpenFile(tWorld* world, int pass);
// One section's handler on the open file; 1 for an unknown name.
int veskWorld_ParseNamedSection(tWorld* world, const char* name, int pass);
int veskWorld_FinishLoad(tWorld* world);
int veskWorld_CheckArrays(tWorld* world);
// Frees what the world owns; the record stays.
void veskWorld_Free(tWorld* world);
// Frees the world's contents and its record.
void veskWorld_Release(tWorld* world);
// Makes the world current; a current world it replaces is released.
void veskWorld_SetCurrent(tWorld* world);
// Makes the world static; a static world it replaces is released.
void veskWorld_SetStatic(tWorld* world);
// When a level is loaded: releases the current world and forgets it.
void veskWorld_Close();

void veskWorld_ClearStamps(tWorld* world);
// Before a saved game is replayed: cels, tints and thrusts back to 0.
void veskWorld_ResetDynamicState(tWorld* world);
// Every player slot from 1 up leaves, slot 0 becomes the local player.
int veskWorld_SetupSinglePlayer(tWorld* world);
// Each surface's normal from its first three vertices that are not in line.
void veskWorld_ComputeSurfaceNormals(tWorld* world);

// Counts and bytes in memory: 0 materials, 1 vertices, 2 texture vertices,
// 3 surfaces, 4 adjoins, 5 sectors, 6 sounds, 7 script instances, 8 scripts
// (their bytes from the script system, 0 without one), 10 models, 11
// keyframes, 12 puppet classes, 13 sprites, 14 templates, 15 things (the
// capacity); slots 9 and 16 stay 0.
constexpr int VESKWORLD_STAT_SLOTS = 17;
void veskWorld_GetMemoryStats(const tWorld* world, uint32_t bytes[VESKWORLD_STAT_SLOTS],
                              uint32_t counts[VESKWORLD_STAT_SLOTS]);
// The byte checksum over the world's scripts, its vertices and the static
// world's scripts, passed through the checksum callback last.
uint32_t veskWorld_Checksum(const tWorld* world, uint32_t seed);

// For section readers: 1 when `count` items of at least `minBytes` each can
// still be in the open file (a count that cannot is refused before anything
// is allocated).
int veskWorld_CountFits(int64_t count, int minBytes);
// Reads the next line as `pattern` (one "%lld" conversion) and checks the
// count with veskWorld_CountFits. 1 with the count, 0 when the line does not
// scan or the count is negative, too large or more than the file can hold.
int veskWorld_ReadCount(const char* pattern, int minBytes, int* count);
// The same for a capacity, which the file's lines need not fill: the count
// must lie in 0..limit.
int veskWorld_ReadCapacity(const char* pattern, int64_t limit, int* count);
// Argument `i` of the text reader's current line, read as scanf's "%d",
// "%x" and "%f" read it (leading blanks, then as much as forms the number);
// a number that does not fit, and a float that is not finite ("nan", "inf",
// or too large), is refused rather than kept. 1 with it.
int veskWorld_ArgInt(int i, int* out);
int veskWorld_ArgHex(int i, uint32_t* out);
int veskWorld_ArgFloat(int i, float* out);
// sscanf for the numbers of level lines: a float conversion that gives a
// value that is not finite counts as not made, so the count ends before it
// as it would at any other unreadable number.
int veskWorld_Scan(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));
