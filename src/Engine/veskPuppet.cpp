/*
 * Animates things with keyframes: it loads keyframe and class lists, picks the movement that fits
 * a thing's velocity, and acts on the markers its tracks reach. A class has rows of submode
 * entries; the armed and move modes select the row, and veskPuppet_PlayKey turns an entry into a
 * track. veskPuppet_Tick drives each frame, from the choice of movement to carrying a path thing
 * by its root node. The puppet state remembers which tracks hold the movement and the fidget, and
 * the marker handler clears them when they end. veskPuppet_Startup has to come before loading, and
 * veskPuppet_Reset before a thing plays.
 */
#include "Engine/veskPuppet.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Engine/veskActor.h"
#include "Engine/veskCollision.h"
#include "Engine/veskMain.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskPlayerAction.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskSoundClass.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "Engine/veskWorldList.h"
#include "General/stdConffile.h"
#include "General/stdHashTable.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdRand.h"
#include "Render/gfxKeyframe.h"
#include "Render/gfxModel.h"

namespace {

constexpr int kClassBuckets = 64;
constexpr int kKeyBuckets = 256;
constexpr int kSubmodeBuckets = 90;
// Leaves room for the terminating zero in a name field.
constexpr int kMaxName = VESKPUPPET_NAME_SIZE - 1;
// The fewest bytes a list line takes ("0: a\n"): a count longer than the
// rest of the file could name is refused before it is allocated.
constexpr int kLineBytes = 5;

constexpr float kFadeSecs = 0.1f;
// Keyframe frames a unit moved, for entries driven by distance.
constexpr float kFramesPerUnit = 280.0f;
// A thing must have been without activity for longer than this, 30 seconds, before it may fidget.
constexpr uint32_t kIdleMs = 30000;
constexpr float kStillSpeed = 0.02f;
// Going down slower than this shows "drop", at this speed or faster "fall".
constexpr float kFallSpeed = -3.0f;
// Brings degrees a second to the scale of kTurnRate: 0.01 / 0.0002 means that a turn shows above
// 50 degrees a second.
constexpr float kTurnScale = 0.0002f;
constexpr float kTurnRate = 0.01f;
// A marker on a track blended below this weight makes no sound, so a movement that is nearly faded
// out is not heard over the new one.
constexpr float kMarkerWeight = 0.5f;

// AI block flags.
constexpr uint32_t kAITurning = 0x8;
constexpr uint32_t kAIJumped = 0x1;

// By submode number, from 1.
constexpr const char* kSubmodeNames[PUPPET_NUM_SUBMODES - 1] = {
    "stand",    "walk",      "run",           "walkback",   "strafeleft", "straferight",
    "death",    "fire",      "fire3",         "fire4",      "death2",     "hit",
    "hit2",     "rising",    "toss",          "place",      "drop",       "fire2",
    "fall",     "land",      "crouchforward", "crouchback", "activate",   "magic",
    "choke",    "leap",      "jump",          "reserved",   "block",      "block2",
    "turnleft", "turnright", "fidget",        "fidget2",    "magic2",     "magic3",
    "victory",  "windup",    "holster",       "drawfists",  "drawgun",    "drawsaber",
    "charge",   "buttpunch",
};

// The name tables are shared by the worlds, so freeing one world's list must leave names that lead
// to another's entries.
tHashTable* g_classes;
tHashTable* g_keys;
tHashTable* g_submodes;

tHostServices* hs() {
    return veskMain_pHS;
}

const tConffileArg& arg(int i) {
    return stdConffile_cur.args.args[i];
}

int numArgs() {
    return stdConffile_cur.args.numArgs;
}

bool isEnd() {
    return numArgs() > 0 && strcmp(arg(0).key, "end") == 0;
}

// The actors', weapons', items' and explosions' blocks all begin with their
// type flags.
uint32_t& typeFlags(tThing* t) {
    return t->typeInfo.actor.typeFlags;
}

bool inWater(const tThing* t) {
    return t->sector && (t->sector->flags & SECTOR_UNDERWATER);
}

tPuppet* puppetOf(const tThing* t) {
    return t->render.puppet;
}

// The pose's node matrices at the thing's orientation about the origin,
// and the root node's place in them.
bool rootPose(tThing* t, tVector3* root) {
    tRenderThing& r = t->render;
    // Without a model, or with a frozen pose, there is no root motion and the caller leaves the
    // thing where it is.
    if (!gfxModel_OfThing(&r) || r.freeze) return false;
    tMatrix34 placement = t->orient;
    // With the position at zero, node 0 ends up at the root's offset alone, turned with the thing,
    // which can then be added to any starting place.
    placement.pos = tVector3{};
    gfxPuppet_BuildNodeMatrices(&r, &placement);
    *root = r.nodeMatrices[0].pos;
    return true;
}

// Moves the pose so that its root stands where the thing is.
void shiftPose(tThing* t, const tVector3& root) {
    tVector3 by;
    // The shift is position minus root: a thing at x = 5 with its root at x = 1 moves every node
    // by 4, and the root lands on 5.
    gfxVector_Sub3(&by, &t->pos, &root);
    tRenderThing& r = t->render;
    const tModel* model = gfxModel_OfThing(&r);
    for (uint32_t i = 0; model && i < model->numNodes; ++i)
        gfxVector_Add3InPlace(&r.nodeMatrices[i].pos, &by);
}

// ---- Lists ----

// "3do\key\<name>" into a keyframe entry of the world's list.
bool readKey(const tWorld* w, const char* name, tKeyframe* k) {
    char path[64];
    snprintf(path, sizeof path, "3do\\key\\%s", name);
    if (!gfxKeyframe_Parse(path, k)) return false;
    // The count has not been raised yet, so it is this entry's place. The third keyframe of the
    // static world gets 2 with the static bit set; veskPuppet_GetKeyframe takes the two apart
    // again.
    k->index = (int32_t)w->numKeyframes | (w->flags & WORLD_STATIC ? VESK_STATIC_INDEX : 0);
    return true;
}

void emptyKey(tKeyframe* k) {
    gfxKeyframe_FreeEntry(k);
    memset(k, 0, sizeof *k);
}

// "misc\pup\<name>" into a class entry of the world's list.
bool readClass(const char* name, tPuppetClass* c) {
    // Cleared first, because reading fills only the joints, and the entries the file names.
    memset(c, 0, sizeof *c);
    snprintf(c->name, sizeof c->name, "%s", name);
    char path[64];
    snprintf(path, sizeof path, "misc\\pup\\%s", c->name);
    return veskPuppet_ReadClass(c, path) != 0;
}

// A class owns no memory of its own, its entries only point at keyframes, so clearing it is
// enough.
void emptyClass(tPuppetClass* c) {
    memset(c, 0, sizeof *c);
}

// Into the next entry of the world's list; counted and hashed when it reads.
tKeyframe* loadKeyInto(tWorld* w, const char* name) {
    return veskWorldList_LoadNext(
        g_keys, w->keyframes, &w->numKeyframes, [&](tKeyframe* k) { return readKey(w, name, k); },
        emptyKey);
}

tPuppetClass* loadClassInto(tWorld* w, const char* name) {
    return veskWorldList_LoadNext(
        g_classes, w->puppetClasses, &w->numPuppetClasses,
        [&](tPuppetClass* c) { return readClass(name, c); }, emptyClass);
}

// Names from data become paths.
bool plainName(const char* name, const char* what) {
    if (stdPath_IsPlainName(name, kMaxName)) return true;
    STD_ERROR("%s name '%.40s' is not a plain file name.\n", what, name);
    return false;
}

// Reads the section's first line as `pattern` with the count; 0 when it
// does not scan, or the count is negative, beyond `limit` or more than the
// file can hold.
int readListCount(const char* pattern, int64_t limit, int* count) {
    if (!veskWorld_ReadCount(pattern, kLineBytes, count)) return 0;
    return *count <= limit;
}

// ---- Class files ----

// A row number from a class file: 0..5.
bool readRow(const char* text, int* row) {
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    // When end has not moved, no digit was read. The row is written only for a number in range.
    if (end == text || v < 0 || v >= PUPPET_NUM_ROWS) return false;
    *row = (int)v;
    return true;
}

// Reads argument i as "%d"; a value that does not read keeps `out`.
void argInt(int i, int32_t* out) {
    int v = 0;
    if (i < numArgs() && veskWorld_ArgInt(i, &v)) *out = v;
}

void readEntryLine(tPuppetClass* c, int row) {
    const int submode = veskPuppet_SubmodeByName(arg(0).key);
    // An unknown name comes back as 0 and its line is skipped, so submode 0 gets no entry from a
    // file.
    if (submode < 1) return;
    tPuppetEntry e{};
    if (numArgs() > 2) veskWorld_ArgHex(2, &e.flags);
    argInt(3, &e.lowPriority);
    // One priority serves as both unless a fifth argument gives the high one: a low of 3 alone
    // becomes 3 and 3.
    e.highPriority = e.lowPriority;
    argInt(4, &e.highPriority);
    // Last: loading reads the keyframe's own file through the line reader.
    const char* keyName = arg(1).key;
    // "none" leaves a null keyframe, for which veskPuppet_PlayKey starts nothing and returns -1.
    if (strcmp(keyName, "none") != 0) e.keyframe = veskPuppet_LoadKeyframe(keyName);
    // Stored whole, so a line replaces the flags and priorities copied by "basedon" as well as the
    // keyframe.
    c->modes[row][submode] = e;
}

// Reads on from the caller's place up to "end", so joint lines are not taken for entries. A line
// without a valid slot is passed over, and a node that does not scan keeps the -1 set before.
void readJoints(tPuppetClass* c) {
    while (stdConffile_ReadArgs()) {
        if (isEnd()) return;
        char* end = nullptr;
        long slot = strtol(arg(0).key, &end, 10);
        if (end == arg(0).key || slot < 0 || slot >= PUPPET_NUM_JOINTS) continue;
        int node = 0;
        // The value of "2=4" is its node.
        if (sscanf(arg(0).value, "%d", &node) == 1) c->joints[slot] = node;
    }
}

// ---- Movement ----

// The thing's submode entry of its current row.
const tPuppetEntry* entryOf(const tThing* t, int submode) {
    // The pointer leads into the class itself, so two entries are the same only when both row and
    // submode agree; veskPuppet_ChooseMovement relies on this to notice a change. The thing must
    // have a class and a state.
    return &t->puppetClass->modes[t->puppet->row][submode];
}

// Must follow every change of either mode, because entries are looked up by row alone. Move mode 0
// gives the armed mode itself, move mode 1 lies PUPPET_NUM_ARMED rows further.
void setRow(tPuppetState* s) {
    s->row = s->armedMode + PUPPET_NUM_ARMED * s->moveMode;
}

void removeFidget(tThing* t) {
    tPuppetState* s = t->puppet;
    if (s->fidgetTrack >= 0) gfxPuppet_RemoveTrack(puppetOf(t), s->fidgetTrack);
    s->fidgetTrack = -1;
}

// The footstep sound mode's ground: 0 hard, 1 metal, 2 water, 3 puddle, 4
// earth, 5 entering and leaving water.
int groundOf(const tThing* t) {
    // A carrying thing decides before any surface, and metal before earth.
    if (t->attachFlags & (ATTACH_THING | ATTACH_FACE)) {
        const tThing* carrier = t->attachedTo.thing;
        if (!carrier) return 0;
        if (carrier->flags & THINGF_LANDS_METAL) return 1;
        if (carrier->flags & THINGF_LANDS_EARTH) return 4;
        return 0;
    }
    if ((t->attachFlags & ATTACH_SURFACE) && t->attachedTo.surface) {
        // Tested from the lowest bit up, so a surface with both 0x20000 and 0x80000 counts as
        // water.
        const uint32_t f = t->attachedTo.surface->flags;
        if (f & 0x10000) return 1;
        if (f & 0x20000) return 2;
        if (f & 0x40000) return 3;
        if (f & 0x80000) return 4;
        if (f & 0x100000) return 5;
    }
    return 0;
}

float trackWeight(const tThing* t, int track) {
    const tPuppet* p = puppetOf(t);
    // A track number out of range weighs 0, so its marker is not heard.
    if (!p || track < 0 || track >= PUPPET_MAX_TRACKS) return 0.0f;
    return p->tracks[track].weight;
}

void footstep(tThing* t, int step) {
    if (!t->soundClass || !t->attachFlags || (t->flags & THINGF_DEAD) || t->type == THING_CORPSE)
        return;
    // The sound modes lie in fours for each ground, in the order left walk, right walk, left run,
    // right run. A right run (3) on metal (1) is 4 * 1 + 3 = 7 past the first.
    veskSoundClass_PlayModeRandom(t, SOUNDMODE_LWALKHARD + 4 * groundOf(t) + step);
}

// Swimming sounds at the surface or under it.
void swimSound(tThing* t, int surfaceMode, int underMode) {
    if (!t->soundClass) return;
    // The physics block is looked at only for a thing moved by physics; others get the underwater
    // sound.
    const bool atSurface =
        t->moveType == MOVE_PHYSICS && (t->moveInfo.physics.flags & PHYSICS_AT_WATER_SURFACE);
    veskSoundClass_PlayModeRandom(t, atSurface ? surfaceMode : underMode);
}

tAIBlock* aiBlockOf(const tThing* t) {
    return t->controller == CONTROL_AI ? t->aiBlock : nullptr;
}

// The AI's attack entries with the attack its block keeps: a fire takes
// (value, number), a leap and a charge (number, value).
void aiAttack(tThing* t, int event) {
    tAIBlock* block = aiBlockOf(t);
    if (!block) return;
    const tAIServices& ai = veskServices_cur.ai;
    float value = 0.0f;
    int number = 0;
    uint32_t flags = 0;
    // The values stay 0 unless the service fills them in.
    veskServices_Tell(ai.getPendingAttack, (const tAIBlock*)block, &value, &number, &flags);
    if (event == PUPPETEVENT_FIRE_PRIMARY)
        veskServices_Ask(ai.moveFirePrimary, 0, block, 0.0f, 0.0f, 0.0f, value, number, flags);
    else if (event == PUPPETEVENT_FIRE_SECONDARY)
        veskServices_Ask(ai.moveFireSecondary, 0, block, 0.0f, 0.0f, 0.0f, number, value, flags);
    else
        veskServices_Ask(ai.moveLobProjectile, 0, block, 0.0f, 0.0f, 0.0f, number, value, flags);
}

} // namespace

