// The registration table, the steps the instincts share, and the instincts
// with which an actor notices the world and picks its target.
#include <cmath>

#include "Ai/veskAIHearing.h"
#include "Ai/veskAIInstincts.h"
#include "Ai/veskAIMove.h"
#include "Engine/veskActor.h"
#include "Engine/veskMain.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWeapon.h"

// Registers the instincts by name and moves an actor between searching, alerted and fleeing by
// rewriting b->mode. While the actor searches, a candidate that tracking reports as seen passes
// through tryTarget to Acquire; once it is alerted, forget sends it back to searching through
// LoseTarget. Danger instead swaps searching for fleeing. The handlers share the block's target
// and keep their own memory in tAIInstinctState. The columns are name, handler, enable mask,
// disable mask and event mask; with fewer rows than AIINSTINCTS_COUNT the rest would be null
// entries that Register still passes on.
const tAIInstinctDef veskAIInstincts_aTable[AIINSTINCTS_COUNT] = {
    {"listen", veskAIInstinct_Listen, 0, 0, 0x7},
    {"lookfortarget", veskAIInstinct_LookForTarget, 0x204, 0, 0},
    {"lookforopposingtarget", veskAIInstinct_LookForOpposingTarget, 0x204, 0, 0},
    {"primaryfire", veskAIInstinct_PrimaryFire, 0x2, 0, 0x100},
    {"leap", veskAIInstinct_Leap, 0x2, 0, 0x104},
    {"charge", veskAIInstinct_Charge, 0x2, 0, 0x104},
    {"follow", veskAIInstinct_Follow, 0x2, 0x800, 0xe00},
    {"turretfire", veskAIInstinct_TurretFire, 0x2, 0x800, 0x100},
    {"opendoors", veskAIInstinct_OpenDoors, 0x2, 0, 0},
    {"jump", veskAIInstinct_Jump, 0, 0, 0x604},
    {"randomturn", veskAIInstinct_RandomTurn, 0x4, 0, 0},
    {"roam", veskAIInstinct_Roam, 0x4, 0, 0},
    {"flee", veskAIInstinct_Flee, 0x800, 0, 0xf05},
    {"sensedanger", veskAIInstinct_SenseDanger, 0x4, 0x800, 0x7},
    {"hitandrun", veskAIInstinct_HitAndRun, 0xc00, 0, 0},
    {"retreat", veskAIInstinct_Retreat, 0x2, 0x800, 0},
    {"circlestrafe", veskAIInstinct_CircleStrafe, 0x2, 0x800, 0},
    {"blindfire", veskAIInstinct_BlindFire, 0x2, 0xc00, 0},
    {"returnhome", veskAIInstinct_ReturnHome, 0, 0, 0x900},
    {"lobfire", veskAIInstinct_LobFire, 0x2, 0, 0x100},
    {"talk", veskAIInstinct_Talk, 0xffff, 0, 0},
    {"crouch", veskAIInstinct_Crouch, 0x2, 0, 0x100},
    {"withdraw", veskAIInstinct_Withdraw, 0x800, 0, 0xf05},
    {"dodge", veskAIInstinct_Dodge, 0, 0, 0x1003},
};

