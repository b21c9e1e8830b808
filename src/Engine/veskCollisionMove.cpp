// Moving with collision: the move, the standard responses, and turning a
// thing together with the things attached to it.
#include <cmath>

#include "Engine/veskCollision.h"
#include "Engine/veskIntersect.h"
#include "Engine/veskMain.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"

namespace {

// A leftover displacement shorter than this also ends a move in veskCollision_MoveThing.
constexpr float kZero = 0.00001f;
// More blocking responses than this in one move end it.
constexpr int kMaxResponses = 3;
// Damage a unit of push that the pushed thing could not give way.
constexpr float kCrushPerUnit = 100.0f;
// Goes with damage done to another thing: crushing by a mover and hits through
// veskCollision_DebrisHit.
constexpr uint32_t kDamageImpact = 0x1;
// Goes with damage a thing does to itself by meeting a plane too fast.
constexpr uint32_t kDamageLanding = 0x40;
// Touching the same surface raises "touched" at most this often.
constexpr uint32_t kTouchRepeatMs = 500;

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
// Snaps rounding noise to 0, so the sign tests on its result treat a grazing contact (say
// 0.000004) as no approach at all.
float zeroed(float x) {
    return std::fabs(x) <= kZero ? 0.0f : x;
}
bool finite(const tVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool isPhysics(const tThing* t) {
    return t->moveType == MOVE_PHYSICS;
}
// A physics thing of mass 0 counts as immovable here, which also keeps the division by m1 + m2 in
// veskCollision_ThingResponse away from zero.
bool hasMass(const tThing* t) {
    return isPhysics(t) && t->moveInfo.physics.mass != 0.0f;
}

// The first contact of the current move, shared by the impulse routines and
// cleared by every move, nested ones included.
bool g_contact;
// Meaningful only while g_contact is set; veskCollision_SurfaceImpulse writes the two together.
tVector3 g_contactNormal;

// The move displacement of moves of things without a move block of their
// own, innermost last.
struct tRunningMove {
    tThing* thing;
    tVector3 displacement;
};
constexpr int kMaxRunning = 64;
tRunningMove g_running[kMaxRunning];
int g_numRunning;
tVector3 g_spareDisplacement;

// Physics and path things keep the displacement in their own move block and take no entry. With
// the table full nothing is pushed, and `pushed` keeps the destructor from popping an entry of an
// outer move.
struct RunningScope {
    explicit RunningScope(tThing* t) {
        if (t->moveType == MOVE_PHYSICS || t->moveType == MOVE_PATH) return;
        if (g_numRunning < kMaxRunning) {
            g_running[g_numRunning++] = {t, tVector3{}};
            pushed = true;
        }
    }
    ~RunningScope() {
        if (pushed) --g_numRunning;
    }
    bool pushed = false;
};

const tScriptServices& script() {
    return veskServices_cur.script;
}

// An impact sound: metal or hard, as loud as the impact up to 1.
void impactSound(tThing* t, bool metal, float speed) {
    if (speed > 0.15f)
        veskCollision_PlaySound(t, metal ? SOUNDMODE_HITMETAL : SOUNDMODE_HITHARD,
                                speed < 1.0f ? speed : 1.0f);
}

// The face normal is in the carrier's frame; its orientation turns it into the world, where move
// directions are.
tVector3 turnedNormal(const tThing* carrier, const tFace* face) {
    tVector3 n;
    gfxMatrix_TransformVector(&n, &face->normal, &carrier->orient);
    return n;
}

// The handler of one hit: non-zero when the move must stop there.
int respond(tThing* t, tCollisionHit* h, const tVector3& hitPos) {
    if (h->kind & HIT_THING) {
        // Looked up with the mover's type first. A swapped entry holds a handler written for the
        // opposite order, so the things are exchanged and it is told so by the last argument.
        const tCollisionHandler* e = veskCollision_GetHandler(t->type, h->thing->type);
        // A pair without a handler does not collide: 0 lets the sweep go on to the next hit.
        if (!e || !e->handler) return 0;
        return e->swapped ? e->handler(h->thing, t, h, 1) : e->handler(t, h->thing, h, 0);
    }
    if (h->kind & HIT_ADJOIN) {
        tSurface* s = h->surface;
        if ((s->flags & SURFACE_SCRIPT_LINKS) && !(t->flags & THINGF_REMOTE))
            veskServices_Tell(script().sendMessageToSurface, s, t, (int)COGMSG_CROSSED);
        // A script may have moved it meanwhile: then the move ends here.
        const bool moved = t->pos.x != hitPos.x || t->pos.y != hitPos.y || t->pos.z != hitPos.z;
        if (moved) return 1;
        // Entering the sector may itself move the thing, so the position is compared once more.
        // The exact comparison works because MoveThing stored this same hitPos in the thing just
        // before.
        veskThing_MoveToSector(t, s->adjoin->sector, 0);
        return t->pos.x != hitPos.x || t->pos.y != hitPos.y || t->pos.z != hitPos.z;
    }
    // A type's own routine replaces the standard response; it must call that itself if it wants
    // it.
    tSurfaceHitFunc own = veskCollision_GetSurfaceHandler(t->type);
    return own ? own(t, h->surface, h) : veskCollision_SurfaceResponse(t, h->surface, h);
}

// Pushes the things riding on it (not the rigidly carried): the distance
// the mover may go, shortened by a rider that could not give way.
float pushRiders(tThing* t, const tVector3& dir, float distance) {
    for (tThing* c = t->firstAttached; c;) {
        // Read before the move, which may detach the rider from this list.
        tThing* next = c->nextAttached;
        if (!(c->attachFlags & ATTACH_HELD)) {
            // The flag keeps the rider from colliding with its own carrier, and skips the floor
            // probe at the end of the rider's move.
            float covered = veskCollision_MoveThing(c, &dir, distance, SEARCH_SKIP_ATTACHED);
            if (covered < distance) {
                // A carrier moving away from the rider, or along the face it stands on, is not
                // held back by it. A floor with normal (0,0,1) going down gives a dot of -1:
                // leaving. Going up gives 1, so a stuck rider shortens the move.
                bool leaving = (c->attachFlags & ATTACH_FACE) && c->attachFace &&
                               zeroed(dot(turnedNormal(t, c->attachFace), dir)) <= 0.0f;
                if (!leaving) {
                    const float old = distance;
                    // Riders later in the list are pushed only this shorter distance. For a push
                    // of 0.5 with 0.4 covered, the crush damage is 0.1 * 100 = 10.
                    distance = covered;
                    if (!(t->flags & THINGF_NO_CRUSH))
                        veskThing_Damage(c, t, (old - covered) * kCrushPerUnit, kDamageImpact);
                }
            }
        }
        c = next;
    }
    return distance;
}

// The rigidly carried things, placed by the carrier.
void placeCarried(tThing* t) {
    for (tThing* c = t->firstAttached; c; c = c->nextAttached) {
        // Things that merely stand on it were already moved, with collision, by pushRiders.
        if (!(c->attachFlags & ATTACH_HELD)) continue;
        tVector3 off;
        gfxMatrix_TransformVector(&off, &c->attachOffset, &t->orient);
        c->pos = add(off, t->pos);
        // The carried thing takes over the carrier's sector without any search of its own.
        if (c->sector != t->sector && t->sector) veskThing_MoveToSector(c, t->sector, 0);
    }
}

} // namespace

tVector3* veskCollision_MoveDisplacement(tThing* thing) {
    if (thing->moveType == MOVE_PHYSICS) return &thing->moveInfo.physics.moveDisplacement;
    if (thing->moveType == MOVE_PATH) return &thing->moveInfo.path.moveDisplacement;
    // Searched from the innermost entry, so a nested move of the same thing finds its own
    // displacement and not the outer one's.
    for (int i = g_numRunning - 1; i >= 0; --i)
        if (g_running[i].thing == thing) return &g_running[i].displacement;
    // Cleared on each request, so a caller without a running move reads zero and what it writes is
    // not kept.
    g_spareDisplacement = tVector3{};
    return &g_spareDisplacement;
}

float veskCollision_MoveThing(tThing* thing, const tVector3* dirIn, float distance,
                              uint32_t flags) {
    // Written as a negated comparison so that a NaN distance is refused too.
    if (!(distance > 0.0f) || !std::isfinite(distance) || !finite(*dirIn)) return 0.0f;
    if (!thing->sector) return 0.0f;
    // Walls and things are ignored, but adjoins are still crossed, which keeps the thing's sector
    // up to date.
    if (thing->collideType == 0) flags |= SEARCH_NO_THINGS | SEARCH_ADJOINS_ONLY;
    // Path things pass through walls yet still meet other things.
    if (thing->moveType == MOVE_PATH) flags |= SEARCH_ADJOINS_ONLY;
    if (thing->type == THING_PLAYER) flags |= SEARCH_PLAYER;
    if (!(flags & SEARCH_NO_THINGS)) flags |= SEARCH_NEAR_THINGS;
    RunningScope running(thing);
    tVector3 dir = *dirIn;
    // Riders go first, since one that is stuck limits how far the carrier itself may go.
    distance = pushRiders(thing, dir, distance);
    // Must follow pushRiders: the riders' moves use the same global and would leave their contact
    // behind.
    g_contact = false;

    const bool physics = isPhysics(thing);
    tVector3* moveDisp = veskCollision_MoveDisplacement(thing);
    float total = 0.0f;
    int responses = 0;
    // Both outlive the loop, because the sector check after it returns the thing to the start of
    // the last pass.
    tVector3 passStart = thing->pos;
    tSector* passSector = thing->sector;
    while (distance != 0.0f) {
        // Each blocked pass counts one response, so the fourth blocked pass is the last.
        if (responses > kMaxResponses) break;
        passStart = thing->pos;
        passSector = thing->sector;
        float covered = distance;
        if (veskCollision_SearchStart(thing->sector, thing, &passStart, &dir, distance,
                                      thing->moveSize, flags) < 0.0f) {
            // Refused as blocked: nothing more of this move.
            veskCollision_SearchEnd();
            covered = 0.0f;
            distance = 0.0f;
            break;
        }
        bool blocked = false;
        while (tCollisionHit* h = veskCollision_SearchNext()) {
            const tVector3 hitPos =
                h->distance != 0.0f ? add(passStart, scale(dir, h->distance)) : thing->pos;
            thing->pos = hitPos;
            float share = 0.0f;
            // The rest of the move is handed to the response, which may rewrite it; what it leaves
            // becomes the next pass. A hit at 0.3 of a distance of 1 leaves 0.7 along dir.
            if (h->distance < distance) {
                *moveDisp = scale(dir, distance - h->distance);
                if (physics) {
                    tPhysicsInfo& p = thing->moveInfo.physics;
                    // A bouncing thing gives back the gravity of the share
                    // of the frame it did not travel.
                    if ((p.flags & PHYSICS_BOUNCE) && p.frameGravity.z != 0.0f) {
                        // A hit at 0.25 of a distance of 1 gives a share of 0.75, so three
                        // quarters of the frame's gravity are taken out of the velocity before the
                        // response reflects it.
                        share = 1.0f - h->distance / distance;
                        p.velocity = sub(p.velocity, scale(p.frameGravity, share));
                    }
                }
            } else {
                *moveDisp = tVector3{};
            }
            int result = respond(thing, h, hitPos);
            // Replaces the response's displacement by the velocity after the bounce over the
            // unused time: at speed 2, share 0.75 and a 0.02 s frame, 0.03 units.
            if (share != 0.0f)
                *moveDisp = scale(thing->moveInfo.physics.velocity, share * veskTime_frameSecs);
            if (result) {
                blocked = true;
                covered = h->distance;
                break;
            }
        }
        veskCollision_SearchEnd();
        if (!blocked) {
            thing->pos = add(passStart, scale(dir, distance));
            distance = 0.0f;
        } else {
            // The response decides where the thing goes next: the direction and length of the
            // displacement it left start a new pass from the present position. A length of 0 ends
            // the loop.
            tVector3 next = *moveDisp;
            float len = gfxVector_Normalize3InPlace(&next);
            if (len < kZero || !finite(next)) len = 0.0f;
            dir = next;
            distance = len;
            ++responses;
        }
        // Adds up the path over all passes, slides included, so it is not the straight distance
        // from start to end.
        total += covered;
        // A response had the thing removed: the sector check, the carried things and the floor
        // probe are skipped.
        if (thing->flags & THINGF_REMOVE) return total;
    }
    // Still blocked after the last permitted response, as when wedged between planes: the physics
    // state is reset.
    if (responses > kMaxResponses && physics) veskPhysics_ResetState(thing);
    total = zeroed(total);
    // A physics thing that ended outside its sector goes back to where the
    // last pass began; one with a lifetime that escaped is destroyed.
    if (physics && thing->collideType != 0 && thing->sector &&
        !veskIntersect_SphereInSector(&thing->pos, 0.0f, thing->sector)) {
        thing->pos = passStart;
        if (passSector) veskThing_MoveToSector(thing, passSector, 1);
        if (thing->lifetime) veskThing_Destroy(thing);
    }
    // Done once the position is final, after any return to the start of the pass.
    placeCarried(thing);
    if (physics && total != 0.0f && !(flags & SEARCH_SKIP_ATTACHED)) {
        const tPhysicsInfo& p = thing->moveInfo.physics;
        const uint32_t a = thing->attachFlags;
        const bool standing = a && !(a & ATTACH_HELD);
        // Only a thing near vertical rest looks for a floor: at -1.5 it probes, while at 3
        // (rising) or -5 (falling fast) it does not.
        const bool landing =
            !a && (p.flags & PHYSICS_PROBE_FLOOR) && p.velocity.z >= -2.0f && p.velocity.z <= 0.2f;
        if (standing || landing) veskPhysics_FindFloor(thing, 0);
    }
    return total;
}

// ---- Responses ----

int veskCollision_SurfaceImpulse(tThing* thing, const tVector3* n, float hitDistance,
                                 int noDamage) {
    if (!isPhysics(thing)) return 0;
    tPhysicsInfo& p = thing->moveInfo.physics;
    tVector3* moveDisp = &p.moveDisplacement;
    // How far the remaining displacement goes into the plane. If it runs along the plane or away
    // from it, the 0 returned lets the sweep continue past this hit.
    const float push = zeroed(-dot(*moveDisp, *n));
    if (push <= 0.0f) return 0;
    // A factor of 1 would leave the thing moving exactly along the plane; the slight excess lifts
    // it off. With 1.9, an approach at 2 becomes 2 - 3.8, leaving at 1.8.
    const float e = (p.flags & PHYSICS_BOUNCE) ? 1.9f : 1.0001f;
    if (hitDistance != 0.0f || !g_contact) {
        g_contact = true;
        g_contactNormal = *n;
        const float v = -dot(p.velocity, *n);
        if (v > 0.0f) {
            p.velocity = add(p.velocity, scale(*n, e * v));
            // Damage grows with the square of the excess: an approach at 3.5 gives 1 * 1 * 45 =
            // 45, while 2.6 gives 0.45, below the minimum of 1, and does nothing.
            if (!noDamage && v > 2.5f) {
                const float over = v - 2.5f;
                const float d = over * over * 45.0f;
                if (d > 1.0f) {
                    veskCollision_PlaySound(thing, SOUNDMODE_HITDAMAGED, 1.0f);
                    veskThing_Damage(thing, thing, d, kDamageLanding);
                }
            }
        }
        *moveDisp = add(*moveDisp, scale(*n, e * push));
        return 1;
    }
    // A second contact at the start of a pass: a crease between two planes,
    // along which the thing slides.
    float v = -dot(p.velocity, *n);
    *moveDisp = add(*moveDisp, scale(*n, push));
    if (v > 0.0f) p.velocity = add(p.velocity, scale(*n, v));
    // The part of the first normal that lies in the second plane. With normals (1,0,0) and (0,1,0)
    // it is (1,0,0): a displacement of (-1,-1,0.5) loses its y to the second plane and its x here,
    // leaving (0,0,0.5) along the crease.
    tVector3 m = sub(g_contactNormal, scale(*n, dot(g_contactNormal, *n)));
    gfxVector_Normalize3InPlace(&m);
    v = -dot(p.velocity, m);
    if (v > 0.0f) p.velocity = add(p.velocity, scale(m, v));
    const float pm = -dot(*moveDisp, m);
    if (pm > 0.0f) *moveDisp = add(*moveDisp, scale(m, pm));
    return 1;
}

int veskCollision_SurfaceResponse(tThing* thing, tSurface* surface, tCollisionHit* hit) {
    if (!isPhysics(thing)) return 0;
    // Taken before the impulse, which changes the velocity; the sound needs the speed of the
    // approach.
    const float v = -dot(thing->moveInfo.physics.velocity, hit->normal);
    if (!veskCollision_SurfaceImpulse(thing, &hit->normal, hit->distance,
                                      (surface->flags & SURFACE_NO_IMPACT_DAMAGE) != 0))
        return 0;
    const uint32_t stamp = veskTime_LastStamp();
    if ((surface->flags & SURFACE_SCRIPT_LINKS) && !(thing->flags & THINGF_REMOTE) &&
        stamp - surface->lastTouchMs >= kTouchRepeatMs) {
        // Stamped before the script is told, so a touch raised from within the script is already
        // held back.
        surface->lastTouchMs = stamp;
        veskServices_Tell(script().sendMessageToSurface, surface, thing, (int)COGMSG_TOUCHED);
    }
    impactSound(thing, surface->flags & SURFACE_METAL, v);
    return 1;
}

int veskCollision_ThingResponse(tThing* a, tThing* b, tCollisionHit* hit, int swapped) {
    tThing* mover = swapped ? b : a;
    tThing* other = swapped ? a : b;
    const tVector3 n = hit->normal;
    // Messages go out before any test of motion, so scripts hear of a contact even when the
    // response then returns 0.
    if (!(mover->flags & THINGF_REMOTE)) {
        if (mover->flags & THINGF_CLASS_COG)
            veskServices_Tell(script().sendMessageToThing, mover, other, (int)COGMSG_TOUCHED);
        if (other->flags & THINGF_CLASS_COG)
            veskServices_Tell(script().sendMessageToThing, other, mover, (int)COGMSG_TOUCHED);
    }
    if (hasMass(mover) && hasMass(other)) {
        tPhysicsInfo& pm = mover->moveInfo.physics;
        tPhysicsInfo& po = other->moveInfo.physics;
        // The normal points from the other thing to the mover, so a positive value means they
        // approach; if they part, the mover passes on.
        float rel = zeroed(dot(sub(po.velocity, pm.velocity), n));
        if (rel <= 0.0f) return 0;
        // Each thing that does not bounce halves the exchange, down to a quarter when neither
        // does. Masses of 10 closing at 2 then give 0.5 * 2 * 100 / 20 = 5 as the size of the
        // impulse.
        if (!(pm.flags & PHYSICS_BOUNCE)) rel *= 0.5f;
        if (!(po.flags & PHYSICS_BOUNCE)) rel *= 0.5f;
        const float m1 = pm.mass, m2 = po.mass;
        const tVector3 j = scale(n, rel * 2.0f * m1 * m2 / (m1 + m2));
        const tVector3 minusJ = scale(j, -1.0f);
        veskPhysics_ApplyImpulse(mover, &j);
        veskPhysics_ApplyImpulse(other, &minusJ);
        return veskCollision_SurfaceImpulse(mover, &n, hit->distance, 0);
    }
    // The other has no mass to give way, so the mover treats it like a wall.
    if (hasMass(mover)) {
        const float v = -dot(mover->moveInfo.physics.velocity, n);
        if (!veskCollision_SurfaceImpulse(mover, &n, hit->distance, 0)) return 0;
        impactSound(mover, other->flags & THINGF_LANDS_METAL, v);
        return 1;
    }
    if (hasMass(other)) {
        // A door or lift pushing: the other gives way along the contact.
        tVector3* moveDisp = veskCollision_MoveDisplacement(mover);
        const float d = zeroed(dot(*moveDisp, n));
        if (d >= 0.0f) return 0;
        const float push = -d * 1.0001f;
        const tVector3 away = scale(n, -1.0f);
        // A nested move, with its own search level; the other may itself be blocked or push things
        // further.
        const float covered = veskCollision_MoveThing(other, &away, push, 0);
        if (covered < push) {
            if (!(mover->flags & THINGF_NO_CRUSH))
                veskThing_Damage(other, mover, (push - covered) * kCrushPerUnit, kDamageImpact);
            *veskCollision_MoveDisplacement(mover) = tVector3{};
        }
        // If the other gave way fully, the mover's displacement is untouched and its next pass
        // carries on with the rest.
        return 1;
    }
    return 1;
}

int veskCollision_DebrisHit(tThing* a, tThing* b, tCollisionHit* hit, int swapped) {
    // Swapped means b is the one moving, and then no extra damage is dealt for the speed of a.
    if (swapped) return veskCollision_ThingResponse(a, b, hit, 1);
    // Read first, because the response takes this speed away. A mass of 5 at speed 2 deals 5 * 0.3
    // * 2 = 3.
    const float v = isPhysics(a) ? -dot(a->moveInfo.physics.velocity, hit->normal) : 0.0f;
    if (!veskCollision_ThingResponse(a, b, hit, 0)) return 0;
    if (v > 0.25f) veskThing_Damage(b, a, a->moveInfo.physics.mass * 0.3f * v, kDamageImpact);
    return 1;
}

void veskCollision_HardLanding(tThing* thing, float speed) {
    // The same curve as in veskCollision_SurfaceImpulse but without its test for speeds above 2.5,
    // which is left to the caller.
    const float over = speed - 2.5f;
    const float d = over * over * 45.0f;
    if (d <= 1.0f) return;
    veskCollision_PlaySound(thing, SOUNDMODE_HITDAMAGED, 1.0f);
    veskThing_Damage(thing, thing, d, kDamageLanding);
}

// ---- Turning ----

void veskCollision_TurnThing(tThing* thing, const tMatrix34* rotation) {
    // Needed to bring each offset back into the thing's frame as it was before the turn.
    const tMatrix34 old = thing->orient;
    gfxMatrix_PostMultiply(&thing->orient, rotation);
    thing->orient.pos = tVector3{};
    for (tThing* c = thing->firstAttached; c;) {
        tThing* next = c->nextAttached;
        // Its offset keeps its place in the thing's frame.
        const tVector3 before = sub(c->pos, thing->pos);
        tVector3 local, after;
        gfxMatrix_InvTransformVector(&local, &before, &old);
        gfxMatrix_TransformVector(&after, &local, &thing->orient);
        veskCollision_TurnThing(c, rotation);
        // Held things are turned but not moved here; placeCarried sets their position when the
        // carrier moves.
        if (!(c->attachFlags & ATTACH_HELD)) {
            tVector3 move = sub(after, before);
            float len = gfxVector_Normalize3InPlace(&move);
            // A real move, so walls can stop the rider on its arc. An offset of (1,0,0) under a
            // half turn about z asks for a move of 2 units along -x.
            if (len > 0.0f) veskCollision_MoveThing(c, &move, len, 0);
        }
        c = next;
    }
}

void veskCollision_RotateChildren(tThing* thing, const tMatrix34* orientIn) {
    tMatrix34 m = *orientIn;
    m.pos = tVector3{};
    if (!thing->firstAttached) {
        // Rounding drift is removed only every eighth frame, staggered by index to spread the
        // work: index 3 has its turn in frames 5, 13 and so on.
        if ((thing->index + veskMain_frameCount) % 8 == 0) gfxMatrix_Normalize(&m);
        thing->orient = m;
        return;
    }
    gfxMatrix_Normalize(&m);
    // Each rider keeps its place and orientation relative to the thing.
    tMatrix34 old = thing->orient;
    // The orientation carries no position of its own. Giving both matrices the same one makes
    // `change` a turn about the thing's position.
    old.pos = thing->pos;
    tMatrix34 inv;
    gfxMatrix_InvertOrtho(&inv, &old);
    tMatrix34 now = m;
    now.pos = thing->pos;
    tMatrix34 change;
    // Undoes the old placement, then applies the new one, so it can be applied directly to a
    // rider's world placement.
    gfxMatrix_Multiply(&change, &now, &inv);
    for (tThing* c = thing->firstAttached; c;) {
        tThing* next = c->nextAttached;
        tMatrix34 cw = c->orient;
        cw.pos = c->pos;
        tMatrix34 to;
        gfxMatrix_Multiply(&to, &change, &cw);
        tVector3 move = sub(to.pos, c->pos);
        float len = gfxVector_Normalize3InPlace(&move);
        if (len > 0.0f) veskCollision_MoveThing(c, &move, len, SEARCH_SKIP_ATTACHED);
        // Follows the move, so the rider's own riders turn about the place it really reached,
        // which a wall may have cut short.
        veskCollision_RotateChildren(c, &to);
        if (isPhysics(c)) c->moveInfo.physics.flags &= ~(uint32_t)PHYSICS_ALIGNED;
        c = next;
    }
    // Set last: while the riders move, the thing still shows its old orientation.
    thing->orient = m;
}
