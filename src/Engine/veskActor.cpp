/*
 * Carries actors and players from damage to death and beyond, along with breath, blocking of
 * projectiles, head joints and the template words that set them up. Damage is where health is
 * lost; once less than 1 is left it calls the kill, which informs scripts, sound, camera and
 * puppet and then explodes the actor, makes it a corpse or starts its dying time. Players leave
 * the kill before that last step. Time under water feeds back into the same damage path, with the
 * actor as its own source. AI, scripts and player rules are reached through the service tables.
 */
#include "Engine/veskActor.h"

#include <cstdio>
#include <cstring>

#include "Engine/veskCamera.h"
#include "Engine/veskCollision.h"
#include "Engine/veskMain.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdRand.h"
#include "Render/gfxModel.h"

namespace {

// Drowning: damage once past this much air time, then every kDrownEvery.
constexpr uint32_t kDrownAfter = 20000;
// A survivor hurt at 20001 ms of air time goes back to 18001, so the next 10 points come 2000 ms
// later.
constexpr uint32_t kDrownEvery = 2000;
constexpr float kDrownDamage = 10.0f;
// Equal to kDrownAfter less kDrownEvery: an actor that has survived a drowning hit stays above
// this mark and so gasps when it surfaces.
constexpr uint32_t kGaspAfter = 18000;
constexpr uint32_t kBreathAfter = 10000;
// How long a dead actor lies before it becomes a corpse, a corpse lasts,
// and a corpse in view is kept.
constexpr uint32_t kDyingMs = 1000;
constexpr uint32_t kCorpseMs = 20000;
constexpr uint32_t kCorpseInViewMs = 3000;
// The camera slot that circles a body that died in view: the orbit.
constexpr int kDeathCamera = 4;

const tPlayerValues& players() {
    return *veskServices_Players();
}

// An event needs both an AI controller and an AI block. The callers below send to any thing and
// rely on this test to drop players and the rest.
bool aiHears(const tThing* t) {
    return t->controller == CONTROL_AI && t->aiBlock;
}

void sendAIEvent(tThing* t, uint32_t event, tThing* param) {
    if (aiHears(t)) veskServices_Tell(veskServices_cur.ai.sendEvent, t->aiBlock, event, param);
}

float unitRandom() {
    return (float)stdRand_Next() / (float)STDRAND_MAX;
}

int hurtMode(uint32_t damageClass) {
    switch (damageClass) {
    case DAMAGE_ENERGY:
        return SOUNDMODE_HURTENERGY;
    case DAMAGE_FIRE:
        return SOUNDMODE_HURTFIRE;
    case DAMAGE_MAGIC:
        return SOUNDMODE_HURTMAGIC;
    case DAMAGE_SPECIAL:
        return SOUNDMODE_HURTSPECIAL;
    case DAMAGE_DROWNING:
        return SOUNDMODE_DROWNING;
    default:
        return SOUNDMODE_HURTIMPACT;
    }
}

// The order decides. A drowned actor is in water too, so the damage class is looked at before the
// water flag, and the water flag before the depth of the health.
int deathMode(const tThing* t, uint32_t damageClass) {
    if (damageClass == DAMAGE_DROWNING) return SOUNDMODE_DROWNED;
    if (damageClass == DAMAGE_LANDING) return SOUNDMODE_SPLATTERED;
    if (t->flags & THINGF_IN_WATER) return SOUNDMODE_DEATHUNDER;
    if (t->typeInfo.actor.health < -10.0f) return SOUNDMODE_DEATH2;
    return SOUNDMODE_DEATH1;
}

// Opposed AI classes hurt each other more than friends do.
float actorDamageFactor(const tThing* victim, const tThing* root) {
    const tAIServices& ai = veskServices_cur.ai;
    if (victim->controller == CONTROL_AI && root->controller == CONTROL_AI && victim->aiClass &&
        root->aiClass && ai.getClassAlignment) {
        // Alignments of 1 and -1 multiply to -1 and give 0.5, so 20 points become 10. With 1 and
        // -0.5 the product is only -0.5, and 0.1 leaves 2 points.
        float a = ai.getClassAlignment(victim->aiClass) * ai.getClassAlignment(root->aiClass);
        if (a <= -1.0f) return 0.5f;
    }
    return 0.1f;
}

// The model a thing shows with per-node angles, or none.
const tModel* jointedModel(const tThing* t) {
    const tRenderThing& r = t->render;
    if (r.type != RENDERTHING_MODEL || !r.shown.model || !r.nodeRotations) return nullptr;
    return r.shown.model;
}

// The node of a joint slot when it is one of the model's.
tVector3* jointAngles(tThing* t, const tModel* model, int slot) {
    // Turns a joint slot into the angles of a model node. The class may name no node, or one this
    // model lacks, so the index is checked against numNodes before it reaches nodeRotations; the
    // sign goes first because the cast would hide it.
    if (!t->puppetClass) return nullptr;
    int node = t->puppetClass->joints[slot];
    if (node < 0 || (uint32_t)node >= model->numNodes) return nullptr;
    return &t->render.nodeRotations[node];
}

bool readFloat(const char* text, float* out) {
    return veskWorld_Scan(text, "%f", out) == 1;
}
bool readVector(const char* text, tVector3* out) {
    return veskWorld_Scan(text, "(%f/%f/%f)", &out->x, &out->y, &out->z) == 3;
}
bool readPositive(const char* text, float* out) {
    // Zero passes. A refused value has already been written to out, which is why the parser reads
    // into a local and stores it only on success.
    return readFloat(text, out) && *out >= 0.0f;
}

} // namespace