// ---- Start-up ----

int veskPuppet_Startup() {
    // Tables that exist are kept, so calling this again loses no names.
    if (!g_classes) g_classes = stdHashTable_New(kClassBuckets);
    if (!g_keys) g_keys = stdHashTable_New(kKeyBuckets);
    if (!g_submodes) {
        g_submodes = stdHashTable_New(kSubmodeBuckets);
        // The number itself is stored in place of a pointer. It starts at 1 because 0 would look
        // the same as a name that is not found.
        for (int i = 0; g_submodes && i < PUPPET_NUM_SUBMODES - 1; ++i)
            stdHashTable_Add(g_submodes, kSubmodeNames[i],
                             reinterpret_cast<void*>((intptr_t)(i + 1)));
    }
    if (!g_classes || !g_keys) {
        STD_ERROR("Could not allocate memory of puppets.\n");
        return 0;
    }
    return 1;
}

// The pointers become null, which the lookups test, and a later start-up builds the tables anew.
void veskPuppet_Shutdown() {
    tHashTable** tables[] = {&g_classes, &g_keys, &g_submodes};
    for (tHashTable** h : tables) {
        if (*h) stdHashTable_Free(*h);
        *h = nullptr;
    }
}

int veskPuppet_SubmodeByName(const char* name) {
    if (!g_submodes || !name) return 0;
    return (int)reinterpret_cast<intptr_t>(stdHashTable_Find(g_submodes, name));
}

