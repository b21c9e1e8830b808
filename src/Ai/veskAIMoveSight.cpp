// Perception: sight of things and positions, the noticing roll, the
// opposing target, the things in a view frustum or cone, and the random
// helpers.
#include <cmath>
#include <utility>

#include "Ai/veskAI.h"
#include "Ai/veskAIMove.h"
#include "Engine/veskCollision.h"
#include "Engine/veskMain.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdMath.h"
#include "General/stdRand.h"

namespace {

constexpr uint32_t kSightSearch = SEARCH_NO_CROSSINGS | SEARCH_VIEW_OPEN;
constexpr uint32_t kPosSightSearch = kSightSearch | SEARCH_COG_THINGS;
constexpr uint32_t kHardToSee = ACTOR_INVISIBLE;
// Actor type flags of a viewer that sees poorly (and is seen poorly).
constexpr uint32_t kPoorSight = 0x10000800;
constexpr uint32_t kSeesInDark = 0x2000000;
constexpr uint32_t kOutOfSight = THINGF_REMOVE | THINGF_DEAD | THINGF_FROZEN;
constexpr uint32_t kGameFlagBlade = 0x1; // a lit blade gives its bearer away
// Caps the sectors one walk lists, and with them how deep veskAIMove_CollectThingsInView can
// recurse.
constexpr int kMaxViewSectors = 128;
constexpr float kRandomScale = 1.0f / 32767.0f;

bool isActorLike(const tThing* t) {
    return t->type == THING_ACTOR || t->type == THING_PLAYER;
}

uint32_t typeFlagsOf(const tThing* t) {
    return isActorLike(t) ? t->typeInfo.actor.typeFlags : 0;
}

bool movesByPhysics(const tThing* t) {
    return t->moveType == MOVE_PHYSICS;
}

// A hit that only marks where the line crosses into another sector.
bool crossing(const tCollisionHit* h) {
    return !(h->kind & (HIT_THING | HIT_SURFACE));
}

// The sector the line from the viewer reaches at `at` (moved back to a wall
// on the way), or none.
tSector* sectorOfPoint(tThing* viewer, tVector3* at) {
    if (!viewer->sector) return nullptr;
    // Looking from where it stands, the line has no length to trace.
    if (at->x == viewer->pos.x && at->y == viewer->pos.y && at->z == viewer->pos.z)
        return viewer->sector;
    return veskCollision_TraceSector(viewer->sector, &viewer->pos, at, 0.0f);
}

// A cone of 0 or more takes what lies ahead within its sideways limit; a
// negative one leaves out only what lies behind near the axis; -1 or less
// looks all round.
bool outsideView(const tThing* viewer, const tVector3& dir, float cone) {
    // The negated test also catches a cone that is not a number, which then looks all round.
    if (!(cone > -1.0f)) return false;
    const float f = gfxVector_Dot3(&dir, &viewer->orient.forward);
    const float s = std::fabs(gfxVector_Dot3(&dir, &viewer->orient.right));
    // Only the sideways part is measured, so height alone never puts a target outside. With a cone
    // of 0.5 the limit is 0.5, about 30 degrees to either side in the level plane; with 0 it is
    // the whole front half. With -0.5, only directions behind whose sideways part is under 0.5 are
    // left out.
    return cone >= 0.0f ? (f < 0.0f || s > 1.0f - cone) : (f < 0.0f && s < 1.0f + cone);
}

// A record's target in sight now is where and when it was last seen.
void remember(tAITargetTrack& r, const tVector3& pos) {
    // Any other verdict leaves the old place and time alone, so they go on telling where the
    // target was last in sight.
    if (r.sight != AI_TARGET_SEEN) return;
    r.lastSeenPos = pos;
    r.lastSeenMs = veskAI_Now();
}

// The search of the things-in-view walks.
struct tViewSearch {
    // One bit for each thing type: type 3 is wanted when bit 3 is set.
    uint32_t typeMask;
    int capacity;
    tThing** list;
    int count;
    float maxDistance;
    // Largest sideways and upward parts a unit direction may have: the sine of half the view
    // angle. An angle of 90 degrees gives about 0.707, one of 180 gives 1, the whole front half.
    float sinH, sinV;
    int sectors;
    // Set when a walk meets another thing with no room left in the list; it ends the recursion at
    // all levels.
    bool full;
    tVector3 pos, right, look, up;
} g_view;

void startView(const tMatrix34* view, float hAngle, float vAngle, int capacity, tThing** list,
               uint32_t typeMask, float maxDistance) {
    // The search is one shared record, so a new search wipes the one before; two cannot run
    // interleaved.
    g_view = tViewSearch{};
    g_view.typeMask = typeMask;
    g_view.capacity = capacity;
    g_view.list = list;
    g_view.maxDistance = maxDistance;
    float c;
    stdMath_SinCos(90.0f - hAngle * 0.5f, &c, &g_view.sinH);
    stdMath_SinCos(90.0f - vAngle * 0.5f, &c, &g_view.sinV);
    g_view.pos = view->pos;
    gfxVector_Normalize3(&g_view.right, &view->right);
    gfxVector_Normalize3(&g_view.look, &view->forward);
    gfxVector_Normalize3(&g_view.up, &view->up);
    // A fresh stamp makes the sectors count as unvisited, whatever an earlier walk marked.
    veskMain_NextVisitStamp();
}

bool candidate(const tThing* t) {
    // The range test comes first because shifting a 32-bit value by a negative count or by 32 or
    // more is undefined.
    return t->type >= 0 && t->type < 32 && (g_view.typeMask & (1u << t->type)) &&
           !(t->flags & kOutOfSight);
}

// Inside the frustum; `distance` takes how far.
bool inView(const tThing* t, float* distance) {
    // Only the thing's position is tested, not its size: a large thing whose middle lies outside
    // the frustum is not found. The last test is needed because the two sine limits are the same
    // ahead and behind.
    tVector3 d;
    gfxVector_Sub3(&d, &t->pos, &g_view.pos);
    *distance = gfxVector_Normalize3InPlace(&d);
    return std::fabs(gfxVector_Dot3(&d, &g_view.up)) <= g_view.sinV &&
           std::fabs(gfxVector_Dot3(&d, &g_view.right)) <= g_view.sinH &&
           gfxVector_Dot3(&d, &g_view.look) >= 0.0f;
}

} // namespace

