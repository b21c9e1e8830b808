// Where a thing is: its sector's thing list, water, and attachment to a
// surface, to a face of another thing's model or to another thing.
#include <cstring>

#include "Engine/veskAnimate.h"
#include "Engine/veskCollision.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"

namespace {

const tScriptServices& script() {
    return veskServices_cur.script;
}

// Neither frozen nor another machine's: it raises "entered".
bool heard(const tThing* t) {
    // The same test gates a sector's "exited" in veskThing_LeaveSector.
    return !(t->flags & (THINGF_FROZEN | THINGF_REMOTE));
}

// Guards the moveInfo union: a thing on a path keeps its tPathInfo in the same bytes, so the
// physics member may be touched only after this test.
bool physics(const tThing* t) {
    return t->moveType == MOVE_PHYSICS;
}

// Beyond this speed into a floor a landing hurts.
constexpr float kHardLandingSpeed = 2.5f;

// The speed into a floor of the given normal: 0 for a thing without
// physics.
float impactSpeed(const tThing* t, const tVector3& normal) {
    // The minus makes motion against the normal positive: velocity (0, 0, -3) on a floor with
    // normal (0, 0, 1) gives 3, a hard landing. Moving away from the floor gives a negative value,
    // which never counts as one.
    return physics(t) ? -gfxVector_Dot3(&t->moveInfo.physics.velocity, &normal) : 0.0f;
}

// A hard landing hurts and sounds so, then the ground's landing sound.
void landingSounds(tThing* t, float impact, int groundMode) {
    // Strictly greater, so a landing at exactly 2.5 does not hurt. Both sounds are asked for after
    // a hard one.
    if (impact > kHardLandingSpeed) {
        veskCollision_HardLanding(t, impact);
        veskCollision_PlaySound(t, SOUNDMODE_LANDHURT, 1.0f);
    }
    veskCollision_PlaySound(t, groundMode, 1.0f);
}

int surfaceLanding(uint32_t flags) {
    // The order decides when several ground bits are set: metal wins over water, and water over
    // puddle. Earth is what remains when some bit of the mask is set but none of those three.
    if (!(flags & SURFACE_GROUND_MASK)) return SOUNDMODE_LANDHARD;
    if (flags & SURFACE_METAL) return SOUNDMODE_LANDMETAL;
    if (flags & SURFACE_WATER) return SOUNDMODE_LANDWATER;
    if (flags & SURFACE_PUDDLE) return SOUNDMODE_LANDPUDDLE;
    return SOUNDMODE_LANDEARTH;
}

int carrierLanding(uint32_t flags) {
    if (flags & THINGF_LANDS_METAL) return SOUNDMODE_LANDMETAL;
    if (flags & THINGF_LANDS_EARTH) return SOUNDMODE_LANDEARTH;
    return SOUNDMODE_LANDHARD;
}

// How the carrier moves: its velocity under physics, its leg on a path.
tVector3 carrierMotion(const tThing* c) {
    // The move type picks the valid union member. On a path the leg's direction is scaled by the
    // speed: direction (0, 0, 1) at speed 2 gives (0, 0, 2). Any other move type counts as
    // standing still.
    if (c->moveType == MOVE_PHYSICS) return c->moveInfo.physics.velocity;
    if (c->moveType == MOVE_PATH) {
        const tPathInfo& p = c->moveInfo.path;
        return {p.legDirection.x * p.speed, p.legDirection.y * p.speed, p.legDirection.z * p.speed};
    }
    return {};
}

tVector3 surfaceMotion(const tSurface* s) {
    tVector3 m;
    veskAnimate_GetSurfaceMotion(s, &m);
    return m;
}

// Writes the physics member without testing the move type, so callers check physics() first. Sign
// -1 on attaching makes the velocity relative to the carrier and +1 on detaching turns it back: 5
// along x on a carrier doing 3 becomes 2, then 5 again.
void addMotion(tThing* t, const tVector3& m, float sign) {
    tVector3& v = t->moveInfo.physics.velocity;
    v.x += sign * m.x;
    v.y += sign * m.y;
    v.z += sign * m.z;
}

// The carrier rides on the thing, through any chain of carriers (or is
// it): attaching would make the lists run in a circle.
bool ridesOn(const tThing* carrier, const tThing* thing) {
    // With A riding on B and B on C, attaching C to A walks A, B, C and finds C, so it is refused.
    // A link that is not to a face or thing ends the walk, because attachedTo may then hold a
    // surface. A chain longer than a level can hold things must already be a circle, and is
    // refused too.
    const tThing* c = carrier;
    for (int n = 0; c && n <= VESKTHING_MAX_THINGS; ++n) {
        if (c == thing) return true;
        if (!(c->attachFlags & (ATTACH_FACE | ATTACH_THING))) return false;
        c = c->attachedTo.thing;
    }
    return c != nullptr;
}

void joinCarrier(tThing* t, tThing* carrier) {
    // Goes in at the head of the carrier's list. The caller must have detached the thing first,
    // since its old links are overwritten here.
    t->attachedTo.thing = carrier;
    t->prevAttached = nullptr;
    t->nextAttached = carrier->firstAttached;
    if (carrier->firstAttached) carrier->firstAttached->prevAttached = t;
    carrier->firstAttached = t;
    tVector3 d = {t->pos.x - carrier->pos.x, t->pos.y - carrier->pos.y, t->pos.z - carrier->pos.z};
    // The world offset is turned back by the carrier's orientation, so it stays the same while the
    // carrier turns and the thing turns with it.
    gfxMatrix_InvTransformVector(&t->attachOffset, &d, &carrier->orient);
}

void leaveCarrier(tThing* t, tThing* carrier) {
    // Without a predecessor the thing should be the head; the head is changed only if it really is
    // this thing, so one already out of the list leaves it alone.
    if (t->prevAttached)
        t->prevAttached->nextAttached = t->nextAttached;
    else if (carrier->firstAttached == t)
        carrier->firstAttached = t->nextAttached;
    if (t->nextAttached) t->nextAttached->prevAttached = t->prevAttached;
    t->nextAttached = t->prevAttached = nullptr;
}

// The things whose "exited" runs, with the sector they leave: a script that
// moves the thing on from its handler leaves that sector without a second
// "exited". Handlers nest at most as deep as script runs do.
struct tLeaving {
    // Both pointers are only compared, never followed.
    const tThing* thing;
    const tSector* sector;
};
// With this many handlers running, a further departure still unlinks the thing but sends no
// "exited".
constexpr int kMaxLeaving = 32;
tLeaving g_leaving[kMaxLeaving];
int g_numLeaving;

bool leaving(const tThing* t, const tSector* s) {
    for (int i = 0; i < g_numLeaving; ++i)
        if (g_leaving[i].thing == t && g_leaving[i].sector == s) return true;
    return false;
}

// "splash" to the local player's scripts, entering (1) or leaving (0).
void splash(tThing* t, float entering) {
    const tThing* local = veskServices_Players()->localThing;
    // Only the machine that owns the thing reports its splash, and only if a local player exists
    // to hear it.
    if (!local || !(t->flags & THINGF_SPLASHES) || (t->flags & THINGF_REMOTE)) return;
    tCog* const cogs[] = {local->classCog, local->captureCog};
    for (tCog* cog : cogs)
        if (cog)
            veskServices_Ask(script().sendMessageEx, 0.0f, cog, (int)COGMSG_SPLASH,
                             (int)COGREF_THING, (int)t->index, (int)COGREF_NONE, 0, 0, entering,
                             0.0f, 0.0f, 0.0f);
}

} // namespace

