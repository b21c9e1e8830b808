// Things: everything in a level besides its geometry. The thing record, the
// world's thing array with its free-index stack, the thing-parameter words
// that things and templates share, the level section "things", creation
// from templates, removal, lifetimes, damage, the per-frame update, the
// network change queue and the thing checksum; and where a thing is: its
// sector's thing list, water, and attachment to a surface, to a face of
// another thing's model or to another thing.
//
// What each type, move type and controller does is its own module's; the
// steps of modules not built yet are empty and their parameter words are
// refused.
#pragma once

#include <cstdint>

#include "Engine/veskActor.h"
#include "Engine/veskExplosion.h"
#include "Engine/veskItem.h"
#include "Engine/veskParticle.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskTrackThing.h"
#include "Engine/veskWeapon.h"
#include "Render/gfxMatrix.h"
#include "Render/gfxThing.h"

struct tAIBlock;
struct tAIClass;
struct tCog;
struct tConffileArg;
struct tFace;
struct tGamePlayerInfo; // the game layer's record, opaque here
struct tModel;
struct tPlayerInfo;
struct tPuppetClass;
struct tPuppetState;
struct tSector;
struct tSoundClass;
struct tSurface;
struct tTemplate;
struct tWorld;

enum {
    THING_FREE = 0,
    THING_CAMERA = 1,
    THING_ACTOR = 2,
    THING_WEAPON = 3,
    THING_DEBRIS = 4,
    THING_ITEM = 5,
    THING_EXPLOSION = 6,
    THING_COG = 7,
    THING_GHOST = 8,
    THING_CORPSE = 9,
    THING_PLAYER = 10,
    THING_PARTICLE = 11,
    THING_NUM_TYPES = 12,
};

enum { MOVE_NONE = 0, MOVE_PHYSICS = 1, MOVE_PATH = 2 };
enum { CONTROL_NONE = 0, CONTROL_AI = 2, CONTROL_EXPLOSION = 6, CONTROL_PARTICLE = 7 };

// Thing flags.
enum : uint32_t {
    THINGF_LIGHT = 0x1,
    THINGF_REMOVE = 0x2,        // released by the next update
    THINGF_BOUNCES_SHOTS = 0x4, // projectiles with WEAPONF_BOUNCES bounce off it
    THINGF_SECTOR_PASS = 0x8,
    THINGF_HIDDEN = 0x10,
    THINGF_FLOOR = 0x40,    // floor probes find it
    THINGF_SELECTED = 0x80, // searches with SEARCH_SELECTED find it
    THINGF_REMOTE = 0x100,  // another machine's; raises no script messages
    THINGF_DEAD = 0x200,
    THINGF_CLASS_COG = 0x400,
    THINGF_NO_CRUSH = 0x800, // what it pushes and cannot give way takes no damage
    THINGF_PULSE = 0x20000,
    THINGF_TIMER = 0x40000,
    THINGF_OUT_AT_DIFFICULTY0 = 0x1000, // 0x2000 at 1, 0x4000 at 2
    THINGF_OUT_OF_MULTI = 0x8000,
    THINGF_OUT_OF_SINGLE = 0x10000,
    THINGF_FROZEN = 0x80000,
    THINGF_SEEN = 0x100000,
    THINGF_DRAW_CALLBACK = 0x200000,
    THINGF_LANDS_METAL = 0x400000,
    THINGF_LANDS_EARTH = 0x800000,
    THINGF_IN_WATER = 0x2000000,
    THINGF_NO_FAR_GOURAUD = 0x4000000,
    THINGF_DIES_IN_WATER = 0x8000000,
    THINGF_DIES_OUT_OF_WATER = 0x10000000,
    THINGF_SPLASHES = 0x20000000,
    THINGF_DRAWN_LAST = 0x80000000,
};

// Attach flags.
enum : uint32_t {
    ATTACH_SURFACE = 0x1,
    ATTACH_FACE = 0x2, // a face of another thing's model
    ATTACH_THING = 0x4,
    ATTACH_HELD = 0x8, // no movement step at all
};

