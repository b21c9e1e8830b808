/*
 * Works out how far a thing under physics moves in a frame from its velocity, drag, thrust,
 * gravity and the sector's current. ThingStep clears the frame's results and hands over to one of
 * four steps: walking, swimming, the player's fixed-step flight or plain flight. The steps turn
 * the thing at once but only store the movement in `frameDisplacement`, leaving the position
 * alone. Whether a thing walks depends on its attachment, which FindFloor makes or ends by probing
 * for a floor. The remaining functions push, align, reset or blend a thing and read its physics
 * words.
 */
#include "Engine/veskPhysics.h"

#include <cmath>
#include <cstdio>

#include "Engine/veskCollision.h"
#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdMath.h"
#include "Render/gfxModel.h"

namespace {

// Values this small are set to exactly 0, which lets `moving` and the tests for rest compare with
// 0 directly.
constexpr float kZero = 0.00001f;
// The player's fixed step.
constexpr float kPlayerStep = 0.02f;
// The inverse of the step; the two have to change together, or the remainder in PlayerStep goes
// wrong.
constexpr float kPlayerStepsPerSec = 50.0f;
// Actor type flags under which an actor or player may not thrust.
constexpr uint32_t kActorHeld = 0x40000 | 0x8000000;

tVector3 add(const tVector3& a, const tVector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
tVector3 sub(const tVector3& a, const tVector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
tVector3 scale(const tVector3& a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}
float dot(const tVector3& a, const tVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float zeroed(float x) {
    return std::fabs(x) <= kZero ? 0.0f : x;
}
void zeroSmall(tVector3* v) {
    v->x = zeroed(v->x);
    v->y = zeroed(v->y);
    v->z = zeroed(v->z);
}
bool moving(const tVector3& v) {
    return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
}
float clamp(float x, float lo, float hi) {
    return x < lo ? lo : x > hi ? hi : x;
}

tPhysicsInfo& phys(tThing* t) {
    return t->moveInfo.physics;
}

// Without a current world there is no gravity.
float worldGravity() {
    return veskWorld_pCurWorld ? veskWorld_pCurWorld->gravity : 0.0f;
}

// Reads the sector without a test, so the thing must be in one; ThingStep turns back things that
// are not. A massless thing is not carried.
bool hasCurrent(const tThing* t) {
    const tPhysicsInfo& p = t->moveInfo.physics;
    return p.mass != 0.0f && (t->sector->flags & SECTOR_HAS_THRUST) &&
           !(p.flags & PHYSICS_NO_CURRENTS);
}

// In the thing's own frame turned into the world.
tVector3 toWorld(const tThing* t, const tVector3& v) {
    tVector3 out;
    gfxMatrix_TransformVector(&out, &v, &t->orient);
    return out;
}

// The common angular step of every state: drag, rotation thrust and bound
// of the angular velocity (with PHYSICS_ANGULAR), then the frame's turn.
// Walking turns about the vertical only. The turn made, in `rotation`.
bool angularStep(tThing* t, float secs, bool walking, tMatrix34* rotation) {
    // `rotation` is written only when the result is true, so callers test the result before they
    // use it.
    tPhysicsInfo& p = phys(t);
    tVector3& w = p.angularVelocity;
    if (p.flags & PHYSICS_ANGULAR) {
        // The extra 0.2 slows a spin even when the thing's own drag is 0.
        if (moving(w))
            veskPhysics_ApplyDrag(&w, (walking ? p.surfaceDrag : p.airDrag) + 0.2f, 0.0f, secs);
        if (walking)
            w.y += p.rotThrust.y * secs;
        else
            w = add(w, scale(p.rotThrust, secs));
        // The bound holds for each axis by itself, not for the length of the vector; a maximum of
        // 0 stops the spin of a thing with PHYSICS_ANGULAR.
        const float m = p.maxRotVelocity;
        w = {clamp(w.x, -m, m), clamp(w.y, -m, m), clamp(w.z, -m, m)};
        zeroSmall(&w);
    }
    if (walking && w.y == 0.0f) return false;
    tVector3 turn = scale(w, secs);
    if (!moving(turn)) return false;
    gfxMatrix_BuildAngles(rotation, &turn);
    // Repeated small turns let rounding errors build up in the orientation, which is why it is
    // normalized from time to time below.
    veskCollision_TurnThing(t, rotation);
    // Staggered over the things: one frame in eight each.
    if ((t->index + veskMain_frameCount) % 8 == 0) gfxMatrix_Normalize(&t->orient);
    return true;
}

// A homing projectile levels itself and turns towards its target instead;
// the vertical speed it is to keep this frame in `vz`.
bool homingStep(tThing* t, float secs, float* vz) {
    // On false `vz` is left alone and the caller makes the ordinary angular step.
    if (t->type != THING_WEAPON) return false;
    tWeaponInfo& wi = t->typeInfo.weapon;
    tThing* target = wi.target;
    // The signature shows whether the thing at that address is still the one aimed at, since its
    // place may have been given to another.
    if (!target || wi.turnRate == 0.0f || target->signature != wi.targetSignature ||
        target->type == THING_FREE)
        return false;
    tVector3 d = sub(target->pos, t->pos);
    gfxVector_Normalize3InPlace(&d);
    tMatrix34 look;
    gfxMatrix_BuildLookAlong(&look, &d);
    tVector3 want, now;
    gfxMatrix_ExtractAngles(&look, &want);
    gfxMatrix_ExtractAngles(&t->orient, &now);
    float yaw = want.y - now.y;
    // Takes the short way round: from -170 to 170 degrees the difference is 340, which becomes
    // -20.
    if (yaw > 180.0f) yaw -= 360.0f;
    if (yaw < -180.0f) yaw += 360.0f;
    // The turn rate is in degrees a second: at 90 and a frame of 0.05 s the -20 above is cut to
    // -4.5.
    const float most = wi.turnRate * secs;
    yaw = clamp(yaw, -most, most);
    // Pitch and roll are undone in one go; only the yaw is held to the turn rate.
    tVector3 turn = {-now.x, yaw, -now.z};
    if (moving(turn)) {
        tMatrix34 r;
        gfxMatrix_BuildAngles(&r, &turn);
        veskCollision_TurnThing(t, &r);
    }
    // Within 0.03 of the target's height the projectile flies level, which keeps it from bobbing
    // up and down around that height.
    const float dz = target->pos.z - t->pos.z;
    *vz = dz < -0.03f ? -1.0f : dz > 0.03f ? 1.0f : 0.0f;
    return true;
}

// Gravity of one step of `secs`, into the change and the frame gravity.
void addGravity(tThing* t, float secs, tVector3* change) {
    tPhysicsInfo& p = phys(t);
    if (p.mass == 0.0f || !(p.flags & PHYSICS_GRAVITY) || (t->sector->flags & SECTOR_NO_GRAVITY))
        return;
    float g = worldGravity() * secs;
    if (p.flags & PHYSICS_HALF_GRAVITY) g *= 0.5f;
    change->z -= g;
    // Set and not summed, so after several fixed steps of a player it holds the gravity of a
    // single step.
    p.frameGravity.z = -g;
}

// What the water-surface probe found.
void waterSurfaceProbe(tThing* t) {
    tPhysicsInfo& p = phys(t);
    const tVector3 up = {0.0f, 0.0f, 1.0f};
    bool found = false;
    if (veskCollision_SearchStart(t->sector, t, &t->pos, &up, 0.05f, 0.0f, SEARCH_NO_THINGS) >=
        0.0f) {
        while (tCollisionHit* h = veskCollision_SearchNext()) {
            if (!(h->kind & HIT_ADJOIN)) continue;
            const tSector* behind = h->surface->adjoin->sector;
            // An opening into another underwater sector is no surface, so the search goes on past
            // it.
            if (behind && (behind->flags & SECTOR_UNDERWATER)) continue;
            p.flags |= PHYSICS_AT_WATER_SURFACE;
            // SwimStep uses this distance to bring the thing up to the surface.
            p.waterDistance = h->distance;
            found = true;
            break;
        }
    }
    veskCollision_SearchEnd();
    // Clears the flag left from an earlier probe once the thing has gone deeper.
    if (!found) p.flags &= ~(uint32_t)PHYSICS_AT_WATER_SURFACE;
}

// With `kNone` FindFloor may probe again and then detach the thing; `kKeep` leaves the attachment
// as it is and ends the probing; `kAttached` means a floor was taken.
enum Probe { kNone, kKeep, kAttached };

// One floor probe: the nearest floor found is attached.
Probe probeFloor(tThing* t, const tVector3& dir, float distance, float radius, uint32_t flags,
                 bool ownAxis, int silent) {
    if (veskCollision_SearchStart(t->sector, t, &t->pos, &dir, distance, radius, flags) < 0.0f) {
        // Refused as blocked: the floor stays as it was.
        veskCollision_SearchEnd();
        return kKeep;
    }
    Probe result = kNone;
    while (tCollisionHit* h = veskCollision_SearchNext()) {
        if (h->kind & HIT_SURFACE) {
            veskThing_AttachToSurface(t, h->surface, silent);
            result = kAttached;
            break;
        }
        if (!(h->kind & HIT_THING) || h->thing == t) continue;
        // A thing met by its sphere holds the probe up but is no floor.
        if (!h->face || !h->mesh) {
            result = kKeep;
            break;
        }
        // A face of its model met along the thing's own axis, or turned up
        // at least 0.6, is stood on; a steeper one lets the probe go on.
        tVector3 n;
        // The face's normal is in the model's frame and is turned into the world before its slope
        // is judged; a z of 0.6 is a slope of about 53 degrees.
        gfxMatrix_TransformVector(&n, &h->face->normal, &h->thing->orient);
        if (!ownAxis && n.z < 0.6f) continue;
        veskThing_AttachToFace(t, h->thing, const_cast<tFace*>(h->face), h->mesh->vertices, silent);
        result = kAttached;
        break;
    }
    veskCollision_SearchEnd();
    return result;
}

bool readFinite(const char* text, float* out) {
    return veskWorld_Scan(text, "%f", out) == 1;
}

bool readVector(const char* text, tVector3* out) {
    // Read into a local first, so a vector with a part missing leaves the field unchanged.
    tVector3 v;
    if (veskWorld_Scan(text, "(%f/%f/%f)", &v.x, &v.y, &v.z) != 3) return false;
    *out = v;
    return true;
}

} // namespace

void veskPhysics_ThingStep(tThing* thing, float secs) {
    // The steps below read the sector's flags without a test of their own.
    if (!thing->sector) return;
    tPhysicsInfo& p = phys(thing);
    p.frameDisplacement = tVector3{};
    p.frameGravity = tVector3{};
    if ((thing->type == THING_ACTOR || thing->type == THING_PLAYER) &&
        (thing->typeInfo.actor.typeFlags & kActorHeld))
        p.thrust = tVector3{};
    // The order matters: an attached thing walks even under water, and a player under water swims
    // and does not take the fixed steps.
    if (thing->attachFlags & (ATTACH_SURFACE | ATTACH_FACE))
        veskPhysics_WalkStep(thing, secs);
    else if (thing->sector->flags & SECTOR_UNDERWATER)
        veskPhysics_SwimStep(thing, secs);
    else if (thing->type == THING_PLAYER)
        veskPhysics_PlayerStep(thing, secs);
    else
        veskPhysics_FlyStep(thing, secs);
}

void veskPhysics_FlyStep(tThing* thing, float secs) {
    tPhysicsInfo& p = phys(thing);
    float homingVz = 0.0f;
    const bool homing = homingStep(thing, secs, &homingVz);
    if (!homing) {
        tMatrix34 r;
        if (angularStep(thing, secs, false, &r) && (p.flags & PHYSICS_TURN_VELOCITY))
            gfxMatrix_TransformVectorInPlace(&p.velocity, &r);
    }
    // Drag comes before thrust and gravity, so what this frame adds is not damped until the next.
    if (p.airDrag != 0.0f) veskPhysics_ApplyDrag(&p.velocity, p.airDrag, 0.0f, secs);
    tVector3 change{};
    if (p.flags & PHYSICS_THRUST) {
        // The reduced thrust is stored back, so a thrust that is not set again before the next
        // step is cut once more.
        if (!(p.flags & PHYSICS_TURN_VELOCITY)) p.thrust = scale(p.thrust, 0.3f);
        change = add(change, toWorld(thing, scale(p.thrust, secs)));
    }
    if (hasCurrent(thing)) change = add(change, scale(thing->sector->thrust, secs));
    addGravity(thing, secs, &change);
    p.velocity = add(p.velocity, change);
    // Replaces whatever gravity, thrust and current made of the vertical speed; a homing
    // projectile neither falls nor drifts in height.
    if (homing) p.velocity.z = homingVz;
    zeroSmall(&p.velocity);
    p.frameDisplacement = scale(p.velocity, secs);
}

void veskPhysics_PlayerStep(tThing* thing, float secs) {
    tPhysicsInfo& p = phys(thing);
    tMatrix34 r;
    if (angularStep(thing, secs, false, &r) && (p.flags & PHYSICS_TURN_VELOCITY))
        gfxMatrix_TransformVectorInPlace(&p.velocity, &r);
    // Done once, ahead of the loop: inside it, two steps would leave 0.09 of the thrust where 0.3
    // is meant.
    if (!(p.flags & PHYSICS_TURN_VELOCITY)) p.thrust = scale(p.thrust, 0.3f);
    // Whole steps of 0.02 s, counted in single precision: the remainder
    // carries over to the next frame.
    const float t = p.stepRemainder + secs;
    // A remainder of 0.005 and a frame of 0.05 s make 2.75 steps: two are run and 0.015 s is kept.
    // A frame too short for a step leaves the displacement at the zero ThingStep set.
    const float steps = t * kPlayerStepsPerSec;
    const int n = stdMath_TruncToInt(steps);
    p.stepRemainder = t - (float)n * kPlayerStep;
    for (int i = 0; i < n; ++i) {
        if (p.airDrag != 0.0f) veskPhysics_ApplyDrag(&p.velocity, p.airDrag, 0.0f, kPlayerStep);
        tVector3 change{};
        if (p.flags & PHYSICS_THRUST) change = toWorld(thing, scale(p.thrust, kPlayerStep));
        if (hasCurrent(thing)) change = add(change, scale(thing->sector->thrust, kPlayerStep));
        addGravity(thing, kPlayerStep, &change);
        p.velocity = add(p.velocity, change);
        // Sums the movement of the steps, each with its own velocity, and so depends on ThingStep
        // having cleared it.
        p.frameDisplacement = add(p.frameDisplacement, scale(p.velocity, kPlayerStep));
    }
}

void veskPhysics_SwimStep(tThing* thing, float secs) {
    tPhysicsInfo& p = phys(thing);
    tMatrix34 r;
    // The rotation is not used: under water a turn changes where the thing faces but not where it
    // drifts.
    angularStep(thing, secs, false, &r);
    if (p.airDrag != 0.0f) veskPhysics_ApplyDrag(&p.velocity, p.airDrag * 4.0f, 0.0f, secs);
    tVector3 change{};
    if (p.flags & PHYSICS_THRUST) {
        p.thrust = scale(p.thrust, 0.6f);
        change = toWorld(thing, scale(p.thrust, secs));
    }
    if (hasCurrent(thing)) change = add(change, scale(thing->sector->thrust, secs));
    // At the surface gravity is off so that the thing floats; a dead one still sinks.
    if ((p.flags & PHYSICS_GRAVITY) &&
        (!(p.flags & PHYSICS_AT_WATER_SURFACE) || (thing->flags & THINGF_DEAD))) {
        // Buoyancy multiplies gravity: 1 sinks at the full rate, 0 hovers and a negative value
        // rises.
        float g = worldGravity() * secs * p.buoyancy;
        change.z -= g;
        p.frameGravity.z -= g;
    }
    p.velocity = add(p.velocity, change);
    zeroSmall(&p.velocity);
    p.frameDisplacement = scale(p.velocity, secs);
    // At the surface it rises to 0.01 below it at 0.2 a second and stays.
    if ((p.flags & PHYSICS_AT_WATER_SURFACE) && p.thrust.z >= 0.0f) {
        const float u = 0.2f * secs;
        // At a frame of 0.05 s the rise is at most 0.01: a distance of 0.04 leaves 0.03 to go and
        // rises 0.01, while 0.015 leaves 0.005 and rises just that.
        const float d = p.waterDistance - 0.01f;
        float& z = p.frameDisplacement.z;
        // A slow upward drift is dropped first, otherwise it would add to the rise. Only the
        // displacement is changed, not the velocity.
        if (z > 0.0f && z < u) z = 0.0f;
        if (d > 0.0f) z += d < u ? d : u;
    }
}

void veskPhysics_WalkStep(tThing* thing, float secs) {
    tPhysicsInfo& p = phys(thing);
    p.flags &= ~(uint32_t)PHYSICS_WALK_STEP;
    // The floor's normal and the thing's distance from its plane.
    tVector3 n, point;
    // 1 is full hold on the floor. The value scales how far a turn steers the velocity, then drag,
    // thrust and the slide down slopes.
    float grip = 1.0f;
    if (thing->attachFlags & ATTACH_SURFACE) {
        const tSurface* s = thing->attachedTo.surface;
        n = s->face.normal;
        point = thing->attachPoint;
        if (s->flags & SURFACE_ICY)
            grip = 0.1f;
        else if (s->flags & SURFACE_SLICK)
            grip = 0.3f;
    } else {
        const tThing* c = thing->attachedTo.thing;
        // The normal and point are kept in the carrier's frame and turned into the world anew each
        // time, so they follow a carrier that moves or turns.
        gfxMatrix_TransformVector(&n, &thing->attachFace->normal, &c->orient);
        gfxMatrix_TransformVector(&point, &thing->attachPoint, &c->orient);
        point = add(point, c->pos);
    }
    // Positive when the thing is on the side the normal points to.
    float e = dot(sub(thing->pos, point), n);
    float c = 1.0f;
    if (p.flags & PHYSICS_UPRIGHT) {
        // The normal's z is the cosine of the slope: at 0.8, a distance of 0.08 square to the
        // floor is 0.1 measured straight down.
        c = n.z;
        if (c < 1.0f) e = e / c; // measured vertically
    }
    // Once the flag is set the orientation is left alone; OrientToNormal sets it when the thing
    // stands right. An orient speed of 0 aligns it at once.
    if (!(p.flags & PHYSICS_ALIGNED)) {
        if (p.flags & PHYSICS_ALIGN_TO_FLOOR) {
            veskPhysics_OrientToNormal(thing, &n, p.orientSpeed * secs);
        } else if (p.flags & PHYSICS_UPRIGHT) {
            const tVector3 up = {0.0f, 0.0f, 1.0f};
            veskPhysics_OrientToNormal(thing, &up, p.orientSpeed * secs);
        } else {
            p.flags |= PHYSICS_ALIGNED;
        }
    }
    tMatrix34 r;
    if (angularStep(thing, secs, true, &r)) {
        // The velocity follows the turn only as far as the grip allows: at 0.1 it is one part the
        // turned velocity and nine parts the old, so the thing slides on.
        tVector3 turned;
        gfxMatrix_TransformVector(&turned, &p.velocity, &r);
        p.velocity = add(scale(turned, grip), scale(p.velocity, 1.0f - grip));
    }
    // Raised only after the turn: an icy floor steers with 0.1 but has drag and thrust at 0.25.
    grip = clamp(grip, 0.25f, 1.0f);
    // An impulse skips drag for one step, so that the push is not damped at once. Static drag,
    // which stops slow things dead, is used only when neither thrust nor a current sector acts and
    // the grip is above 0.8; otherwise it could cancel a movement just starting.
    if (moving(p.velocity) && p.surfaceDrag != 0.0f) {
        if (p.flags & PHYSICS_IMPULSE)
            p.flags &= ~(uint32_t)PHYSICS_IMPULSE;
        else if (moving(p.thrust) || (thing->sector->flags & SECTOR_HAS_THRUST) || grip <= 0.8f)
            veskPhysics_ApplyDrag(&p.velocity, p.surfaceDrag * grip, 0.0f, secs);
        else
            veskPhysics_ApplyDrag(&p.velocity, p.surfaceDrag * grip, p.staticDrag * grip, secs);
    }
    tVector3 change{};
    if ((p.flags & PHYSICS_THRUST) && moving(p.thrust)) {
        const float k = (p.flags & PHYSICS_CROUCHING) ? 0.8f * secs : grip * secs;
        change = scale(p.thrust, k);
        float len = gfxVector_Len3(&change);
        // Limits the speed gained in one frame, not the speed reached; it is drag that holds the
        // speed down.
        if (len > p.maxVelocity) change = scale(change, p.maxVelocity / len);
        zeroSmall(&change);
        change = toWorld(thing, change);
    }
    if (hasCurrent(thing)) {
        // A current stronger than gravity lifts it: the rest of the frame
        // is flight.
        if (worldGravity() * p.mass < thing->sector->thrust.z) {
            veskThing_Detach(thing);
            // What was gathered in `change` is dropped, since FlyStep adds thrust, current and
            // gravity itself.
            p.frameGravity = tVector3{};
            veskPhysics_FlyStep(thing, secs);
            return;
        }
        change = add(change, scale(thing->sector->thrust, secs));
    }
    p.velocity = add(p.velocity, change);
    // Players slide down slopes they have little grip on.
    if (thing->type == THING_PLAYER && (p.flags & PHYSICS_GRAVITY) && c < 1.0f &&
        (grip < 0.8f || moving(p.velocity))) {
        // Less grip gives a stronger slide: a slick floor at 0.3 gives 0.7, an icy one at 0.25
        // gives 0.75, and full grip still gives 0.2.
        const float s = clamp(1.0f - grip, 0.2f, 0.8f);
        p.velocity.z -= worldGravity() * secs * s;
    }
    // Takes out the part of the velocity square to the floor, after everything else was added, so
    // the thing stays on the plane. With a normal of (0, 0.6, 0.8), a fall of (0, 0, -1) becomes
    // (0, 0.48, -0.36), a slide downhill.
    const float into = dot(p.velocity, n);
    if (std::fabs(into) > kZero) p.velocity = sub(p.velocity, scale(n, into));
    zeroSmall(&p.velocity);
    p.frameDisplacement = scale(p.velocity, secs);
    // Snap towards the height it keeps above the floor, at most half a unit
    // a second.
    float err = (p.flags & PHYSICS_CROUCHING) ? c * e - (thing->moveSize + 0.01f)
                                              : e - veskPhysics_GetProbeHeight(thing);
    // Positive when the thing is too high. At a wanted height of 0.1 and a distance of 0.16 the
    // error is 0.06, of which a frame of 0.05 s corrects 0.025.
    err = zeroed(err);
    if (err == 0.0f) return;
    const float most = 0.5f * secs;
    err = clamp(err, -most, most);
    // An upright thing is corrected straight down, the way its distance was measured. The velocity
    // is untouched, so the correction does not build up.
    if (p.flags & PHYSICS_UPRIGHT)
        p.frameDisplacement.z -= err;
    else
        p.frameDisplacement = sub(p.frameDisplacement, scale(n, err));
}

void veskPhysics_ApplyDrag(tVector3* velocity, float drag, float staticDrag, float secs) {
    // Static drag is a speed: anything slower is stopped outright.
    if (staticDrag != 0.0f && gfxVector_Len3(velocity) < staticDrag) {
        *velocity = tVector3{};
        return;
    }
    if (drag == 0.0f) return;
    // A drag of 2 over 0.05 s takes a tenth of the velocity. The bound of 1 keeps a strong drag or
    // a long frame from reversing the movement.
    float k = drag * secs;
    if (k > 1.0f) k = 1.0f;
    *velocity = sub(*velocity, scale(*velocity, k));
    zeroSmall(velocity);
}

void veskPhysics_ApplyImpulse(tThing* thing, const tVector3* impulse) {
    if (thing->moveType != MOVE_PHYSICS) return;
    tPhysicsInfo& p = phys(thing);
    // Guards the divisions below; things without mass are not pushed.
    if (!(p.mass > 0.0f)) return;
    // A push that adds more than 0.5 upwards frees the thing from its floor, where WalkStep would
    // take the upward part away again. An impulse of 3 on a mass of 4 gives 0.75 and detaches.
    if (impulse->z / p.mass > 0.5f) veskThing_Detach(thing);
    p.velocity = add(p.velocity, scale(*impulse, 1.0f / p.mass));
    p.flags |= PHYSICS_IMPULSE;
}

void veskPhysics_OrientToNormal(tThing* thing, const tVector3* normal, float rate) {
    tMatrix34& o = thing->orient;
    // The aligned flag belongs to the physics block, so it is kept only for things that move by
    // physics.
    uint32_t* flags = thing->moveType == MOVE_PHYSICS ? &phys(thing).flags : nullptr;
    // For unit vectors this is 0 when the two agree and 2 when they are opposed.
    const float d = 1.0f - dot(o.up, *normal);
    if (std::fabs(d) <= kZero) {
        if (flags) *flags |= PHYSICS_ALIGNED;
        return;
    }
    if (rate == 0.0f) {
        // Up is set exactly; right and forward are rebuilt from the old forward, so the thing
        // keeps its heading as nearly as the new up allows.
        o.up = *normal;
        gfxVector_Cross3(&o.right, &o.forward, &o.up);
        gfxVector_Normalize3InPlace(&o.right);
        gfxVector_Cross3(&o.forward, &o.up, &o.right);
        if (flags) *flags |= PHYSICS_ALIGNED;
        return;
    }
    // A part of the normal is mixed into up: a rate of 0.05 adds half of it. The aligned flag is
    // not set here but by a later call that finds the two close enough.
    o.up = add(o.up, scale(*normal, 10.0f * rate));
    gfxVector_Normalize3InPlace(&o.up);
    gfxVector_Cross3(&o.forward, &o.up, &o.right);
    gfxVector_Normalize3InPlace(&o.forward);
    gfxVector_Cross3(&o.right, &o.forward, &o.up);
}

float veskPhysics_GetProbeHeight(const tThing* thing) {
    float h = thing->moveInfo.physics.height;
    // Without a height of its own a thing shown as a model keeps its
    // model's radius above the floor.
    const tRenderThing& r = thing->render;
    if (h == 0.0f && r.type == RENDERTHING_MODEL && r.shown.model) h = r.shown.model->radius;
    // The height is kept above the move size, so that the thing's sphere does not touch the floor
    // it stands on.
    const float least = thing->moveSize + 0.005f;
    return h > least ? h : least;
}

void veskPhysics_FindFloor(tThing* thing, int silent) {
    if (!thing->sector || thing->moveType != MOVE_PHYSICS) return;
    tPhysicsInfo& p = phys(thing);
    // Under water a thing looks for a floor only at a buoyancy of exactly 1; otherwise its
    // attachment is left as it is.
    if ((thing->sector->flags & SECTOR_UNDERWATER) && p.buoyancy != 1.0f) {
        if (thing->type == THING_PLAYER) waterSurfaceProbe(thing);
        return;
    }
    tVector3 dir = {0.0f, 0.0f, -1.0f};
    uint32_t flags = SEARCH_NO_CROSSINGS | SEARCH_NEAR_THINGS | SEARCH_COG_THINGS;
    const bool ownAxis = p.flags & PHYSICS_PROBE_DOWN_AXIS;
    if (ownAxis)
        dir = scale(thing->orient.up, -1.0f);
    else
        flags |= SEARCH_FLOORS;
    // A free thing lands only on a floor within touching distance. An attached or silently placed
    // one reaches further, so small drops do not detach it: at a height of 0.2 the reach is 0.22,
    // or 0.4 with a probe flag.
    float distance;
    if (!silent && !thing->attachFlags)
        distance = thing->moveSize + 0.005f;
    else
        distance = veskPhysics_GetProbeHeight(thing) *
                   ((p.flags & (PHYSICS_PROBE_FLOOR | PHYSICS_PROBE_DOWN_AXIS)) ? 2.0f : 1.1f);
    Probe found = probeFloor(thing, dir, distance, 0.0f, flags, ownAxis, silent);
    // The thin probe misses a floor when the centre hangs over an edge, so actors and players try
    // again with their full size.
    if (found == kNone && (thing->type == THING_ACTOR || thing->type == THING_PLAYER) &&
        thing->moveSize != 0.0f)
        found = probeFloor(thing, dir, distance, thing->moveSize, flags, ownAxis, silent);
    // A blocked probe, or one held up by a thing's sphere, is not `kNone` and so does not detach.
    if (found == kNone && thing->attachFlags) veskThing_Detach(thing);
}

void veskPhysics_FindWaterSurface(tThing* thing) {
    // Unlike FindFloor, this probes for things of other types than players too, and whatever the
    // sector or buoyancy.
    if (thing->sector && thing->moveType == MOVE_PHYSICS) waterSurfaceProbe(thing);
}

void veskPhysics_ResetState(tThing* thing) {
    if (thing->moveType != MOVE_PHYSICS) return;
    tPhysicsInfo& p = phys(thing);
    // Only movement is cleared; the flags, the attachment and a player's step remainder stay.
    p.velocity = p.angularVelocity = p.thrust = p.rotThrust = tVector3{};
    p.frameDisplacement = p.moveDisplacement = tVector3{};
}

void veskPhysics_BlendPosition(tThing* thing, const tVector3* pos, tSector* sector) {
    tPhysicsInfo& p = phys(thing);
    // Aims at where the given position will be a quarter of a second on. From x 0, with a position
    // of 0.1 and a velocity of 0.4, the aim is 0.2 and the new velocity 0.8, which gets there in
    // that time.
    const tVector3 d = sub(add(*pos, scale(p.velocity, 0.25f)), thing->pos);
    const float len = gfxVector_Len3(&d);
    if (len > 0.0f && len < 0.5f) {
        p.velocity = scale(d, 4.0f);
        return;
    }
    // Half a unit or more is too far to blend, so the thing is put there directly and its sector
    // set with it.
    thing->pos = *pos;
    veskThing_MoveToSector(thing, sector, 0);
}

int veskPhysics_ParseParams(tConffileArg* arg, tThing* thing, int wordId) {
    tPhysicsInfo& p = phys(thing);
    const char* value = arg->value;
    float f = 0.0f;
    float* field = nullptr;
    switch (wordId) {
    case PHYSICSWORD_SURFDRAG:
        field = &p.surfaceDrag;
        break;
    case PHYSICSWORD_AIRDRAG:
        field = &p.airDrag;
        break;
    case PHYSICSWORD_STATICDRAG:
        field = &p.staticDrag;
        break;
    case PHYSICSWORD_MASS:
        field = &p.mass;
        break;
    case PHYSICSWORD_HEIGHT:
        field = &p.height;
        break;
    case PHYSICSWORD_MAXROTVEL:
        field = &p.maxRotVelocity;
        break;
    case PHYSICSWORD_MAXVEL:
        field = &p.maxVelocity;
        break;
    case PHYSICSWORD_ORIENTSPEED:
        field = &p.orientSpeed;
        break;
    case PHYSICSWORD_BUOYANCY:
        // Read apart from the other numbers because it may be negative; the shared check at the
        // end refuses values below 0.
        if (!readFinite(value, &f)) return 0;
        p.buoyancy = f;
        return 1;
    case PHYSICSWORD_PHYSFLAGS: {
        unsigned flags = 0;
        if (sscanf(value, "%x", &flags) != 1) return 0;
        p.flags = flags;
        return 1;
    }
    case PHYSICSWORD_VEL:
        return readVector(value, &p.velocity);
    case PHYSICSWORD_ANGVEL:
        return readVector(value, &p.angularVelocity);
    default:
        return 0;
    }
    if (!readFinite(value, &f) || f < 0.0f) return 0;
    const bool physicsOnly = wordId == PHYSICSWORD_MAXROTVEL || wordId == PHYSICSWORD_MAXVEL ||
                             wordId == PHYSICSWORD_ORIENTSPEED;
    // These words are taken only once the thing moves by physics, so its move type has to be set
    // before them.
    if (physicsOnly && thing->moveType != MOVE_PHYSICS) return 0;
    *field = f;
    return 1;
}