float veskAIMove_Random() {
    return (float)stdRand_Next() * kRandomScale;
}

void veskAIMove_RandomizeVector(tVector3* v, float spread) {
    // Each axis moves by up to half the spread either way: a spread of 0.2 adds between -0.1 and
    // 0.1. The result is made a unit vector again, so any length the caller had in it is lost.
    v->x += (veskAIMove_Random() - 0.5f) * spread;
    v->y += (veskAIMove_Random() - 0.5f) * spread;
    v->z += (veskAIMove_Random() - 0.5f) * spread;
    gfxVector_Normalize3InPlace(v);
}

// The tests run from cheap to dear (water, range, cone, then the collision search), and the first
// to fail names the result. Direction and distance are written before any of them, so callers get
// both even for a target that is not seen.
int veskAIMove_CheckThingVisible(tThing* viewer, const tVector3* from, tThing* target, float cone,
                                 float range, tVector3* dirOut, float* distanceOut) {
    tVector3 dir;
    gfxVector_Sub3(&dir, &target->pos, from);
    const float len = gfxVector_Normalize3InPlace(&dir);
    float distance = len - target->size;
    // The distance runs to the target's edge, not its middle, and a viewer inside that edge gets
    // 0. A middle 5 away with a size of 1 gives 4.
    if (!(distance > 0.0f)) distance = 0.0f;
    if (dirOut) *dirOut = dir;
    if (distanceOut) *distanceOut = distance;

    // A water surface lies between them.
    const bool viewerWet = viewer->flags & THINGF_IN_WATER;
    const bool targetWet = target->flags & THINGF_IN_WATER;
    // The rule is lopsided: a dry viewer still sees a swimmer at the surface, but a viewer in the
    // water sees nothing that is out of it.
    if (!viewerWet && targetWet &&
        !(movesByPhysics(target) && (target->moveInfo.physics.flags & PHYSICS_AT_WATER_SURFACE)))
        return AI_TARGET_BLOCKED;
    if (viewerWet && !targetWet) return AI_TARGET_BLOCKED;

    // The size comes off a second time here, so a range of 10 and a size of 1 still reach a middle
    // 12 away.
    if (distance - target->size > range) return AI_TARGET_TOOFAR;
    if (outsideView(viewer, dir, cone)) return AI_TARGET_OUTSIDEVIEW;

    // A copy, since finding the sector may move the point back to a wall; the search then starts
    // from the moved point.
    tVector3 at = *from;
    tSector* sector = sectorOfPoint(viewer, &at);
    if (!sector) return AI_TARGET_BLOCKED;
    int result = AI_TARGET_SEEN;
    veskCollision_SearchStart(sector, viewer, &at, &dir, distance, 0.0f, kSightSearch);
    while (tCollisionHit* h = veskCollision_SearchNext()) {
        if (h->kind & HIT_THING) {
            // Reaching the target ends the search as seen, so nothing behind it can count as an
            // obstacle.
            if (h->thing == target) break;
            // Of the things on the way only actors and cog things hide the target. Any other type,
            // a player included, is looked past.
            if (h->thing && (h->thing->type == THING_ACTOR || h->thing->type == THING_COG)) {
                result = AI_TARGET_BLOCKED;
                break;
            }
            continue;
        }
        if (crossing(h)) continue;
        result = AI_TARGET_BLOCKED;
        break;
    }
    // Each search started is ended here; that is why the loop leaves by break and not by return.
    veskCollision_SearchEnd();
    return result;
}

