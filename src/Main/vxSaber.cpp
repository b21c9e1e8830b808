// The light-saber blade: growth and light, the swept cut with its sub-steps
// on slow frames, sparks, blocked blows, and the beam's flicker.
#include "Main/vxSaber.h"

#include <cmath>
#include <cstring>

#include "Engine/veskCollision.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskServices.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Gameplay/veskPlayer.h"
#include "General/stdRand.h"
#include "Main/vxMode.h"
#include "Main/vxPlayer.h"
#include "Render/gfxModel.h"
#include "Render/gfxPolyline.h"
#include "Render/gfxPuppet.h"
#include "Render/gfxRender.h"
#include "Render/gfxThing.h"

namespace {

// Previous-placement bits of the hit state's valid word: each blade has its
// own, so a second blade switched on later never sweeps from a stale place.
constexpr int32_t kPrevPrimary = 0x1;
constexpr int32_t kPrevSecondary = 0x2;

float randomFraction() {
    return (float)stdRand_Next() / (float)STDRAND_MAX;
}

tVector3 add(const tVector3& a, const tVector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
tVector3 scaled(const tVector3& a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}
float dot(const tVector3& a, const tVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// A zero vector stays zero instead of dividing by zero, so callers that need a real direction test
// the result's length; trace skips its sweep on it.
tVector3 unit(tVector3 v) {
    const float len = std::sqrt(dot(v, v));
    return len > 0.0f ? scaled(v, 1.0f / len) : tVector3{};
}

bool isActor(const tThing* t) {
    return t->type == THING_ACTOR || t->type == THING_PLAYER;
}

// The actor part of typeInfo is read only when the type says actor or player. For other things the
// answer is 0, so each flag test on them fails.
uint32_t actorFlags(const tThing* t) {
    return isActor(t) ? t->typeInfo.actor.typeFlags : 0;
}

// Light in proportion to the blade's length: 0.05 out of a full 0.1 gives 0.3. A full length of
// zero or less gives full light instead of a division by zero. A length beyond the full one would
// give more than full light, so vxSaber_Update sets the end values itself.
void setLight(tThing* thing, float length, float full) {
    thing->light = full > 0.0f ? length / full * VXSABER_FULL_LIGHT : VXSABER_FULL_LIGHT;
}

// One spark of a kind: none within 200 ms of the last, none without a
// template.
void spark(tThing* owner, tGamePlayerInfo* r, tTemplate* templ, const tVector3& pos,
           tSector* sector) {
    // The three kinds share one lastSpark, so a spark of one kind holds back the others too. After
    // a spark at 1000 ms, 1199 is refused and 1200 passes. The sum is made in 64 bits so that it
    // cannot overflow the 32-bit field.
    const int64_t now = veskTime_gameMs;
    if (!templ || now < (int64_t)r->hits.lastSpark + VXSABER_SPARK_MS) return;
    if (tThing* s = veskThing_Create(templ, &pos, &gfxMatrix_identity, sector, nullptr)) {
        s->parent = owner;
        s->parentSignature = owner->signature;
    }
    // Set even when no thing was created, so a failed creation also waits out the interval before
    // the next try.
    r->hits.lastSpark = (int32_t)now;
}

template <typename T> bool listed(T* const* list, uint32_t count, const T* item) {
    for (uint32_t i = 0; i < count; ++i)
        if (list[i] == item) return true;
    return false;
}

bool blocks(tThing* owner, tThing* target, const tVector3& hitPoint) {
    if (!isActor(target) || !(target->typeInfo.actor.typeFlags & VXSABER_ACTOR_BLOCKS))
        return false;
    const tActorInfo& a = target->typeInfo.actor;
    const tVector3 v =
        unit({hitPoint.x - target->pos.x, hitPoint.y - target->pos.y, hitPoint.z - target->pos.z});
    tMatrix34 head, facing;
    gfxMatrix_BuildAngles(&head, &a.headAngles);
    // The head's angles are combined with the body's orientation, so a target blocks where it
    // looks and not just where its body points.
    gfxMatrix_Multiply(&facing, &target->orient, &head);
    const tVector3 f = unit(facing.forward);
    return dot(v, f) >= a.deflectCone && randomFraction() < a.deflectChance &&
           !(actorFlags(owner) & VXSABER_ACTOR_UNBLOCKABLE);
}

// What the blade does to the thing it met; false when the sweep goes on.
bool hitThing(tThing* owner, tGamePlayerInfo* r, tThing* target, const tVector3& at,
              tSector* sector) {
    // The blade passes through these kinds: no spark, no damage, no place in the list, and the
    // sweep goes on to what lies behind.
    if (target->type == THING_ITEM || target->type == THING_EXPLOSION ||
        target->type == THING_PARTICLE)
        return false;
    tBladeHits& h = r->hits;
    // This spark comes before the list test, so a thing without blood can go on sparking while the
    // blade rests in it. It also starts the shared spark interval, which keeps the blood spark
    // further down from appearing in the same tick.
    if (!isActor(target) || (actorFlags(target) & VXSABER_ACTOR_NO_BLOOD))
        spark(owner, r, r->wallSparks, at, sector);
    // A thing already listed, or any thing once the list is full, still stops the blade but takes
    // no further damage. A target touched in four frames running is thus hurt once, until
    // vxSaber_Enable or GAMEF_FORGET_HITS empties the list.
    if (h.numThings >= VXPLAYER_MAX_BLADE_HITS || listed(h.things, h.numThings, target))
        return true;
    if (blocks(owner, target, at)) {
        veskSoundClass_PlayModeRandom(owner, VXSABER_BLOCK_SOUND);
        veskPuppet_PlaySubmode(
            target, randomFraction() < 0.5f ? VXSABER_BLOCK_SUBMODE_A : VXSABER_BLOCK_SUBMODE_B,
            nullptr);
        spark(owner, r, r->saberSparks, at, sector);
        veskServices_Tell(veskServices_cur.script.sendMessageToThing, target, (tThing*)nullptr,
                          (int)COGMSG_BLOCKED);
    } else {
        spark(owner, r, r->bloodSparks, at, sector);
        veskThing_Damage(target, owner, h.damage, VXSABER_DAMAGE_CLASS);
    }
    // Blocked targets are listed as well, so a blow that was blocked does not get a second roll on
    // the next frame or sub-step.
    h.things[h.numThings++] = target;
    return true;
}

// As with things, the spark comes before the list test: a blade dragged along a wall goes on
// sparking, while the surface takes its damage once until the lists are cleared.
void hitSurface(tThing* owner, tGamePlayerInfo* r, tSurface* surface, const tVector3& at,
                tSector* sector) {
    tBladeHits& h = r->hits;
    spark(owner, r, r->wallSparks, at, sector);
    if (h.numSurfaces >= VXPLAYER_MAX_BLADE_HITS || listed(h.surfaces, h.numSurfaces, surface))
        return;
    veskSurface_Damaged(surface, owner, h.damage, VXSABER_DAMAGE_CLASS);
    h.surfaces[h.numSurfaces++] = surface;
}

// One swept test of the blade from its base along its direction.
void sweep(tThing* owner, tGamePlayerInfo* r, const tVector3& base, const tVector3& dir) {
    tVector3 to = base;
    // The joint may lie in another sector than its owner, so the sector of the blade's base is
    // found by tracing from the owner's position to it. The trace gets a copy, since base is
    // const. Without a sector nothing is searched, and the return comes before a search is opened.
    tSector* sector = veskCollision_TraceSector(owner->sector, &owner->pos, &to, 0.0f);
    if (!sector) return;
    // The search runs to the reach given to vxSaber_Enable, not to the drawn length, so a blade
    // still growing cuts at its whole reach.
    if (veskCollision_SearchStart(sector, owner, &base, &dir, r->hits.reach, 0.0f, 0) >= 0.0f) {
        while (tCollisionHit* hit = veskCollision_SearchNext()) {
            if (hit->kind & HIT_THING) {
                if (!hit->thing) continue;
                const tVector3 at = add(base, scaled(dir, hit->distance));
                if (hitThing(owner, r, hit->thing, at, sector)) break;
            } else if (hit->kind & HIT_ADJOIN) {
                // The blade goes on through an adjoin. The sector follows it, so sparks of later
                // hits are made in the sector they lie in and not in the one the blade started
                // from.
                if (hit->surface && hit->surface->adjoin && hit->surface->adjoin->sector)
                    sector = hit->surface->adjoin->sector;
            } else if ((hit->kind & HIT_SURFACE) && hit->surface) {
                // The point is drawn back by 0.001 along the blade, so the spark starts just in
                // front of the surface and not in it.
                hitSurface(owner, r, hit->surface, add(base, scaled(dir, hit->distance - 0.001f)),
                           sector);
                break;
            }
        }
    }
    // Reached after a break, after the last hit and when the start answers below zero, so each
    // search started here is ended before the next sub-step starts its own.
    veskCollision_SearchEnd();
}

// Finds the joint's place in the world, notes the tip and, while the blade cuts, sweeps from the
// last frame's placement to this one. A puppet class without the joint has a negative node and is
// left alone.
void trace(tThing* thing, tGamePlayerInfo* r, int joint) {
    if (!thing->puppetClass) return;
    const int node = thing->puppetClass->joints[joint];
    if (node < 0) return;
    tMatrix34 place = thing->orient;
    place.pos = thing->pos;
    // The in-game menu draws no frame, so nothing else keeps the pose current.
    if (vxMode_GetMode() == VXMODE_IN_GAME_MENU)
        gfxPuppet_BuildNodeMatrices(&thing->render, &place);
    tMatrix34 m;
    if (!gfxModel_GetNodeMatrix(&thing->render, &place, node, &m)) return;
    const tVector3 tip = add(m.pos, scaled(m.forward, r->blade.length));
    // Noted before the tests for cutting, so the tip is kept current for a blade that does no
    // damage too. The secondary blade has no tip of its own here.
    if (joint == VXSABER_JOINT_PRIMARY) r->bladeTip = tip;

    tBladeHits& h = r->hits;
    // A request good for one use: the first trace to get this far takes it. Both blades share the
    // lists, so clearing once a tick keeps a target cut by the primary blade from being cut again
    // by the secondary one.
    if (thing->gameFlags & GAMEF_FORGET_HITS) {
        thing->gameFlags &= ~GAMEF_FORGET_HITS;
        h.numThings = h.numSurfaces = 0;
    }
    if (!(thing->gameFlags & GAMEF_BLADE_HITS) || !h.active) return;

    const bool primary = joint == VXSABER_JOINT_PRIMARY;
    tMatrix34& prev = primary ? h.prevPrimary : h.prevSecondary;
    const int32_t bit = primary ? kPrevPrimary : kPrevSecondary;
    const float t = veskTime_frameSecs;
    // Sub-steps fill the gap a slow frame leaves. At t = 0.12, s is about 0.417, so the loop
    // sweeps at 0.417 and 0.833 of the way and the sweep after it takes the end: three in all.
    // Without a valid previous placement, as just after vxSaber_Enable, only the end is swept.
    if (t > VXSABER_STEP_SECS && (h.prevValid & bit)) {
        const float s = VXSABER_STEP_SECS / t;
        for (int k = 1; (float)k * s < 1.0f; ++k) {
            const float f = (float)k * s;
            const tVector3 base = add(scaled(prev.pos, 1.0f - f), scaled(m.pos, f));
            // Blending two unit directions shortens them, so the result is brought back to unit
            // length and hit->distance stays a true distance. Exactly opposite directions cancel
            // out half way, and that sub-step is skipped.
            const tVector3 dir = unit(add(scaled(prev.forward, 1.0f - f), scaled(m.forward, f)));
            if (dot(dir, dir) > 0.0f) sweep(thing, r, base, dir);
        }
    }
    const tVector3 dir = unit(m.forward);
    if (dot(dir, dir) > 0.0f) sweep(thing, r, m.pos, dir);
    prev = m;
    h.prevValid |= bit;
}

} // namespace

int vxSaber_Setup(tThing* thing, const char* sideMaterial, const char* tipMaterial,
                  float baseRadius, float tipRadius, float fullLength, tTemplate* wallSparks,
                  tTemplate* bloodSparks, tTemplate* saberSparks) {
    tGamePlayerInfo* r = thing ? thing->gameInfo : nullptr;
    if (!r) return 0;
    // Read before the release, which takes the old blade down. A non-null shown.any is the mark
    // that the thing has a blade; without one the new blade starts at length 0.
    const float length = r->bladeRender.shown.any ? r->blade.length : 0.0f;
    vxSaber_Release(thing);
    r->wallSparks = wallSparks;
    r->bloodSparks = bloodSparks;
    r->saberSparks = saberSparks;
    r->bladeFullLength = fullLength;
    // On failure the render thing stays without a shape, so vxSaber_Release and
    // vxSaber_DrawFirstPerson find no blade and do nothing.
    if (!gfxPolyline_Init(&r->blade, "Saber", sideMaterial, tipMaterial, length, baseRadius,
                          tipRadius, 4, 0, 0, 0.0f))
        return 0;
    gfxThing_Init(&r->bladeRender, thing);
    gfxThing_SetPolyline(&r->bladeRender, &r->blade);
    return 1;
}

void vxSaber_Release(tThing* thing) {
    tGamePlayerInfo* r = thing ? thing->gameInfo : nullptr;
    if (!r || !r->bladeRender.shown.any) return;
    // The render thing refers to the polyline, so it is freed first. Zeroing it then clears the
    // mark, which makes a second release do nothing.
    gfxThing_FreeEntry(&r->bladeRender);
    gfxPolyline_FreeEntry(&r->blade);
    memset(&r->bladeRender, 0, sizeof r->bladeRender);
}

// This alone does not make the blade cut: trace also wants GAMEF_BLADE_HITS in the thing's flags.
void vxSaber_Enable(tThing* thing, float damage, float reach, float thirdValue) {
    tGamePlayerInfo* r = thing ? thing->gameInfo : nullptr;
    if (!r) return;
    tBladeHits& h = r->hits;
    h.active = 1;
    h.damage = damage;
    h.reach = reach;
    h.thirdValue = thirdValue;
    h.lastSpark = 0;
    h.numThings = h.numSurfaces = 0;
    h.prevValid = 0;
}

// The hit lists stay as they are, since vxSaber_Enable empties them before the next use. Dropping
// the placement bits keeps the next swing from sweeping from where this one ended.
void vxSaber_Disable(tThing* thing) {
    tGamePlayerInfo* r = thing ? thing->gameInfo : nullptr;
    if (!r) return;
    r->hits.active = 0;
    r->hits.prevValid = 0;
}

void vxSaber_Update(tThing* thing) {
    tGamePlayerInfo* r = thing->gameInfo;
    if (!r) {
        thing->gameFlags &= ~GAMEF_BLADE;
        return;
    }
    if ((thing->flags & THINGF_DEAD) || thing->type == THING_CORPSE)
        thing->gameFlags |= GAMEF_RETRACTING;
    uint32_t& g = thing->gameFlags;
    const float full = r->bladeFullLength;
    // The change for this frame: at 0.05 s the blade moves by 0.015, so a full length of 0.12
    // takes 0.4 s to come out.
    const float step = VXSABER_GROW_RATE * veskTime_frameSecs;
    float& length = r->blade.length;
    // Extending is tested first and clears retracting, so it wins when both flags are set, also
    // for the dead thing marked just above.
    if (g & GAMEF_EXTENDING) {
        length += step;
        g &= ~GAMEF_RETRACTING;
        setLight(thing, length, full);
        if (length >= full) {
            length = full;
            thing->light = VXSABER_FULL_LIGHT;
            g &= ~GAMEF_EXTENDING;
        }
    } else if (g & GAMEF_RETRACTING) {
        length -= step;
        g &= ~GAMEF_EXTENDING;
        setLight(thing, length, full);
        if (length <= 0.0f) {
            // Fully in: the blade flag goes off, which ends the first-person drawing, and the
            // light is put out whatever setLight made of the negative length.
            length = 0.0f;
            g &= ~(GAMEF_BLADE | GAMEF_RETRACTING);
            thing->light = 0.0f;
        }
    } else if (g & GAMEF_BLADE_FULL) {
        length = full;
        thing->light = VXSABER_FULL_LIGHT;
        g &= ~(GAMEF_EXTENDING | GAMEF_RETRACTING);
        g |= GAMEF_BLADE;
    }
    // The traces come after the length has changed, so the noted tip fits this tick's blade.
    trace(thing, r, VXSABER_JOINT_PRIMARY);
    if (g & GAMEF_SECOND_BLADE) trace(thing, r, VXSABER_JOINT_SECONDARY);
}

void vxSaber_Flicker(tRenderThing* blade) {
    if (!blade || blade->type != RENDERTHING_POLYLINE || !blade->shown.polyline) return;
    tVector2& offset = blade->shown.polyline->sideFace.texOffset;
    // The steps add up from call to call and lean to one side: a fraction of 0.3 moves the texture
    // by -40, 0.9 by +8. Going back to 0 keeps the offset from running away.
    if ((gfxRender_GetFrameNumber() & 15) == 0) offset.y = 0.0f;
    offset.y += (randomFraction() - 0.8f) * 80.0f;
}

void vxSaber_DrawFirstPerson(const tMatrix34* placement) {
    tThing* player = veskPlayer_GetLocalThing();
    tGamePlayerInfo* r = player ? player->gameInfo : nullptr;
    if (!r || !placement || !(player->gameFlags & GAMEF_BLADE) || !r->bladeRender.shown.any ||
        r->povModel.type != RENDERTHING_MODEL || !r->povModel.shown.model)
        return;
    tMatrix34 m;
    // The place comes from the view model, not from the puppet joint that trace uses, so what is
    // drawn here has no effect on what the blade hits.
    if (!gfxModel_GetNodeMatrix(&r->povModel, placement, VXSABER_POV_NODE, &m)) return;
    vxSaber_Flicker(&r->bladeRender);
    gfxThing_Draw(&r->bladeRender, &m);
}
