// The saber instincts: the swings and guard of a saber fight, the charging
// special attack, and the force powers left to the actor's scripts.
#include "Main/vxAI.h"

#include "Ai/veskAI.h"
#include "Ai/veskAIInstincts.h"
#include "Ai/veskAIMove.h"
#include "Engine/veskActor.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskServices.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskThing.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdMath.h"
#include "Main/vxPlayer.h"
#include "Main/vxSaber.h"

namespace {

// Start-up registers four handlers with the AI, and the handlers that act read their tuning
// numbers from the class entry by position, through F and I. A run first books its next look with
// RunAfter, and a blow or power chosen later in the same run books a new time over it. Saber
// fighting and the special attack share the block's nextAttack, so neither begins a blow before
// the time set by the last one. The state's work[0] marks a charge in progress.
constexpr auto F = veskAIInstincts_F;
constexpr auto I = veskAIInstincts_I;
constexpr auto rnd = veskAIMove_Random;

// Actor flags: held or frozen actors do not fight; actors that see poorly
// strike at a hidden target all the same.
constexpr uint32_t kHeld = ACTOR_FROZEN | ACTOR_HELD;
constexpr uint32_t kPoorSight = 0x10000800;

constexpr tAIInstinctDef kInstincts[VXAI_NUM_INSTINCTS] = {
    {"saberfighting", vxAI_SaberFighting, AI_MODE_ATTACKING, 0, 0},
    {"forcepowers", vxAI_ForcePowers, AI_MODE_ATTACKING, 0, 0},
    {"sabermove", vxAI_SaberMove, AI_MODE_ATTACKING, 0, 0},
    {"specialattack", vxAI_SpecialAttack, AI_MODE_ATTACKING, 0, AI_EVENT_TOUCHED},
};

bool isActor(const tThing* t) {
    return t && (t->type == THING_ACTOR || t->type == THING_PLAYER);
}

// The type is tested before typeInfo is read as an actor's; null and other kinds of thing give 0,
// so flag tests on them fail.
uint32_t actorFlagsOf(const tThing* t) {
    return isActor(t) ? t->typeInfo.actor.typeFlags : 0;
}

// Actor flag 0x2000: the blade blocks blows it faces.
void setGuard(tThing* t, bool on) {
    if (!isActor(t)) return;
    uint32_t& f = t->typeInfo.actor.typeFlags;
    f = on ? f | VXSABER_ACTOR_BLOCKS : f & ~VXSABER_ACTOR_BLOCKS;
}

int guard(tAIBlock* b) {
    setGuard(b->thing, true);
    return 0;
}

// Entry 0 is the guard chance; attack k then takes three numbers: reach at 3k+1, damage at 3k+2
// and the wait in milliseconds at 3k+3.
int attack(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t now, float distance) {
    // Counting stops at the first reach that is too short, so the class must list its longest
    // attacks first. With reaches 2, 1.5, 0.5 and 0 at distance 1, n is 2 and attack 0 or 1 is
    // drawn.
    int n = 0;
    while (n < VXAI_NUM_ATTACKS && F(e, 3 * n + 1) >= distance) ++n;
    // With nothing in reach the engaged mark goes too, and with it the victory sound and pose if
    // the target dies now.
    if (!n) {
        b->mode &= ~AI_MODE_ENGAGED;
        return guard(b);
    }
    const int k = vxAI_RandomBelow(n);
    tThing* t = b->thing;
    setGuard(t, false);
    b->mode |= AI_MODE_ENGAGED;
    veskSoundClass_PlayMode(t, VXAI_SOUND_FIRST_ATTACK + k);
    veskPuppet_PlaySubmode(t, VXAI_ATTACK_SUBMODES[k], nullptr);
    vxSaber_Enable(t, F(e, 3 * k + 2), F(e, 3 * k + 1), 0.0f);
    veskAIInstincts_RunAfter(s, now, (float)I(e, 3 * k + 3));
    // Holds back the special attack as well until this swing's wait is over.
    b->nextAttack = s->nextRun;
    return 0;
}

// The special attack's track is kept one up, so that a blow on track 0 is
// not taken for none.
int runningTrack(const tAIInstinctState* s) {
    return stdMath_TruncToInt(s->work[0]) - 1;
}

// Needs a charge in progress, since the track to stop comes from work[0]; it must be read before
// work[0] is cleared.
void endSpecial(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t now) {
    tThing* t = b->thing;
    if (t->render.puppet)
        veskPuppet_StopKey(t->render.puppet, runningTrack(s), VXAI_SPECIAL_FADE_SECS);
    vxSaber_Disable(t);
    s->work[0] = 0.0f;
    veskAIInstincts_RunAfter(s, now, (float)I(e, 8));
}

bool within(float d, float lo, float hi) {
    return d >= lo && d <= hi;
}

} // namespace

int vxAI_Startup() {
    int n = 0;
    // A failed registration does not stop the later ones; it only keeps the sum below four.
    for (const tAIInstinctDef& d : kInstincts)
        n += veskAI_RegisterInstinct(d.name, d.handler, d.enableMask, d.disableMask, d.eventMask) !=
             nullptr;
    return n == VXAI_NUM_INSTINCTS;
}

int vxAI_RandomBelow(int n) {
    if (n <= 1) return 0;
    // A fraction of exactly 1 would give n itself.
    const int k = stdMath_TruncToInt(rnd() * (float)n);
    return k < n ? k : n - 1;
}

