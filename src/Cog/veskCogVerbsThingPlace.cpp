// The thing verbs that create and destroy things, place and turn them, move
// them through their physics or path, attach them, walk sector lists and
// ask for their synchronisation. Each pops its arguments last first and
// pushes at most one result.
#include <cmath>

#include "Cog/veskCogVM.h"
#include "Cog/veskCogVerbsThing.h"
#include "Engine/veskCamera.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskTrackThing.h"
#include "Engine/veskWorld.h"

namespace {

using Popped = tPoppedVector;

// The result carries the vector in v and a flag in ok. The setters of the look, the look angles
// and the thrust leave the thing alone when ok is false; the other verbs here use v as it comes.
Popped popVector(tCog* cog) {
    return veskCogVerbsThing_PopVector(cog);
}
void pushVector(tCog* cog, const tVector3& v) {
    veskCogVerbsThing_PushVector(cog, v);
}

const tGameServices& game() {
    return veskServices_cur.game;
}

// The guard for phys() below: the physics block is touched only once moveType says the thing has
// one. Null gives false, so a verb can hand over the popped thing untested.
bool physics(const tThing* t) {
    return t && t->moveType == MOVE_PHYSICS;
}
tPhysicsInfo& phys(tThing* t) {
    return t->moveInfo.physics;
}

bool finite(const tVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The unit direction, or none for a zero or non-finite one: a look along it
// would be no orientation at all.
bool unit(tVector3* v) {
    // Zero has to be refused before the normalising, which has no length to divide by.
    if (!finite(*v) || (v->x == 0.0f && v->y == 0.0f && v->z == 0.0f)) return false;
    gfxVector_Normalize3InPlace(v);
    // Tested again because a vector so short that its squared length rounds to zero in floats
    // passes the first test and could still come out non-finite.
    return finite(*v);
}

// The direction must have passed unit() first. The place of a thing lives in its own pos, so the
// position row of orient is cleared and orient stays a pure rotation.
void lookAlong(tThing* t, const tVector3& dir) {
    gfxMatrix_BuildLookAlong(&t->orient, &dir);
    t->orient.pos = tVector3{};
}

// ---- Creation and destruction ----

enum Send { kNone, kOnce, kReliable };

// Scripts know things by index, and -1 is their word for no thing.
int32_t indexOf(const tThing* t) {
    return t ? (int32_t)t->index : -1;
}

// Shared by the three creatething verbs, which differ only in how the news is sent. Both arguments
// are popped before any test, so the stack stays balanced when one is null. Nothing is made at a
// thing that is in no sector; the script then gets -1.
void createAtThing(tCog* cog, Send send) {
    tThing* at = veskCogVM_PopThing(cog);
    tTemplate* templ = veskCogVM_PopTemplate(cog);
    tThing* made = templ && at && at->sector ? veskThing_CreateAtThing(templ, at) : nullptr;
    // The message names the thing it was made at and leaves sector, place and direction null;
    // createAtPos does the reverse. Only kReliable sets the last argument to 1.
    if (made && send != kNone && veskCog_Syncs(cog))
        veskServices_Tell(game().syncSendCreateThing, templ, made, at, (tSector*)nullptr,
                          (const tVector3*)nullptr, (const tVector3*)nullptr, 0xFFu,
                          (int)(send == kReliable));
    veskCogVM_PushInt(cog, indexOf(made));
}

void verbCreateThing(tCog* cog) {
    createAtThing(cog, kReliable);
}
void verbCreateThingNr(tCog* cog) {
    createAtThing(cog, kOnce);
}
void verbCreateThingLocal(tCog* cog) {
    createAtThing(cog, kNone);
}

// At the place in the sector, the insert offset added unturned, then turned
// to look along the direction (a zero one keeps the identity). The older
// placement makes it turned along the direction, its insert offset turned
// with it, the local player its parent.
enum Placement { kAtPos, kAtPosOwner, kAtPosOld };

// Shared by the createthingatpos verbs. The owner is the last argument and exists only for
// kAtPosOwner, so it must be popped before the direction, and only then; popping it for another
// placement would shift every argument after it.
void createAtPos(tCog* cog, Placement how, Send send) {
    tThing* owner = how == kAtPosOwner ? veskCogVM_PopThing(cog) : nullptr;
    Popped dir = popVector(cog);
    Popped pos = popVector(cog);
    tSector* sector = veskCogVM_PopSector(cog);
    tTemplate* templ = veskCogVM_PopTemplate(cog);
    if (!templ || !sector) {
        veskCogVM_PushInt(cog, -1);
        return;
    }
    // unit() normalises in place, so from here on dir.v is either a unit vector or exactly zero. A
    // non-finite direction from a script therefore never reaches the message below.
    const bool turned = unit(&dir.v);
    if (!turned) dir.v = tVector3{};
    tMatrix34 orient = gfxMatrix_identity;
    tVector3 offset = veskThing_GetInsertOffset(templ);
    if (how == kAtPosOld) {
        // Built before the offset is transformed, since the older placement turns the offset by
        // this same matrix. Without a usable direction it stays the identity and the offset is
        // unchanged.
        if (turned) gfxMatrix_BuildLookAlong(&orient, &dir.v);
        gfxMatrix_TransformVectorInPlace(&offset, &orient);
        owner = veskCogVerbsThing_LocalPlayer();
    }
    // With a place of (1, 2, 3) and an offset of (0, 0, 0.5), kAtPos makes the thing at (1, 2,
    // 3.5) whichever way it is to look.
    gfxVector_Add3InPlace(&pos.v, &offset);
    tThing* made = veskThing_Create(templ, &pos.v, &orient, sector, owner);
    // veskThing_Create was given the identity here, so the turn comes afterwards. kAtPosOld
    // already passed its turned matrix and must not be turned again.
    if (made && turned && how != kAtPosOld) lookAlong(made, dir.v);
    // The place sent already includes the insert offset, so the offset must not be added to it a
    // second time.
    if (made && veskCog_Syncs(cog))
        veskServices_Tell(how == kAtPosOwner ? game().syncSendCreateThingAt
                                             : game().syncSendCreateThing,
                          templ, made, (tThing*)nullptr, sector, (const tVector3*)&pos.v,
                          (const tVector3*)&dir.v, 0xFFu, (int)(send == kReliable));
    veskCogVM_PushInt(cog, indexOf(made));
}

void verbCreateThingAtPos(tCog* cog) {
    createAtPos(cog, kAtPos, kReliable);
}
void verbCreateThingAtPosNr(tCog* cog) {
    createAtPos(cog, kAtPos, kOnce);
}
void verbCreateThingAtPosOwner(tCog* cog) {
    createAtPos(cog, kAtPosOwner, kReliable);
}
void verbCreateThingAtPosOld(tCog* cog) {
    createAtPos(cog, kAtPosOld, kReliable);
}

// The message goes out first because it reads thingId from the thing, which must not be touched
// once it has been destroyed.
void verbDestroyThing(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    if (!t) return;
    if (veskCog_Syncs(cog)) veskServices_Tell(game().syncSendDestroyThing, (int)t->thingId, -1);
    veskThing_Destroy(t);
}

// ---- Placement and orientation ----

void verbGetThingPos(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    pushVector(cog, t ? t->pos : tVector3{});
}

void sendPos(tCog* cog, tThing* t) {
    if (veskCog_Syncs(cog)) veskServices_Tell(game().syncSendThingPos, t, -1, 1);
}

// Writes the place alone: the sector, the floor and the camera are left as they are, where
// verbSetThingPosEx brings all three up to date. The result is 1 for a thing and 0 for none.
void verbSetThingPos(tCog* cog) {
    Popped p = popVector(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (t) {
        t->pos = p.v;
        sendPos(cog, t);
    }
    veskCogVM_PushInt(cog, t ? 1 : 0);
}

// Floor and camera after a placement in a new sector.
void settle(tThing* t) {
    // Call this after veskThing_MoveToSector, so that both steps see the new place and sector.
    // Only things that probe for a floor look for one, and only the local player moves the current
    // camera.
    if (physics(t) && (phys(t).flags & PHYSICS_PROBE_FLOOR)) veskPhysics_FindFloor(t, 1);
    if (t == veskCogVerbsThing_LocalPlayer() && veskCamera_pCurCamera)
        veskCamera_Update(veskCamera_pCurCamera);
}

// Without a sector the first holding the place; none holds it: nothing
// changes, for a thing is never listed in a sector that does not hold it.
void verbSetThingPosEx(tCog* cog) {
    tSector* sector = veskCogVM_PopSector(cog);
    Popped p = popVector(cog);
    tThing* t = veskCogVM_PopThing(cog);
    // The search is made only when the script gave no sector, and the place is written only after
    // a sector is known. A failed call thus leaves pos and sector in agreement.
    if (t && !sector) sector = veskSector_FindAtPos(veskWorld_pCurWorld, &p.v);
    if (!t || !sector) {
        veskCogVM_PushInt(cog, 0);
        return;
    }
    t->pos = p.v;
    veskThing_MoveToSector(t, sector, 0);
    settle(t);
    sendPos(cog, t);
    veskCogVM_PushInt(cog, 1);
}

void verbTeleportThing(tCog* cog) {
    tThing* dest = veskCogVM_PopThing(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t || !dest) return;
    // Any attachment is dropped before the move, so the thing is not still tied to a carrier it
    // has left behind.
    if (t->attachFlags) veskThing_Detach(t);
    // The thing takes over the whole rotation of the destination, roll included, unlike the look
    // verbs below, which rebuild it from a direction.
    t->orient = dest->orient;
    t->orient.pos = tVector3{};
    t->pos = dest->pos;
    veskThing_MoveToSector(t, dest->sector, 0);
    settle(t);
    sendPos(cog, t);
}

void verbGetThingSector(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, t && t->sector ? (int32_t)t->sector->index : -1);
}

// One body for the three axis verbs: the table names forward, up or right as the template
// argument. A missing thing yields the zero vector, which no axis of a valid rotation can be.
template <tVector3 tMatrix34::*Axis> void verbGetAxis(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    pushVector(cog, t ? t->orient.*Axis : tVector3{});
}

void verbGetThingLVecPyr(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    tVector3 angles{};
    if (t) gfxMatrix_ExtractAngles(&t->orient, &angles);
    pushVector(cog, angles);
}

void verbSetThingLook(tCog* cog) {
    Popped dir = popVector(cog);
    tThing* t = veskCogVM_PopThing(cog);
    // A malformed, zero or non-finite direction leaves the old orientation in place, and nothing
    // is queued for it.
    if (!t || !dir.ok || !unit(&dir.v)) return;
    lookAlong(t, dir.v);
    if (veskCog_Syncs(cog)) veskThing_QueueSync(t, THINGSYNC_POS);
}

// The look axis of the angles' rotation: the roll goes.
void verbSetThingLookPyr(tCog* cog) {
    Popped angles = popVector(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t || !angles.ok || !finite(angles.v)) return;
    tMatrix34 m;
    // The angles become a matrix only to obtain its forward axis. The orientation is then built
    // anew from that axis by lookAlong, as verbSetThingLook does.
    gfxMatrix_BuildAngles(&m, &angles.v);
    tVector3 look = m.forward;
    if (!unit(&look)) return;
    lookAlong(t, look);
    if (veskCog_Syncs(cog)) veskThing_QueueSync(t, THINGSYNC_POS);
}

// The angles of the line of sight from one point to the other, by way of a look matrix. Points
// that coincide have no direction and give zero angles.
tVector3 anglesTowards(const tVector3& from, const tVector3& to) {
    tVector3 d;
    gfxVector_Sub3(&d, &to, &from);
    tVector3 angles{};
    if (!unit(&d)) return angles;
    tMatrix34 m = gfxMatrix_identity;
    gfxMatrix_BuildLookAlong(&m, &d);
    gfxMatrix_ExtractAngles(&m, &angles);
    return angles;
}

// Component by component, the angles unwrapped.
void verbInterpolatePyr(tCog* cog) {
    // The factor is not clamped: 0 gives the angles towards a, 1 those towards b, and 2 goes as
    // far again beyond b.
    const float f = veskCogVM_PopFlex(cog);
    // Declarators are initialised from left to right, so this order is the popping order: b, then
    // a, then the origin. Reordering them would swap the script's arguments.
    Popped b = popVector(cog), a = popVector(cog), origin = popVector(cog);
    const tVector3 pa = anglesTowards(origin.v, a.v), pb = anglesTowards(origin.v, b.v);
    // Components of 170 and -170 at a factor of 0.5 give 170 + (-340) * 0.5 = 0, not 180, as the
    // shorter way round is not sought.
    pushVector(cog, {pa.x + (pb.x - pa.x) * f, pa.y + (pb.y - pa.y) * f, pa.z + (pb.z - pa.z) * f});
}

// ---- Motion and physics ----

void verbGetThingVel(tCog* cog) {
    // A thing on a path has no stored velocity, so it is derived: a leg direction of (0, 1, 0) at
    // speed 2 gives (0, 2, 0). Other move types and a missing thing give zero.
    tThing* t = veskCogVM_PopThing(cog);
    tVector3 v{};
    if (physics(t)) {
        v = phys(t).velocity;
    } else if (t && t->moveType == MOVE_PATH) {
        const tPathInfo& p = t->moveInfo.path;
        gfxVector_Scale3(&v, &p.legDirection, p.speed);
    }
    pushVector(cog, v);
}

// Motion and turning are queued under THINGSYNC_POS; flags, mass and collide type go through
// queueState instead. Neither queues anything for a cog that does not sync.
void queuePos(tCog* cog, tThing* t) {
    if (veskCog_Syncs(cog)) veskThing_QueueSync(t, THINGSYNC_POS);
}
void queueState(tCog* cog, tThing* t) {
    if (veskCog_Syncs(cog)) veskThing_QueueSync(t, THINGSYNC_STATE);
}

// Velocity and rotation velocity.
template <tVector3 tPhysicsInfo::*Field> void verbSetPhysicsVector(tCog* cog) {
    // The table instantiates this for velocity and angularVelocity. The vector replaces the old
    // one, where verbAddThingVel adds to it.
    Popped v = popVector(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!physics(t)) return;
    phys(t).*Field = v.v;
    queuePos(cog, t);
}

void verbAddThingVel(tCog* cog) {
    Popped v = popVector(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!physics(t)) return;
    gfxVector_Add3InPlace(&phys(t).velocity, &v.v);
    queuePos(cog, t);
}

void verbApplyForce(tCog* cog) {
    Popped v = popVector(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!physics(t)) return;
    // The force is left to the physics code instead of being added to the velocity here, so this
    // is not the same as verbAddThingVel.
    veskPhysics_ApplyImpulse(t, &v.v);
    queuePos(cog, t);
}

// Each move type is stopped by its own module; a thing that neither moves by physics nor follows a
// path is left alone.
void verbStopThing(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    if (physics(t)) {
        veskPhysics_ResetState(t);
    } else if (t && t->moveType == MOVE_PATH) {
        veskTrackThing_Stop(t);
        if (veskCog_Syncs(cog))
            veskServices_Tell(game().syncSendPathMove, t, 0, 0.0f, 2, -1, 0xFFu);
    }
}

void verbIsThingMoving(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    int32_t moving = 0;
    if (t && t->moveType == MOVE_PHYSICS) {
        const tVector3& v = t->moveInfo.physics.velocity;
        moving = v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
    } else if (t && t->moveType == MOVE_PATH) {
        // This is the masked flag bits, not 0 or 1, so a script must test the result for nonzero
        // and not compare it with 1.
        moving = (int32_t)(t->moveInfo.path.flags & (PATH_MOVING | PATH_ROTATING));
    }
    veskCogVM_PushInt(cog, moving);
}

void verbGetThingRotVel(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    pushVector(cog, physics(t) ? phys(t).angularVelocity : tVector3{});
}

void verbGetThingThrust(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    if (physics(t)) pushVector(cog, phys(t).thrust);
}

void verbSetThingThrust(tCog* cog) {
    Popped v = popVector(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!physics(t) || !v.ok) return;
    // The old thrust is the verb's result and has to be pushed before the next line overwrites it.
    pushVector(cog, phys(t).thrust);
    phys(t).thrust = v.v;
}

void verbGetPhysicsFlags(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    // As a flag word -1 has every bit set, so a script has to compare with -1 before it tests
    // single bits.
    veskCogVM_PushInt(cog, physics(t) ? (int32_t)phys(t).flags : -1);
}

void verbSetPhysicsFlags(tCog* cog) {
    const uint32_t bits = (uint32_t)veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    // An empty mask changes nothing, so it returns before a needless sync is queued. Otherwise the
    // bits are added: flags 0x1 with a mask of 0x4 become 0x5.
    if (!physics(t) || !bits) return;
    phys(t).flags |= bits;
    queueState(cog, t);
}

void verbClearPhysicsFlags(tCog* cog) {
    const uint32_t bits = (uint32_t)veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (physics(t) && bits) phys(t).flags &= ~bits;
}

void verbIsThingCrouching(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    // Three answers: 1 crouching, 0 not crouching, -1 for a missing thing or one without physics.
    // In a plain truth test -1 counts as crouching.
    veskCogVM_PushInt(cog, physics(t) ? (phys(t).flags & PHYSICS_CROUCHING) != 0 : -1);
}

// A physics value: 0.0 for another thing, nothing for a missing one.
template <float tPhysicsInfo::*Field> void verbGetPhysicsValue(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    if (t) veskCogVM_PushFlex(cog, physics(t) ? phys(t).*Field : 0.0f);
}

void verbSetThingMass(tCog* cog) {
    const float m = veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!physics(t)) return;
    phys(t).mass = m;
    queueState(cog, t);
}

template <float tPhysicsInfo::*Field> void verbSetPhysicsValue(tCog* cog) {
    const float v = veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (physics(t)) phys(t).*Field = v;
}

template <float tThing::*Field> void verbGetSize(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    // A missing thing is told apart by -1, while verbGetPhysicsValue pushes nothing for it.
    veskCogVM_PushFlex(cog, t ? t->*Field : -1.0f);
}

template <float tThing::*Field> void verbSetSize(tCog* cog) {
    // The value comes off the stack before the thing is tested, so a null thing still consumes
    // both arguments.
    const float v = veskCogVM_PopFlex(cog);
    if (tThing* t = veskCogVM_PopThing(cog)) t->*Field = v;
}

void verbGetCollideType(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, t ? t->collideType : -1);
}

