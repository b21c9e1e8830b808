/*
 * Lets things make sounds by mode, such as "jump" or "landhard", through a sound class read from a
 * text file. veskSoundClass_Startup builds the hashes of class and mode names and has to come
 * before any class is parsed or loaded. A class keeps one linked list of variants for each mode,
 * in file order, and the head of a list also carries the count of its variants. The play functions
 * find the list, choose a variant and hand it to veskSoundClass_PlayEntry, which asks the mixer
 * for a channel.
 */
#include "Engine/veskSoundClass.h"

#include <cstdio>
#include <cstring>

#include "Engine/veskMain.h"
#include "Engine/veskServices.h"
#include "Engine/veskSound.h"
#include "Engine/veskSoundMixer.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdHashTable.h"
#include "General/stdMath.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdRand.h"

namespace {

constexpr int kClassBuckets = 64;
constexpr int kModeBuckets = 192;
// One byte is left for the terminator, so an accepted name is never cut short and its hash key
// equals the name asked for.
constexpr int kMaxName = VESKSOUNDCLASS_NAME_SIZE - 1;
// The fewest bytes a class line takes ("0: a\n"): a list longer than the
// rest of the file could name is refused before it is allocated.
constexpr int kLineBytes = 5;

// By mode number, from 1.
constexpr const char* kModeNames[VESKSOUNDCLASS_NUM_MODES - 1] = {
    "create",       "activate",       "startmove",   "stopmove",      "moving",
    "lwalkhard",    "rwalkhard",      "lrunhard",    "rrunhard",      "lwalkmetal",
    "rwalkmetal",   "lrunmetal",      "rrunmetal",   "lwalkwater",    "rwalkwater",
    "lrunwater",    "rrunwater",      "lwalkpuddle", "rwalkpuddle",   "lrunpuddle",
    "rrunpuddle",   "lwalkearth",     "rwalkearth",  "lrunearth",     "rrunearth",
    "enterwater",   "enterwaterslow", "exitwater",   "exitwaterslow", "lswimsurface",
    "rswimsurface", "treadsurface",   "lswimunder",  "rswimunder",    "treadunder",
    "jump",         "jumpmetal",      "jumpwater",   "jumpearth",     "landhard",
    "landmetal",    "landwater",      "landpuddle",  "landearth",     "landhurt",
    "hithard",      "hitmetal",       "hitearth",    "deflected",     "scrapehard",
    "scrapemetal",  "scrapeearth",    "hitdamaged",  "falling",       "corpsehit",
    "hurtimpact",   "hurtenergy",     "hurtfire",    "hurtmagic",     "hurtspecial",
    "drowning",     "choking",        "death1",      "death2",        "deathunder",
    "drowned",      "splattered",     "pant",        "breath",        "gasp",
    "fire1",        "fire2",          "fire3",       "fire4",         "curious",
    "alert",        "idle",           "gloat",       "fear",          "boast",
    "happy",        "victory",        "help",        "flee",          "search",
    "calm",         "surprise",       "reserved1",   "reserved2",     "reserved3",
    "reserved4",    "reserved5",      "reserved6",   "reserved7",     "reserved8",
};

// Class name to tSoundClass. The values point into a world's soundClasses array, so they must
// leave the hash before that array is freed.
tHashTable* g_classes;
// Mode name to mode number, the number itself stored as the pointer value.
tHashTable* g_modes;

tHostServices* hs() {
    return veskMain_pHS;
}

const tConffileArg& arg(int i) {
    return stdConffile_cur.args.args[i];
}

// "misc\snd\<name>" into the class; counted and hashed when the file opened.
tSoundClass* loadInto(tWorld* w, const char* name) {
    // Takes the next free slot, which callers must have checked exists. The count goes up only at
    // the very end, so after a failure the same slot serves the next name.
    tSoundClass* c = &w->soundClasses[w->numSoundClasses];
    memset(c, 0, sizeof *c);
    snprintf(c->name, sizeof c->name, "%s", name);
    char path[64];
    snprintf(path, sizeof path, "misc\\snd\\%s", c->name);
    if (!veskSoundClass_LoadFile(c, path)) {
        veskSoundClass_Free(c);
        return nullptr;
    }
    if (!stdHashTable_Add(g_classes, c->name, c)) {
        veskSoundClass_Free(c);
        return nullptr;
    }
    ++w->numSoundClasses;
    return c;
}

// The variant `index` of the list, counting from 0.
const tSoundClassEntry* variant(const tSoundClassEntry* first, int index) {
    // Null when the list is shorter than the index.
    const tSoundClassEntry* e = first;
    for (int i = 0; e && i < index; ++i) e = e->next;
    return e;
}

// The list of the thing's class for the mode, none when there is nothing to
// play.
const tSoundClassEntry* modeList(const tThing* thing, int mode) {
    // Mode 0 passes the range check, but veskSoundClass_LoadFile never fills its list, so an
    // unknown mode name, which resolves to 0, plays nothing.
    if (!thing || !thing->soundClass || mode < 0 || mode >= VESKSOUNDCLASS_NUM_MODES)
        return nullptr;
    return thing->soundClass->modes[mode];
}

// The variant n × u picks among n, u in 0..1.
const tSoundClassEntry* pick(const tSoundClassEntry* first, float u) {
    // With 3 variants, u = 0.5 gives 1.5, cut to index 1, the second variant. u = 1 gives 3, one
    // past the end, and is brought back to 2.
    const int n = first->numVariants;
    int index = stdMath_TruncToInt((float)n * u);
    if (index > n - 1) index = n - 1;
    if (index < 0) index = 0;
    return variant(first, index);
}

} // namespace

