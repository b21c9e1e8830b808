// The collision table, the collision search and the line tests built on it.
// Moves and their responses are in veskCollisionMove.cpp.
#include "Engine/veskCollision.h"

#include <cmath>

#include "Engine/veskCamera.h"
#include "Engine/veskIntersect.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskWeapon.h"
#include "Engine/veskWorld.h"
#include "Render/gfxCanvas.h"

namespace {

// SearchNext starts its minimum from this value, so a hit has to lie below it to be picked first.
constexpr float kFar = 3.4e38f;
// How far a screen point is looked for.
constexpr float kPickDistance = 100.0f;

int g_started;
// Indexed by both types, mover first. SetHandler fills both orders of a pair, so a lookup needs no
// sorting of the types. An entry without a handler means that a mover of the one type passes
// through things of the other.
tCollisionHandler g_table[THING_NUM_TYPES][THING_NUM_TYPES];
tSurfaceHitFunc g_surfaceHandlers[THING_NUM_TYPES];

// One open search. Searches nest, since a caller may start another while still reading its own
// hits, so each depth keeps its own arrays. The sector list doubles as the record of what has been
// searched already.
struct tLevel {
    tCollisionHit hits[VESKCOLLISION_MAX_HITS];
    uint32_t numHits;
    tSector* sectors[VESKCOLLISION_MAX_SECTORS];
    uint32_t numSectors;
};

tLevel g_levels[VESKCOLLISION_MAX_LEVELS];
int g_top = -1; // the open level, -1 for none
// Refused searches still open above each level (index top + 1), so that
// their ends pair with them.
uint32_t g_refused[VESKCOLLISION_MAX_LEVELS + 1];

// What the running search sweeps.
struct tSweep {
    // The level's address stays valid for the whole search, as levels sit in a fixed array.
    tLevel* level;
    tThing* mover;
    tVector3 start, dir;
    // The length can shrink during the search: a filter that accepts a hit cuts it to that hit's
    // distance, and whatever is swept afterwards uses the shorter value.
    float length, radius;
    uint32_t flags;
};

bool validType(int t) {
    return t >= 0 && t < THING_NUM_TYPES;
}

tVector3 along(const tVector3& s, const tVector3& d, float t) {
    return {s.x + d.x * t, s.y + d.y * t, s.z + d.z * t};
}

// The sphere must lie wholly within the box without touching a side. With a side at 10 and radius
// 1, a centre at 8.5 passes (9.5 < 10) while one at 9 fails.
bool strictlyInside(const tVector3& c, float r, const tBox3& b) {
    return b.min.x < c.x - r && c.x + r < b.max.x && b.min.y < c.y - r && c.y + r < b.max.y &&
           b.min.z < c.z - r && c.z + r < b.max.z;
}

bool listed(const tLevel& l, const tSector* s) {
    for (uint32_t i = 0; i < l.numSectors; ++i)
        if (l.sectors[i] == s) return true;
    return false;
}

// True only when the sector was newly added. Callers search a sector only on true, which keeps
// adjoins leading back to a searched sector from sending the search round in circles. A null
// sector or a full list also gives false, and that sector is left out.
bool addSector(tLevel& l, tSector* s) {
    if (!s || listed(l, s) || l.numSectors >= VESKCOLLISION_MAX_SECTORS) return false;
    l.sectors[l.numSectors++] = s;
    return true;
}

tCollisionHit* addHit(tLevel& l, uint32_t kind, float distance) {
    // A full level drops further hits, so callers must expect null.
    if (l.numHits >= VESKCOLLISION_MAX_HITS) return nullptr;
    tCollisionHit* h = &l.hits[l.numHits++];
    *h = tCollisionHit{};
    h->kind = kind;
    h->distance = distance;
    return h;
}

// A weapon that spares its family, met by a thing of that family.
bool family(const tThing* w, const tThing* o) {
    if (w->type != THING_WEAPON || !(w->typeInfo.weapon.typeFlags & WEAPONF_SPARES_FAMILY))
        return false;
    const tThing* parent = w->parent;
    // The signature shows whether the record still holds the thing that was the parent. Without
    // the comparison, a reused record would pass for the old parent.
    if (!parent || parent->signature != w->parentSignature) return false;
    // Family is the parent itself or another thing with the same parent and the same parent
    // signature.
    return o == parent || (o->parent == parent && o->parentSignature == w->parentSignature);
}

// The flags are tested before the pointer, which means something only while one of these
// attachments is set.
bool ridesOn(const tThing* t, const tThing* carrier) {
    return (t->attachFlags & (ATTACH_FACE | ATTACH_THING)) && t->attachedTo.thing == carrier;
}

void searchThings(tSweep& s, tSector* sector) {
    // The cheap tests on flags and types come first, so the sweep runs only for things that can
    // count.
    for (tThing* t = sector->things; t; t = t->nextInSector) {
        if ((s.flags & SEARCH_SELECTED) && !(t->flags & THINGF_SELECTED)) continue;
        if ((s.flags & SEARCH_FLOORS) && !(t->flags & THINGF_FLOOR)) continue;
        if ((s.flags & SEARCH_COG_THINGS) && t->type != THING_COG) continue;
        if (t->collideType == 0 || (t->flags & (THINGF_REMOVE | THINGF_FROZEN))) continue;
        const tCollisionHandler* entry = nullptr;
        // Without a mover the handler table, the dead flag, family and attachments are not
        // consulted. Every collidable thing that passes the flag tests above can then be hit, and
        // callers sort out the rest themselves.
        if (tThing* m = s.mover) {
            if (t == m || !validType(m->type) || !validType(t->type)) continue;
            entry = &g_table[m->type][t->type];
            if (!entry->handler) continue;
            if ((m->flags | t->flags) & THINGF_DEAD) continue;
            // Asked both ways round, because either of the two may be the weapon.
            if (family(m, t) || family(t, m)) continue;
            // A held attachment is passed in every search, any other attachment only when the
            // caller asks for it. Both directions are tested, so a carrier does not hit its rider
            // and a rider does not hit its carrier.
            const bool anyAttachment = s.flags & SEARCH_SKIP_ATTACHED;
            if (ridesOn(m, t) && (anyAttachment || (m->attachFlags & ATTACH_HELD))) continue;
            if (ridesOn(t, m) && (anyAttachment || (t->attachFlags & ATTACH_HELD))) continue;
        }
        float dist = 0.0f;
        const tFace* face = nullptr;
        tModelMesh* mesh = nullptr;
        tVector3 normal{};
        uint32_t kind = veskIntersect_SweepThing(s.mover, &s.start, &s.dir, s.length, s.radius, t,
                                                 s.flags, &dist, &face, &mesh, &normal);
        if (!kind) continue;
        tCollisionHit* h = addHit(*s.level, kind | HIT_THING, dist);
        if (!h) continue;
        h->thing = t;
        h->face = face;
        h->mesh = mesh;
        h->normal = normal;
        // An accepting filter makes this hit the new end of the sweep. Hits recorded earlier at
        // greater distances stay in the list.
        if (entry && entry->filter && entry->filter(s.mover, t)) s.length = dist;
    }
}

// Whether an adjoin lets the search through (else it is a wall).
bool adjoinOpen(const tAdjoin* a, uint32_t flags) {
    // A search for adjoins alone passes through whatever the adjoin's own flags say.
    if (flags & SEARCH_ADJOINS_ONLY) return true;
    const uint32_t af = a->flags;
    // Both of these searches need the adjoin to be open, even where it is passable.
    if ((flags & (SEARCH_VIEW_OPEN | SEARCH_CLOSED_WALLS)) && !(af & ADJOIN_OPEN)) return false;
    if (flags & SEARCH_PLAYER) {
        if (flags & SEARCH_VIEW_OPEN) return true;
        if (af & ADJOIN_NO_PLAYERS) return false;
    }
    // A view search needs no passable flag: an adjoin that is open but not passable lets sight
    // through and stops a move.
    return (flags & SEARCH_VIEW_OPEN) || (af & ADJOIN_PASSABLE);
}

void searchSurfaces(tSweep& s, tSector* sector) {
    const tWorld* w = veskWorld_pCurWorld;
    if (!w || !w->vertices) return;
    // Taken after the things were searched, so a length cut by a filter moves this end nearer.
    const tVector3 end = along(s.start, s.dir, s.length);
    // When the swept sphere ends clear of the sector's collide box, none of its surfaces is
    // tested, adjoins included. Only the end is looked at, not the start.
    if ((sector->flags & SECTOR_HAS_COLLIDE_BOX) &&
        strictlyInside(end, s.radius, sector->collideBox))
        return;
    const uint32_t flags = s.flags;
    // A pure adjoin search widens only where the centre line crosses. Other searches widen as soon
    // as the sphere touches the opening.
    const bool centreWidens = (flags & SEARCH_ADJOINS_ONLY) && (flags & SEARCH_NO_THINGS);
    for (uint32_t i = 0; i < sector->numSurfaces; ++i) {
        tSurface* surf = &sector->surfaces[i];
        const tFace& face = surf->face;
        if (face.numVertices < 3) continue;
        tAdjoin* adjoin = surf->adjoin;
        // A surface that is neither a boundary nor an adjoin blocks nothing.
        if (!(surf->flags & SURFACE_BOUNDARY) && !adjoin) continue;
        if (adjoin && adjoinOpen(adjoin, flags)) {
            float t = 0.0f;
            if (!veskIntersect_SweepSurfaceEx(&s.start, &s.dir, s.length, s.radius, &face,
                                              w->vertices, &t, flags))
                continue;
            // A touch serves only to widen the search, so one leading to a listed sector would
            // waste a place among the hits. The crossing below is still recorded, because callers
            // follow crossings to learn the sector they end in.
            const bool behindListed = listed(*s.level, adjoin->sector);
            if (!centreWidens && !behindListed)
                if (tCollisionHit* h = addHit(*s.level, HIT_ADJOIN_TOUCH, t)) h->surface = surf;
            // The touch above has widened the search already. Leaving out the crossing means that
            // a caller with this flag can take the hits it is given as obstacles.
            if (flags & SEARCH_NO_CROSSINGS) continue;
            float tc = 0.0f;
            // Swept again with radius 0: the sphere may brush the opening while its centre stays
            // on this side, and only the centre's crossing changes the sector.
            if (!veskIntersect_SweepSurfaceEx(&s.start, &s.dir, s.length, 0.0f, &face, w->vertices,
                                              &tc, flags))
                continue;
            if (centreWidens && !behindListed)
                if (tCollisionHit* h = addHit(*s.level, HIT_ADJOIN_TOUCH, tc)) h->surface = surf;
            if (tCollisionHit* h = addHit(*s.level, HIT_ADJOIN, tc)) h->surface = surf;
            continue;
        }
        if (flags & SEARCH_ADJOINS_ONLY) continue;
        if ((flags & SEARCH_FLOORS) && !(surf->flags & SURFACE_FLOOR)) continue;
        // A sweep whose two ends both stay further than the radius in front
        // of the wall's plane never comes near it. One that starts behind or
        // near the plane may still meet the rim (coming through a doorway
        // beside the wall) however far in front it ends.
        const tVector3& p0 = w->vertices[face.vertexIndices[0]];
        // Offsets of the sweep's end and start from a point of the plane; their products with the
        // normal are the distances in front of it. With radius 0.5, a start 2 and an end 0.6 in
        // front skip the wall, but a start 0.3 in front has it tested.
        tVector3 d = {end.x - p0.x, end.y - p0.y, end.z - p0.z};
        tVector3 d0 = {s.start.x - p0.x, s.start.y - p0.y, s.start.z - p0.z};
        if (gfxVector_Dot3(&d, &face.normal) > s.radius &&
            gfxVector_Dot3(&d0, &face.normal) > s.radius)
            continue;
        float t = 0.0f;
        tVector3 normal{};
        uint32_t kind = veskIntersect_SweepSurface(&s.start, &s.dir, s.length, s.radius, &face,
                                                   w->vertices, &t, &normal, flags);
        if (!kind) continue;
        // A rim met coming out from behind the plane counts when the sweep
        // heads into it.
        const bool into =
            gfxVector_Dot3(&s.dir, &face.normal) < 0.0f ||
            ((kind & (HIT_EDGE | HIT_VERTEX)) && gfxVector_Dot3(&s.dir, &normal) < 0.0f);
        // A static search keeps hits whatever the direction, for with no motion the products are 0
        // and no hit would count as heading in.
        if (!into && !(flags & SEARCH_STATIC)) continue;
        if (tCollisionHit* h = addHit(*s.level, kind | HIT_SURFACE, t)) {
            h->surface = surf;
            h->normal = normal;
        }
    }
}

void searchSector(tSweep& s, tSector* sector) {
    // Things go before surfaces because a filter may shorten the sweep, and the surfaces then use
    // the shorter length.
    if (!(s.flags & SEARCH_NO_THINGS)) searchThings(s, sector);
    searchSurfaces(s, sector);
}

// The level whose hits SearchNext hands out, or null when the innermost
// search is a refused one (or none is open).
tLevel* innermost() {
    // Without this test the caller of a refused search would be handed the hits of the search
    // around it.
    if (g_refused[g_top + 1]) return nullptr;
    return g_top >= 0 ? &g_levels[g_top] : nullptr;
}

// ---- The sound seam ----

tMoveSoundTrace g_soundTrace;

} // namespace

