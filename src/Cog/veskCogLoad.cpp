// Scripts and cogs of a world: the level sections "cogscripts" and "cogs",
// scripts compiled by name into the world being loaded, cogs made from them,
// and their release with the world.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Cog/veskCog.h"
#include "Cog/veskCogParse.h"
#include "Cog/veskCogVM.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdHashTable.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"

namespace {

constexpr const char* kFolder = "cog";

tHostServices* hs() {
    return stdPlatform_pHS;
}

const tConffileArg& arg(int i) {
    return stdConffile_cur.args.args[i];
}
int numArgs() {
    return stdConffile_cur.args.numArgs;
}

// The name as the index keeps it: lower case, at most 31 characters, and
// plain (it becomes part of a path). 0 for any other.
int indexName(const char* name, char out[COG_NAME_SIZE]) {
    if (!name || !stdPath_IsPlainName(name, COG_NAME_SIZE - 1)) return 0;
    size_t n = 0;
    for (; name[n]; ++n) out[n] = (char)(name[n] >= 'A' && name[n] <= 'Z' ? name[n] + 32 : name[n]);
    out[n] = 0;
    return 1;
}

// A line "world <word> n": 1 with n in 0..COG_MAX_COGS.
int readHeader(const char* word, int* n) {
    if (!stdConffile_ReadArgs() || numArgs() < 3 || strcmp(arg(0).key, "world") != 0 ||
        strcmp(arg(1).key, word) != 0)
        return 0;
    return veskWorld_ArgInt(2, n) && *n >= 0 && *n <= COG_MAX_COGS;
}

// Compiles "cog\<name>" into the world's next free record. The record is
// reused by the next load when the script does not compile.
tCogScript* compileInto(tWorld* w, const char* name) {
    if (!w || !w->cogScripts || w->numCogScripts >= w->sizeCogScripts) return nullptr;
    char path[64];
    stdPath_Join(path, sizeof path, kFolder, name);
    tCogScript* s = &w->cogScripts[w->numCogScripts];
    if (!veskCogParse_LoadScript(path, s, 0)) return nullptr;
    // The key is the record's own name, which lives as long as the entry.
    if (!stdHashTable_Add(veskCog_pScriptIndex, s->name, s)) {
        veskCog_FreeScript(s);
        return nullptr;
    }
    ++w->numCogScripts;
    return s;
}

tCogScript* findOrCompile(tWorld* w, const char* name) {
    char key[COG_NAME_SIZE];
    if (!veskCog_pScriptIndex || !indexName(name, key)) return nullptr;
    if (auto* s = (tCogScript*)stdHashTable_Find(veskCog_pScriptIndex, key)) return s;
    return compileInto(w, key);
}

// A cog of the script in the world's next free record.
tCog* newCog(tWorld* w, const char* name) {
    if (!w || !w->cogs || w->numCogs >= w->sizeCogs) return nullptr;
    tCogScript* script = findOrCompile(w, name);
    if (!script) return nullptr;
    tCog* cog = &w->cogs[w->numCogs];
    if (!veskCog_InitCog(cog, script)) return nullptr;
    cog->index = (int32_t)w->numCogs | (w->flags & WORLD_STATIC ? COG_STATIC_INDEX : 0);
    ++w->numCogs;
    return cog;
}

// The words of a "cogs" line from the third on, one for each record that is
// not local, in the records' order.
int takeInstanceValues(tCog* cog) {
    const tCogScript* s = cog->script;
    if (s->numRefs <= 0) return 1;
    cog->instanceValues = (char**)hs()->memAlloc(sizeof(char*) * (size_t)s->numRefs);
    if (!cog->instanceValues) return 0;
    memset(cog->instanceValues, 0, sizeof(char*) * (size_t)s->numRefs);
    int word = 2;
    for (int32_t i = 0; i < s->numRefs && word < numArgs(); ++i) {
        if (s->refs[i].flags & COGREF_LOCAL) continue;
        const char* value = arg(word++).value;
        size_t n = strlen(value);
        char* copy = (char*)hs()->memAlloc(n + 1);
        if (!copy) return 0;
        memcpy(copy, value, n + 1);
        cog->instanceValues[i] = copy;
    }
    return 1;
}

// Keeps the links whose cog the test leaves, in their order.
template <typename Link, typename Test> void dropLinks(Link* links, int32_t* count, Test gone) {
    int32_t kept = 0;
    for (int32_t i = 0; i < *count; ++i)
        if (!gone(links[i].cog)) links[kept++] = links[i];
    *count = kept;
}

// A zeroed array of n records, none used; the report on failure.
template <typename T>
int allocRecords(int n, T** array, uint32_t* size, uint32_t* count, const char* failure) {
    T* a = n > 0 ? (T*)hs()->memAlloc(sizeof(T) * (size_t)n) : nullptr;
    if (!a) {
        STD_ERROR("%s", failure);
        return 0;
    }
    memset(a, 0, sizeof(T) * (size_t)n);
    *array = a;
    *size = (uint32_t)n;
    *count = 0;
    return 1;
}

// A section of a count line and lines up to "end": a count of 0 reads
// nothing more; each line of two words or more is handed to `line`, which
// answers 0 to fail the section.
template <typename Line>
int readSection(tWorld* w, int pass, bool met, const char* word, int (*alloc)(tWorld*, int),
                Line line) {
    if (pass || !w || met) return 0;
    int n = 0;
    if (!readHeader(word, &n)) return 0;
    if (n == 0) return 1;
    if (!alloc(w, n)) return 0;
    while (stdConffile_ReadArgs()) {
        if (!strcmp(arg(0).key, "end")) break;
        if (numArgs() < 2 || !line()) return 0;
    }
    return 1;
}

} // namespace