// ---- Health ----

void veskActor_ScaleBySkill(tThing* thing) {
    // Difficulty 0 turns 100 health into 80 and difficulty 2 into 120; others keep it. The scaling
    // is done in place, so a second call would compound it, 80 becoming 64.
    float factor = 1.0f;
    if (veskMain_state.difficulty == 0) factor = 0.8f;
    if (veskMain_state.difficulty == 2) factor = 1.2f;
    thing->typeInfo.actor.health *= factor;
    thing->typeInfo.actor.maxHealth *= factor;
}

void veskActor_Tick(tThing* thing, uint32_t ms) {
    tActorInfo& a = thing->typeInfo.actor;
    if ((a.typeFlags & ACTOR_NO_BREATH) || (thing->flags & (THINGF_REMOVE | THINGF_DEAD))) return;
    // A physics thing floating at the surface breathes, although its sector counts as under water.
    bool under = thing->sector && (thing->sector->flags & SECTOR_UNDERWATER) &&
                 !(thing->moveType == MOVE_PHYSICS &&
                   (thing->moveInfo.physics.flags & PHYSICS_AT_WATER_SURFACE));
    if (under) {
        a.airTime += ms;
        if (a.airTime > kDrownAfter) {
            veskThing_Damage(thing, thing, kDrownDamage, DAMAGE_DROWNING);
            a.airTime -= kDrownEvery;
        }
        return;
    }
    if (!a.airTime) return;
    // The air time picks the sound on coming up: 19000 ms gasps, 12000 only draws breath, 5000 is
    // silent. The reset below makes it sound once for each dive.
    if (a.airTime > kGaspAfter)
        veskSoundClass_PlayMode(thing, SOUNDMODE_GASP);
    else if (a.airTime > kBreathAfter)
        veskSoundClass_PlayMode(thing, SOUNDMODE_BREATH);
    a.airTime = 0;
}