// Changes of a thing queued for the other machines.
enum : uint32_t { THINGSYNC_POS = 0x1, THINGSYNC_STATE = 0x2, THINGSYNC_FULL = 0x4 };

constexpr int VESKTHING_NAME_SIZE = 32;
constexpr int VESKTHING_NUM_WORDS = 74;
constexpr int VESKTHING_MAX_QUEUED = 16;
// Things of a level file carry their index as their id, and ids from 0x10000
// up belong to things made in play, so a level holds at most this many.
constexpr int VESKTHING_MAX_THINGS = 0x10000;
// Creating a thing creates its "creatething" template, which may create its
// own; a chain (or a loop) ends this deep.
constexpr int VESKTHING_MAX_CREATE_DEPTH = 16;

// Thing-parameter word ids: positions in the word list plus one.
enum {
    THINGWORD_TYPE = 1,
    THINGWORD_COLLIDE = 2,
    THINGWORD_TREESIZE = 3,
    THINGWORD_MOVE = 4,
    THINGWORD_SIZE = 5,
    THINGWORD_THINGFLAGS = 6,
    THINGWORD_TIMER = 7,
    THINGWORD_LIGHT = 8,
    THINGWORD_ATTACH = 9,
    THINGWORD_SOUNDCLASS = 10,
    THINGWORD_MODEL3D = 11,
    THINGWORD_SPRITE = 12,
    THINGWORD_TYPEFLAGS = 23,
    THINGWORD_HEALTH = 24,
    THINGWORD_MAXTHRUST = 25,
    THINGWORD_MAXROTTHRUST = 26,
    THINGWORD_JUMPSPEED = 27,
    THINGWORD_WEAPON = 28,
    THINGWORD_WEAPON2 = 29,
    THINGWORD_DAMAGE = 30,
    THINGWORD_DAMAGECLASS = 32,
    THINGWORD_EXPLODE = 33,
    THINGWORD_PUPPET = 36,
    THINGWORD_BLASTTIME = 37,
    THINGWORD_FORCE = 38,
    THINGWORD_MAXLIGHT = 39,
    THINGWORD_RANGE = 40,
    THINGWORD_FLASHRGB = 41,
    THINGWORD_AICLASS = 42,
    THINGWORD_COG = 43,
    THINGWORD_RESPAWN = 44,
    THINGWORD_RESPAWNFACTOR = 45,
    THINGWORD_PARTICLE = 50,
    THINGWORD_MAXHEALTH = 51,
    THINGWORD_MOVESIZE = 52,
    THINGWORD_EYEOFFSET = 55,
    THINGWORD_MINHEADPITCH = 56,
    THINGWORD_MAXHEADPITCH = 57,
    THINGWORD_FIREOFFSET = 58,
    THINGWORD_LIGHTOFFSET = 59,
    THINGWORD_LIGHTINTENSITY = 60,
    THINGWORD_DEBRIS = 62,
    THINGWORD_CREATETHING = 63,
    THINGWORD_ERROR = 70,
    THINGWORD_FOV = 71,
    THINGWORD_CHANCE = 72,
    THINGWORD_ORIENT = 73,
    // Read by the particle type's parser (with typeflags, maxthrust and
    // range above).
    THINGWORD_MATERIAL = 46,
    THINGWORD_RATE = 47,
    THINGWORD_COUNT = 48,
    THINGWORD_ELEMENTSIZE = 49,
    THINGWORD_MINSIZE = 67,
    THINGWORD_PITCHRANGE = 68,
    THINGWORD_YAWRANGE = 69,
};