// ---- The table ----

int veskCollision_Startup() {
    // A second startup without a shutdown between changes nothing and returns 0, so handlers
    // registered since then survive.
    if (g_started) return 0;
    for (auto& row : g_table)
        for (auto& e : row) e = tCollisionHandler{};
    for (auto& h : g_surfaceHandlers) h = nullptr;
    // Each call also fills the mirrored pair. Pairs not named here, such as weapon against weapon,
    // keep an empty entry, and a mover's search passes over them.
    veskCollision_SetHandler(THING_ACTOR, THING_ACTOR, veskActor_HitThing, nullptr);
    veskCollision_SetHandler(THING_ACTOR, THING_PLAYER, veskActor_HitThing, nullptr);
    veskCollision_SetHandler(THING_ACTOR, THING_COG, veskActor_HitThing, nullptr);
    const int shotAt[] = {THING_ACTOR, THING_PLAYER, THING_DEBRIS, THING_COG, THING_ITEM};
    for (int other : shotAt)
        veskCollision_SetHandler(THING_WEAPON, other, veskWeapon_HitThing, nullptr);
    veskCollision_SetSurfaceHandler(THING_WEAPON, veskWeapon_HitSurface);
    veskCollision_SetHandler(THING_PLAYER, THING_PLAYER, veskCollision_ThingResponse, nullptr);
    veskCollision_SetHandler(THING_PLAYER, THING_COG, veskCollision_ThingResponse, nullptr);
    veskCollision_SetHandler(THING_DEBRIS, THING_ACTOR, veskCollision_DebrisHit, nullptr);
    veskCollision_SetHandler(THING_DEBRIS, THING_PLAYER, veskCollision_DebrisHit, nullptr);
    veskCollision_SetHandler(THING_DEBRIS, THING_DEBRIS, veskCollision_ThingResponse, nullptr);
    veskCollision_SetHandler(THING_ITEM, THING_PLAYER, veskItem_Touched, nullptr);
    veskCollision_SetSurfaceHandler(THING_ACTOR, veskActor_HitSurface);
    // The search stack starts empty, with no refused searches waiting for their ends.
    g_top = -1;
    for (auto& r : g_refused) r = 0;
    g_started = 1;
    return 1;
}

