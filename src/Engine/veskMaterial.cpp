#include "Engine/veskMaterial.h"

#include <cstdio>
#include <cstring>

#include "Engine/veskMain.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdHashTable.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"
#include "General/stdUtil.h"

namespace {

tHashTable* g_hash;

// The order table of the last "materials" section.
tMaterial** g_order;
int g_orderSize;
int g_orderCount;
const tWorld* g_orderWorld;

constexpr int kHashSize = 1024;
constexpr char kFolders[][8] = {"mat", "3do\\mat"};
constexpr char kDefault[] = "dflt.mat";
constexpr int kMaxName = 31;

tHostServices* hs() {
    return veskMain_pHS;
}

bool ensureHash() {
    if (!g_hash) g_hash = stdHashTable_New(kHashSize);
    return g_hash != nullptr;
}

// Parses the file from the first folder that holds it into the entry.
bool parseFromFolders(const char* name, tMaterial* entry, int surface, int videoMemory) {
    for (const char* folder : kFolders) {
        char path[128];
        stdPath_Join(path, sizeof path, folder, name);
        if (!stdUtil_FileExists(path)) continue;
        if (gfxMaterial_Parse(path, entry, surface, videoMemory)) return true;
    }
    return false;
}

// Null with `full` set when the loading world's list has no room.
tMaterial* load(const char* name, int surface, int videoMemory, bool* full) {
    *full = false;
    if (g_hash)
        if (auto* found = static_cast<tMaterial*>(stdHashTable_Find(g_hash, name))) return found;
    tWorld* w = veskWorld_pLoadWorld;
    if (!w || !w->materials || w->numMaterials >= w->sizeMaterials || !ensureHash()) {
        *full = true;
        return nullptr;
    }
    tMaterial* entry = &w->materials[w->numMaterials];
    // A name from data becomes a path only when it is a plain name.
    if (!stdPath_IsPlainName(name, kMaxName) ||
        !parseFromFolders(name, entry, surface, videoMemory))
        return nullptr;
    entry->index = (int32_t)w->numMaterials | (w->flags & WORLD_STATIC ? VESK_STATIC_INDEX : 0);
    if (!stdHashTable_Add(g_hash, entry->name, entry)) {
        gfxMaterial_FreeEntry(entry);
        memset(entry, 0, sizeof *entry);
        return nullptr;
    }
    ++w->numMaterials;
    return entry;
}

// The fewest bytes a materials line takes is one: a count above what is left
// of the file cannot be meant.
constexpr int kMaterialLineBytes = 1;

} // namespace

int veskMaterial_Startup() {
    return ensureHash() ? 1 : 0;
}

void veskMaterial_Shutdown() {
    if (g_hash) stdHashTable_Free(g_hash);
    g_hash = nullptr;
}

int veskMaterial_ParseMaterials(tWorld* w, int) {
    // Met twice, the first list would be lost.
    if (w->materials) return 0;
    veskWorld_ReportProgress(5.0f);
    int n = 0;
    if (!veskWorld_ReadCount(" world materials %lld", kMaterialLineBytes, &n)) return 0;
    const uint32_t size = (uint32_t)n + VESKMATERIAL_SPARE;
    if (!veskMaterial_NewArray(w, size)) return 0;
    veskMaterial_FreeOrder();
    g_order = static_cast<tMaterial**>(hs()->memAlloc(size * sizeof(tMaterial*)));
    if (!g_order) return 0;
    g_orderSize = (int)size;
    g_orderCount = 0;
    g_orderWorld = w;

    while (stdConffile_ReadArgs()) {
        const tConffileArgList& args = stdConffile_cur.args;
        if (strcmp(args.args[0].key, "end") == 0) break;
        // Beyond the table: n + 256 lines at most.
        if (g_orderCount >= g_orderSize || args.numArgs < 2) return 0;
        // The name becomes a path: a name with folders fails the line rather
        // than fall back to the default.
        if (!stdPath_IsPlainName(args.args[1].key, kMaxName)) return 0;
        tMaterial* m = veskMaterial_Load(args.args[1].key, 0, 0);
        if (!m) return 0;
        tVector2& scale = w->materialScales[g_orderCount];
        if (args.numArgs > 2) veskWorld_Scan(args.args[2].key, "%f", &scale.x);
        if (args.numArgs > 3) veskWorld_Scan(args.args[3].key, "%f", &scale.y);
        g_order[g_orderCount++] = m;
        // A count of 0 has no share to report.
        veskWorld_ReportProgress(n ? 5.0f + 45.0f * (float)g_orderCount / (float)n : 50.0f);
    }
    veskWorld_ReportProgress(50.0f);
    return 1;
}

