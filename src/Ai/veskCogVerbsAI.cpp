// The AI verbs. Each pops its arguments last first and pushes at most one
// result; a verb given anything but an AI actor does nothing and pushes its
// "missing" result. None of them sends network messages: the blocks reach
// the other machines through their own state message.
#include "Ai/veskCogVerbsAI.h"

#include <cmath>

#include "Ai/veskAI.h"
#include "Ai/veskAIInstincts.h"
#include "Ai/veskAIMove.h"
#include "Cog/veskCogVM.h"
#include "Engine/veskThing.h"

namespace {

using tPriority = tAlignmentPriority;

// The comparison with it is strict, so an entry of priority -1000 or less is never chosen.
constexpr int32_t kNeverWins = -1000;

// The slot number is the handle scripts get back when they add an entry, so entries must not be
// moved.
tPriority g_priorities[COGVERBSAI_PRIORITIES];
// One list for all scripts: a new first-thing verb replaces what another script was still stepping
// through.
tThing* g_view[COGVERBSAI_VIEW_LIST];
int32_t g_viewCount;
int32_t g_viewAt;

// The thing's block when it is an AI actor.
tAIBlock* blockOf(tThing* t) {
    // The block must point back at the thing, so a block that belongs to another one is not used.
    if (!t || t->controller != CONTROL_AI || !t->aiBlock || t->aiBlock->thing != t) return nullptr;
    return t->aiBlock;
}

// Takes the thing off the stack even when it turns out not to be an AI actor.
tAIBlock* popActor(tCog* cog) {
    return blockOf(veskCogVM_PopThing(cog));
}

void setMode(tAIBlock* b, uint32_t mode) {
    const uint32_t old = b->mode;
    // The new mode is stored before the message goes out, so its receivers find it in the block
    // and get the old one beside it. Setting bits that are already set sends nothing.
    b->mode = mode;
    if (mode != old) veskAI_SendModeChanged(b, old);
}

// Must follow each change to the table, or the alignment in use no longer matches it. The highest
// priority wins, and among equals the lowest slot, since only a greater one replaces it. An empty
// table gives 1.
void recompute() {
    int32_t best = kNeverWins;
    float value = 1.0f;
    for (const tPriority& p : g_priorities)
        if (p.used && p.priority > best) {
            best = p.priority;
            value = p.alignment;
        }
    veskAI_SetAlignmentPriority(value);
}

void pushIndex(tCog* cog, const tThing* t) {
    veskCogVM_PushInt(cog, t ? (int32_t)t->index : -1);
}

// The viewer's eye: for actors and players turned by the head and moved by
// the eye offset.
tMatrix34 viewOf(const tThing* t) {
    tMatrix34 m = t->orient;
    if (t->type == THING_ACTOR || t->type == THING_PLAYER) {
        // The head's turn comes before the eye offset, so the offset follows where the head
        // points. The position is set between the two because setting it last would wipe out the
        // offset.
        gfxMatrix_PostRotate(&m, &t->typeInfo.actor.headAngles);
        m.pos = t->pos;
        gfxMatrix_PostTranslate(&m, &t->typeInfo.actor.eyeOffset);
    } else {
        m.pos = t->pos;
    }
    return m;
}

template <bool Cone> void verbFirstThing(tCog* cog) {
    const uint32_t mask = (uint32_t)veskCogVM_PopInt(cog);
    const float distance = veskCogVM_PopFlex(cog);
    const float fov = veskCogVM_PopFlex(cog);
    tThing* viewer = veskCogVM_PopThing(cog);
    // Emptied before the viewer is checked, so that after a failed search the next-thing verbs
    // also give -1 and not leftovers of an earlier one.
    g_viewCount = 0;
    g_viewAt = 0;
    if (!viewer) {
        veskCogVM_PushInt(cog, -1);
        return;
    }
    const tMatrix34 view = viewOf(viewer);
    if (Cone)
        g_viewCount = veskAIMove_FirstThingInCone(viewer->sector, &view, fov, fov,
                                                  COGVERBSAI_VIEW_LIST, g_view, mask, distance);
    else if (viewer->sector)
        // A viewer in no sector has nowhere to start the walk.
        g_viewCount = veskAIMove_FirstThingInView(viewer->sector, &view, fov, fov,
                                                  COGVERBSAI_VIEW_LIST, g_view, mask, distance);
    pushIndex(cog, g_viewCount > 0 ? g_view[0] : nullptr);
}

void verbNextThing(tCog* cog) {
    // Steps before reading, because the first-thing verb has already given entry 0. With two
    // things found, the calls give entry 0, entry 1, then -1 from there on; the position stops at
    // the count.
    if (g_viewAt < g_viewCount) ++g_viewAt;
    pushIndex(cog, g_viewAt < g_viewCount ? g_view[g_viewAt] : nullptr);
}

void verbThingViewDot(tCog* cog) {
    tThing* target = veskCogVM_PopThing(cog);
    tThing* viewer = veskCogVM_PopThing(cog);
    if (!viewer || !target) {
        // Lies far outside the -1 to 1 of a real answer, so scripts can tell it apart.
        veskCogVM_PushFlex(cog, -1000.0f);
        return;
    }
    const tMatrix34 view = viewOf(viewer);
    tVector3 look = view.forward;
    gfxVector_Normalize3InPlace(&look);
    tVector3 d;
    // The result is 1 straight ahead, 0 at right angles and -1 behind. The look includes the turn
    // of an actor's head, but the line to the target starts at the viewer's position, not at its
    // eye.
    gfxVector_Sub3(&d, &target->pos, &viewer->pos);
    gfxVector_Normalize3InPlace(&d);
    veskCogVM_PushFlex(cog, gfxVector_Dot3(&look, &d));
}

void verbGetMode(tCog* cog) {
    const tAIBlock* b = popActor(cog);
    veskCogVM_PushInt(cog, b ? (int32_t)b->mode : -1);
}

template <bool Set> void verbChangeMode(tCog* cog) {
    const uint32_t bits = (uint32_t)veskCogVM_PopInt(cog);
    // The bits given are added or taken away and the others stay: with a mode of 5, clearing 4
    // leaves 1 and setting 2 gives 7.
    if (tAIBlock* b = popActor(cog)) setMode(b, Set ? b->mode | bits : b->mode & ~bits);
}

void verbGetMovePos(tCog* cog) {
    if (const tAIBlock* b = popActor(cog))
        veskCogVM_PushVector(cog, b->moveTarget.x, b->moveTarget.y, b->moveTarget.z);
}

void walkTo(tAIBlock* b, const tVector3& p) {
    // Keeps the block's present speed, so a script sets the speed before it sends the actor off.
    veskAIMove_SetMoveTarget(b, &p, b->moveSpeed);
}

void verbSetMovePos(tCog* cog) {
    float v[3];
    if (!veskCogVM_PopVector(cog, v)) return;
    if (tAIBlock* b = popActor(cog)) walkTo(b, tVector3{v[0], v[1], v[2]});
}

void verbSetMoveThing(tCog* cog) {
    tThing* target = veskCogVM_PopThing(cog);
    tAIBlock* b = popActor(cog);
    if (!b || !target) return;
    // The second record keeps the thing itself, while the walk gets only the place where it stands
    // at this moment.
    b->second.thing = target;
    walkTo(b, target->pos);
}

// Path point n of the block, n taken as unsigned; none past the count.
const tVector3* pathPoint(tCog* cog, tAIBlock** out) {
    // As unsigned, -1 becomes 4294967295 and fails the same test as any index past the end.
    const uint32_t n = (uint32_t)veskCogVM_PopInt(cog);
    tAIBlock* b = popActor(cog);
    *out = b;
    if (!b || !b->pathPoints || n >= b->numPathPoints) return nullptr;
    return &b->pathPoints[n];
}

void verbSetMoveFrame(tCog* cog) {
    tAIBlock* b;
    if (const tVector3* p = pathPoint(cog, &b)) walkTo(b, *p);
}

void verbSetLookFrame(tCog* cog) {
    tAIBlock* b;
    if (const tVector3* p = pathPoint(cog, &b)) veskAIMove_SetLookTarget(b, p);
}

void verbSetMoveSpeed(tCog* cog) {
    // The speed is kept between 0 and 2: 3 becomes 2 and -1 becomes 0.
    const float speed = veskCogVM_PopFlex(cog);
    tAIBlock* b = popActor(cog);
    // Not a number stands still.
    if (b) b->moveSpeed = speed > 2.0f ? 2.0f : speed > 0.0f ? speed : 0.0f;
}

void verbSetLookPos(tCog* cog) {
    float v[3];
    if (!veskCogVM_PopVector(cog, v)) return;
    const tVector3 p = {v[0], v[1], v[2]};
    if (tAIBlock* b = popActor(cog)) veskAIMove_SetLookTarget(b, &p);
}

void verbJump(tCog* cog) {
    const float factor = veskCogVM_PopFlex(cog);
    float v[3];
    const int popped = veskCogVM_PopVector(cog, v);
    tAIBlock* b = popActor(cog);
    const tVector3 p = {v[0], v[1], v[2]};
    // Only an actor attached to something can jump; one in mid-air ignores the verb.
    if (popped && b && b->thing->attachFlags) veskAIMove_Jump(b, &p, factor);
}

void verbSetFireTarget(tCog* cog) {
    tThing* target = veskCogVM_PopThing(cog);
    tAIBlock* b = popActor(cog);
    if (!b) return;
    // No target is a valid argument here: it clears the target and, below, the mode bit. The time
    // is set afterwards, so the new target starts out as if just seen.
    veskAIInstincts_SetTarget(b, target);
    b->target.lastSeenMs = veskAI_Now();
    setMode(b, target ? b->mode | AI_MODE_HASTARGET : b->mode & ~AI_MODE_HASTARGET);
}

// An actor thing with a block.
tAIBlock* actorBlock(tThing* t) {
    // Goes by the thing's type and not by its controller, unlike blockOf.
    return t && t->type == THING_ACTOR && t->aiBlock && t->aiBlock->thing == t ? t->aiBlock
                                                                               : nullptr;
}

void verbIsTargetInSight(tCog* cog) {
    // Reads the verdict of the last refresh and makes no sight check of its own.
    const tAIBlock* b = actorBlock(veskCogVM_PopThing(cog));
    veskCogVM_PushInt(cog, b && b->target.sight == AI_TARGET_SEEN ? 1 : 0);
}

void verbFlee(tCog* cog) {
    tThing* from = veskCogVM_PopThing(cog);
    tAIBlock* b = actorBlock(veskCogVM_PopThing(cog));
    if (!b || !from) return;
    // Set before the mode, because setMode sends its message at once and the receivers may look
    // for what to flee from.
    b->fledFrom = from;
    setMode(b, b->mode | AI_MODE_FLEEING);
}

void verbSetClass(tCog* cog) {
    tAIClass* c = veskCogVM_PopAIClass(cog);
    tAIBlock* b = popActor(cog);
    if (!c || !b) return;
    // The thing and its block each hold the class and must agree: veskAIMove_FindTarget reads the
    // seeker's from the block and the others' from their things.
    b->thing->aiClass = c;
    veskAI_SetBlockClass(b, c);
}

void verbGetAlignment(tCog* cog) {
    const tAIBlock* b = popActor(cog);
    // An actor without a class gives the same 0 as one that takes no side.
    veskCogVM_PushFlex(cog, b && b->aiClass ? b->aiClass->alignment : 0.0f);
}

void verbSetAlignment(tCog* cog) {
    const float alignment = veskCogVM_PopFlex(cog);
    tAIBlock* b = popActor(cog);
    // Written to the class, not to the actor, so it changes side for everyone that shares the
    // class.
    if (b && b->aiClass) b->aiClass->alignment = alignment;
}

void verbSetInterest(tCog* cog) {
    tThing* interest = veskCogVM_PopThing(cog);
    tAIBlock* b = popActor(cog);
    // The finders take the local player when no interest is set.
    if (b) b->interest = interest == veskAI_LocalPlayer() ? nullptr : interest;
}

void verbGetInterest(tCog* cog) {
    const tAIBlock* b = popActor(cog);
    // Gives -1 for the local player too, since verbSetInterest stores that one as none.
    pushIndex(cog, b ? b->interest : nullptr);
}

void verbSetDistractor(tCog* cog) {
    veskAI_SetDistractor(veskCogVM_PopThing(cog));
}

// Takes the first free slot and pushes its number, which airemovealignmentpriority expects back; a
// full table gives -1. Equal entries are not merged, so each needs its own removal.
void verbAddAlignmentPriority(tCog* cog) {
    const int32_t priority = veskCogVM_PopInt(cog);
    const float alignment = veskCogVM_PopFlex(cog);
    for (int32_t i = 0; i < COGVERBSAI_PRIORITIES; ++i) {
        if (g_priorities[i].used) continue;
        g_priorities[i] = tPriority{1, alignment, priority};
        recompute();
        veskCogVM_PushInt(cog, i);
        return;
    }
    veskCogVM_PushInt(cog, -1);
}

void verbRemoveAlignmentPriority(tCog* cog) {
    const int32_t i = veskCogVM_PopInt(cog);
    if (i == -1) {
        veskCogVerbsAI_ClearPriorities();
        // Clearing the table does not recompute, so the value of an empty table is set by hand.
        veskAI_SetAlignmentPriority(1.0f);
    } else if (i >= 0 && i < COGVERBSAI_PRIORITIES) {
        // A freed slot is handed out again, so a script that keeps an old number may later remove
        // another's entry.
        g_priorities[i] = tPriority{};
        recompute();
    }
}

// Both next-thing names run the same function because both searches fill the same list.
const tCogVerb kVerbs[] = {
    {"aigetmode", verbGetMode},
    {"aisetmode", verbChangeMode<true>},
    {"aiclearmode", verbChangeMode<false>},
    {"aigetmovepos", verbGetMovePos},
    {"aisetmovepos", verbSetMovePos},
    {"firstthinginview", verbFirstThing<false>},
    {"firstthingincone", verbFirstThing<true>},
    {"nextthinginview", verbNextThing},
    {"nextthingincone", verbNextThing},
    {"thingviewdot", verbThingViewDot},
    {"aisetfiretarget", verbSetFireTarget},
    {"aisetmovething", verbSetMoveThing},
    {"aisetlookpos", verbSetLookPos},
    {"aisetmovespeed", verbSetMoveSpeed},
    {"aisetlookframe", verbSetLookFrame},
    {"aisetmoveframe", verbSetMoveFrame},
    {"isaitargetinsight", verbIsTargetInSight},
    {"aiflee", verbFlee},
    {"aisetclass", verbSetClass},
    {"aijump", verbJump},
    {"aigetalignment", verbGetAlignment},
    {"aisetalignment", verbSetAlignment},
    {"aisetinterest", verbSetInterest},
    {"aigetinterest", verbGetInterest},
    {"aisetdistractor", verbSetDistractor},
    {"aiaddalignmentpriority", verbAddAlignmentPriority},
    {"airemovealignmentpriority", verbRemoveAlignmentPriority},
};

} // namespace