namespace {

constexpr uint32_t kDebugNoTarget = 0x200; // the developers' "notarget"
// Set as one group when a target is taken, always together with clearing AI_MODE_SEARCHING.
constexpr uint32_t kFoundMode =
    AI_MODE_ATTACKING | AI_MODE_SIGHTED | AI_MODE_HASTARGET | AI_MODE_ALERTED;
// Cleared when the target is lost. AI_MODE_ENGAGED is included though finding a target does not
// set it; AI_MODE_SIGHTED is not, so it keeps its value.
constexpr uint32_t kLostMode =
    AI_MODE_ATTACKING | AI_MODE_HASTARGET | AI_MODE_ALERTED | AI_MODE_ENGAGED;
constexpr float kCryLoudness = 3.0f;
constexpr float kDangerCry = 4.0f;
constexpr float kCloseNoise = 1.0f; // a noise this near is heard in front without sight
constexpr float kFrontDot = 0.5f;
constexpr float kAttackerChance = 0.1f;

// The parameters of the class line and the random fraction, short.
constexpr auto F = veskAIInstincts_F;
constexpr auto I = veskAIInstincts_I;
constexpr auto rnd = veskAIMove_Random;

bool isActorLike(const tThing* t) {
    return t->type == THING_ACTOR || t->type == THING_PLAYER;
}

// A maximum of zero or less counts as full health, which also avoids the division.
float healthFraction(const tThing* t) {
    const tActorInfo& a = t->typeInfo.actor;
    return a.maxHealth > 0.0f ? a.health / a.maxHealth : 1.0f;
}

// Heard: the first kind (2, 1, 0) near enough and in sight, or close in
// front, decides where the actor turns and perhaps walks.
void hearNoise(tAIBlock* b, const tAIClassEntry* e, tAIInstinctState* s) {
    // Works from the record of the actor's own sector, highest kind first, and stops after the
    // first noise that passes, so one call reacts to at most one noise.
    tThing* t = b->thing;
    const tAIHearingRecord* rec = veskAIHearing_GetRecord(t->sector);
    const tAIClass* c = b->aiClass;
    if (!rec) return;
    for (int k = AIHEARING_NUM_KINDS - 1; k >= 0; --k) {
        if (rec->loudness[k] == 0.0f) continue;
        tVector3 dir;
        float distance = 0.0f;
        const int sight = veskAIMove_CheckPosVisible(t, &t->pos, &rec->origin[k], -1.0f,
                                                     c->sightDistance, 0.0f, &dir, &distance);
        if (distance > c->hearDistance) continue;
        // An unseen noise still counts when it is nearer than 1.0 and less than 60 degrees off the
        // forward direction, where the dot product exceeds 0.5.
        if (sight != AI_TARGET_SEEN &&
            !(distance < kCloseNoise && gfxVector_Dot3(&t->orient.forward, &dir) > kFrontDot))
            continue;
        b->noisePos = rec->origin[k];
        // Keeps the loudest noise so far. Any value above zero also silences the first-contact
        // mood in veskAIInstinct_Listen.
        if (rec->loudness[k] > s->work[0]) s->work[0] = rec->loudness[k];
        // F0 is the chance to walk over: at 0 the actor only turns, and a move already under way
        // is not replaced.
        if (rnd() < F(e, 0) && !(b->mode & AI_MODE_MOVING)) {
            veskAIMove_SetMoveTarget(b, &b->noisePos, 1.0f);
            veskAIInstincts_Mood(b, SOUNDMODE_CURIOUS);
        }
        // Looks at where the source is now if it still exists, otherwise at the spot where the
        // noise was made.
        const tThing* source = rec->source[k];
        veskAIMove_SetLookTarget(b, source && source->type != THING_FREE ? &source->pos
                                                                         : &b->noisePos);
        return;
    }
}

// A target to look for under "lookfortarget": the class's alignment against
// the one players stand for.
bool searchesForPlayer(const tAIClass* c) {
    const float a = c->alignment;
    const float p = veskAI_alignmentPriority;
    // Below -1 the class hunts the player whatever side players stand for. From -1 up, both values
    // must be non-zero and of opposite sign: -1 against 1 searches, 1 against 1 does not, and 0
    // never does.
    if (a < -1.0f) return true;
    return a != 0.0f && p != 0.0f && ((a < 0.0f) != (p < 0.0f));
}

// Tracks the thing as the target; 1 when acquired.
int tryTarget(tAIBlock* b, tThing* target) {
    // The target is stored even when it turns out to be dead or unseen; only Acquire changes the
    // mode, so the actor goes on searching.
    veskAIInstincts_SetTarget(b, target);
    if (veskAIInstincts_IsOut(target)) return 0;
    veskAIMove_TrackTarget(b);
    return b->target.sight == AI_TARGET_SEEN ? veskAIInstincts_Acquire(b) : 0;
}

// Alerted: the target forgotten I1 ms after it was last seen. 1 when lost.
int forget(tAIBlock* b, const tAIClassEntry* e, uint32_t now) {
    const int32_t limit = I(e, 1);
    // A limit of 0 means the target is never forgotten. With a limit of 5000 and a target last
    // seen at 20000, it is kept at 25000 and lost at any later time.
    if (!limit || veskAI_After(b->target.lastSeenMs, (float)limit) >= now) return 0;
    veskAIInstincts_LoseTarget(b);
    // Levels the head, which may still be pitched towards the lost target.
    const tVector3 level = {0.0f, 0.0f, 0.0f};
    veskActor_SetHeadAngles(b->thing, &level);
    return 1;
}

} // namespace

