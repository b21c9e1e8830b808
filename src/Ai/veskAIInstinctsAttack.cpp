// The attack and flight instincts: bursts of shots, lobs, blind sprays at
// the last-seen spot, a turret's turning head, leaps and charges, crouching
// in a fight; running when hurt or after a spell of fighting, and coming
// back.
#include <cmath>

#include "Ai/veskAIInstincts.h"
#include "Ai/veskAIMove.h"
#include "Engine/veskActor.h"
#include "Engine/veskMain.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "General/stdMath.h"

namespace {

// Runs the fighting and fleeing of an AI block, one handler per instinct, where event 0 is the
// timed run and other values are AI events. Handlers set their own next run, and the work words of
// the state carry what must last between calls, such as shots left or deadlines. They meet in the
// block's mode: attacks set AI_MODE_ENGAGED, which crouching and hit-and-run read; hit-and-run and
// retreat set AI_MODE_FLEEING and fledFrom, on which flee and withdraw then act. A refused attack
// goes through aim, and a target that is out through victory or, for the turret, straight back to
// searching.
constexpr uint32_t kDebugNoShots = 0x80; // the developers' "noaishots"
constexpr uint32_t kPhysicsFlies = 0x2000;
// The moveSpeed by which leapOrCharge knows that a charge is under way when the actor touches
// something. It is compared with ==, so a speed scaled or rounded even slightly no longer counts.
constexpr float kChargeMark = 1313.0f;
constexpr float kBlindRange = 10.0f;
// Dropped by a turret whose target is out or no longer seen; both places set AI_MODE_SEARCHING in
// the same assignment.
constexpr uint32_t kTurretLost = AI_MODE_ATTACKING | AI_MODE_HASTARGET | AI_MODE_ALERTED;
constexpr uint32_t kFlightOver = AI_MODE_ALERTED | AI_MODE_FLEEING;
constexpr uint32_t kDamageClassSelf = 2;

// The parameters of the class line and the random fraction, short.
constexpr auto F = veskAIInstincts_F;
constexpr auto I = veskAIInstincts_I;
constexpr auto rnd = veskAIMove_Random;

constexpr auto byPhysics = veskAIInstincts_ByPhysics;

// The physics test comes first because the velocity has meaning only for things that move by
// physics. The zero test is exact, so the slightest drift counts as moving.
bool moving(const tThing* t) {
    if (!byPhysics(t)) return false;
    const tVector3& v = t->moveInfo.physics.velocity;
    return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
}

// A pause of 0.8 to 1.2 times the span.
float aboutMs(float ms) {
    // Cut to whole milliseconds: a span of 1000 with a random fraction of 0.25 gives about 900.
    return (float)stdMath_TruncToInt((0.8f + 0.4f * rnd()) * ms);
}

// The target gone: victory when the actor was fighting it; searching again.
int victory(tAIBlock* b) {
    // Tested before veskAIInstincts_LoseTarget, which switches engagement off; the other way round
    // the mood and the pose would not play.
    if (b->mode & AI_MODE_ENGAGED) {
        veskAIInstincts_Mood(b, SOUNDMODE_VICTORY);
        veskPuppet_PlaySubmode(b->thing, SUBMODE_VICTORY, nullptr);
    }
    veskAIInstincts_LoseTarget(b);
    return 1;
}

// An attack refused: turn towards the target as it was last tracked.
void aim(tAIBlock* b, tAIInstinctState* s, uint32_t now) {
    const tAITargetTrack& r = b->target;
    // The tracked sight picks the remedy. A target in sight is led by half a second of its
    // velocity: at (0, 4, 0) moving (2, 0, 0) the look point is (1, 4, 0). A blocked one only ends
    // the engagement. In each case the attack is tried again after 250 ms.
    if (r.sight == AI_TARGET_OUTSIDEVIEW) {
        veskAIMove_SetLookTarget(b, &r.pos);
    } else if (r.sight == AI_TARGET_SEEN && r.thing && byPhysics(r.thing)) {
        tVector3 p;
        gfxVector_Scale3(&p, &r.thing->moveInfo.physics.velocity, 0.5f);
        gfxVector_Add3InPlace(&p, &r.thing->pos);
        veskAIMove_SetLookTarget(b, &p);
    } else if (r.sight == AI_TARGET_BLOCKED) {
        b->mode &= ~AI_MODE_ENGAGED;
    }
    veskAIInstincts_RunAfter(s, now, 250.0f);
}

void armedPosture(tAIBlock* b) {
    veskPuppet_SetArmedMode(b->thing, (b->mode & AI_MODE_ALERTED) ? 1 : 0);
}

// The head's look axis, the body turned by the head's angles.
tVector3 headAxis(const tThing* t) {
    // Turned on a copy, so the body's own orientation stays as it is.
    tMatrix34 m = t->orient;
    gfxMatrix_PostRotate(&m, &t->typeInfo.actor.headAngles);
    return m.forward;
}

void setHead(tThing* t, float pitch, float yaw) {
    const tVector3 angles = {pitch, yaw, 0.0f};
    veskActor_SetHeadAngles(t, &angles);
    veskActor_ApplyJoints(t);
}

float clampTo(float v, float range) {
    return v < -range ? -range : v > range ? range : v;
}

// From the current value towards the goal by at most the step.
float approach(float from, float to, float step) {
    // Stops on the goal instead of swinging past it: with a step of 4, 10 towards 20 gives 14, and
    // 18 gives 20. The step must not be negative.
    if (to > from) return to - from > step ? from + step : to;
    return from - to > step ? from - step : to;
}

// Shared by leap and charge: an alert sets the first try I4 ms ahead, the timed run makes the
// attempt, and a touch delivers the blow. A try that succeeds marks the actor engaged and waits
// about F0 ms; a refused one goes to aim.
int leapOrCharge(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                 tAIEventArg arg, bool leap) {
    const uint32_t now = veskAI_Now();
    if (event == AI_EVENT_MODECHANGED) {
        if (b->mode & AI_MODE_ALERTED) veskAIInstincts_RunAfter(s, now, (float)I(e, 4));
        return 0;
    }
    if (event == AI_EVENT_TOUCHED) {
        // A leap strikes only when the thing touched is the target itself. A charge strikes
        // whatever it ran into, provided the charge speed is still set.
        if (leap ? (arg.thing && arg.thing == b->target.thing) : b->moveSpeed == kChargeMark)
            veskAIMove_Fire(b, 0.0f, 0.0f, 0.0f, 0.0f, 1, AI_ATTACK_NOW);
        // After a touch a charge waits for its timed run, while a leap goes on below and may leap
        // again at once.
        if (!leap) return 0;
    } else if (event) {
        return 0;
    }
    if (!b->target.thing) return 0;
    const int done = leap ? veskAIMove_Leap(b, F(e, 3), F(e, 2), F(e, 1), 1, F(e, 5), 0)
                          : veskAIMove_Charge(b, F(e, 3), F(e, 2), F(e, 1), 1, F(e, 5), 0);
    if (done) {
        b->mode |= AI_MODE_ENGAGED;
        veskAIInstincts_RunAfter(s, now, aboutMs(F(e, 0)));
    } else {
        aim(b, s, now);
    }
    return 0;
}

// The way to run: away from the threat turned up to 90 degrees either way
// (pitched too for a flyer), or, after a bump, square to the way it went.
tVector3 flightStep(tAIBlock* b, uint32_t event) {
    tThing* t = b->thing;
    // Reads fledFrom without a test, so callers must have ruled out an empty one. The yaw spans
    // -90 to 90 degrees and a flyer's pitch -45 to 45; other events, such as a bump, turn the
    // present moveDir instead.
    if (event == 0 || event == AI_EVENT_MODECHANGED || event == AI_EVENT_ARRIVED) {
        tVector3 away;
        gfxVector_Sub3(&away, &t->pos, &b->fledFrom->pos);
        gfxVector_Normalize3InPlace(&away);
        const bool flyer = byPhysics(t) && (t->moveInfo.physics.flags & kPhysicsFlies);
        const float yaw = (rnd() - 0.5f) * 180.0f;
        const float pitch = flyer ? (rnd() - 0.5f) * 90.0f : 0.0f;
        return veskAIInstincts_Turned(away, yaw, pitch);
    }
    return veskAIInstincts_Turned(b->moveDir, rnd() < 0.5f ? 90.0f : -90.0f);
}

} // namespace

