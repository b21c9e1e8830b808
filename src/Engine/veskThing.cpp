// Things: records, the array and its free stack, parameters, the section
// "things", creation, removal, the update, damage, the change queue and the
// checksum. Sectors, water and attachment are in veskThingSector.cpp.
#include "Engine/veskThing.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Engine/veskAnimate.h"
#include "Engine/veskCollision.h"
#include "Engine/veskItem.h"
#include "Engine/veskMain.h"
#include "Engine/veskModel.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskSprite.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdHashTable.h"
#include "General/stdMath.h"
#include "General/stdPlatform.h"
#include "General/stdUtil.h"

namespace {

// Ids are positions plus one.
const char* const kWords[VESKTHING_NUM_WORDS] = {
    "type",
    "collide",
    "treesize",
    "move",
    "size",
    "thingflags",
    "timer",
    "light",
    "attach",
    "soundclass",
    "model3d",
    "sprite",
    "surfdrag",
    "airdrag",
    "staticdrag",
    "mass",
    "height",
    "physflags",
    "maxrotvel",
    "maxvel",
    "vel",
    "angvel",
    "typeflags",
    "health",
    "maxthrust",
    "maxrotthrust",
    "jumpspeed",
    "weapon",
    "weapon2",
    "damage",
    "mindamage",
    "damageclass",
    "explode",
    "frame",
    "numframes",
    "puppet",
    "blasttime",
    "force",
    "maxlight",
    "range",
    "flashrgb",
    "aiclass",
    "cog",
    "respawn",
    "respawnfactor",
    "material",
    "rate",
    "count",
    "elementsize",
    "particle",
    "maxhealth",
    "movesize",
    "orientspeed",
    "buoyancy",
    "eyeoffset",
    "minheadpitch",
    "maxheadpitch",
    "fireoffset",
    "lightoffset",
    "lightintensity",
    "points",
    "debris",
    "creatething",
    "trailthing",
    "trailcylradius",
    "trailrandangle",
    "minsize",
    "pitchrange",
    "yawrange",
    "error",
    "fov",
    "chance",
    "orient",
    "fleshhit",
};

// The position here is the type number that veskThing_TypeByName returns, so the order must follow
// the THING_ values. "free" at position 0 matches what an unknown name gives.
const char* const kTypeNames[THING_NUM_TYPES] = {
    "free",      "camera", "actor", "weapon", "debris", "item",
    "explosion", "cog",    "ghost", "corpse", "player", "particle",
};

constexpr int kWordBuckets = 150;
// Records looked at by the reclaim pass of creation.
constexpr uint32_t kReclaimRecords = 12;
// Tokens of a thing line before its parameters.
constexpr int kThingLineTokens = 11;

int g_started;
tHashTable* g_words;
// Handed out by nextSignature. Released records carry 0, so 0 is not a signature in use.
uint32_t g_signature = 1;
// Low 16 bits of the next created thing's id. 0 is skipped: veskThing_NewRecord turns it into 1.
uint16_t g_creation;
tThingTickHook g_tickHook;
// How many veskThing_Create calls are nested through createThing at the moment; it bounds that
// recursion.
int g_createDepth;

// The free-index stack of one world: free slots, the lowest on top.
const tWorld* g_stackWorld;
// Null when there is no array or no memory for it. g_stackCount is then 0, so popIndex reports a
// full world instead of reading it.
int32_t* g_stack;
uint32_t g_stackCount;

// One entry for each queued thing: veskThing_QueueSync merges further changes into `changes`, so
// the entry order is the order in which things were first queued.
struct tQueued {
    tThing* thing;
    uint32_t changes;
};
tQueued g_queue[VESKTHING_MAX_QUEUED];
int g_numQueued;

tHostServices* hs() {
    return veskMain_pHS;
}
const tScriptServices& script() {
    return veskServices_cur.script;
}
const tPlayerValues& players() {
    return *veskServices_Players();
}

// Scripts hear of it: it has a class script and is this machine's.
bool scriptsHear(const tThing* t) {
    return (t->flags & THINGF_CLASS_COG) && !(t->flags & THINGF_REMOTE);
}

// Gives the current value and steps on. When the counter wraps it restarts at 1, because a link to
// a released record is told apart by that record's signature of 0.
uint32_t nextSignature() {
    uint32_t s = g_signature;
    if (++g_signature == 0) g_signature = 1;
    return s;
}

// `out` must have room for VESKTHING_NAME_SIZE bytes. A longer text is cut to one less than that,
// and the end mark is written in either case.
void copyName(char* out, const char* text) {
    size_t n = strnlen(text, VESKTHING_NAME_SIZE - 1);
    memcpy(out, text, n);
    out[n] = 0;
}

// ---- The render object ----

void renderInit(tThing* t) {
    gfxThing_Init(&t->render, t);
}

// A thing copied from a template shows what the template shows, with parts
// of its own: the template's node arrays and puppet stay the template's.
void renderRelink(tThing* t) {
    // At this point the record is a byte copy of the template, so its pointers belong to the
    // template. They are read from this copy and handed to the setters; nothing is freed through
    // them.
    const tRenderThing from = t->render;
    tRenderThing& r = t->render;
    gfxThing_Init(&r, t);
    r.geometryMode = from.geometryMode;
    r.lightingMode = from.lightingMode;
    r.textureMode = from.textureMode;
    r.drawGeometryMode = from.drawGeometryMode;
    r.drawLightingMode = from.drawLightingMode;
    r.drawTextureMode = from.drawTextureMode;
    switch (from.type) {
    case RENDERTHING_CAMERA:
        gfxThing_SetCamera(&r, from.shown.camera);
        break;
    case RENDERTHING_SPRITE:
        gfxThing_SetSprite(&r, from.shown.sprite);
        break;
    case RENDERTHING_PARTICLES:
        gfxThing_SetParticles(&r, from.shown.cloud);
        break;
    case RENDERTHING_POLYLINE:
        gfxThing_SetPolyline(&r, from.shown.polyline);
        break;
    case RENDERTHING_MODEL: // its own node arrays
        gfxThing_SetModel(&r, from.shown.model);
        break;
    default:
        break;
    }
    // Its own puppet plays its own tracks.
    if (from.puppet) gfxPuppet_New(&r);
    r.cel = from.cel;
    r.geoset = from.geoset;
}

void renderFree(tThing* t) {
    gfxThing_FreeEntry(&t->render);
}

// ---- The free-index stack ----

void forgetStack() {
    // The memory goes back through the host services, so these must still be there when
    // veskThing_Shutdown or a rebuild comes here.
    if (g_stack) hs()->memFree(g_stack);
    g_stack = nullptr;
    g_stackCount = 0;
    g_stackWorld = nullptr;
}

// Also the highest used index. Without memory for the stack no slot is free.
void rebuildStack(tWorld* w) {
    forgetStack();
    // -1 stands for an array with no used slot, and loops up to lastThing then do not run.
    w->lastThing = -1;
    if (!w->things || !w->sizeThings) return;
    g_stack = static_cast<int32_t*>(hs()->memAlloc(w->sizeThings * sizeof(int32_t)));
    g_stackWorld = w;
    // Walking down pushes the lowest free index last, which puts it on top. With 4 slots and only
    // slot 1 used, 3, 2 and 0 are pushed: the next pop gives 0 and lastThing is 1.
    for (int32_t i = (int32_t)w->sizeThings - 1; i >= 0; --i) {
        if (w->things[i].type != THING_FREE) {
            if (i > w->lastThing) w->lastThing = i;
        } else if (g_stack) {
            g_stack[g_stackCount++] = i;
        }
    }
}

// Takes the top free slot, or -1 when there is none. The stack serves one world at a time, so a
// call for another world rebuilds it first. lastThing is raised here, but the record still reads
// as free until its type is set; a rebuild in between would list the slot as free again.
int popIndex(tWorld* w) {
    if (g_stackWorld != w) rebuildStack(w);
    if (!g_stackCount) return -1;
    int32_t i = g_stack[--g_stackCount];
    if (i > w->lastThing) w->lastThing = i;
    return i;
}

// The record must already be THING_FREE. If the stack belongs to another world, the rebuild finds
// this slot by its type and pushes it, so returning there keeps the index from being on the stack
// twice.
void releaseIndexIn(tWorld* w, int index) {
    if (index < 0 || (uint32_t)index >= w->sizeThings) return;
    if (g_stackWorld != w) {
        rebuildStack(w);
        return;
    }
    // Giving up the highest used slot lowers lastThing past the free slots beneath it. With
    // lastThing 7 and slots 5 and 6 free, releasing 7 leaves lastThing at 4. If nothing is left in
    // use it ends at -1.
    if (index == w->lastThing) {
        int i = index - 1;
        while (i >= 0 && w->things[i].type == THING_FREE) --i;
        w->lastThing = i;
    }
    // The stack has room for one entry per slot, and the bound keeps a push from writing past its
    // end.
    if (g_stack && g_stackCount < w->sizeThings) g_stack[g_stackCount++] = index;
}

// Tests whether the address lies inside the world's thing array, without reading the record.
// Templates live in arrays of their own and give false.
bool holds(const tWorld* w, const tThing* t) {
    if (!w || !w->things || !t) return false;
    auto p = (uintptr_t)t, first = (uintptr_t)w->things;
    return p >= first && p < first + (uintptr_t)w->sizeThings * sizeof(tThing);
}

// Null for a record in neither thing array, such as a template. parseParticle and veskThing_Free
// use this to leave out what applies only to things in a world.
tWorld* worldOf(const tThing* t) {
    if (holds(veskWorld_pCurWorld, t)) return veskWorld_pCurWorld;
    if (holds(veskWorld_pStaticWorld, t)) return veskWorld_pStaticWorld;
    return nullptr;
}

// A lifetime of 0 means no timer, so debris and particles without one are not short-lived and the
// reclaim pass spares them.
bool shortLived(const tThing* t) {
    return (t->type == THING_DEBRIS || t->type == THING_PARTICLE) && t->lifetime;
}

// Goes through veskThing_Free, which puts the freed slots back on the stack, so a popIndex right
// after this can find them. Records beyond the first kReclaimRecords stay, even if they are marked
// for removal.
void reclaim(tWorld* w) {
    uint32_t n = w->sizeThings < kReclaimRecords ? w->sizeThings : kReclaimRecords;
    for (uint32_t i = 0; i < n; ++i) {
        tThing* t = &w->things[i];
        if (t->type != THING_FREE && ((t->flags & THINGF_REMOVE) || shortLived(t)))
            veskThing_Free(t);
    }
}

// Zeroed records, each reset with its index and id -1.
int newArray(tWorld* w, uint32_t capacity) {
    // Both pointers are overwritten, so the old arrays must be gone before this is called. A
    // capacity of 0 allocates nothing and still succeeds. If the second allocation fails the first
    // is given back, leaving the world with no half-made pair.
    if (capacity) {
        w->things = static_cast<tThing*>(hs()->memAlloc(capacity * sizeof(tThing)));
        if (!w->things) return 0;
        memset(w->things, 0, capacity * sizeof(tThing));
        w->lineArchLights = static_cast<int32_t*>(hs()->memAlloc(capacity * sizeof(int32_t)));
        if (!w->lineArchLights) {
            hs()->memFree(w->things);
            w->things = nullptr;
            return 0;
        }
        // -1 means that no line has given this slot an arch light; 0 would be a real index.
        for (uint32_t i = 0; i < capacity; ++i) w->lineArchLights[i] = -1;
    }
    w->sizeThings = capacity;
    for (uint32_t i = 0; i < capacity; ++i) {
        tThing* t = &w->things[i];
        // The index goes in first because veskThing_Reset keeps it. The id comes after, because
        // the reset leaves it at 0, which is the id of the thing in slot 0.
        t->index = i;
        veskThing_Reset(t);
        t->thingId = -1;
    }
    rebuildStack(w);
    return 1;
}

// ---- Parameters ----

bool readFloat(const char* text, float* out) {
    return veskWorld_Scan(text, "%f", out) == 1;
}
// The general words take no negative number.
bool readSize(const char* text, float* out) {
    return readFloat(text, out) && *out >= 0.0f;
}

// The frames pointer is looked at only once moveType says path, because moveInfo holds other
// values for a physics thing. The move type must therefore still be the old one when this is
// called.
void freePathFrames(tThing* t) {
    tPathInfo& p = t->moveInfo.path;
    if (t->moveType != MOVE_PATH || !p.frames) return;
    hs()->memFree(p.frames);
    p.frames = nullptr;
    p.sizeFrames = p.numFrames = 0;
}

// Decides the route in veskThing_ParseParam: a word listed here goes to
// veskThing_ParseParamGeneral and nowhere else, whatever the thing's type. A new case in that
// switch has to be listed here too, or a line's word will not reach it.
bool isGeneralWord(int id) {
    switch (id) {
    case THINGWORD_TYPE:
    case THINGWORD_COLLIDE:
    case THINGWORD_TREESIZE:
    case THINGWORD_MOVE:
    case THINGWORD_SIZE:
    case THINGWORD_THINGFLAGS:
    case THINGWORD_TIMER:
    case THINGWORD_LIGHT:
    case THINGWORD_ATTACH:
    case THINGWORD_SOUNDCLASS:
    case THINGWORD_MODEL3D:
    case THINGWORD_SPRITE:
    case THINGWORD_PUPPET:
    case THINGWORD_AICLASS:
    case THINGWORD_COG:
    case THINGWORD_PARTICLE:
    case THINGWORD_MOVESIZE:
    case THINGWORD_CREATETHING:
    case THINGWORD_ORIENT:
        return true;
    default:
        return false;
    }
}

// Makes a cog from the named script and adjusts its flags: 0x20 is added in every case, and 0x40
// only where 0x80 is not set. Flags of 0 become 0x60, and 0x80 becomes 0xA0. Without a cog the
// thing is left unchanged.
int parseCog(const char* value, tThing* t) {
    tCog* cog = veskServices_Ask(script().newCogFromScript, (tCog*)nullptr, value);
    if (!cog) return 0;
    uint32_t flags = veskServices_Ask(script().getCogFlags, 0u, (const tCog*)cog);
    flags |= 0x20;
    if (!(flags & 0x80)) flags |= 0x40;
    veskServices_Tell(script().setCogFlags, cog, flags);
    // veskThing_ApplyTemplate copies this pointer with the rest of the record, so things made from
    // a template share the template's cog.
    t->classCog = cog;
    t->flags |= THINGF_CLASS_COG;
    return 1;
}

// The controller becomes AI whether or not a class is found, and the word counts as read. A thing
// that already has a block only has its class changed.
int parseAIClass(const char* value, tThing* t) {
    const tAIServices& ai = veskServices_cur.ai;
    t->controller = CONTROL_AI;
    t->aiClass = veskServices_Ask(ai.classLoad, (tAIClass*)nullptr, value);
    if (t->aiBlock) veskServices_Tell(ai.setBlockClass, t->aiBlock, t->aiClass);
    // A things line names the class after the type's start has passed the
    // AI by: a thing in play gets its block here, or it would be driven by
    // an AI that never runs. Templates get theirs in each thing made.
    else if (t->type != THING_FREE && veskThing_IsValid(t))
        veskServices_Tell(ai.newBlock, t);
    return 1;
}

// What the render object showed goes, its modes stay.
void renderEmpty(tThing* t) {
    // The particle's cloud is released before the render object, in the same order as in
    // veskThing_ReleaseParts.
    if (t->type == THING_PARTICLE) veskParticle_Free(t);
    renderFree(t);
}

int parseModel(const char* value, tThing* t) {
    // The model is loaded before the old look is given up, so a name that fails leaves the thing
    // showing what it did.
    tModel* model = veskModel_Load(value, 0);
    if (!model) {
        STD_ERROR("Could not load model '%s' specified on line %d.\n", value,
                  stdConffile_cur.lineNum);
        return 0;
    }
    renderEmpty(t);
    gfxThing_SetModel(&t->render, model);
    // The radius only fills in sizes that are still 0. A size from the template or from an earlier
    // "size" word stays, and a later "size" word overwrites it, so the two words may come in
    // either order.
    if (t->moveSize == 0.0f) t->moveSize = model->radius;
    if (t->size == 0.0f) t->size = model->radius;
    return 1;
}

int parseSprite(const char* value, tThing* t) {
    tSprite* sprite = veskSprite_Load(value);
    if (!sprite) {
        STD_ERROR("Could not create sprite %s, line %d.\n", value, stdConffile_cur.lineNum);
        return 0;
    }
    renderEmpty(t);
    gfxThing_SetSprite(&t->render, sprite);
    return 1;
}

int parseParticle(const char* value, tThing* t) {
    tParticleCloud* cloud = veskParticle_Load(value);
    if (!cloud) return 0;
    renderEmpty(t);
    gfxThing_SetParticles(&t->render, cloud);
    // A particle thing already in play makes its own copy at once: it steps
    // and thins its cloud, and frees it when it goes.
    if (t->type == THING_PARTICLE && worldOf(t)) veskParticle_Create(t);
    return 1;
}

// ---- Line tokens ----

const tConffileArg& arg(int i) {
    return stdConffile_cur.args.args[i];
}
int numArgs() {
    return stdConffile_cur.args.numArgs;
}

bool isEnd() {
    return numArgs() > 0 && strcmp(arg(0).key, "end") == 0;
}

// One line of the section "things".
void parseThingLine(tWorld* w) {
    // The arguments are 0 slot index, 1 template name, 2 thing name, 3 to 5 position, 6 to 8
    // angles, 9 sector and 10 arch light; parameters follow from 11. Everything that can reject
    // the line is checked before the slot is touched, so a rejected line leaves an earlier thing
    // there in place.
    int index = 0, sector = 0, arch = 0;
    tVector3 pos, angles;
    if (numArgs() < kThingLineTokens || !veskWorld_ArgInt(0, &index) ||
        !veskWorld_ArgFloat(3, &pos.x) || !veskWorld_ArgFloat(4, &pos.y) ||
        !veskWorld_ArgFloat(5, &pos.z) || !veskWorld_ArgFloat(6, &angles.x) ||
        !veskWorld_ArgFloat(7, &angles.y) || !veskWorld_ArgFloat(8, &angles.z) ||
        !veskWorld_ArgInt(9, &sector) || !veskWorld_ArgInt(10, &arch))
        return;
    if (sector < 0 || (uint32_t)sector >= w->numSectors) return;
    if (index < 0 || (uint32_t)index >= w->sizeThings) return;
    tTemplate* templ = veskTemplate_Find(arg(1).key);
    if (!templ) return;
    tThing* t = &w->things[index];
    // A second line for a slot replaces the first thing.
    if (t->type != THING_FREE) veskThing_ReleaseParts(t);
    veskThing_ApplyTemplate(t, templ);
    // An arch light outside the world's range becomes -1 and does not reject the line.
    t->archLight = arch >= 0 && (uint32_t)arch < w->numArchLights ? arch : -1;
    // Kept apart from the record so that veskThing_LineArchLight can still answer after the thing
    // has been left out, released or replaced by a created one.
    if (w->lineArchLights) w->lineArchLights[index] = t->archLight;
    t->pos = pos;
    gfxMatrix_BuildAngles(&t->orient, &angles);
    t->orient.pos = tVector3{};
    // The sector is entered before the type is started, the same order as in veskThing_Create.
    veskThing_EnterSector(t, &w->sectors[sector], 1, 1);
    veskThing_SetupType(t);
    t->signature = nextSignature();
    // Ids below 0x10000 are thus slot numbers from the level, while created things carry the
    // player's slot plus one in the high half.
    t->thingId = index;
    for (int k = kThingLineTokens; k < numArgs(); ++k)
        veskThing_ParseParam(&stdConffile_cur.args.args[k], t);

    // This waits until the parameters are read, because "thingflags" may have changed the flags.
    // Difficulties 0 to 2 use three neighbouring bits: difficulty 2 tests the first one shifted
    // left by 2. A value outside that range adds no bit.
    int difficulty = veskMain_state.difficulty;
    uint32_t leftOut = players().multiplayer ? THINGF_OUT_OF_MULTI : THINGF_OUT_OF_SINGLE;
    if (difficulty >= 0 && difficulty <= 2) leftOut |= THINGF_OUT_AT_DIFFICULTY0 << difficulty;
    if (t->flags & leftOut)
        veskThing_ReleaseParts(t);
    else
        copyName(t->name, arg(2).key);
}

// ---- The update ----

// A physics thing that probes for its floor finds it silently once the
// level has finished loading (the load itself finds the floors of its
// things at its end).
void findFloorOnceLoaded(tThing* t) {
    const tWorld* w = veskWorld_pCurWorld;
    if (t->moveType != MOVE_PHYSICS || !w || !(w->flags & WORLD_LOADED)) return;
    if (t->moveInfo.physics.flags & (PHYSICS_PROBE_FLOOR | PHYSICS_PROBE_DOWN_AXIS))
        veskPhysics_FindFloor(t, 1);
}

// Needs the template's values in the record already, since type, puppet class, controller and
// sound class choose the steps. The AI block is made here because the template passes on only its
// class.
void startType(tThing* t) {
    if (t->type == THING_ITEM) veskItem_Init(t);
    if (t->type == THING_EXPLOSION) veskExplosion_Create(t);
    if (t->type == THING_PARTICLE) veskParticle_Create(t);
    if (t->puppetClass) veskPuppet_Reset(t);
    if (t->controller == CONTROL_AI) veskServices_Tell(veskServices_cur.ai.newBlock, t);
    if (t->soundClass) veskSoundClass_PlayMode(t, SOUNDMODE_CREATE);
}

// Writes the lowest byte first whatever the machine's own order, so 0x01020304 becomes 04 03 02 01
// and the checksum does not depend on byte order. `out` moves on by 4.
void putWord(uint8_t*& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) *out++ = (uint8_t)(v >> (8 * i));
}
// Takes the bit pattern, not the rounded value, so the smallest difference between two floats
// shows in the checksum. 0.0 and -0.0 differ as well.
void putFloat(uint8_t*& out, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    putWord(out, v);
}

} // namespace