// The sight test for a bare place. It has no water rule and no size to take off, and here any
// thing or surface on the line blocks, whatever the thing's type. The radius is handed to the
// collision search.
int veskAIMove_CheckPosVisible(tThing* viewer, const tVector3* from, const tVector3* pos,
                               float cone, float range, float radius, tVector3* dirOut,
                               float* distanceOut) {
    tVector3 dir;
    gfxVector_Sub3(&dir, pos, from);
    const float distance = gfxVector_Normalize3InPlace(&dir);
    if (dirOut) *dirOut = dir;
    if (distanceOut) *distanceOut = distance;
    if (distance > range) return AI_TARGET_TOOFAR;
    if (outsideView(viewer, dir, cone)) return AI_TARGET_OUTSIDEVIEW;
    tVector3 at = *from;
    tSector* sector = sectorOfPoint(viewer, &at);
    if (!sector) return AI_TARGET_BLOCKED;
    int result = AI_TARGET_SEEN;
    veskCollision_SearchStart(sector, viewer, &at, &dir, distance, radius, kPosSightSearch);
    while (tCollisionHit* h = veskCollision_SearchNext()) {
        if (crossing(h)) continue;
        result = AI_TARGET_BLOCKED;
        break;
    }
    veskCollision_SearchEnd();
    return result;
}

void veskAIMove_TrackTarget(tAIBlock* b) {
    tAITargetTrack& r = b->target;
    // One refresh a frame: later calls in the same frame, such as those made by the attacks, keep
    // the first verdict. Without this the noticing roll would be thrown again with each call and
    // succeed more often.
    if (r.frameStamp == veskMain_frameCount) return;
    r.frameStamp = veskMain_frameCount;
    tThing* actor = b->thing;
    const tAIClass* c = b->aiClass;
    // Without a class the range is 0, so little beyond what touches the actor can be seen.
    const float cone = c ? c->viewCone : 0.0f;
    const float range = c ? c->sightDistance : 0.0f;
    // The last verdict has to be saved before the check overwrites it; a nonzero one brings on the
    // noticing roll below.
    int forced = r.sight;
    // The offset is turned with the actor before its position is added. This must come before the
    // sight checks, which look from this point, and veskAIMove_Fire shoots from it too.
    gfxMatrix_TransformVector(&b->fireOrigin, &actor->typeInfo.actor.fireOffset, &actor->orient);
    gfxVector_Add3InPlace(&b->fireOrigin, &actor->pos);
    if (tThing* t = r.thing) {
        // Such a pair rolls again at every refresh, even when the target was seen the time before,
        // so it can be lost from one frame to the next.
        if ((typeFlagsOf(t) & kHardToSee) || (typeFlagsOf(actor) & kPoorSight))
            forced = AI_TARGET_BLOCKED;
        r.pos = t->pos;
        r.sight = veskAIMove_CheckThingVisible(actor, &b->fireOrigin, t, cone, range, &r.dir,
                                               &r.distance);
        // A target not in sight a frame ago must be noticed.
        if (r.sight == AI_TARGET_SEEN && forced && !veskAIMove_RateVisibility(b, t, r.distance))
            r.sight = AI_TARGET_BLOCKED;
        // Comes after the roll, so a target that went unnoticed does not count as last seen now.
        remember(r, t->pos);
        return;
    }
    const tTemplate* weapon = actor->typeInfo.actor.weapon;
    const float radius = weapon ? weapon->moveSize : 0.0f;
    r.sight = veskAIMove_CheckPosVisible(actor, &b->fireOrigin, &r.pos, cone, range, radius, &r.dir,
                                         &r.distance);
    remember(r, r.pos);
}

