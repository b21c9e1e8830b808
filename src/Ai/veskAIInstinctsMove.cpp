// The movement instincts: following and circling the move thing, roaming
// about home, looking about, opening doors on the way, jumping walls and
// gaps, walking home and dodging.
#include <cmath>

#include "Ai/veskAIHearing.h"
#include "Ai/veskAIInstincts.h"
#include "Ai/veskAIMove.h"
#include "Engine/veskCollision.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskPlayerAction.h"
#include "Engine/veskSector.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskThing.h"

namespace {

// Moves an AI block about by giving it move and look targets, which other code then carries out.
// Following and circling work from the block's second track, the move thing, and refresh it before
// trusting its direction or distance; roaming and returning work from the home position. Timed
// runs (event 0) choose new goals, while events such as a bump, an arrival or a hit correct the
// course. The state's work[0] remembers a lost move thing, the circling side or the time of the
// next jump.
constexpr uint32_t kPoorSight = 0x10000800; // actor type flags of a viewer that sees poorly
constexpr uint32_t kPhysicsFlies = 0x2000;
constexpr float kStillAhead = 0.03f; // a bump while still moving towards the move thing
constexpr float kJumpStill = 0.02f;
constexpr float kShortStep = 0.7f;
constexpr uint32_t kHoldMs = 1000;

// The parameters of the class line and the random fraction, short.
constexpr auto F = veskAIInstincts_F;
constexpr auto I = veskAIInstincts_I;
constexpr auto rnd = veskAIMove_Random;

constexpr auto byPhysics = veskAIInstincts_ByPhysics;

bool flies(const tThing* t) {
    return byPhysics(t) && (t->moveInfo.physics.flags & kPhysicsFlies);
}

tVector3 velocityOf(const tThing* t) {
    // Zero for things not moved by physics, so the tests of speed towards the move thing treat
    // them as standing still.
    return byPhysics(t) ? t->moveInfo.physics.velocity : tVector3{0.0f, 0.0f, 0.0f};
}

float sightOf(const tAIBlock* b) {
    return b->aiClass->sightDistance;
}

void walkAndLook(tAIBlock* b, const tVector3& p, float speed) {
    veskAIMove_SetLookTarget(b, &p);
    veskAIMove_SetMoveTarget(b, &p, speed);
}

// A step of the follower towards or away from the move thing in sight.
void keepDistance(tAIBlock* b, const tAIClassEntry* e) {
    // Keeps the distance between F0 and F2, only turning to look while inside that band. With 1, 2
    // and 3 for F0 to F2, a distance of 5 gives a step of 3 forward, ending at F1, and a distance
    // of 0.5 gives -2.5, backing off to F2.
    tThing* t = b->thing;
    tThing* mover = b->second.thing;
    veskAIMove_SetLookTarget(b, &mover->pos);
    const float d = b->second.distance;
    float m;
    if (d > F(e, 2))
        m = d - F(e, 1);
    else if (d < F(e, 0))
        m = F(e, 2) != 0.0f ? d - F(e, 2) : d - F(e, 0);
    else
        return;
    tVector3 p = veskAIInstincts_Ahead(t, b->second.dir, m);
    // A flyer or swimmer takes its height from the move thing, while a walker keeps its own and is
    // not sent up or down through the floor.
    if (flies(t))
        p.z = mover->pos.z + 0.02f;
    else if (t->flags & THINGF_IN_WATER)
        p.z = mover->pos.z;
    else
        p.z = t->pos.z;
    // With F3 set, a point that cannot be seen from the move thing is given up, which keeps the
    // follower from stepping behind a wall.
    if (F(e, 3) != 0.0f && veskAIMove_CheckPosVisible(mover, &mover->pos, &p, -1.0f, sightOf(b),
                                                      0.0f, nullptr, nullptr) != AI_TARGET_SEEN)
        return;
    veskAIMove_SetMoveTarget(b, &p, 1.5f);
}

} // namespace