// ---- Start-up ----

int veskThing_Startup() {
    // A second start without a shutdown in between returns 0 and leaves the running state alone.
    if (g_started) return 0;
    g_words = stdHashTable_New(kWordBuckets);
    if (!g_words) return 0;
    // The number itself is stored in place of a pointer. It starts at 1 because a lookup that
    // finds nothing gives null: "type" is stored as 1, and 0 is left to mean an unknown word.
    for (int i = 0; i < VESKTHING_NUM_WORDS; ++i)
        stdHashTable_Add(g_words, kWords[i], reinterpret_cast<void*>((intptr_t)(i + 1)));
    g_signature = 1;
    g_numQueued = 0;
    g_started = 1;
    return 1;
}

int veskThing_Shutdown() {
    if (g_words) stdHashTable_Free(g_words);
    g_words = nullptr;
    forgetStack();
    g_numQueued = 0;
    g_tickHook = nullptr;
    g_started = 0;
    return 1;
}

void veskThing_SetTickHook(tThingTickHook hook) {
    // Null is ignored, so a hook can be replaced but is taken away only by veskThing_Shutdown.
    if (hook) g_tickHook = hook;
}

// ---- Records ----

void veskThing_Reset(tThing* thing) {
    // Index and signature survive the wipe, the id does not. Nothing is released here, so parts
    // the record still owns must be freed beforehand.
    uint32_t index = thing->index, signature = thing->signature;
    memset(thing, 0, sizeof *thing);
    thing->index = index;
    thing->signature = signature;
    thing->orient = gfxMatrix_identity;
    renderInit(thing);
    // Set after the wipe because 0 would name the first arch light.
    thing->archLight = -1;
}