// Counts the entries for which registration returned non-null, so a result below AIINSTINCTS_COUNT
// means some were not registered.
int veskAIInstincts_Register() {
    int n = 0;
    for (const tAIInstinctDef& d : veskAIInstincts_aTable)
        n += veskAI_RegisterInstinct(d.name, d.handler, d.enableMask, d.disableMask, d.eventMask) !=
             nullptr;
    return n;
}

// ---- Shared steps ----

void veskAIInstincts_Mood(tAIBlock* b, int mode) {
    b->moods[0] = mode;
    veskSoundClass_PlayModeRandom(b->thing, mode);
}

// The shared end of a successful search. It swaps searching for the found flags, plays the alert
// sounds and posts a cry of kind 0 to the target's sector, carrying the actor's position and the
// target as its thing. The target becomes the second target too. The result is always 1, so
// callers can return it directly.
int veskAIInstincts_Acquire(tAIBlock* b) {
    tThing* t = b->thing;
    tThing* target = b->target.thing;
    b->mode = (b->mode & ~AI_MODE_SEARCHING) | kFoundMode;
    veskAIInstincts_Mood(b, SOUNDMODE_ALERT);
    veskSoundClass_PlayMode(t, SOUNDMODE_ACTIVATE);
    if (target) veskAIHearing_AddNoise(target->sector, &t->pos, 0, kCryLoudness, target);
    b->second.thing = target;
    return 1;
}

// Only the mode changes: b->target.thing stays set, so code that needs a live target must test the
// mode and not the pointer.
void veskAIInstincts_LoseTarget(tAIBlock* b) {
    b->mode = (b->mode & ~kLostMode) | AI_MODE_SEARCHING;
}

bool veskAIInstincts_ByPhysics(const tThing* t) {
    return t->moveType == MOVE_PHYSICS;
}

// Null counts as out, so callers can pass a target without testing it first.
bool veskAIInstincts_IsOut(const tThing* t) {
    return !t || (t->flags & (THINGF_REMOVE | THINGF_DEAD));
}

void veskAIInstincts_SetTarget(tAIBlock* b, tThing* thing) {
    // Setting the same thing again keeps the tracking already done this frame.
    if (b->target.thing == thing) return;
    b->target.thing = thing;
    // What was tracked this frame was another thing.
    b->target.frameStamp = veskMain_frameCount - 1;
}

// Handlers call this before their chance rolls and target tests, so a run that comes to nothing
// still waits out the interval.
void veskAIInstincts_RunAfter(tAIInstinctState* s, uint32_t now, float ms) {
    s->nextRun = veskAI_After(now, ms);
}

tVector3 veskAIInstincts_Turned(const tVector3& v, float yaw, float pitch) {
    tVector3 out = v;
    const tVector3 angles = {pitch, yaw, 0.0f};
    gfxVector_Rotate3InPlace(&out, &angles);
    return out;
}

tVector3 veskAIInstincts_Towards(const tThing* actor, const tVector3& point) {
    tVector3 d;
    gfxVector_Sub3(&d, &point, &actor->pos);
    // An actor standing exactly on the point has no direction and gets the zero vector, which
    // veskAIInstincts_Ahead turns into the actor's own position.
    if (gfxVector_Normalize3InPlace(&d) == 0.0f) return tVector3{0.0f, 0.0f, 0.0f};
    return d;
}

// The vector must be of unit length for the distance to hold; a negative distance gives a point on
// the opposite side.
tVector3 veskAIInstincts_Ahead(const tThing* actor, const tVector3& v, float distance) {
    tVector3 p;
    gfxVector_Scale3(&p, &v, distance);
    gfxVector_Add3InPlace(&p, &actor->pos);
    return p;
}

float veskAIInstincts_Secs() {
    return (float)veskAI_Now() * 0.001f;
}

tVector3 veskAIInstincts_FireOrigin(const tThing* actor) {
    tVector3 o;
    // The offset is given in the actor's own axes, so it is turned by the orientation before the
    // position is added.
    gfxMatrix_TransformVector(&o, &actor->typeInfo.actor.fireOffset, &actor->orient);
    gfxVector_Add3InPlace(&o, &actor->pos);
    return o;
}