// Follows the move thing while it is seen and otherwise goes once to where it was last seen.
// work[0] is 1 while it is lost; this stops the walk from being ordered again every second and
// lets an arrival start the search steps.
int veskAIInstinct_Follow(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                          tAIEventArg) {
    tThing* t = b->thing;
    const uint32_t now = veskAI_Now();
    switch (event) {
    case 0: {
        if (!b->second.thing) return 0;
        veskAIInstincts_RunAfter(s, now, 1000.0f);
        veskAIMove_TrackSecond(b);
        const int sight = b->second.sight;
        if (sight == AI_TARGET_TOOFAR || sight == AI_TARGET_BLOCKED) {
            // The decoy is dropped once it cannot be seen.
            if (veskAI_pDistractor && veskAI_pDistractor == b->target.thing) {
                veskAIInstincts_SetTarget(b, veskAI_LocalPlayer());
                return 0;
            }
            if ((t->typeInfo.actor.typeFlags & kPoorSight) || s->work[0] != 0.0f) return 0;
            s->work[0] = 1.0f;
            walkAndLook(b, b->second.lastSeenPos, 2.0f);
            return 0;
        }
        s->work[0] = 0.0f;
        keepDistance(b, e);
        return 0;
    }
    case AI_EVENT_HITSURFACE:
    case AI_EVENT_BLOCKED: {
        const uint32_t both = AI_MODE_MOVING | AI_MODE_ALERTED;
        // Only an alerted actor under way steers round an obstacle. A surface hit is ignored while
        // the actor still makes headway towards the move thing, as when it slides along a wall.
        if ((b->mode & both) != both) return 0;
        const tVector3 v = velocityOf(t);
        if (event == AI_EVENT_HITSURFACE && gfxVector_Dot3(&v, &b->second.dir) > kStillAhead)
            return 0;
        const tVector3 turned = veskAIInstincts_Turned(b->moveDir, rnd() > 0.5f ? 45.0f : -45.0f);
        const tVector3 p = veskAIInstincts_Ahead(t, turned, b->moveDistance);
        veskAIMove_SetMoveTarget(b, &p, b->moveSpeed);
        // Puts off the timed step for a second, as it would otherwise replace the detour before it
        // had any effect.
        veskAIInstincts_RunAfter(s, now, 1000.0f);
        return 1;
    }
    case AI_EVENT_ARRIVED: {
        // Searches in short steps once the last-seen spot is reached, half the time from its own
        // facing and half from the refreshed direction of the move thing, turned up to 45 degrees
        // either way.
        if (!(b->mode & AI_MODE_ALERTED) || s->work[0] == 0.0f) return 0;
        const float yaw = (rnd() - 0.5f) * 90.0f;
        tVector3 base;
        if (rnd() < 0.5f) {
            base = t->orient.forward;
        } else {
            veskAIMove_TrackSecond(b);
            base = b->second.dir;
        }
        const tVector3 p = veskAIInstincts_Ahead(t, veskAIInstincts_Turned(base, yaw), kShortStep);
        walkAndLook(b, p, 2.0f);
        return 0;
    }
    default:
        return 0;
    }
}

// Circles the move thing at the present distance by turning the line from it to the actor. From
// (0, 2, 0) relative to it, 90 degrees leads to a point 2 away at its side. I0 is the wait when no
// step is made, and I3 replaces it after a step.
int veskAIInstinct_CircleStrafe(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                                tAIEventArg) {
    if (event) return 0;
    const uint32_t now = veskAI_Now();
    veskAIInstincts_RunAfter(s, now, (float)I(e, 0));
    tThing* mover = b->second.thing;
    if (!mover) return 0;
    veskAIMove_TrackSecond(b);
    const tAITargetTrack& r = b->second;
    // Written as a negated <= so that a distance that is not a number is refused as well.
    if (!(r.distance <= F(e, 2)) || r.sight != AI_TARGET_SEEN) return 0;
    tVector3 v;
    gfxVector_Scale3(&v, &r.dir, -r.distance);
    const bool random = I(e, 4) != 0;
    // Without the random option the actor circles only in front of the move thing, where the dot
    // product with its facing is not negative.
    if (!random && gfxVector_Dot3(&mover->orient.forward, &v) < 0.0f) return 0;
    // The side is drawn once and then kept, or drawn anew each time with the random option, which
    // also varies the angle from 0.5 to 1.5 times F1.
    if (s->work[0] == 0.0f || random) s->work[0] = rnd() < 0.5f ? -1.0f : 1.0f;
    const float yaw = random ? (rnd() + 0.5f) * s->work[0] * F(e, 1) : s->work[0] * F(e, 1);
    tVector3 p = veskAIInstincts_Turned(v, yaw);
    gfxVector_Add3InPlace(&p, &mover->pos);
    if (veskAIMove_CheckPosVisible(mover, &mover->pos, &p, -1.0f, sightOf(b), 0.0f, nullptr,
                                   nullptr) != AI_TARGET_SEEN) {
        // The way is barred on this side, so the next run tries the other.
        s->work[0] = -s->work[0];
        return 0;
    }
    veskAIMove_SetMoveTarget(b, &p, 0.5f);
    veskAIMove_SetLookTarget(b, &mover->pos);
    veskAIInstincts_RunAfter(s, now, (float)I(e, 3));
    return 0;
}