// Overwrites the record without releasing anything, so the slot must hold no parts. The slot's own
// index, id and signature are put back afterwards; without that the thing would carry the
// template's.
void veskThing_ApplyTemplate(tThing* thing, const tTemplate* templ) {
    if (!templ) {
        veskThing_Reset(thing);
        return;
    }
    uint32_t index = thing->index, signature = thing->signature;
    int32_t id = thing->thingId;
    memcpy(thing, static_cast<const tThing*>(templ), sizeof *thing);
    thing->index = index;
    thing->thingId = id;
    thing->signature = signature;
    renderRelink(thing);
    if (thing->moveType == MOVE_PATH && thing->moveInfo.path.frames) {
        tPathInfo& p = thing->moveInfo.path;
        // The frames are copied because each thing frees its own, and a shared array would be
        // freed through several records. The larger count is allocated: with sizeFrames 8 and
        // numFrames 3, three frames are copied and five stay zero. Without memory the thing simply
        // has no frames.
        uint32_t n = p.sizeFrames > p.numFrames ? p.sizeFrames : p.numFrames;
        auto* frames = static_cast<tPathFrame*>(hs()->memAlloc(n * sizeof(tPathFrame)));
        if (frames) {
            memset(frames, 0, n * sizeof(tPathFrame));
            memcpy(frames, p.frames, p.numFrames * sizeof(tPathFrame));
        } else {
            p.sizeFrames = p.numFrames = 0;
        }
        p.frames = frames;
    }
    // The copy brought in the template's own base. It is replaced by the template itself, so
    // `templ` names what the thing was made from.
    thing->templ = const_cast<tTemplate*>(templ);
}

