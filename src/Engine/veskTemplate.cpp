/*
 * Keeps the thing templates of each world and finds them by name or index. A section's count sizes
 * the array, then each line is built in a scratch thing, from its base and its own words, and
 * copied into the next slot. One name table, made at start-up, covers every world, so a level line
 * can build on a static template loaded before it. The table points into the worlds' arrays, which
 * is why freeing a world takes its names out before the array goes.
 */
#include "Engine/veskTemplate.h"

#include <cstring>

#include "Engine/veskMain.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdHashTable.h"
#include "General/stdPlatform.h"

namespace {

constexpr int kBuckets = 1024;
// The fewest bytes a template line takes ("a b\n"), for the count check:
// with no master list, only lines fill the array.
constexpr int kLineBytes = 4;

tHashTable* g_names;

tHostServices* hs() {
    return veskMain_pHS;
}

const tConffileArg& arg(int i) {
    return stdConffile_cur.args.args[i];
}
int numArgs() {
    return stdConffile_cur.args.numArgs;
}

// Names are kept cut to 31 characters; so are the ones looked up.
tTemplate* lookUp(const char* name) {
    if (!g_names || !name) return nullptr;
    // Names that agree in their first 31 characters are therefore one template.
    char key[VESKTHING_NAME_SIZE];
    size_t n = strnlen(name, VESKTHING_NAME_SIZE - 1);
    memcpy(key, name, n);
    key[n] = 0;
    return static_cast<tTemplate*>(stdHashTable_Find(g_names, key));
}

// What a template's words made that it owns.
void freeParts(tThing* t) {
    if (t->moveType == MOVE_PATH && t->moveInfo.path.frames) {
        hs()->memFree(t->moveInfo.path.frames);
        t->moveInfo.path.frames = nullptr;
        t->moveInfo.path.sizeFrames = t->moveInfo.path.numFrames = 0;
    }
    gfxThing_FreeEntry(&t->render);
}

} // namespace

int veskTemplate_Startup() {
    if (!g_names) g_names = stdHashTable_New(kBuckets);
    return g_names != nullptr;
}

void veskTemplate_Shutdown() {
    if (g_names) stdHashTable_Free(g_names);
    g_names = nullptr;
}

int veskTemplate_NewArray(tWorld* world, uint32_t count) {
    world->templates = static_cast<tTemplate*>(hs()->memAlloc(count * sizeof(tTemplate)));
    if (!world->templates) return 0;
    memset(world->templates, 0, count * sizeof(tTemplate));
    // The static bit in an index tells veskTemplate_GetByIndex which world's array to use.
    const uint32_t bank = world->flags & WORLD_STATIC ? VESK_STATIC_INDEX : 0;
    for (uint32_t i = 0; i < count; ++i) {
        tTemplate* t = &world->templates[i];
        veskThing_Reset(t);
        t->index = i | bank;
    }
    world->sizeTemplates = count;
    world->numTemplates = 0;
    return 1;
}

int veskTemplate_ParseTemplates(tWorld* world, int pass) {
    if (pass) return 0;
    // Met twice, the first array would be lost.
    if (world->templates) return 0;
    int n = 0;
    if (!veskWorld_ReadCount(" world templates %lld", kLineBytes, &n)) return 0;
    if (n == 0) return 1;
    if (!veskTemplate_NewArray(world, (uint32_t)n)) return 0;
    while (stdConffile_ReadArgs()) {
        if (strcmp(arg(0).key, "end") == 0) break;
        // A line that yields no template is passed over; it does not fail the section.
        veskTemplate_ParseLine(world);
    }
    return 1;
}

tTemplate* veskTemplate_ParseLine(tWorld* world) {
    if (numArgs() < 1) return nullptr;
    // The first definition wins, the static world's before the level's.
    if (tTemplate* known = lookUp(arg(0).key)) return known;
    // Built aside, so a refused line uses up no slot.
    tTemplate scratch{};
    veskThing_Reset(&scratch);
    // Only a base defined before it counts.
    tTemplate* base =
        numArgs() > 1 && strcmp(arg(1).key, "none") != 0 ? lookUp(arg(1).key) : nullptr;
    veskThing_ApplyTemplate(&scratch, base);
    // Written after the base is applied, so the base's name cannot remain.
    size_t n = strnlen(arg(0).key, VESKTHING_NAME_SIZE - 1);
    memcpy(scratch.name, arg(0).key, n);
    scratch.name[n] = 0;
    for (int k = 2; k < numArgs(); ++k)
        veskThing_ParseParam(&stdConffile_cur.args.args[k], &scratch);
    // Without a type or a free slot nothing takes over the scratch thing's parts, so they are
    // freed here. Past this point the slot owns them and they must not be.
    if (scratch.type == THING_FREE || world->numTemplates >= world->sizeTemplates) {
        freeParts(&scratch);
        return nullptr;
    }
    tTemplate* slot = &world->templates[world->numTemplates];
    // The copy overwrites the index given by veskTemplate_NewArray, so it is put back afterwards.
    uint32_t index = slot->index;
    memcpy(static_cast<tThing*>(slot), static_cast<tThing*>(&scratch), sizeof(tThing));
    slot->index = index;
    slot->render.owner = slot; // its parts move with it
    ++world->numTemplates;
    if (g_names) stdHashTable_Add(g_names, slot->name, slot);
    return slot;
}

tTemplate* veskTemplate_Find(const char* name) {
    if (!name || strcmp(name, "none") == 0) return nullptr;
    return lookUp(name);
}

tTemplate* veskTemplate_GetByIndex(int index) {
    if (index < 0) return nullptr;
    const tWorld* w = index & VESK_STATIC_INDEX ? veskWorld_pStaticWorld : veskWorld_pCurWorld;
    index &= ~VESK_STATIC_INDEX;
    // Position 0 counts as no template here, so the first entry of an array is found by name only.
    if (!w || index <= 0 || (uint32_t)index >= w->numTemplates) return nullptr;
    return &w->templates[index];
}

void veskTemplate_FreeAll(tWorld* world) {
    if (!world->templates) return;
    for (uint32_t i = 0; i < world->numTemplates; ++i) {
        tTemplate* t = &world->templates[i];
        freeParts(t);
        // Removed only if the table leads to this very entry, as the name may belong to another
        // world's.
        if (g_names && stdHashTable_Find(g_names, t->name) == t)
            stdHashTable_Remove(g_names, t->name);
    }
    hs()->memFree(world->templates);
    world->templates = nullptr;
    world->numTemplates = world->sizeTemplates = 0;
}
