// Sectors: the convex cells of a level, each bounded by a run of consecutive
// surfaces, with its own light, colormap, tint, ambient sound, thrust and the
// list of things inside. The level section "sectors", lookups, the search by
// point, closing and reopening a sector's adjoins, and the network change
// queue.
#pragma once

#include <cstdint>

#include "Render/gfxVector.h"

struct tAdjoin;
struct tColormap;
struct tSound;
struct tSurface;
struct tThing;
struct tWorld;

enum {
    SECTOR_NO_GRAVITY = 0x1,
    SECTOR_UNDERWATER = 0x2,
    SECTOR_SCRIPT_LINKS = 0x4,
    SECTOR_HAS_THRUST = 0x8, // its thrust is a current acting on things
    SECTOR_ADJOINS_CLOSED = 0x80,
    SECTOR_HAS_COLLIDE_BOX = 0x1000,
    SECTOR_SIGHTED = 0x4000,
    SECTOR_CHANGED = 0x8000,
};

constexpr int SECTOR_MAX_CHANGED = 16;

struct tBox3 {
    tVector3 min;
    tVector3 max;
};

struct tSector {
    uint32_t index;
    float ambientLight; // 0..1
    float extraLight;
    tColormap* colormap; // one of the world's
    tVector3 tint;
    uint32_t numVertices;
    int32_t* vertexIndices; // world vertex indices; owned
    uint32_t numSurfaces;
    tSurface* surfaces; // the first of its consecutive surfaces
    tAdjoin* adjoins;   // list through tAdjoin::next, built when the load finishes
    tThing* things;     // list of the things inside
    uint32_t flags;
    tVector3 center;
    tVector3 thrust; // set by scripts, applied by physics
    tSound* ambientSound;
    float ambientSoundVolume;
    tBox3 collideBox;
    tBox3 boundBox;
    float radius;
    // Working fields of the scene driver.
    uint32_t frameStamp;
    int32_t onWalk;
    uint32_t frustum;
};

// The section reader.
int veskSector_ParseSectors(tWorld* world, int pass);
// A zeroed array of `count` sectors for the world, each with its index and
// empty surface and thing lists (the section makes its own the same way). 1,
// or 0 for none or when memory runs out.
int veskSector_NewArray(tWorld* world, uint32_t count);
// Every sector's index set again and its surface and thing lists emptied.
void veskSector_New(tWorld* world);
// Frees each sector's vertex indices, then the array; empties the change
// queue.
void veskSector_FreeAll(tWorld* world);

// In the current world; null when out of range.
tSector* veskSector_GetByIndex(int index);
// 1 when it is the current world's record at its own index.
int veskSector_IsValid(const tSector* sector);
// The first sector in array order whose bounding box (bounds included) holds
// the point and which contains it.
tSector* veskSector_FindAtPos(const tWorld* world, const tVector3* point);

// Closes every open adjoin of the sector and marks it; reopening opens only
// those closed that way.
void veskSector_CloseAdjoins(tSector* sector);
void veskSector_OpenAdjoins(tSector* sector);

// The things in the sector's list, and those of them that are players.
int veskSector_ThingCount(const tSector* sector);
int veskSector_PlayerCount(const tSector* sector);

// Non-zero flags mark the sector changed; in a network game it is queued
// (flags or-ed into an entry already queued; at most 16).
void veskSector_MarkChanged(tSector* sector, uint32_t changeFlags);
// Sends the whole state of each queued sector whose flags have bit 0, else
// only its flags, to every player, and empties the queue.
void veskSector_FlushChanged();
