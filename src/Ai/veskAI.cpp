/*
 * Runs the AI of things from a fixed pool of blocks: a thing with an AI class takes a block, and
 * the tick walks the blocks and runs the instincts that are due. Instinct handlers are reached in
 * two ways, by the scheduler at their time and by events delivered at once, and both go round
 * again when the block's mode word changes, up to a limit. The block array, the stack of free
 * indexes and the highest used index must agree, so taking, freeing and moving a block update them
 * together. Start-up comes before opening, and both closing and shutdown empty the pool.
 */
#include "Ai/veskAI.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Ai/veskAIHearing.h"
#include "Ai/veskAIInstincts.h"
#include "Ai/veskAIMove.h"
#include "Ai/veskCogVerbsAI.h"
#include "Cog/veskCog.h"
#include "Engine/veskMain.h"
#include "Engine/veskServices.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskTrackThing.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdMath.h"
#include "General/stdPlatform.h"

// A slot is in use while its thing is set. Things point straight into this array, so whoever moves
// a block must also correct its thing's pointer.
tAIBlock veskAI_aBlocks[AI_MAX_BLOCKS];
// Upper end for the loops over blocks, -1 when none is used. Slots below it may be free, so the
// loops still have to test each one.
int32_t veskAI_highestBlock = -1;
tThing* veskAI_pDistractor;
float veskAI_alignmentPriority = 1.0f;
int veskAI_open;
uint32_t veskAI_numShots;