// Fires in bursts, with the further shots still to come in work[0]. With F8 = 2 the word goes 2,
// 1, 0 over three shots: the first two are followed by I9 ms, the third refills the word and waits
// about F0 ms.
int veskAIInstinct_PrimaryFire(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                               tAIEventArg) {
    const uint32_t now = veskAI_Now();
    if (event == AI_EVENT_MODECHANGED) {
        armedPosture(b);
        if (b->mode & AI_MODE_ALERTED) {
            s->work[0] = F(e, 8);
            veskAIInstincts_RunAfter(s, now, (float)I(e, 5));
        }
        return 0;
    }
    if (event || !b->target.thing) return 0;
    if (veskAIInstincts_IsOut(b->target.thing)) {
        s->work[0] = F(e, 8);
        return victory(b);
    }
    // The test against zero is needed because the random fraction may itself be 0, which would
    // pass the <= and let a chance of 0 come up.
    const bool lead = F(e, 6) != 0.0f && rnd() <= F(e, 6);
    const bool second = F(e, 7) != 0.0f && rnd() <= F(e, 7);
    if (!veskAIMove_Fire(b, F(e, 4), F(e, 2), F(e, 1), F(e, 3), second ? 1 : 0,
                         lead ? (uint32_t)AI_ATTACK_LEAD : 0u)) {
        // A refusal breaks off the burst, so the next shot that succeeds starts a full one.
        s->work[0] = F(e, 8);
        aim(b, s, now);
        return 0;
    }
    b->mode |= AI_MODE_ENGAGED;
    if (s->work[0] != 0.0f) {
        s->work[0] -= 1.0f;
        veskAIInstincts_RunAfter(s, now, (float)I(e, 9));
    } else {
        s->work[0] = F(e, 8);
        veskAIInstincts_RunAfter(s, now, aboutMs(F(e, 0)));
    }
    return 0;
}