// Creates only the tables that are absent, so a second call, or a retry after a failure, keeps
// what is there. Mode numbers start at 1 because a failed lookup reads as 0.
int veskSoundClass_Startup() {
    if (!g_classes) g_classes = stdHashTable_New(kClassBuckets);
    if (!g_modes) {
        g_modes = stdHashTable_New(kModeBuckets);
        for (int i = 0; g_modes && i < VESKSOUNDCLASS_NUM_MODES - 1; ++i)
            stdHashTable_Add(g_modes, kModeNames[i], reinterpret_cast<void*>((intptr_t)(i + 1)));
    }
    if (!g_classes || !g_modes) {
        STD_ERROR("Could not allocate hashtable for soundclasses.\n");
        return 0;
    }
    return 1;
}

// Frees the tables but no classes. veskSoundClass_Free checks for a null table, so a world's
// classes can still be freed after this.
void veskSoundClass_Shutdown() {
    if (g_classes) stdHashTable_Free(g_classes);
    if (g_modes) stdHashTable_Free(g_modes);
    g_classes = g_modes = nullptr;
}

int veskSoundClass_ModeByName(const char* name) {
    if (!g_modes || !name) return 0;
    return (int)reinterpret_cast<intptr_t>(stdHashTable_Find(g_modes, name));
}

int veskSoundClass_ParseSoundclass(tWorld* w, int) {
    long long n = 0;
    // Met twice, the first list would be lost under the things that use it.
    if (w->soundClasses || !stdConffile_ReadLine() ||
        sscanf(stdConffile_cur.line, " world soundclasses %lld", &n) != 1)
        return 0;
    // An empty section succeeds without a list, and veskSoundClass_Load then gives none for this
    // world.
    if (n <= 0) return 1;
    if (!veskWorld_CountFits(n, kLineBytes) || !g_classes) return 0;
    // The array never grows, since the hash and the things point into it. The multiplayer extra is
    // therefore reserved now, as room for classes beyond the declared number.
    const int64_t size = n + (veskServices_Players()->multiplayer ? VESKSOUNDCLASS_MULTI_EXTRA : 0);
    void* p = hs()->memAlloc((size_t)size * sizeof(tSoundClass));
    if (!p) {
        STD_ERROR("Memory error while reading soundclasses, line %d.\n", stdConffile_cur.lineNum);
        return 0;
    }
    memset(p, 0, (size_t)size * sizeof(tSoundClass));
    w->soundClasses = static_cast<tSoundClass*>(p);
    w->sizeSoundClasses = (uint32_t)size;
    w->numSoundClasses = 0;
    while (stdConffile_ReadArgs()) {
        if (strcmp(arg(0).key, "end") == 0) break;
        // The number that begins a line is not used: a class takes the next free slot, whatever
        // its line says.
        if (stdConffile_cur.args.numArgs < 2) continue;
        const char* name = arg(1).key;
        // Skipped lines are still read, even with a full list, so that the reader gets as far as
        // "end".
        if (strcmp(name, "none") == 0 || stdHashTable_Find(g_classes, name) ||
            w->numSoundClasses >= w->sizeSoundClasses)
            continue;
        // The name becomes a path.
        if (!stdPath_IsPlainName(name, kMaxName)) {
            STD_ERROR("Sound class name '%.40s' is not a plain file name.\n", name);
            continue;
        }
        // A class that fails to load is left out, and the section still succeeds.
        loadInto(w, name);
    }
    return 1;
}