// ---- Sections ----

int veskPuppet_ParseKeyframes(tWorld* w, int) {
    int n = 0;
    // Met twice, the first list would be lost under the classes that use it.
    if (w->keyframes || !readListCount(" world keyframes %lld", VESKPUPPET_MAX_KEYFRAMES - 1, &n))
        return 0;
    // An empty list succeeds without an array, and veskPuppet_LoadKeyframe then gives null for
    // this world.
    if (n == 0) return 1;
    if (!g_keys || !veskPuppet_NewKeyArray(w, n)) {
        STD_ERROR("Memory error while reading keyframes, line %d.\n", stdConffile_cur.lineNum);
        return 0;
    }
    int lines = 0;
    while (stdConffile_ReadArgs()) {
        if (isEnd()) break;
        const char* name = numArgs() > 1 ? arg(1).key : nullptr;
        bool ok = name && plainName(name, "Keyframe");
        // A name already in the shared table is accepted without using up an entry. A new one
        // needs a free entry and a good read; otherwise the whole section fails.
        if (ok && !stdHashTable_Find(g_keys, name))
            ok = w->numKeyframes < w->sizeKeyframes && loadKeyInto(w, name);
        if (!ok) {
            STD_ERROR("Parse error while reading keyframes, line %d.\n", stdConffile_cur.lineNum);
            return 0;
        }
        ++lines;
        float progress = 80.0f + 15.0f / (float)n * (float)lines;
        veskWorld_ReportProgress(progress < 95.0f ? progress : 95.0f);
    }
    return 1;
}