int veskMaterial_NewArray(tWorld* w, uint32_t n) {
    if (!w || w->materials || !ensureHash()) return 0;
    w->materials = static_cast<tMaterial*>(hs()->memAlloc(n * sizeof(tMaterial)));
    w->materialScales = static_cast<tVector2*>(hs()->memAlloc(n * sizeof(tVector2)));
    // Both or neither: the world's free releases the pair together.
    if (!w->materials || !w->materialScales) {
        if (w->materials) hs()->memFree(w->materials);
        if (w->materialScales) hs()->memFree(w->materialScales);
        w->materials = nullptr;
        w->materialScales = nullptr;
        return 0;
    }
    memset(w->materials, 0, n * sizeof(tMaterial));
    memset(w->materialScales, 0, n * sizeof(tVector2));
    w->sizeMaterials = n;
    w->numMaterials = 0;
    return 1;
}

tMaterial* veskMaterial_Load(const char* name, int surface, int videoMemory) {
    if (!name) return nullptr;
    bool full = false;
    if (tMaterial* m = load(name, surface, videoMemory, &full)) return m;
    // The default in place of a missing material (an already loaded one is
    // shared); a full list gives nothing.
    if (full || strcmp(name, kDefault) == 0) return nullptr;
    return load(kDefault, surface, videoMemory, &full);
}

tMaterial* veskMaterial_GetByIndex(int32_t index) {
    if (index < 0) return nullptr;
    const tWorld* w = index & VESK_STATIC_INDEX ? veskWorld_pStaticWorld : veskWorld_pCurWorld;
    index &= ~VESK_STATIC_INDEX;
    if (!w || !w->materials || (uint32_t)index >= w->numMaterials) return nullptr;
    return &w->materials[index];
}

void veskMaterial_FreeAll(tWorld* w) {
    if (!w->materials) return;
    // No surface read later may reach these through the order table.
    if (g_orderWorld == w) veskMaterial_FreeOrder();
    for (uint32_t i = 0; i < w->numMaterials; ++i) {
        tMaterial* m = &w->materials[i];
        if (g_hash && stdHashTable_Find(g_hash, m->name) == m) stdHashTable_Remove(g_hash, m->name);
        gfxMaterial_FreeEntry(m);
    }
    hs()->memFree(w->materials);
    if (w->materialScales) hs()->memFree(w->materialScales);
    w->materials = nullptr;
    w->materialScales = nullptr;
    w->numMaterials = w->sizeMaterials = 0;
}

uint32_t veskMaterial_GetMemSize(const tMaterial* m) {
    uint32_t bytes = 180 + 32 * m->numCels + 1260 * m->numTextures;
    for (uint32_t t = 0; t < m->numTextures && m->textures; ++t)
        for (uint32_t l = 0; l < m->textures[t].numLevels; ++l)
            if (const tVBuffer* b = m->textures[t].levels[l]) bytes += (uint32_t)b->format.size;
    return bytes;
}

void veskMaterial_ReleaseDeviceTextures() {
    tWorld* w = veskWorld_pCurWorld;
    for (uint32_t i = 0; w && i < w->numMaterials; ++i)
        gfxMaterial_ReleaseTextures(&w->materials[i]);
}

int veskMaterial_GetOrderCount() {
    return g_order ? g_orderCount : 0;
}

tMaterial* veskMaterial_GetOrdered(int position) {
    if (!g_order || position < 0 || position >= g_orderCount) return nullptr;
    return g_order[position];
}

void veskMaterial_FreeOrder() {
    if (g_order) hs()->memFree(g_order);
    g_order = nullptr;
    g_orderSize = g_orderCount = 0;
    g_orderWorld = nullptr;
}