// Keeps the second record as veskAIMove_TrackTarget keeps the first, but more simply: it looks
// from the actor's position, all round, with no noticing roll.
void veskAIMove_TrackSecond(tAIBlock* b) {
    tAITargetTrack& r = b->second;
    if (r.frameStamp == veskMain_frameCount) return;
    r.frameStamp = veskMain_frameCount;
    tThing* actor = b->thing;
    const float range = b->aiClass ? b->aiClass->sightDistance : 0.0f;
    if (tThing* t = r.thing) {
        r.sight =
            veskAIMove_CheckThingVisible(actor, &actor->pos, t, -1.0f, range, &r.dir, &r.distance);
        remember(r, t->pos);
        return;
    }
    r.sight = veskAIMove_CheckPosVisible(actor, &actor->pos, &r.pos, -1.0f, range, 0.0f, &r.dir,
                                         &r.distance);
    remember(r, r.pos);
}

// Multiplies the chances of being noticed and rolls once against the product. Anything but an
// actor or player is noticed at once. An unalerted viewer, 6 away from a well-lit target standing
// still, gets 0.5 * 0.6 * 0.5 = 0.15.
int veskAIMove_RateVisibility(tAIBlock* b, tThing* target, float d) {
    if (!target || !isActorLike(target)) return 1;
    const uint32_t actorFlags = typeFlagsOf(b->thing);
    const uint32_t targetFlags = target->typeInfo.actor.typeFlags;
    float p = 1.0f;
    if (d >= 2.0f) p = (b->mode & AI_MODE_ALERTED) ? 1.0f : 0.5f;
    // A headlight or lit blade skips all the cuts in this block: distance, darkness, crouching and
    // standing still.
    if (!(targetFlags & ACTOR_HEADLIGHT) && !(target->gameFlags & kGameFlagBlade)) {
        float far = (d - 2.0f) * 0.1f;
        // The loss grows by a tenth per unit past 2 and stops at 0.6: 5 away leaves 0.7, and from
        // 8 on it stays 0.4.
        far = far < 0.0f ? 0.0f : far > 0.6f ? 0.6f : far;
        p *= 1.0f - far;
        const float light = target->sector ? target->sector->ambientLight : 1.0f;
        // Light of 0.1 leaves 0.3 of the chance. A target in no sector counts as fully lit.
        if (!(actorFlags & kSeesInDark) && light < 0.5f) p *= light + 0.2f;
        if (movesByPhysics(target)) {
            const tPhysicsInfo& ph = target->moveInfo.physics;
            if (ph.flags & PHYSICS_CROUCHING) p *= 0.75f;
            if (ph.velocity.x == 0.0f && ph.velocity.y == 0.0f && ph.velocity.z == 0.0f) p *= 0.5f;
        }
    }
    if ((targetFlags & kHardToSee) && !(actorFlags & ACTOR_SEES_INVISIBLE)) p *= 0.05f;
    if (actorFlags & kPoorSight) p *= 0.05f;
    // The floor keeps some chance at any distance. Rolled once a frame, 0.05 adds up to about an
    // even chance after 14 frames.
    p = p < 0.05f ? 0.05f : p > 1.0f ? 1.0f : p;
    return veskAIMove_Random() < p;
}

tThing* veskAIMove_FindTarget(tAIBlock* b) {
    const tAIClass* c = b->aiClass;
    const tWorld* w = veskWorld_pCurWorld;
    if (!c || c->alignment == 0.0f || !w || !w->things) return nullptr;
    // Targets are those whose alignment has the other sign; 0 takes no side, neither seeking nor
    // being sought.
    const bool ownSign = c->alignment >= 0.0f;
    tThing* actor = b->thing;
    tThing* chosen = nullptr;
    int k = 0;
    for (int32_t i = w->lastThing; i >= 0; --i) {
        tThing* t = &w->things[i];
        if (!isActorLike(t) || (t->flags & kOutOfSight)) continue;
        float a = 0.0f;
        if (t->controller == CONTROL_AI && t->aiClass)
            a = t->aiClass->alignment;
        else if (t->type == THING_PLAYER)
            a = veskAI_alignmentPriority;
        if (a == 0.0f || (a >= 0.0f) == ownSign) continue;
        if (veskAIMove_CheckThingVisible(actor, &actor->pos, t, c->viewCone, c->sightDistance,
                                         nullptr, nullptr) != AI_TARGET_SEEN)
            continue;
        ++k;
        // Picks evenly among the visible without storing them: the k-th replaces the choice with a
        // chance of 1 in k. With three, the first survives with 1/2 * 2/3 = 1/3, like the others.
        if ((float)k * veskAIMove_Random() <= 1.0f) chosen = t;
    }
    return chosen;
}

