// The general verbs. Each pops its arguments last first and pushes at most
// one result.
#include "Cog/veskCogVerbsGeneral.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "Cog/veskCogVM.h"
#include "Engine/veskEvent.h"
#include "Engine/veskMain.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "General/stdMath.h"
#include "General/stdPlatform.h"
#include "General/stdRand.h"
#include "Render/gfxVector.h"

namespace {

// Scales a raw draw from stdRand_Next for the rand verbs: 16384 becomes about 0.5 and 32767 about
// 1, so the top of that range is included.
constexpr float kRandScale = 3.0518509e-05f; // the float nearest 1/32767

// Pops a vector for the math verbs and drops the success flag. A cell that is no vector, or an
// empty stack, therefore counts as (0, 0, 0), and the verb still pushes its result.
tVector3 popVector(tCog* cog) {
    float v[3];
    veskCogVM_PopVector(cog, v);
    return {v[0], v[1], v[2]};
}

void pushVector(tCog* cog, const tVector3& v) {
    veskCogVM_PushVector(cog, v.x, v.y, v.z);
}

// ---- The running cog ----------------------------------------------------

void verbSleep(tCog* cog) {
    // A time of zero or less, which is also what an empty stack gives, becomes a tenth of a
    // second, so the verb always asks for some delay.
    float seconds = veskCogVM_PopFlex(cog);
    if (seconds <= 0.0f) seconds = 0.1f;
    if (cog->flags & COGFLAG_TRACE)
        veskCog_Print("Cog %s: Sleeping for %f seconds.\n", cog->name, (double)seconds);
    // The verb only marks the cog and stores the wake time on the game clock; it does not wait
    // here. With the clock at 5000 and 0.25 seconds asked, waitWord becomes 5250.
    cog->runState = COGRUN_SLEEPING;
    cog->waitWord = veskTime_gameMs + (uint32_t)stdMath_TruncToInt(seconds * 1000.0f);
}

// Seconds as game-clock milliseconds, truncated and held to the int range.
int32_t toMs(float seconds) {
    return stdMath_TruncToInt(seconds * 1000.0f);
}

void verbSetPulse(tCog* cog) {
    const float seconds = veskCogVM_PopFlex(cog);
    const bool trace = cog->flags & COGFLAG_TRACE;
    if (seconds > 0.0f) {
        if (trace) veskCog_Print("Cog %s: Pulse set to %f seconds.\n", cog->name, (double)seconds);
        cog->flags |= COGFLAG_PULSE;
        cog->pulsePeriod = (uint32_t)toMs(seconds);
        cog->nextPulse = veskTime_gameMs + cog->pulsePeriod;
    } else {
        if (trace) veskCog_Print("Cog %s: Pulse disabled.\n", cog->name);
        // Only the flag is cleared; pulsePeriod and nextPulse keep their old values, and a later
        // start overwrites both.
        cog->flags &= ~(uint32_t)COGFLAG_PULSE;
    }
}

// The cog has one such timer: a second call moves timerDue instead of adding another, and zero or
// less cancels it. Timers told apart by an id go through verbSetTimerEx, which queues events
// instead.
void verbSetTimer(tCog* cog) {
    const float seconds = veskCogVM_PopFlex(cog);
    const bool trace = cog->flags & COGFLAG_TRACE;
    if (seconds > 0.0f) {
        if (trace) veskCog_Print("Cog %s: Timer set for %f seconds.\n", cog->name, (double)seconds);
        cog->flags |= COGFLAG_TIMER;
        cog->timerDue = veskTime_gameMs + (uint32_t)toMs(seconds);
    } else {
        if (trace) veskCog_Print("Cog %s: Timer cancelled.\n", cog->name);
        cog->flags &= ~(uint32_t)COGFLAG_TIMER;
    }
}

// Copies the float's bits unchanged into an integer word, so that a flex can travel in an event
// payload. A cast would convert the number and lose its fraction; memcpy also keeps clear of the
// aliasing rules.
uint32_t floatBits(float f) {
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u;
}

// Queues a timer event carrying an id and two flex parameters. The script gives seconds, id, p1,
// p2, so they come off the stack in reverse.
void verbSetTimerEx(tCog* cog) {
    const float p2 = veskCogVM_PopFlex(cog);
    const float p1 = veskCogVM_PopFlex(cog);
    const int32_t id = veskCogVM_PopInt(cog);
    // Rounded down, not toward zero, so that any negative time is caught by the test below:
    // -0.0005 seconds is -0.5 ms, which becomes -1 and is refused, where truncation would make it
    // 0. A time of exactly 0 is accepted.
    const int32_t ms = stdMath_FloorToInt(veskCogVM_PopFlex(cog) * 1000.0f);
    if (ms < 0) return;
    // The first two words, the cog's index and the id, are what verbKillTimerEx matches, together
    // with task 4. Change the layout or the task number in both places.
    const uint32_t payload[4] = {(uint32_t)cog->index, (uint32_t)id, floatBits(p1), floatBits(p2)};
    veskEvent_AddTimer(4, payload, ms);
}

// Every pending timer event of this cog and id goes, wherever it stands in
// the list.
void verbKillTimerEx(tCog* cog) {
    const int32_t id = veskCogVM_PopInt(cog);
    // Ids of zero or less match nothing here; that covers the -1 an empty stack gives.
    if (id <= 0) return;
    tTimer* prev = nullptr;
    for (tTimer* t = veskEvent_pTimers; t;) {
        // The link is read before the timer is killed, so the walk never has to look into a killed
        // record.
        tTimer* next = t->next;
        if (t->task == 4 && t->payload[0] == (uint32_t)cog->index &&
            t->payload[1] == (uint32_t)id) {
            // Unlinks the record before handing it to veskEvent_KillTimer. With no record kept so
            // far it is the head of the list, so the head pointer itself moves on.
            if (prev)
                prev->next = next;
            else
                veskEvent_pTimers = next;
            veskEvent_KillTimer(t);
        } else {
            // Only a record that stays becomes the predecessor. After a removal prev must stand
            // still, so that two matches in a row are both cut out of the list.
            prev = t;
        }
        t = next;
    }
}

// Leaves a request that veskCogVM_Return takes when it returns into a sleeping frame of this same
// cog. There is a single slot for all cogs, so a later request replaces this one, and a frame push
// clears it.
void verbWakeup(tCog* cog) {
    veskCogVM_pWakeCog = cog;
}

// Forgets the interrupted frames. The running handler goes on, but its return now happens at depth
// 0 and ends the run instead of resuming the code it had interrupted.
void verbReset(tCog* cog) {
    cog->depth = 0;
}

// Stores the result on the cog and does nothing else: the handler goes on after this verb, and a
// later call replaces the value.
void verbReturnEx(tCog* cog) {
    cog->returnValue = veskCogVM_PopFlex(cog);
}

// Reads one of the four message parameters. An index outside 0..3 pushes -9999.0, so the script
// gets one flex in each case.
void verbGetParam(tCog* cog) {
    int32_t n = veskCogVM_PopInt(cog);
    veskCogVM_PushFlex(cog, n >= 0 && n < 4 ? cog->params[n] : -9999.0f);
}

// The value lies above the index on the stack, so it is popped first. Both are popped before the
// range test, and an index outside 0..3 changes nothing.
void verbSetParam(tCog* cog) {
    float value = veskCogVM_PopFlex(cog);
    int32_t n = veskCogVM_PopInt(cog);
    if (n >= 0 && n < 4) cog->params[n] = value;
}

// The range check shared by the message verbs: valid numbers run from 0 to COG_NUM_MESSAGES - 1.
// The -1 of a failed pop is refused as well.
bool sendable(int32_t message) {
    return message >= 0 && message < COG_NUM_MESSAGES;
}

// Sends a message without parameters. This cog becomes the sender, while the source is passed on
// from the message it is handling itself, so the origin survives a chain of cogs.
void verbSendMessage(tCog* cog) {
    const int32_t message = veskCogVM_PopInt(cog);
    tCog* target = veskCogVM_PopCog(cog);
    if (target && sendable(message))
        veskCog_SendMessage(target, message, COGTYPE_COG, cog->index, cog->sourceType,
                            cog->sourceIndex, 0);
}

void verbSendMessageEx(tCog* cog) {
    float p[4];
    // The last parameter is on top of the stack, so the array is filled from p[3] down to p[0].
    for (int i = 3; i >= 0; --i) p[i] = veskCogVM_PopFlex(cog);
    const int32_t message = veskCogVM_PopInt(cog);
    tCog* target = veskCogVM_PopCog(cog);
    if (!target || !sendable(message)) return;
    // The receiver's flex result is pushed on the sending cog's stack, after all seven arguments
    // have left it.
    veskCogVM_PushFlex(cog, veskCog_SendMessageEx(target, message, COGTYPE_COG, cog->index,
                                                  cog->sourceType, cog->sourceIndex, 0, p[0], p[1],
                                                  p[2], p[3]));
}

// Sends a message to the things near a point. The script gives the position, radius, type mask,
// message and four parameters; all are popped before any test, so a refused call still leaves the
// stack without them.
void verbSendMessageExRadius(tCog* cog) {
    float p[4];
    for (int i = 3; i >= 0; --i) p[i] = veskCogVM_PopFlex(cog);
    const int32_t message = veskCogVM_PopInt(cog);
    const uint32_t mask = (uint32_t)veskCogVM_PopInt(cog);
    const float radius = veskCogVM_PopFlex(cog);
    float pos[3];
    // The flag is kept here, unlike in popVector, because a bad position must stop the verb rather
    // than search around the world's origin.
    const int popped = veskCogVM_PopVector(cog, pos);
    const tWorld* w = veskWorld_pCurWorld;
    if (!popped || !sendable(message) || !w || !w->things || w->lastThing < 0) return;
    const tVector3 at = {pos[0], pos[1], pos[2]};
    // The smaller of the highest used index and the last record of the array. With lastThing 90
    // and sizeThings 64 the walk starts at 63; with an empty array it starts at -1 and the loop
    // does not run. The limit is fixed before the first message, so things that handlers place
    // beyond it are not visited.
    const int32_t last =
        w->lastThing < (int32_t)w->sizeThings ? w->lastThing : (int32_t)w->sizeThings - 1;
    for (int32_t i = last; i >= 0; --i) {
        // The mask has one bit for each thing type: type 3 is taken when bit 3, value 8, is set.
        // Types from 32 up are refused before the shift, which is undefined for a 32-bit word at
        // that width.
        tThing* t = &w->things[i];
        // A free record holds nothing to send to, whatever the mask says.
        if (t->type == THING_FREE || (uint32_t)t->type >= 32 || !(mask & (1u << t->type))) continue;
        // Any one of these three flags is enough to leave the thing out.
        if (t->flags & (THINGF_REMOVE | THINGF_DEAD | THINGF_FROZEN)) continue;
        // Works on a copy, since the subtraction is done in place and would otherwise move the
        // thing.
        tVector3 d = t->pos;
        gfxVector_Sub3InPlace(&d, &at);
        // Measured from the thing's position, not from its outline; a distance equal to the radius
        // still counts.
        if (gfxVector_Len3(&d) <= radius)
            veskCog_SendMessageToThingEx(t, nullptr, message, p[0], p[1], p[2], p[3]);
    }
}

// "trigger" from the local player: to every cog here and on every machine,
// or to one player's machine.
void verbSendTrigger(tCog* cog) {
    enum { kTrigger = 40 };
    float p[4];
    for (int i = 3; i >= 0; --i) p[i] = veskCogVM_PopFlex(cog);
    const int32_t id = veskCogVM_PopInt(cog);
    tThing* dest = veskCogVM_PopThing(cog);
    // Without a local player the sender goes out as -1.
    tThing* local = veskCogVerbsGeneral_LocalPlayer();
    const int sender = local ? (int)local->index : -1;
    const tPlayerServices& players = veskServices_cur.players;
    // Hands the trigger to the game's network service for one target, where -1 stands for all
    // machines. The id travels in the source index, with a source type of none, just as in the
    // local broadcast below.
    auto send = [&](int target) {
        veskServices_Tell(veskServices_cur.game.syncSendCogMessage, -1, (int)kTrigger,
                          (int)COGTYPE_THING, sender, (int)COGTYPE_NONE, (int)id, 0, p[0], p[1],
                          p[2], p[3], target);
    };
    auto here = [&] {
        veskCog_BroadcastMessageEx(kTrigger, COGTYPE_THING, sender, COGTYPE_NONE, id, p[0], p[1],
                                   p[2], p[3]);
    };
    // No destination thing, as the script asks for with -1, means everyone. The network send and
    // the local broadcast are separate steps, and both are needed to cover the other machines and
    // this one.
    if (!dest) {
        send(-1);
        here();
        return;
    }
    // From here on there is a destination, and a thing that is not a player gets nothing.
    if (dest->type != THING_PLAYER) return;
    // The player of this machine is served by the local broadcast alone; nothing goes over the
    // network.
    if (dest == local) {
        here();
        return;
    }
    // Another player is reached only when the thing has a player record and bit 0 of its slot
    // flags is set. When no service answers, the flags read as 0 and nothing is sent.
    if (dest->player &&
        (veskServices_Ask(players.getSlotFlags, 0u, (const tPlayerInfo*)dest->player) & 0x1))
        send(veskServices_Ask(players.getNetId, -1, (const tPlayerInfo*)dest->player));
}

// The -1 for "none" fits verbSetMasterCog, where popping -1 gives no cog: a script can save the
// value and restore it later even when there was none.
void verbGetMasterCog(tCog* cog) {
    veskCogVM_PushInt(cog, veskCog_pMasterCog ? veskCog_pMasterCog->index : -1);
}
// An index that names no cog clears the master cog.
void verbSetMasterCog(tCog* cog) {
    veskCog_pMasterCog = veskCogVM_PopCog(cog);
}
void verbGetActionCog(tCog* cog) {
    veskCogVM_PushInt(cog, veskCog_pActionCog ? veskCog_pActionCog->index : -1);
}
// The script gives the cog first and the mask second, so the mask comes off first. The mask is
// stored even when the index names no cog, which clears the action cog.
void verbSetActionCog(tCog* cog) {
    veskCog_actionMask = (uint32_t)veskCogVM_PopInt(cog);
    veskCog_pActionCog = veskCogVM_PopCog(cog);
}

// A missing cog reads as -1 and is never written.
void verbGetCogFlags(tCog* cog) {
    const tCog* c = veskCogVM_PopCog(cog);
    veskCogVM_PushInt(cog, c ? (int32_t)c->flags : -1);
}
// Adds bits and leaves the others as they are; verbClearCogFlags is the way to take them off. The
// bits lie above the cog index on the stack.
void verbSetCogFlags(tCog* cog) {
    const uint32_t bits = (uint32_t)veskCogVM_PopInt(cog);
    if (tCog* c = veskCogVM_PopCog(cog)) c->flags |= bits;
}
void verbClearCogFlags(tCog* cog) {
    const uint32_t bits = (uint32_t)veskCogVM_PopInt(cog);
    if (tCog* c = veskCogVM_PopCog(cog)) c->flags &= ~bits;
}

// ---- Console ------------------------------------------------------------

// A script's text is printed as it stands, never used as a format.
void verbPrint(tCog* cog) {
    veskCog_PrintText(veskCogVM_PopString(cog));
}
void verbPrintInt(tCog* cog) {
    veskCog_Print("%d", veskCogVM_PopInt(cog));
}
// Whole, however long the number: 1e30 takes 38 characters.
void verbPrintFlex(tCog* cog) {
    veskCog_Print("%f", (double)veskCogVM_PopFlex(cog));
}
// Asks for the pop's flag instead of using popVector, so that a real (0, 0, 0) is printed as
// numbers and a cell of another type as the error text.
void verbPrintVector(tCog* cog) {
    float v[3];
    if (veskCogVM_PopVector(cog, v))
        veskCog_Print("<%f %f %f>", (double)v[0], (double)v[1], (double)v[2]);
    else
        veskCog_PrintText("Bad vector");
}

// A tracer attached to the process: its id stands in /proc/self/status.
bool traced() {
    // Where the file cannot be opened the process counts as not traced, so the break is skipped.
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return false;
    char line[128];
    int pid = 0;
    // A line longer than the buffer arrives in pieces, which simply fail to match. The space in
    // the format also matches the tab after the colon, and an id of 0 means that no tracer is
    // attached.
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "TracerPid: %d", &pid) == 1) break;
    fclose(f);
    return pid != 0;
}