// Throws in an arc, using weapon 1 with a chance of F5. Unlike primary fire, a refused throw still
// engages the actor, which faces the target and tries again after 500 ms.
int veskAIInstinct_LobFire(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                           tAIEventArg) {
    const uint32_t now = veskAI_Now();
    if (event == AI_EVENT_MODECHANGED) {
        armedPosture(b);
        veskAIInstincts_RunAfter(s, now, 1000.0f);
        return 0;
    }
    tThing* target = b->target.thing;
    if (event || !target) return 0;
    if (veskAIInstincts_IsOut(target)) return victory(b);
    const int weapon = F(e, 5) > rnd() ? 1 : 0;
    if (veskAIMove_Fire(b, F(e, 2), F(e, 3), F(e, 1), F(e, 4), weapon, AI_ATTACK_LOB)) {
        b->mode |= AI_MODE_ENGAGED;
        veskAIInstincts_RunAfter(s, now, (float)I(e, 0));
        // Holds back blind fire too, which compares the time with nextAttack before it shoots.
        b->nextAttack = s->nextRun;
        return 0;
    }
    veskAIMove_SetLookTarget(b, &target->pos);
    b->mode |= AI_MODE_ENGAGED;
    veskAIInstincts_RunAfter(s, now, 500.0f);
    return 0;
}

