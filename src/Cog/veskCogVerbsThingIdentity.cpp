// The thing verbs of what a thing is and how it shows: type, flags and
// identity, parent and template, its cogs, pulse and timer, light, render
// modes, the flag word of its per-type block and the particle values. Each
// pops its arguments last first and pushes at most one result.
#include "Cog/veskCogVM.h"
#include "Cog/veskCogVerbsThing.h"
#include "Engine/veskAnimate.h"
#include "Engine/veskServices.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "General/stdMath.h"

namespace {

void queueState(tCog* cog, tThing* t) {
    if (veskCog_Syncs(cog)) veskThing_QueueSync(t, THINGSYNC_STATE);
}

int32_t indexOf(const tThing* t) {
    return t ? (int32_t)t->index : -1;
}
int32_t indexOf(const tCog* c) {
    return c ? c->index : -1;
}

// ---- Type, flags and identity ----

void verbGetThingType(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, t ? t->type : -1);
}

void verbSetThingType(tCog* cog) {
    const int32_t type = veskCogVM_PopInt(cog);
    if (tThing* t = veskCogVM_PopThing(cog)) veskCogVerbsThing_SetType(t, type);
}

void verbGetThingFlags(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, t ? (int32_t)t->flags : -1);
}

void verbSetThingFlags(tCog* cog) {
    const uint32_t bits = (uint32_t)veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t || !bits) return;
    t->flags |= bits;
    queueState(cog, t);
}

void verbClearThingFlags(tCog* cog) {
    const uint32_t bits = (uint32_t)veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t || !bits) return;
    t->flags &= ~bits;
    queueState(cog, t);
}

void verbGetThingSignature(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, t ? (int32_t)t->signature : -1);
}

void verbGetThingGuid(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, t ? t->thingId : -1);
}

void verbGetGuidThing(tCog* cog) {
    veskCogVM_PushInt(cog, indexOf(veskThing_GetById(veskCogVM_PopInt(cog))));
}

void verbGetThingParent(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, t ? indexOf(veskThing_GetRootParent(t)) : -1);
}

// A parent whose own chain of valid parents leads back to the thing would
// make the chain a loop, which every walk to the root would follow.
void verbSetThingParent(tCog* cog) {
    const int32_t id = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    tThing* parent = t ? veskThing_GetById(id) : nullptr;
    if (!parent) return;
    const tThing* p = parent;
    for (int n = 0; n <= VESKTHING_MAX_THINGS; ++n) {
        if (p == t) return;
        if (!p->parent || p->parent->signature != p->parentSignature) break;
        p = p->parent;
    }
    t->parent = parent;
    t->parentSignature = parent->signature;
}

void verbGetThingTemplate(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, t && t->templ ? (int32_t)t->templ->index : -1);
}

// ---- Cogs, pulse and timer ----

// The class cog and the capture cog.
template <tCog* tThing::*Field> void verbGetThingCog(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushInt(cog, t ? indexOf(t->*Field) : -1);
}

template <tCog* tThing::*Field> void verbSetThingCog(tCog* cog) {
    tCog* c = veskCogVM_PopCog(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (t && c) t->*Field = c;
}

void verbCaptureThing(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    if (!t) return;
    t->captureCog = cog;
    t->flags |= THINGF_CLASS_COG;
}

// The thing keeps being heard while a class cog or a link needs it.
void verbReleaseThing(tCog* cog) {
    tThing* t = veskCogVM_PopThing(cog);
    if (!t) return;
    t->captureCog = nullptr;
    if (!t->classCog && !veskCog_IsThingLinked(t)) t->flags &= ~THINGF_CLASS_COG;
}

// Seconds as game-clock milliseconds, truncated and held to the int range.
uint32_t toMs(float seconds) {
    return (uint32_t)stdMath_TruncToInt(seconds * 1000.0f);
}

void verbSetThingPulse(tCog* cog) {
    const float seconds = veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t) return;
    if (seconds != 0.0f) {
        t->flags |= THINGF_PULSE;
        t->pulsePeriod = toMs(seconds);
        t->nextPulse = veskTime_gameMs + t->pulsePeriod;
    } else {
        t->flags &= ~THINGF_PULSE;
        t->pulsePeriod = t->nextPulse = 0;
    }
}