// A breakpoint for the debugger; without one the script goes on.
void verbDebugBreak(tCog*) {
    // The test must come first: with nobody to catch it, the default action of SIGTRAP ends the
    // whole process.
    if (traced()) raise(SIGTRAP);
}

// Pushes linkId, which is separate from the sender's index that verbGetSenderRef gives.
void verbGetSenderId(tCog* cog) {
    veskCogVM_PushInt(cog, cog->linkId);
}
// An index means something only together with its type, which verbGetSenderType pushes; the source
// has the same pair.
void verbGetSenderRef(tCog* cog) {
    veskCogVM_PushInt(cog, cog->senderIndex);
}
void verbGetSenderType(tCog* cog) {
    veskCogVM_PushInt(cog, cog->senderType);
}
void verbGetSourceRef(tCog* cog) {
    veskCogVM_PushInt(cog, cog->sourceIndex);
}
void verbGetSourceType(tCog* cog) {
    veskCogVM_PushInt(cog, cog->sourceType);
}
void verbGetSelfCog(tCog* cog) {
    veskCogVM_PushInt(cog, cog->index);
}

// Gives the cells back and clears pointer and count together, since verbHeapSet and verbHeapGet
// test both. A second call finds no heap and does no harm; verbHeapNew uses it to drop the old
// cells.
void verbHeapFree(tCog* cog) {
    if (cog->heap) stdPlatform_pHS->memFree(cog->heap);
    cog->heap = nullptr;
    cog->heapCount = 0;
}