// If the "exited" handler moves the thing to B while it was on its way to C, it is in B when the
// leave returns, and the entry into C is skipped: the script's choice stands.
void veskThing_MoveToSector(tThing* thing, tSector* sector, int silent) {
    if (!thing || !sector || thing->sector == sector) return;
    if (thing->sector) veskThing_LeaveSector(thing);
    // A script that heard "exited" may have placed it already.
    if (!thing->sector) veskThing_EnterSector(thing, sector, 0, silent);
}

void veskThing_EnterSector(tThing* thing, tSector* sector, int quiet, int silent) {
    if (!thing || !sector) return;
    // In one list at a time.
    veskThing_UnlinkFromSector(thing);
    // The new head needs a null prevInSector. Unlinking cleared it for a thing that was in a
    // sector; one in no sector must already have null links.
    thing->nextInSector = sector->things;
    if (sector->things) sector->things->prevInSector = thing;
    sector->things = thing;
    thing->sector = sector;
    const int quietWater = quiet || silent;
    // Water is handled as a crossing, by comparing the sector with THINGF_IN_WATER: going from one
    // underwater sector to another neither splashes nor sounds again. A physics thing lets go of
    // its floor or carrier under water, unless it is held.
    if (sector->flags & SECTOR_UNDERWATER) {
        if (physics(thing) && thing->attachFlags && !(thing->attachFlags & ATTACH_HELD))
            veskThing_Detach(thing);
        if (!(thing->flags & THINGF_IN_WATER)) veskThing_EnterWater(thing, quietWater);
    } else if (thing->flags & THINGF_IN_WATER) {
        veskThing_LeaveWater(thing, quietWater);
    }
    // Sent last, so that the handler finds the thing in its new list with its water state settled.
    if (!silent && (sector->flags & SECTOR_SCRIPT_LINKS) && heard(thing))
        veskServices_Tell(script().sendMessageToSector, sector, thing, (int)COGMSG_ENTERED);
}