int veskPuppet_ParseAnimclass(tWorld* w, int) {
    int n = 0;
    if (w->puppetClasses || !readListCount(" world puppets %lld", INT32_MAX, &n)) return 0;
    if (n == 0) return 1;
    if (!g_classes || !veskPuppet_NewClassArray(w, n)) return 0;
    while (stdConffile_ReadArgs()) {
        if (isEnd()) break;
        if (numArgs() < 2) continue;
        const char* name = arg(1).key;
        // Unlike the keyframe list, this one is lenient: a known name, a line beyond the count or
        // a class that does not read is skipped and the section still succeeds.
        if (stdHashTable_Find(g_classes, name) || w->numPuppetClasses >= w->sizePuppetClasses)
            continue;
        if (plainName(name, "Puppet class")) loadClassInto(w, name);
    }
    return 1;
}

// Works on the world being loaded; without one, or before its array exists, the result is null.
tKeyframe* veskPuppet_LoadKeyframe(const char* name) {
    tWorld* w = veskWorld_pLoadWorld;
    if (!name || !g_keys || !w || !w->keyframes) return nullptr;
    return veskWorldList_FindOrLoad(
        g_keys, name, w->keyframes, &w->numKeyframes, w->sizeKeyframes, nullptr,
        [](const char* n) { return plainName(n, "Keyframe"); },
        [&](tKeyframe* k) { return readKey(w, name, k); }, emptyKey);
}

// Reading a class loads its keyframes in turn, so the world's keyframe array has to exist first,
// or names not loaded yet leave entries with a null keyframe.
tPuppetClass* veskPuppet_LoadClass(const char* name) {
    tWorld* w = veskWorld_pLoadWorld;
    if (!name || !g_classes || !w || !w->puppetClasses) return nullptr;
    return veskWorldList_FindOrLoad(
        g_classes, name, w->puppetClasses, &w->numPuppetClasses, w->sizePuppetClasses, nullptr,
        [](const char* n) { return plainName(n, "Puppet class"); },
        [&](tPuppetClass* c) { return readClass(name, c); }, emptyClass);
}

tKeyframe* veskPuppet_GetKeyframe(int index) {
    if (index < 0) return nullptr;
    const tWorld* w = index & VESK_STATIC_INDEX ? veskWorld_pStaticWorld : veskWorld_pCurWorld;
    const uint32_t i = (uint32_t)(index & ~VESK_STATIC_INDEX);
    // Bounded by the entries loaded, not by the size of the array, so an unused entry is not
    // handed out.
    if (!w || !w->keyframes || i >= w->numKeyframes) return nullptr;
    return &w->keyframes[i];
}

// Fails only when the file does not open; bad lines are reported or skipped and the rest of the
// class is kept.
int veskPuppet_ReadClass(tPuppetClass* c, const char* path) {
    if (!c || !path || !stdConffile_Open(path)) return 0;
    // -1 marks a joint without a node, since 0 can be given as a node number.
    for (int32_t& j : c->joints) j = -1;
    int row = 0;
    // After a mode line with a row outside 0..5 its entry lines are skipped
    // up to the next good mode line: the class has six rows.
    bool skipping = false;
    while (stdConffile_ReadArgs()) {
        if (strcmp(arg(0).key, "mode") == 0) {
            int base = 0;
            const bool hasBase = numArgs() > 1 && strcmp(arg(1).key, "basedon") == 0;
            if (!readRow(arg(0).value, &row) || (hasBase && !readRow(arg(1).value, &base))) {
                STD_ERROR("Puppet class '%s' line %d: no mode row '%.20s'.\n", c->name,
                          stdConffile_cur.lineNum, stdConffile_cur.line);
                skipping = true;
                continue;
            }
            skipping = false;
            // Copies the base row as it stands now, so it must come earlier in the file; the lines
            // that follow then replace single entries. A row based on itself is left alone, as
            // memcpy may not copy onto its own source.
            if (hasBase && base != row) memcpy(c->modes[row], c->modes[base], sizeof c->modes[row]);
        } else if (strcmp(arg(0).key, "joints") == 0) {
            readJoints(c);
        } else if (numArgs() >= 2 && !skipping) {
            // Lines before the first mode line go into row 0.
            readEntryLine(c, row);
        }
    }
    stdConffile_Close();
    return 1;
}

void veskPuppet_FreeKeys(tWorld* w) {
    if (!w || !w->keyframes) return;
    for (uint32_t i = 0; i < w->numKeyframes; ++i) {
        tKeyframe* k = &w->keyframes[i];
        // Removed only when the name leads to this very entry; a keyframe of the same name in
        // another world stays findable.
        if (g_keys && stdHashTable_Find(g_keys, k->name) == k) stdHashTable_Remove(g_keys, k->name);
        gfxKeyframe_FreeEntry(k);
    }
    // Class entries and tracks hold pointers into this array, so none of them may be used after it
    // is freed.
    hs()->memFree(w->keyframes);
    w->keyframes = nullptr;
    w->numKeyframes = w->sizeKeyframes = 0;
}

void veskPuppet_FreeClasses(tWorld* w) {
    if (!w || !w->puppetClasses) return;
    for (uint32_t i = 0; i < w->numPuppetClasses; ++i) {
        tPuppetClass* c = &w->puppetClasses[i];
        if (g_classes && stdHashTable_Find(g_classes, c->name) == c)
            stdHashTable_Remove(g_classes, c->name);
    }
    hs()->memFree(w->puppetClasses);
    w->puppetClasses = nullptr;
    w->numPuppetClasses = w->sizePuppetClasses = 0;
}

