// The thing verbs of things as actors and objects of play: health and
// damage, lifetime, items, user data, the actor values aiming and the view
// use, a weapon's target, line of sight, visibility, thing parameters from a
// text and the "skill" message. Each pops its arguments last first and
// pushes at most one result.
//
// The per-type block is one storage shared by the types: the actor values
// are read and written only on actors and players.
#include <cctype>
#include <cstring>

#include "Cog/veskCogVM.h"
#include "Cog/veskCogVerbsThing.h"
#include "Engine/veskCollision.h"
#include "Engine/veskItem.h"
#include "Engine/veskMain.h"
#include "Engine/veskServices.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "General/stdConffile.h"
#include "General/stdMath.h"

namespace {

bool actor(const tThing* t) {
    return t && (t->type == THING_ACTOR || t->type == THING_PLAYER);
}
tActorInfo& info(tThing* t) {
    return t->typeInfo.actor;
}

// ---- Health, damage, lifetime and items ----

void verbGetThingHealth(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushFlex(cog, actor(t) ? info(t).health : -1.0f);
}

// Health and extra speed.
template <float tActorInfo::*Field> void verbSetActorValue(tCog* cog) {
    const float v = veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (actor(t)) info(t).*Field = v;
}

// Added first and capped after: one above its maximum ends at it.
void verbHealThing(tCog* cog) {
    const float amount = veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!actor(t) || !(amount > 0.0f)) return;
    tActorInfo& a = info(t);
    a.health += amount;
    if (a.health > a.maxHealth) a.health = a.maxHealth;
}

// Nothing dealt is the int -1; a missing source is the target itself. Only
// the host tells the others.
void verbDamageThing(tCog* cog) {
    tThing* source = veskCogVM_PopThing(cog);
    const uint32_t damageClass = (uint32_t)veskCogVM_PopInt(cog);
    const float amount = veskCogVM_PopFlex(cog);
    tThing* target = veskCogVM_PopThing(cog);
    if (!target || !(amount > 0.0f)) {
        veskCogVM_PushInt(cog, -1);
        return;
    }
    if (!source) source = target;
    if (veskCog_Syncs(cog) && veskServices_Players()->isHost)
        veskServices_Tell(veskServices_cur.game.syncSendDamage, target, source, amount, damageClass,
                          -1, 0xFFu);
    veskCogVM_PushFlex(cog, veskThing_Damage(target, source, amount, damageClass));
}

void verbGetLifeLeft(tCog* cog) {
    if (const tThing* t = veskCogVM_PopThing(cog))
        veskCogVM_PushFlex(cog, (float)t->lifetime * 0.001f);
}

void verbSetLifeLeft(tCog* cog) {
    const float seconds = veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t || !(seconds >= 0.0f)) return;
    t->lifetime = (uint32_t)stdMath_TruncToInt(seconds * 1000.0f);
    if (veskCog_Syncs(cog)) veskThing_QueueSync(t, THINGSYNC_STATE);
}

void verbGetThingRespawn(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    if (t && t->type == THING_ITEM) veskCogVM_PushFlex(cog, t->typeInfo.item.respawn);
}

void verbTakeItem(tCog* cog) {
    tThing* taker = veskCogVM_PopThing(cog);
    tThing* item = veskCogVM_PopThing(cog);
    if (item && item->type == THING_ITEM) veskItem_Take(item, taker, 0);
}

void verbGetThingUserData(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushFlex(cog, t ? t->userData : -1.0f);
}

void verbSetThingUserData(tCog* cog) {
    const float v = veskCogVM_PopFlex(cog);
    if (tThing* t = veskCogVM_PopThing(cog)) t->userData = v;
}

// ---- Actor values ----

// The fire offset and the head angles.
template <tVector3 tActorInfo::*Field> void verbGetActorVector(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    veskCogVerbsThing_PushVector(cog, actor(t) ? info(t).*Field : tVector3{});
}