void verbHeapNew(tCog* cog) {
    int32_t n = veskCogVM_PopInt(cog);
    // A count of zero or less keeps the present heap and its contents.
    if (n <= 0) return;
    // The old heap goes before the upper limit is tested, so a count above COG_MAX_HEAP_CELLS
    // leaves the cog with no heap at all. The old cells are not carried over into a new one.
    verbHeapFree(cog);
    if (n > COG_MAX_HEAP_CELLS) return;
    // A failed allocation leaves the cog without a heap, never a count
    // without cells.
    tCogValue* cells = (tCogValue*)stdPlatform_pHS->memAlloc(sizeof(tCogValue) * (size_t)n);
    if (!cells) return;
    // The cells must not hold leftovers, since a script may read one with verbHeapGet before it
    // has written it.
    memset(cells, 0, sizeof(tCogValue) * (size_t)n);
    cog->heap = cells;
    cog->heapCount = n;
}

// The value is on top, the index below it. The index is popped even when the value was missing;
// the write needs a popped value, a heap and an index below heapCount.
void verbHeapSet(tCog* cog) {
    tCogValue value;
    int popped = veskCogVM_PopValue(cog, &value);
    int32_t i = veskCogVM_PopInt(cog);
    if (popped && cog->heap && i >= 0 && i < cog->heapCount) cog->heap[i] = value;
}