// The array gets its full size at once and an existing one is refused: the name table and the
// class entries point into it, so it must not move.
int veskPuppet_NewKeyArray(tWorld* w, int n) {
    if (!w || n <= 0 || w->keyframes) return 0;
    void* p = hs()->memAlloc((size_t)n * sizeof(tKeyframe));
    if (!p) return 0;
    memset(p, 0, (size_t)n * sizeof(tKeyframe));
    w->keyframes = static_cast<tKeyframe*>(p);
    w->sizeKeyframes = (uint32_t)n;
    w->numKeyframes = 0;
    return 1;
}

int veskPuppet_NewClassArray(tWorld* w, int n) {
    if (!w || n <= 0 || w->puppetClasses) return 0;
    void* p = hs()->memAlloc((size_t)n * sizeof(tPuppetClass));
    if (!p) return 0;
    memset(p, 0, (size_t)n * sizeof(tPuppetClass));
    w->puppetClasses = static_cast<tPuppetClass*>(p);
    w->sizePuppetClasses = (uint32_t)n;
    w->numPuppetClasses = 0;
    return 1;
}

// ---- Puppet state ----

void veskPuppet_Reset(tThing* t) {
    if (!t || !t->puppetClass) return;
    if (!t->puppet) {
        t->puppet = static_cast<tPuppetState*>(hs()->memAlloc(sizeof(tPuppetState)));
        if (!t->puppet) {
            // Without memory for the state the thing loses its class, and the other methods, which
            // test for it, then leave the thing alone.
            t->puppetClass = nullptr;
            return;
        }
    }
    tPuppetState* s = t->puppet;
    *s = tPuppetState{};
    // A swimmer starts in the swimming rows at once. The row is worked out after this, since it
    // depends on the move mode.
    s->moveMode = ((typeFlags(t) & ACTOR_SWIMS) || inWater(t)) ? 1 : 0;
    setRow(s);
    // 0 is a valid track number, so "no track" has to be set to -1 after the state is zeroed.
    s->mainTrack = s->deathTrack = s->fidgetTrack = -1;
}

void veskPuppet_Free(tThing* t) {
    if (!t || !t->puppet) return;
    hs()->memFree(t->puppet);
    t->puppet = nullptr;
}

void veskPuppet_StopAll(tThing* t) {
    if (!t || !t->puppet) return;
    if (tPuppet* p = puppetOf(t))
        for (int i = 0; i < PUPPET_MAX_TRACKS; ++i) gfxPuppet_RemoveTrack(p, i);
    tPuppetState* s = t->puppet;
    // With no current movement, the next choice starts its keyframe afresh even when it is the
    // same as before.
    s->movement = nullptr;
    s->mainTrack = s->deathTrack = s->fidgetTrack = -1;
}

// Rebuilds the state around tracks that are already on the puppet. The main track's keyframe is
// looked up in the current row and the first submode that uses it becomes the movement; without a
// match the next choice replaces the track.
void veskPuppet_TakeTracks(tThing* t, int mainTrack) {
    if (!t || !t->puppetClass || !t->puppet) return;
    tPuppetState* s = t->puppet;
    s->mainTrack = mainTrack;
    s->movement = nullptr;
    s->fidgetTrack = -1;
    s->lastActivity = veskTime_gameMs;
    const tPuppet* p = puppetOf(t);
    auto keyOf = [p](int track) -> const tKeyframe* {
        return p && track >= 0 && track < PUPPET_MAX_TRACKS && p->tracks[track].flags
                   ? p->tracks[track].keyframe
                   : nullptr;
    };
    if (const tKeyframe* k = keyOf(mainTrack))
        for (int m = 1; m < PUPPET_NUM_SUBMODES && !s->movement; ++m)
            if (m != SUBMODE_FIDGET && m != SUBMODE_FIDGET2 && entryOf(t, m)->keyframe == k) {
                s->movement = entryOf(t, m);
                s->movementSubmode = m;
            }
    const tKeyframe* fidget = entryOf(t, SUBMODE_FIDGET)->keyframe;
    const tKeyframe* fidget2 = entryOf(t, SUBMODE_FIDGET2)->keyframe;
    // The main track is left out, so that it cannot be taken for the fidget and removed with it.
    for (int i = 0; i < PUPPET_MAX_TRACKS && s->fidgetTrack < 0; ++i) {
        const tKeyframe* k = i == mainTrack ? nullptr : keyOf(i);
        if (k && (k == fidget || k == fidget2)) s->fidgetTrack = i;
    }
}

void veskPuppet_SetMoveMode(tThing* t, int moveMode) {
    if (!t || !t->puppetClass || !t->puppet || moveMode < 0 || moveMode >= PUPPET_NUM_MOVE) return;
    if (t->puppet->moveMode == moveMode) return;
    // Playing tracks go on. veskPuppet_ChooseMovement sets the mode again from the water, so for a
    // thing that runs through it this holds only until then.
    t->puppet->moveMode = moveMode;
    setRow(t->puppet);
}

void veskPuppet_SetArmedMode(tThing* t, int armedMode) {
    if (!t || !t->puppetClass || !t->puppet || armedMode < 0 || armedMode >= PUPPET_NUM_ARMED)
        return;
    // The new row has other entries, so the next choice sees a change, but the track is swapped
    // only if the keyframe differs too.
    t->puppet->armedMode = armedMode;
    setRow(t->puppet);
}

// ---- Playing ----

