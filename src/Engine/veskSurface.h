// Surfaces and adjoins: the polygons that bound the sectors, and the portals
// between them. A surface that opens onto another sector carries an adjoin;
// the adjoin's mirror is the adjoin of the surface on the other side, and
// the pair is the portal the renderer looks through and things move through.
#pragma once

#include <cstdint>

#include "Render/gfxFace.h"

struct tSector;
struct tThing;
struct tWorld;

enum {
    SURFACE_FLOOR = 0x1,        // things stand on it; floor probes find it
    SURFACE_SCRIPT_LINKS = 0x2, // "entered", "exited" and "damaged" go to its scripts
    SURFACE_BOUNDARY = 0x4,     // a solid side of its sector: collisions and containment
    SURFACE_NO_IMPACT_DAMAGE = 0x80,
    SURFACE_HORIZON_SKY = 0x200,
    SURFACE_CEILING_SKY = 0x400,
    SURFACE_ANIMATED = 0x800,
    SURFACE_SLICK = 0x1000, // a walking thing keeps 0.3 of its grip
    SURFACE_ICY = 0x2000,   // 0.1 of its grip
    SURFACE_CHANGED = 0x8000,
    // What landing on it sounds like: metal, water, puddle; any other bit of
    // the ground mask earth, none of them hard.
    SURFACE_METAL = 0x10000, // impacts sound metal too
    SURFACE_WATER = 0x20000,
    SURFACE_PUDDLE = 0x40000,
    SURFACE_GROUND_MASK = 0x1F0000,
    SURFACE_COLORED_LIGHT = 0x1000000, // four light values a vertex kept
};

enum {
    ADJOIN_OPEN = 0x1, // view and light pass through
    // Things pass; so it bounds its sector for the containment test.
    ADJOIN_PASSABLE = 0x2,
    ADJOIN_NO_PLAYERS = 0x10, // a wall to moving players
    ADJOIN_CLOSED_BY_SECTOR = 0x20,
    ADJOIN_NOT_SEEN_THROUGH = 0x80, // closed, or its surface cannot be seen through
};

// Face flag 0x4 of surfaces survives loading only with load flags bit 0.
constexpr uint32_t SURFACE_FACE_LOAD_ONLY = 0x4;
constexpr int SURFACE_MIN_VERTICES = 3;
constexpr int SURFACE_MAX_VERTICES = 24;
constexpr int SURFACE_MAX_CHANGED = 32;

struct tSurface;

struct tAdjoin {
    uint32_t flags;
    tSector* sector;   // the sector behind it, from the mirror
    tSurface* surface; // the surface that carries it
    tAdjoin* mirror;   // the adjoin on the other side
    tAdjoin* next;     // the next adjoin of the same sector
    float distance;    // added to the walking distance when the renderer passes
};

struct tSurface {
    uint32_t index;
    uint32_t frameStamp; // visit stamp of the frame its vertices were transformed
    tSector* sector;
    tAdjoin* adjoin; // or null
    uint32_t flags;
    tFace face;
    // One float a vertex; with SURFACE_COLORED_LIGHT four blocks of one
    // float a vertex: light, red, green, blue. The face's vertex indices,
    // its texture-vertex indices and these lights are one block, owned
    // through face.vertexIndices.
    float* lights;
    // The light blocks `lights` holds: 0 (none), 1, or 4 for coloured
    // lights. SURFACE_COLORED_LIGHT may be set only with all four.
    uint32_t numLightBlocks;
    uint32_t lastTouchMs; // the frame clock's stamp of its last "touched"
};

// The adjoin and surface lines of the "georesource" section, after the
// texture vertices. 1, or 0 with the section failed.
int veskSurface_ParseSurfaces(tWorld* world, int pass);
// A zeroed array of `count` surfaces for the world, each face initialised and
// both indices set (the section makes its own the same way). 1, or 0 for
// none or when memory runs out.
int veskSurface_NewArray(tWorld* world, uint32_t count);
// Room for `count` adjoins, none of them used yet; no array for 0. 1, or 0
// when memory runs out.
int veskSurface_NewAdjoins(tWorld* world, uint32_t count);
// Frees every surface's arrays, the surfaces and the adjoins; empties the
// change queue.
void veskSurface_FreeAll(tWorld* world);

// In the current world; null when out of range.
tSurface* veskSurface_GetByIndex(int index);
// 1 when what lies behind shows through it: no material, drawn as nothing,
// translucent, or its cel a texture with a transparent key colour.
int veskSurface_CanSeeThrough(const tSurface* surface);
// 1 when it belongs to a sector.
int veskSurface_IsValid(const tSurface* surface);
// 1 when every surface of the world belongs to a sector.
int veskSurface_CheckSectors(const tWorld* world);

// An open adjoin closes and remembers it was its sector that closed it; only
// such an adjoin opens again.
void veskSurface_CloseAdjoin(tAdjoin* adjoin);
void veskSurface_OpenAdjoin(tAdjoin* adjoin);

// The average of its vertices, moved once by 0.0002 along the normal when
// outside its sector. 1 when the point is inside.
int veskSurface_GetCenter(const tSurface* surface, tVector3* out);

// Damage reaching the surface: a surface with script links hears
// "damaged" with the source, the amount and the class, unless the source is
// another machine's in a multiplayer game.
void veskSurface_Damaged(tSurface* surface, tThing* source, float amount, uint32_t damageClass);
// Flags the surface changed and queues it for the next network update
// (at most 32 a frame; one surface may be queued twice).
void veskSurface_MarkChanged(tSurface* surface);
// In a network game sends each queued surface to every player; otherwise
// nothing, and the queue stays.
void veskSurface_FlushChanged();