namespace {

constexpr uint32_t kDefaultRunMs = 1000;  // an instinct that sets no time of its own
constexpr uint32_t kLongestWaitMs = 5000; // a block is looked at at least this often
// "aievent" for an interest thing that is gone.
constexpr float kInterestGone = 65536.0f;
// The points of a thing come with its line: at most the line's words, the
// rest from what is left of the file.
constexpr int kPointWordBytes = 8;

int g_started;
tAIInstinct g_instincts[AI_MAX_INSTINCTS];
int g_numInstincts;
// The first g_numFree entries are the free slots, and the next one handed out is the last of them.
int32_t g_freeStack[AI_MAX_BLOCKS];
int g_numFree;

tHostServices* hs() {
    return veskMain_pHS;
}

void resetPool() {
    // The things are gone by now (the world is freed before the AI
    // closes): only the blocks' own arrays are left to free.
    for (tAIBlock& b : veskAI_aBlocks) {
        // Freed before the block is overwritten, as the block holds the pointer to the array.
        if (b.pathPoints) hs()->memFree(b.pathPoints);
        b = tAIBlock{};
    }
    // Handed out 0, 1, 2, ... in order: index 0 on top.
    for (int i = 0; i < AI_MAX_BLOCKS; ++i) g_freeStack[i] = AI_MAX_BLOCKS - 1 - i;
    g_numFree = AI_MAX_BLOCKS;
    veskAI_highestBlock = -1;
}

int32_t indexOf(const tAIBlock* b) {
    const ptrdiff_t i = b - veskAI_aBlocks;
    return i >= 0 && i < AI_MAX_BLOCKS ? (int32_t)i : -1;
}

bool isActorLike(const tThing* t) {
    return t->type == THING_ACTOR || t->type == THING_PLAYER;
}

// Removed, killed or without health left.
bool isOut(const tThing* t) {
    // The test is written as "not above zero" so that a NaN health counts as out as well.
    if (t->flags & (THINGF_REMOVE | THINGF_DEAD)) return true;
    return isActorLike(t) && !(t->typeInfo.actor.health > 0.0f);
}

// Unlike isOut this ignores health but catches a freed thing, which a block's interest pointer can
// still refer to.
bool isGone(const tThing* t) {
    return t->type == THING_FREE || (t->flags & (THINGF_REMOVE | THINGF_DEAD));
}

// The rounds limit reached: said once per block.
void warnRounds(tAIBlock* b, const char* what) {
    if (b->warned) return;
    b->warned = 1;
    STD_WARNING("AI block %d (%s): the mode word kept changing in %s; cut after %d rounds.\n",
                indexOf(b), b->thing ? b->thing->name : "", what, AI_MAX_MODE_ROUNDS);
}

// The instincts of the block's class that the block runs.
uint32_t entriesOf(const tAIBlock* b) {
    if (!b->aiClass) return 0;
    uint32_t n = b->numInstincts;
    if (n > (uint32_t)b->aiClass->numInstincts) n = (uint32_t)b->aiClass->numInstincts;
    return n > AICLASS_MAX_INSTINCTS ? AICLASS_MAX_INSTINCTS : n;
}

// Offers the event to the instincts in class order until one returns non-zero. If the mode word
// then differs from the round's start, another round delivers AI_EVENT_MODECHANGED with the old
// mode, and so on until the mode holds still or the round limit is reached.
void deliver(tAIBlock* b, uint32_t event, tAIEventArg arg) {
    for (int round = 0;; ++round) {
        // Fetched anew each round, because a handler of the round before may have killed the thing
        // or freed the block.
        tThing* t = b->thing;
        if (!b->aiClass || !t || isOut(t) || (veskMain_state.debugModeFlags & ENGINE_DEBUG_AI_OFF))
            return;
        // Taken before the sleep bit is cleared, so waking up counts as a mode change and brings a
        // second round.
        const uint32_t saved = b->mode;
        if (saved & AI_MODE_DISABLED) return;
        if (saved & AI_MODE_ASLEEP) {
            // Only a heard noise wakes a sleeping block; other events are dropped and not kept for
            // later.
            if (event != AI_EVENT_HEARD) return;
            b->mode &= ~AI_MODE_ASLEEP;
        }
        // The scripts hear of the new mode before the instincts do.
        if (event == AI_EVENT_MODECHANGED)
            veskAI_TellScripts(t, nullptr, AI_MSG_AIEVENT, (float)b->mode);
        for (uint32_t i = 0; i < entriesOf(b); ++i) {
            tAIClassEntry* e = &b->aiClass->instincts[i];
            tAIInstinctState* s = &b->states[i];
            if ((s->flags & AI_INSTINCT_DISABLED) || !(e->eventMask & event) || !e->handler)
                continue;
            if (e->handler(b, e, s, event, arg)) break;
        }
        // Compares the whole word at the end of the round, so a change that was undone within the
        // round goes unnoticed.
        if (b->mode == saved) return;
        if (round + 1 >= AI_MAX_MODE_ROUNDS) {
            warnRounds(b, "an event's delivery");
            return;
        }
        // Later rounds carry the change alone; the original event and its other thing are not
        // delivered twice.
        event = AI_EVENT_MODECHANGED;
        arg = tAIEventArg{nullptr, saved};
    }
}

// ---- The engine's entries ----

uint32_t getFlags(const tAIBlock* b) {
    return b->mode;
}
// Writes the word directly and sends no mode-changed event.
void setFlags(tAIBlock* b, uint32_t mode) {
    b->mode = mode;
}
void getPendingAttack(const tAIBlock* b, float* value, int* number, uint32_t* flags) {
    *value = b->attackValue;
    *number = b->attackNumber;
    *flags = b->attackFlags;
}
float getAlignment(const tAIClass* c) {
    return c->alignment;
}
void open() {
    veskAI_Open();
}
tAIClass* classByIndex(int index) {
    const tWorld* w = veskWorld_pCurWorld;
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (!w || !w->aiClasses || index < 0 || (uint32_t)index >= w->numAIClasses) return nullptr;
    return &w->aiClasses[index];
}
void hearingOpen() {
    veskAIHearing_Open();
}

// A decimal number alone, as "%d" reads it.
int readBlockNumber(const char* text, int* out) {
    if (!text) return 0;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    const long v = strtol(text, &end, 10);
    // Only what follows the digits is let through: "12 x" gives 12, while "x" or a number beyond
    // 32 bits returns 0 and leaves out untouched.
    if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return 0;
    *out = (int)v;
    return 1;
}

void print(const char* format, ...) STD_PRINTF_LIKE(1, 2);
void print(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Lines longer than 511 characters are cut.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    veskServices_Tell(veskServices_cur.players.consolePrint, (const char*)text);
}

} // namespace

// ---- Start-up and levels ----