void verbSetCollideType(tCog* cog) {
    const int32_t type = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    // Types 0 to 3 are accepted; -1 or 4 leaves the old type, and nothing is queued.
    if (!t || type < 0 || type > 3) return;
    t->collideType = type;
    queueState(cog, t);
}

// ---- Attachment ----

// What the carrier field holds and which list holds the thing are the
// engine's to say: scripts change only the other bits.
constexpr uint32_t kAttachKinds = ATTACH_SURFACE | ATTACH_FACE | ATTACH_THING;

void sendAttachment(tCog* cog, tThing* t) {
    if (veskCog_Syncs(cog)) veskServices_Tell(game().syncSendAttachment, t, -1, 0xFFu, 1);
}

void verbAttachThingToSurf(tCog* cog) {
    tSurface* s = veskCogVM_PopSurface(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t || !s) return;
    veskThing_AttachToSurface(t, s, 1);
    sendAttachment(cog, t);
}

// Shared by the plain and the extended verb. The engine makes the attachment; the script's extra
// bits are added afterwards, with the kind bits masked out so they cannot contradict what
// attachedTo holds.
void attachToThing(tCog* cog, uint32_t extra) {
    tThing* carrier = veskCogVM_PopThing(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t || !carrier) return;
    veskThing_AttachToThing(t, carrier);
    // The extra bits go on only if the thing really ended up on this carrier. ATTACH_THING is
    // tested first, since attachedTo names a thing only for that kind.
    if ((t->attachFlags & ATTACH_THING) && t->attachedTo.thing == carrier)
        t->attachFlags |= extra & ~kAttachKinds;
    sendAttachment(cog, t);
}