void verbSetThingFireOffset(tCog* cog) {
    const tPoppedVector v = veskCogVerbsThing_PopVector(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (actor(t)) info(t).fireOffset = v.v;
}

void verbSetHeadlightIntensity(tCog* cog) {
    const float v = veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (actor(t)) info(t).lightIntensity = v;
    veskCogVM_PushFlex(cog, actor(t) ? v : -1.0f);
}

// Takes a value it drops before the thing.
void verbGetHeadlightIntensity(tCog* cog) {
    veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushFlex(cog, actor(t) ? info(t).lightIntensity : -1.0f);
}

void verbSetActorHeadPyr(tCog* cog) {
    const tPoppedVector v = veskCogVerbsThing_PopVector(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (actor(t)) veskActor_SetHeadAngles(t, &v.v);
}

// The old limit first; another type of thing has none (-1.0), a missing one
// pushes nothing.
template <float tActorInfo::*Limit> void verbSetHeadPitchLimit(tCog* cog) {
    const float v = veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t) return;
    if (!actor(t)) {
        veskCogVM_PushFlex(cog, -1.0f);
        return;
    }
    veskCogVM_PushFlex(cog, info(t).*Limit);
    info(t).*Limit = v;
}

tTemplate** weaponSlot(tThing* t, int32_t slot) {
    if (slot == 1) return &info(t).weapon;
    if (slot == 2) return &info(t).weapon2;
    return nullptr;
}

void verbSetActorWeapon(tCog* cog) {
    tTemplate* w = veskCogVM_PopTemplate(cog);
    const int32_t slot = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!actor(t)) return;
    if (tTemplate** held = weaponSlot(t, slot)) *held = w;
}

// A player's weapon template goes through the weapon numbers first.
template <bool kAsWeaponNumber> void verbGetActorWeapon(tCog* cog) {
    const int32_t slot = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!actor(t)) return;
    tTemplate** held = weaponSlot(t, slot);
    if (!held || !*held) {
        veskCogVM_PushInt(cog, -1);
        return;
    }
    int32_t index = (int32_t)(*held)->index;
    if (kAsWeaponNumber && t->type == THING_PLAYER)
        index = veskServices_Ask(veskServices_cur.players.getWeaponNum, -1, (int)index);
    veskCogVM_PushInt(cog, index);
}

void verbSetWeaponTarget(tCog* cog) {
    const float value = veskCogVM_PopFlex(cog);
    tThing* target = veskCogVM_PopThing(cog);
    tThing* w = veskCogVM_PopThing(cog);
    if (!w || w->type != THING_WEAPON || !(value > 0.0f)) return;
    tWeaponInfo& wi = w->typeInfo.weapon;
    wi.target = target;
    wi.targetSignature = target ? target->signature : 0;
    wi.turnRate = value;
}

// ---- Senses, parameters and skill ----

void verbHasLos(tCog* cog) {
    tThing* b = veskCogVM_PopThing(cog);
    tThing* a = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, a && b ? (veskCollision_HasLineOfSight(a, b, 0) ? 1 : 0) : -1);
}

void verbIsThingVisible(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, t && t->drawFrame + 1 >= veskMain_frameCount ? 1 : 0);
}

// "type" takes the rule of the verb that sets types; "move" keeps the kind
// of move, whose block holds owned frames where another kind holds values.
int takeParam(tConffileArg* arg, tThing* t) {
    if (!strcmp(arg->key, "type"))
        return veskCogVerbsThing_SetType(t, veskThing_TypeByName(arg->value));
    if (!strcmp(arg->key, "move")) {
        const char* kinds[] = {"none", "physics", "path"};
        if (strcmp(arg->value, kinds[t->moveType < 0 || t->moveType > 2 ? 0 : t->moveType]))
            return 0;
    }
    return veskThing_ParseParam(arg, t);
}