// Shoots at the place where the target was last seen, with a chance of F1 on each timed run. The
// spot must be visible within kBlindRange and at least F4 away, or the turn passes without a shot.
int veskAIInstinct_BlindFire(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                             tAIEventArg) {
    if (event) return 0;
    const uint32_t now = veskAI_Now();
    if (rnd() > F(e, 1) || now < b->nextAttack) {
        veskAIInstincts_RunAfter(s, now, 1000.0f);
        return 0;
    }
    // Set before the remaining checks, so that a run ending early below still waits the full I0
    // ms.
    veskAIInstincts_RunAfter(s, now, (float)I(e, 0));
    tThing* t = b->thing;
    const int weapon = I(e, 2) == 0 ? 0 : 1;
    tTemplate* templ = weapon ? t->typeInfo.actor.weapon2 : t->typeInfo.actor.weapon;
    if (!b->target.thing || !templ) {
        b->mode &= ~AI_MODE_ATTACKING;
        return 1;
    }
    tVector3 dir;
    float distance = 0.0f;
    if (veskAIMove_CheckPosVisible(t, &t->pos, &b->target.lastSeenPos, F(e, 3), kBlindRange,
                                   templ->moveSize, &dir, &distance) != AI_TARGET_SEEN ||
        distance < F(e, 4))
        return 0;
    // Dividing by the distance keeps the scatter at the spot about the same size near or far: F5 =
    // 1 gives 0.2 at distance 5 and 0.5 at distance 2. A distance of zero must not reach the
    // division.
    if (distance != 0.0f && F(e, 5) != 0.0f) veskAIMove_RandomizeVector(&dir, F(e, 5) / distance);
    if (veskMain_state.debugModeFlags & kDebugNoShots) return 0;
    veskAIInstincts_Shoot(b, templ, dir, veskAIInstincts_FireOrigin(t), weapon,
                          SUBMODE_FIRE + weapon);
    return 0;
}

// Turns the head, never the body, and shoots along the head's axis. work[0] is the time of the
// next shot in seconds, and work[1] the end of the wild phase, zero until that begins. The phase
// starts when health falls below the fraction F5 of the maximum: with 0.25 of 200, below 50.
int veskAIInstinct_TurretFire(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                              tAIEventArg) {
    if (event) return 0;
    tThing* t = b->thing;
    tActorInfo& a = t->typeInfo.actor;
    tTemplate* gun = a.weapon;
    if (!b->target.thing || !gun) {
        b->mode &= ~AI_MODE_ATTACKING;
        return 1;
    }
    if (veskAIInstincts_IsOut(b->target.thing)) {
        b->mode = (b->mode & ~kTurretLost) | AI_MODE_SEARCHING;
        return 1;
    }
    veskPuppet_SetArmedMode(t, 1);
    const uint32_t now = veskAI_Now();
    const float secs = veskAIInstincts_Secs();
    const float yawRange = F(e, 2), pitchRange = F(e, 3);
    if (F(e, 5) != 0.0f && a.health < F(e, 5) * a.maxHealth) {
        // Gone wild: sprays at random until it blows itself up.
        if (s->work[1] == 0.0f) {
            // A time already past, so the first wild shot goes off in this same run.
            s->work[0] = secs - 1.0f;
            s->work[1] = secs + F(e, 7) * 0.001f;
        }
        if (secs > s->work[1]) {
            veskActor_Kill(t, t, kDamageClassSelf);
            return 0;
        }
        // Even over the whole range: with a range of 90, a fraction of 0.25 gives -45 and 0.75
        // gives 45.
        const float yaw = 2.0f * yawRange * rnd() - yawRange;
        setHead(t, 2.0f * pitchRange * rnd() - pitchRange, yaw);
        if (secs > s->work[0]) {
            veskAIInstincts_Shoot(b, gun, headAxis(t), t->pos, 0, SUBMODE_FIRE);
            s->work[0] = secs + F(e, 6) * 0.001f;
        }
        veskAIInstincts_RunAfter(s, now, 50.0f);
        return 0;
    }
    veskAIMove_TrackTarget(b);
    const tAITargetTrack& r = b->target;
    if (r.sight != AI_TARGET_SEEN) {
        b->mode = (b->mode & ~kTurretLost) | AI_MODE_SEARCHING;
        return 1;
    }
    // F1 is in degrees per second, so the turn does not depend on the frame rate: 90 over a frame
    // of 0.05 s allows 4.5 degrees.
    const float step = F(e, 1) * veskTime_frameSecs;
    tVector3 aimDir = r.dir;
    const float speed = gun->moveType == MOVE_PHYSICS ? gun->moveInfo.physics.velocity.y : 0.0f;
    if (F(e, 8) > rnd() && moving(r.thing)) {
        // Leads the target by adding its velocity to that of the shot: direction (0, 1, 0) at
        // speed 4 with a target moving (3, 0, 0) gives (3, 4, 0), or (0.6, 0.8, 0) as a unit
        // vector.
        gfxVector_Scale3(&aimDir, &r.dir, speed);
        gfxVector_Add3InPlace(&aimDir, &r.thing->moveInfo.physics.velocity);
        gfxVector_Normalize3InPlace(&aimDir);
    }
    tVector3 local, angles;
    // Head angles are relative to the body, hence the aim is first brought into the actor's space
    // and then held within what the head may turn.
    gfxMatrix_InvTransformVector(&local, &aimDir, &t->orient);
    gfxVector_ToAngles(&local, &angles);
    const float pitch = clampTo(angles.x, pitchRange);
    float yaw = clampTo(angles.y, yawRange);
    const tVector3 head = a.headAngles;
    if (head.x != pitch || head.y != yaw) {
        // Only a head that can turn right round may cross the back; a narrower one has to swing
        // through the front. From -170 to 170 the goal becomes -190, so the head moves 20 degrees
        // rather than 340, and the result is normalised afterwards.
        if (yawRange >= 180.0f) {
            // The short way round across +-180.
            if (yaw - head.y > 180.0f) yaw -= 360.0f;
            if (yaw - head.y < -180.0f) yaw += 360.0f;
        }
        const float newYaw = stdMath_NormalizeAngleSigned(approach(head.y, yaw, step));
        setHead(t, approach(head.x, pitch, step), newYaw);
    }
    if (secs > s->work[0] && !(veskMain_state.debugModeFlags & kDebugNoShots)) {
        // Follows the head as it stands now, so a shot fired before the turn is finished misses to
        // the side.
        veskAIInstincts_Shoot(b, gun, headAxis(t), veskAIInstincts_FireOrigin(t), 0, SUBMODE_FIRE);
        s->work[0] = secs + F(e, 0) * 0.001f;
    }
    // One millisecond asks for the next run almost at once, which keeps the head turning smoothly.
    veskAIInstincts_RunAfter(s, now, 1.0f);
    return 1;
}