int veskPuppet_PlayKey(tPuppet* p, tKeyframe* k, int low, int high, uint32_t flags,
                       tPuppetCallback callback) {
    if (!p || !k) return -1;
    int track = -1;
    // A restarting entry reuses the track that already plays its keyframe instead of taking
    // another.
    if (flags & PUPPETENTRY_RESTART)
        for (int i = 0; i < PUPPET_MAX_TRACKS && track < 0; ++i)
            if (p->tracks[i].flags && p->tracks[i].keyframe == k) track = i;
    if (track >= 0)
        gfxPuppet_RestartTrack(p, track);
    else
        track = gfxPuppet_AddTrack(p, k, low, high);
    if (track < 0) return -1;
    gfxPuppet_SetTrackCallback(p, track, callback ? callback : veskPuppet_MarkerHandler);
    // One end rule applies at most: stop goes before fade, and fade before hold.
    if (flags & PUPPETENTRY_ENDSTOP)
        gfxPuppet_SetTrackFlags(p, track, PUPPET_TRACK_ENDSTOP);
    else if (flags & PUPPETENTRY_ENDFADE)
        gfxPuppet_SetTrackFlags(p, track, PUPPET_TRACK_ENDFADE);
    else if (flags & PUPPETENTRY_ENDHOLD)
        gfxPuppet_SetTrackFlags(p, track, PUPPET_TRACK_ENDHOLD);
    // At speed 0 time does not advance the track; veskPuppet_UpdateMovement moves it by the
    // distance covered.
    if (flags & PUPPETENTRY_BY_DISTANCE) gfxPuppet_SetTrackSpeed(p, track, 0.0f);
    if (flags & PUPPETENTRY_FULL_WEIGHT)
        gfxPuppet_PlayTrack(p, track);
    else
        gfxPuppet_FadeInTrack(p, track, kFadeSecs);
    const uint32_t slot = (uint32_t)(veskServices_Players()->localSlot + 1);
    // Both halves are plus 1, so track 0 in slot 0 gives 0x00010001.
    p->tracks[track].ownerWord = (uint32_t)(track + 1) | (slot << 16);
    return track;
}

int veskPuppet_StopKey(tPuppet* p, int track, float fadeSecs) {
    // Peers send track numbers.
    if (!p || track < 0 || track >= PUPPET_MAX_TRACKS || !p->tracks[track].keyframe) return 0;
    // A fade time of 0 or less takes the track away at once.
    if (fadeSecs > 0.0f)
        gfxPuppet_FadeOutTrack(p, track, fadeSecs);
    else
        gfxPuppet_RemoveTrack(p, track);
    return 1;
}

int veskPuppet_PlaySubmode(tThing* t, int submode, tPuppetCallback callback) {
    if (!t || !t->puppetClass || !t->puppet || submode < 0 || submode >= PUPPET_NUM_SUBMODES)
        return -1;
    const tPuppetEntry* e = entryOf(t, submode);
    // Anything but a fidget counts as activity: it restarts the idle clock and removes a running
    // fidget, even when the entry has no keyframe and nothing new plays.
    if (submode != SUBMODE_FIDGET && submode != SUBMODE_FIDGET2) {
        t->puppet->lastActivity = veskTime_gameMs;
        removeFidget(t);
    }
    return veskPuppet_PlayKey(puppetOf(t), e->keyframe, e->lowPriority, e->highPriority, e->flags,
                              callback);
}

void veskPuppet_PlayMovement(tThing* t, const tPuppetEntry* e) {
    if (!t || !e || !t->puppetClass || !t->puppet || !puppetOf(t)) return;
    tPuppetState* s = t->puppet;
    // Compared by keyframe, not by entry: two submodes that share one carry on in the same track
    // without a jump, and only the remembered entry changes.
    if (!s->movement || s->movement->keyframe != e->keyframe) {
        s->lastActivity = veskTime_gameMs;
        removeFidget(t);
        if (s->mainTrack >= 0) gfxPuppet_FadeOutTrack(puppetOf(t), s->mainTrack, kFadeSecs);
        // Cleared before playing, so an entry without a keyframe leaves no main track behind.
        s->mainTrack = -1;
        if (e->keyframe)
            s->mainTrack = veskPuppet_PlayKey(puppetOf(t), e->keyframe, e->lowPriority,
                                              e->highPriority, e->flags, nullptr);
    }
    s->movement = e;
}

// ---- Movement choice ----

