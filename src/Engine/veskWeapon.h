// Weapons, in two halves behind this header.
//
// Projectiles (veskWeapon.cpp): weapon things (type 3) made from templates
// for any shooter, aimed at the best target when auto aim is on, instant
// rays that cross their whole range in one step leaving trails, damage that
// decays, and what a projectile does when it touches a thing or a surface:
// damage, push, bounce, stick, arm a fuse, be deflected or explode.
//
// Selection and preferences (veskWeaponSelect.cpp): the local player's
// weapon bins are sequenced through their scripts ("autoselect",
// "deselected", "selected", "activated", "deactivated", "fire"), changes
// wait for the mount wait, the fire interval repeats "fire", and the weapon
// preferences are seven lines of the player profile.
//
// Actors are reached through the seam below (deflection and the fire
// submode); the scripts, AI, inventory, controls and network through
// the engine's services record.
#pragma once

#include <cstdint>

#include "Render/gfxMatrix.h"

struct tCog;
struct tCollisionHit;
struct tConffileArg;
struct tSound;
struct tSurface;
struct tTemplate;
struct tThing;

// The per-type block of weapon things.
struct tWeaponInfo {
    uint32_t typeFlags;
    uint32_t damageClass;
    // Set by no word; counted in the thing checksum, carried by the fire
    // message and scaled by scale flag 0x8.
    float checkValue;
    float damage;
    tTemplate* explode;
    tTemplate* fleshHit; // made where it ends in an actor or player
    uint32_t bounces;
    float rate;      // damage lost a second, or a unit of distance for rays
    float minDamage; // the floor of that decay
    tTemplate* trail;
    float elementSize;
    float trailCylRadius;
    float trailRandAngle; // degrees
    float range;
    float force;
    // A homing projectile turns towards its target, at most this many
    // degrees a second; the target is kept with the signature it had.
    tThing* target;
    uint32_t targetSignature;
    float turnRate;
};

// Weapon type flags ("typeflags").
enum : uint32_t {
    WEAPONF_SPARES_FAMILY = 0x1, // meets neither its parent nor the parent's other shots
    WEAPONF_EXPLODES = 0x4,      // at any contact
    WEAPONF_FLESH_HIT = 0x8,     // ends in an actor or player, leaving the flesh-hit template
    WEAPONF_STICKS = 0x80,
    WEAPONF_EXPLODES_AT_END = 0x100, // of its lifetime
    WEAPONF_SHOOTABLE = 0x200,
    WEAPONF_BOUNCES = 0x400, // off bouncing surfaces and things; deflectable
    WEAPONF_ATTACHES = 0x800,
    WEAPONF_FUSE = 0x1000, // the first contact arms a fuse
    WEAPONF_RAY = 0x2000,
    WEAPONF_DECAYS = 0x4000,
    WEAPONF_TRAIL = 0x8000,
    WEAPONF_WANDERING_RAY = 0x10000,
    WEAPONF_NOISY = 0x40000,
    WEAPONF_BOUNCES_TWICE = 0x80000, // off anything
    WEAPONF_WARNS = 0x200000,        // actors in the path of the player's shot
    WEAPONF_EXPLODES_ON_FLOOR = 0x400000,
};

// Scale flags of a shot: what the scale multiplies.
enum : uint32_t {
    WEAPONSCALE_VELOCITY = 0x1,
    WEAPONSCALE_DAMAGE = 0x2, // a weapon's damage, an explosion's force
    WEAPONSCALE_DAMAGE2 = 0x4,
    WEAPONSCALE_EXTRA = 0x8, // a weapon's checked value, an explosion's range
};

// Fire flags of veskWeapon_FireEx.
enum : uint32_t {
    WEAPONFIRE_CATCH_UP = 0x10,
    WEAPONFIRE_AUTO_AIM = 0x20,
    WEAPONFIRE_AUTO_AIM_MULTI = 0x40, // auto aim in a multiplayer game as well
};

