// The general verbs. Each pops its arguments last first and pushes at most
// one result.
#include "Cog/veskCogVerbsGeneral.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "Cog/veskCogVM.h"
#include "Engine/veskMain.h"
#include "Engine/veskTime.h"
#include "General/stdMath.h"
#include "General/stdPlatform.h"
#include "General/stdRand.h"
#include "Render/gfxVector.h"

namespace {

constexpr float kRandScale = 3.0518509e-05f; // the float nearest 1/32767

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
    float seconds = veskCogVM_PopFlex(cog);
    if (seconds <= 0.0f) seconds = 0.1f;
    if (cog->flags & COGFLAG_TRACE)
        veskCog_Print("Cog %s: Sleeping for %f seconds.\n", cog->name, (double)seconds);
    cog->runState = COGRUN_SLEEPING;
    cog->waitWord = veskTime_gameMs + (uint32_t)stdMath_TruncToInt(seconds * 1000.0f);
}

void verbWakeup(tCog* cog) {
    veskCogVM_pWakeCog = cog;
}

void verbReset(tCog* cog) {
    cog->depth = 0;
}

void verbReturnEx(tCog* cog) {
    cog->returnValue = veskCogVM_PopFlex(cog);
}

void verbGetParam(tCog* cog) {
    int32_t n = veskCogVM_PopInt(cog);
    veskCogVM_PushFlex(cog, n >= 0 && n < 4 ? cog->params[n] : -9999.0f);
}

void verbSetParam(tCog* cog) {
    float value = veskCogVM_PopFlex(cog);
    int32_t n = veskCogVM_PopInt(cog);
    if (n >= 0 && n < 4) cog->params[n] = value;
}

void verbGetSenderId(tCog* cog) {
    veskCogVM_PushInt(cog, cog->linkId);
}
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

void verbHeapFree(tCog* cog) {
    if (cog->heap) stdPlatform_pHS->memFree(cog->heap);
    cog->heap = nullptr;
    cog->heapCount = 0;
}

void verbHeapNew(tCog* cog) {
    int32_t n = veskCogVM_PopInt(cog);
    if (n <= 0) return;
    verbHeapFree(cog);
    if (n > COG_MAX_HEAP_CELLS) return;
    // A failed allocation leaves the cog without a heap, never a count
    // without cells.
    tCogValue* cells = (tCogValue*)stdPlatform_pHS->memAlloc(sizeof(tCogValue) * (size_t)n);
    if (!cells) return;
    memset(cells, 0, sizeof(tCogValue) * (size_t)n);
    cog->heap = cells;
    cog->heapCount = n;
}

void verbHeapSet(tCog* cog) {
    tCogValue value;
    int popped = veskCogVM_PopValue(cog, &value);
    int32_t i = veskCogVM_PopInt(cog);
    if (popped && cog->heap && i >= 0 && i < cog->heapCount) cog->heap[i] = value;
}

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

void verbRandVec(tCog* cog) {
    float x = (float)stdRand_Next() * kRandScale;
    float y = (float)stdRand_Next() * kRandScale;
    float z = (float)stdRand_Next() * kRandScale;
    veskCogVM_PushVector(cog, x, y, z);
}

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

void verbVectorSet(tCog* cog) {
    float z = veskCogVM_PopFlex(cog);
    float y = veskCogVM_PopFlex(cog);
    float x = veskCogVM_PopFlex(cog);
    veskCogVM_PushVector(cog, x, y, z);
}

void verbVectorAdd(tCog* cog) {
    tVector3 b = popVector(cog), a = popVector(cog);
    pushVector(cog, {a.x + b.x, a.y + b.y, a.z + b.z});
}
void verbVectorSub(tCog* cog) {
    tVector3 b = popVector(cog), a = popVector(cog);
    pushVector(cog, {a.x - b.x, a.y - b.y, a.z - b.z});
}
void verbVectorDot(tCog* cog) {
    tVector3 b = popVector(cog), a = popVector(cog);
    veskCogVM_PushFlex(cog, a.x * b.x + a.y * b.y + a.z * b.z);
}
void verbVectorCross(tCog* cog) {
    tVector3 b = popVector(cog), a = popVector(cog);
    pushVector(cog, {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x});
}
void verbVectorLen(tCog* cog) {
    tVector3 v = popVector(cog);
    veskCogVM_PushFlex(cog, gfxVector_Len3(&v));
}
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
void verbVectorEqual(tCog* cog) {
    tVector3 b = popVector(cog), a = popVector(cog);
    veskCogVM_PushInt(cog, a.x == b.x && a.y == b.y && a.z == b.z);
}

void verbBitSet(tCog* cog) {
    int32_t b = veskCogVM_PopInt(cog), a = veskCogVM_PopInt(cog);
    veskCogVM_PushInt(cog, a | b);
}
void verbBitTest(tCog* cog) {
    int32_t b = veskCogVM_PopInt(cog), a = veskCogVM_PopInt(cog);
    veskCogVM_PushInt(cog, a & b);
}
void verbBitClear(tCog* cog) {
    int32_t b = veskCogVM_PopInt(cog), a = veskCogVM_PopInt(cog);
    veskCogVM_PushInt(cog, a & ~b);
}

// ---- Engine state words -------------------------------------------------

template <uint32_t tEngineState::*Word> void verbSetWord(tCog* cog) {
    veskMain_state.*Word |= (uint32_t)veskCogVM_PopInt(cog);
}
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
    if (!localtime_r(&now, out)) memset(out, 0, sizeof *out);
}

void verbGetSysDate(tCog* cog) {
    struct tm t;
    localNow(&t);
    veskCogVM_PushVector(cog, (float)(t.tm_year + 1900), (float)(t.tm_mon + 1), (float)t.tm_mday);
}
void verbGetSysTime(tCog* cog) {
    struct tm t;
    localNow(&t);
    veskCogVM_PushVector(cog, (float)t.tm_hour, (float)t.tm_min, (float)t.tm_sec);
}

struct Verb {
    const char* name;
    tCogVerbFunc func;
};

// In the table's registration order; the verbs of other cogs, of the world
// and of its resources take their places as they land.
constexpr Verb kVerbs[] = {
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
    {"reset", verbReset},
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
    {"sin", verbSin},
    {"cos", verbCos},
    {"tan", verbTan},
    {"getsysdate", verbGetSysDate},
    {"getsystime", verbGetSysTime},
};

} // namespace

void veskCogVerbsGeneral_Register(tCogSymbolTable* globals) {
    for (const Verb& v : kVerbs) veskCog_RegisterVerb(globals, v.func, v.name);
}