int veskAI_Startup() {
    if (g_started) return 0;
    veskAI_alignmentPriority = 1.0f;
    for (tAIInstinct& i : g_instincts) i = tAIInstinct{};
    g_numInstincts = 0;
    // Must be set before the registration below, since veskAI_RegisterInstinct refuses while the
    // AI is not started.
    g_started = 1;
    veskAIInstincts_Register();
    veskCogVerbsAI_ClearPriorities();
    resetPool();
    return 1;
}

void veskAI_Shutdown() {
    if (!g_started) return;
    resetPool();
    g_numInstincts = 0;
    veskAI_pDistractor = nullptr;
    veskAI_open = 0;
    g_started = 0;
}

// Returns 0 both before start-up and when already open. It leaves the blocks alone: start-up or
// the last close has emptied them.
int veskAI_Open() {
    if (!g_started || veskAI_open) return 0;
    veskAI_alignmentPriority = 1.0f;
    // A distractor of the last level would be a thing of a freed world.
    veskAI_pDistractor = nullptr;
    veskAI_open = 1;
    return 1;
}

void veskAI_Close() {
    if (!veskAI_open) return;
    resetPool();
    // The scripts' list of things in view points into the world that goes.
    veskCogVerbsAI_ClearView();
    veskAI_pDistractor = nullptr;
    veskAI_open = 0;
}

void veskAI_FillServices(tAIServices* s) {
    if (!s) return;
    s->startup = veskAI_Startup;
    s->shutdown = veskAI_Shutdown;
    s->open = open;
    s->close = veskAI_Close;
    s->newBlock = veskAI_NewBlock;
    s->freeBlock = veskAI_FreeBlock;
    s->parseThingParam = veskAI_ParseThingParam;
    s->tick = veskAI_Tick;
    s->sendEvent = veskAI_SendEvent;
    s->hearingOpen = hearingOpen;
    s->hearingClose = veskAIHearing_Close;
    s->hearingAddNoise = veskAIHearing_AddNoise;
    s->classStartup = veskAIClass_Startup;
    s->classShutdown = veskAIClass_Shutdown;
    s->classLoad = veskAIClass_Load;
    s->classLoadSection = veskAIClass_LoadSection;
    s->classFreeClasses = veskAIClass_FreeClasses;
    s->moveThingTick = veskAIMove_ThingTick;
    s->moveFirePrimary = veskAIMove_Fire;
    s->moveFireSecondary = veskAIMove_Leap;
    s->moveLobProjectile = veskAIMove_Charge;
    s->moveFirstThingInView = veskAIMove_FirstThingInView;
    s->getBlockFlags = getFlags;
    s->setBlockFlags = setFlags;
    s->setBlockClass = veskAI_SetBlockClass;
    s->getPendingAttack = getPendingAttack;
    s->getClassAlignment = getAlignment;
    s->classGetByIndex = classByIndex;
}

// ---- Blocks ----

void veskAI_NewBlock(tThing* t) {
    if (!t) return;
    if (t->aiBlock && t->aiBlock->thing == t) return;
    // Without a class or a free slot the thing loses its controller, so it is not left under AI
    // control with no block.
    if (!t->aiClass || g_numFree <= 0) {
        t->controller = CONTROL_NONE;
        t->aiBlock = nullptr;
        return;
    }
    const int32_t i = g_freeStack[--g_numFree];
    if (i > veskAI_highestBlock) veskAI_highestBlock = i;
    tAIBlock* b = &veskAI_aBlocks[i];
    t->aiBlock = b;
    // Home is where the thing stands and looks right now, so it has to be placed before it gets
    // its block.
    b->homePos = t->pos;
    b->homeLook = t->orient.forward;
    b->thing = t;
    b->aiClass = t->aiClass;
    b->mode = AI_MODE_NEW;
    b->numInstincts = (uint32_t)t->aiClass->numInstincts;
    b->moveSpeed = 1.5f;
    b->interest = nullptr;
}