// A missing heap or an index out of range pushes the int 0, so the script finds one result in
// either case.
void verbHeapGet(tCog* cog) {
    int32_t i = veskCogVM_PopInt(cog);
    if (cog->heap && i >= 0 && i < cog->heapCount)
        veskCogVM_PushValue(cog, &cog->heap[i]);
    else
        veskCogVM_PushInt(cog, 0);
}

// ---- The game clock -----------------------------------------------------

void verbGetGameTime(tCog* cog) {
    veskCogVM_PushInt(cog, (int32_t)veskTime_gameMs);
}
void verbGetFlexGameTime(tCog* cog) {
    veskCogVM_PushFlex(cog, veskTime_gameSecs);
}
// Computed from the milliseconds at the call.
void verbGetLevelTime(tCog* cog) {
    veskCogVM_PushFlex(cog, (float)veskTime_gameMs * 0.001f);
}

// ---- Math ---------------------------------------------------------------

void verbRand(tCog* cog) {
    veskCogVM_PushFlex(cog, (float)stdRand_Next() * kRandScale);
}

// Three separate statements fix the order of the draws as x, y, z. Inside one call the order of
// evaluation would be up to the compiler, and the same seed could give different vectors. The
// result is a point in a cube, not a vector of length 1.
void verbRandVec(tCog* cog) {
    float x = (float)stdRand_Next() * kRandScale;
    float y = (float)stdRand_Next() * kRandScale;
    float z = (float)stdRand_Next() * kRandScale;
    veskCogVM_PushVector(cog, x, y, z);
}