float veskPuppet_ChooseMovement(tThing* t) {
    // Returns the signed speed the choice was made by, which veskPuppet_UpdateMovement turns into
    // a distance. Without physics the velocity counts as zero.
    if (!t || !t->puppetClass || !t->puppet) return 0.0f;
    tPuppetState* s = t->puppet;
    const tPhysicsInfo* phys = t->moveType == MOVE_PHYSICS ? &t->moveInfo.physics : nullptr;
    const tVector3 v = phys ? phys->velocity : tVector3{};
    const bool water = (typeFlags(t) & ACTOR_SWIMS) || inWater(t);

    enum { kNone, kAir, kForward, kSide } axis = kNone;
    float speed = 0.0f, forward = 0.0f;
    if (t->sector && (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f)) {
        tVector3 local;
        // In the thing's own frame y points ahead and x to the right, whichever way it faces in
        // the world.
        gfxMatrix_InvTransformVector(&local, &v, &t->orient);
        const uint32_t physFlags = phys ? phys->flags : 0;
        // A thing attached to nothing is in the air, unless it swims or its velocity turns with
        // it. It is judged by its vertical speed in world axes, the others by the larger of their
        // own two axes.
        if (!t->attachFlags && !(physFlags & PHYSICS_TURN_VELOCITY) && !water) {
            axis = kAir;
            speed = v.z;
            forward = local.y;
        } else if (fabsf(local.y) > fabsf(local.x)) {
            axis = kForward;
            speed = local.y;
        } else {
            axis = kSide;
            speed = local.x;
        }
    }

    int submode = -1;
    float runSpeed = 0.5f;
    if (water) {
        if (s->moveMode != 1) {
            s->moveMode = 1;
            setRow(s);
        }
    } else {
        if (s->moveMode != 0) {
            s->moveMode = 0;
            setRow(s);
        }
        // At 0.7 units a second ahead an actor therefore runs while a player still walks.
        if (t->type == THING_PLAYER) runSpeed = 1.0f;
        // Chosen before speed is looked at, so a crouching thing that stands still stays in
        // "crouchforward"; an entry driven by distance then simply does not advance.
        if (phys && t->attachFlags && (phys->flags & (PHYSICS_CROUCHING | PHYSICS_WALK_STEP)))
            submode = axis == kForward && speed < 0.0f ? SUBMODE_CROUCHBACK : SUBMODE_CROUCHFORWARD;
    }

    if (submode < 0) {
        if (fabsf(speed) > kStillSpeed) {
            switch (axis) {
            case kSide:
                submode = speed > 0.0f ? SUBMODE_STRAFERIGHT : SUBMODE_STRAFELEFT;
                break;
            case kForward:
                submode = speed < 0.0f       ? SUBMODE_WALKBACK
                          : speed < runSpeed ? SUBMODE_WALK
                                             : SUBMODE_RUN;
                break;
            case kAir:
                // Rising with some speed ahead is a leap, rising straight up or backwards is not.
                if (speed > 0.0f)
                    submode = forward > kStillSpeed ? SUBMODE_LEAP : SUBMODE_RISING;
                else
                    submode = speed > kFallSpeed ? SUBMODE_DROP : SUBMODE_FALL;
                break;
            default:
                submode = SUBMODE_STAND;
                break;
            }
        } else if (const tAIBlock* block = aiBlockOf(t)) {
            const uint32_t aiFlags = veskServices_Ask(veskServices_cur.ai.getBlockFlags, 0u, block);
            submode = (aiFlags & kAITurning) ? SUBMODE_TURNLEFT : SUBMODE_STAND;
            // A nominal speed, since a turn covers no ground: an entry driven by distance advances
            // by 0.2 * 280 = 56 frames a second.
            speed = 0.2f;
        } else {
            speed = phys ? phys->angularVelocity.y * kTurnScale : 0.0f;
            // Turning is judged every fourth frame, staggered by thing index: index 5 has its turn
            // in frames 3, 7 and 11. In between, the current movement stays, so a stop can show up
            // to three frames late.
            if ((t->index + veskMain_frameCount) % 4 != 0) return speed;
            submode = speed < -kTurnRate  ? SUBMODE_TURNLEFT
                      : speed > kTurnRate ? SUBMODE_TURNRIGHT
                                          : SUBMODE_STAND;
        }
    }

    // Stored before the early return below, because veskPuppet_Fidget tests it even when the entry
    // stays the same.
    s->movementSubmode = submode;
    const tPuppetEntry* e = entryOf(t, submode);
    if (e == s->movement) return speed;
    uint32_t& flags = typeFlags(t);
    if (submode == SUBMODE_FALL) {
        // The flag remembers that the falling sound was started, so it starts once a fall and is
        // stopped by the next other movement. A dead thing does not start it.
        if (!(t->flags & THINGF_DEAD) && !(flags & ACTOR_FALLING)) {
            veskSoundClass_PlayMode(t, SOUNDMODE_FALLING);
            flags |= ACTOR_FALLING;
        }
    } else if (flags & ACTOR_FALLING) {
        veskSoundClass_StopMode(t, SOUNDMODE_FALLING);
        flags &= ~ACTOR_FALLING;
    }
    veskPuppet_PlayMovement(t, e);
    return speed;
}

void veskPuppet_UpdateMovement(tThing* t, float frameSecs) {
    if (!t || !t->puppetClass || !t->puppet || !puppetOf(t)) return;
    // Speed times frame time is the distance moved: 1 unit a second over 0.05 s is 0.05 units, or
    // 14 keyframe frames. The sign is dropped, so walking back also plays its key forwards.
    const float s = veskPuppet_ChooseMovement(t) * frameSecs;
    tPuppetState* st = t->puppet;
    if (st->movement && (st->movement->flags & PUPPETENTRY_BY_DISTANCE) && st->mainTrack >= 0)
        gfxPuppet_AdvanceTrack(puppetOf(t), st->mainTrack, fabsf(s) * kFramesPerUnit);
}

void veskPuppet_Fidget(tThing* t) {
    if (!t || !t->puppetClass || !t->puppet || !puppetOf(t)) return;
    tPuppetState* s = t->puppet;
    // The difference is taken in 64 bits with sign, so activity stamped later than the game time
    // counts as recent instead of wrapping to a huge idle span.
    if (s->fidgetTrack >= 0 || s->movementSubmode != SUBMODE_STAND ||
        (int64_t)veskTime_gameMs - (int64_t)s->lastActivity <= (int64_t)kIdleMs)
        return;
    const float u = (float)stdRand_Next() / (float)STDRAND_MAX;
    // The draw is made each frame once the thing is idle: 30 percent "fidget", 30 percent
    // "fidget2", otherwise it tries again next frame.
    if (u >= 0.6f) return;
    const int submode = u < 0.3f ? SUBMODE_FIDGET : SUBMODE_FIDGET2;
    const tPuppetEntry* e = entryOf(t, submode);
    s->fidgetTrack = veskPuppet_PlayKey(puppetOf(t), e->keyframe, e->lowPriority, e->highPriority,
                                        e->flags, nullptr);
    // After "fidget" the next waits a full idle span; after "fidget2" the
    // draw starts again once its track ends.
    if (submode == SUBMODE_FIDGET) s->lastActivity = veskTime_gameMs;
}