// Returns the damage that counted. For a remote thing in multiplayer the whole block on health is
// skipped: only the hit animation and the sound are played here.
float veskActor_Damage(tThing* victim, tThing* source, float amount, uint32_t damageClass) {
    tActorInfo& a = victim->typeInfo.actor;
    const tPlayerValues& p = players();
    const bool remote = p.multiplayer && (victim->flags & THINGF_REMOTE);
    if (!remote) {
        if ((a.typeFlags & ACTOR_ONLY_LANDING_DAMAGE) && damageClass != DAMAGE_LANDING) return 0.0f;
        // The victim is already out of health, so the amount is returned without a second death,
        // message or sound.
        if (a.health <= 0.0f) return amount;
        if (victim->type == THING_PLAYER) {
            // Without a source there is no thing index to hand on.
            int sourceIndex = source ? (int)source->index : -1;
            // The answer replaces the amount, so a player's items can soak up damage before health
            // is touched. An answer of 0 ends the hit with no AI event, tint or sound.
            amount = veskServices_Ask(veskServices_cur.players.sendToBins, amount, victim,
                                      (int)COGREF_THING, sourceIndex, (int)COGMSG_DAMAGED, 0x10u,
                                      amount, damageClass, 0.0f, 0.0f);
            if (amount == 0.0f) return 0.0f;
        }
        tThing* root = nullptr;
        if (source) {
            if (source != victim) sendAIEvent(victim, 1, source);
            // The source may be a projectile; the root is whoever stands behind it, and it is the
            // root that is judged, sent and passed on as the killer. It stays null without a
            // source.
            root = veskThing_GetRootParent(source);
            // Only actor against actor is reduced; players take and deal full damage. Drowning
            // must be excluded because the tick names the actor as its own source: the 10 points
            // would otherwise shrink to 1.
            if (root->type == THING_ACTOR &&
                !(root->typeInfo.actor.typeFlags & ACTOR_FULL_DAMAGE) &&
                victim->type == THING_ACTOR && damageClass != DAMAGE_DROWNING &&
                damageClass != DAMAGE_LANDING)
                amount *= actorDamageFactor(victim, root);
        }
        if (p.multiplayer && (p.gameFlags & 0x2) && source &&
            veskServices_Ask(veskServices_cur.players.isSameTeam, 0, victim, root))
            amount = 0.0f;
        a.health -= amount;
        if (victim == p.localThing)
            veskServices_Tell(veskServices_cur.players.addTint, amount * 0.04f, 0.0f, 0.0f);
        // Below 1 is dead: 1.0 survives, 0.9 does not. In a net game the death is sent before the
        // kill, which may destroy the victim.
        if (a.health < 1.0f) {
            if (p.netMode)
                veskServices_Tell(veskServices_cur.game.syncSendDeath, victim, root, 0, -1, 0xFFu);
            veskActor_Kill(victim, root, damageClass);
            // Health is 0 after the kill unless a script set it.
            return amount - a.health;
        }
    }
    // A hit of 10 shows the animation about half the time, and from 20 up it is practically
    // certain. Self-inflicted damage such as drowning never shows it.
    if (victim->puppetClass && source && source != victim && unitRandom() < amount * 0.05f)
        veskPuppet_PlaySubmode(victim, SUBMODE_HIT, nullptr);
    veskActor_HurtSound(victim, amount, damageClass);
    return amount;
}

void veskActor_HurtSound(tThing* thing, float amount, uint32_t damageClass) {
    float health = thing->typeInfo.actor.health;
    // Written as negated comparisons so that a NaN is refused as well. Hits under 3 points make no
    // sound.
    if (!(health > 0.0f) || !(amount >= 3.0f)) return;
    // Measured against the health that is left: 10 points with 50 remaining give 0.3, and the same
    // hit with 15 remaining is capped at 1.
    float f = amount / health * 1.5f;
    if (f < 0.01f) return;
    if (f > 1.0f) f = 1.0f;
    veskSoundClass_PlayModeFraction(thing, hurtMode(damageClass), f);
}