void verbSetThingTimer(tCog* cog) {
    const float seconds = veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t) return;
    if (seconds != 0.0f) {
        t->flags |= THINGF_TIMER;
        t->timerTime = veskTime_gameMs + toMs(seconds);
    } else {
        t->flags &= ~THINGF_TIMER;
        t->timerTime = 0;
    }
}

// ---- Light and render modes ----

void verbGetThingLight(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushFlex(cog, t ? t->light : -1.0f);
}

void verbSetThingLight(tCog* cog) {
    const float time = veskCogVM_PopFlex(cog);
    const float light = veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t || !(light >= 0.0f)) return;
    if (time != 0.0f) {
        veskAnimate_ThingLight(t, light, time, 0);
        return;
    }
    t->light = light;
    if (light != 0.0f) t->flags |= THINGF_LIGHT;
}

// Swings between the two lights, half the time each way.
void verbThingLightAnim(tCog* cog) {
    const float time = veskCogVM_PopFlex(cog);
    const float light2 = veskCogVM_PopFlex(cog);
    const float light1 = veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    const tAnimation* a = nullptr;
    if (t && light2 >= light1 && time > 0.0f) {
        t->light = light1;
        a = veskAnimate_ThingLight(t, light2, time * 0.5f, ANIMF_LOOP);
    }
    veskCogVM_PushInt(cog, a ? a->id : -1);
}

// A missing thing pushes nothing.
template <int32_t tRenderThing::*Mode> void verbGetMode(tCog* cog) {
    if (const tThing* t = veskCogVM_PopThing(cog)) veskCogVM_PushInt(cog, t->render.*Mode);
}

// No filler takes a negative mode; larger ones are bounded by the meshes'
// own modes when drawn.
template <int32_t tRenderThing::*Mode, bool kSync> void verbSetMode(tCog* cog) {
    const int32_t mode = veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t) return;
    t->render.*Mode = mode < 0 ? 0 : mode;
    if (kSync) queueState(cog, t);
}

// ---- Type flags and particles ----

uint32_t* typeFlags(tThing* t) {
    if (!t) return nullptr;
    switch (t->type) {
    case THING_ACTOR:
    case THING_PLAYER:
        return &t->typeInfo.actor.typeFlags;
    case THING_WEAPON:
        return &t->typeInfo.weapon.typeFlags;
    case THING_ITEM:
        return &t->typeInfo.item.typeFlags;
    case THING_EXPLOSION:
        return &t->typeInfo.explosion.typeFlags;
    case THING_PARTICLE:
        return &t->typeInfo.particle.typeFlags;
    default:
        return nullptr;
    }
}

void verbGetTypeFlags(tCog* cog) {
    const uint32_t* word = typeFlags(veskCogVM_PopThing(cog));
    veskCogVM_PushInt(cog, word ? (int32_t)*word : -1);
}