void verbAttachThingToThing(tCog* cog) {
    attachToThing(cog, 0);
}

void verbAttachThingToThingEx(tCog* cog) {
    // The flags are the last argument and must be off the stack before attachToThing pops the
    // carrier and the thing.
    const uint32_t flags = (uint32_t)veskCogVM_PopInt(cog);
    attachToThing(cog, flags);
}

void verbDetachThing(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    if (!t) return;
    veskThing_Detach(t);
    sendAttachment(cog, t);
}

void verbGetAttachFlags(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, t ? (int32_t)t->attachFlags : -1);
}

void verbSetThingAttachFlags(tCog* cog) {
    // The kind bits are masked before the zero test, so a call that names only those bits changes
    // nothing and sends nothing.
    const uint32_t bits = (uint32_t)veskCogVM_PopInt(cog) & ~kAttachKinds;
    tThing* t = veskCogVM_PopThing(cog);
    if (!t || !bits) return;
    t->attachFlags |= bits;
    sendAttachment(cog, t);
}

void verbClearThingAttachFlags(tCog* cog) {
    const uint32_t bits = (uint32_t)veskCogVM_PopInt(cog) & ~kAttachKinds;
    tThing* t = veskCogVM_PopThing(cog);
    if (!t || !bits) return;
    t->attachFlags &= ~bits;
    sendAttachment(cog, t);
}