void veskActor_Kill(tThing* victim, tThing* killer, uint32_t damageClass) {
    // A thing already flagged dead is not killed again, so its messages and sounds do not repeat.
    if (victim->flags & THINGF_DEAD) return;
    tActorInfo& a = victim->typeInfo.actor;
    a.health = 0.0f;
    a.airTime = 0;
    const tScriptServices& script = veskServices_cur.script;
    if (victim->flags & THINGF_CLASS_COG)
        veskServices_Tell(script.sendMessageToThing, victim, killer, (int)COGMSG_KILLED);
    for (tThing* c = victim->firstAttached; c; c = c->nextAttached)
        veskServices_Ask(script.sendMessageToThingEx, 0.0f, c, victim, (int)COGMSG_ATTACHKILLED,
                         (float)victim->index, 0.0f, 0.0f, 0.0f);
    // The script handlers just called may have removed the victim, and then nothing more may be
    // done to it.
    if (victim->flags & THINGF_REMOVE) return;
    // Must come before the death sound, which it would otherwise cut off.
    veskSoundMixer_StopThingSounds(victim, nullptr);
    // A silent kill still sends the script messages and the player's kill, but skips the sound,
    // the noise for the AI, the death camera, the animation and the explosion.
    const bool silent = damageClass == DAMAGE_SILENT_KILL;
    if (!silent) veskSoundClass_PlayMode(victim, deathMode(victim, damageClass));
    const tVector3 level{};
    veskActor_SetHeadAngles(victim, &level);
    if (!silent && victim->sector)
        veskServices_Ask(veskServices_cur.ai.hearingAddNoise, 0, victim->sector,
                         (const tVector3*)&victim->pos, 0, 5.0f, killer);
    if (victim->type == THING_PLAYER)
        veskServices_Tell(veskServices_cur.players.kill, victim, killer);
    if (!silent) {
        if (veskWorld_pCurWorld && veskWorld_pCurWorld->cameraFocus == victim)
            veskCamera_MakeCurrent(veskCamera_GetSlot(kDeathCamera));
        if (victim->puppetClass) {
            veskPuppet_StopAll(victim);
            int track = veskPuppet_PlaySubmode(
                victim, a.health >= -10.0f ? SUBMODE_DEATH : SUBMODE_DEATH2, nullptr);
            // The track is remembered in the puppet as its death track; a class without a live
            // puppet has nowhere to keep it.
            if (victim->puppet) victim->puppet->deathTrack = track;
        }
    }
    if (victim->moveType == MOVE_PHYSICS) victim->moveInfo.physics.flags &= ~PHYSICS_CROUCHING;
    // A player's body is not turned into a corpse or given a dying time here; the player service
    // was told of the kill above.
    if (victim->type == THING_PLAYER) return;
    if (!silent && (a.typeFlags & ACTOR_EXPLODES) && a.explode) {
        // Created first, because it takes its place, orientation and sector from the victim that
        // the next line destroys.
        veskThing_Create(a.explode, &victim->pos, &victim->orient, victim->sector, nullptr);
        veskThing_Destroy(victim);
        return;
    }
    if (victim->moveType == MOVE_PHYSICS) {
        tPhysicsInfo& ph = victim->moveInfo.physics;
        ph.buoyancy = (a.typeFlags & ACTOR_NO_BREATH) ? 0.3f : 0.01f;
        // Things that turn with their velocity become corpses at once; the others first lie for
        // kDyingMs.
        if (ph.flags & PHYSICS_TURN_VELOCITY) {
            veskActor_MakeCorpse(victim);
            return;
        }
    }
    victim->lifetime = kDyingMs;
}