int veskCollision_Shutdown() {
    // The table keeps its entries; the next startup clears them.
    g_started = 0;
    g_soundTrace = nullptr;
    return 1;
}

void veskCollision_SetHandler(int a, int b, tThingHitFunc handler, tHitFilterFunc filter) {
    if (!validType(a) || !validType(b)) return;
    g_table[a][b] = {handler, filter, 0};
    // The mirrored entry carries a 1 to show that the handler was registered with the types the
    // other way round. Registering weapon against actor stores 0 under weapon, actor and 1 under
    // actor, weapon. For equal types there is one entry, marked 0.
    if (a != b) g_table[b][a] = {handler, filter, 1};
}

void veskCollision_SetSurfaceHandler(int type, tSurfaceHitFunc handler) {
    if (validType(type)) g_surfaceHandlers[type] = handler;
}

const tCollisionHandler* veskCollision_GetHandler(int a, int b) {
    // For valid types the entry is returned even when it holds no handler, so callers must look at
    // the handler too.
    return validType(a) && validType(b) ? &g_table[a][b] : nullptr;
}

tSurfaceHitFunc veskCollision_GetSurfaceHandler(int type) {
    return validType(type) ? g_surfaceHandlers[type] : nullptr;
}

// ---- The search ----

float veskCollision_SearchStart(tSector* sector, tThing* mover, const tVector3* start,
                                const tVector3* dir, float distance, float radius, uint32_t flags) {
    // A null sector or a full stack refuses the search with -1. A refused search still counts as
    // open and needs its SearchEnd like any other; leaving that out would upset the pairing for
    // the searches around it.
    if (!sector || g_top + 1 >= VESKCOLLISION_MAX_LEVELS) {
        ++g_refused[g_top + 1];
        return -1.0f;
    }
    tLevel& l = g_levels[++g_top];
    // Refusals left over at this depth belong to no open search and would hide the new level's
    // hits.
    g_refused[g_top + 1] = 0;
    l.numHits = 0;
    l.numSectors = 0;
    addSector(l, sector);
    tSweep s{&l, mover, *start, *dir, distance, radius, flags};
    searchSector(s, sector);
    // Touched adjoins widen the search, hits appended meanwhile included.
    for (uint32_t i = 0; i < l.numHits; ++i) {
        // The reference stays good while searchSector appends, because the hits are a fixed array
        // that does not move.
        tCollisionHit& h = l.hits[i];
        if (h.kind != HIT_ADJOIN_TOUCH) continue;
        // Touches are used up here, so SearchNext does not hand them out.
        h.taken = 1;
        // A touch beyond a shortened sweep is not followed: with the length cut to 1.5, an opening
        // touched at 2 leads nowhere. A static search follows it regardless.
        if (!(flags & SEARCH_STATIC) && !(h.distance <= s.length)) continue;
        tSector* behind = h.surface->adjoin->sector;
        if (addSector(l, behind)) searchSector(s, behind);
    }
    if ((flags & SEARCH_NEAR_THINGS) && s.length != 0.0f) {
        // The count is fixed before the loop adds sectors, so only direct neighbours of the swept
        // sectors are visited, not neighbours of neighbours. Only their things are searched, to
        // find those reaching over from a sector the sweep did not touch.
        const uint32_t n = l.numSectors;
        for (uint32_t i = 0; i < n; ++i)
            for (tAdjoin* a = l.sectors[i]->adjoins; a; a = a->next) {
                if (!(a->flags & ADJOIN_PASSABLE) || !a->sector || !a->sector->things) continue;
                if (addSector(l, a->sector)) searchThings(s, a->sector);
            }
    }
    // The length left after any cut by a filter; a caller tells a refusal by the negative value.
    return s.length;
}