int vxAI_SaberFighting(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                       tAIEventArg) {
    tThing* t = b->thing;
    tThing* target = b->target.thing;
    if (event || !t || !t->gameInfo || !target) return 0;
    // A dead or lost target is dropped before the held test, so even a frozen actor lets go of it.
    // This is the one path that returns 1.
    if (veskAIInstincts_IsOut(target)) {
        if (b->mode & AI_MODE_ENGAGED) {
            veskSoundClass_PlayModeRandom(t, VXAI_SOUND_VICTORY);
            veskPuppet_PlaySubmode(t, VXAI_SUBMODE_VICTORY, nullptr);
        }
        veskAIInstincts_LoseTarget(b);
        return 1;
    }
    if (actorFlagsOf(t) & kHeld) return 0;
    const tGamePlayerInfo* r = t->gameInfo;
    // A blade not at full length is armed and told to extend on each look, before the wait for the
    // next attack is tested.
    if (r->blade.length < r->bladeFullLength) {
        veskPuppet_SetArmedMode(t, VXAI_ARMED_SABER);
        t->gameFlags |= GAMEF_EXTENDING;
    }
    const uint32_t now = veskAI_Now();
    veskAIInstincts_RunAfter(s, now, VXAI_FIGHT_MS);
    if (now < b->nextAttack) return 0;

    veskAIMove_TrackTarget(b);
    const tAITargetTrack& track = b->target;
    const bool hidden = track.sight == AI_TARGET_BLOCKED;
    // A distance of 0 lets through each leading attack whose reach is not negative, so the actor
    // swings blindly instead of guarding.
    if (hidden && ((actorFlagsOf(t) & kPoorSight) || (actorFlagsOf(target) & ACTOR_INVISIBLE)))
        return attack(b, e, s, now, 0.0f);
    if (!hidden) veskAIMove_SetLookTarget(b, &track.pos);
    const bool seen = track.sight == AI_TARGET_SEEN;
    // A chance of 0.3 guards in about three looks of ten; 0 goes straight to the attack without
    // drawing a number.
    if (!seen || (F(e, 0) != 0.0f && F(e, 0) > rnd())) return guard(b);
    return attack(b, e, s, now, track.distance);
}

int vxAI_ForcePowers(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t, tAIEventArg) {
    const uint32_t now = veskAI_Now();
    veskAIInstincts_RunAfter(s, now, (float)I(e, 0));
    veskAIMove_TrackTarget(b);
    tThing* target = b->target.thing;
    if (!b->thing || !target || b->target.sight != AI_TARGET_SEEN) return 0;
    // One draw serves all three powers, so their chances work as rising thresholds. With all in
    // range and chances 0.2, 0.5 and 0.6, a draw of 0.3 fails the first and picks power 2.
    const float r = rnd(), d = b->target.distance;
    int power = 0;
    // Power p has its range at 2p-1 and 2p, its chance at p+6 and its wait at p+9; the first that
    // passes wins.
    for (int p = 1; p <= 3 && !power; ++p)
        if (r < F(e, p + 6) && within(d, F(e, 2 * p - 1), F(e, 2 * p))) power = p;
    if (!power) return 0;
    veskServices_Ask(veskServices_cur.script.sendMessageToThingEx, 0.0f, b->thing, (tThing*)nullptr,
                     VXAI_MSG_USER0, (float)target->index, (float)power, 0.0f, 0.0f);
    veskAIInstincts_RunAfter(s, now, (float)I(e, power + 9));
    return 0;
}

int vxAI_SaberMove(tAIBlock*, tAIClassEntry*, tAIInstinctState*, uint32_t, tAIEventArg) {
    return 0;
}

int vxAI_SpecialAttack(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                       tAIEventArg arg) {
    tThing* t = b->thing;
    if (!t) return 0;
    const uint32_t now = veskAI_Now();
    if (event == AI_EVENT_TOUCHED) {
        tThing* player = veskPlayer_GetLocalThing();
        // Only the local player's touch during a charge counts; ending the charge at once keeps
        // one charge from hurting twice.
        if (s->work[0] == 0.0f || !arg.thing || arg.thing != player) return 0;
        veskThing_Damage(player, t, F(e, 7), VXSABER_DAMAGE_CLASS);
        veskSoundClass_PlayMode(t, VXAI_SOUND_SPECIAL_HIT);
        endSpecial(b, e, s, now);
        return 0;
    }
    if (event) return 0;
    // A timed run that finds a charge still marked means that it touched nobody in its time; the
    // blade goes off before a new charge is considered.
    if (s->work[0] != 0.0f) endSpecial(b, e, s, now);
    if (!b->target.thing) return 0;
    veskAIInstincts_RunAfter(s, now, (float)I(e, 0));
    if (now < b->nextAttack || rnd() > F(e, 1)) return 0;
    veskAIMove_TrackTarget(b);
    // Entries 2 and 3 bound the distance a charge may start from, both ends included.
    if (!within(b->target.distance, F(e, 2), F(e, 3))) return 0;
    veskSoundClass_PlayModeRandom(t, VXAI_SOUND_SPECIAL);
    setGuard(t, false);
    const int track = veskPuppet_PlaySubmode(t, I(e, 5), nullptr);
    if (track < 0) return 0;
    s->work[0] = (float)(track + 1);
    vxSaber_Enable(t, F(e, 7), VXAI_SPECIAL_REACH, 0.0f);
    veskAIMove_SetMoveTarget(b, &b->target.pos, VXAI_SPECIAL_SPEED);
    veskAIInstincts_RunAfter(s, now, (float)I(e, 4));
    // The charge lasts for entry 4's milliseconds, and saber fighting starts no swing in that
    // time.
    b->nextAttack = s->nextRun;
    return 0;
}