// Split as a level's thing line is; the reader's own arguments are put back,
// for a script may run while a file is being read.
void verbParseArg(tCog* cog) {
    const char* text = veskCogVM_PopString(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t || !text) return;
    char line[STDCONFFILE_LINE_SIZE];
    size_t n = strnlen(text, sizeof line - 1);
    for (size_t i = 0; i < n; ++i) line[i] = (char)tolower((unsigned char)text[i]);
    line[n] = 0;
    const tConffileArgList saved = stdConffile_cur.args;
    const int count = stdConffile_SplitArgs(line);
    tConffileArgList args = stdConffile_cur.args;
    stdConffile_cur.args = saved;
    for (int i = 0; i < count && t->type != THING_FREE; ++i) takeParam(&args.args[i], t);
}

void verbSkillTarget(tCog* cog) {
    const float p2 = veskCogVM_PopFlex(cog);
    const float p1 = veskCogVM_PopFlex(cog);
    tThing* source = veskCogVM_PopThing(cog);
    tThing* target = veskCogVM_PopThing(cog);
    if (!target || !source || !target->classCog) {
        veskCogVM_PushFlex(cog, -1.0f);
        return;
    }
    enum { kSkill = 25 };
    const tPlayerValues* players = veskServices_Players();
    if (players->multiplayer && veskCogVerbsThing_IsPlayer(target)) {
        const int netId = veskServices_Ask(veskServices_cur.players.getNetId, -1,
                                           (const tPlayerInfo*)target->player);
        veskServices_Tell(veskServices_cur.game.syncSendCogMessage, (int)target->classCog->index,
                          (int)kSkill, (int)COGTYPE_THING, (int)target->index, (int)COGTYPE_THING,
                          (int)source->index, 0, p1, p2, 0.0f, 0.0f, netId);
        veskCogVM_PushFlex(cog, 0.0f);
        return;
    }
    veskCogVM_PushFlex(cog, veskCog_SendMessageEx(target->classCog, kSkill, COGTYPE_THING,
                                                  (int)target->index, COGTYPE_THING,
                                                  (int)source->index, 0, p1, p2, 0.0f, 0.0f));
}

constexpr tCogVerbEntry kVerbs[] = {
    {"getthinghealth", verbGetThingHealth},
    {"gethealth", verbGetThingHealth},
    {"setthinghealth", verbSetActorValue<&tActorInfo::health>},
    {"sethealth", verbSetActorValue<&tActorInfo::health>},
    {"healthing", verbHealThing},
    {"damagething", verbDamageThing},
    {"getlifeleft", verbGetLifeLeft},
    {"setlifeleft", verbSetLifeLeft},
    {"getthingrespawn", verbGetThingRespawn},
    {"takeitem", verbTakeItem},
    {"getthinguserdata", verbGetThingUserData},
    {"setthinguserdata", verbSetThingUserData},
    {"getthingfireoffset", verbGetActorVector<&tActorInfo::fireOffset>},
    {"setthingfireoffset", verbSetThingFireOffset},
    {"setactorextraspeed", verbSetActorValue<&tActorInfo::extraSpeed>},
    {"setheadlightintensity", verbSetHeadlightIntensity},
    {"getheadlightintensity", verbGetHeadlightIntensity},
    {"getactorheadpyr", verbGetActorVector<&tActorInfo::headAngles>},
    {"setactorheadpyr", verbSetActorHeadPyr},
    {"setthingmaxheadpitch", verbSetHeadPitchLimit<&tActorInfo::maxHeadPitch>},
    {"setthingminheadpitch", verbSetHeadPitchLimit<&tActorInfo::minHeadPitch>},
    {"setactorweapon", verbSetActorWeapon},
    {"getactorweapon", verbGetActorWeapon<true>},
    {"getactorweapon2", verbGetActorWeapon<false>},
    {"setweapontarget", verbSetWeaponTarget},
    {"haslos", verbHasLos},
    {"isthingvisible", verbIsThingVisible},
    {"parsearg", verbParseArg},
    {"skilltarget", verbSkillTarget},
};

} // namespace

const std::span<const tCogVerbEntry> veskCogVerbsThing_actor = kVerbs;