// The exponent is on top: a script that pushes 2 and then 3 gets 8. Zero to the power of zero is
// made 0 here, where powf gives 1.
void verbPow(tCog* cog) {
    float exponent = veskCogVM_PopFlex(cog);
    float base = veskCogVM_PopFlex(cog);
    veskCogVM_PushFlex(cog, base == 0.0f && exponent == 0.0f ? 0.0f : powf(base, exponent));
}

void verbSin(tCog* cog) {
    float s, c;
    stdMath_SinCos(veskCogVM_PopFlex(cog), &s, &c);
    veskCogVM_PushFlex(cog, s);
}
void verbCos(tCog* cog) {
    float s, c;
    stdMath_SinCos(veskCogVM_PopFlex(cog), &s, &c);
    veskCogVM_PushFlex(cog, c);
}
void verbTan(tCog* cog) {
    veskCogVM_PushFlex(cog, stdMath_Tan(veskCogVM_PopFlex(cog)));
}

// Popped z first because the script pushes x, y, z.
void verbVectorSet(tCog* cog) {
    float z = veskCogVM_PopFlex(cog);
    float y = veskCogVM_PopFlex(cog);
    float x = veskCogVM_PopFlex(cog);
    veskCogVM_PushVector(cog, x, y, z);
}

// The declarations run from left to right, so b takes the top cell and a the one pushed before it.
// The other two-vector verbs rely on the same order.
void verbVectorAdd(tCog* cog) {
    tVector3 b = popVector(cog), a = popVector(cog);
    pushVector(cog, {a.x + b.x, a.y + b.y, a.z + b.z});
}
// First argument minus second: (5, 5, 5) and (1, 2, 3) give (4, 3, 2).
void verbVectorSub(tCog* cog) {
    tVector3 b = popVector(cog), a = popVector(cog);
    pushVector(cog, {a.x - b.x, a.y - b.y, a.z - b.z});
}
// Pushes a flex, not a vector: (1, 2, 3) and (4, 5, 6) give 4 + 10 + 18 = 32.
void verbVectorDot(tCog* cog) {
    tVector3 b = popVector(cog), a = popVector(cog);
    veskCogVM_PushFlex(cog, a.x * b.x + a.y * b.y + a.z * b.z);
}
// The order of the operands sets the sign: (1, 0, 0) and (0, 1, 0) give (0, 0, 1), and swapped
// they give (0, 0, -1).
void verbVectorCross(tCog* cog) {
    tVector3 b = popVector(cog), a = popVector(cog);
    pushVector(cog, {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x});
}
void verbVectorLen(tCog* cog) {
    tVector3 v = popVector(cog);
    veskCogVM_PushFlex(cog, gfxVector_Len3(&v));
}
// The script gives the vector and then the factor, so the flex must be popped first.
void verbVectorScale(tCog* cog) {
    float s = veskCogVM_PopFlex(cog);
    tVector3 v = popVector(cog);
    pushVector(cog, {v.x * s, v.y * s, v.z * s});
}
void verbVectorDist(tCog* cog) {
    tVector3 b = popVector(cog), a = popVector(cog);
    tVector3 d = {a.x - b.x, a.y - b.y, a.z - b.z};
    veskCogVM_PushFlex(cog, gfxVector_Len3(&d));
}
void verbVectorX(tCog* cog) {
    veskCogVM_PushFlex(cog, popVector(cog).x);
}
void verbVectorY(tCog* cog) {
    veskCogVM_PushFlex(cog, popVector(cog).y);
}
void verbVectorZ(tCog* cog) {
    veskCogVM_PushFlex(cog, popVector(cog).z);
}
void verbVectorNorm(tCog* cog) {
    tVector3 v = popVector(cog), out;
    gfxVector_Normalize3(&out, &v);
    pushVector(cog, out);
}
// Compares exactly, with no tolerance, so vectors that reach the same point by different sums can
// differ. Cells that are no vectors read as zero and thus equal (0, 0, 0).
void verbVectorEqual(tCog* cog) {
    tVector3 b = popVector(cog), a = popVector(cog);
    veskCogVM_PushInt(cog, a.x == b.x && a.y == b.y && a.z == b.z);
}