tCollisionHit* veskCollision_SearchNext() {
    tLevel* l = innermost();
    if (!l) return nullptr;
    tCollisionHit* best = nullptr;
    float bestDistance = kFar;
    // The hits lie in the order they were found, so each call scans for the nearest one not yet
    // taken.
    for (uint32_t i = 0; i < l->numHits; ++i) {
        tCollisionHit* h = &l->hits[i];
        if (h->taken) continue;
        // At equal distance a face replaces an edge or vertex, so a sweep meeting both at 2.0
        // reports the face, whichever was found first. In other ties the earlier hit stays.
        if (h->distance < bestDistance ||
            (best && h->distance == bestDistance && (best->kind & (HIT_EDGE | HIT_VERTEX)) &&
             (h->kind & HIT_FACE))) {
            best = h;
            bestDistance = h->distance;
        }
    }
    if (!best) {
        // Running out empties the level but leaves it open: further calls give null, and SearchEnd
        // is still due.
        l->numHits = 0;
        l->numSectors = 0;
        return nullptr;
    }
    best->taken = 1;
    return best;
}

void veskCollision_SearchEnd() {
    // Refused searches at this depth were started after the open level, so they end first.
    if (g_refused[g_top + 1]) {
        --g_refused[g_top + 1];
        return;
    }
    if (g_top < 0) return;
    g_levels[g_top].numHits = 0;
    g_levels[g_top].numSectors = 0;
    --g_top;
}