void veskAI_FreeBlock(tThing* t) {
    if (!t || !t->aiBlock) return;
    tAIBlock* b = t->aiBlock;
    // Cleared before the ownership test: a thing holding a pointer to another's block lets go of
    // it, and the owner keeps the block.
    t->aiBlock = nullptr;
    const int32_t i = indexOf(b);
    if (i < 0 || b->thing != t) return;
    if (b->pathPoints) hs()->memFree(b->pathPoints);
    *b = tAIBlock{};
    if (i == veskAI_highestBlock) {
        // Steps down over free slots: with 0, 1 and 4 in use, freeing 4 gives 1.
        int32_t h = i - 1;
        while (h >= 0 && !veskAI_aBlocks[h].thing) --h;
        veskAI_highestBlock = h;
    }
    if (g_numFree < AI_MAX_BLOCKS) g_freeStack[g_numFree++] = i;
}

// Puts the thing's block at the given index by swapping the two slots, so a block already there
// survives in the old slot. Returns 1 at once if it is there already.
int veskAI_MoveBlock(tThing* t, int index) {
    if (!t || !t->aiBlock || t->aiBlock->thing != t || index < 0 || index >= AI_MAX_BLOCKS)
        return 0;
    const int32_t from = indexOf(t->aiBlock);
    if (from < 0) return 0;
    if (from == index) return 1;
    tAIBlock& a = veskAI_aBlocks[from];
    tAIBlock& b = veskAI_aBlocks[index];
    const tAIBlock held = b;
    // Plain copies: the path arrays change slots with their blocks, and nothing is allocated or
    // freed.
    b = a;
    a = held;
    t->aiBlock = &b;
    if (a.thing) {
        a.thing->aiBlock = &a;
    } else {
        // The slot was free: the one left behind is free now.
        for (int i = 0; i < g_numFree; ++i)
            if (g_freeStack[i] == index) g_freeStack[i] = from;
    }
    // Searched from the top, because the swap can move the limit either way: the only block going
    // from 2 to 9 raises it, and going back lowers it.
    int32_t h = AI_MAX_BLOCKS - 1;
    while (h >= 0 && !veskAI_aBlocks[h].thing) --h;
    veskAI_highestBlock = h;
    return 1;
}

// With a null class the count becomes 0, and the scheduler and event delivery then pass the block
// over. The instinct states in the block are not touched.
void veskAI_SetBlockClass(tAIBlock* b, tAIClass* c) {
    if (!b) return;
    b->aiClass = c;
    b->numInstincts = c ? (uint32_t)c->numInstincts : 0;
}

int veskAI_ParseThingParam(tConffileArg* arg, tThing* t, int wordId) {
    tAIBlock* b = t ? t->aiBlock : nullptr;
    if (!b || !arg || !arg->value) return 0;
    // The count must come before the points and is accepted once; a second one would replace an
    // array that is in use.
    if (wordId == PATHWORD_NUMFRAMES) {
        int n = 0;
        if (b->pathPoints || !readBlockNumber(arg->value, &n) || n < 1) return 0;
        // A count above one line's words has to be covered by the rest of the file, so that a
        // wrong number does not claim a huge array.
        if (n > STDCONFFILE_MAX_ARGS &&
            !veskWorld_CountFits(n - STDCONFFILE_MAX_ARGS, kPointWordBytes))
            return 0;
        auto* points = static_cast<tVector3*>(hs()->memAlloc((size_t)n * sizeof(tVector3)));
        if (!points) return 0;
        memset(points, 0, (size_t)n * sizeof(tVector3));
        b->pathPoints = points;
        b->sizePathPoints = (uint32_t)n;
        b->numPathPoints = 0;
        return 1;
    }
    if (wordId == PATHWORD_FRAME) {
        tVector3 p;
        // Before a count was read the size is 0, so a point is refused here. The finite tests are
        // needed because %f also accepts "nan" and "inf".
        if (b->numPathPoints >= b->sizePathPoints ||
            sscanf(arg->value, "(%f/%f/%f)", &p.x, &p.y, &p.z) != 3 || !std::isfinite(p.x) ||
            !std::isfinite(p.y) || !std::isfinite(p.z))
            return 0;
        b->pathPoints[b->numPathPoints++] = p;
        return 1;
    }
    return 0;
}

// ---- The scheduler and events ----