// Wanders to a random point unless attacking. The sign of F1 picks the centre: 5 means up to 5
// from home, -5 up to 5 from where the actor stands, so it can drift away without limit.
int veskAIInstinct_Roam(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                        tAIEventArg) {
    if (event) return 0;
    veskAIInstincts_RunAfter(s, veskAI_Now(), (float)I(e, 0));
    if (b->mode & AI_MODE_ATTACKING) return 0;
    tThing* t = b->thing;
    const tVector3 v = veskAIInstincts_Turned(t->orient.forward, (rnd() - 0.5f) * 360.0f);
    const float radius = F(e, 1);
    tVector3 p;
    if (radius > 0.0f) {
        gfxVector_Scale3(&p, &v, radius * rnd());
        gfxVector_Add3InPlace(&p, &b->homePos);
    } else {
        p = veskAIInstincts_Ahead(t, v, -radius * rnd());
    }
    walkAndLook(b, p, 1.0f);
    return 0;
}

int veskAIInstinct_RandomTurn(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                              tAIEventArg) {
    if (event) return 0;
    const int32_t every = I(e, 0);
    veskAIInstincts_RunAfter(s, veskAI_Now(), every ? (float)every : 5000.0f);
    if (!(b->mode & AI_MODE_SEARCHING)) return 0;
    tThing* t = b->thing;
    // Starts from a fixed level axis and not from the actor's own, so a tilted body does not tilt
    // the look. A point that is not in clear view is dropped, which avoids staring at a near wall.
    const tVector3 v = veskAIInstincts_Turned(tVector3{0.0f, 1.0f, 0.0f}, rnd() * 360.0f);
    const tVector3 p = veskAIInstincts_Ahead(t, v, F(e, 1));
    const int sight =
        veskAIMove_CheckPosVisible(t, &t->pos, &p, -1.0f, F(e, 1), 0.0f, nullptr, nullptr);
    if (sight == AI_TARGET_SEEN) veskAIMove_SetLookTarget(b, &p);
    return sight;
}

int veskAIInstinct_OpenDoors(tAIBlock* b, tAIClassEntry*, tAIInstinctState* s, uint32_t event,
                             tAIEventArg) {
    // Leaves before the next run is set, so the one-second pause applies only after an activation.
    if (event || !(b->mode & AI_MODE_MOVING)) return 0;
    veskPlayerAction_Activate(b->thing);
    veskAIInstincts_RunAfter(s, veskAI_Now(), 1000.0f);
    return 0;
}

// Jumps when an alert event finds the actor moving by order but making no headway. work[0] is the
// earliest time for another try, F0 ms after the last, and a try that finds no floor uses it up as
// well.
int veskAIInstinct_Jump(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                        tAIEventArg) {
    if (event != AI_EVENT_TOUCHED && event != AI_EVENT_HITSURFACE && event != AI_EVENT_BLOCKED)
        return 0;
    tThing* t = b->thing;
    const tVector3 v = velocityOf(t);
    if (!t->attachFlags || !(b->mode & AI_MODE_MOVING) ||
        gfxVector_Dot3(&v, &b->second.dir) > kJumpStill)
        return 0;
    const float now = (float)veskAI_Now();
    if (now < s->work[0]) return 0;
    s->work[0] = now + F(e, 0);
    if (event == AI_EVENT_BLOCKED) {
        // A gap: jump it when there is a floor beyond.
        const tVector3 beyond = veskAIInstincts_Ahead(t, b->moveDir, F(e, 2));
        if (!veskAIMove_ProbeGround(b, &beyond, nullptr)) return 1;
        // A small push forward helps the actor over the edge, since being blocked there has taken
        // its speed.
        if (byPhysics(t)) {
            tVector3 push;
            gfxVector_Scale3(&push, &b->moveDir, 0.1f);
            gfxVector_Add3InPlace(&t->moveInfo.physics.velocity, &push);
        }
        const tVector3 to = b->moveTarget;
        veskAIMove_Jump(b, &to, 1.0f);
        return 1;
    }
    // A wall: jump onto it when there is a floor on top.
    tVector3 p1 = t->pos;
    // Feels its way in two traces: straight up by F1, then 0.1 forward at that height. Either one
    // returning no sector means a ceiling or a wall higher than the jump, and nothing is done.
    p1.z += F(e, 1);
    tSector* s1 = t->sector ? veskCollision_TraceSector(t->sector, &t->pos, &p1, 0.0f) : nullptr;
    if (!s1) return 0;
    const tVector3 from = p1;
    tVector3 p2 = {p1.x + b->moveDir.x * 0.1f, p1.y + b->moveDir.y * 0.1f, p1.z};
    tSector* s2 = veskCollision_TraceSector(s1, &from, &p2, 0.0f);
    if (!s2) return 0;
    int changed = 0;
    if (veskAIMove_ProbeGroundFrom(b, &p2, s2, &changed) == 1 && changed)
        veskAIMove_Jump(b, &p2, 1.0f);
    return 1;
}

