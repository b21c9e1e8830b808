/*
 * Turns the ".ai" files a level names into class records in that world's array and resolves names
 * to records through one hash shared by the worlds. The section reader allocates the array once,
 * then loads each listed name, which looks in the hash first, reads the file into the next free
 * record second, and falls back to the default class last. The hash has to exist before a class is
 * loaded, and instincts have to be registered by then, because their masks and handlers are copied
 * into the class. Freeing a world takes its records out of the hash before their memory goes.
 */
#include "Ai/veskAIClass.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Ai/veskAI.h"
#include "Engine/veskMain.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdHashTable.h"
#include "General/stdMath.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"

namespace {

constexpr int kHashBuckets = 64;
constexpr char kDefaultClass[] = "default.ai";
constexpr char kFolder[] = "misc\\ai";

tHashTable* g_names;
// The world whose "aiclass" section was read: a second one in the same file
// would lose the first array under the things that use it.
const tWorld* g_sectionWorld;

tHostServices* hs() {
    return veskMain_pHS;
}

const tConffileArg& arg(int i) {
    return stdConffile_cur.args.args[i];
}

// A word as a number; a word that is none reads as 0.
float number(const char* text) {
    char* end = nullptr;
    const float v = strtof(text, &end);
    // Only a word with no leading number gives 0; "12abc" still reads as 12.
    return end == text ? 0.0f : v;
}

void readHeader(tAIClass* c) {
    for (int i = 0; i < stdConffile_cur.args.numArgs; ++i) {
        const char* key = arg(i).key;
        const float v = number(arg(i).value);
        if (!strcmp(key, "alignment"))
            c->alignment = v;
        else if (!strcmp(key, "rank"))
            c->rank = v;
        else if (!strcmp(key, "maxstep"))
            c->maxStep = v;
        else if (!strcmp(key, "sightdist"))
            c->sightDistance = v;
        else if (!strcmp(key, "heardist"))
            c->hearDistance = v;
        else if (!strcmp(key, "wakeupdist"))
            c->wakeupDistance = v;
        else if (!strcmp(key, "accuracy"))
            c->accuracy = v;
        else if (!strcmp(key, "fov")) {
            float sine, cosine;
            stdMath_SinCos(v * 0.5f, &sine, &cosine);
            // The cosine of the half angle falls as the view widens, so a wider "fov" stores a
            // smaller value.
            c->viewCone = cosine;
        }
    }
}

// An instinct line: a registered name and up to sixteen numbers.
void readInstinct(tAIClass* c) {
    if (c->numInstincts >= AICLASS_MAX_INSTINCTS) return;
    const tAIInstinct* instinct = veskAI_FindInstinct(arg(0).key);
    // A line naming an unregistered instinct is skipped without an error and takes up no entry.
    if (!instinct) return;
    tAIClassEntry& e = c->instincts[c->numInstincts++];
    e = tAIClassEntry{};
    e.enableMask = instinct->enableMask;
    e.disableMask = instinct->disableMask;
    e.eventMask = instinct->eventMask;
    e.handler = instinct->handler;
    // Argument 0 is the name, so parameter i comes from argument i + 1; a line with three
    // arguments fills params 0 and 1 and leaves the rest 0.
    for (int i = 0; i < AICLASS_NUM_PARAMS && i + 1 < stdConffile_cur.args.numArgs; ++i) {
        e.params[i] = number(arg(i + 1).key);
        // "1e30" and "nan" floor to the int range's end and to 0.
        e.intParams[i] = stdMath_FloorToInt(e.params[i]);
    }
}

tAIClass* load(tWorld* w, const char* name) {
    if (!w->aiClasses || !g_names) return nullptr;
    // Looking here before the capacity check lets a known name resolve even when the array is
    // full.
    if (auto* known = static_cast<tAIClass*>(stdHashTable_Find(g_names, name))) return known;
    if (w->numAIClasses >= w->sizeAIClasses) return nullptr;
    tAIClass* c = &w->aiClasses[w->numAIClasses];
    *c = tAIClass{};
    snprintf(c->name, sizeof c->name, "%s", name);
    // The name becomes a path: one that is not a plain file name is as
    // good as missing.
    char path[128];
    if (stdPath_IsPlainName(name, AICLASS_NAME_SIZE - 1) &&
        snprintf(path, sizeof path, "%s%c%s", kFolder, '\\', name) < (int)sizeof path &&
        veskAIClass_ReadFile(path, c)) {
        stdHashTable_Add(g_names, c->name, c);
        // The count moves only after a successful read, so a failed file's record is cleared and
        // reused by the default class.
        c->index = (int32_t)w->numAIClasses++;
        return c;
    }
    *c = tAIClass{};
    // The name test ends the recursion when the default class itself cannot be read.
    return strcmp(name, kDefaultClass) ? load(w, kDefaultClass) : nullptr;
}

} // namespace