void veskThing_SetupType(tThing* thing) {
    startType(thing);
    findFloorOnceLoaded(thing);
}

// The position is held in `pos` alone, so the matrix's own translation is kept at zero. The sector
// is not touched; callers enter it themselves.
void veskThing_SetPosOrient(tThing* thing, const tVector3* pos, const tMatrix34* orient) {
    thing->pos = *pos;
    thing->orient = *orient;
    thing->orient.pos = tVector3{};
}

// Sets the id counter past the highest number this player already uses, as after records were
// filled in directly. With localSlot 0, ids 0x00010005 and 0x00020009 give 6: the second belongs
// to another player. Level things have a high half of 0 and do not match either.
void veskThing_RestoreCreationCounter() {
    const tWorld* w = veskWorld_pCurWorld;
    if (!w || !w->things) return;
    const uint32_t mine = (uint32_t)(players().localSlot + 1);
    uint32_t next = 1;
    for (int32_t i = 0; i <= w->lastThing && (uint32_t)i < w->sizeThings; ++i) {
        const tThing& t = w->things[i];
        if (t.type == THING_FREE || (uint32_t)t.thingId >> 16 != mine) continue;
        const uint32_t n = ((uint32_t)t.thingId & 0xFFFF) + 1;
        if (n > next) next = n;
    }
    // Past 0xFFFF it wraps to 0, which the next record turns into 1.
    g_creation = (uint16_t)next;
}

// Gives a reset record with a new id and signature, or null when the world is full. It still reads
// as free, so the caller must set its type. In a full world, debris, explosions and particles are
// refused at once; other kinds first get a slot by reclaiming.
tThing* veskThing_NewRecord(int typeHint) {
    tWorld* w = veskWorld_pCurWorld;
    if (!w || !w->things) return nullptr;
    int index = popIndex(w);
    if (index < 0 && typeHint != THING_DEBRIS && typeHint != THING_EXPLOSION &&
        typeHint != THING_PARTICLE) {
        reclaim(w);
        index = popIndex(w);
    }
    if (index < 0) return nullptr;
    tThing* t = &w->things[index];
    t->index = (uint32_t)index;
    veskThing_Reset(t);
    // Once the 16-bit counter has wrapped, the low numbers may still belong
    // to live things (loaded ones or long-lived ones): skip every id in use.
    const uint32_t owner = (uint32_t)(players().localSlot + 1) << 16;
    // The reset left 0 here, which is a level id. It stays -1 if the search below finds every
    // number taken.
    t->thingId = -1;
    for (int tries = 0; tries < 0x10000; ++tries) {
        if (g_creation == 0) g_creation = 1;
        // With localSlot 0 and the counter at 7 the id is 0x00010007. 0x10000 tries cover the
        // whole 16-bit range, and the new record does not find itself because it is still free.
        const int32_t id = (int32_t)(owner | g_creation);
        ++g_creation;
        if (!veskThing_GetById(id)) {
            t->thingId = id;
            break;
        }
    }
    t->signature = nextSignature();
    return t;
}