tThing* veskAIInstincts_Shoot(tAIBlock* b, tTemplate* templ, const tVector3& aim,
                              const tVector3& origin, int weapon, int submode) {
    tThing* t = b->thing;
    // The weapon number is added to the first fire mode, so 0 plays SOUNDMODE_FIRE1 and 1 the mode
    // after it. The sound plays even when no shot results; the counter and the script message need
    // a real shot.
    veskSoundClass_PlayMode(t, SOUNDMODE_FIRE1 + weapon);
    tThing* shot = veskWeapon_Fire(t, templ, &aim, &origin, nullptr, submode, 1.0f, 0, 0.0f);
    if (shot) {
        ++veskAI_numShots;
        veskAI_TellScripts(t, shot, AI_MSG_FIRE, 0.0f);
    }
    return shot;
}

// ---- The instincts ----

int veskAIInstinct_Listen(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                          tAIEventArg arg) {
    if (!(b->mode & AI_MODE_SEARCHING)) return 0;
    if (event == AI_EVENT_HEARD) {
        hearNoise(b, e, s);
        return 0;
    }
    if (event != AI_EVENT_DAMAGED && event != AI_EVENT_TOUCHED) return 0;
    // The mood plays only while work[0] is zero. Setting 0.1 afterwards keeps repeated hits or
    // touches from repeating it, as does a noise heard earlier.
    if (s->work[0] == 0.0f) {
        veskAIInstincts_Mood(b, event == AI_EVENT_DAMAGED ? SOUNDMODE_SURPRISE : SOUNDMODE_CURIOUS);
        s->work[0] = 0.1f;
    }
    tThing* other = arg.thing;
    if (!other) return 0;
    tThing* t = b->thing;
    veskAIMove_SetLookTarget(b, &other->pos);
    // F1 is how far to walk towards the other thing: 0 turns the walk off, and a negative value
    // would lead away from it.
    if (!(b->mode & AI_MODE_MOVING) && F(e, 1) != 0.0f) {
        const tVector3 p =
            veskAIInstincts_Ahead(t, veskAIInstincts_Towards(t, other->pos), F(e, 1));
        veskAIMove_SetMoveTarget(b, &p, 2.5f);
    }
    // Only damage gets past this point, and then about one time in ten, when the other thing is an
    // actor or a player. A touch never makes a target.
    if (event != AI_EVENT_DAMAGED || !(rnd() < kAttackerChance) || !isActorLike(other)) return 0;
    // A friend keeps faith with the local player while players stand for
    // friends.
    if (b->aiClass->alignment == 1.0f && veskAI_alignmentPriority == 1.0f &&
        other == veskAI_LocalPlayer())
        return 0;
    // Takes the attacker without a sight check and without Acquire, so there is no alert sound and
    // no cry to others.
    veskAIInstincts_SetTarget(b, other);
    b->second.thing = other;
    b->mode = (b->mode & ~AI_MODE_SEARCHING) | kFoundMode;
    return 0;
}

int veskAIInstinct_LookForTarget(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                                 tAIEventArg) {
    if (event || (veskMain_state.debugModeFlags & kDebugNoTarget)) return 0;
    const uint32_t now = veskAI_Now();
    // Tested before the interval is set, so the forgetting check does not push back the next run.
    if (b->mode & AI_MODE_ALERTED) return forget(b, e, now);
    if (!(b->mode & AI_MODE_SEARCHING) || !searchesForPlayer(b->aiClass)) return 0;
    veskAIInstincts_RunAfter(s, now, (float)I(e, 0));
    // The order of choice is the block's own interest, then the distractor, then the local player.
    if (!b->interest && veskAI_pDistractor) return tryTarget(b, veskAI_pDistractor);
    tThing* target = b->interest ? b->interest : veskAI_LocalPlayer();
    if (!target) return 0;
    return tryTarget(b, target);
}

int veskAIInstinct_LookForOpposingTarget(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s,
                                         uint32_t event, tAIEventArg) {
    if (event || (veskMain_state.debugModeFlags & kDebugNoTarget)) return 0;
    const uint32_t now = veskAI_Now();
    if (b->mode & AI_MODE_ALERTED) return forget(b, e, now);
    if (!(b->mode & AI_MODE_SEARCHING)) return 0;
    veskAIInstincts_RunAfter(s, now, (float)I(e, 0));
    // An unaligned class has no opposing side. The interval is already set, so this is not tested
    // again before it ends.
    if (b->aiClass->alignment == 0.0f) return 0;
    // An interest is taken whatever its side; only without one does the search for a visible
    // opponent run.
    tThing* target = b->interest ? b->interest : veskAIMove_FindTarget(b);
    if (!target) return 0;
    return tryTarget(b, target);
}

