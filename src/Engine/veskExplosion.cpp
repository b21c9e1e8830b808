/*
 * Runs the life of an explosion thing, from its parsed parameters to its blast and its light.
 * Parameter words fill the explosion block and raise the flags that later steps test. Creation
 * must come before the ticks, because it records the starting lifetime that the light's rise is
 * measured against. Each tick compares the remaining lifetime with the blast time, sets off the
 * blast once, and then sets the light from the same two times.
 */
#include "Engine/veskExplosion.h"

#include <cstdio>

#include "Engine/veskAnimate.h"
#include "Engine/veskCollision.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskServices.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdMath.h"
#include "General/stdRand.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxSprite.h"

namespace {

// The blast's noise for the AI.
constexpr int kNoiseKind = 1;
constexpr float kNoiseLoudness = 3.0f;
// Spheres only, no crossings, distances of what is touched already.
constexpr uint32_t kBlastSearch = SEARCH_NO_CROSSINGS | SEARCH_SPHERES_ONLY | SEARCH_STATIC;
// The share of the blast at the edge of its range.
constexpr float kMinShare = 0.25f;

float randomDegrees() {
    return (float)stdRand_Next() * 360.0f / (float)STDRAND_MAX;
}

// A thing that shows no sprite, or a sprite without a material, counts 0 cels, which makes the
// rate 0 and so drops the animated flag at creation.
uint32_t spriteCels(const tThing* t) {
    const tRenderThing& r = t->render;
    if (r.type != RENDERTHING_SPRITE || !r.shown.sprite || !r.shown.sprite->face.material) return 0;
    return r.shown.sprite->face.material->numCels;
}

bool readFloat(const char* text, float* out) {
    return veskWorld_Scan(text, "%f", out) == 1;
}

} // namespace

float veskExplosion_CelRate(uint32_t cels, uint32_t totalMs) {
    // No lifetime has no span to run the cels over.
    if (cels < 2 || totalMs == 0) return 0.0f;
    // Cels per millisecond, times 1000: 8 cels over 2000 ms give 4 a second.
    return (float)cels / (float)totalMs * 1000.0f;
}

void veskExplosion_Create(tThing* thing) {
    tExplosionInfo& e = thing->typeInfo.explosion;
    e.totalLifetime = thing->lifetime;
    if (e.typeFlags & EXPLOSION_ANIMATED) {
        // The cels run once over the lifetime and end on the last.
        float rate = veskExplosion_CelRate(spriteCels(thing), e.totalLifetime);
        if (rate == 0.0f)
            e.typeFlags &= ~EXPLOSION_ANIMATED;
        else
            veskAnimate_Cel(thing, rate, 0);
    }
    if (e.typeFlags & EXPLOSION_RANDOM_ROLL) {
        const tVector3 roll{0.0f, 0.0f, randomDegrees()};
        gfxMatrix_PreRotate(&thing->orient, &roll);
    }
}

// With a total of 1000 ms and a blast time of 250, the factor is 0 at 1000 left, 375/750 = 0.5 at
// 625, 1 at 250, and back to 0.5 at 125.
float veskExplosion_LightFactor(const tThing* thing) {
    const tExplosionInfo& e = thing->typeInfo.explosion;
    const uint32_t total = e.totalLifetime, remaining = thing->lifetime, blast = e.blastTime;
    if (blast < remaining) {
        // Also keeps the unsigned difference below from being zero or wrapping.
        if (total <= blast) return 1.0f;
        // A lifetime raised above the recorded total counts as the total, so the subtraction
        // cannot wrap and the light starts from 0.
        float f = (float)(total - (remaining < total ? remaining : total)) / (float)(total - blast);
        return f < 1.0f ? f : 1.0f;
    }
    // After a blast at the very end nothing is left to fade.
    if (blast == 0) return 0.0f;
    return (float)remaining / (float)blast;
}

void veskExplosion_Tick(tThing* thing) {
    tExplosionInfo& e = thing->typeInfo.explosion;
    // Tested with <= because a frame may step past the exact millisecond. The pending bit is what
    // keeps later ticks from blasting again.
    if ((e.typeFlags & EXPLOSION_BLAST_PENDING) && thing->lifetime <= e.blastTime) {
        veskExplosion_Blast(thing);
        e.typeFlags &= ~EXPLOSION_BLAST_PENDING;
    }
    // Built from curLight afresh each tick, so the added light does not pile up.
    if ((e.typeFlags & EXPLOSION_LIGHT) && (thing->flags & THINGF_LIGHT))
        thing->light = thing->curLight + e.maxLight * veskExplosion_LightFactor(thing);
}

