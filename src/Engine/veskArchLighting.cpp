/*
 * Loads baked vertex light from a level's text into float arrays for each object and mesh, and
 * swaps those arrays into a model's mesh pointers for the length of a draw. Parsing descends from
 * section to object to mesh, and each reader takes its lines from the one shared conffile cursor,
 * so they must run in file order. Memory comes zeroed from the host's allocator, so a half-built
 * tree can be freed at any point. Lending exchanges pointers and copies nothing: a lent object has
 * to be returned to the same model before either one is freed.
 */
#include "Engine/veskArchLighting.h"

#include <cstring>
#include <span>

#include "Engine/veskMain.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdPlatform.h"
#include "Render/gfxModel.h"

namespace {

// The fewest bytes each item takes in the file, for the count checks: an
// object or mesh is at least two short lines, a vertex line five numbers.
constexpr int kObjectBytes = 4;
constexpr int kMeshBytes = 4;
// Five numbers of at least one character, each with a separator or line end after it, make 5 * 2 =
// 10 bytes.
constexpr int kVertexBytes = 10;

tHostServices* hs() {
    return veskMain_pHS;
}

const tConffileArg& arg(int i) {
    return stdConffile_cur.args.args[i];
}
int numArgs() {
    return stdConffile_cur.args.numArgs;
}

// The zeroing matters for structs as well as for light values: a mesh not reached yet holds null
// pointers and a count of 0, which the free functions skip.
void* allocZeroed(size_t count, size_t size) {
    void* p = hs()->memAlloc(count * size);
    if (p) memset(p, 0, count * size);
    return p;
}

// Null arrays are passed over, so this also cleans up after an allocation that stopped part way;
// clearing the struct makes a second call harmless.
void freeMesh(tArchLightMesh& m) {
    for (float* p : {m.light, m.red, m.green, m.blue})
        if (p) hs()->memFree(p);
    m = tArchLightMesh{};
}

bool allocMesh(tArchLightMesh& m, uint32_t n) {
    if (n == 0) return true;
    m.light = static_cast<float*>(allocZeroed(n, sizeof(float)));
    m.red = static_cast<float*>(allocZeroed(n, sizeof(float)));
    m.green = static_cast<float*>(allocZeroed(n, sizeof(float)));
    m.blue = static_cast<float*>(allocZeroed(n, sizeof(float)));
    if (!m.light || !m.red || !m.green || !m.blue) {
        freeMesh(m);
        return false;
    }
    // Set only once all four arrays exist, so a non-zero count means that each of them can be read
    // and written.
    m.numVertices = n;
    return true;
}

// The next line: "<word> <count>". 1 with the count; 0 with `skip` when the
// line is another one, or a fault (a cut file, a bad or negative count, or
// one the file cannot hold).
bool readCount(const char* word, int minBytes, int* count, bool* skip) {
    *skip = false;
    // The line is used up even when it turns out to be another one; it is not put back for the
    // next reader.
    if (!stdConffile_ReadArgs()) return false;
    if (strcmp(arg(0).key, word) != 0) {
        *skip = true;
        return false;
    }
    return numArgs() >= 2 && veskWorld_ArgInt(1, count) && *count >= 0 &&
           veskWorld_CountFits(*count, minBytes);
}

bool readMesh(tArchLightMesh& m) {
    if (!stdConffile_ReadArgs()) return false; // its number
    int v = 0;
    bool skip = false;
    // Returning `skip` turns an unexpected line into success with an empty mesh, while a faulty
    // count leaves it false and fails the whole section.
    if (!readCount("numvertices:", kVertexBytes, &v, &skip)) return skip;
    if (!allocMesh(m, (uint32_t)v)) return false;
    for (int k = 0; k < v; ++k) {
        // Argument 0, the vertex's own number, is not looked at: values are stored in the order of
        // the lines. Hence five arguments are needed for four values.
        if (!stdConffile_ReadArgs() || numArgs() < 5 || !veskWorld_ArgFloat(1, &m.light[k]) ||
            !veskWorld_ArgFloat(2, &m.red[k]) || !veskWorld_ArgFloat(3, &m.green[k]) ||
            !veskWorld_ArgFloat(4, &m.blue[k]))
            return false;
    }
    return true;
}

bool readObject(tArchLighting& o) {
    if (!stdConffile_ReadArgs()) return false; // its number
    int m = 0;
    bool skip = false;
    if (!readCount("nummeshes:", kMeshBytes, &m, &skip)) return skip;
    if (m == 0) return true;
    o.meshes = static_cast<tArchLightMesh*>(allocZeroed((size_t)m, sizeof(tArchLightMesh)));
    if (!o.meshes) return false;
    o.numMeshes = (uint32_t)m;
    for (tArchLightMesh& mesh : std::span(o.meshes, o.numMeshes))
        if (!readMesh(mesh)) return false;
    return true;
}

} // namespace

int veskArchLighting_ParseArchlighting(tWorld* w, int pass) {
    if (pass) veskArchLighting_FreeAll(w);
    // Met twice, the first objects would be lost.
    if (w->archLights) return 0;
    int n = 0;
    if (!veskWorld_ReadCount(" num archobjects %lld", kObjectBytes, &n)) return 0;
    // A section with no objects is valid, and has to leave here because veskArchLighting_NewArray
    // refuses a count of 0.
    if (n == 0) return 1;
    if (!veskArchLighting_NewArray(w, (uint32_t)n)) return 0;
    // A cut file, or a line that promises what the file cannot hold, fails
    // the section rather than leave objects half read.
    for (uint32_t i = 0; i < w->numArchLights; ++i)
        if (!readObject(w->archLights[i])) {
            STD_ERROR("Bad arch lighting, line %d.\n", stdConffile_cur.lineNum);
            return 0;
        }
    return 1;
}