void veskAI_Tick(float) {
    const uint32_t now = veskAI_Now();
    // The limit is read again on each step, so a block created higher up by a handler is still
    // visited in this tick.
    for (int32_t i = 0; i <= veskAI_highestBlock; ++i) {
        tAIBlock* b = &veskAI_aBlocks[i];
        tThing* t = b->thing;
        if (!b->aiClass || !t || isOut(t) || (b->mode & (AI_MODE_ASLEEP | AI_MODE_DISABLED)))
            continue;
        // Repeated every frame until a script sets another interest.
        if (b->interest && isGone(b->interest))
            veskAI_TellScripts(t, nullptr, AI_MSG_AIEVENT, kInterestGone);
        if (now >= b->nextUpdate) veskAI_RunInstincts(b);
    }
}

// Runs each enabled instinct that is due, then sets the block's next look to the earliest time
// found. A handler that returns non-zero after the mode changed ends the pass; the change is
// delivered as an event and the pass starts over under the new mode.
void veskAI_RunInstincts(tAIBlock* b) {
    if (!b) return;
    uint32_t now = veskAI_Now();
    uint32_t earliest = veskAI_After(now, (float)kLongestWaitMs);
    uint32_t saved = b->mode;
    for (int round = 0;; ++round) {
        bool changed = false;
        for (uint32_t i = 0; i < entriesOf(b); ++i) {
            tAIClassEntry* e = &b->aiClass->instincts[i];
            tAIInstinctState* s = &b->states[i];
            // One common bit with the enable mask is enough to allow an instinct, and one with the
            // disable mask to block it. Those passed over here do not affect the next look.
            if ((s->flags & AI_INSTINCT_DISABLED) || !(e->enableMask & b->mode) ||
                (e->disableMask & b->mode))
                continue;
            if (now >= s->nextRun) {
                // Set before the call so that the handler can replace it with a time of its own.
                // Left alone, an instinct run at 2000 is due at 3000.
                s->nextRun = veskAI_After(now, (float)kDefaultRunMs);
                const int result = e->handler ? e->handler(b, e, s, 0, tAIEventArg{}) : 0;
                // A mode change with a zero result does not restart the pass; the instincts after
                // it are just tested against the new mode.
                if (result && b->mode != saved) {
                    changed = true;
                    break;
                }
                now = veskAI_Now();
            }
            if (s->nextRun < earliest) earliest = s->nextRun;
        }
        // A handler that freed the block leaves it as it was freed.
        if (!b->thing) return;
        if (!changed) break;
        if (round + 1 >= AI_MAX_MODE_ROUNDS) {
            warnRounds(b, "a scheduled pass");
            break;
        }
        veskAI_SendModeChanged(b, saved);
        if (!b->thing) return;
        saved = b->mode;
        now = veskAI_Now();
    }
    // At time 2000, instincts due at 2600 and 3000 give 2600; with none enabled it is 7000.
    b->nextUpdate = earliest;
}

void veskAI_SendEvent(tAIBlock* b, uint32_t event, tThing* other) {
    if (b) deliver(b, event, tAIEventArg{other, 0});
}

void veskAI_SendModeChanged(tAIBlock* b, uint32_t oldMode) {
    if (b) deliver(b, AI_EVENT_MODECHANGED, tAIEventArg{nullptr, oldMode});
}

// ---- The registry ----

tAIInstinct* veskAI_RegisterInstinct(const char* name, tAIInstinctFunc handler, uint32_t enableMask,
                                     uint32_t disableMask, uint32_t eventMask) {
    // Names are not checked for duplicates; of two equal ones veskAI_FindInstinct returns the
    // first.
    if (!g_started || !name || g_numInstincts >= AI_MAX_INSTINCTS) return nullptr;
    tAIInstinct* e = &g_instincts[g_numInstincts++];
    // Names too long for the field are cut, and the lookup then matches only the cut form.
    snprintf(e->name, sizeof e->name, "%s", name);
    e->handler = handler;
    e->enableMask = enableMask;
    e->disableMask = disableMask;
    e->eventMask = eventMask;
    return e;
}

tAIInstinct* veskAI_FindInstinct(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < g_numInstincts; ++i)
        if (!strcmp(g_instincts[i].name, name)) return &g_instincts[i];
    return nullptr;
}