tSoundClass* veskSoundClass_Load(const char* name) {
    tWorld* w = veskWorld_pLoadWorld;
    if (!name || strcmp(name, "none") == 0 || !g_classes || !w || !w->soundClasses) return nullptr;
    // The lookup comes before the capacity check, so a known class is found even when the list is
    // full.
    if (auto* c = static_cast<tSoundClass*>(stdHashTable_Find(g_classes, name))) return c;
    if (w->numSoundClasses >= w->sizeSoundClasses) return nullptr;
    if (!stdPath_IsPlainName(name, kMaxName)) {
        STD_ERROR("Sound class name '%.40s' is not a plain file name.\n", name);
        return nullptr;
    }
    return loadInto(w, name);
}

// Reads one class file, a line for each variant: mode, sound, then optional flags in hex, minimum
// distance, maximum distance and volume. Lines with an unknown mode are skipped. Returns 0 only
// when the file cannot be opened.
int veskSoundClass_LoadFile(tSoundClass* c, const char* path) {
    if (!c || !path || !stdConffile_Open(path)) return 0;
    while (stdConffile_ReadArgs()) {
        if (stdConffile_cur.args.numArgs < 2) continue;
        const int mode = veskSoundClass_ModeByName(arg(0).key);
        if (mode < 1) continue;
        tSound* sound = nullptr;
        // "none" makes a variant without a sound: it counts in the list, so a random pick can land
        // on silence. A named sound that cannot be loaded drops its line instead.
        if (strcmp(arg(1).key, "none") != 0) {
            sound = veskSound_Load(arg(1).key, 0);
            if (!sound) continue;
        }
        auto* e = static_cast<tSoundClassEntry*>(hs()->memAlloc(sizeof(tSoundClassEntry)));
        // Out of memory ends the reading, but the variants made so far stay and the class counts
        // as loaded.
        if (!e) break;
        *e = tSoundClassEntry{sound, SOUNDCLASS_DEFAULT_FLAGS, 1.0f, 0.5f, 2.5f, 0, nullptr};
        // A value that does not read keeps its default.
        const int numArgs = stdConffile_cur.args.numArgs;
        if (numArgs > 2) veskWorld_ArgHex(2, &e->flags);
        if (numArgs > 3) veskWorld_ArgFloat(3, &e->minDistance);
        if (numArgs > 4) veskWorld_ArgFloat(4, &e->maxDistance);
        if (numArgs > 5) veskWorld_ArgFloat(5, &e->volume);
        // veskSound_Load leaves a new sound's data for its first play; this flag brings the data
        // in now.
        if ((e->flags & SOUNDCLASS_LOAD_NOW) && sound) veskSound_LoadData(sound);
        // Appending at the tail keeps file order, which matters because veskSoundClass_PlayMode
        // takes the head.
        tSoundClassEntry** at = &c->modes[mode];
        tSoundClassEntry* first = *at;
        while (*at) at = &(*at)->next;
        *at = e;
        if (!first) first = e;
        // Only the head is counted up: three lines for one mode leave 3 in the first entry, which
        // is where pick reads it.
        ++first->numVariants;
    }
    // Needed on every way out of the loop, as veskSoundClass_ParseSoundclass goes on reading the
    // level file afterwards.
    stdConffile_Close();
    return 1;
}

// Frees the variants but not the class itself, which is a slot in the world's array, nor the
// sounds, which belong to the sound list.
void veskSoundClass_Free(tSoundClass* c) {
    if (!c) return;
    for (tSoundClassEntry*& list : c->modes) {
        for (tSoundClassEntry* e = list; e;) {
            tSoundClassEntry* next = e->next;
            hs()->memFree(e);
            e = next;
        }
        list = nullptr;
    }
    // The name may be hashed for another class, or not at all after a failed load, so it is
    // removed only when it leads to this one.
    if (g_classes && stdHashTable_Find(g_classes, c->name) == c)
        stdHashTable_Remove(g_classes, c->name);
}