void veskActor_MakeCorpse(tThing* thing) {
    thing->flags |= THINGF_DEAD;
    veskThing_DetachChildren(thing);
    thing->type = THING_CORPSE;
    if (thing->moveType == MOVE_PHYSICS) {
        tPhysicsInfo& ph = thing->moveInfo.physics;
        // The upright and aligning flags would hold the body standing. They give way to gravity
        // and the floor flags, which must be set before veskPhysics_FindFloor below looks for the
        // ground.
        ph.flags &=
            ~(PHYSICS_PROBE_DOWN_AXIS | PHYSICS_ALIGNED | PHYSICS_UPRIGHT | PHYSICS_TURN_VELOCITY);
        ph.flags |= PHYSICS_GRAVITY | PHYSICS_ALIGN_TO_FLOOR | PHYSICS_PROBE_FLOOR;
    }
    thing->lifetime = kCorpseMs;
    veskPhysics_FindFloor(thing, 0);
}

void veskActor_CorpseExpire(tThing* corpse) {
    // Drawn in the frame just before this one means it is in view, so it gets 3 more seconds and
    // is judged again when they run out. A body does not vanish before the viewer's eyes.
    if (corpse->drawFrame + 1 == veskMain_frameCount)
        corpse->lifetime = kCorpseInViewMs;
    else
        veskThing_Destroy(corpse);
}

// ---- Collisions ----

int veskActor_HitSurface(tThing* actor, tSurface* surface, tCollisionHit* hit) {
    int response = veskCollision_SurfaceResponse(actor, surface, hit);
    if (response) sendAIEvent(actor, 0x200, nullptr);
    return response;
}

int veskActor_HitThing(tThing* a, tThing* b, tCollisionHit* hit, int swapped) {
    // A response of 0 means the collision did not count, and no AI hears of it. Otherwise each
    // side is told with the other as parameter.
    int response = veskCollision_ThingResponse(a, b, hit, swapped);
    if (response) {
        sendAIEvent(a, 4, b);
        sendAIEvent(b, 4, a);
    }
    return response;
}

// Returns 1 when the actor has deflected the projectile and 0 when it goes on to hit. The random
// and geometric tests come first, so the script is asked only about a block that could succeed.
int veskActor_WeaponHitTest(tThing* projectile, tThing* actor, tCollisionHit* hit) {
    const tActorInfo& a = actor->typeInfo.actor;
    // With >= a chance of 0 never blocks.
    if (unitRandom() >= a.deflectChance) return 0;
    tVector3 d;
    gfxVector_Sub3(&d, &projectile->pos, &actor->pos);
    gfxVector_Normalize3InPlace(&d);
    tMatrix34 view = actor->orient;
    if (actor->type == THING_ACTOR || actor->type == THING_PLAYER)
        gfxMatrix_PostRotate(&view, &a.headAngles);
    // Moving forward narrows the cone.
    float cone = a.deflectCone;
    if (actor->moveType == MOVE_PHYSICS) {
        float s = gfxVector_Dot3(&actor->orient.forward, &actor->moveInfo.physics.velocity);
        if (s > 0.0f) {
            // The cone is a cosine, so a larger value is narrower. A cone of 0.5 at forward speed
            // 3 becomes 1 - 0.5 * 3 / 6 = 0.75; at 6 it is 1, and beyond that no direction can
            // pass.
            cone = 1.0f - (1.0f - cone) * (6.0f - s) / 6.0f;
            if (cone < 0.0f) cone = 0.0f;
        }
    }
    if (gfxVector_Dot3(&view.forward, &d) < cone) return 0;
    float asked = veskServices_Ask(veskServices_cur.script.sendMessageToThingEx, 0.0f, actor,
                                   projectile, (int)COGMSG_PREBLOCK, 0.0f, 0.0f, 0.0f, 0.0f);
    // No handler answers 0 here: nobody blocks.
    if (asked == 0.0f || asked == VESK_NO_ANSWER) return 0;
    if (projectile->moveType != MOVE_PHYSICS) return 0;
    tPhysicsInfo& ph = projectile->moveInfo.physics;
    // Saved because the collision response may change the velocity. The projectile then goes back
    // the way it came, at its old speed.
    const tVector3 before = ph.velocity;
    if (!veskCollision_ThingResponse(projectile, actor, hit, 0)) return 0;
    gfxVector_Neg3(&ph.velocity, &before);
    if (unitRandom() < a.deflectError) {
        // Each angle lies within 45 degrees either way: a random 0.75 gives 22.5. The rotation
        // alters the direction but not the speed.
        const tVector3 turn{(unitRandom() - 0.5f) * 90.0f, (unitRandom() - 0.5f) * 90.0f, 0.0f};
        tMatrix34 m;
        gfxMatrix_BuildAngles(&m, &turn);
        gfxMatrix_TransformVectorInPlace(&ph.velocity, &m);
    }
    tMatrix34& o = projectile->orient;
    // The axes are rebuilt from the new velocity in this order: right needs forward, and up needs
    // both.
    gfxVector_Normalize3(&o.forward, &ph.velocity);
    const tVector3 up{0.0f, 0.0f, 1.0f};
    gfxVector_Cross3(&o.right, &o.forward, &up);
    gfxVector_Normalize3InPlace(&o.right);
    gfxVector_Cross3(&o.up, &o.right, &o.forward);
    veskSoundClass_PlayModeRandom(projectile, SOUNDMODE_DEFLECTED);
    // The sign tells whether the projectile came from above or below the actor's middle, and that
    // picks the block animation.
    veskPuppet_PlaySubmode(
        actor, gfxVector_Dot3(&actor->orient.up, &d) > 0.0f ? SUBMODE_BLOCK : SUBMODE_BLOCK2,
        nullptr);
    projectile->typeInfo.weapon.typeFlags &= ~0x1u;
    // The projectile now belongs to the blocker. Parent and signature are changed together so that
    // they name the same thing.
    projectile->parent = actor;
    projectile->parentSignature = actor->signature;
    if (actor->flags & THINGF_CLASS_COG)
        veskServices_Tell(veskServices_cur.script.sendMessageToThing, actor, projectile,
                          (int)COGMSG_BLOCKED);
    return 1;
}

