// Collision: the table that says which pairs of thing types collide and
// which routine answers each pair; the collision search, which sweeps a
// sphere (or a point) from a place along a direction through the sector
// graph and lists everything it meets, nearest first; the line tests built
// on it (sector traces, line of sight, the eye placement of cameras); and
// the move with collision with its standard responses (slide, bounce,
// impulses, pushing and crushing, landing damage, turning with the things
// attached), in veskCollisionMove.cpp.
//
// Searches nest: a response may move another thing and so search again.
// Four levels are open at most; a fifth nested search, or one from no
// sector, is refused as blocked (its start returns -1 and opens no level,
// its end pairs with it and closes nothing).
#pragma once

#include <cstdint>

#include "Engine/veskSoundClass.h"
#include "Render/gfxMatrix.h"

struct tFace;
struct tModelMesh;
struct tSector;
struct tSurface;
struct tThing;

// Kinds of a hit, a bit set.
enum : uint32_t {
    HIT_THING = 0x1,
    HIT_SURFACE = 0x2,
    HIT_FACE = 0x4, // the interior of a polygon
    HIT_EDGE = 0x8, // an edge of one
    HIT_VERTEX = 0x10,
    HIT_ADJOIN = 0x20,       // an adjoin crossed by the centre of the sweep
    HIT_ADJOIN_TOUCH = 0x40, // an adjoin the sphere reaches: widens the search only
};

// Search flags.
enum : uint32_t {
    SEARCH_NO_THINGS = 0x1,
    SEARCH_NO_CROSSINGS = 0x2,   // no HIT_ADJOIN hits (the sphere still widens the search)
    SEARCH_ADJOINS_ONLY = 0x4,   // walls are ignored; adjoins are always open
    SEARCH_SELECTED = 0x8,       // things: only those with THINGF_SELECTED
    SEARCH_FLOORS = 0x10,        // things with THINGF_FLOOR, floor surfaces only
    SEARCH_LINE = 0x20,          // passed by the line tests, read by nobody
    SEARCH_SKIP_ATTACHED = 0x40, // never the carrier or a rider (else only rigid ones)
    SEARCH_SPHERES_ONLY = 0x80,
    SEARCH_VIEW_OPEN = 0x100,     // adjoins open to view pass
    SEARCH_PLAYER = 0x200,        // adjoins closed to players are walls
    SEARCH_STATIC = 0x400,        // existing contacts count; every touched adjoin widens
    SEARCH_NEAR_THINGS = 0x800,   // also the things of sectors behind passable adjoins
    SEARCH_CLOSED_WALLS = 0x1000, // adjoins closed to view are walls
    SEARCH_COG_THINGS = 0x2000,   // things: only cog things
};

constexpr int VESKCOLLISION_MAX_LEVELS = 4;
constexpr int VESKCOLLISION_MAX_HITS = 128;
constexpr int VESKCOLLISION_MAX_SECTORS = 64;

// One hit of a search.
struct tCollisionHit {
    uint32_t kind;
    tThing* thing;
    tSurface* surface; // the surface hit or crossed
    const tFace* face; // a model face hit on a thing
    tModelMesh* mesh;  // its mesh
    tVector3 normal;   // from the obstacle towards the sweep
    float distance;    // along the sweep to the contact
    uint32_t taken;    // returned already (or used to widen the search)
};

// Non-zero when the move must stop here.
typedef int (*tThingHitFunc)(tThing* a, tThing* b, tCollisionHit* hit, int swapped);
// Non-zero when the search may end at this hit.
typedef int (*tHitFilterFunc)(tThing* mover, tThing* other);
typedef int (*tSurfaceHitFunc)(tThing* thing, tSurface* surface, tCollisionHit* hit);

// One entry per ordered pair of thing types; a pair collides only when its
// entry has a handler. Swapped: the mirror of the entry set for the other
// order, whose handler takes the things in that order.
struct tCollisionHandler {
    tThingHitFunc handler;
    tHitFilterFunc filter;
    uint32_t swapped;
};

// Fills the table once; 0 when started already.
int veskCollision_Startup();
int veskCollision_Shutdown();
// Writes [a][b] and, for a != b, its mirror [b][a]. Types outside 0..11 are
// ignored.
void veskCollision_SetHandler(int a, int b, tThingHitFunc handler, tHitFilterFunc filter);
void veskCollision_SetSurfaceHandler(int type, tSurfaceHitFunc handler);
// Null outside 0..11.
const tCollisionHandler* veskCollision_GetHandler(int a, int b);
// Null for a type without one of its own (and outside 0..11).
tSurfaceHitFunc veskCollision_GetSurfaceHandler(int type);