void veskPuppet_StopFidget(tThing* t) {
    if (!t || !t->puppet) return;
    // The idle clock restarts even when there is no puppet to take a track from.
    t->puppet->lastActivity = veskTime_gameMs;
    if (puppetOf(t)) removeFidget(t);
}

void veskPuppet_Tick(tThing* t, float frameSecs) {
    if (!t || !t->puppetClass || !t->puppet || !puppetOf(t)) return;
    if (veskMain_state.debugModeFlags & ENGINE_DEBUG_NO_PUPPETS) return;
    // The movement is chosen before the tracks advance, so a new track already moves in this
    // frame.
    if (t->moveType == MOVE_PHYSICS) {
        veskPuppet_UpdateMovement(t, frameSecs);
        veskPuppet_Fidget(t);
    }
    if (!gfxPuppet_Tick(puppetOf(t), frameSecs) || t->moveType != MOVE_PATH) return;
    // The root node's walk carries a path thing, with collision, from where
    // its key began.
    tVector3 root;
    if (!rootPose(t, &root)) return;
    // The target is the key's starting place plus the root's offset. From a base at x = 10 with
    // the root at 0.5, a thing now at 10.3 has 0.2 left to go.
    tVector3 to = t->moveInfo.path.basePos;
    gfxVector_Add3InPlace(&to, &root);
    gfxVector_Sub3InPlace(&to, &t->pos);
    const float distance = gfxVector_Normalize3InPlace(&to);
    // A collision may stop the thing short. As the target is worked out from the starting place
    // each time, the next frame tries to make up what is missing.
    if (distance > 0.0f) veskCollision_MoveThing(t, &to, distance, 0);
    // The pose was built about the origin, so its nodes are moved to where the thing really ended
    // up.
    shiftPose(t, root);
}

// Poses a path thing at its present place without advancing tracks or moving it. Returns 1 when
// the node matrices were built, and 0 when no track plays or there is no pose.
int veskPuppet_PoseRootMotion(tThing* t) {
    if (!t || t->moveType != MOVE_PATH || !t->puppetClass || !puppetOf(t)) return 0;
    bool playing = false;
    for (const tPuppetTrack& track : puppetOf(t)->tracks) playing = playing || track.flags;
    tVector3 root;
    if (!playing || !rootPose(t, &root)) return 0;
    shiftPose(t, root);
    return 1;
}

// ---- Markers ----

void veskPuppet_MarkerHandler(void* owner, int track, int event) {
    auto* t = static_cast<tThing*>(owner);
    if (!t) return;
    const float weight = trackWeight(t, track);
    // The weight holds back sounds only; attacks, game flags and jumps take effect however faint
    // the track is.
    const bool heard = weight >= kMarkerWeight;
    switch (event) {
    case PUPPETEVENT_END:
        // A track that ends is no longer the main, death or fidget track:
        // the next change would fade out whatever holds it then.
        if (tPuppetState* s = t->puppet) {
            if (s->fidgetTrack == track) s->fidgetTrack = -1;
            if (s->mainTrack == track) s->mainTrack = -1;
            if (s->deathTrack == track) s->deathTrack = -1;
        }
        break;
    case PUPPETEVENT_LWALK:
    case PUPPETEVENT_RWALK:
    case PUPPETEVENT_LRUN:
    case PUPPETEVENT_RRUN:
        if (heard)
            footstep(t, event == PUPPETEVENT_LWALK   ? 0
                        : event == PUPPETEVENT_RWALK ? 1
                        : event == PUPPETEVENT_LRUN  ? 2
                                                     : 3);
        break;
    case PUPPETEVENT_FIRE_PRIMARY:
    case PUPPETEVENT_FIRE_SECONDARY:
    case PUPPETEVENT_LOB:
        // Does nothing for a thing that the AI does not control.
        aiAttack(t, event);
        break;
    case PUPPETEVENT_SET_GAMEFLAG2:
        t->gameFlags |= 0x2;
        break;
    case PUPPETEVENT_CLEAR_GAMEFLAG2:
        t->gameFlags &= ~0x2u;
        break;
    case PUPPETEVENT_LSWIM:
        if (heard) swimSound(t, SOUNDMODE_LSWIMSURFACE, SOUNDMODE_LSWIMUNDER);
        break;
    case PUPPETEVENT_TREAD:
        if (heard) swimSound(t, SOUNDMODE_TREADSURFACE, SOUNDMODE_TREADUNDER);
        break;
    case PUPPETEVENT_RSWIM:
        if (heard) swimSound(t, SOUNDMODE_RSWIMSURFACE, SOUNDMODE_RSWIMUNDER);
        break;
    case PUPPETEVENT_CORPSEHIT:
        if (heard && t->attachFlags) veskSoundClass_PlayModeRandom(t, SOUNDMODE_CORPSEHIT);
        break;
    case PUPPETEVENT_JUMP:
    case PUPPETEVENT_JUMP_HIGH:
        // A thing in the air ignores the marker, so its AI block is not marked as having jumped
        // either.
        if (!t->attachFlags) break;
        // The high jump has twice the speed of a full one.
        veskPlayerAction_Jump(t, event == PUPPETEVENT_JUMP ? 1.0f : 2.0f);
        if (tAIBlock* block = aiBlockOf(t)) {
            const uint32_t f =
                veskServices_Ask(veskServices_cur.ai.getBlockFlags, 0u, (const tAIBlock*)block);
            // The flags read just before are written back with one bit added, so the block's other
            // flags are kept.
            veskServices_Tell(veskServices_cur.ai.setBlockFlags, block, f | kAIJumped);
        }
        break;
    case PUPPETEVENT_SET_GAMEFLAG40:
        t->gameFlags |= 0x40;
        break;
    default:
        break;
    }
}