// Thing-parameter word ids of the weapon block.
enum {
    WEAPONWORD_TYPEFLAGS = 23, // THINGWORD_TYPEFLAGS
    WEAPONWORD_DAMAGE = 30,
    WEAPONWORD_MINDAMAGE = 31,
    WEAPONWORD_DAMAGECLASS = 32,
    WEAPONWORD_EXPLODE = 33,
    WEAPONWORD_FORCE = 38,
    WEAPONWORD_RANGE = 40,
    WEAPONWORD_RATE = 47,
    WEAPONWORD_ELEMENTSIZE = 49,
    WEAPONWORD_TRAILTHING = 64,
    WEAPONWORD_TRAILCYLRADIUS = 65,
    WEAPONWORD_TRAILRANDANGLE = 66,
    WEAPONWORD_FLESHHIT = 74,
};

constexpr int VESKWEAPON_BOUNCE_LIMIT = 6;
constexpr int VESKWEAPON_BOUNCE_TWICE_LIMIT = 2;
constexpr uint32_t VESKWEAPON_FUSE_MS = 550;
constexpr uint32_t VESKWEAPON_SHOT_LIFE_MS = 250; // what a shootable projectile has left
// Catch-up shots a call fires at most, and how far ahead any shot flies.
constexpr int VESKWEAPON_MAX_CATCH_UP = 16;
constexpr float VESKWEAPON_MAX_AHEAD = 0.5f;
// Auto-aim looks at this many actors and players.
constexpr int VESKWEAPON_AIM_CANDIDATES = 16;

// What weapons ask of actors and puppets: the actors' deflection test and
// fire submode, unless replaced (tests stand in for them); an empty entry
// deflects nothing or plays no submode.
struct tWeaponActorHooks {
    // 1 when the actor turns the projectile away (it then flies on).
    int (*weaponHitTest)(tThing* actor, tThing* projectile, tCollisionHit* hit) = nullptr;
    void (*playSubmode)(tThing* thing, int submode) = nullptr;
};
// Null puts the actors' own routines back.
void veskWeapon_SetActorHooks(const tWeaponActorHooks* hooks);

// ---- Projectiles ----

// The weapon words of a thing or template line: 1 when the id is a weapon
// word (a flags value that does not scan leaves the field).
int veskWeapon_ParseParams(tConffileArg* arg, tThing* thing, int wordId);

// The projectile, or none; a missing template still plays the sound and the
// submode. Noise for the AI and a copy to the other machines.
tThing* veskWeapon_Fire(tThing* shooter, tTemplate* projectile, const tVector3* aim,
                        const tVector3* firePos, tSound* sound, int submode, float scale,
                        uint32_t scaleFlags, float aheadSecs);
tThing* veskWeapon_FireNet(tThing* shooter, tTemplate* projectile, const tVector3* aim,
                           const tVector3* firePos, tSound* sound, int submode, float scale,
                           uint32_t scaleFlags, float aheadSecs, int userValue);
// The projectile alone: no noise, no network copy. Refused (none, nothing
// played) for an aim that is zero or not finite, a fire position or scale
// that is not finite; the ahead time is held to 0..0.5 s.
tThing* veskWeapon_FireLocal(tThing* shooter, tTemplate* projectile, const tVector3* aim,
                             const tVector3* firePos, tSound* sound, int submode, float scale,
                             uint32_t scaleFlags, float aheadSecs, int userValue);
// The scripts' fire: offset turned by the shooter (and its head), auto aim,
// the extra turn and the catch-up of fire flag 0x10. `offset` receives the
// fire position. The main projectile, or none.
tThing* veskWeapon_FireEx(tThing* shooter, tTemplate* projectile, tSound* sound, int submode,
                          tVector3* offset, const tVector3* extraTurn, float scale,
                          uint32_t fireFlags, float pitchCone, float yawCone, int userValue);
// `out` looks from the fire position at the best actor or player inside the
// cones (degrees), or along `look` when there is none.
void veskWeapon_AutoAim(tMatrix34* out, tThing* shooter, const tMatrix34* look,
                        const tVector3* firePos, float pitchCone, float yawCone);

void veskWeapon_ProjectileTick(tThing* weapon, float frameSecs);
// The ray step and the wandering ray's; the projectile ends in either.
void veskWeapon_ProjectileStep(tThing* weapon);
void veskWeapon_ProjectileStepEx(tThing* weapon);