int veskAIInstinct_Leap(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                        tAIEventArg arg) {
    return leapOrCharge(b, e, s, event, arg, true);
}

int veskAIInstinct_Charge(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                          tAIEventArg arg) {
    return leapOrCharge(b, e, s, event, arg, false);
}

// Crouches only while attacking, engaged and standing still. The flag is worked out afresh at each
// timed run and mode change, so setting off or breaking off the fight stands the actor up.
int veskAIInstinct_Crouch(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                          tAIEventArg) {
    if (event && event != AI_EVENT_MODECHANGED) return 0;
    veskAIInstincts_RunAfter(s, veskAI_Now(), (float)I(e, 0));
    tThing* t = b->thing;
    if (!byPhysics(t)) return 0;
    const bool crouch =
        (b->mode & AI_MODE_ATTACKING) && (b->mode & AI_MODE_ENGAGED) && !(b->mode & AI_MODE_MOVING);
    uint32_t& flags = t->moveInfo.physics.flags;
    flags = crouch ? flags | PHYSICS_CROUCHING : flags & ~(uint32_t)PHYSICS_CROUCHING;
    return 0;
}

// Counts time spent engaged in work[0], in steps of 1000 ms, and flees once the next step would
// exceed F0. With F0 = 5000 the count reaches 5000 after five runs and the sixth starts the
// flight.
int veskAIInstinct_HitAndRun(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                             tAIEventArg) {
    if (event) return 0;
    const uint32_t now = veskAI_Now();
    // The run set for the end of the flight lands here. It clears the bit whichever instinct had
    // set it.
    if (b->mode & AI_MODE_FLEEING) {
        b->mode &= ~AI_MODE_FLEEING;
        return 1;
    }
    if (!(b->mode & AI_MODE_ENGAGED)) {
        s->work[0] = 0.0f;
        veskAIInstincts_RunAfter(s, now, 1000.0f);
        return 0;
    }
    if (s->work[0] + 1000.0f > F(e, 0)) {
        s->work[0] = 0.0f;
        b->mode |= AI_MODE_FLEEING;
        b->fledFrom = b->target.thing;
        veskAIInstincts_RunAfter(s, now, stdMath_Floor(F(e, 1)));
        return 1;
    }
    s->work[0] += 1000.0f;
    veskAIInstincts_RunAfter(s, now, 1000.0f);
    return 0;
}