// Goes home when searching begins. Comparing with oldMode matters, because a change of any other
// mode bit during the search would otherwise send the actor home again. On arrival it looks along
// its home direction.
int veskAIInstinct_ReturnHome(tAIBlock* b, tAIClassEntry*, tAIInstinctState*, uint32_t event,
                              tAIEventArg arg) {
    if (event == AI_EVENT_MODECHANGED) {
        if ((b->mode & AI_MODE_SEARCHING) && !(arg.oldMode & AI_MODE_SEARCHING))
            walkAndLook(b, b->homePos, 1.0f);
    } else if (event == AI_EVENT_ARRIVED && (b->mode & AI_MODE_SEARCHING)) {
        const tVector3 p = veskAIInstincts_Ahead(b->thing, b->homeLook, 1.0f);
        veskAIMove_SetLookTarget(b, &p);
    }
    return 0;
}

// Steps out of harm's way: F1 is the distance after damage or being fired upon, F0 the distance
// from a shot that was heard, and zero switches either off. The distances are passed negated, so
// the actor moves back from the direction given.
int veskAIInstinct_Dodge(tAIBlock* b, tAIClassEntry* e, tAIInstinctState*, uint32_t event,
                         tAIEventArg arg) {
    tThing* t = b->thing;
    const tAIClass* c = b->aiClass;
    const uint32_t now = veskAI_Now();
    switch (event) {
    case AI_EVENT_DAMAGED: {
        if (F(e, 1) == 0.0f || !arg.thing || (b->mode & AI_MODE_MOVING)) return 0;
        const tVector3 p =
            veskAIInstincts_Ahead(t, veskAIInstincts_Towards(t, arg.thing->pos), -F(e, 1));
        veskAIMove_SetMoveTarget(b, &p, 2.5f);
        // Holds the move for a second, which the reaction to being fired upon does not do.
        b->moveHold = veskAI_After(now, (float)kHoldMs);
        return 0;
    }
    case AI_EVENT_FIREDUPON: {
        if (!(b->mode & AI_MODE_ALERTED) || F(e, 1) == 0.0f || !arg.thing) return 0;
        tVector3 dir;
        if (veskAIMove_CheckThingVisible(t, &t->pos, arg.thing, c->viewCone, c->sightDistance, &dir,
                                         nullptr) != AI_TARGET_SEEN)
            return 0;
        // Between 45 and 90 degrees to either side: with the negative distance, 45 steps back at a
        // slant and 90 goes straight sideways.
        float yaw = 45.0f + 45.0f * rnd();
        if (rnd() < 0.5f) yaw = -yaw;
        const tVector3 p = veskAIInstincts_Ahead(t, veskAIInstincts_Turned(dir, yaw), -F(e, 1));
        veskAIMove_SetMoveTarget(b, &p, 2.5f);
        return 0;
    }
    case AI_EVENT_HEARD: {
        if (!(b->mode & AI_MODE_ALERTED) || F(e, 0) == 0.0f) return 0;
        const tAIHearingRecord* rec = veskAIHearing_GetRecord(t->sector);
        // No record means that nothing was heard here in the latest pass, and a loudness of zero
        // that this kind was not among it.
        if (!rec || rec->loudness[2] == 0.0f) return 0;
        tThing* shot = rec->source[2];
        // Only a weapon thing in flight by physics counts, and the root parent is compared so that
        // the actor does not dodge its own shots.
        if (!shot || shot->type != THING_WEAPON || !byPhysics(shot) ||
            veskThing_GetRootParent(shot) == t)
            return 0;
        tVector3 dir;
        if (veskAIMove_CheckThingVisible(t, &t->pos, shot, c->viewCone, 1.0f, &dir, nullptr) !=
            AI_TARGET_SEEN)
            return 0;
        const tVector3 p = veskAIInstincts_Ahead(t, dir, -F(e, 0));
        veskAIMove_SetMoveTarget(b, &p, 2.5f);
        b->moveHold = veskAI_After(now, (float)kHoldMs);
        veskAIInstincts_Mood(b, SOUNDMODE_CURIOUS);
        return 0;
    }
    default:
        return 0;
    }
}
