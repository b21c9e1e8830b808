/*
 * Carries out a body's activate, jump and move-to-start actions. Activation plays the activate
 * submode, then searches ahead from the eye and sends one script message to the first scripted
 * thing or surface met. Jumping adds upward speed and takes the thing off its floor; moving to a
 * start sets the place, then rebuilds the physics state and the floor attachment. The only state
 * kept between calls is the stamp of the last accepted activation.
 */
#include "Engine/veskPlayerAction.h"

#include "Engine/veskActor.h"
#include "Engine/veskCollision.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskServices.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"

namespace {

// In a multiplayer game an activation closer than this to the last
// accepted one is ignored.
constexpr uint32_t kActivateEveryMs = 250;
// The slot flag of a player start.
constexpr uint32_t kSlotHasStart = 0x2;
// Share of the jump speed left when crouching: a jumpSpeed of 1.5 at scale 2 gives 3, crouched
// 2.1.
constexpr float kCrouchJump = 0.7f;
// How far past its move size a body reaches, and the search's radius.
constexpr float kActivateReach = 0.1f;
constexpr float kActivateRadius = 0.025f;

uint32_t g_lastActivate;

const tPlayerValues& players() {
    return *veskServices_Players();
}

bool isBody(const tThing* t) {
    return t->type == THING_ACTOR || t->type == THING_PLAYER;
}

// The tests run in order of precedence: metal before water, water before earth. Flags without a
// ground bit give the plain jump.
int surfaceJumpMode(uint32_t flags) {
    if (!(flags & SURFACE_GROUND_MASK)) return SOUNDMODE_JUMP;
    if (flags & SURFACE_METAL) return SOUNDMODE_JUMPMETAL;
    if (flags & (SURFACE_WATER | SURFACE_PUDDLE)) return SOUNDMODE_JUMPWATER;
    if (flags & 0x80000) return SOUNDMODE_JUMPEARTH;
    return SOUNDMODE_JUMP;
}

int thingJumpMode(uint32_t flags) {
    if (flags & THINGF_LANDS_METAL) return SOUNDMODE_JUMPMETAL;
    if (flags & THINGF_LANDS_EARTH) return SOUNDMODE_JUMPEARTH;
    return SOUNDMODE_JUMP;
}

} // namespace

void veskPlayerAction_Reset() {
    g_lastActivate = 0;
}

void veskPlayerAction_Activate(tThing* thing) {
    const uint32_t stamp = veskTime_LastStamp();
    // The unsigned difference stays right when the stamp wraps: 0xFFFFFFF0 to 0x10 is 32 ms, which
    // is refused. A refused call does not store its stamp, so repeated tries do not put off the
    // next accepted one.
    if (players().multiplayer && stamp - g_lastActivate < kActivateEveryMs) return;
    g_lastActivate = stamp;
    int track = veskPuppet_PlaySubmode(thing, SUBMODE_ACTIVATE, nullptr);
    if (track >= 0 && players().netMode) {
        // Track and local slot, each plus 1, fill the low and high halves: track 2 in slot 0 gives
        // 0x00010003. veskPuppet_PlayKey builds the track's ownerWord the same way.
        uint32_t serial = (uint32_t)(track + 1) | ((uint32_t)(players().localSlot + 1) << 16);
        veskServices_Tell(veskServices_cur.game.syncSendPuppetMode, thing, (int)SUBMODE_ACTIVATE,
                          serial, -1, 0xFFu);
    }
    // The eye: the body's head turns it and its eye offset (in world axes)
    // moves it.
    tMatrix34 eye = thing->orient;
    tVector3 eyePos = thing->pos;
    if (isBody(thing)) {
        gfxMatrix_PostRotate(&eye, &thing->typeInfo.actor.headAngles);
        gfxVector_Add3InPlace(&eyePos, &thing->typeInfo.actor.eyeOffset);
    }
    // The eye may lie in another sector than the position, so the search starts in the sector
    // reached by tracing to it.
    tSector* sector = veskCollision_TraceSector(thing->sector, &thing->pos, &eyePos, 0.0f);
    if (!sector) return;
    if (veskCollision_SearchStart(sector, thing, &eyePos, &eye.forward,
                                  thing->moveSize + kActivateReach, kActivateRadius,
                                  SEARCH_NO_CROSSINGS) >= 0.0f) {
        const tScriptServices& script = veskServices_cur.script;
        while (tCollisionHit* hit = veskCollision_SearchNext()) {
            if (hit->kind & HIT_THING) {
                tThing* t = hit->thing;
                // A thing passed over here, like a surface without script links below, does not
                // end the loop; the next hit is tried.
                if (t->type == THING_ITEM || t->type == THING_WEAPON ||
                    !(t->flags & THINGF_CLASS_COG))
                    continue;
                veskServices_Tell(script.sendMessageToThing, t, thing, (int)COGMSG_ACTIVATE);
                break;
            }
            if (hit->surface && (hit->surface->flags & SURFACE_SCRIPT_LINKS)) {
                veskServices_Tell(script.sendMessageToSurface, hit->surface, thing,
                                  (int)COGMSG_ACTIVATE);
                break;
            }
        }
    }
    // Also reached when the start gave a negative result, so each search started is ended.
    veskCollision_SearchEnd();
}

