// The thing verbs. Each pops its arguments last first and pushes at most
// one result.
#include "Cog/veskCogVerbsThing.h"

#include "Cog/veskCogVM.h"
#include "Engine/veskThing.h"
#include "Engine/veskTrackThing.h"

namespace {

bool onPath(const tThing* t) {
    return t && t->moveType == MOVE_PATH;
}

bool moving(const tThing* t) {
    return onPath(t) && (t->moveInfo.path.flags & (PATH_MOVING | PATH_ROTATING));
}

// The per-frame pass runs the cog on once the thing has stopped.
void verbWaitForStop(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    if (!moving(t)) return;
    if (cog->flags & COGFLAG_TRACE)
        veskCog_Print("Cog %s: Waiting for stop on object %d.\n", cog->name, (int)t->index);
    cog->runState = COGRUN_WAITING;
    cog->waitWord = t->index;
}

void verbGetCurFrame(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, onPath(t) ? t->moveInfo.path.curFrame : 0);
}

// A script's speed is a tenth of the path's; 0 is a slow default.
void verbMoveToFrame(tCog* cog) {
    float speed = veskCogVM_PopFlex(cog) * 0.1f;
    const int32_t frame = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!onPath(t) || (uint32_t)frame >= t->moveInfo.path.numFrames) return;
    if (speed == 0.0f) speed = 0.5f;
    veskTrackThing_MoveToFrame(t, frame, speed);
}

void verbDamageThing(tCog* cog) {
    tThing* source = veskCogVM_PopThing(cog);
    const uint32_t damageClass = (uint32_t)veskCogVM_PopInt(cog);
    const float amount = veskCogVM_PopFlex(cog);
    tThing* target = veskCogVM_PopThing(cog);
    if (!target || !(amount > 0.0f)) {
        veskCogVM_PushInt(cog, -1);
        return;
    }
    veskCogVM_PushFlex(cog,
                       veskThing_Damage(target, source ? source : target, amount, damageClass));
}

struct Verb {
    const char* name;
    tCogVerbFunc func;
};

// In the table's registration order.
constexpr Verb kVerbs[] = {
    {"waitforstop", verbWaitForStop},
    {"getcurframe", verbGetCurFrame},
    {"movetoframe", verbMoveToFrame},
    {"damagething", verbDamageThing},
};

} // namespace

void veskCogVerbsThing_Register(tCogSymbolTable* globals) {
    for (const Verb& v : kVerbs) veskCog_RegisterVerb(globals, v.func, v.name);
}