void verbBitSet(tCog* cog) {
    int32_t b = veskCogVM_PopInt(cog), a = veskCogVM_PopInt(cog);
    veskCogVM_PushInt(cog, a | b);
}
// Pushes the common bits themselves, not 0 or 1: 6 and 4 give 4. A script should test the result
// against zero, not against 1.
void verbBitTest(tCog* cog) {
    int32_t b = veskCogVM_PopInt(cog), a = veskCogVM_PopInt(cog);
    veskCogVM_PushInt(cog, a & b);
}
// Here the order matters: the bits to remove are on top, the value lies below. 7 and 2 give 5.
void verbBitClear(tCog* cog) {
    int32_t b = veskCogVM_PopInt(cog), a = veskCogVM_PopInt(cog);
    veskCogVM_PushInt(cog, a & ~b);
}

// ---- Engine state words -------------------------------------------------

template <uint32_t tEngineState::*Word> void verbSetWord(tCog* cog) {
    veskMain_state.*Word |= (uint32_t)veskCogVM_PopInt(cog);
}
// Clears just the bits given. An argument of -1 has all bits set and empties the word; an empty
// stack reads the same way.
template <uint32_t tEngineState::*Word> void verbClearWord(tCog* cog) {
    veskMain_state.*Word &= ~(uint32_t)veskCogVM_PopInt(cog);
}
template <uint32_t tEngineState::*Word> void verbGetWord(tCog* cog) {
    veskCogVM_PushInt(cog, (int32_t)(veskMain_state.*Word));
}

void verbGetVeskMode(tCog* cog) {
    veskCogVM_PushInt(cog, veskMain_state.mode);
}
void verbGetDifficulty(tCog* cog) {
    veskCogVM_PushInt(cog, veskMain_state.difficulty);
}

// ---- System date and time -----------------------------------------------

void localNow(struct tm* out) {
    time_t now = time(nullptr);
    // When the time cannot be converted the fields are zeroed, so the callers never read an
    // uninitialised struct. verbGetSysDate then pushes (1900, 1, 0).
    if (!localtime_r(&now, out)) memset(out, 0, sizeof *out);
}