// Null when there is no template or no slot. The order matters: the template's values come first,
// then place, sector and parent, so that starting the type and the script message meet a finished
// thing. A further thing made through createThing is not returned.
tThing* veskThing_Create(tTemplate* templ, const tVector3* pos, const tMatrix34* orient,
                         tSector* sector, tThing* parent) {
    if (!templ) return nullptr;
    tThing* t = veskThing_NewRecord(templ->type);
    if (!t) return nullptr;
    veskThing_ApplyTemplate(t, templ);
    veskThing_SetPosOrient(t, pos, orient);
    // The template's own turn is added to the orientation asked for, so an "orient" in a template
    // works relative to the place where the thing is made.
    gfxMatrix_PostMultiply(&t->orient, &templ->orient);
    if (sector) veskThing_EnterSector(t, sector, 1, 0);
    // The signature is stored beside the pointer because the parent's slot can be released and
    // used again. The link then stops matching, and veskThing_GetRootParent ends there.
    if (parent) {
        t->parent = parent;
        t->parentSignature = parent->signature;
    }
    startType(t);
    findFloorOnceLoaded(t);
    // A template's velocity is given along the thing's own axes. It is turned into world axes
    // once, after the final orientation is known; the flag marks a velocity that is in world axes
    // already.
    if (t->moveType == MOVE_PHYSICS && !(t->moveInfo.physics.flags & PHYSICS_WORLD_VELOCITY))
        gfxMatrix_TransformVectorInPlace(&t->moveInfo.physics.velocity, &t->orient);
    if (t->classCog)
        veskServices_Tell(script().sendMessage, t->classCog, (int)COGMSG_CREATED, (int)COGREF_THING,
                          (int)t->index, 0, 0, 0);
    // A template may name itself, or a loop of others: the chain ends.
    if (t->createThing && g_createDepth < VESKTHING_MAX_CREATE_DEPTH) {
        // Counts only the nested call, so it is back at its old value whether or not that call
        // made a thing. The second thing gets the same place and parent, and does not become a
        // child of `t`.
        ++g_createDepth;
        tThing* made = veskThing_Create(t->createThing, pos, orient, sector, parent);
        --g_createDepth;
        if (made && (t->flags & THINGF_REMOTE)) made->flags |= THINGF_REMOTE;
    }
    return t;
}

// Zero for cameras, particles, polylines and render objects that show nothing.
tVector3 veskThing_GetInsertOffset(const tThing* thing) {
    const tRenderThing& r = thing->render;
    if (r.type == RENDERTHING_MODEL && r.shown.model) return r.shown.model->insertOffset;
    if (r.type == RENDERTHING_SPRITE && r.shown.sprite) return r.shown.sprite->offset;
    return {};
}

tThing* veskThing_CreateAtThing(tTemplate* templ, tThing* other) {
    if (!other || !templ) return nullptr;
    // The thing stands at the other's place moved by the difference of
    // their insert offsets, turned by the other's orientation.
    const tVector3 mine = veskThing_GetInsertOffset(templ),
                   theirs = veskThing_GetInsertOffset(other);
    tVector3 offset;
    // With the other's offset (0, 0, 1), the template's (0, 0, 0.25), no turn and the other at (2,
    // 3, 0), the new thing stands at (2, 3, 0.75). The two insert points then fall on the same
    // spot.
    gfxVector_Sub3(&offset, &theirs, &mine);
    tVector3 pos;
    gfxMatrix_TransformVector(&pos, &offset, &other->orient);
    gfxVector_Add3InPlace(&pos, &other->pos);
    // The shift may cross into a neighbouring sector, so the sector is traced from the other's
    // place to the new one and not taken over from it.
    tSector* sector = veskCollision_TraceSector(other->sector, &other->pos, &pos, 0.0f);
    tThing* t = veskThing_Create(templ, &pos, &other->orient, sector, other);
    // A path thing made on a path thing takes over its frames.
    if (t && t->moveType == MOVE_PATH && !t->moveInfo.path.frames && other->moveType == MOVE_PATH &&
        other->moveInfo.path.frames)
        veskTrackThing_CopyFrames(t, other, &offset);
    return t;
}

// 0 means no model was given, the model is already shown, or setting it failed. In the first two
// cases nothing is changed.
int veskThing_SetModel(tThing* thing, tModel* model) {
    tRenderThing& r = thing->render;
    if (!model || (r.type == RENDERTHING_MODEL && r.shown.model == model)) return 0;
    // The render object is made again for the model; its puppet stays.
    tPuppet* puppet = r.puppet;
    // The puppet is taken off the render object first, so that freeing the object cannot take the
    // puppet along; it is put back once the model is set.
    r.puppet = nullptr;
    renderEmpty(thing);
    const int made = gfxThing_SetModel(&r, model);
    r.puppet = puppet;
    thing->renderChanged = 1;
    return made;
}

// ---- Removal ----

void veskThing_Destroy(tThing* thing) {
    // Only marks the thing. The record stays usable until veskThing_TickAll or the reclaim pass
    // comes to it, so code still holding the pointer in this frame can finish. The mark is set
    // before the script is told, so the script sees it.
    thing->flags |= THINGF_REMOVE;
    if (scriptsHear(thing))
        veskServices_Tell(script().sendMessageToThing, thing, (tThing*)nullptr,
                          (int)COGMSG_REMOVED);
}

// Takes a thing apart but does not put its slot on the free stack: veskThing_Free does that, and
// the callers that go through a whole array rebuild the stack or drop it. A null or already free
// record is passed over, so a second call does nothing.
void veskThing_ReleaseParts(tThing* thing) {
    if (!thing || thing->type == THING_FREE) return;
    // The host notes only things from the level, whose ids are below 0x10000. This has to come
    // before the id is cleared at the end.
    const tPlayerValues& p = players();
    if (p.multiplayer && p.isHost && thing->thingId >= 0 && thing->thingId < 0x10000)
        veskServices_Tell(veskServices_cur.game.multiAddRemovedThing, (int)thing->thingId);
    // What rides on it must not keep a released carrier.
    veskThing_DetachChildren(thing);
    if (thing->attachFlags) veskThing_Detach(thing);
    if (thing->sector) veskThing_LeaveSector(thing);
    // A script that heard "exited" may have put it in another sector: a
    // released record stays in no list.
    veskThing_UnlinkFromSector(thing);
    freePathFrames(thing);
    if (thing->controller == CONTROL_AI) veskServices_Tell(veskServices_cur.ai.freeBlock, thing);
    thing->aiBlock = nullptr;
    if (thing->type == THING_PARTICLE) veskParticle_Free(thing);
    veskPuppet_Free(thing);
    renderFree(thing);
    veskSoundMixer_StopThingSoundsNow(thing);
    // The type is cleared after the steps above that still ask for it. The signature of 0 then
    // breaks parent links that point to this record.
    thing->type = THING_FREE;
    thing->signature = 0;
    thing->thingId = -1;
}

// Frees a thing at once and returns its slot. If it lies in a world the stack does not serve, the
// stack is rebuilt for that world. A record in no thing array only has its parts released.
void veskThing_Free(tThing* thing) {
    if (!thing || thing->type == THING_FREE) return;
    int index = (int)thing->index;
    veskThing_ReleaseParts(thing);
    if (tWorld* w = worldOf(thing)) releaseIndexIn(w, index);
}

void veskThing_FreeShortLived(tWorld* world) {
    // Looks no further than the first kReclaimRecords records, like the pass made during creation.
    if (world && world->things) reclaim(world);
}

// Keeps the array for further use. The stack is rebuilt once at the end, which puts the lowest
// slots on top again.
void veskThing_FreeAll(tWorld* world) {
    if (!world || !world->things) return;
    for (uint32_t i = 0; i < world->sizeThings; ++i) veskThing_ReleaseParts(&world->things[i]);
    rebuildStack(world);
}

void veskThing_FreeArray(tWorld* world) {
    if (!world) return;
    if (world->things) {
        for (uint32_t i = 0; i < world->sizeThings; ++i) veskThing_ReleaseParts(&world->things[i]);
        hs()->memFree(world->things);
    }
    // Freed separately from `things`, as the two are separate allocations. All fields are then
    // cleared, so calling this again for the same world frees nothing twice.
    if (world->lineArchLights) hs()->memFree(world->lineArchLights);
    world->lineArchLights = nullptr;
    world->things = nullptr;
    world->sizeThings = 0;
    world->lastThing = -1;
    if (g_stackWorld == world) forgetStack();
    // Queued things of this world are gone with it.
    g_numQueued = 0;
}