int veskAI_NumInstincts() {
    return g_numInstincts;
}

// ---- Distractor and alignment ----

void veskAI_SetDistractor(tThing* thing) {
    tThing* player = veskAI_LocalPlayer();
    for (int32_t i = 0; veskAI_pDistractor && i <= veskAI_highestBlock; ++i)
        if (veskAI_aBlocks[i].target.thing == veskAI_pDistractor)
            veskAI_aBlocks[i].target.thing = player;
    veskAI_pDistractor = thing;
    for (int32_t i = 0; thing && player && i <= veskAI_highestBlock; ++i)
        if (veskAI_aBlocks[i].target.thing == player) veskAI_aBlocks[i].target.thing = thing;
}

void veskAI_SetAlignmentPriority(float priority) {
    veskAI_alignmentPriority = priority;
}

// ---- Helpers ----

void veskAI_TellScripts(tThing* thing, tThing* source, int message, float param) {
    if (thing) veskCog_SendMessageToThingEx(thing, source, message, param, 0.0f, 0.0f, 0.0f);
}

// The player services' thing comes first, then the current world's player; the result is null when
// there is neither.
tThing* veskAI_LocalPlayer() {
    if (tThing* local = veskServices_Players()->localThing) return local;
    return veskWorld_pCurWorld ? veskWorld_pCurWorld->playerThing : nullptr;
}

uint32_t veskAI_Now() {
    return veskTime_gameMs;
}

uint32_t veskAI_After(uint32_t now, float ms) {
    // Negative and NaN spans count as none; the sum stops at the clock's end.
    const int64_t span = ms > 0.0f ? stdMath_TruncToInt(ms) : 0;
    // Added in 64 bits: 4294967000 plus 1000 stops at 4294967295 and does not wrap to 704, a time
    // already past that would be due at once.
    const int64_t at = (int64_t)now + span;
    return at > (int64_t)UINT32_MAX ? UINT32_MAX : (uint32_t)at;
}

// ---- Console ----

int veskAI_ListCommand(tConsoleCmd*, const char*) {
    if (!veskAI_open) {
        print("AI system not open.\n");
        return 0;
    }
    print("Active AI things:\n");
    for (int32_t i = 0; i <= veskAI_highestBlock; ++i) {
        const tAIBlock& b = veskAI_aBlocks[i];
        if (!b.aiClass || !b.thing) continue;
        print("Block %2d: Class '%s', Owner '%s' (%d), Flags 0x%x\n", i, b.aiClass->name,
              b.thing->name, (int)b.thing->index, b.mode);
    }
    return 1;
}

// Returns 0 only when the AI is closed or the number is unusable; a valid number of an unused
// block gets a message and 1.
int veskAI_StatusCommand(tConsoleCmd*, const char* args) {
    int n = 0;
    if (!veskAI_open || !readBlockNumber(args, &n) || n < 0 || n > veskAI_highestBlock) {
        print("cannot process AIStatus command.\n");
        return 0;
    }
    const tAIBlock& b = veskAI_aBlocks[n];
    if (!b.thing || !b.aiClass) {
        print("That AI block is not currently active.\n");
        return 1;
    }
    print("AI Status dump for thing %d (%s).\n", (int)b.thing->index, b.thing->name);
    print("Class '%s', Flags=0x%x, Moods %d/%d/%d, NextUpdate=%d\n", b.aiClass->name, b.mode,
          b.moods[0], b.moods[1], b.moods[2], (int)b.nextUpdate);
    print("Current instincts:\n");
    for (uint32_t i = 0; i < entriesOf(&b); ++i) {
        const tAIInstinctState& s = b.states[i];
        const tAIClassEntry& e = b.aiClass->instincts[i];
        // The printed mask is the class entry's event mask and the printed mode its enable mask,
        // not the block's current mode.
        print("Instinct %d: Params: %f/%f/%f/%f, nextUpdate=%d, mask=0x%x, mode=0x%x.\n", (int)i,
              (double)s.work[0], (double)s.work[1], (double)s.work[2], (double)s.work[3],
              (int)s.nextRun, e.eventMask, e.enableMask);
    }
    return 1;
}