int veskAIInstinct_SenseDanger(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                               tAIEventArg arg) {
    if (!(b->mode & AI_MODE_SEARCHING) || (b->mode & AI_MODE_FLEEING)) return 0;
    tThing* t = b->thing;
    // Worked out from the mode on entry. Assigning it later overwrites any mode change made by the
    // calls in between, so new steps must not rely on setting mode bits before that assignment.
    const uint32_t fleeing = (b->mode & ~AI_MODE_SEARCHING) | AI_MODE_FLEEING;
    switch (event) {
    case 0: {
        tThing* target = b->interest ? b->interest : veskAI_LocalPlayer();
        // F1 other than 0 makes the mere sight of the interest or local player frightening.
        // Alignment plays no part.
        if (F(e, 1) != 0.0f && target && !veskAIInstincts_IsOut(target)) {
            veskAIInstincts_SetTarget(b, target);
            veskAIMove_TrackTarget(b);
            if (b->target.sight == AI_TARGET_SEEN) {
                b->mode = fleeing;
                veskAIInstincts_Mood(b, SOUNDMODE_FEAR);
                veskAIHearing_AddNoise(t->sector, &t->pos, 1, kCryLoudness, t);
                b->fledFrom = target;
                return 1;
            }
        }
        // Nothing frightening in sight: look again in a second rather than every time the handler
        // is called.
        veskAIInstincts_RunAfter(s, veskAI_Now(), 1000.0f);
        return 0;
    }
    case AI_EVENT_DAMAGED:
        veskAIInstincts_Mood(b, SOUNDMODE_SURPRISE);
        // Flees from the root parent of what did the damage; without a thing, the earlier fledFrom
        // stays.
        if (arg.thing) b->fledFrom = veskThing_GetRootParent(arg.thing);
        b->mode = fleeing;
        return 1;
    case AI_EVENT_HEARD: {
        const tAIHearingRecord* rec = veskAIHearing_GetRecord(t->sector);
        // Only noise of kind 1 alarms, the kind this instinct itself posts. It must be strictly
        // louder than F0 and have a source to flee from.
        if (!rec || !(rec->loudness[1] > F(e, 0)) || !rec->source[1]) return 0;
        tThing* source = rec->source[1];
        const int sight = veskAIMove_CheckThingVisible(t, &t->pos, source, -1.0f,
                                                       b->aiClass->hearDistance, nullptr, nullptr);
        // Only distance and obstruction rule the source out, so it need not be fully seen as a
        // target must be.
        if (sight == AI_TARGET_TOOFAR || sight == AI_TARGET_BLOCKED) return 0;
        b->fledFrom = source;
        veskAIInstincts_Mood(b, SOUNDMODE_FEAR);
        veskAIHearing_AddNoise(t->sector, &t->pos, 1, kDangerCry, t);
        b->mode = fleeing;
        return 1;
    }
    default:
        return 0;
    }
}

int veskAIInstinct_Talk(tAIBlock* b, tAIClassEntry* e, tAIInstinctState* s, uint32_t event,
                        tAIEventArg) {
    if (event) return 0;
    veskAIInstincts_RunAfter(s, veskAI_Now(), (float)I(e, 0));
    // One roll for each interval of I0 ms, with F1 as the chance.
    if (!(rnd() < F(e, 1)) || !(b->mode & AI_MODE_ALERTED)) return 0;
    const float h = healthFraction(b->thing);
    int mood;
    // Fleeing is tested before engaged, so it decides when both are set. At 40 of 100 health, 0.4,
    // a fleeing actor shows fear, an engaged one boasts, and any other alerted one plays the
    // search mood.
    if (b->mode & AI_MODE_FLEEING)
        mood = h > 0.5f ? SOUNDMODE_GLOAT : SOUNDMODE_FEAR;
    else if (b->mode & AI_MODE_ENGAGED)
        mood = h < 0.25f ? SOUNDMODE_FEAR : SOUNDMODE_BOAST;
    else
        mood = h < 0.5f ? SOUNDMODE_SEARCH : SOUNDMODE_HAPPY;
    veskAIInstincts_Mood(b, mood);
    return 0;
}