// Wipes the records without releasing their parts. Whatever they still own must be freed before,
// with veskThing_FreeAll for instance. Signatures survive the reset.
void veskThing_ResetArray() {
    tWorld* w = veskWorld_pCurWorld;
    if (!w || !w->things) return;
    for (uint32_t i = 0; i < w->sizeThings; ++i) {
        tThing* t = &w->things[i];
        t->index = i;
        veskThing_Reset(t);
        t->thingId = -1;
    }
    rebuildStack(w);
}

int veskThing_NewArray(uint32_t capacity) {
    tWorld* w = veskWorld_pCurWorld;
    // A capacity that is too large is refused before anything is freed, so the old array stays. If
    // memory runs out later, the old things are already gone.
    if (!w || capacity > (uint32_t)VESKTHING_MAX_THINGS) return 0;
    veskThing_FreeArray(w);
    return newArray(w, capacity);
}

void veskThing_RebuildFreeList() {
    // Needed after types have been written into records directly, since the stack and lastThing
    // learn of such changes only by a rebuild.
    if (veskWorld_pCurWorld) rebuildStack(veskWorld_pCurWorld);
}

void veskThing_ReleaseIndex(int index) {
    if (tWorld* w = veskWorld_pCurWorld) releaseIndexIn(w, index);
}

// ---- Lookups ----

tThing* veskThing_GetByIndex(int index) {
    tWorld* w = veskWorld_pCurWorld;
    if (!w || !w->things || index < 0 || (uint32_t)index >= w->sizeThings) return nullptr;
    tThing* t = &w->things[index];
    return t->type != THING_FREE ? t : nullptr;
}

// Gives the arch light named on the level line for this slot, whatever the slot holds now. -1
// stands for none and for ids that are not level ids.
int32_t veskThing_LineArchLight(int thingId) {
    const tWorld* w = veskWorld_pCurWorld;
    if (!w || !w->lineArchLights || thingId < 0 || thingId >= 0x10000 ||
        (uint32_t)thingId >= w->sizeThings)
        return -1;
    return w->lineArchLights[thingId];
}

tThing* veskThing_GetById(int thingId) {
    tWorld* w = veskWorld_pCurWorld;
    // Free records carry the id -1, so negative ids are refused outright.
    if (thingId < 0 || !w || !w->things) return nullptr;
    // A level thing's id is its index.
    if (thingId < 0x10000 && (uint32_t)thingId < w->sizeThings &&
        w->things[thingId].type != THING_FREE)
        return &w->things[thingId];
    // Ids of created things say nothing about the slot, so they cost a walk up to the highest used
    // index.
    for (int i = 0; i <= w->lastThing && (uint32_t)i < w->sizeThings; ++i) {
        tThing* t = &w->things[i];
        if (t->type != THING_FREE && t->thingId == thingId) return t;
    }
    return nullptr;
}

// Climbs while each parent is still the thing the link was made to. A parent slot that was
// released or reused has another signature, so the climb stops below it. `thing` itself must not
// be null.
tThing* veskThing_GetRootParent(tThing* thing) {
    // Signatures cannot make a loop, but a record written by hand could.
    for (int n = 0; n <= VESKTHING_MAX_THINGS && thing->parent &&
                    thing->parent->signature == thing->parentSignature;
         ++n)
        thing = thing->parent;
    return thing;
}

// True for the very slot in the current world's array that the index names, even if that slot is
// free. A template gives 0, because its address is not in that array. The index is read from the
// record, so the pointer must lead to readable memory.
int veskThing_IsValid(const tThing* thing) {
    const tWorld* w = veskWorld_pCurWorld;
    if (!thing || !w || !w->things || thing->index >= w->sizeThings) return 0;
    return &w->things[thing->index] == thing;
}

int veskThing_IsLasting(const tThing* thing) {
    return thing->type != THING_FREE && !shortLived(thing);
}

// ---- Damage, lifetime and the update ----

float veskThing_Damage(tThing* thing, tThing* source, float amount, uint32_t damageClass) {
    // Written as a negated comparison so that a NaN amount is turned away along with zero and
    // negative ones.
    if (!(amount > 0.0f) || (thing->flags & (THINGF_FROZEN | THINGF_DEAD | THINGF_REMOVE)))
        return 0.0f;
    if (scriptsHear(thing))
        amount = veskServices_Ask(script().sendMessageToThingEx, amount, thing, source,
                                  (int)COGMSG_DAMAGED, amount, (float)damageClass, 0.0f, 0.0f);
    // The script's answer replaced the amount. If it brought it to zero or below, that value is
    // returned and nothing is hurt.
    if (!(amount > 0.0f)) return amount;
    // For actors and players the result is the amount less what veskActor_Damage returns: 10 with
    // a return of 4 gives 6. Other kinds give back the full amount.
    if (thing->type == THING_ACTOR || thing->type == THING_PLAYER)
        return amount - veskActor_Damage(thing, source, amount, damageClass);
    if (thing->type == THING_WEAPON) veskWeapon_ShortenLife(thing, source, amount);
    return amount;
}

// Called when the lifetime runs out. It does not clear the lifetime, so a player, for whom nothing
// happens here, comes back on each later tick.
void veskThing_Expire(tThing* thing) {
    switch (thing->type) {
    case THING_WEAPON:
        veskWeapon_Explode(thing);
        break;
    case THING_ACTOR:
        veskActor_MakeCorpse(thing);
        break;
    case THING_ITEM:
        veskItem_Respawn(thing);
        break;
    case THING_CORPSE:
        veskActor_CorpseExpire(thing);
        break;
    // Particles thin out in their own module; a player lives on.
    case THING_PLAYER:
        break;
    case THING_PARTICLE:
        veskParticle_Expire(thing);
        break;
    default:
        veskThing_Destroy(thing);
        break;
    }
}

void veskThing_MoveByVelocity(tThing* thing, float frameSecs) {
    // A held thing does not move by itself.
    if (thing->attachFlags & ATTACH_HELD) return;
    const bool physics = thing->moveType == MOVE_PHYSICS;
    // The displacement already covers this frame, so only the floor's motion below is multiplied
    // by the frame time.
    tVector3 v = physics ? thing->moveInfo.physics.frameDisplacement : tVector3{};
    // A sliding floor carries what stands on it.
    if ((thing->attachFlags & ATTACH_SURFACE) && thing->attachedTo.surface &&
        (thing->attachedTo.surface->flags & SURFACE_ANIMATED)) {
        tVector3 motion;
        veskAnimate_GetSurfaceMotion(thing->attachedTo.surface, &motion);
        gfxVector_Scale3InPlace(&motion, frameSecs);
        gfxVector_Add3InPlace(&v, &motion);
    }
    if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f) {
        // Splits the motion into a direction and a distance, which is the form
        // veskCollision_MoveThing takes.
        float len = gfxVector_Normalize3InPlace(&v);
        float moved =
            veskCollision_MoveThing(thing, &v, len, physics ? 0u : (uint32_t)SEARCH_ADJOINS_ONLY);
        // Only physics things have this field; for another move type the write would land in that
        // type's data.
        if (physics) thing->moveInfo.physics.movedDistance = moved;
        return;
    }
    // Standing still on a thing that moves on a path: the floor is found
    // again as it moves away.
    if (physics && (thing->attachFlags & (ATTACH_FACE | ATTACH_THING)) && thing->attachedTo.thing &&
        thing->attachedTo.thing->moveType == MOVE_PATH)
        veskPhysics_FindFloor(thing, 1);
}