void veskThing_LeaveSector(tThing* thing) {
    tSector* sector = thing->sector;
    if (!sector) return;
    if ((sector->flags & SECTOR_SCRIPT_LINKS) && heard(thing) && !leaving(thing, sector) &&
        g_numLeaving < kMaxLeaving) {
        // Entered before the message and dropped after it, as a stack. A nested move by the
        // handler comes back to this function with the same pair, finds it here and goes straight
        // to the unlinking.
        g_leaving[g_numLeaving++] = {thing, sector};
        veskServices_Tell(script().sendMessageToSector, sector, thing, (int)COGMSG_EXITED);
        --g_numLeaving;
        // Moved on by the script, it is in its new sector's list already.
        if (thing->sector != sector) return;
    }
    veskThing_UnlinkFromSector(thing);
}

// THINGF_IN_WATER is left as it is; veskThing_EnterSector needs it to tell whether the next sector
// is a change.
void veskThing_UnlinkFromSector(tThing* thing) {
    tSector* sector = thing->sector;
    if (!sector) return;
    if (thing->prevInSector)
        thing->prevInSector->nextInSector = thing->nextInSector;
    else if (sector->things == thing)
        sector->things = thing->nextInSector;
    if (thing->nextInSector) thing->nextInSector->prevInSector = thing->prevInSector;
    thing->sector = nullptr;
    thing->nextInSector = thing->prevInSector = nullptr;
}

void veskThing_EnterWater(tThing* thing, int quiet) {
    thing->flags |= THINGF_IN_WATER;
    veskPuppet_SetMoveMode(thing, 1);
    // Comes before the sound and splash, so a thing that dies here makes neither.
    if (thing->flags & THINGF_DIES_IN_WATER) {
        veskThing_Destroy(thing);
        return;
    }
    if (quiet) return;
    // Slow means the downward speed is below 1: a z velocity of -0.5 is slow, -1 or -4 is not.
    // Things without physics get the ordinary sound.
    if (thing->soundClass)
        veskSoundClass_PlayMode(thing, physics(thing) && thing->moveInfo.physics.velocity.z > -1.0f
                                           ? SOUNDMODE_ENTERWATERSLOW
                                           : SOUNDMODE_ENTERWATER);
    splash(thing, 1.0f);
    if (physics(thing)) thing->moveInfo.physics.flags |= PHYSICS_ENTERED_WATER;
}

void veskThing_LeaveWater(tThing* thing, int quiet) {
    thing->flags &= ~THINGF_IN_WATER;
    // Slow here goes by the whole speed, not only its vertical part as on entering.
    veskPuppet_SetMoveMode(thing, 0);
    // The sound plays quiet or not.
    if (thing->soundClass)
        veskSoundClass_PlayMode(
            thing, physics(thing) && gfxVector_Len3(&thing->moveInfo.physics.velocity) < 1.0f
                       ? SOUNDMODE_EXITWATERSLOW
                       : SOUNDMODE_EXITWATER);
    if (thing->flags & THINGF_DIES_OUT_OF_WATER) {
        veskThing_Destroy(thing);
        return;
    }
    if (!quiet) splash(thing, 0.0f);
}

void veskThing_AttachToSurface(tThing* thing, tSurface* surface, int quiet) {
    if (!thing || !surface) return;
    if ((thing->attachFlags & ATTACH_SURFACE) && thing->attachedTo.surface == surface) return;
    // Noted before veskThing_Detach clears the flags. Stepping from one support to another is no
    // landing, so it gets no landing sound, damage or animation.
    const bool moved = thing->attachFlags != 0;
    if (moved) veskThing_Detach(thing);
    thing->attachFlags = ATTACH_SURFACE;
    const tWorld* w = veskWorld_pCurWorld;
    const tFace& f = surface->face;
    // The attach point is the face's first vertex, taken only when its index lies within the
    // world's vertices.
    if (w && f.numVertices && f.vertexIndices[0] >= 0 &&
        (uint32_t)f.vertexIndices[0] < w->numVertices)
        thing->attachPoint = w->vertices[f.vertexIndices[0]];
    thing->attachFace = &surface->face;
    thing->attachedTo.surface = surface;
    if (physics(thing)) {
        thing->moveInfo.physics.flags &= ~(uint32_t)PHYSICS_ALIGNED;
        // On a sliding floor the velocity is kept relative to the floor,
        // which carries the thing by its own motion.
        if (surface->flags & SURFACE_ANIMATED) addMotion(thing, surfaceMotion(surface), -1.0f);
    }
    if ((surface->flags & SURFACE_SCRIPT_LINKS) && heard(thing))
        veskServices_Tell(script().sendMessageToSurface, surface, thing, (int)COGMSG_ENTERED);
    if (quiet || moved) return;
    // Measured after the floor's own motion was taken out, so what counts is the speed relative to
    // the floor.
    landingSounds(thing, impactSpeed(thing, surface->face.normal), surfaceLanding(surface->flags));
    if (physics(thing) && !(thing->moveInfo.physics.flags & PHYSICS_CROUCHING))
        veskPuppet_PlaySubmode(thing, SUBMODE_LAND, nullptr);
}