tCollisionHit* veskCollision_GetHits(int* count) {
    tLevel* l = innermost();
    *count = l ? (int)l->numHits : 0;
    // The array is the level's own and in the order of finding, with taken hits and touches
    // included. It is reused by the next search at the same depth, so it must not be kept.
    return l ? l->hits : nullptr;
}

// ---- Line tests ----

namespace {

// The unit direction and length from a to b.
float lineOf(const tVector3& a, const tVector3& b, tVector3* dir) {
    *dir = {b.x - a.x, b.y - a.y, b.z - a.z};
    return gfxVector_Normalize3InPlace(dir);
}

} // namespace

tSector* veskCollision_TraceSector(tSector* sector, const tVector3* from, tVector3* to,
                                   float radius) {
    if (!sector) {
        *to = *from;
        return nullptr;
    }
    // When the target point is already in the starting sector there is no search, and the radius
    // plays no part.
    if (veskIntersect_SphereInSector(to, 0.0f, sector)) return sector;
    tVector3 dir;
    float len = lineOf(*from, *to, &dir);
    // A refused search cannot vouch for the way, so the point falls back to the start.
    if (veskCollision_SearchStart(sector, nullptr, from, &dir, len, radius, SEARCH_NO_THINGS) <
        0.0f) {
        veskCollision_SearchEnd();
        *to = *from;
        return sector;
    }
    tSector* cur = sector;
    // Hits come nearest first, so the crossings met before the first wall give the sector. From 0
    // towards 10, with an adjoin at 4 and a wall at 7, the point ends at 7 in the sector behind
    // the adjoin.
    while (tCollisionHit* h = veskCollision_SearchNext()) {
        if (h->kind & HIT_ADJOIN) {
            cur = h->surface->adjoin->sector;
            continue;
        }
        *to = along(*from, dir, h->distance);
        break;
    }
    veskCollision_SearchEnd();
    return cur;
}