struct tThing {
    uint32_t flags;
    // The slot in the world's thing array; in a template its place in the
    // template array, with bit 15 set in the static world.
    uint32_t index;
    // Names the thing across the network and in saves: a level thing's
    // index, else ((local slot + 1) << 16) | a 16-bit creation counter.
    int32_t thingId;
    uint32_t renderChanged; // set when veskThing_SetModel gives it another model
    int32_t type;
    int32_t moveType;
    int32_t controller;
    uint32_t lifetime; // ms left, 0 for unlimited
    // The script system's timing.
    uint32_t pulsePeriod;
    uint32_t nextPulse;
    uint32_t timerTime;
    int32_t collideType; // 0..3
    float moveSize;      // the radius used when moving
    float size;          // the collision radius
    float treeSize;
    uint32_t attachFlags;
    tVector3 attachPoint;
    tFace* attachFace;
    uint32_t attachWord;
    tVector3 attachOffset; // from the carrier, in the carrier's frame
    union {
        tSurface* surface;
        tThing* thing;
    } attachedTo;
    tSector* sector;
    tThing* nextInSector;
    tThing* prevInSector;
    tThing* firstAttached; // things riding on this one
    tThing* nextAttached;  // others on the same carrier
    tThing* prevAttached;
    // A per-world creation number: a stored thing pointer is kept with the
    // signature it had, so that a reused slot is recognised.
    uint32_t signature;
    tTemplate* templ;       // made from
    tTemplate* createThing; // made at the same place whenever this one is
    tThing* parent;
    uint32_t parentSignature;
    tMatrix34 orient; // the position row stays zero except while drawn
    tVector3 pos;
    tRenderThing render; // owned by the thing
    tVector3 cameraPos;  // written while drawing
    float light;
    float curLight;
    uint32_t drawFrame;
    tSoundClass* soundClass;
    tPuppetClass* puppetClass;
    tPuppetState* puppet; // owned
    union {
        tActorInfo actor; // actors and players
        tWeaponInfo weapon;
        tItemInfo item;
        tExplosionInfo explosion;
        tParticleInfo particle;
    } typeInfo;
    tPlayerInfo* player; // players only
    union {
        tPhysicsInfo physics; // move type 1
        tPathInfo path;       // move type 2
    } moveInfo;
    tAIClass* aiClass;
    tAIBlock* aiBlock;
    char name[VESKTHING_NAME_SIZE];
    tCog* classCog;
    tCog* captureCog;
    tGamePlayerInfo* gameInfo;
    uint32_t gameFlags; // non-zero: the game layer's tick hook runs for it
    int32_t archLight;  // arch-lighting object, -1 for none
    float userData;     // a script's value, given to a projectile when fired
};

typedef void (*tThingTickHook)(tThing* thing);

int veskThing_Startup();
int veskThing_Shutdown();
// Null is ignored.
void veskThing_SetTickHook(tThingTickHook hook);

// The per-frame update of every thing of the current world.
void veskThing_TickAll(float frameSecs, uint32_t frameMs);

// The section "things", filling the world handed to it.
int veskThing_ParseThings(tWorld* world, int pass);
// One name=value argument through the general words, then the type's, the
// move type's and, for AI things, the AI's. 1 when taken.
int veskThing_ParseParam(tConffileArg* arg, tThing* thing);
int veskThing_ParseParamGeneral(tConffileArg* arg, tThing* thing, int wordId);
// 0 for an unknown name.
int veskThing_TypeByName(const char* name);
// Types that share a per-type block give the same answer; a type without
// one gives THING_FREE.
int veskThing_TypeBlock(int type);

// A thing from the template at the place, in the current world; none when
// no record is free.
tThing* veskThing_Create(tTemplate* templ, const tVector3* pos, const tMatrix34* orient,
                         tSector* sector, tThing* parent);
// At the other thing's place moved by the difference of the two models' (or
// sprites') insert offsets, turned by its orientation, in the sector a trace
// from it reaches, with it as the parent.
tThing* veskThing_CreateAtThing(tTemplate* templ, tThing* other);
// Where the model or sprite a thing or template shows is inserted from its
// origin; zero for anything else.
tVector3 veskThing_GetInsertOffset(const tThing* thing);
// A free record of the current world with index, id and signature; none
// when no record is free (for a type other than debris, explosion and
// particle, after reclaiming among the first twelve).
tThing* veskThing_NewRecord(int typeHint);
// Zeroes the record keeping index and signature: identity orientation, an
// empty render object, no arch lighting.
void veskThing_Reset(tThing* thing);
// The template over the thing keeping index, id, signature and the render
// object's owner; no template: a reset.
void veskThing_ApplyTemplate(tThing* thing, const tTemplate* templ);
// The type's start: per-type start, puppet, AI block, sound, floor.
void veskThing_SetupType(tThing* thing);
void veskThing_SetPosOrient(tThing* thing, const tVector3* pos, const tMatrix34* orient);
// Shows the model, keeping the puppet, and marks the render object changed
// for the other machines. 0 when it shows that model already (or for none).
int veskThing_SetModel(tThing* thing, tModel* model);