// Things that use these classes must not play through them afterwards, as their pointers are not
// cleared here.
void veskSoundClass_FreeAll(tWorld* w) {
    if (!w || !w->soundClasses) return;
    for (uint32_t i = 0; i < w->numSoundClasses; ++i) veskSoundClass_Free(&w->soundClasses[i]);
    hs()->memFree(w->soundClasses);
    w->soundClasses = nullptr;
    w->numSoundClasses = w->sizeSoundClasses = 0;
}

tSoundChannel* veskSoundClass_PlayMode(tThing* thing, int mode) {
    return veskSoundClass_PlayModeScaled(thing, mode, 1.0f);
}

tSoundChannel* veskSoundClass_PlayModeScaled(tThing* thing, int mode, float volumeFactor) {
    const tSoundClassEntry* first = modeList(thing, mode);
    return first ? veskSoundClass_PlayEntry(thing, first, volumeFactor) : nullptr;
}

// Each call picks anew, so the same variant can come twice in a row.
tSoundChannel* veskSoundClass_PlayModeRandom(tThing* thing, int mode) {
    const tSoundClassEntry* first = modeList(thing, mode);
    if (!first) return nullptr;
    const float u = (float)stdRand_Next() / (float)STDRAND_MAX;
    return veskSoundClass_PlayEntry(thing, pick(first, u), 1.0f);
}

// The same fraction gives the same variant of the same class: with 4 variants, 0.6 gives 2.4,
// index 2. The lower check is written as a negation so that NaN, which fails every comparison,
// also becomes 0.
tSoundChannel* veskSoundClass_PlayModeFraction(tThing* thing, int mode, float fraction) {
    const tSoundClassEntry* first = modeList(thing, mode);
    if (!first) return nullptr;
    // Peers' sound-mode messages carry any float.
    if (!(fraction >= 0.0f)) fraction = 0.0f;
    if (fraction > 1.0f) fraction = 1.0f;
    return veskSoundClass_PlayEntry(thing, pick(first, fraction), 1.0f);
}

void veskSoundClass_StopMode(tThing* thing, int mode) {
    // Takes the head's sound, the one veskSoundClass_PlayMode starts.
    const tSoundClassEntry* first = modeList(thing, mode);
    // Without a sound there is nothing of the mode to stop (and none would
    // stop every sound of the thing).
    if (first && first->sound) veskSoundMixer_StopThingSounds(thing, first->sound);
}

tSoundChannel* veskSoundClass_PlayEntry(tThing* thing, const tSoundClassEntry* e,
                                        float volumeFactor) {
    if (!thing || !e || !e->sound) return nullptr;
    // With both flags set, this one decides. It searches with no thing given, the other flag for
    // the sound on this thing.
    if (e->flags & SOUNDCLASS_ONLY_IF_SILENT) {
        if (veskSoundMixer_FindPlaying(nullptr, e->sound) >= 0) return nullptr;
    } else if (e->flags & SOUNDCLASS_ONLY_IF_NOT_HERE) {
        if (veskSoundMixer_FindPlaying(thing, e->sound) >= 0) return nullptr;
    }
    // The factor scales the variant's own volume: 0.8 at a factor of 0.5 plays at 0.4.
    const float volume = e->volume * volumeFactor;
    // A positioned sound is given the thing's place and sector; otherwise the mixer gets the thing
    // itself.
    if (e->flags & SOUNDF_POSITIONED)
        return veskSoundMixer_PlayAtPos(e->sound, &thing->pos, thing->sector, volume,
                                        e->minDistance, e->maxDistance, e->flags);
    return veskSoundMixer_PlayAtThing(e->sound, thing, volume, e->minDistance, e->maxDistance,
                                      e->flags);
}

// Returns 1 only for a real change. A null class is accepted and leaves the thing with no modes to
// play; sounds already playing are not stopped.
int veskSoundClass_SetClass(tThing* thing, tSoundClass* c) {
    if (!thing || thing->soundClass == c) return 0;
    thing->soundClass = c;
    return 1;
}