int veskAIClass_Startup() {
    if (!g_names) g_names = stdHashTable_New(kHashBuckets);
    return g_names != nullptr;
}

void veskAIClass_Shutdown() {
    if (g_names) stdHashTable_Free(g_names);
    g_names = nullptr;
    g_sectionWorld = nullptr;
}

int veskAIClass_ReadFile(const char* path, tAIClass* c) {
    char withDifficulty[160];
    // At difficulty 2, "misc\ai\x.ai" is tried as "misc\ai\x.ai2" before the plain path.
    snprintf(withDifficulty, sizeof withDifficulty, "%s%1d", path, veskMain_state.difficulty);
    if (!stdConffile_Open(withDifficulty) && !stdConffile_Open(path)) return 0;
    // Defaults go in before the header so that its keys can override them; a view cone of 0 is a
    // half angle of 90 degrees.
    c->maxStep = 0.5f;
    c->sightDistance = 20.0f;
    c->hearDistance = 10.0f;
    c->viewCone = 0.0f;
    c->accuracy = 0.5f;
    if (!stdConffile_ReadArgs()) {
        stdConffile_Close();
        return 0;
    }
    // The first line is always taken as the header, so an instinct placed there would not be
    // registered with the class.
    readHeader(c);
    while (stdConffile_ReadArgs()) readInstinct(c);
    stdConffile_Close();
    return 1;
}

tAIClass* veskAIClass_Load(const char* name) {
    tWorld* w = veskWorld_pLoadWorld;
    if (!w || !name) return nullptr;
    return load(w, name);
}

int veskAIClass_LoadSection(tWorld* w, int pass) {
    if (pass || !w) return 0;
    int n = 0;
    if (w->aiClasses || g_sectionWorld == w ||
        !veskWorld_ReadCapacity(" world aiclasses %lld", AICLASS_MAX_CLASSES, &n))
        return 0;
    // Marked even for a count of 0, where no array would show that the section was already read.
    g_sectionWorld = w;
    if (n == 0) return 1;
    // The array never grows, since the hash points straight at its records.
    void* p = hs()->memAlloc((size_t)n * sizeof(tAIClass));
    if (!p) {
        w->numAIClasses = w->sizeAIClasses = 0;
        STD_ERROR("Memory error while reading aiclasses, line %d.\n", stdConffile_cur.lineNum);
        return 0;
    }
    memset(p, 0, (size_t)n * sizeof(tAIClass));
    w->aiClasses = static_cast<tAIClass*>(p);
    w->sizeAIClasses = (uint32_t)n;
    w->numAIClasses = 0;
    // The world being loaded is the one the names go into.
    tWorld* loading = veskWorld_pLoadWorld;
    // Loading takes its world from this global, so it is swapped for the loop and put back on
    // failure too.
    veskWorld_pLoadWorld = w;
    int ok = 1;
    while (ok && stdConffile_ReadArgs()) {
        if (!strcmp(arg(0).key, "end")) break;
        // The number before the file name is ignored: a record's index follows load order, and a
        // repeated name uses no new record.
        if (stdConffile_cur.args.numArgs < 2 || !veskAIClass_Load(arg(1).key)) {
            STD_ERROR("Parse error while reading aiclasses, line %d.\n", stdConffile_cur.lineNum);
            ok = 0;
        }
    }
    veskWorld_pLoadWorld = loading;
    return ok;
}

void veskAIClass_FreeClasses(tWorld* w) {
    if (!w) return;
    // Clearing the mark lets a later world at the same address read its section.
    if (g_sectionWorld == w) g_sectionWorld = nullptr;
    if (!w->aiClasses) return;
    for (uint32_t i = 0; i < w->numAIClasses && g_names; ++i) {
        tAIClass* c = &w->aiClasses[i];
        // Only the world's own record leaves: a name may stand for another
        // world's class.
        if (stdHashTable_Find(g_names, c->name) == c) stdHashTable_Remove(g_names, c->name);
    }
    hs()->memFree(w->aiClasses);
    w->aiClasses = nullptr;
    w->numAIClasses = w->sizeAIClasses = 0;
}