int veskCollision_HasLineOfSight(tThing* a, tThing* b, int passableOnly) {
    tVector3 dir;
    float len = lineOf(a->pos, b->pos, &dir);
    // Of the things only cogs block the line, and crossings are left out, so an open adjoin does
    // not count as an obstacle.
    uint32_t flags = SEARCH_COG_THINGS | SEARCH_LINE | SEARCH_NO_CROSSINGS;
    // Without passableOnly an adjoin lets the line through when it is open; with it, the adjoin
    // must be passable.
    if (!passableOnly) flags |= SEARCH_VIEW_OPEN;
    int result = 1;
    if (veskCollision_SearchStart(a->sector, nullptr, &a->pos, &dir, len, 0.0f, flags) < 0.0f) {
        // A refused search counts as no sight.
        result = 0;
    } else {
        while (tCollisionHit* h = veskCollision_SearchNext()) {
            // Reaching b before any obstacle settles it. The line starts inside a, and with no
            // mover given the search may report a itself, so that hit is passed.
            if ((h->kind & HIT_THING) && h->thing == b) break;
            if ((h->kind & HIT_THING) && h->thing == a) continue;
            result = 0;
            break;
        }
    }
    veskCollision_SearchEnd();
    return result;
}

tSurface* veskCollision_RayHit(tSector* sector, const tVector3* start, const tVector3* dir,
                               float distance, float radius, uint32_t* kind) {
    tSurface* surface = nullptr;
    uint32_t k = 0;
    if (veskCollision_SearchStart(sector, nullptr, start, dir, distance, radius,
                                  SEARCH_VIEW_OPEN | SEARCH_NO_CROSSINGS | SEARCH_NO_THINGS) >=
        0.0f)
        if (tCollisionHit* h = veskCollision_SearchNext()) {
            surface = h->surface;
            k = h->kind;
        }
    veskCollision_SearchEnd();
    // The kind is 0 when nothing was hit or the search was refused.
    if (kind) *kind = k;
    return surface;
}