// ---- The head ----

void veskActor_SetHeadAngles(tThing* thing, const tVector3* angles) {
    tActorInfo& a = thing->typeInfo.actor;
    a.typeFlags &= ~ACTOR_HEAD_MOVED;
    a.headAngles = *angles;
    const tModel* model = thing->puppetClass ? jointedModel(thing) : nullptr;
    if (!model) return;
    // The pitch is spread over several joints: 20 degrees become 10 in slots 1 and 2 and 6 in
    // slots 5 and 6. Slots without a node in this model are passed over.
    const struct {
        int slot;
        float share;
    } kBends[] = {{1, 0.5f}, {2, 0.5f}, {5, 0.3f}, {6, 0.3f}};
    for (const auto& b : kBends)
        if (tVector3* node = jointAngles(thing, model, b.slot)) node->x = angles->x * b.share;
}

void veskActor_ApplyJoints(tThing* thing) {
    const tModel* model = thing->puppetClass ? jointedModel(thing) : nullptr;
    if (!model) return;
    const tActorInfo& a = thing->typeInfo.actor;
    // Here the angles go on whole, pitch to slot 7 and yaw to slot 8, unlike the shares of the
    // pitch in veskActor_SetHeadAngles.
    if (tVector3* node = jointAngles(thing, model, 7)) node->x = a.headAngles.x;
    if (tVector3* node = jointAngles(thing, model, 8)) node->y = a.headAngles.y;
}

// ---- Templates ----

void veskActor_CopyInfo(tThing* thing, const tTemplate* templ) {
    // Kept across the copy of typeInfo, so that a thing remade from a template stays tied to its
    // player.
    tPlayerInfo* player = thing->player;
    thing->typeInfo = templ->typeInfo;
    thing->player = player;
    // A path block owns its frames: only a physics block is copied whole.
    if (templ->moveType == MOVE_PHYSICS) {
        thing->moveType = MOVE_PHYSICS;
        thing->moveInfo.physics = templ->moveInfo.physics;
    }
    thing->classCog = templ->classCog;
    thing->templ = const_cast<tTemplate*>(templ);
}