// ---- Sector lists and explicit sync ----

void verbFirstThingInSector(tCog* cog) {
    // A script walks a sector by taking this index and then asking for the next one until it gets
    // -1. An empty sector gives -1 at once.
    const tSector* s = veskCogVM_PopSector(cog);
    veskCogVM_PushInt(cog, s ? indexOf(s->things) : -1);
}

void verbNextThingInSector(tCog* cog) {
    // The link is read from the thing at the time of the call. A loop that moves a thing to
    // another sector should therefore ask for its successor first.
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, t ? indexOf(t->nextInSector) : -1);
}

void verbPrevThingInSector(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, t ? indexOf(t->prevInSector) : -1);
}

void verbSyncThingPos(tCog* cog) {
    // The script asks for this sync outright, so veskCog_Syncs is not consulted as it is in
    // queuePos.
    if (tThing* t = veskCogVM_PopThing(cog)) veskThing_QueueSync(t, THINGSYNC_POS);
}

void verbSyncThingState(tCog* cog) {
    if (tThing* t = veskCogVM_PopThing(cog)) veskThing_QueueSync(t, THINGSYNC_STATE);
}

void verbSyncThingAttachment(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    // Like the two verbs above it ignores veskCog_Syncs, but it sends at once instead of queueing,
    // so it checks for a net game itself.
    if (t && veskServices_Players()->netMode)
        veskServices_Tell(game().syncSendAttachment, t, -1, 0xFFu, 0);
}