void veskPlayerAction_Jump(tThing* thing, float scale) {
    if (!isBody(thing) || (thing->typeInfo.actor.typeFlags & ACTOR_HELD_ANY)) return;
    if (thing->moveType != MOVE_PHYSICS) return;
    tPhysicsInfo& ph = thing->moveInfo.physics;
    float v = thing->typeInfo.actor.jumpSpeed * scale;
    if (ph.flags & PHYSICS_CROUCHING) v *= kCrouchJump;
    // In mid-air, or under water away from the surface, neither branch applies and no speed is
    // added.
    if (ph.flags & PHYSICS_AT_WATER_SURFACE) {
        ph.velocity.z += v;
        ph.flags &= ~PHYSICS_AT_WATER_SURFACE;
    } else if (thing->attachFlags) {
        ph.velocity.z += v;
        // The mode is chosen before the detach below, because it depends on what the thing still
        // stands on.
        int mode = (thing->attachFlags & ATTACH_SURFACE) && thing->attachedTo.surface
                       ? surfaceJumpMode(thing->attachedTo.surface->flags)
                   : (thing->attachFlags & (ATTACH_THING | ATTACH_FACE)) && thing->attachedTo.thing
                       ? thingJumpMode(thing->attachedTo.thing->flags)
                       : SOUNDMODE_JUMP;
        tSoundChannel* channel = veskSoundClass_PlayModeRandom(thing, mode);
        if (channel && players().netMode)
            veskServices_Tell(veskServices_cur.game.syncSendPlaySoundMode, thing, mode,
                              (int)channel->networkId, -1.0f);
        veskThing_Detach(thing);
    }
    if (players().netMode) veskThing_QueueSync(thing, THINGSYNC_POS);
}

void veskPlayerAction_MoveToStart(tThing* thing, int n) {
    // The console passes -1 for "jump" without a number.
    if (n < 0 || n >= players().numSlots) return;
    const tPlayerServices& ps = veskServices_cur.players;
    const tPlayerInfo* slot = ps.getSlot ? ps.getSlot(n) : nullptr;
    if (slot && ps.getSlotFlags && (ps.getSlotFlags(slot) & kSlotHasStart) && ps.getStartPlace) {
        tMatrix34 place = thing->orient;
        tSector* sector = nullptr;
        ps.getStartPlace(slot, &place, &sector);
        const tVector3 pos = place.pos;
        veskThing_SetPosOrient(thing, &pos, &place);
        if (sector) veskThing_MoveToSector(thing, sector, 0);
    }
    // Runs even when the slot had no start to move to. The order matters: reset the state, drop
    // the aligned mark so that the up axis is turned to its floor again, then probe for that
    // floor.
    if (thing->moveType == MOVE_PHYSICS) {
        veskPhysics_ResetState(thing);
        thing->moveInfo.physics.flags &= ~PHYSICS_ALIGNED;
        veskPhysics_FindFloor(thing, 1);
    }
}
