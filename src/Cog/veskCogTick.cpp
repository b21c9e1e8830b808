// The per-frame pass: cogs' pulses, timers and wake-ups on the game clock,
// things' pulses and timers, timer events with ids; the console command
// "cogstatus"; and a cog's state set from a save or a peer.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Cog/veskCog.h"
#include "Cog/veskCogVM.h"
#include "Engine/veskMain.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"

namespace {

enum { kMsgTimer = 4, kMsgPulse = 13 };

// Times compare without sign, as the clock's words are kept.
bool reached(uint32_t now, uint32_t when) {
    return now >= when;
}

// The thing a waiting cog waits for stopped, or cannot be waited for: its
// index is outside the thing array, it is free or it is on no path (the
// wait word may come from a save or a peer).
bool stopped(uint32_t index) {
    const tWorld* w = veskWorld_pCurWorld;
    if (!w || !w->things || index >= w->sizeThings) return true;
    const tThing& t = w->things[index];
    if (t.type == THING_FREE || t.moveType != MOVE_PATH) return true;
    return !(t.moveInfo.path.flags & (PATH_MOVING | PATH_ROTATING));
}

float asFloat(uint32_t word) {
    float f;
    memcpy(&f, &word, sizeof f);
    return f;
}

template <typename F> void eachCog(const tWorld* w, F f) {
    for (uint32_t i = 0; w && w->cogs && i < w->numCogs; ++i) f(&w->cogs[i]);
}

} // namespace

void veskCog_Tick() {
    if (veskMain_state.mode == ENGINE_MODE_NO_CONTROLS) return;
    eachCog(veskWorld_pCurWorld, veskCog_TickCog);
    eachCog(veskWorld_pStaticWorld, veskCog_TickCog);
}

void veskCog_TickCog(tCog* cog) {
    if (!cog || (cog->flags & COGFLAG_DISABLED)) return;
    const uint32_t now = veskTime_gameMs;
    if ((cog->flags & COGFLAG_PULSE) && reached(now, cog->nextPulse)) {
        cog->nextPulse = now + cog->pulsePeriod;
        veskCog_SendMessage(cog, kMsgPulse, COGTYPE_NONE, 0, COGTYPE_NONE, 0, 0);
    }
    if ((cog->flags & COGFLAG_TIMER) && reached(now, cog->timerDue)) {
        cog->flags &= ~(uint32_t)COGFLAG_TIMER;
        cog->timerDue = 0;
        veskCog_SendMessage(cog, kMsgTimer, COGTYPE_NONE, 0, COGTYPE_NONE, 0, 0);
    }
    if (cog->runState == COGRUN_SLEEPING && reached(now, cog->waitWord)) {
        if (cog->flags & COGFLAG_TRACE)
            veskCog_Print("Cog %s: Waking up due to timer elapse.\n", cog->name);
        veskCogVM_Run(cog);
    } else if (cog->runState == COGRUN_WAITING && stopped(cog->waitWord)) {
        if (cog->flags & COGFLAG_TRACE)
            veskCog_Print("Cog %s: Waking up due to movement completion.\n", cog->name);
        veskCogVM_Run(cog);
    }
}

void veskCog_ThingTick(tThing* thing) {
    if (!thing) return;
    const uint32_t now = veskTime_gameMs;
    if ((thing->flags & THINGF_PULSE) && reached(now, thing->nextPulse)) {
        thing->nextPulse = now + thing->pulsePeriod;
        veskCog_SendMessageToThingEx(thing, nullptr, kMsgPulse, 0, 0, 0, 0);
    }
    if ((thing->flags & THINGF_TIMER) && reached(now, thing->timerTime)) {
        thing->flags &= ~THINGF_TIMER;
        veskCog_SendMessageToThingEx(thing, nullptr, kMsgTimer, 0, 0, 0, 0);
    }
}

int veskCog_TimerEvent(uint32_t, const uint32_t* payload) {
    if (!payload) return 1;
    tCog* cog = veskCog_GetCog((int32_t)payload[0]);
    if (cog)
        veskCog_SendMessageEx(cog, kMsgTimer, COGTYPE_COG, cog->index, COGTYPE_NONE, 0,
                              (int)payload[1], asFloat(payload[2]), asFloat(payload[3]), 0.0f,
                              0.0f);
    return 1;
}

void veskCog_StatusCommand(const char* text) {
    const tWorld* w = veskWorld_pCurWorld;
    char* end = nullptr;
    errno = 0;
    const long n = text ? strtol(text, &end, 10) : -1;
    // A negative number would read before the array.
    const bool number = text && end != text && errno != ERANGE;
    if (!number || n < 0 || !veskCog_opened || !w || !w->cogs || (unsigned long)n >= w->numCogs ||
        !w->cogs[n].script || !w->cogs[n].symbols) {
        veskCog_Print("Error, bad parameters.\n");
        return;
    }
    const tCog& cog = w->cogs[n];
    veskCog_Print("Cog #%d: Name:%s  Script %s\n", (int)n, cog.name, cog.script->name);
    const tCogSymbolTable* t = cog.symbols;
    for (int32_t i = 0; i < t->count; ++i) {
        const tCogSymbol& s = t->symbols[i];
        veskCog_Print("  Symbol %d: '%s' ", s.id, s.name ? s.name : "<null>");
        if (s.value.type == COGVALUE_FLEX)
            veskCog_Print(" = %f\n", (double)s.value.f);
        else
            veskCog_Print(" = %d\n", s.value.words[0]);
    }
}

int veskCog_SetState(tCog* cog, const tCogState* st) {
    if (!cog || !st || !cog->symbols) return 0;
    if (st->runState < COGRUN_IDLE || st->runState > COGRUN_INTERRUPTED) return 0;
    if (st->numSymbols != cog->symbols->count || (st->numSymbols > 0 && !st->symbols)) return 0;
    // Script symbols hold only flex, int, string and vector values: a verb
    // or a symbol id from outside would name what the cog never held.
    for (int32_t i = 0; i < st->numSymbols; ++i)
        if (st->symbols[i].type < COGVALUE_FLEX || st->symbols[i].type > COGVALUE_VECTOR) return 0;
    cog->runState = st->runState;
    cog->flags = st->flags;
    cog->waitWord = st->waitWord;
    cog->pc = st->pc;
    cog->linkId = st->linkId;
    cog->senderIndex = st->senderIndex;
    cog->senderType = st->senderType;
    cog->sourceIndex = st->sourceIndex;
    cog->sourceType = st->sourceType;
    cog->pulsePeriod = st->pulsePeriod;
    cog->nextPulse = st->nextPulse;
    cog->timerDue = st->timerDue;
    for (int32_t i = 0; i < st->numSymbols; ++i) {
        tCogValue& v = cog->symbols->symbols[i].value;
        const tCogValue& in = st->symbols[i];
        // No words of a string travel: the symbol keeps its own.
        if (in.type == COGVALUE_STRING && v.type == COGVALUE_STRING) continue;
        v = in;
    }
    return 1;
}