// The names a script calls, each with its function; some functions have two names, such as
// isthingmoving and ismoving. The names are in lower case because veskCogYACC_Lex lowers each
// identifier before it looks up the symbol.
constexpr tCogVerbEntry kVerbs[] = {
    {"creatething", verbCreateThing},
    {"createthinglocal", verbCreateThingLocal},
    {"createthingnr", verbCreateThingNr},
    {"createthingatpos", verbCreateThingAtPos},
    {"createthingatposowner", verbCreateThingAtPosOwner},
    {"createthingatposold", verbCreateThingAtPosOld},
    {"createthingatposnr", verbCreateThingAtPosNr},
    {"destroything", verbDestroyThing},
    {"getthingpos", verbGetThingPos},
    {"setthingpos", verbSetThingPos},
    {"setthingposex", verbSetThingPosEx},
    {"teleportthing", verbTeleportThing},
    {"getthingsector", verbGetThingSector},
    {"getthinglvec", verbGetAxis<&tMatrix34::forward>},
    {"getthinguvec", verbGetAxis<&tMatrix34::up>},
    {"getthingrvec", verbGetAxis<&tMatrix34::right>},
    {"getthinglvecpyr", verbGetThingLVecPyr},
    {"setthinglook", verbSetThingLook},
    {"setthinglookpyr", verbSetThingLookPyr},
    {"interpolatepyr", verbInterpolatePyr},
    {"getthingvel", verbGetThingVel},
    {"setthingvel", verbSetPhysicsVector<&tPhysicsInfo::velocity>},
    {"addthingvel", verbAddThingVel},
    {"applyforce", verbApplyForce},
    {"stopthing", verbStopThing},
    {"isthingmoving", verbIsThingMoving},
    {"ismoving", verbIsThingMoving},
    {"getthingrotvel", verbGetThingRotVel},
    {"setthingrotvel", verbSetPhysicsVector<&tPhysicsInfo::angularVelocity>},
    {"getthingthrust", verbGetThingThrust},
    {"setthingthrust", verbSetThingThrust},
    {"getphysicsflags", verbGetPhysicsFlags},
    {"setphysicsflags", verbSetPhysicsFlags},
    {"clearphysicsflags", verbClearPhysicsFlags},
    {"isthingcrouching", verbIsThingCrouching},
    {"iscrouching", verbIsThingCrouching},
    {"getthingmass", verbGetPhysicsValue<&tPhysicsInfo::mass>},
    {"setthingmass", verbSetThingMass},
    {"getthingmaxvelocity", verbGetPhysicsValue<&tPhysicsInfo::maxVelocity>},
    {"setthingmaxvelocity", verbSetPhysicsValue<&tPhysicsInfo::maxVelocity>},
    {"getthingmaxangularvelocity", verbGetPhysicsValue<&tPhysicsInfo::maxRotVelocity>},
    {"setthingmaxangularvelocity", verbSetPhysicsValue<&tPhysicsInfo::maxRotVelocity>},
    {"getthingmovesize", verbGetSize<&tThing::moveSize>},
    {"setthingmovesize", verbSetSize<&tThing::moveSize>},
    {"getthingcollidesize", verbGetSize<&tThing::size>},
    {"setthingcollidesize", verbSetSize<&tThing::size>},
    {"getcollidetype", verbGetCollideType},
    {"setcollidetype", verbSetCollideType},
    {"attachthingtosurf", verbAttachThingToSurf},
    {"attachthingtothing", verbAttachThingToThing},
    {"attachthingtothingex", verbAttachThingToThingEx},
    {"detachthing", verbDetachThing},
    {"getattachflags", verbGetAttachFlags},
    {"getthingattachflags", verbGetAttachFlags},
    {"setthingattachflags", verbSetThingAttachFlags},
    {"clearthingattachflags", verbClearThingAttachFlags},
    {"firstthinginsector", verbFirstThingInSector},
    {"nextthinginsector", verbNextThingInSector},
    {"prevthinginsector", verbPrevThingInSector},
    {"syncthingpos", verbSyncThingPos},
    {"syncthingstate", verbSyncThingState},
    {"syncthingattachment", verbSyncThingAttachment},
};

} // namespace

// The one name visible outside. The span only points at the table, which has static storage and so
// outlives every user of it.
const std::span<const tCogVerbEntry> veskCogVerbsThing_place = kVerbs;