int veskAIMove_FirstThingInView(tSector* sector, const tMatrix34* view, float hAngle, float vAngle,
                                int capacity, tThing** list, uint32_t typeMask, float walkLimit) {
    if (hAngle < 0.0f || vAngle < 0.0f || !sector || !view || !list || capacity <= 0) return 0;
    startView(view, hAngle, vAngle, capacity, list, typeMask, walkLimit);
    veskAIMove_CollectThingsInView(sector, view, 0.0f);
    return g_view.count;
}

// Goes depth first through the openings. It relies on startView having filled the shared record;
// the view argument is only handed on. The stamp lets each sector in once, which also ends loops
// between sectors.
void veskAIMove_CollectThingsInView(tSector* sector, const tMatrix34* view, float walked) {
    if (g_view.full || sector->frameStamp == veskMain_visitStamp) return;
    sector->frameStamp = veskMain_visitStamp;
    if (g_view.sectors >= kMaxViewSectors) return;
    ++g_view.sectors;
    for (tThing* t = sector->things; t; t = t->nextInSector) {
        if (g_view.count >= g_view.capacity) {
            g_view.full = true;
            return;
        }
        float distance;
        if (candidate(t) && inView(t, &distance)) g_view.list[g_view.count++] = t;
    }
    // Tested after the sector's own things are taken: with a limit of 10, a sector reached at 12
    // is still listed, but its neighbours are not.
    if (walked > g_view.maxDistance) return;
    for (tAdjoin* a = sector->adjoins; a && !g_view.full; a = a->next) {
        if (!(a->flags & ADJOIN_OPEN) || !a->sector || !a->surface ||
            !veskSurface_CanSeeThrough(a->surface))
            continue;
        // Passes only openings whose face is turned against the look; one seen exactly edge-on is
        // skipped.
        if (gfxVector_Dot3(&g_view.look, &a->surface->face.normal) >= 0.0f) continue;
        // Adds the adjoin's distance on both its sides. As sectors are entered once, the length
        // counted is that of the first route taken, not the shortest.
        const float far = a->distance + (a->mirror ? a->mirror->distance : 0.0f);
        veskAIMove_CollectThingsInView(a->sector, view, walked + far);
    }
}

// Goes through the world's things instead of walking sectors, so walls and closed openings hide
// nothing here.
int veskAIMove_FirstThingInCone(tSector*, const tMatrix34* view, float hAngle, float vAngle,
                                int capacity, tThing** list, uint32_t typeMask, float maxDistance) {
    if (hAngle < 0.0f || vAngle < 0.0f || !view || !list || capacity <= 0) return 0;
    startView(view, hAngle, vAngle, capacity, list, typeMask, maxDistance);
    const tWorld* w = veskWorld_pCurWorld;
    if (!w || !w->things) return 0;
    // The lists are short (the verbs keep 32 things): their distances sort
    // in a fixed array beside them.
    constexpr int kMost = 64;
    float distances[kMost];
    // Keeps the writes to the distances in bounds when a caller offers a longer list.
    if (capacity > kMost) capacity = kMost;
    int n = 0;
    for (int32_t i = w->lastThing; i >= 0; --i) {
        tThing* t = &w->things[i];
        float d;
        if (!candidate(t) || !inView(t, &d) || d > maxDistance) continue;
        list[n] = t;
        distances[n++] = d;
        // A full list goes back as gathered, from the highest thing index down, without the
        // sorting below.
        if (n >= capacity) return n;
    }
    // One pass per gap: the nearest comes first, the rest roughly ordered.
    for (int g = n / 2; g >= 1; --g)
        for (int j = n - g - 1; j >= 0; --j)
            if (distances[j] > distances[j + g]) {
                // Both arrays swap together so that each distance stays with its thing. The last
                // pass has a gap of 1 and runs from the end, which carries the smallest to the
                // front: 3, 1, 2 becomes 1, 3, 2.
                std::swap(distances[j], distances[j + g]);
                std::swap(list[j], list[j + g]);
            }
    return n;
}