void veskThing_AttachToFace(tThing* thing, tThing* carrier, tFace* face, const tVector3* vertices,
                            int quiet) {
    if (!thing || !carrier || !face || ridesOn(carrier, thing)) return;
    if ((thing->attachFlags & ATTACH_FACE) && thing->attachFace == face &&
        thing->attachedTo.thing == carrier)
        return;
    const bool moved = thing->attachFlags != 0;
    if (moved) veskThing_Detach(thing);
    thing->attachFlags = ATTACH_FACE;
    thing->attachFace = face;
    if (vertices && face->numVertices) thing->attachPoint = vertices[face->vertexIndices[0]];
    joinCarrier(thing, carrier);
    if (physics(thing)) {
        thing->moveInfo.physics.flags &= ~(uint32_t)PHYSICS_ALIGNED;
        // The impact below therefore uses relative speed: falling at 3 onto a lift sinking at 2
        // hits at 1, which is not a hard landing.
        addMotion(thing, carrierMotion(carrier), -1.0f);
    }
    if ((carrier->flags & THINGF_CLASS_COG) && heard(thing))
        veskServices_Tell(script().sendMessageToThing, carrier, thing, (int)COGMSG_ENTERED);
    if (quiet || moved) return;
    tVector3 normal;
    // The face's normal is in the model's frame, while the velocity is along world axes; it has to
    // be turned by the carrier's orientation before the two are compared.
    gfxMatrix_TransformVector(&normal, &face->normal, &carrier->orient);
    landingSounds(thing, impactSpeed(thing, normal), carrierLanding(carrier->flags));
}

// Unlike the other two attachments this is no landing: the velocity stays untouched and there is
// no sound or damage.
void veskThing_AttachToThing(tThing* thing, tThing* carrier) {
    if (!thing || !carrier || ridesOn(carrier, thing)) return;
    if ((thing->attachFlags & ATTACH_THING) && thing->attachedTo.thing == carrier) return;
    if (thing->attachFlags) veskThing_Detach(thing);
    thing->attachFlags = ATTACH_THING;
    joinCarrier(thing, carrier);
    if ((carrier->flags & THINGF_CLASS_COG) && heard(thing))
        veskServices_Tell(script().sendMessageToThing, carrier, thing, (int)COGMSG_ENTERED);
}

void veskThing_Detach(tThing* thing) {
    const uint32_t flags = thing->attachFlags;
    const bool local = !(thing->flags & THINGF_REMOTE);
    if (flags & (ATTACH_FACE | ATTACH_THING)) {
        // The carrier's motion is given back first, so a thing leaving a moving lift keeps its
        // speed. The script hears "exited" while the attachment still stands, and only then do the
        // links go.
        if (tThing* carrier = thing->attachedTo.thing) {
            // Also after ATTACH_THING, which took nothing away.
            if (physics(thing)) addMotion(thing, carrierMotion(carrier), 1.0f);
            if ((carrier->flags & THINGF_CLASS_COG) && local)
                veskServices_Tell(script().sendMessageToThing, carrier, thing, (int)COGMSG_EXITED);
            leaveCarrier(thing, carrier);
        }
    } else if (flags & ATTACH_SURFACE) {
        tSurface* surface = thing->attachedTo.surface;
        if (surface && physics(thing) && (surface->flags & SURFACE_ANIMATED))
            addMotion(thing, surfaceMotion(surface), 1.0f);
        if (surface && (surface->flags & SURFACE_SCRIPT_LINKS) && local)
            veskServices_Tell(script().sendMessageToSurface, surface, thing, (int)COGMSG_EXITED);
    }
    thing->attachFlags = 0;
    thing->attachPoint = tVector3{};
    thing->attachFace = nullptr;
    thing->attachWord = 0;
    thing->attachOffset = tVector3{};
    // The union's members share storage, so this clears a surface pointer as well.
    thing->attachedTo.thing = nullptr;
}

void veskThing_DetachChildren(tThing* carrier) {
    for (tThing* t = carrier->firstAttached; t;) {
        // Taken before the detach, which clears the thing's own nextAttached.
        tThing* next = t->nextAttached;
        veskThing_Detach(t);
        t = next;
    }
}

int veskThing_IsAttachedToThing(const tThing* thing) {
    // A thing on a surface gives 0, as attachedTo then holds no thing.
    return (thing->attachFlags & (ATTACH_FACE | ATTACH_THING)) != 0;
}