// Queued also when the type has no such word.
template <bool kSet> void verbChangeTypeFlags(tCog* cog) {
    const uint32_t bits = (uint32_t)veskCogVM_PopInt(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (!t || !bits) return;
    if (uint32_t* word = typeFlags(t)) *word = kSet ? *word | bits : *word & ~bits;
    queueState(cog, t);
}

template <float tParticleInfo::*Field> void verbGetParticle(tCog* cog) {
    const tThing* t = veskCogVM_PopThing(cog);
    veskCogVM_PushFlex(cog, t && t->type == THING_PARTICLE ? t->typeInfo.particle.*Field : -1.0f);
}

template <float tParticleInfo::*Field> void verbSetParticle(tCog* cog) {
    const float v = veskCogVM_PopFlex(cog);
    tThing* t = veskCogVM_PopThing(cog);
    if (t && t->type == THING_PARTICLE) t->typeInfo.particle.*Field = v;
}

constexpr tCogVerbEntry kVerbs[] = {
    {"getthingtype", verbGetThingType},
    {"setthingtype", verbSetThingType},
    {"getthingflags", verbGetThingFlags},
    {"setthingflags", verbSetThingFlags},
    {"clearthingflags", verbClearThingFlags},
    {"getthingsignature", verbGetThingSignature},
    {"getthingguid", verbGetThingGuid},
    {"getguidthing", verbGetGuidThing},
    {"getthingparent", verbGetThingParent},
    {"setthingparent", verbSetThingParent},
    {"getthingtemplate", verbGetThingTemplate},
    {"getthingclasscog", verbGetThingCog<&tThing::classCog>},
    {"setthingclasscog", verbSetThingCog<&tThing::classCog>},
    {"getthingcapturecog", verbGetThingCog<&tThing::captureCog>},
    {"setthingcapturecog", verbSetThingCog<&tThing::captureCog>},
    {"capturething", verbCaptureThing},
    {"releasething", verbReleaseThing},
    {"setthingpulse", verbSetThingPulse},
    {"setthingtimer", verbSetThingTimer},
    {"getthinglight", verbGetThingLight},
    {"setthinglight", verbSetThingLight},
    {"thinglight", verbSetThingLight},
    {"thinglightanim", verbThingLightAnim},
    {"getthinggeomode", verbGetMode<&tRenderThing::geometryMode>},
    {"setthinggeomode", verbSetMode<&tRenderThing::geometryMode, false>},
    {"getthinglightmode", verbGetMode<&tRenderThing::lightingMode>},
    {"setthinglightmode", verbSetMode<&tRenderThing::lightingMode, false>},
    {"getthingtexmode", verbGetMode<&tRenderThing::textureMode>},
    {"setthingtexmode", verbSetMode<&tRenderThing::textureMode, false>},
    {"getthingcurgeomode", verbGetMode<&tRenderThing::drawGeometryMode>},
    {"setthingcurgeomode", verbSetMode<&tRenderThing::drawGeometryMode, true>},
    {"getthingcurlightmode", verbGetMode<&tRenderThing::drawLightingMode>},
    {"setthingcurlightmode", verbSetMode<&tRenderThing::drawLightingMode, false>},
    {"getthingcurtexmode", verbGetMode<&tRenderThing::drawTextureMode>},
    {"setthingcurtexmode", verbSetMode<&tRenderThing::drawTextureMode, false>},
    {"gettypeflags", verbGetTypeFlags},
    {"settypeflags", verbChangeTypeFlags<true>},
    {"cleartypeflags", verbChangeTypeFlags<false>},
    {"getactorflags", verbGetTypeFlags},
    {"setactorflags", verbChangeTypeFlags<true>},
    {"clearactorflags", verbChangeTypeFlags<false>},
    {"getweaponflags", verbGetTypeFlags},
    {"setweaponflags", verbChangeTypeFlags<true>},
    {"clearweaponflags", verbChangeTypeFlags<false>},
    {"getexplosionflags", verbGetTypeFlags},
    {"setexplosionflags", verbChangeTypeFlags<true>},
    {"clearexplosionflags", verbChangeTypeFlags<false>},
    {"getitemflags", verbGetTypeFlags},
    {"setitemflags", verbChangeTypeFlags<true>},
    {"clearitemflags", verbChangeTypeFlags<false>},
    {"getparticleflags", verbGetTypeFlags},
    {"setparticleflags", verbChangeTypeFlags<true>},
    {"clearparticleflags", verbChangeTypeFlags<false>},
    {"getparticlesize", verbGetParticle<&tParticleInfo::elementSize>},
    {"setparticlesize", verbSetParticle<&tParticleInfo::elementSize>},
    {"getparticlegrowthspeed", verbGetParticle<&tParticleInfo::growthRate>},
    {"setparticlegrowthspeed", verbSetParticle<&tParticleInfo::growthRate>},
    {"getparticletimeoutrate", verbGetParticle<&tParticleInfo::rate>},
    {"setparticletimeoutrate", verbSetParticle<&tParticleInfo::rate>},
};

} // namespace

const std::span<const tCogVerbEntry> veskCogVerbsThing_identity = kVerbs;