// Returns 1 when the word was taken and 0 for an unknown word or an unreadable value, in which
// case the field keeps its old value.
int veskActor_ParseParams(tConffileArg* arg, tThing* thing, int wordId) {
    tActorInfo& a = thing->typeInfo.actor;
    const char* value = arg->value;
    float f = 0.0f;
    tVector3 v;
    switch (wordId) {
    case THINGWORD_TYPEFLAGS: {
        unsigned flags = 0;
        // Read as hexadecimal, with or without a leading 0x: 12 means 18.
        if (sscanf(value, "%x", &flags) != 1) return 0;
        a.typeFlags = flags;
        return 1;
    }
    case THINGWORD_HEALTH:
        if (!readPositive(value, &f)) return 0;
        a.health = f;
        // Health of 150 over a maximum of 100 raises the maximum to 150. A maxhealth word read
        // later stands as written, so the order of the words matters.
        if (a.maxHealth < f) a.maxHealth = f;
        return 1;
    case THINGWORD_MAXHEALTH:
        if (!readPositive(value, &f)) return 0;
        a.maxHealth = f;
        return 1;
    case THINGWORD_MAXTHRUST:
        if (!readPositive(value, &f)) return 0;
        a.maxThrust = f;
        return 1;
    case THINGWORD_MAXROTTHRUST:
        if (!readPositive(value, &f)) return 0;
        a.maxRotThrust = f;
        return 1;
    case THINGWORD_JUMPSPEED:
        if (!readPositive(value, &f)) return 0;
        a.jumpSpeed = f;
        return 1;
    case THINGWORD_WEAPON:
        a.weapon = veskTemplate_Find(value);
        return 1;
    case THINGWORD_WEAPON2:
        a.weapon2 = veskTemplate_Find(value);
        return 1;
    case THINGWORD_EXPLODE:
        a.explode = veskTemplate_Find(value);
        return 1;
    case THINGWORD_EYEOFFSET:
        if (!readVector(value, &v)) return 0;
        a.eyeOffset = v;
        return 1;
    case THINGWORD_FIREOFFSET:
        if (!readVector(value, &v)) return 0;
        a.fireOffset = v;
        return 1;
    case THINGWORD_LIGHTOFFSET:
        if (!readVector(value, &v)) return 0;
        a.lightOffset = v;
        // Giving an offset or an intensity also switches the light on, so a template needs no
        // separate flag for it.
        thing->flags |= THINGF_LIGHT;
        return 1;
    case THINGWORD_MINHEADPITCH:
        // Pitch limits may be negative, so the sign is not checked as it is for health and thrust.
        if (!readFloat(value, &f)) return 0;
        a.minHeadPitch = f;
        return 1;
    case THINGWORD_MAXHEADPITCH:
        if (!readFloat(value, &f)) return 0;
        a.maxHeadPitch = f;
        return 1;
    case THINGWORD_LIGHTINTENSITY:
        if (!readFloat(value, &f)) return 0;
        a.lightIntensity = f;
        thing->flags |= THINGF_LIGHT;
        return 1;
    case THINGWORD_ERROR:
        if (!readFloat(value, &f)) return 0;
        // This word and the two after it feed veskActor_WeaponHitTest: the chance of a stray
        // deflection, the cosine of the blocking cone and the chance to block at all.
        a.deflectError = f;
        return 1;
    case THINGWORD_FOV:
        if (!readFloat(value, &f)) return 0;
        a.deflectCone = f;
        return 1;
    case THINGWORD_CHANCE:
        if (!readFloat(value, &f)) return 0;
        a.deflectChance = f;
        return 1;
    default:
        return 0;
    }
}
