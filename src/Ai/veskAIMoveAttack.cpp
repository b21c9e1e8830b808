// Attacks: shots, leaps and charges, each checked against timing, sight,
// distance and facing, then carried out at once or left to the marker of
// the attack's animation.
#include <cmath>

#include "Ai/veskAI.h"
#include "Ai/veskAIMove.h"
#include "Engine/veskMain.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWeapon.h"
#include "Engine/veskWorld.h"

namespace {

constexpr uint32_t kDebugNoShots = 0x80; // the developers' "noaishots"
constexpr uint32_t kAttacksWaitForMarker = 0x20000;
constexpr uint32_t kNoAttacksInWater = 0x80000;
constexpr uint32_t kLeapHoldMs = 300; // a leap waiting for its marker
constexpr uint32_t kChargeHoldMs = 2000;
constexpr float kChargeMark = 1313.0f;
// A led shot keeps to within 60 degrees of the straight aim.
constexpr float kLeadLimit = 0.5f;

float gravity() {
    return veskWorld_pCurWorld ? veskWorld_pCurWorld->gravity : 0.0f;
}

// A weapon template's forward speed.
float speedOf(const tTemplate* t) {
    return t->moveType == MOVE_PHYSICS ? t->moveInfo.physics.velocity.y : 0.0f;
}

// The gate of all three, then the refreshed target and, unless the attack
// is to happen now, the checks. `facing` adds the look test of shots.
bool allowed(tAIBlock* b, float minDist, float maxDist, float cone, uint32_t flags, bool facing) {
    if (!b || !b->thing) return false;
    tThing* t = b->thing;
    if (veskMain_state.debugModeFlags & kDebugNoShots) return false;
    if (t->flags & (THINGF_REMOVE | THINGF_DEAD)) return false;
    if (t->sector && (t->sector->flags & SECTOR_UNDERWATER) &&
        (t->typeInfo.actor.typeFlags & kNoAttacksInWater))
        return false;
    veskAIMove_TrackTarget(b);
    if (flags & AI_ATTACK_NOW) return true;
    const tAITargetTrack& r = b->target;
    if (veskAI_Now() < b->nextAttack || r.sight != AI_TARGET_SEEN) return false;
    if (!(minDist <= r.distance && r.distance <= maxDist)) return false;
    if (facing && cone > 0.0f && gfxVector_Dot3(&t->orient.forward, &r.dir) < 0.0f) return false;
    return std::fabs(gfxVector_Dot3(&t->orient.right, &r.dir)) <= 1.0f - cone;
}

// Keeps the attack for the animation's marker; the submode starts it.
bool deferred(tAIBlock* b, float value, int number, uint32_t flags, int submode) {
    if ((flags & AI_ATTACK_NOW) || !(b->thing->typeInfo.actor.typeFlags & kAttacksWaitForMarker))
        return false;
    b->attackFlags = flags | AI_ATTACK_NOW;
    b->attackValue = value;
    b->attackNumber = number;
    if (submode) veskPuppet_PlaySubmode(b->thing, submode, nullptr);
    return true;
}

// The target's place (the record's position follows its thing).
tVector3 towardsTarget(const tAIBlock* b) {
    const tAITargetTrack& r = b->target;
    tVector3 d;
    gfxVector_Sub3(&d, r.thing ? &r.thing->pos : &r.pos, &b->thing->pos);
    return d;
}

} // namespace