void veskCogVerbsAI_Register(tCogSymbolTable* globals) {
    veskCog_RegisterVerbs(globals, kVerbs, (int)(sizeof kVerbs / sizeof kVerbs[0]));
}

tCogVerbTables veskCogVerbsAI_Tables() {
    // Works on a copy: the engine's own tables stay as they are, and only the AI entry of the
    // result is replaced.
    tCogVerbTables t = veskCog_ownVerbTables;
    t.ai = veskCogVerbsAI_Register;
    return t;
}

// Drops the thing pointers kept from the last search, which would otherwise outlive their things.
// Until a new search, the next-thing verbs give -1.
void veskCogVerbsAI_ClearView() {
    for (tThing*& t : g_view) t = nullptr;
    g_viewCount = 0;
    g_viewAt = 0;
}

// A free slot is copied out as well and returns 1; its used field tells it apart. Only a bad index
// or no place to write gives 0.
int veskCogVerbsAI_GetPriority(int i, tAlignmentPriority* out) {
    if (i < 0 || i >= COGVERBSAI_PRIORITIES || !out) return 0;
    *out = g_priorities[i];
    return 1;
}

int veskCogVerbsAI_SetPriorities(const tAlignmentPriority* list, int count) {
    // All or nothing: a list of any other length changes no slot, so the table is never half
    // replaced.
    if (!list || count != COGVERBSAI_PRIORITIES) return 0;
    for (int i = 0; i < count; ++i) g_priorities[i] = list[i];
    recompute();
    return 1;
}

// Leaves the alignment in use as it was; a caller that wants it back at 1 must set it, as
// verbRemoveAlignmentPriority does.
void veskCogVerbsAI_ClearPriorities() {
    for (tPriority& p : g_priorities) p = tPriority{};
}
