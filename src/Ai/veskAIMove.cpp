// Motion: turning to the look target, walking, swimming and flying to the
// move target, ledges, jumps and the ground probe.
#include <cmath>

#include "Ai/veskAI.h"
#include "Ai/veskAIMove.h"
#include "Engine/veskActor.h"
#include "Engine/veskCollision.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskPlayerAction.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "General/stdMath.h"

namespace {

constexpr uint32_t kActorHeadPitches = 0x1; // actor type flag: its head looks up and down
constexpr uint32_t kPhysicsFlies = 0x2000;  // physics flag of a thing that flies
constexpr uint32_t kSurfaceNoFooting = 0x8; // a surface no walker steps onto
constexpr uint32_t kJumpHoldMs = 2000;
constexpr float kJumpSpeed = 2.0f;
constexpr uint32_t kGroundSearch = SEARCH_NO_CROSSINGS | SEARCH_COG_THINGS;

// Guards stored targets: one NaN or infinity would spread through the direction into orientation
// or velocity.
bool finite(const tVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool flies(const tThing* t) {
    // The physics data is read only after the move type shows that it applies.
    return t->moveType == MOVE_PHYSICS && (t->moveInfo.physics.flags & kPhysicsFlies);
}

bool inWaterSector(const tSector* s) {
    return s && (s->flags & SECTOR_UNDERWATER);
}

// What the probe found: the floor's surface or thing, or none.
int probe(tAIBlock* b, const tVector3* point, tSector* sector, int* changed) {
    tThing* t = b->thing;
    tVector3 down = {0.0f, 0.0f, -1.0f};
    const float maxStep = b->aiClass ? b->aiClass->maxStep : 0.0f;
    // Sweeps a sphere of a quarter of the move size straight down, as far as the probe height plus
    // the class's step. A drop no deeper than one step thus still counts as ground; a block
    // without a class gets no step allowance.
    veskCollision_SearchStart(sector, t, point, &down, veskPhysics_GetProbeHeight(t) + maxStep,
                              t->moveSize * 0.25f, kGroundSearch);
    int result = 0;
    const void* found = nullptr;
    while (tCollisionHit* hit = veskCollision_SearchNext()) {
        if (hit->kind & HIT_THING) {
            // The first thing hit settles the result, so one without the floor flag gives 0 even
            // when a floor lies beneath it.
            result = hit->thing && (hit->thing->flags & THINGF_FLOOR) ? 1 : 0;
            found = hit->thing;
            break;
        }
        if ((hit->kind & HIT_SURFACE) && hit->surface) {
            const uint32_t f = hit->surface->flags;
            // No footing outranks the floor flag; a surface with neither gives 2.
            result = (f & kSurfaceNoFooting) ? 0 : (f & SURFACE_FLOOR) ? 1 : 2;
            found = hit->surface;
            break;
        }
    }
    veskCollision_SearchEnd();
    // `changed` is written only when there is something to stand on, so callers must set it
    // beforehand. An actor attached to nothing compares against null and always gets 1.
    if (result && changed) {
        const void* standsOn = nullptr;
        if (t->attachFlags & ATTACH_SURFACE)
            standsOn = t->attachedTo.surface;
        else if (t->attachFlags & (ATTACH_FACE | ATTACH_THING))
            standsOn = t->attachedTo.thing;
        *changed = found != standsOn;
    }
    return result;
}

} // namespace

// Runs one frame: the turn first, then the move, each while its mode bit is set. SetLookTarget,
// SetMoveTarget and Jump only store goals and set those bits. Dead actors, and blocks that do not
// point back to this thing, are skipped.
void veskAIMove_ThingTick(tThing* t, float secs) {
    if (!t || t->type != THING_ACTOR || !(t->typeInfo.actor.health > 0.0f)) return;
    tAIBlock* b = t->aiBlock;
    if (!b || b->thing != t) return;
    if (b->mode & AI_MODE_TURNING) veskAIMove_Steer(b, secs);
    if (b->mode & AI_MODE_MOVING) veskAIMove_Move(b, secs);
}

void veskAIMove_SetLookTarget(tAIBlock* b, const tVector3* pos) {
    if (!b || !b->thing || !pos || !finite(*pos)) return;
    tThing* t = b->thing;
    tVector3 d;
    gfxVector_Sub3(&d, pos, &t->pos);
    if (gfxVector_Normalize3InPlace(&d) == 0.0f) return;
    tActorInfo& a = t->typeInfo.actor;
    if (a.typeFlags & kActorHeadPitches) {
        // The direction must still be a unit vector with its height here, as z is then the sine of
        // the pitch. The result is held within the actor's own limits.
        float pitch = stdMath_ArcSin3(d.z);
        if (pitch < a.minHeadPitch) pitch = a.minHeadPitch;
        if (pitch > a.maxHeadPitch) pitch = a.maxHeadPitch;
        if (pitch != a.headAngles.x) {
            const tVector3 angles = {pitch, a.headAngles.y, a.headAngles.z};
            veskActor_SetHeadAngles(t, &angles);
        }
    }
    // The body only yaws.
    d.z = 0.0f;
    gfxVector_Normalize3InPlace(&d);
    b->lookDir = d;
    b->mode |= AI_MODE_TURNING;
}

void veskAIMove_Steer(tAIBlock* b, float secs) {
    tThing* t = b->thing;
    tMatrix34& m = t->orient;
    const tVector3& d = b->lookDir;
    // Adding the goal scaled by h to forward and normalising turns part of the way each frame.
    // With a thrust of 200 and 0.05 s, h is 1, so a goal 90 degrees to the side is approached by
    // 45 degrees.
    const float h = secs * t->typeInfo.actor.maxRotThrust * 0.1f;
    tVector3 step;
    // A sideways part of 0.01 or less, about 0.6 degrees, counts as aligned, if the goal is in
    // front. A zero lookDir gives 0 in both tests and simply ends the turn.
    if (std::fabs(gfxVector_Dot3(&d, &m.right)) > 0.01f) {
        gfxVector_Scale3(&step, &d, h);
    } else {
        if (gfxVector_Dot3(&d, &m.forward) >= 0.0f) {
            b->mode &= ~AI_MODE_TURNING;
            return;
        }
        // Straight behind: to the right.
        gfxVector_Scale3(&step, &m.right, h);
    }
    gfxVector_Add3InPlace(&m.forward, &step);
    // Forward and step can nearly cancel when they are opposed; the leftover has no usable
    // direction, so the goal is taken at once.
    if (gfxVector_Normalize3InPlace(&m.forward) < 0.01f) gfxVector_Normalize3(&m.forward, &d);
    // Rebuilds the other axes so the matrix stays orthonormal and without roll: forward (0, 1, 0)
    // gives right (1, 0, 0) and up (0, 0, 1). Swapping the cross product would point up downwards.
    m.right = {m.forward.y, -m.forward.x, 0.0f};
    gfxVector_Normalize3InPlace(&m.right);
    gfxVector_Cross3(&m.up, &m.right, &m.forward);
}

void veskAIMove_SetMoveTarget(tAIBlock* b, const tVector3* pos, float speed) {
    if (!b || !b->thing || !pos || !finite(*pos) || !std::isfinite(speed)) return;
    // During a jump's hold new targets are dropped silently. Arriving clears AI_MODE_MOVING and so
    // ends the hold early.
    if (veskAI_Now() < b->moveHold && (b->mode & AI_MODE_MOVING)) return;
    b->moveSpeed = speed;
    b->moveTarget = *pos;
    veskSoundClass_PlayMode(b->thing, SOUNDMODE_MOVING);
    b->mode |= AI_MODE_MOVING;
}

void veskAIMove_Move(tAIBlock* b, float secs) {
    tThing* t = b->thing;
    // The moving bit stays set, so the walk resumes once the actor wakes or is let go.
    if ((b->mode & AI_MODE_ASLEEP) || (t->typeInfo.actor.typeFlags & ACTOR_HELD_ANY)) return;
    // Thrust becomes velocity only for a body that moves by physics.
    if (t->moveType != MOVE_PHYSICS) return;
    tVector3& v = t->moveInfo.physics.velocity;
    // A change of velocity for this frame: thrust 2, 0.05 s and speed 1 add 0.1.
    const float u = t->typeInfo.actor.maxThrust * secs * b->moveSpeed;
    gfxVector_Sub3(&b->moveDir, &b->moveTarget, &t->pos);
    b->moveDistance = gfxVector_Normalize3InPlace(&b->moveDir);
    tVector3 thrust;
    gfxVector_Scale3(&thrust, &b->moveDir, u);
    const bool flying = flies(t);
    // Height is dropped after the direction was made unit, so a walker gets less push towards a
    // steep target: direction (0.6, 0, 0.8) with 0.1 leaves 0.06.
    if (!inWaterSector(t->sector) && !flying) thrust.z = 0.0f;
    gfxVector_Add3InPlace(&v, &thrust);

    // Only attached walkers are checked, so a jump is not stopped in mid-air. The probe looks
    // where this frame's velocity would lead, and any non-zero result lets the actor go on.
    if (!(b->mode & AI_MODE_NOLEDGECHECK) && t->attachFlags && !flying &&
        (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f)) {
        tVector3 next;
        gfxVector_Scale3(&next, &v, secs);
        gfxVector_Add3InPlace(&next, &t->pos);
        if (!veskAIMove_ProbeGround(b, &next, nullptr)) {
            // Stopping comes before the event, and nothing is touched after it, so a handler's new
            // velocity or target survives. AI_MODE_MOVING is left set.
            v = tVector3{};
            veskAI_SendEvent(b, AI_EVENT_BLOCKED, nullptr);
            return;
        }
    }
    // A flyer rises out of water rather than entering it.
    if (flying && !(t->typeInfo.actor.typeFlags & ACTOR_NO_BREATH)) {
        bool water = (t->flags & THINGF_IN_WATER) != 0;
        if (!water && t->sector) {
            tVector3 next;
            gfxVector_Scale3(&next, &v, secs);
            gfxVector_Add3InPlace(&next, &t->pos);
            water = inWaterSector(veskCollision_TraceSector(t->sector, &t->pos, &next, 0.0f));
        }
        // Replaces the whole velocity, not just its height, so the approach to the target pauses
        // while the flyer rises.
        if (water) v = {0.0f, 0.0f, 0.5f};
    }
    // Uses the distance from before this frame's motion, height included.
    if (b->moveDistance <= t->moveSize) {
        v = tVector3{};
        // Cleared before scripts and instincts are told, so a new move target set in their
        // handlers is not wiped out.
        b->mode &= ~AI_MODE_MOVING;
        veskSoundClass_StopMode(t, SOUNDMODE_MOVING);
        veskAI_TellScripts(t, nullptr, AI_MSG_ARRIVED, 0.0f);
        veskAI_SendEvent(b, AI_EVENT_ARRIVED, nullptr);
    }
}

void veskAIMove_Jump(tAIBlock* b, const tVector3* pos, float factor) {
    if (!b || !b->thing || !pos || !finite(*pos) || !std::isfinite(factor)) return;
    tThing* t = b->thing;
    b->moveSpeed = kJumpSpeed;
    b->moveTarget = *pos;
    // A puppet with a jump leaves the jump itself to its jump marker.
    if (veskPuppet_PlaySubmode(t, SUBMODE_JUMP, nullptr) < 0) veskPlayerAction_Jump(t, factor);
    // Keeps instincts from redirecting the actor in flight. Jump writes the target directly, so a
    // further jump is not held back by it.
    b->moveHold = veskAI_After(veskAI_Now(), (float)kJumpHoldMs);
    b->mode |= AI_MODE_MOVING;
}

int veskAIMove_ProbeGround(tAIBlock* b, const tVector3* point, int* changed) {
    tThing* t = b->thing;
    if (!t->sector) return 0;
    tVector3 at = *point;
    // Traces from the actor to the point because the point may lie in another sector. If the trace
    // finds none, the answer is 0, as for a ledge.
    tSector* sector = veskCollision_TraceSector(t->sector, &t->pos, &at, 0.0f);
    if (!sector) return 0;
    return probe(b, &at, sector, changed);
}

// Skips the trace, so the caller must pass the sector that contains the point.
int veskAIMove_ProbeGroundFrom(tAIBlock* b, const tVector3* point, tSector* sector, int* changed) {
    if (!sector) return 0;
    return probe(b, point, sector, changed);
}
