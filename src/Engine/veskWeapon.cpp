// Projectiles: firing, auto aim, the flight steps and the contacts. The
// selection half lives in veskWeaponSelect.cpp.
#include "Engine/veskWeapon.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Engine/veskActor.h"
#include "Engine/veskCamera.h"
#include "Engine/veskCollision.h"
#include "Engine/veskItem.h"
#include "Engine/veskMain.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "General/stdConffile.h"
#include "General/stdMath.h"
#include "General/stdRand.h"
#include "Render/gfxMaterial.h"

// Auto aim passes over candidates at this distance or nearer. Even at 0 this drops one at the
// shooter's very place, whose direction would need a division by zero.
float veskWeapon_aimMinDistance = 0.0f;
float veskWeapon_aimWalkLimit = 5.0f;

namespace {

// The actors' own routines unless a test stands in for them.
tWeaponActorHooks actorHooks() {
    // The hook takes the actor first and the projectile second, while veskActor_WeaponHitTest
    // wants them the other way round, so the lambda swaps them.
    tWeaponActorHooks h;
    h.weaponHitTest = [](tThing* actor, tThing* projectile, tCollisionHit* hit) {
        return veskActor_WeaponHitTest(projectile, actor, hit);
    };
    h.playSubmode = [](tThing* thing, int submode) {
        veskPuppet_PlaySubmode(thing, submode, nullptr);
    };
    return h;
}
tWeaponActorHooks g_hooks = actorHooks();
// Surfaces off which projectiles with WEAPONF_BOUNCES bounce.
constexpr uint32_t kSurfaceBouncesShots = 0x4000;
// Surfaces on which WEAPONF_EXPLODES_ON_FLOOR projectiles explode.
constexpr uint32_t kSurfaceFloor = 0x1;
// The engine's debug flag that prints every projectile's wall contact.
constexpr uint32_t kDebugTrackShots = 0x40;
// A projectile held by what it attached itself to.
constexpr uint32_t kPhysicsHeld = 0x1;

// AI noises of weapons: a shot, a projectile's flight, an explosion.
enum { NOISE_EXPLOSION = 0, NOISE_SHOT = 1, NOISE_FLIGHT = 2 };
constexpr uint32_t kAIEventFiredUpon = 4096;

// Sounds of shots attached to the shooter.
constexpr float kShotMinDistance = 1.0f;
constexpr float kShotMaxDistance = 4.0f;
constexpr uint32_t kShotSoundFlags = 0x180;

// A launch steeper than this gets no upward push for the shot.
constexpr float kSteepLaunch = 80.0f;
constexpr float kRadToDeg = 57.29577951f;

const tPlayerValues& players() {
    return *veskServices_Players();
}

// Either sign is enough. Sending shots goes by netMode instead, see sendShot.
bool multiplayer() {
    return (veskMain_state.submodeFlags & ENGINE_SUBMODE_MULTIPLAYER) || players().multiplayer;
}

bool finite3(const tVector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

tVector3 add(const tVector3& a, const tVector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
tVector3 sub(const tVector3& a, const tVector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
tVector3 scaled(const tVector3& a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}
float dot(const tVector3& a, const tVector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The thing supplies only the sector; the place of the noise is passed on its own, and the source
// is the one held to have made it.
void addNoise(tThing* at, const tVector3* pos, int kind, float loudness, tThing* source) {
    veskServices_Ask(veskServices_cur.ai.hearingAddNoise, 0, at->sector, pos, kind, loudness,
                     source);
}

// Moving, damaging or stepping a projectile can end it while its pointer is still in hand. Code
// that goes on using one after such a call asks here first.
bool removed(const tThing* t) {
    return t->type == THING_FREE || (t->flags & THINGF_REMOVE);
}

// Forward along the velocity, right level, up square to both.
void faceVelocity(tThing* w) {
    // Flight along (0, 1, 0) gives right (1, 0, 0) and up (0, 0, 1). The orientation is written
    // only when all three axes exist, so a projectile at rest keeps the one it had.
    tVector3 f = w->moveInfo.physics.velocity;
    if (gfxVector_Normalize3InPlace(&f) == 0.0f) return;
    const tVector3 z = {0, 0, 1};
    tVector3 r;
    gfxVector_Cross3(&r, &f, &z);
    if (gfxVector_Normalize3InPlace(&r) == 0.0f) return; // straight up or down: keep the turn
    tVector3 u;
    gfxVector_Cross3(&u, &r, &f);
    w->orient.right = r;
    w->orient.forward = f;
    w->orient.up = u;
}

// The contact that arms a fused projectile.
void armFuse(tThing* w) {
    // WEAPONF_FUSE goes, so a later contact cannot arm it again, and WEAPONF_EXPLODES_AT_END
    // comes, which makes veskWeapon_Explode leave the explosion. From here on the lifetime decides
    // when it ends, not the contact.
    tWeaponInfo& wi = w->typeInfo.weapon;
    wi.typeFlags = (wi.typeFlags & ~WEAPONF_FUSE) | WEAPONF_EXPLODES_AT_END;
    w->collideType = 0;
    w->lifetime = VESKWEAPON_FUSE_MS;
    veskSoundClass_PlayMode(w, SOUNDMODE_ACTIVATE);
}

// The template at the projectile's place, with its root parent as parent.
void leaveTemplate(tThing* w, tTemplate* templ) {
    if (!templ) return;
    // The root parent, usually reached through the projectile's own parent links, is passed on so
    // that what is left behind still belongs to the shooter. Only the local player's own are heard
    // as a noise, and a remote projectile leaves a remote thing.
    tThing* parent = veskThing_GetRootParent(w);
    tThing* t = veskThing_Create(templ, &w->pos, &gfxMatrix_identity, w->sector, parent);
    if (!t) return;
    if (parent == players().localThing) addNoise(t, &t->pos, NOISE_EXPLOSION, 2.0f, parent);
    if (w->flags & THINGF_REMOTE) t->flags |= THINGF_REMOTE;
}

// The template is placed first because it needs the position, sector and parent of the projectile.
// The result is 1 whether or not there was a template, so contact handlers can return it directly.
int leaveAndEnd(tThing* w, tTemplate* templ) {
    leaveTemplate(w, templ);
    veskThing_Destroy(w);
    return 1;
}

// Scale flags act by the type of what was made.
void applyScale(tThing* t, float scale, uint32_t flags) {
    if ((flags & WEAPONSCALE_VELOCITY) && t->moveType == MOVE_PHYSICS)
        t->moveInfo.physics.velocity = scaled(t->moveInfo.physics.velocity, scale);
    // The two damage flags add up to a repeated factor: damage 10 at scale 2 becomes 20 with one
    // of them and 40 with both. For an explosion the same flags act on its force.
    const int damageFactors =
        ((flags & WEAPONSCALE_DAMAGE) ? 1 : 0) + ((flags & WEAPONSCALE_DAMAGE2) ? 1 : 0);
    if (t->type == THING_WEAPON) {
        tWeaponInfo& wi = t->typeInfo.weapon;
        for (int i = 0; i < damageFactors; ++i) wi.damage *= scale;
        if (flags & WEAPONSCALE_EXTRA) wi.checkValue *= scale;
    } else if (t->type == THING_EXPLOSION) {
        tExplosionInfo& ei = t->typeInfo.explosion;
        for (int i = 0; i < damageFactors; ++i) ei.force *= scale;
        if (flags & WEAPONSCALE_EXTRA) ei.range *= scale;
    }
}

// Moves with collision along a vector; nothing for a zero one.
void moveBy(tThing* t, tVector3 v) {
    // The vector came by value, so it can be normalized in place; its old length is the distance
    // to go.
    float len = gfxVector_Normalize3InPlace(&v);
    if (len > 0.0f) veskCollision_MoveThing(t, &v, len, 0);
}

// The player's shot warns the first actor in its path.
void warnActors(tThing* p) {
    tVector3 dir = p->moveInfo.physics.velocity;
    float speed = gfxVector_Normalize3InPlace(&dir);
    if (speed <= 0.0f) return;
    // Looks three seconds of flight ahead but at most 5 units: speed 1 looks 3 units far, speed 10
    // only 5.
    float reach = std::fmin(3.0f * speed, 5.0f);
    tThing* victim = nullptr;
    if (veskCollision_SearchStart(p->sector, p, &p->pos, &dir, reach, 0.0f, 0) >= 0.0f) {
        // Only the first hit is read, so a wall in front of an actor means that nobody is warned.
        tCollisionHit* h = veskCollision_SearchNext();
        if (h && (h->kind & HIT_THING)) victim = h->thing;
    }
    // Closes the search also when it found nothing. The event goes out afterwards, so that
    // whatever it sets off does not run inside this search.
    veskCollision_SearchEnd();
    if (victim && victim->aiBlock)
        veskServices_Tell(veskServices_cur.ai.sendEvent, victim->aiBlock, kAIEventFiredUpon, p);
}

// Sends the shot to the other machines while a network game runs.
void sendShot(tThing* shooter, tTemplate* templ, const tVector3* aim, const tVector3* firePos,
              tSound* sound, int submode, float scale, uint32_t scaleFlags, float ahead, tThing* p,
              int userValue) {
    // A call that made no projectile, such as one with no template, is not sent.
    if (!p || !players().netMode) return;
    veskServices_Tell(veskServices_cur.game.syncSendFireProjectile, shooter, templ, aim, firePos,
                      sound, submode, scale, scaleFlags, ahead, (int)p->thingId, -1, 0xFFu,
                      userValue);
}

// ---- Rays ----

struct RayEnd {
    // False when the ray ran its whole range; then only the sector below has a meaning.
    bool hit;
    uint32_t kind;
    tThing* thing;
    tSurface* surface;
    float distance;
    tSector* sector; // current when it ended
};

// Trail things along a straight ray, every element size while below `upTo`.
struct StraightTrail {
    tThing* w;
    tVector3 dir;
    // Distance from the projectile to the next trail thing. It lives on between calls, so the
    // spacing runs on evenly across sector borders. With a spacing of 0.5 and a ray of 1.2, things
    // stand at 0.5 and 1.0 and none at the start.
    float next;
    bool on;
    void upTo(float distance, tSector* sector) {
        if (!on) return;
        const tWeaponInfo& wi = w->typeInfo.weapon;
        for (; next < distance; next += wi.elementSize) {
            tVector3 pos = add(w->pos, scaled(dir, next));
            // No record left: no further trail either.
            if (!veskThing_Create(wi.trail, &pos, &w->orient, sector, nullptr)) {
                on = false;
                return;
            }
        }
    }
};

bool trailWanted(const tWeaponInfo& wi) {
    // A spacing that is not above 0 would never move on.
    return (wi.typeFlags & WEAPONF_TRAIL) && wi.trail && wi.elementSize > 0.0f &&
           std::isfinite(wi.elementSize);
}

// Sweeps the ray, leaving the straight trail when asked, and gives the
// first hit that is not an adjoin crossing.
RayEnd sweepRay(tThing* w, const tVector3& dir, bool straightTrail) {
    // The walk relies on hits coming nearest first: both the trail and the sector are carried
    // forward from one hit to the next.
    const tWeaponInfo& wi = w->typeInfo.weapon;
    RayEnd end{};
    end.sector = w->sector;
    StraightTrail trail{w, dir, wi.elementSize, straightTrail && trailWanted(wi)};
    if (veskCollision_SearchStart(w->sector, w, &w->pos, &dir, wi.range, w->moveSize, 0) >= 0.0f) {
        while (tCollisionHit* h = veskCollision_SearchNext()) {
            if (!(h->kind & (HIT_THING | HIT_SURFACE | HIT_ADJOIN))) continue;
            // The trail is brought up to the hit before the sector changes, so things short of a
            // crossing are made in the sector they stand in.
            trail.upTo(h->distance, end.sector);
            // A crossing only moves the walk into the next sector. A hit that is also a thing
            // counts as the thing and ends the ray.
            if ((h->kind & HIT_ADJOIN) && !(h->kind & HIT_THING)) {
                if (h->surface && h->surface->adjoin && h->surface->adjoin->sector)
                    end.sector = h->surface->adjoin->sector;
                continue;
            }
            end = {true, h->kind, h->thing, h->surface, h->distance, end.sector};
            break;
        }
    }
    veskCollision_SearchEnd();
    // A ray that met nothing still owes the trail from the last crossing to its full range.
    if (!end.hit) trail.upTo(wi.range, end.sector);
    return end;
}

// What a ray does where it ends; the projectile is destroyed.
void finishRay(tThing* w, const tVector3& dir, const RayEnd& end, bool pushItems) {
    const tWeaponInfo& wi = w->typeInfo.weapon;
    if (end.hit) {
        // A ray loses damage by distance, where ProjectileTick takes the same rate by time. With
        // damage 30, rate 2 and a minimum of 5, a hit at 10 units does 10 and one at 20 units does
        // 5. The projectile's own value is not changed.
        float damage = wi.damage;
        if (wi.typeFlags & WEAPONF_DECAYS)
            damage = std::fmax(damage - wi.rate * end.distance, wi.minDamage);
        if ((end.kind & HIT_THING) && end.thing) {
            veskThing_Damage(end.thing, w, damage, wi.damageClass);
            if (wi.force != 0.0f && end.thing->moveType == MOVE_PHYSICS &&
                (pushItems || end.thing->type != THING_ITEM)) {
                // The push follows the ray, not the line between the two things. Items are pushed
                // only when the caller asks for it, which the wandering ray does and the straight
                // one does not.
                tVector3 impulse = scaled(dir, wi.force);
                veskPhysics_ApplyImpulse(end.thing, &impulse);
            }
        } else if ((end.kind & HIT_SURFACE) && end.surface) {
            veskSurface_Damaged(end.surface, w, damage, wi.damageClass);
        }
        // Made just at the point of contact and in the sector the ray had reached, which can be
        // far from the projectile's own. It gets no parent.
        if (wi.explode) {
            tVector3 pos = add(w->pos, scaled(dir, end.distance));
            veskThing_Create(wi.explode, &pos, &gfxMatrix_identity, end.sector, nullptr);
        }
    }
    // Has to come last, as the weapon values and the start of the ray are read from the projectile
    // up to here.
    veskThing_Destroy(w);
}

// Falls back to straight along y for a forward axis of no length, so that the sweep gets a unit
// direction in each case.
tVector3 rayDirection(const tThing* w) {
    tVector3 d = w->orient.forward;
    if (gfxVector_Normalize3InPlace(&d) == 0.0f) d = {0, 1, 0};
    return d;
}

float randomUnit() {
    return (float)stdRand_Next() / (float)STDRAND_MAX;
}

// The wandering trail from the projectile's place to `length` along the ray.
void wanderingTrail(tThing* w, const tVector3& d, float length) {
    // A random walk around the ray. Each round places a trail thing at p, facing along o, then
    // steps one element size along o. Inside the cylinder the heading is turned at random; outside
    // it is bent back towards the ray.
    const tWeaponInfo& wi = w->typeInfo.weapon;
    if (!trailWanted(wi)) return;
    tVector3 p = w->pos;
    tMatrix34 o = w->orient;
    const float a = wi.trailRandAngle;
    // A walk that keeps turning back could go on for ever: a walk that
    // keeps to the ray takes length / element size steps.
    const float most = 4.0f * length / wi.elementSize + 16.0f;
    // Four times the steps of a straight walk and 16 more: length 10 with element size 0.5 allows
    // 96, where a straight walk takes 20. The cap of a million also keeps the conversion to int in
    // range.
    const int maxSteps = std::isfinite(most) ? stdMath_TruncToInt(std::fmin(most, 1.0e6f)) : 16;
    for (int step = 0; step < maxSteps; ++step) {
        // How far the walk has come along the ray, and with it q, the nearest point on the ray.
        // The walk ends by this measure, not by the path walked; a value that is not a number ends
        // it too.
        float s = dot(sub(p, w->pos), d);
        if (!(s < length)) break;
        tVector3 q = add(w->pos, scaled(d, s));
        tVector3 back = sub(q, p);
        float off = gfxVector_Len3(&back);
        if (off <= wi.trailCylRadius) {
            tVector3 turn = {(randomUnit() * 2.0f - 1.0f) * a, (randomUnit() * 2.0f - 1.0f) * a,
                             (randomUnit() * 2.0f - 1.0f) * a};
            gfxMatrix_PostRotate(&o, &turn);
            // A heading that has come to point backwards is dropped for the projectile's own, so
            // that the walk makes progress again.
            if (dot(o.forward, d) < 0.0f) o = w->orient;
        } else {
            // At most half of the new heading points at the ray and the rest runs along it, so the
            // trail curves back without stopping its advance.
            float k = 0.5f * randomUnit();
            tVector3 toward = scaled(back, 1.0f / off);
            tVector3 dir = add(scaled(d, 1.0f - k), scaled(toward, k));
            if (gfxVector_Normalize3InPlace(&dir) > 0.0f) gfxMatrix_BuildLookAlong(&o, &dir);
        }
        o.pos = {};
        tVector3 qCopy = q;
        // The sector is traced in two parts, along the ray to q and from there out to p. The sweep
        // has already followed the ray this far, whereas a direct line to p could cut through a
        // corner. If either trace fails, the projectile's own sector is used.
        tSector* sq = veskCollision_TraceSector(w->sector, &w->pos, &qCopy, 0.0f);
        tVector3 pCopy = p;
        tSector* sector = sq ? veskCollision_TraceSector(sq, &qCopy, &pCopy, 0.0f) : w->sector;
        if (!veskThing_Create(wi.trail, &p, &o, sector ? sector : w->sector, nullptr)) break;
        p = add(p, scaled(o.forward, wi.elementSize));
    }
}

// The weapon words read as decimal numbers and as template names.
struct FloatWord {
    // Pairs a word id with the member it fills, so a further number needs only a row in the table
    // and no code in ParseParams.
    int id;
    float tWeaponInfo::*field;
};
constexpr FloatWord kFloatWords[] = {
    {WEAPONWORD_DAMAGE, &tWeaponInfo::damage},
    {WEAPONWORD_MINDAMAGE, &tWeaponInfo::minDamage},
    {WEAPONWORD_RATE, &tWeaponInfo::rate},
    {WEAPONWORD_ELEMENTSIZE, &tWeaponInfo::elementSize},
    {WEAPONWORD_TRAILCYLRADIUS, &tWeaponInfo::trailCylRadius},
    {WEAPONWORD_TRAILRANDANGLE, &tWeaponInfo::trailRandAngle},
    {WEAPONWORD_RANGE, &tWeaponInfo::range},
    {WEAPONWORD_FORCE, &tWeaponInfo::force},
};
struct TemplateWord {
    int id;
    tTemplate* tWeaponInfo::*field;
};
constexpr TemplateWord kTemplateWords[] = {
    {WEAPONWORD_EXPLODE, &tWeaponInfo::explode},
    {WEAPONWORD_FLESHHIT, &tWeaponInfo::fleshHit},
    {WEAPONWORD_TRAILTHING, &tWeaponInfo::trail},
};

} // namespace

// The hooks are copied, so the caller's struct need not outlive the call. Null brings back the
// actors' own routines, and a hook that is itself null is skipped where it would be called.
void veskWeapon_SetActorHooks(const tWeaponActorHooks* hooks) {
    g_hooks = hooks ? *hooks : actorHooks();
}

// ---- Parameters ----

int veskWeapon_ParseParams(tConffileArg* arg, tThing* thing, int wordId) {
    tWeaponInfo& wi = thing->typeInfo.weapon;
    const char* v = arg->value;
    for (const FloatWord& w : kFloatWords)
        if (w.id == wordId) {
            // Read as a decimal number (nothing readable gives 0); one that
            // is not finite is refused.
            const float f = strtof(v, nullptr);
            if (!std::isfinite(f)) return 0;
            wi.*w.field = f;
            return 1;
        }
    for (const TemplateWord& w : kTemplateWords)
        if (w.id == wordId) {
            // The name is looked up now, and what the lookup gives is stored as it is. The code
            // that uses these three members tests them for null first.
            wi.*w.field = veskTemplate_Find(v);
            return 1;
        }
    // Both flag words are read as hexadecimal, so 10 means 16. Text that cannot be read leaves the
    // flags as they were, yet the word counts as handled; an id in none of the groups gives 0.
    uint32_t* flags = wordId == WEAPONWORD_TYPEFLAGS     ? &wi.typeFlags
                      : wordId == WEAPONWORD_DAMAGECLASS ? &wi.damageClass
                                                         : nullptr;
    if (!flags) return 0;
    unsigned value = 0;
    if (sscanf(v, "%x", &value) == 1) *flags = value;
    return 1;
}

// ---- Firing ----

tThing* veskWeapon_FireLocal(tThing* shooter, tTemplate* templ, const tVector3* aim,
                             const tVector3* firePos, tSound* sound, int submode, float scale,
                             uint32_t scaleFlags, float aheadSecs, int userValue) {
    // The order matters here: create, scale, move to the muzzle, fly ahead, then warn. Each move
    // can make the shot hit something and end, so removed is asked again before each next step.
    if (!shooter || !aim || !firePos) return nullptr;
    // Peers send these: a shot that cannot be placed or aimed is no shot.
    tVector3 dir = *aim;
    if (!finite3(dir) || !finite3(*firePos) || !std::isfinite(scale)) return nullptr;
    if (gfxVector_Normalize3InPlace(&dir) == 0.0f) return nullptr;
    // Written so that a value that is not a number becomes 0 like a negative one.
    if (!(aheadSecs > 0.0f)) aheadSecs = 0.0f;
    aheadSecs = std::fmin(aheadSecs, VESKWEAPON_MAX_AHEAD);

    tThing* p = nullptr;
    // Without a template the call still plays the sound and the animation, and it returns null.
    if (templ) {
        tMatrix34 m = gfxMatrix_identity;
        gfxMatrix_BuildLookAlong(&m, &dir);
        m.pos = {};
        // A shot aimed steeply with a template that lobs upwards loses the
        // lob for this shot.
        bool flatten = false;
        tVector3 launch{};
        if (templ->moveType == MOVE_PHYSICS &&
            !(templ->moveInfo.physics.flags & PHYSICS_WORLD_VELOCITY)) {
            launch = templ->moveInfo.physics.velocity;
            // The template's velocity is relative to its own facing, so its elevation adds to that
            // of the aim. A launch of (0, 10, 10) rises 45 degrees; aimed with z 0.6, about 37
            // degrees, it comes to 82 and is flattened. The clamp keeps rounding from pushing asin
            // out of its range.
            float e = std::atan2(launch.z, launch.y) * kRadToDeg;
            float pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, dir.z))) * kRadToDeg;
            flatten = std::fabs(pitch + e) > kSteepLaunch;
        }
        // Created at the shooter's own place and sector and only then moved to the fire position
        // with collision. A muzzle that reaches through a wall thus hits the wall instead of
        // starting behind it.
        p = veskThing_Create(templ, &shooter->pos, &m, shooter->sector, shooter);
        if (!p) return nullptr;
        if (flatten) {
            // Only this projectile's velocity is replaced, turned by its own orientation; the
            // template keeps its lob for later shots.
            launch.z = 0.0f;
            gfxMatrix_TransformVector(&p->moveInfo.physics.velocity, &launch, &p->orient);
        }
        // Stored as a float, which holds whole numbers exactly up to 16777216.
        p->userData = (float)userValue;
        // Before the first move, because that move may already hit something and deal the damage.
        applyScale(p, scale, scaleFlags);
        if (!removed(p) && (firePos->x != shooter->pos.x || firePos->y != shooter->pos.y ||
                            firePos->z != shooter->pos.z))
            moveBy(p, sub(*firePos, shooter->pos));
        if (!removed(p) && aheadSecs > 0.02f && p->moveType == MOVE_PHYSICS) {
            // The step works out the displacement for the time owed, and moveBy then carries it
            // out with collision, so a shot that starts late can still hit on its way.
            veskPhysics_ThingStep(p, aheadSecs);
            if (!removed(p)) moveBy(p, p->moveInfo.physics.frameDisplacement);
        }
        if (!removed(p) && !multiplayer() && veskMain_state.difficulty > 0 &&
            shooter == players().localThing && p->type == THING_WEAPON &&
            (p->typeInfo.weapon.typeFlags & WEAPONF_WARNS) && p->moveType == MOVE_PHYSICS)
            warnActors(p);
    }
    if (sound)
        veskSoundMixer_PlayAtThing(sound, shooter, 1.0f, kShotMinDistance, kShotMaxDistance,
                                   kShotSoundFlags);
    if (submode >= 0 && shooter->puppetClass && g_hooks.playSubmode)
        g_hooks.playSubmode(shooter, submode);
    // Not null does not mean still flying: the shot may have hit and been removed during its first
    // moves.
    return p;
}

tThing* veskWeapon_FireNet(tThing* shooter, tTemplate* templ, const tVector3* aim,
                           const tVector3* firePos, tSound* sound, int submode, float scale,
                           uint32_t scaleFlags, float aheadSecs, int userValue) {
    if (!shooter) return nullptr;
    // A shot without a sound makes no noise for the AI either. The noise comes before the shot and
    // is made even when no projectile results.
    if (sound) addNoise(shooter, &shooter->pos, NOISE_SHOT, 4.0f, shooter);
    tThing* p = veskWeapon_FireLocal(shooter, templ, aim, firePos, sound, submode, scale,
                                     scaleFlags, aheadSecs, userValue);
    sendShot(shooter, templ, aim, firePos, sound, submode, scale, scaleFlags, aheadSecs, p,
             userValue);
    return p;
}

tThing* veskWeapon_Fire(tThing* shooter, tTemplate* templ, const tVector3* aim,
                        const tVector3* firePos, tSound* sound, int submode, float scale,
                        uint32_t scaleFlags, float aheadSecs) {
    return veskWeapon_FireNet(shooter, templ, aim, firePos, sound, submode, scale, scaleFlags,
                              aheadSecs, 0);
}

tThing* veskWeapon_FireEx(tThing* shooter, tTemplate* templ, tSound* sound, int submode,
                          tVector3* offset, const tVector3* extraTurn, float scale,
                          uint32_t fireFlags, float pitchCone, float yawCone, int userValue) {
    if (!shooter) return nullptr;
    // Actors and players aim with their head as well, so its angles are added to the body's
    // orientation. Other things fire along their body.
    tMatrix34 look = shooter->orient;
    if (shooter->type == THING_ACTOR || shooter->type == THING_PLAYER)
        gfxMatrix_PostRotate(&look, &shooter->typeInfo.actor.headAngles);
    look.pos = shooter->pos;

    tVector3 firePos = shooter->pos;
    if (offset && (offset->x != 0.0f || offset->y != 0.0f || offset->z != 0.0f)) {
        tVector3 turned;
        gfxMatrix_TransformVector(&turned, offset, &look);
        firePos = add(shooter->pos, turned);
    }
    // The offset goes in relative to the view and comes out as the fire position in the world.
    // From (10, 0, 0) with an unturned view, (0, 0.2, 0) comes back as (10, 0.2, 0), so a caller
    // has to fill it again for the next shot.
    if (offset) *offset = firePos;

    tMatrix34 aimAt = look;
    if ((veskWeapon_prefs.autoAim & 1) && (fireFlags & WEAPONFIRE_AUTO_AIM) &&
        (!multiplayer() || (fireFlags & WEAPONFIRE_AUTO_AIM_MULTI)))
        veskWeapon_AutoAim(&aimAt, shooter, &look, &firePos, pitchCone, yawCone);
    // Applied after the auto aim, so a spread survives it and is laid around the target found.
    if (extraTurn && (extraTurn->x != 0.0f || extraTurn->y != 0.0f || extraTurn->z != 0.0f))
        gfxMatrix_PostRotate(&aimAt, extraTurn);
    const tVector3 aim = aimAt.forward;

    // The catch-up state exists once in veskWeapon_sel and not for each shooter.
    tWeaponSelectState& sel = veskWeapon_sel;
    float ahead = 0.0f;
    if (fireFlags & WEAPONFIRE_CATCH_UP) {
        const float now = veskTime_gameSecs;
        const float interval = sel.fireInterval;
        float n = 1.0f;
        // A last shot time of -1 means that no burst is running, and a single shot is fired.
        if (sel.lastShotTime != -1.0f && interval > 0.0f) {
            // Counts the shots due since the last one, less the one fired below. With an interval
            // of 0.1 s and the last shot 0.35 s ago, n is 2.5 and the loop makes two extras, 0.15
            // and 0.05 s ahead.
            n = (now - sel.lastShotTime) / interval - 1.0f;
            // A stale last shot or a tiny interval would owe hundreds of
            // shots: the oldest are dropped, so that at most 16 fly and none
            // further ahead than the longest frame.
            if (!std::isfinite(n)) n = 1.0f;
            n = std::fmin(n, (float)VESKWEAPON_MAX_CATCH_UP + 1.0f);
            // The first extra flies (n - 1) * interval ahead, so this bound on n keeps it within
            // VESKWEAPON_MAX_AHEAD.
            n = std::fmin(n, VESKWEAPON_MAX_AHEAD / interval + 1.0f);
        }
        sel.lastShotTime = now;
        for (int extras = 0; n > 1.0f && extras < VESKWEAPON_MAX_CATCH_UP; ++extras) {
            n -= 1.0f;
            ahead = n * interval;
            // The extras pass no sound, so a burst after a long frame is heard once. fireFlags
            // goes on as the scale flags: both kinds of bits share one word.
            tThing* p = veskWeapon_FireLocal(shooter, templ, &aim, &firePos, nullptr, submode,
                                             scale, fireFlags, ahead, userValue);
            sendShot(shooter, templ, &aim, &firePos, nullptr, submode, scale, fireFlags, ahead, p,
                     userValue);
        }
    } else {
        // Ends a burst, so that the next catch-up shot owes nothing for the time in between.
        sel.lastShotTime = -1.0f;
    }
    if (sound) addNoise(shooter, &shooter->pos, NOISE_SHOT, 4.0f, shooter);
    tThing* p = veskWeapon_FireLocal(shooter, templ, &aim, &firePos, sound, submode, scale,
                                     fireFlags, ahead, userValue);
    sendShot(shooter, templ, &aim, &firePos, sound, submode, scale, fireFlags, ahead, p, userValue);
    return p;
}

void veskWeapon_AutoAim(tMatrix34* out, tThing* shooter, const tMatrix34* look,
                        const tVector3* firePos, float pitchCone, float yawCone) {
    *out = *look;
    // With no cone at all the view is returned as it is, its own position included.
    if (pitchCone == 0.0f && yawCone == 0.0f) return;
    // The cones depend on the difficulty and double again while the second camera slot is current:
    // a cone of 10 becomes 15 at difficulty 0 and 5 at difficulty 2, or 30 and 10 with that
    // camera.
    float factor = 1.0f;
    if (veskMain_state.difficulty == 0) factor = 1.5f;
    if (veskMain_state.difficulty == 2) factor = 0.5f;
    if (veskCamera_pCurCamera == &veskCamera_aSlots[1]) factor *= 2.0f;
    pitchCone *= factor;
    yawCone *= factor;
    // The search looks from the muzzle. If no target is found, the view direction stays together
    // with this position.
    out->pos = *firePos;

    tThing* found[VESKWEAPON_AIM_CANDIDATES] = {};
    const uint32_t mask = (1u << THING_ACTOR) | (1u << THING_PLAYER);
    int n = veskServices_Ask(veskServices_cur.ai.moveFirstThingInView, 0, shooter->sector,
                             (const tMatrix34*)out, yawCone, pitchCone, VESKWEAPON_AIM_CANDIDATES,
                             found, mask, veskWeapon_aimWalkLimit);
    // The count is held to the array, whatever the service reports.
    if (n > VESKWEAPON_AIM_CANDIDATES) n = VESKWEAPON_AIM_CANDIDATES;
    tVector3 f = out->forward;
    gfxVector_Normalize3InPlace(&f);
    tThing* best = nullptr;
    float bestScore = 0.0f;
    for (int i = 0; i < n; ++i) {
        tThing* t = found[i];
        if (!t || t == shooter) continue;
        if ((t->type == THING_ACTOR || t->type == THING_PLAYER) &&
            (t->typeInfo.actor.typeFlags & ACTOR_NOT_TARGETED))
            continue;
        // Sight is tested from the shooter itself, not from the fire position.
        if (!veskCollision_HasLineOfSight(shooter, t, 0)) continue;
        tVector3 d = sub(t->pos, shooter->pos);
        float len = gfxVector_Len3(&d);
        if (!(len > veskWeapon_aimMinDistance)) continue;
        // The cosine of the angle off the view, so 1 is dead in line and distance plays no part.
        // Of two equal scores the earlier candidate stays.
        float score = std::fabs(dot(scaled(d, 1.0f / len), f));
        if (!best || score > bestScore) {
            best = t;
            bestScore = score;
        }
    }
    if (best) {
        // Aims at where the target is now, with no allowance for its movement.
        gfxMatrix_BuildLookAt(out, firePos, &best->pos, 0.0f);
        out->pos = *firePos;
    }
}

// ---- Flight ----

void veskWeapon_ProjectileTick(tThing* w, float frameSecs) {
    tWeaponInfo& wi = w->typeInfo.weapon;
    // Rays are settled within a single tick: the step sweeps, deals the damage and destroys the
    // projectile, so w must not be used after it. With both flags set the straight ray wins.
    if (wi.typeFlags & WEAPONF_RAY) {
        veskWeapon_ProjectileStep(w);
        return;
    }
    if (wi.typeFlags & WEAPONF_WANDERING_RAY) {
        veskWeapon_ProjectileStepEx(w);
        return;
    }
    // Here the projectile's own damage falls with time: 30 at a rate of 10 is 29.5 after 0.05 s.
    // The first test matters for a damage that starts below the minimum, which would otherwise be
    // raised to it.
    if ((wi.typeFlags & WEAPONF_DECAYS) && wi.damage > wi.minDamage)
        wi.damage = std::fmax(wi.damage - wi.rate * frameSecs, wi.minDamage);
    // One noise every eight frames, shifted by the index so that the projectiles do not all ask at
    // once: index 3 is heard in frames 5, 13 and 21.
    if ((wi.typeFlags & WEAPONF_NOISY) && ((w->index + veskMain_frameCount) & 7u) == 0)
        addNoise(w, &w->pos, NOISE_FLIGHT, 2.0f, w);
}

void veskWeapon_ProjectileStep(tThing* w) {
    const tVector3 d = rayDirection(w);
    RayEnd end = sweepRay(w, d, true);
    finishRay(w, d, end, false);
}

// The wandering trail is laid after the sweep because it needs the length of the ray, and before
// finishRay because that destroys the projectile.
void veskWeapon_ProjectileStepEx(tThing* w) {
    const tVector3 d = rayDirection(w);
    RayEnd end = sweepRay(w, d, false);
    wanderingTrail(w, d, end.hit ? end.distance : w->typeInfo.weapon.range);
    finishRay(w, d, end, true);
}

// ---- Contacts ----

int veskWeapon_HitThing(tThing* w, tThing* other, tCollisionHit* hit, int swapped) {
    tWeaponInfo& wi = w->typeInfo.weapon;
    // Items let shots through unless flagged to stop them, and this comes first, so an item flown
    // through does not arm a fuse.
    if (other->type == THING_ITEM && !(other->typeInfo.item.typeFlags & ITEMF_STOPS_SHOTS))
        return 0;
    if (wi.typeFlags & WEAPONF_FUSE) {
        if (other->type == THING_COG && swapped) return 0;
        armFuse(w);
        return 0;
    }
    // Two grounds for a bounce: a bouncing shot on a thing flagged for it, or one with
    // WEAPONF_BOUNCES_TWICE on a cog while its own lower count lasts. Once the limit is used up,
    // the contact goes on as an ordinary hit.
    const bool bounce =
        ((wi.typeFlags & WEAPONF_BOUNCES) && (other->flags & THINGF_BOUNCES_SHOTS)) ||
        (other->type == THING_COG && (wi.typeFlags & WEAPONF_BOUNCES_TWICE) &&
         wi.bounces < (uint32_t)VESKWEAPON_BOUNCE_TWICE_LIMIT);
    if (bounce && wi.bounces++ < (uint32_t)VESKWEAPON_BOUNCE_LIMIT) {
        // With swapped set the normal points the other way, so it is turned round before the
        // reflection.
        tVector3 n = swapped ? scaled(hit->normal, -1.0f) : hit->normal;
        // Kept from before the response, which may change the velocity. The reflection turns round
        // the part along the normal: (3, 0, -4) on a normal of (0, 0, 1) leaves as (3, 0, 4).
        const tVector3 v = w->moveInfo.physics.velocity;
        if (!veskCollision_ThingResponse(w, other, hit, swapped)) return 0;
        w->moveInfo.physics.velocity = sub(v, scaled(n, 2.0f * dot(v, n)));
        faceVelocity(w);
        veskSoundClass_PlayModeRandom(w, SOUNDMODE_DEFLECTED);
        wi.typeFlags &= ~WEAPONF_SPARES_FAMILY;
        return 1;
    }
    if (other->type == THING_ACTOR || other->type == THING_PLAYER) {
        const uint32_t actorFlags = other->typeInfo.actor.typeFlags;
        tThing* local = players().localThing;
        // A living actor may turn the shot away through the hook, which then settles the whole
        // contact. The local player can do so only once the time for the next shot has come.
        if ((actorFlags & ACTOR_DEFLECTS) && (wi.typeFlags & WEAPONF_BOUNCES) &&
            !(other->flags & (THINGF_DEAD | THINGF_REMOVE)) &&
            (other != local || veskTime_gameSecs >= veskWeapon_sel.nextFireTime) &&
            g_hooks.weaponHitTest && g_hooks.weaponHitTest(other, w, hit))
            return 1;
        // A shot that does no damage and neither leaves a flesh hit nor attaches itself passes
        // through actors.
        if (wi.damage == 0.0f && !(wi.typeFlags & (WEAPONF_FLESH_HIT | WEAPONF_ATTACHES))) return 0;
        if (!veskCollision_ThingResponse(w, other, hit, swapped)) return 0;
        if (wi.damage != 0.0f) veskThing_Damage(other, w, wi.damage, wi.damageClass);
        // The actor's flag chooses between the ordinary explosion and the flesh template. With no
        // template set the projectile simply ends.
        if (wi.typeFlags & WEAPONF_FLESH_HIT)
            return leaveAndEnd(w, (actorFlags & ACTOR_FLESH_EXPLODES) ? wi.explode : wi.fleshHit);
        if (wi.typeFlags & WEAPONF_ATTACHES) {
            veskPhysics_ResetState(w);
            veskThing_AttachToThing(w, other);
            w->attachFlags |= ATTACH_HELD;
            w->moveInfo.physics.flags |= kPhysicsHeld;
        }
        return 1;
    }
    if (other->type == THING_COG && swapped) return 0;
    if (wi.damage != 0.0f) veskThing_Damage(other, w, wi.damage, wi.damageClass);
    // Damaging the other thing can end the projectile as well; it must then neither explode nor
    // attach.
    if (removed(w)) return 1;
    if (wi.typeFlags & WEAPONF_EXPLODES) return leaveAndEnd(w, wi.explode);
    if (wi.typeFlags & WEAPONF_STICKS) {
        // Copied before the calls below, so that the projectile is turned to the normal as it was
        // at the contact. Exploding was tested first and therefore wins over sticking.
        const tVector3 n = hit->normal;
        veskPhysics_ResetState(w);
        veskSoundClass_StopMode(w, SOUNDMODE_CREATE);
        veskSoundClass_PlayMode(w, SOUNDMODE_HITHARD);
        w->moveSize = 0.0f;
        veskThing_AttachToThing(w, other);
        veskPhysics_OrientToNormal(w, &n, 0.0f);
        w->attachFlags |= ATTACH_HELD;
        w->moveInfo.physics.flags |= kPhysicsHeld;
        return 1;
    }
    return veskCollision_ThingResponse(w, other, hit, swapped);
}

int veskWeapon_HitSurface(tThing* w, tSurface* surface, tCollisionHit* hit) {
    if (w->moveType != MOVE_PHYSICS) return 0;
    tWeaponInfo& wi = w->typeInfo.weapon;
    if (veskMain_state.debugModeFlags & kDebugTrackShots) {
        const tMaterial* m = surface->face.material;
        char text[128];
        snprintf(text, sizeof text, "Weapon hit surface %d, sector %d, material '%s'.\n",
                 (int)surface->index, surface->sector ? (int)surface->sector->index : -1,
                 m ? m->name : "none");
        veskServices_Tell(veskServices_cur.players.consolePrint, (const char*)text);
    }
    // A shot into the sky vanishes with no explosion and no damage to the surface.
    if (surface->flags & (SURFACE_HORIZON_SKY | SURFACE_CEILING_SKY)) {
        veskThing_Destroy(w);
        return 1;
    }
    // A fused projectile is armed by a wall as by a thing, and otherwise
    // meets the wall as any thing does.
    if (wi.typeFlags & WEAPONF_FUSE) {
        armFuse(w);
        return veskCollision_SurfaceResponse(w, surface, hit);
    }
    // Unlike on things, WEAPONF_BOUNCES_TWICE works on each kind of surface here, while plain
    // bouncing needs the surface's flag. Both share one counter with the bounces off things.
    const bool bounce =
        ((wi.typeFlags & WEAPONF_BOUNCES) && (surface->flags & kSurfaceBouncesShots)) ||
        ((wi.typeFlags & WEAPONF_BOUNCES_TWICE) &&
         wi.bounces < (uint32_t)VESKWEAPON_BOUNCE_TWICE_LIMIT);
    if (bounce && wi.bounces++ < (uint32_t)VESKWEAPON_BOUNCE_LIMIT) {
        uint32_t& pf = w->moveInfo.physics.flags;
        // The bounce flag is lent to the projectile for this one response, which does the
        // reflecting, and is taken back unless it was there before.
        const bool had = pf & PHYSICS_BOUNCE;
        pf |= PHYSICS_BOUNCE;
        veskCollision_SurfaceResponse(w, surface, hit);
        if (!had) pf &= ~(uint32_t)PHYSICS_BOUNCE;
        faceVelocity(w);
        wi.typeFlags &= ~WEAPONF_SPARES_FAMILY;
        veskSoundClass_PlayModeRandom(w, SOUNDMODE_DEFLECTED);
        return 1;
    }
    if (wi.damage != 0.0f) veskSurface_Damaged(surface, w, wi.damage, wi.damageClass);
    if (removed(w)) return 1;
    if ((wi.typeFlags & WEAPONF_EXPLODES) ||
        ((wi.typeFlags & WEAPONF_EXPLODES_ON_FLOOR) && (surface->flags & kSurfaceFloor)))
        return leaveAndEnd(w, wi.explode);
    if (wi.typeFlags & WEAPONF_STICKS) {
        const tVector3 n = hit->normal;
        // The result is not needed: whatever the response answers, the projectile is then stopped
        // and fixed to the surface.
        veskCollision_SurfaceResponse(w, surface, hit);
        veskPhysics_ResetState(w);
        veskSoundClass_StopMode(w, SOUNDMODE_CREATE);
        w->moveSize = 0.0f;
        veskThing_AttachToSurface(w, surface, 0);
        veskPhysics_OrientToNormal(w, &n, 0.0f);
        // Held, as on a thing: the end of the move would otherwise look for
        // a floor under it and let go of a wall.
        w->attachFlags |= ATTACH_HELD;
        w->moveInfo.physics.flags |= PHYSICS_NO_CURRENTS;
        return 1;
    }
    return veskCollision_SurfaceResponse(w, surface, hit);
}

// A projectile whose time runs out explodes only with WEAPONF_EXPLODES_AT_END, which armFuse sets
// for a fused one. It is destroyed in either case.
void veskWeapon_Explode(tThing* w) {
    if (w->typeInfo.weapon.typeFlags & WEAPONF_EXPLODES_AT_END)
        leaveTemplate(w, w->typeInfo.weapon.explode);
    veskThing_Destroy(w);
}

void veskWeapon_ExplodeAt(tThing* w, tTemplate* templ) {
    leaveAndEnd(w, templ);
}

void veskWeapon_ShortenLife(tThing* w, tThing*, float damage) {
    // Damage of 1 or less does nothing, and neither does a value that is not a number.
    if (!(w->typeInfo.weapon.typeFlags & WEAPONF_SHOOTABLE) || !(damage > 1.0f)) return;
    // A lifetime of 0 is treated as having no end and gets the short one. A life that is already
    // shorter stays, so further hits cannot lengthen it.
    if (w->lifetime == 0 || w->lifetime > VESKWEAPON_SHOT_LIFE_MS)
        w->lifetime = VESKWEAPON_SHOT_LIFE_MS;
}