// Marks it for removal; its class script hears "removed".
void veskThing_Destroy(tThing* thing);
// Releases it at once.
void veskThing_Free(tThing* thing);
// The release without the free stack and the highest index.
void veskThing_ReleaseParts(tThing* thing);
// Releases marked things and debris and particles with a lifetime among the
// first twelve records.
void veskThing_FreeShortLived(tWorld* world);
// Releases every thing, keeping the array.
void veskThing_FreeAll(tWorld* world);
// Releases every thing and the array.
void veskThing_FreeArray(tWorld* world);
// Resets every record of the current world, all free.
void veskThing_ResetArray();
int veskThing_NewArray(uint32_t capacity);
void veskThing_RebuildFreeList();
// After a saved game's things are back: things made from now on take ids
// after the highest of this machine's slot among them, as they would have
// in the game that was saved, so that none repeats a restored thing's id.
void veskThing_RestoreCreationCounter();
void veskThing_ReleaseIndex(int index);

tThing* veskThing_GetByIndex(int index);
tThing* veskThing_GetById(int thingId);
// The arch-lighting index the current level file gave the thing of this
// id (a level thing's id is its line's index); -1 for a thing made in play
// or a line without one.
int32_t veskThing_LineArchLight(int thingId);
// Follows parent links while each parent still has the stored signature.
tThing* veskThing_GetRootParent(tThing* thing);
// The current world's record at its own index.
int veskThing_IsValid(const tThing* thing);
// Used, and not debris or a particle with a lifetime.
int veskThing_IsLasting(const tThing* thing);

// The damage not absorbed.
float veskThing_Damage(tThing* thing, tThing* source, float amount, uint32_t damageClass);

void veskThing_MoveByVelocity(tThing* thing, float frameSecs);
// The end of its lifetime, by type.
void veskThing_Expire(tThing* thing);

// In a network game: queues the changes (at most 16 things); sent by
// veskThing_SendSync, which empties the queue.
void veskThing_QueueSync(tThing* thing, uint32_t changes);
void veskThing_SendSync();

uint32_t veskThing_Checksum(const tThing* thing, uint32_t seed);

// ---- Sectors, water and attachment ----
//
// Quiet leaves out sounds and landing effects; silent leaves out the
// sector's "entered" and makes the water steps quiet.

// Nothing when already there; else leaves its sector and enters the new one.
void veskThing_MoveToSector(tThing* thing, tSector* sector, int silent);
void veskThing_EnterSector(tThing* thing, tSector* sector, int quiet, int silent);
void veskThing_LeaveSector(tThing* thing);
// Takes it out of its sector's list without a word to the scripts.
void veskThing_UnlinkFromSector(tThing* thing);
void veskThing_EnterWater(tThing* thing, int quiet);
void veskThing_LeaveWater(tThing* thing, int quiet);
void veskThing_AttachToSurface(tThing* thing, tSurface* surface, int quiet);
// `vertices` are the carrier's model vertices placed in the world. Refused
// for the thing itself and for a carrier that rides on the thing.
void veskThing_AttachToFace(tThing* thing, tThing* carrier, tFace* face, const tVector3* vertices,
                            int quiet);
void veskThing_AttachToThing(tThing* thing, tThing* carrier);
void veskThing_Detach(tThing* thing);
void veskThing_DetachChildren(tThing* carrier);
int veskThing_IsAttachedToThing(const tThing* thing);