int veskAIMove_Fire(tAIBlock* b, float minDist, float maxDist, float cone, float aimError,
                    int weapon, uint32_t flags) {
    if (!allowed(b, minDist, maxDist, cone, flags, true)) return 0;
    tThing* t = b->thing;
    const tActorInfo& a = t->typeInfo.actor;
    tTemplate* templ = weapon == 0 ? a.weapon : weapon == 1 ? a.weapon2 : nullptr;
    if (!templ) return 0;
    int submode = weapon == 0 ? SUBMODE_FIRE : SUBMODE_FIRE2;
    if (deferred(b, aimError, weapon, flags, submode)) return 1;
    if (flags & AI_ATTACK_NOW) submode = 0;

    const tAITargetTrack& r = b->target;
    tVector3 aim = r.dir;
    const float speed = speedOf(templ);
    if ((flags & AI_ATTACK_LEAD) && r.thing && r.thing->moveType == MOVE_PHYSICS) {
        const tVector3& tv = r.thing->moveInfo.physics.velocity;
        if (tv.x != 0.0f || tv.y != 0.0f || tv.z != 0.0f) {
            tVector3 v;
            gfxVector_Scale3(&v, &aim, speed);
            gfxVector_Add3InPlace(&v, &tv);
            gfxVector_Normalize3InPlace(&v);
            if (gfxVector_Dot3(&v, &aim) > kLeadLimit) aim = v;
        }
    }
    float factor = 1.0f;
    uint32_t scaleFlags = 0;
    // A lob needs a speed to divide by; without one the shot goes straight.
    if ((flags & AI_ATTACK_LOB) && speed > 0.0f && std::isfinite(speed)) {
        const float time = r.distance / speed;
        tVector3 w;
        gfxVector_Scale3(&w, &r.dir, speed);
        w.z += time * 0.5f * gravity();
        factor = gfxVector_Normalize3(&aim, &w) / speed;
        scaleFlags = WEAPONSCALE_VELOCITY;
    }
    const float accuracy = b->aiClass ? b->aiClass->accuracy : 0.0f;
    if (aimError != 0.0f && r.distance != 0.0f && veskAIMove_Random() > accuracy)
        veskAIMove_RandomizeVector(&aim, aimError);
    veskSoundClass_PlayModeRandom(t, SOUNDMODE_FIRE1 + weapon);
    if (tThing* shot = veskWeapon_Fire(t, templ, &aim, &b->fireOrigin, nullptr, submode, factor,
                                       scaleFlags, 0.0f)) {
        ++veskAI_numShots;
        veskAI_TellScripts(t, shot, AI_MSG_FIRE, 0.0f);
    }
    return 1;
}

int veskAIMove_Leap(tAIBlock* b, float minDist, float maxDist, float cone, int kind, float speed,
                    uint32_t flags) {
    // The flight's time divides by the speed factor.
    if (!(speed > 0.0f) || !std::isfinite(speed)) return 0;
    if (!allowed(b, minDist, maxDist, cone, flags, false)) return 0;
    const int submode = kind == 0 || kind == 1 ? SUBMODE_JUMP : 0;
    if (deferred(b, speed, kind, flags, submode)) {
        b->moveHold = veskAI_After(veskAI_Now(), (float)kLeapHoldMs);
        return 1;
    }
    tThing* t = b->thing;
    const tVector3 d = towardsTarget(b);
    const float len = gfxVector_Len3(&d);
    b->target.dir = d;
    b->target.distance = len;
    const float time = len / speed + 0.2f;
    b->moveHold = veskAI_After(veskAI_Now(), time * 1000.0f);
    b->mode &= ~(AI_MODE_MOVING | AI_MODE_TURNING);
    veskThing_Detach(t);
    if (t->moveType == MOVE_PHYSICS)
        t->moveInfo.physics.velocity = {d.x * speed, d.y * speed,
                                        d.z * speed + time * 0.5f * gravity()};
    veskSoundClass_PlayModeRandom(t, SOUNDMODE_JUMP);
    return 1;
}

int veskAIMove_Charge(tAIBlock* b, float minDist, float maxDist, float cone, int kind, float speed,
                      uint32_t flags) {
    // The speed becomes a velocity: one that is not a number never moves.
    if (!std::isfinite(speed)) return 0;
    if (!allowed(b, minDist, maxDist, cone, flags, false)) return 0;
    const int submode = kind == 0 || kind == 1 ? SUBMODE_CHARGE : 0;
    if (deferred(b, speed, kind, flags, submode)) return 1;
    tThing* t = b->thing;
    b->moveHold = veskAI_After(veskAI_Now(), (float)kChargeHoldMs);
    b->moveSpeed = kChargeMark;
    b->mode &= ~(AI_MODE_MOVING | AI_MODE_TURNING);
    const tVector3 d = towardsTarget(b);
    b->target.dir = d;
    b->target.distance = gfxVector_Len3(&d);
    if (t->moveType == MOVE_PHYSICS) gfxVector_Scale3(&t->moveInfo.physics.velocity, &d, speed);
    return 1;
}