int veskArchLighting_NewArray(tWorld* w, uint32_t n) {
    if (w->archLights || n == 0) return 0;
    w->archLights = static_cast<tArchLighting*>(allocZeroed(n, sizeof(tArchLighting)));
    if (!w->archLights) return 0;
    w->numArchLights = n;
    return 1;
}

void veskArchLighting_FreeAll(tWorld* w) {
    if (!w->archLights) return;
    for (uint32_t i = 0; i < w->numArchLights; ++i) veskArchLighting_Free(&w->archLights[i]);
    hs()->memFree(w->archLights);
    w->archLights = nullptr;
    w->numArchLights = 0;
}

void veskArchLighting_Free(tArchLighting* o) {
    if (!o->meshes) return;
    for (uint32_t i = 0; i < o->numMeshes; ++i) freeMesh(o->meshes[i]);
    hs()->memFree(o->meshes);
    o->meshes = nullptr;
    o->numMeshes = 0;
}

int veskArchLighting_NewMeshes(tArchLighting* o, const tModel* model) {
    veskArchLighting_Free(o);
    // A missing model or geoset is a failure, but a geoset 0 without meshes succeeds with an empty
    // object. The object's earlier meshes are gone in either case.
    if (!model || model->numGeosets == 0) return 0;
    const tModelGeoset& g = model->geosets[0];
    if (g.numMeshes == 0) return 1;
    o->meshes = static_cast<tArchLightMesh*>(allocZeroed(g.numMeshes, sizeof(tArchLightMesh)));
    if (!o->meshes) return 0;
    o->numMeshes = g.numMeshes;
    for (uint32_t i = 0; i < g.numMeshes; ++i)
        if (!allocMesh(o->meshes[i], g.meshes[i].numVertices)) {
            veskArchLighting_Free(o);
            return 0;
        }
    return 1;
}

void veskArchLighting_Copy(tArchLighting* to, const tArchLighting* from) {
    for (uint32_t i = 0; i < to->numMeshes && i < from->numMeshes; ++i) {
        tArchLightMesh& d = to->meshes[i];
        const tArchLightMesh& s = from->meshes[i];
        // Meshes of different size are passed over whole, not cut to the shorter one; empty ones
        // have no arrays to copy.
        if (d.numVertices != s.numVertices || !d.numVertices) continue;
        const size_t bytes = d.numVertices * sizeof(float);
        memcpy(d.light, s.light, bytes);
        memcpy(d.red, s.red, bytes);
        memcpy(d.green, s.green, bytes);
        memcpy(d.blue, s.blue, bytes);
    }
}

tArchLighting* veskArchLighting_Get(const tWorld* w, int32_t index) {
    if (!w || !w->archLights || index < 0 || (uint32_t)index >= w->numArchLights) return nullptr;
    return &w->archLights[index];
}

int veskArchLighting_Lend(tArchLighting* o, tModel* model, int device) {
    // Lending twice would save the object's own arrays in `kept` and lose the model's pointers, so
    // an object already lent is refused.
    if (!o || !model || o->lent || model->numGeosets == 0) return 0;
    tModelGeoset& g = model->geosets[0];
    // The section does not know the model: only an object of the same shape
    // can stand in without reading or writing past either side's arrays.
    if (o->numMeshes != g.numMeshes) return 0;
    // All counts are compared before the first pointer is changed, so a refusal leaves the model
    // untouched.
    for (uint32_t i = 0; i < g.numMeshes; ++i)
        if (o->meshes[i].numVertices != g.meshes[i].numVertices) return 0;
    for (uint32_t i = 0; i < g.numMeshes; ++i) {
        tArchLightMesh& a = o->meshes[i];
        tModelMesh& m = g.meshes[i];
        if (!a.numVertices) continue;
        if (device) {
            a.kept[0] = m.redLight;
            a.kept[1] = m.greenLight;
            a.kept[2] = m.blueLight;
            m.redLight = a.red;
            m.greenLight = a.green;
            m.blueLight = a.blue;
        } else {
            a.kept[0] = m.vertexIntensities;
            m.vertexIntensities = a.light;
        }
    }
    // Remembers which set of pointers was exchanged, so that veskArchLighting_Return undoes that
    // set without being told about the device.
    o->lent = device ? 2 : 1;
    return 1;
}

void veskArchLighting_Return(tArchLighting* o, tModel* model) {
    if (!o || !model || !o->lent) return;
    tModelGeoset& g = model->geosets[0];
    for (uint32_t i = 0; i < g.numMeshes && i < o->numMeshes; ++i) {
        tArchLightMesh& a = o->meshes[i];
        tModelMesh& m = g.meshes[i];
        // Passes over the same meshes as the lending did; their `kept` pointers were never filled
        // and would overwrite the model's with null.
        if (!a.numVertices) continue;
        if (o->lent == 2) {
            m.redLight = a.kept[0];
            m.greenLight = a.kept[1];
            m.blueLight = a.kept[2];
        } else {
            m.vertexIntensities = a.kept[0];
        }
        a.kept[0] = a.kept[1] = a.kept[2] = nullptr;
    }
    o->lent = 0;
}