// The collision table's routine for weapons against things; 1 when handled.
int veskWeapon_HitThing(tThing* weapon, tThing* other, tCollisionHit* hit, int swapped);
int veskWeapon_HitSurface(tThing* weapon, tSurface* surface, tCollisionHit* hit);
// The end of its lifetime.
void veskWeapon_Explode(tThing* weapon);
void veskWeapon_ExplodeAt(tThing* weapon, tTemplate* templ);
void veskWeapon_ShortenLife(tThing* weapon, tThing* source, float damage);

// ---- Selection and preferences ----

// Weapon settings, kept across levels and written with the profile.
struct tWeaponPrefs {
    int32_t autoPickup;
    int32_t autoSwitch; // bit 0x2 read by the engine
    int32_t autoReload;
    int32_t multiAutoPickup;
    int32_t multiAutoSwitch;
    int32_t multiAutoReload;
    int32_t autoAim; // bit 0: auto-aim of scripted shots
};

// The local player's selection state, reset at level open.
struct tWeaponSelectState {
    int32_t pendingBin; // -1 for none
    int32_t pendingFlag;
    int32_t curWeapon;      // the weapon number of the last bin selected, -1 at start
    int32_t keyWeapons[10]; // what each key 1..10 last selected
    int32_t firing[2];      // per fire mode, while its control is held
    int32_t selectedSent;   // "selected" went out; "activated" follows
    int32_t curMode;        // -1 for none
    float mountWaitEnd;     // game seconds
    float fireStart[2];     // -1 for none
    float nextFireTime;     // -1 for none
    float fireInterval;     // -1 or 0 for none
    float lastShotTime;     // of the catch-up; -1 for none
    float netValue;         // carried by the world-globals message only
};

extern tWeaponPrefs veskWeapon_prefs;
extern tWeaponSelectState veskWeapon_sel;
// Auto-aim values.
extern float veskWeapon_aimMinDistance;
extern float veskWeapon_aimWalkLimit;

// Cog messages the selection sends.
enum {
    WEAPONMSG_ACTIVATED = 1,
    WEAPONMSG_SELECTED = 17,
    WEAPONMSG_DESELECTED = 18,
    WEAPONMSG_AUTOSELECT = 19,
    WEAPONMSG_DEACTIVATED = 21,
    WEAPONMSG_FIRE = 36,
};
constexpr int VESKWEAPON_NUM_BINS = 200;
constexpr int VESKWEAPON_NUM_WEAPONS = 20; // keys 1..10, each with a second weapon
// Control functions read by the weapon keys.
enum {
    WEAPONKEY_FIRE1 = 10,
    WEAPONKEY_FIRE2 = 11,
    WEAPONKEY_SELECT1 = 13, // to SELECT0 = 22
    WEAPONKEY_NEXT = 28,
    WEAPONKEY_PREV = 29,
};

// The settings and the auto-aim values to their defaults; 1.
int veskWeapon_Startup();
void veskWeapon_ResetPrefs();
// Level open: the selection state anew; 1.
int veskWeapon_Open();
void veskWeapon_Close();

int veskWeapon_SelectWeapon(tThing* player, int bin, int flag);
void veskWeapon_FinishSelect(tThing* player);
void veskWeapon_SetMountWait(tThing* player, float secs);
void veskWeapon_SetFireWait(tThing* player, float secs);
void veskWeapon_ChangeFireRate(tThing* player, float secs);
// Modes outside 0..1 are refused (Deactivate gives 0 for them).
void veskWeapon_Activate(tThing* player, tCog* cog, float interval, int mode);
float veskWeapon_Deactivate(tThing* player, tCog* cog, int mode);
void veskWeapon_DeactivateCurrent(tThing* player);
// The bin whose script answers "autoselect" highest, -1 for none.
int veskWeapon_AutoSelect(tThing* player, int senderValue);
float veskWeapon_GetPriority(tThing* player, int bin, int senderValue);
int veskWeapon_GetCurMode();
// Each stops after one round of the twenty numbers when none qualifies.
void veskWeapon_NextWeapon(tThing* player);
void veskWeapon_PrevWeapon(tThing* player);
// The local player's weapon control handler, once a frame.
void veskWeapon_LocalKeys(tThing* player);

// The seven preference lines of the open profile: 1, or 0 at the first
// failure (the settings read before it keep their new values).
int veskWeapon_WritePrefs();
int veskWeapon_ReadPrefs();