void verbGetSysDate(tCog* cog) {
    struct tm t;
    localNow(&t);
    // The C library counts years from 1900 and months from 0: a tm_year of 100 and a tm_mon of 0
    // become 2000 and 1. One vector carries year, month and day, as a verb pushes a single result.
    veskCogVM_PushVector(cog, (float)(t.tm_year + 1900), (float)(t.tm_mon + 1), (float)t.tm_mday);
}
void verbGetSysTime(tCog* cog) {
    struct tm t;
    localNow(&t);
    veskCogVM_PushVector(cog, (float)t.tm_hour, (float)t.tm_min, (float)t.tm_sec);
}

// This file's verbs; the table's order below places them among the others.
constexpr tCogVerb kVerbs[] = {
    {"sleep", verbSleep},
    {"pow", verbPow},
    {"wakeup", verbWakeup},
    {"rand", verbRand},
    {"randvec", verbRandVec},
    {"getsenderref", verbGetSenderRef},
    {"getsendertype", verbGetSenderType},
    {"getsenderid", verbGetSenderId},
    {"getsourcetype", verbGetSourceType},
    {"getsourceref", verbGetSourceRef},
    {"getleveltime", verbGetLevelTime},
    {"getgametime", verbGetGameTime},
    {"getflexgametime", verbGetFlexGameTime},
    {"setpulse", verbSetPulse},
    {"settimer", verbSetTimer},
    {"settimerex", verbSetTimerEx},
    {"killtimerex", verbKillTimerEx},
    {"reset", verbReset},
    {"print", verbPrint},
    {"printint", verbPrintInt},
    {"printflex", verbPrintFlex},
    {"printvector", verbPrintVector},
    {"vectoradd", verbVectorAdd},
    {"vectorsub", verbVectorSub},
    {"vectordot", verbVectorDot},
    {"vectorcross", verbVectorCross},
    {"vectorset", verbVectorSet},
    {"vectorlen", verbVectorLen},
    {"vectorscale", verbVectorScale},
    {"vectordist", verbVectorDist},
    {"vectorx", verbVectorX},
    {"vectory", verbVectorY},
    {"vectorz", verbVectorZ},
    {"vectornorm", verbVectorNorm},
    {"vectorequal", verbVectorEqual},
    {"getveskmode", verbGetVeskMode},
    {"getdifficulty", verbGetDifficulty},
    {"setsubmodeflags", verbSetWord<&tEngineState::submodeFlags>},
    {"getsubmodeflags", verbGetWord<&tEngineState::submodeFlags>},
    {"clearsubmodeflags", verbClearWord<&tEngineState::submodeFlags>},
    {"setdebugmodeflags", verbSetWord<&tEngineState::debugModeFlags>},
    {"getdebugmodeflags", verbGetWord<&tEngineState::debugModeFlags>},
    {"cleardebugmodeflags", verbClearWord<&tEngineState::debugModeFlags>},
    {"bitset", verbBitSet},
    {"bittest", verbBitTest},
    {"bitclear", verbBitClear},
    {"sendmessage", verbSendMessage},
    {"sendmessageex", verbSendMessageEx},
    {"sendmessageexradius", verbSendMessageExRadius},
    {"returnex", verbReturnEx},
    {"getparam", verbGetParam},
    {"setparam", verbSetParam},
    {"setmapmodeflags", verbSetWord<&tEngineState::mapModeFlags>},
    {"getmapmodeflags", verbGetWord<&tEngineState::mapModeFlags>},
    {"clearmapmodeflags", verbClearWord<&tEngineState::mapModeFlags>},
    {"heapnew", verbHeapNew},
    {"heapset", verbHeapSet},
    {"heapget", verbHeapGet},
    {"heapfree", verbHeapFree},
    {"getselfcog", verbGetSelfCog},
    {"getmastercog", verbGetMasterCog},
    {"setmastercog", verbSetMasterCog},
    {"getactioncog", verbGetActionCog},
    {"setactioncog", verbSetActionCog},
    {"sendtrigger", verbSendTrigger},
    {"sin", verbSin},
    {"cos", verbCos},
    {"tan", verbTan},
    {"getcogflags", verbGetCogFlags},
    {"setcogflags", verbSetCogFlags},
    {"clearcogflags", verbClearCogFlags},
    {"debugbreak", verbDebugBreak},
    {"getsysdate", verbGetSysDate},
    {"getsystime", verbGetSysTime},
};

