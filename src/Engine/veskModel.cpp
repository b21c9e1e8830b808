#include "Engine/veskModel.h"

#include <cstring>

#include "Engine/veskMain.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskWorld.h"
#include "Engine/veskWorldList.h"
#include "General/stdConffile.h"
#include "General/stdHashTable.h"
#include "General/stdPath.h"
#include "General/stdPlatform.h"

namespace {

tHashTable* g_hash;

constexpr int kHashSize = 256;
constexpr char kFolder[] = "3do";
constexpr char kDefault[] = "dflt.3do";
constexpr int kMaxName = 31;
// The fewest bytes a "models" line takes ("0 a\n"), for the count check.
constexpr int kLineBytes = 4;

tHostServices* hs() {
    return veskMain_pHS;
}

const tConffileArg& arg(int i) {
    return stdConffile_cur.args.args[i];
}
int numArgs() {
    return stdConffile_cur.args.numArgs;
}

// Null with `full` set when the loading world's list has no room.
tModel* load(const char* name, bool* full) {
    tWorld* w = veskWorld_pLoadWorld;
    return veskWorldList_FindOrLoad(
        g_hash, name, w ? w->models : nullptr, w ? &w->numModels : nullptr, w ? w->sizeModels : 0,
        full,
        // A name from data becomes a path only when it is a plain name.
        [](const char* n) { return stdPath_IsPlainName(n, kMaxName) != 0; },
        [&](tModel* entry) {
            char path[64];
            stdPath_Join(path, sizeof path, kFolder, name);
            const bool ok = gfxModel_Parse(path, entry) != 0;
            entry->index =
                (int32_t)w->numModels | (w->flags & WORLD_STATIC ? VESK_STATIC_INDEX : 0);
            return ok;
        },
        // A parse that failed halfway leaves what it built; the entry stays
        // free. The materials it loaded are the world's.
        [](tModel* entry) {
            gfxModel_FreeData(entry);
            memset(entry, 0, sizeof *entry);
        });
}

} // namespace

int veskModel_Startup() {
    if (!g_hash) g_hash = stdHashTable_New(kHashSize);
    return g_hash ? 1 : 0;
}

void veskModel_Shutdown() {
    if (g_hash) stdHashTable_Free(g_hash);
    g_hash = nullptr;
}

int veskModel_ParseModels(tWorld* w, int) {
    // Met twice, the first list would be lost.
    if (w->models) return 0;
    // The count sizes the list: a negative one, or one the file cannot hold,
    // is refused.
    int n = 0;
    if (!veskWorld_ReadCount(" world models %lld", kLineBytes, &n)) return 0;
    const uint32_t size = (uint32_t)n + VESKMODEL_SPARE;
    if (!veskModel_NewArray(w, size)) {
        STD_ERROR("Memory error while reading models, line %d.\n", stdConffile_cur.lineNum);
        return 0;
    }
    veskWorld_ReportProgress(60.0f);
    float progress = 60.0f;
    while (stdConffile_ReadArgs()) {
        if (strcmp(arg(0).key, "end") == 0) break;
        // A model never fails the section: a missing one is the default.
        if (numArgs() >= 2) veskModel_Load(arg(1).key, 0);
        progress += 10.0f / (float)size;
        veskWorld_ReportProgress(progress);
    }
    veskWorld_ReportProgress(70.0f);
    return 1;
}

tModel* veskModel_Load(const char* name, int noDefault) {
    if (!name) return nullptr;
    bool full = false;
    if (tModel* m = load(name, &full)) return m;
    // The default in place of a missing model (an already loaded one is
    // shared); a full list gives nothing.
    if (full || noDefault || strcmp(name, kDefault) == 0) return nullptr;
    return load(kDefault, &full);
}

tModel* veskModel_GetByIndex(int32_t index) {
    if (index < 0) return nullptr;
    const tWorld* w = index & VESK_STATIC_INDEX ? veskWorld_pStaticWorld : veskWorld_pCurWorld;
    index &= ~VESK_STATIC_INDEX;
    if (!w || !w->models || (uint32_t)index >= w->numModels) return nullptr;
    return &w->models[index];
}

int veskModel_NewArray(tWorld* w, uint32_t n) {
    if (w->models || n == 0) return 0;
    w->models = static_cast<tModel*>(hs()->memAlloc(n * sizeof(tModel)));
    if (!w->models) return 0;
    memset(w->models, 0, n * sizeof(tModel));
    w->sizeModels = n;
    w->numModels = 0;
    return 1;
}

void veskModel_FreeAll(tWorld* w) {
    if (!w->models) return;
    for (uint32_t i = 0; i < w->numModels; ++i) {
        tModel* m = &w->models[i];
        if (g_hash && stdHashTable_Find(g_hash, m->name) == m) stdHashTable_Remove(g_hash, m->name);
        gfxModel_FreeData(m);
    }
    hs()->memFree(w->models);
    w->models = nullptr;
    w->numModels = w->sizeModels = 0;
}

uint32_t veskModel_GetMemSize(const tModel* m) {
    uint32_t bytes = 132 + 4 * m->numMaterials + 120 * m->numNodes + 8 * m->numGeosets;
    for (uint32_t g = 0; g < m->numGeosets && g < MODEL_MAX_GEOSETS; ++g) {
        const tModelGeoset& set = m->geosets[g];
        for (uint32_t i = 0; set.meshes && i < set.numMeshes; ++i) {
            const tModelMesh& mesh = set.meshes[i];
            bytes += 100 + 32 * mesh.numVertices + 8 * mesh.numTexVertices + 64 * mesh.numFaces;
            for (uint32_t f = 0; mesh.faces && f < mesh.numFaces; ++f)
                bytes += 8 * mesh.faces[f].numVertices;
        }
    }
    return bytes;
}