namespace {

// Everything the blast reaches, nearest first, gets its share k of the
// push and the damage.
void blastAround(tThing* thing) {
    const tExplosionInfo& e = thing->typeInfo.explosion;
    const tVector3 still{};
    if (veskCollision_SearchStart(thing->sector, nullptr, &thing->pos, &still, 0.0f, e.range,
                                  kBlastSearch) < 0.0f) {
        // The search is ended on this path too, as after a full walk.
        veskCollision_SearchEnd();
        return;
    }
    while (tCollisionHit* hit = veskCollision_SearchNext()) {
        // The share falls with the square of the distance: 0.75 at half the range, while at 0.9 of
        // it 0.19 is raised to 0.25. The caller has made sure that the range is above 0.
        float q = hit->distance / e.range;
        float k = 1.0f - q * q;
        if (k < kMinShare) k = kMinShare;
        if (k > 1.0f) k = 1.0f;
        if (hit->kind & HIT_THING) {
            tThing* t = hit->thing;
            // The pointer alone does not identify the parent; the signature must match the
            // recorded one as well.
            if ((e.typeFlags & EXPLOSION_SPARES_PARENT) && t == thing->parent &&
                t->signature == thing->parentSignature)
                continue;
            if (!veskCollision_HasLineOfSight(thing, t, 1)) continue;
            if (e.force != 0.0f && t->moveType == MOVE_PHYSICS &&
                (t->moveInfo.physics.flags & PHYSICS_PUSHED_BY_BLASTS)) {
                tVector3 push;
                // The minus turns the push against the hit's normal: a share of 0.75 and a force
                // of 40 scale it by -30.
                gfxVector_Scale3(&push, &hit->normal, -k * e.force);
                veskPhysics_ApplyImpulse(t, &push);
            }
            if (e.damage != 0.0f) veskThing_Damage(t, thing, k * e.damage, e.damageClass);
        } else if ((hit->kind & HIT_SURFACE) && hit->surface) {
            // Surfaces are told even when the damage is 0, as in a blast of force alone, and
            // without the line of sight that things need.
            veskSurface_Damaged(hit->surface, thing, k * e.damage, e.damageClass);
        }
    }
    veskCollision_SearchEnd();
}

} // namespace

void veskExplosion_Blast(tThing* thing) {
    const tExplosionInfo& e = thing->typeInfo.explosion;
    // Only the noise and the search depend on this; debris is thrown even by an explosion with no
    // range, damage or force.
    if (e.range > 0.0f && (e.damage > 0.0f || e.force > 0.0f) && thing->sector) {
        veskServices_Ask(veskServices_cur.ai.hearingAddNoise, 0, thing->sector,
                         (const tVector3*)&thing->pos, kNoiseKind, kNoiseLoudness, thing);
        blastAround(thing);
    }
    for (tTemplate* debris : e.debris) {
        if (!debris) continue;
        const tVector3 angles{randomDegrees(), randomDegrees(), randomDegrees()};
        tMatrix34 orient;
        gfxMatrix_BuildAngles(&orient, &angles);
        veskThing_Create(debris, &thing->pos, &orient, thing->sector, nullptr);
    }
}

// A value that cannot be read returns 0 and leaves the block as it was.
int veskExplosion_ParseParams(tConffileArg* arg, tThing* thing, int wordId) {
    tExplosionInfo& e = thing->typeInfo.explosion;
    const char* value = arg->value;
    float f = 0.0f;
    switch (wordId) {
    case THINGWORD_TYPEFLAGS:
    case THINGWORD_DAMAGECLASS: {
        unsigned v = 0;
        // Read as hexadecimal, so "20" means 32. The value replaces the whole field, whereas the
        // words below add their bits to the flags; their order therefore matters.
        if (sscanf(value, "%x", &v) != 1) return 0;
        (wordId == THINGWORD_TYPEFLAGS ? e.typeFlags : e.damageClass) = v;
        return 1;
    }
    case THINGWORD_DAMAGE:
        if (!readFloat(value, &f)) return 0;
        e.damage = f;
        e.typeFlags |= EXPLOSION_BLAST_PENDING | EXPLOSION_DAMAGES;
        return 1;
    case THINGWORD_FORCE:
        if (!readFloat(value, &f)) return 0;
        e.force = f;
        e.typeFlags |= EXPLOSION_BLAST_PENDING;
        return 1;
    case THINGWORD_RANGE:
        if (!readFloat(value, &f)) return 0;
        e.range = f;
        e.typeFlags |= EXPLOSION_BLAST_PENDING;
        return 1;
    case THINGWORD_MAXLIGHT:
        if (!readFloat(value, &f)) return 0;
        e.maxLight = f;
        e.typeFlags |= EXPLOSION_LIGHT;
        return 1;
    case THINGWORD_BLASTTIME:
        // Given in seconds and kept in milliseconds, counted back from the end: 0.5 blasts with
        // 500 ms left.
        if (!readFloat(value, &f)) return 0;
        // Saturating: a negative or huge time is no crash.
        e.blastTime = (uint32_t)stdMath_TruncToInt(f * 1000.0f);
        e.typeFlags |= EXPLOSION_BLAST_PENDING;
        return 1;
    case THINGWORD_FLASHRGB: {
        int r = 0, g = 0, b = 0;
        // All three numbers must parse before any is stored, in the form (255/128/0).
        if (sscanf(value, "(%d/%d/%d)", &r, &g, &b) != 3) return 0;
        e.flashRGB[0] = r;
        e.flashRGB[1] = g;
        e.flashRGB[2] = b;
        return 1;
    }
    case THINGWORD_DEBRIS: {
        tTemplate* debris = veskTemplate_Find(value);
        // Takes the first free slot. With all slots full the word is still accepted, but its
        // template is not kept.
        for (tTemplate*& slot : e.debris)
            if (!slot) {
                slot = debris;
                break;
            }
        return 1;
    }
    default:
        return 0;
    }
}