// The table's order, which fixes the verbs' ids.
constexpr const char* kOrder[] = {
    "sleep",
    "pow",
    "wakeup",
    "rand",
    "randvec",
    "getsenderref",
    "getsendertype",
    "getsenderid",
    "getsourcetype",
    "getsourceref",
    "getthingcount",
    "getgravity",
    "setgravity",
    "getleveltime",
    "getgametime",
    "getflexgametime",
    "getthingtemplatecount",
    "setpulse",
    "settimer",
    "settimerex",
    "killtimerex",
    "reset",
    "materialanim",
    "stopanim",
    "stopsurfaceanim",
    "getsurfaceanim",
    "surfaceanim",
    "getkeylen",
    "loadtemplate",
    "loadkeyframe",
    "loadmodel",
    "print",
    "printint",
    "printflex",
    "printvector",
    "vectoradd",
    "vectorsub",
    "vectordot",
    "vectorcross",
    "vectorset",
    "vectorlen",
    "vectorscale",
    "vectordist",
    "vectorx",
    "vectory",
    "vectorz",
    "vectornorm",
    "vectorequal",
    "getveskmode",
    "getdifficulty",
    "setsubmodeflags",
    "getsubmodeflags",
    "clearsubmodeflags",
    "setdebugmodeflags",
    "getdebugmodeflags",
    "cleardebugmodeflags",
    "bitset",
    "bittest",
    "bitclear",
    "fireprojectile",
    "fireprojectiledata",
    "fireprojectilelocal",
    "activateweapon",
    "deactivateweapon",
    "setmountwait",
    "setfirewait",
    "selectweapon",
    "assignweapon",
    "autoselectweapon",
    "getweaponpriority",
    "setcurweapon",
    "getcurweapon",
    "getcurweaponmode",
    "getweaponbin",
    "changefirerate",
    "sendmessage",
    "sendmessageex",
    "sendmessageexradius",
    "returnex",
    "getparam",
    "setparam",
    "worldflash",
    "enableirmode",
    "disableirmode",
    "setinvflags",
    "setmapmodeflags",
    "getmapmodeflags",
    "clearmapmodeflags",
    "newcoloreffect",
    "freecoloreffect",
    "modifycoloreffect",
    "adddynamictint",
    "adddynamicadd",
    "getmaterialcel",
    "setmaterialcel",
    "setcamerafocus",
    "getprimaryfocus",
    "getsecondaryfocus",
    "setcurrentcamera",
    "getcurrentcamera",
    "cyclecamera",
    "setpovshake",
    "setcamerastateflags",
    "getcamerastateflags",
    "setcamerazoom",
    "heapnew",
    "heapset",
    "heapget",
    "heapfree",
    "getselfcog",
    "getmastercog",
    "setmastercog",
    "getactioncog",
    "setactioncog",
    "setmultimodeflags",
    "getmultimodeflags",
    "clearmultimodeflags",
    "ismulti",
    "isserver",
    "setteamscore",
    "getteamscore",
    "settimelimit",
    "gettimelimit",
    "setscorelimit",
    "getscorelimit",
    "sendtrigger",
    "autosavegame",
    "sin",
    "cos",
    "tan",
    "getcogflags",
    "setcogflags",
    "clearcogflags",
    "debugbreak",
    "getsysdate",
    "getsystime",
};

} // namespace

// The player service's local thing comes first, and the current world's player thing stands in
// when it has none. Callers must expect none, as verbSendTrigger does.
tThing* veskCogVerbsGeneral_LocalPlayer() {
    if (tThing* t = veskServices_Players()->localThing) return t;
    return veskWorld_pCurWorld ? veskWorld_pCurWorld->playerThing : nullptr;
}

// Each name's handler from either source file, in the table's order.
void veskCogVerbsGeneral_Register(tCogSymbolTable* globals) {
    // The engine's world verbs come from another source; only names listed in kOrder are
    // registered, so a new verb needs an entry there as well as in its table.
    const std::span<const tCogVerb> world = veskCogVerbsGeneral_WorldVerbs();
    for (const char* name : kOrder) {
        tCogVerbFunc func = nullptr;
        // The search does not stop at a match, so when both tables hold a name the one from the
        // world verbs is used.
        for (std::span<const tCogVerb> part : {std::span<const tCogVerb>(kVerbs), world})
            for (const tCogVerb& v : part)
                if (!strcmp(v.name, name)) func = v.func;
        // A name without a handler in either table is still registered, with a null function.
        // Skipping it would shift the ids of all the names after it.
        veskCog_RegisterVerb(globals, func, name);
    }
}