int veskCollision_RayClear(tSector* sector, const tVector3* from, const tVector3* to,
                           float radius) {
    tVector3 dir;
    float len = lineOf(*from, *to, &dir);
    // Stays 0 when the search is refused, so a way that could not be tested counts as blocked.
    // Only things carrying the selected flag can block, so callers must set it beforehand.
    int clear = 0;
    if (veskCollision_SearchStart(sector, nullptr, from, &dir, len, radius,
                                  SEARCH_VIEW_OPEN | SEARCH_LINE | SEARCH_SELECTED |
                                      SEARCH_NO_CROSSINGS) >= 0.0f)
        clear = veskCollision_SearchNext() == nullptr;
    veskCollision_SearchEnd();
    return clear;
}

tSurface* veskCollision_PickScreen(float x, float y) {
    const tCameraSlot* slot = veskCamera_pCurCamera;
    // The sector comes from the camera's update and the canvas is optional, so either may be
    // absent.
    if (!slot || !slot->sector || !slot->render.canvas) return nullptr;
    // The point's ray: the projection run backwards, at the focal distance.
    const tCamera& c = slot->render;
    const float aspect = c.aspect != 0.0f ? c.aspect : 1.0f;
    // Sideways, forward and up in the view. Screen y grows downwards, hence the reversed
    // difference. With the centre at 320, 240, focal length 320 and aspect 1, the point 480, 240
    // gives 160, 320, 0.
    const tVector3 view = {x - c.canvas->centerX, c.focalLength, (c.canvas->centerY - y) / aspect};
    tVector3 dir;
    gfxMatrix_TransformVector(&dir, &view, &slot->view);
    // Written as a negation so that a length that is not a number is refused along with 0.
    if (!(gfxVector_Normalize3InPlace(&dir) > 0.0f)) return nullptr;
    return veskCollision_RayHit(slot->sector, &slot->pos, &dir, kPickDistance, 0.0f, nullptr);
}

tSector* veskCollision_PlaceEye(tThing* ignore, tSector* sector, const tVector3* from, tVector3* to,
                                float radius, uint32_t flags) {
    tVector3 dir;
    // The search runs without a mover, so the thing to ignore has to be sorted out among the hits
    // below.
    float len = lineOf(*from, *to, &dir);
    if (veskCollision_SearchStart(sector, nullptr, from, &dir, len, radius,
                                  flags | SEARCH_NEAR_THINGS) < 0.0f) {
        // Even a refused search is ended, and the eye stays at the start.
        veskCollision_SearchEnd();
        *to = *from;
        return sector;
    }
    tSector* cur = sector;
    while (tCollisionHit* h = veskCollision_SearchNext()) {
        if (h->kind & HIT_ADJOIN) {
            cur = h->surface->adjoin->sector;
            continue;
        }
        if (h->kind & HIT_THING) {
            const tThing* t = h->thing;
            // A thing at distance 0 already encloses the start; stopping at it would pin the eye
            // there. This holds for things only: a wall at distance 0 does stop the eye.
            if (t == ignore || h->distance == 0.0f || t->type == THING_ITEM ||
                t->type == THING_WEAPON)
                continue;
        }
        *to = along(*from, dir, h->distance);
        break;
    }
    // Reached after a break as well, with hits still unread; the level must be closed either way.
    veskCollision_SearchEnd();
    return cur;
}

// ---- Sounds of moves ----

void veskCollision_PlaySound(tThing* thing, int mode, float volume) {
    // The trace is told before the sound plays, with 1 for a start; StopSound passes 0 and volume
    // 0.
    if (g_soundTrace) g_soundTrace(thing, mode, volume, 1);
    veskSoundClass_PlayModeScaled(thing, mode, volume);
}

void veskCollision_StopSound(tThing* thing, int mode) {
    if (g_soundTrace) g_soundTrace(thing, mode, 0.0f, 0);
    veskSoundClass_StopMode(thing, mode);
}

void veskCollision_SetSoundTrace(tMoveSoundTrace trace) {
    // Null turns the trace off, as shutdown does.
    g_soundTrace = trace;
}