// Runs one frame for each used record in slot order: removal, lifetime, scripts, control, type,
// hook, movement, puppet. A thing created on the way is reached in the same pass if its slot lies
// further on, otherwise in the next frame.
void veskThing_TickAll(float frameSecs, uint32_t frameMs) {
    tWorld* w = veskWorld_pCurWorld;
    if (!w || !w->things) return;
    // The highest index moves while things come and go.
    for (int i = 0; i <= w->lastThing && (uint32_t)i < w->sizeThings; ++i) {
        tThing* t = &w->things[i];
        if (t->type == THING_FREE) continue;
        // Things marked by veskThing_Destroy are really freed here. One marked during its own tick
        // therefore stays in its slot until the next pass.
        if (t->flags & THINGF_REMOVE) {
            veskThing_Free(t);
            continue;
        }
        if (t->lifetime) {
            // Milliseconds. A timer of 30 with frames of 16 drops to 14 and expires in the next
            // frame. Comparing first keeps the unsigned value from wrapping, and from reaching 0,
            // which would mean no timer.
            if (t->lifetime > frameMs)
                t->lifetime -= frameMs;
            else
                veskThing_Expire(t);
        }
        // Comes after the lifetime, so a frozen thing still expires but does nothing else.
        if (t->flags & THINGF_FROZEN) continue;
        if (t->flags & (THINGF_PULSE | THINGF_TIMER)) veskServices_Tell(script().thingTick, t);
        // A script may have released it: nothing more for a free record.
        if (t->type == THING_FREE) continue;
        if (t->controller == CONTROL_AI)
            veskServices_Tell(veskServices_cur.ai.moveThingTick, t, frameSecs);
        else if (t->controller == CONTROL_EXPLOSION && t->type == THING_EXPLOSION)
            veskExplosion_Tick(t);
        if (t->controller == CONTROL_PARTICLE) veskParticle_Tick(t, frameSecs);
        if (t->type == THING_PLAYER && t->player)
            veskServices_Tell(veskServices_cur.players.tickEffects, t->player, frameSecs);
        if (t->type == THING_ACTOR || t->type == THING_PLAYER) veskActor_Tick(t, frameMs);
        // A ray ends in its step and moves no more.
        bool ended = false;
        if (t->type == THING_WEAPON) {
            veskWeapon_ProjectileTick(t, frameSecs);
            ended = (t->flags & THINGF_REMOVE) != 0;
        }
        if (t->type == THING_FREE) continue;
        // Things with no gameFlags skip the hook. The type is tested again afterwards because the
        // hook may release the thing.
        if (g_tickHook && t->gameFlags) g_tickHook(t);
        if (t->type == THING_FREE || ended) continue;
        if (t->moveType == MOVE_PHYSICS)
            veskPhysics_ThingStep(t, frameSecs);
        else if (t->moveType == MOVE_PATH)
            veskTrackThing_Tick(t, frameSecs);
        if (t->type == THING_FREE) continue;
        // Follows the physics step because it uses the displacement in the physics block; the
        // puppet plays after the thing has moved.
        veskThing_MoveByVelocity(t, frameSecs);
        if (t->puppet) veskPuppet_Tick(t, frameSecs);
    }
}

// ---- The change queue ----

void veskThing_QueueSync(tThing* thing, uint32_t changes) {
    // Outside a network game nothing is queued. A thing already waiting gets the new bits added to
    // its entry, so it is sent once. When the queue is full, a thing not yet in it is not added.
    if (!players().netMode) return;
    for (int i = 0; i < g_numQueued; ++i)
        if (g_queue[i].thing == thing) {
            g_queue[i].changes |= changes;
            return;
        }
    if (g_numQueued < VESKTHING_MAX_QUEUED) g_queue[g_numQueued++] = {thing, changes};
}

void veskThing_SendSync() {
    const tGameServices& g = veskServices_cur.game;
    for (int i = 0; i < g_numQueued; ++i) {
        tThing* t = g_queue[i].thing;
        uint32_t changes = g_queue[i].changes;
        // A full record is sent instead of the single parts, so the other bits are skipped.
        // Without it, state goes out before position when both are asked for.
        if (changes & THINGSYNC_FULL) {
            veskServices_Tell(g.syncSendThingFull, t, -1, 0xFFu);
            continue;
        }
        if (changes & THINGSYNC_STATE) veskServices_Tell(g.syncSendThingState, t, -1, 0xFFu);
        if (changes & THINGSYNC_POS) veskServices_Tell(g.syncSendThingPos, t, -1, 0);
    }
    g_numQueued = 0;
}

uint32_t veskThing_Checksum(const tThing* thing, uint32_t seed) {
    // Room for 16 words, exactly the largest case: 4 common words, 6 for physics and 6 for an
    // actor. A weapon with physics needs 15. Adding a field to the physics or actor part needs a
    // larger array.
    uint8_t bytes[4 * 16];
    uint8_t* out = bytes;
    putWord(out, thing->flags);
    putWord(out, (uint32_t)thing->type);
    putWord(out, (uint32_t)thing->moveType);
    putWord(out, (uint32_t)thing->controller);
    if (thing->moveType == MOVE_PHYSICS) {
        const tPhysicsInfo& p = thing->moveInfo.physics;
        putWord(out, p.flags);
        putFloat(out, p.airDrag);
        putFloat(out, p.surfaceDrag);
        putFloat(out, p.staticDrag);
        putFloat(out, p.mass);
        putFloat(out, p.height);
    }
    // Only THING_ACTOR adds these words, so a player's health and the like do not enter. The order
    // of the words is part of the result: moving one changes the checksum.
    if (thing->type == THING_ACTOR) {
        const tActorInfo& a = thing->typeInfo.actor;
        putWord(out, a.typeFlags);
        putFloat(out, a.health);
        putFloat(out, a.maxHealth);
        putFloat(out, a.jumpSpeed);
        putFloat(out, a.maxThrust);
        putFloat(out, a.maxRotThrust);
    } else if (thing->type == THING_WEAPON) {
        const tWeaponInfo& wi = thing->typeInfo.weapon;
        putWord(out, wi.typeFlags);
        putFloat(out, wi.damage);
        putFloat(out, wi.checkValue);
        putFloat(out, wi.minDamage);
        putFloat(out, wi.range);
    }
    return stdUtil_Checksum(bytes, (int)(out - bytes), seed);
}

// ---- Parameters ----

int veskThing_TypeBlock(int type) {
    switch (type) {
    case THING_ACTOR:
    case THING_PLAYER:
    case THING_CORPSE:
        return THING_ACTOR;
    case THING_WEAPON:
    case THING_ITEM:
    case THING_EXPLOSION:
    case THING_PARTICLE:
        return type;
    default:
        return THING_FREE;
    }
}

// Case does not matter. An unknown name gives THING_FREE, the same as "free".
int veskThing_TypeByName(const char* name) {
    for (int i = 0; i < THING_NUM_TYPES; ++i)
        if (strcasecmp(kTypeNames[i], name) == 0) return i;
    return THING_FREE;
}