// work[0] counts the flights taken, and the instinct disables itself once the count is above F3:
// with 2, a third flight is still allowed. F3 = 0 sets no limit.
int veskAIInstinct_Retreat(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                           tAIEventArg) {
    if (event) return 0;
    if (F(e, 3) != 0.0f && s->work[0] > F(e, 3)) {
        s->flags |= AI_INSTINCT_DISABLED;
        return 0;
    }
    const tActorInfo& a = b->thing->typeInfo.actor;
    if (a.health < F(e, 0) * a.maxHealth) {
        if (F(e, 1) > rnd()) {
            s->work[0] += 1.0f;
            veskAIInstincts_Mood(b, SOUNDMODE_FLEE);
            b->mode |= AI_MODE_FLEEING;
            b->fledFrom = b->target.thing;
            return 1;
        }
        if (rnd() < 0.1f) veskAIInstincts_Mood(b, SOUNDMODE_FEAR);
    }
    veskAIInstincts_RunAfter(s, veskAI_Now(), (float)I(e, 2));
    return 1;
}

// work[0] holds the start of the flight in seconds, zero meaning none. Timed runs only test
// whether the flight is over; the running itself is set by events: the mode change starts it, an
// arrival picks the next leg, a bump turns it aside.
int veskAIInstinct_Flee(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                        tAIEventArg) {
    if (!(b->mode & AI_MODE_FLEEING)) return 0;
    tThing* t = b->thing;
    const float secs = veskAIInstincts_Secs();
    if (s->work[0] == 0.0f) s->work[0] = secs;
    const float longest = F(e, 2) != 0.0f ? F(e, 2) : 10.0f;
    bool over = !b->fledFrom || secs > s->work[0] + longest;
    if (!over) {
        b->mode &= ~AI_MODE_ATTACKING;
        const int32_t every = I(e, 1);
        veskAIInstincts_RunAfter(s, veskAI_Now(), every ? (float)every : 5000.0f);
        over = veskAIMove_CheckThingVisible(t, &t->pos, b->fledFrom, -1.0f, F(e, 0), nullptr,
                                            nullptr) != AI_TARGET_SEEN;
    }
    if (over) {
        // Looks back at the threat before fledFrom is emptied, since its position is needed for
        // the turn.
        if (b->fledFrom) veskAIMove_SetLookTarget(b, &b->fledFrom->pos);
        b->fledFrom = nullptr;
        b->mode = (b->mode & ~kFlightOver) | AI_MODE_SEARCHING;
        s->work[0] = 0.0f;
        return 1;
    }
    if (!event) return 0;
    const tVector3 p = veskAIInstincts_Ahead(t, flightStep(b, event), F(e, 0));
    veskAIMove_SetMoveTarget(b, &p, 2.5f);
    veskAIMove_SetLookTarget(b, &p);
    return 0;
}

// A slower flight without a time limit, ending when the threat is not seen within the class's
// sight distance. It picks a new point on timed runs as well, and leaves attacking and the look
// target alone, so the actor can go on fighting as it backs off.
int veskAIInstinct_Withdraw(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                            tAIEventArg) {
    if (!(b->mode & AI_MODE_FLEEING)) return 0;
    if (!b->fledFrom) {
        b->mode &= ~AI_MODE_FLEEING;
        return 0;
    }
    tThing* t = b->thing;
    const int32_t every = I(e, 0);
    veskAIInstincts_RunAfter(s, veskAI_Now(), every ? (float)every : 5000.0f);
    if (veskAIMove_CheckThingVisible(t, &t->pos, b->fledFrom, -1.0f, b->aiClass->sightDistance,
                                     nullptr, nullptr) != AI_TARGET_SEEN) {
        b->mode = (b->mode & ~kFlightOver) | AI_MODE_SEARCHING;
        return 1;
    }
    const tVector3 p = veskAIInstincts_Ahead(t, flightStep(b, event), F(e, 1));
    veskAIMove_SetMoveTarget(b, &p, 1.5f);
    return 0;
}