int veskCog_AllocScripts(tWorld* w, int n) {
    return allocRecords(n, &w->cogScripts, &w->sizeCogScripts, &w->numCogScripts,
                        "Memory alloc failure initializing COG scripts.\n");
}

int veskCog_AllocCogs(tWorld* w, int n) {
    return allocRecords(n, &w->cogs, &w->sizeCogs, &w->numCogs,
                        "Memory alloc failure initializing COGs.\n");
}

int veskCog_LoadScriptsSection(tWorld* w, int pass) {
    // Met twice, the first scripts would be lost with their index entries.
    return readSection(w, pass, w && w->cogScripts, "scripts", veskCog_AllocScripts, [w] {
        if (w->numCogScripts < w->sizeCogScripts) findOrCompile(w, arg(1).key);
        return 1;
    });
}

int veskCog_LoadCogsSection(tWorld* w, int pass) {
    return readSection(w, pass, w && w->cogs, "cogs", veskCog_AllocCogs, [w] {
        tCog* cog = newCog(w, arg(1).key);
        if (!cog || takeInstanceValues(cog)) return 1;
        STD_ERROR("Memory alloc failure initializing COGs.\n");
        return 0;
    });
}

tCogScript* veskCog_LoadScript(const char* name, int) {
    // None of the callers keeps descriptions: the world's records are not
    // the place for them.
    return findOrCompile(veskWorld_pLoadWorld, name);
}

tCog* veskCog_NewCogFromScript(const char* scriptName) {
    return newCog(veskWorld_pLoadWorld, scriptName);
}

tCog* veskCog_GetCog(int32_t index) {
    if (index < 0) return nullptr;
    const tWorld* w = index & COG_STATIC_INDEX ? veskWorld_pStaticWorld : veskWorld_pCurWorld;
    index &= ~COG_STATIC_INDEX;
    if (!w || !w->cogs || (uint32_t)index >= w->numCogs) return nullptr;
    return &w->cogs[index];
}

int32_t veskCog_CountCogs() {
    int32_t n = 0;
    for (const tWorld* w : {veskWorld_pStaticWorld, veskWorld_pCurWorld})
        if (w && w->cogs) n += (int32_t)w->numCogs;
    return n;
}

void veskCog_FreeWorldCogs(tWorld* w) {
    if (!w) return;
    // No cog outside the world may keep naming one of its cogs.
    auto inWorld = [w](const tCog* c) { return c && c >= w->cogs && c < w->cogs + w->numCogs; };
    if (inWorld(veskCog_pMasterCog)) veskCog_pMasterCog = nullptr;
    if (inWorld(veskCog_pActionCog)) veskCog_pActionCog = nullptr;
    if (inWorld(veskCogVM_pWakeCog)) veskCogVM_pWakeCog = nullptr;
    dropLinks(veskCog_links.things, &veskCog_links.numThings, inWorld);
    for (int32_t i = 0; i < veskCog_links.numThings; ++i)
        veskCog_links.thingKeys[i] = veskCog_links.things[i].thing;
    dropLinks(veskCog_links.sectors, &veskCog_links.numSectors, inWorld);
    dropLinks(veskCog_links.surfaces, &veskCog_links.numSurfaces, inWorld);
    if (w->cogs) {
        for (uint32_t i = 0; i < w->numCogs; ++i) veskCog_FreeCog(&w->cogs[i]);
        hs()->memFree(w->cogs);
    }
    w->cogs = nullptr;
    w->numCogs = w->sizeCogs = 0;
    if (w->cogScripts) {
        for (uint32_t i = 0; i < w->numCogScripts; ++i) {
            tCogScript* s = &w->cogScripts[i];
            if (veskCog_pScriptIndex && stdHashTable_Find(veskCog_pScriptIndex, s->name) == s)
                stdHashTable_Remove(veskCog_pScriptIndex, s->name);
            veskCog_FreeScript(s);
        }
        hs()->memFree(w->cogScripts);
    }
    w->cogScripts = nullptr;
    w->numCogScripts = w->sizeCogScripts = 0;
}