// Offers the word to one reader after another: the type's, then the movement's, then the AI's. The
// first that accepts it ends the search, so a type's reading goes before that of physics. 0 means
// an unknown word or one that nobody took.
int veskThing_ParseParam(tConffileArg* arg, tThing* thing) {
    if (!g_words || !arg || !arg->key) return 0;
    int id = (int)(intptr_t)stdHashTable_Find(g_words, arg->key);
    if (!id) return 0;
    // The general answer is final: a general word with a bad value is not offered to the other
    // readers.
    if (isGeneralWord(id)) return veskThing_ParseParamGeneral(arg, thing, id);
    switch (thing->type) {
    case THING_ACTOR:
    case THING_PLAYER:
        if (veskActor_ParseParams(arg, thing, id)) return 1;
        break;
    case THING_WEAPON:
        if (veskWeapon_ParseParams(arg, thing, id)) return 1;
        break;
    case THING_ITEM:
        if (veskItem_ParseParams(arg, thing, id)) return 1;
        break;
    case THING_EXPLOSION:
        if (veskExplosion_ParseParams(arg, thing, id)) return 1;
        break;
    case THING_PARTICLE:
        if (veskParticle_ParseParams(arg, thing, id)) return 1;
        break;
    default:
        break;
    }
    if (thing->moveType == MOVE_PHYSICS && veskPhysics_ParseParams(arg, thing, id)) return 1;
    if (thing->moveType == MOVE_PATH && veskTrackThing_ParseParams(arg, thing, id)) return 1;
    if (thing->controller == CONTROL_AI)
        return veskServices_Ask(veskServices_cur.ai.parseThingParam, 0, arg, thing, id);
    return 0;
}

// 1 means the word was taken, 0 that it was refused, and a refusal leaves the thing as it was.
// Words on a line work in turn, so several of them depend on what came before.
int veskThing_ParseParamGeneral(tConffileArg* arg, tThing* t, int wordId) {
    const char* value = arg->value;
    float f = 0.0f;
    switch (wordId) {
    case THINGWORD_TYPE: {
        const int type = veskThing_TypeByName(value);
        // The type's block is read afresh: what another type's words wrote
        // there means nothing to it.
        if (veskThing_TypeBlock(type) != veskThing_TypeBlock(t->type))
            memset(&t->typeInfo, 0, sizeof t->typeInfo);
        t->type = type;
        if (t->type == THING_ACTOR) t->controller = CONTROL_AI;
        if (t->type == THING_EXPLOSION) t->controller = CONTROL_EXPLOSION;
        if (t->type == THING_PARTICLE) t->controller = CONTROL_PARTICLE;
        return 1;
    }
    case THINGWORD_COLLIDE: {
        int c = 0;
        // Both the form and the range 0 to 3 are checked before the value is stored.
        if (sscanf(value, "%d", &c) != 1 || c < 0 || c > 3) return 0;
        t->collideType = c;
        return 1;
    }
    case THINGWORD_TREESIZE:
        if (!readSize(value, &f)) return 0;
        t->treeSize = f;
        return 1;
    case THINGWORD_MOVE: {
        int type;
        if (strcmp(value, "physics") == 0)
            type = MOVE_PHYSICS;
        else if (strcmp(value, "path") == 0)
            type = MOVE_PATH;
        else if (strcmp(value, "none") == 0)
            type = MOVE_NONE;
        else
            return 0;
        // Another kind of move starts from an empty block: the words of the
        // last kind (a velocity, say) are not the new kind's frames.
        if (type != t->moveType) {
            // Must come before moveType changes, because freePathFrames frees only while the thing
            // still counts as a path thing. Naming the kind it already has keeps the block and its
            // frames.
            freePathFrames(t);
            memset(&t->moveInfo, 0, sizeof t->moveInfo);
            t->moveType = type;
        }
        return 1;
    }
    case THINGWORD_SIZE:
        if (!readSize(value, &f)) return 0;
        // Sets both sizes, so "movesize" has to follow "size" to have an effect: 0.2 and then a
        // movesize of 0.1 gives 0.2 and 0.1, the other way round gives 0.2 for both.
        t->moveSize = t->size = f;
        return 1;
    case THINGWORD_THINGFLAGS: {
        unsigned flags = 0;
        if (sscanf(value, "%x", &flags) != 1) return 0;
        // Hexadecimal, and it replaces the whole flag word. Bits from the template or from an
        // earlier "light" or "cog" on the line remain only if the value contains them.
        t->flags = flags;
        return 1;
    }
    case THINGWORD_TIMER:
        if (!readSize(value, &f)) return 0;
        // Seconds become whole milliseconds: 2.5 gives 2500. Anything under a millisecond becomes
        // 0, which means no timer.
        t->lifetime = (uint32_t)stdMath_TruncToInt(f * 1000.0f);
        return 1;
    case THINGWORD_LIGHT:
        if (!readSize(value, &f)) return 0;
        t->light = t->curLight = f;
        t->flags |= THINGF_LIGHT;
        return 1;
    case THINGWORD_AICLASS:
        return parseAIClass(value, t);
    case THINGWORD_COG:
        return parseCog(value, t);
    case THINGWORD_MOVESIZE:
        if (!readSize(value, &f)) return 0;
        // Actors and players keep their moveSize, yet the word still counts as read.
        if (t->type != THING_ACTOR && t->type != THING_PLAYER) t->moveSize = f;
        return 1;
    case THINGWORD_CREATETHING:
        t->createThing = veskTemplate_Find(value);
        return 1;
    case THINGWORD_ORIENT: {
        tVector3 angles;
        // All three angles are needed, as in (10/20/30). They are read into a local first, so a
        // bad value does not disturb the orientation.
        if (veskWorld_Scan(value, "(%f/%f/%f)", &angles.x, &angles.y, &angles.z) != 3) return 0;
        gfxMatrix_BuildAngles(&t->orient, &angles);
        t->orient.pos = tVector3{};
        return 1;
    }
    case THINGWORD_MODEL3D:
        return parseModel(value, t);
    case THINGWORD_SPRITE:
        return parseSprite(value, t);
    case THINGWORD_PARTICLE:
        return parseParticle(value, t);
    case THINGWORD_SOUNDCLASS:
        t->soundClass = veskSoundClass_Load(value);
        return 1;
    case THINGWORD_PUPPET:
        t->puppetClass = veskPuppet_LoadClass(value);
        // A class that cannot be had leaves the thing without one, and the word still counts as
        // read.
        if (!t->puppetClass) return 1;
        if (!t->render.puppet) gfxPuppet_New(&t->render);
        // A thing in play (not a template) that is already set up gets its
        // state now.
        if (t->type != THING_FREE && veskThing_IsValid(t)) veskPuppet_Reset(t);
        return 1;
    // "attach" has no reader.
    default:
        return 0;
    }
}

// ---- The section ----

int veskThing_ParseThings(tWorld* world, int pass) {
    // Signatures start again with the section. With `pass` set the old array is freed first;
    // without it, a world that already has things is refused.
    g_signature = 1;
    if (pass) veskThing_FreeArray(world);
    // Met twice, the first things would be lost.
    if (world->things) return 0;
    int n = 0;
    if (!veskWorld_ReadCapacity(" world things %lld", VESKTHING_MAX_THINGS, &n)) return 0;
    if (!newArray(world, (uint32_t)n)) return 0;
    while (stdConffile_ReadArgs() && !isEnd()) parseThingLine(world);
    // The lines filled slots directly without taking them from the stack, which newArray had built
    // with every slot free. Without this rebuild, creation would hand out slots already in use,
    // and lastThing would still be -1, so the update would visit nothing.
    rebuildStack(world);
    return 1;
}