// Opens a level and gathers every hit of the sweep of radius `radius` from
// `start` along the unit direction over `distance`, through the sector
// graph from `sector`. The mover (none allowed) is never hit and chooses the
// table's entries. The distance limit after the filters, or -1 when refused.
float veskCollision_SearchStart(tSector* sector, tThing* mover, const tVector3* start,
                                const tVector3* dir, float distance, float radius, uint32_t flags);
// The nearest hit not taken yet (at equal distances the interior of a face
// before an edge or vertex), or none at the end.
tCollisionHit* veskCollision_SearchNext();
void veskCollision_SearchEnd();
// The open level's hits, for callers that walk them with the same rule.
tCollisionHit* veskCollision_GetHits(int* count);

// The sector holding the end of the line from `from` to `to`; a wall met on
// the way moves `to` back to it. A refused search leaves `to` at `from`.
tSector* veskCollision_TraceSector(tSector* sector, const tVector3* from, tVector3* to,
                                   float radius);
// 1 when a point sweep from a to b meets nothing that blocks before b (only
// cog things block among things). Passable-only: adjoins let the line pass
// only when things pass them.
int veskCollision_HasLineOfSight(tThing* a, tThing* b, int passableOnly);
// The first surface a sweep meets, its kind in `kind` (may be null).
tSurface* veskCollision_RayHit(tSector* sector, const tVector3* start, const tVector3* dir,
                               float distance, float radius, uint32_t* kind);
// 1 when the sweep from `from` to `to` meets nothing.
int veskCollision_RayClear(tSector* sector, const tVector3* from, const tVector3* to, float radius);
// The surface under a canvas point of the current engine camera, within 100
// units; none without a camera, its sector or its canvas.
tSurface* veskCollision_PickScreen(float x, float y);
// A camera's eye: from `from` in `sector` towards `to`, stopped short of the
// first surface and of any thing met past the start that is not an item or a
// weapon (and not `ignore`); `to` is moved there. The sector of the eye.
tSector* veskCollision_PlaceEye(tThing* ignore, tSector* sector, const tVector3* from, tVector3* to,
                                float radius, uint32_t flags);

// ---- Moving with collision ----

// Moves the thing along the unit direction by the distance, handing each hit
// to the table's routine for the pair or to the type's surface routine,
// following adjoins into new sectors, pushing the things that stand on it
// and carrying the things fixed to it. The distance covered; 0 for a
// distance that is not above 0 or a direction or distance that is not
// finite.
float veskCollision_MoveThing(tThing* thing, const tVector3* dir, float distance, uint32_t flags);
int veskCollision_SurfaceResponse(tThing* thing, tSurface* surface, tCollisionHit* hit);
int veskCollision_ThingResponse(tThing* a, tThing* b, tCollisionHit* hit, int swapped);
// Slide or bounce of a physics thing off the plane of normal n, the first
// contact of a move or a crease with the first.
int veskCollision_SurfaceImpulse(tThing* thing, const tVector3* normal, float hitDistance,
                                 int noDamage);
int veskCollision_DebrisHit(tThing* a, tThing* b, tCollisionHit* hit, int swapped);
void veskCollision_HardLanding(tThing* thing, float speed);
// Turns the thing by R (post-multiplied) and carries the things attached.
void veskCollision_TurnThing(tThing* thing, const tMatrix34* rotation);
// Sets a path thing's orientation and carries the things attached.
void veskCollision_RotateChildren(tThing* thing, const tMatrix34* orient);
// What is left of the thing's current move: its move block's field, or the
// running move's own for a thing without one.
tVector3* veskCollision_MoveDisplacement(tThing* thing);

// ---- Sounds of moves ----
//
// Modes (SOUNDMODE_*) a move plays on a thing through its sound class; a
// trace hook hears every request, classes or not. The play takes the
// mode's first variant at the volume factor.
void veskCollision_PlaySound(tThing* thing, int mode, float volume);
void veskCollision_StopSound(tThing* thing, int mode);
// Told (thing, mode, volume, 1 for a play or 0 for a stop); null: none.
typedef void (*tMoveSoundTrace)(tThing* thing, int mode, float volume, int play);
void veskCollision_SetSoundTrace(tMoveSoundTrace trace);
