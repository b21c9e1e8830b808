/*
 * Reads the adjoins and surfaces of a level, ties each surface to its adjoin, and answers
 * questions about them in play. Adjoins come first, because a surface line names its adjoin by
 * position; materials are named by position too, so their order table is dropped only after the
 * surfaces. Surfaces leave the parser with a null sector, which the validity checks look for.
 * Later changes are flagged on the surface and queued in g_changed, whose pointers lead into the
 * surface array.
 */
#include "Engine/veskSurface.h"

#include <cstdio>
#include <cstring>

#include "Engine/veskIntersect.h"
#include "Engine/veskMain.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdConffile.h"
#include "General/stdPlatform.h"

namespace {

tSurface* g_changed[SURFACE_MAX_CHANGED];
int g_numChanged;

// The fewest bytes an adjoin line ("0 0 0 0") and a surface line (28
// tokens) can take, for the count checks.
constexpr int kAdjoinLineBytes = 8;
// The 28 tokens are the 10 fixed ones and 6 for each of 3 vertices; with a character and a
// separator apiece they take 56 bytes.
constexpr int kSurfaceLineBytes = 56;
// Tokens of a surface line before its vertex pairs.
constexpr int kFixedTokens = 10;

tHostServices* hs() {
    return veskMain_pHS;
}

int numArgs() {
    return stdConffile_cur.args.numArgs;
}

// The whole array is made before the first line is read, since a mirror may point at an adjoin
// further down.
int parseAdjoins(tWorld* w) {
    int n = 0;
    if (!veskWorld_ReadCount(" world adjoins %lld", kAdjoinLineBytes, &n)) return 0;
    if (n == 0) return 1;
    if (!veskSurface_NewAdjoins(w, (uint32_t)n)) return 0;
    w->numAdjoins = (uint32_t)n;
    for (int i = 0; i < n; ++i) {
        tAdjoin& a = w->adjoins[i];
        int index = 0, mirror = 0;
        if (!stdConffile_ReadArgs() || numArgs() < 4) return 0;
        if (!veskWorld_ArgInt(0, &index) || !veskWorld_ArgHex(1, &a.flags) ||
            !veskWorld_ArgInt(2, &mirror) || !veskWorld_ArgFloat(3, &a.distance))
            return 0;
        // After this check no parsed adjoin has a null mirror, which the last loop of
        // parseSurfaces relies on.
        if (mirror < 0 || mirror >= n) return 0;
        a.mirror = &w->adjoins[mirror];
    }
    return 1;
}

// The adjoin cannot be looked or lit through: it is closed, or its surface
// draws an opaque cel there.
bool blocksView(const tAdjoin& a, const tSurface& s) {
    return !(a.flags & ADJOIN_OPEN) || !veskSurface_CanSeeThrough(&s);
}

// Fills one zeroed surface and returns 0 at the first fault, leaving it half filled. The vertex
// and light numbers are gathered on the stack before the block is allocated; from then on
// veskSurface_FreeAll finds the block through the face.
int parseSurfaceLine(tWorld* w, tSurface& s) {
    if (!stdConffile_ReadArgs()) return 0;
    const int tokens = numArgs();
    tFace& f = s.face;
    int index = 0, material = 0, adjoin = 0, k = 0;
    uint32_t faceFlags = 0;
    if (tokens < kFixedTokens || !veskWorld_ArgInt(0, &index) || !veskWorld_ArgInt(1, &material) ||
        !veskWorld_ArgHex(2, &s.flags) || !veskWorld_ArgHex(3, &faceFlags) ||
        !veskWorld_ArgInt(4, &f.geometryMode) || !veskWorld_ArgInt(5, &f.lightingMode) ||
        !veskWorld_ArgInt(6, &f.textureMode) || !veskWorld_ArgInt(7, &adjoin) ||
        !veskWorld_ArgFloat(8, &f.extraLight) || !veskWorld_ArgInt(9, &k))
        return 0;
    // Positions in the "materials" section's order; negative: none.
    if (material >= veskMaterial_GetOrderCount()) return 0;
    f.material = material < 0 ? nullptr : veskMaterial_GetOrdered(material);
    if (!(veskMain_state.loadFlags & 1)) faceFlags &= ~SURFACE_FACE_LOAD_ONLY;
    f.flags = faceFlags;
    const bool textured = f.material && (f.material->type & MATERIAL_TEXTURED);
    // The material overrules the file's geometry mode: 0 without a material, 3 for one without a
    // texture, which also loses the sky flags.
    if (!f.material) {
        f.geometryMode = 0;
    } else if (!textured) {
        f.geometryMode = 3;
        s.flags &= ~(uint32_t)(SURFACE_HORIZON_SKY | SURFACE_CEILING_SKY);
    }
    // Tested after the sky flags may have been cleared, so a surface whose untextured material
    // cost it those flags keeps the file's lighting mode.
    if (s.flags & (SURFACE_HORIZON_SKY | SURFACE_CEILING_SKY)) f.lightingMode = 0;

    // k vertex pairs and four light values a vertex must all be there.
    if (k < SURFACE_MIN_VERTICES || k > SURFACE_MAX_VERTICES || tokens < kFixedTokens + 6 * k)
        return 0;
    int32_t vertices[SURFACE_MAX_VERTICES], texVertices[SURFACE_MAX_VERTICES];
    for (int j = 0; j < k; ++j) {
        int v = 0, t = 0;
        if (!veskWorld_ArgInt(kFixedTokens + 2 * j, &v) ||
            !veskWorld_ArgInt(kFixedTokens + 2 * j + 1, &t))
            return 0;
        if (v < 0 || (uint32_t)v >= w->numVertices) return 0;
        // Texture vertices are kept, and checked, for a textured material only.
        if (textured && (t < 0 || (uint32_t)t >= w->numTexVertices)) return 0;
        vertices[j] = v;
        texVertices[j] = t;
    }
    // Four values a vertex: light, red, green, blue. One array unless a
    // vertex's first three differ.
    float values[4 * SURFACE_MAX_VERTICES];
    bool colored = false;
    // With k = 4 the pairs are tokens 10 to 17 and the lights 18 to 33, the 34 tokens asked for
    // above.
    const int first = kFixedTokens + 2 * k;
    for (int j = 0; j < 4 * k; ++j)
        if (!veskWorld_ArgFloat(first + j, &values[j])) return 0;
    for (int j = 0; j < k; ++j) {
        const float* v = &values[4 * j];
        if (v[0] != v[1] || v[1] != v[2]) colored = true;
    }
    const int blocks = colored ? 4 : 1;
    // The values decide, not the file's flag, so the flag and numLightBlocks agree.
    if (colored)
        s.flags |= SURFACE_COLORED_LIGHT;
    else
        s.flags &= ~(uint32_t)SURFACE_COLORED_LIGHT;

    // The surface's arrays share one block headed by the vertex indices: a
    // level holds tens of thousands of surfaces.
    size_t indexBytes = (size_t)k * sizeof(int32_t);
    // With k = 4, a textured and coloured surface takes 16 + 16 + 64 = 96 bytes, an untextured one
    // with plain light 16 + 16 = 32.
    size_t bytes = indexBytes * (textured ? 2 : 1) + (size_t)(blocks * k) * sizeof(float);
    auto* block = static_cast<unsigned char*>(hs()->memAlloc(bytes));
    if (!block) return 0;
    f.numVertices = (uint32_t)k;
    f.vertexIndices = reinterpret_cast<int32_t*>(block);
    memcpy(f.vertexIndices, vertices, indexBytes);
    unsigned char* next = block + indexBytes;
    if (textured) {
        f.texVertexIndices = reinterpret_cast<int32_t*>(next);
        memcpy(f.texVertexIndices, texVertices, indexBytes);
        next += indexBytes;
    }
    s.lights = reinterpret_cast<float*>(next);
    s.numLightBlocks = (uint32_t)blocks;
    // Turns values grouped by vertex into blocks grouped by kind: with k = 3, the red of vertex 1
    // goes from values[5] to lights[4]. A single block keeps the light value alone.
    for (int b = 0; b < blocks; ++b)
        for (int j = 0; j < k; ++j) s.lights[b * k + j] = values[4 * j + b];

    // Only -1 means no adjoin; other negative numbers fail the section.
    if (adjoin != -1) {
        if (adjoin < 0 || (uint32_t)adjoin >= w->numAdjoins) return 0;
        tAdjoin& a = w->adjoins[adjoin];
        // Carried twice, the sector's adjoin list would run in a circle.
        if (a.surface) return 0;
        a.surface = &s;
        s.adjoin = &a;
        // Needs the material, geometry mode and flags of the face set above, as
        // veskSurface_CanSeeThrough reads them.
        if (blocksView(a, s)) a.flags |= ADJOIN_NOT_SEEN_THROUGH;
    }
    return 1;
}

int parseSurfaces(tWorld* w) {
    int m = 0;
    if (!veskWorld_ReadCount(" world surfaces %lld", kSurfaceLineBytes, &m)) return 0;
    if (m > 0 && !veskSurface_NewArray(w, (uint32_t)m)) return 0;
    for (int i = 0; i < m; ++i)
        if (!parseSurfaceLine(w, w->surfaces[i])) return 0;
    for (int i = 0; i < m; ++i) {
        int index = 0;
        tVector3& n = w->surfaces[i].face.normal;
        if (!stdConffile_ReadLine() ||
            veskWorld_Scan(stdConffile_cur.line, "%d: %f %f %f", &index, &n.x, &n.y, &n.z) != 4)
            return 0;
    }
    // An adjoin whose mirror no surface carries would lead nowhere.
    for (uint32_t i = 0; i < w->numAdjoins; ++i)
        if (!w->adjoins[i].mirror->surface) return 0;
    return 1;
}

bool networkGame() {
    return veskServices_Players()->netMode != 0;
}

} // namespace

int veskSurface_ParseSurfaces(tWorld* w, int) {
    int ok = parseAdjoins(w) && parseSurfaces(w);
    // The material positions serve this list only.
    veskMaterial_FreeOrder();
    return ok;
}

int veskSurface_NewArray(tWorld* w, uint32_t count) {
    if (!w || !count) return 0;
    w->surfaces = static_cast<tSurface*>(hs()->memAlloc((size_t)count * sizeof(tSurface)));
    if (!w->surfaces) return 0;
    memset(w->surfaces, 0, (size_t)count * sizeof(tSurface));
    w->numSurfaces = count;
    for (uint32_t i = 0; i < count; ++i) {
        tSurface& s = w->surfaces[i];
        // Initialised before the indices are set, so that it cannot undo them.
        gfxFace_Init(&s.face);
        s.index = s.face.index = i;
    }
    return 1;
}

int veskSurface_NewAdjoins(tWorld* w, uint32_t count) {
    if (!w) return 0;
    w->adjoins = nullptr;
    w->sizeAdjoins = w->numAdjoins = 0;
    if (!count) return 1;
    w->adjoins = static_cast<tAdjoin*>(hs()->memAlloc((size_t)count * sizeof(tAdjoin)));
    if (!w->adjoins) return 0;
    memset(w->adjoins, 0, (size_t)count * sizeof(tAdjoin));
    w->sizeAdjoins = count;
    return 1;
}

void veskSurface_FreeAll(tWorld* w) {
    // Each surface's arrays are one block, headed by its vertex indices.
    for (uint32_t i = 0; w->surfaces && i < w->numSurfaces; ++i)
        if (w->surfaces[i].face.vertexIndices) hs()->memFree(w->surfaces[i].face.vertexIndices);
    if (w->surfaces) hs()->memFree(w->surfaces);
    w->surfaces = nullptr;
    w->numSurfaces = 0;
    // The queued pointers may lead into the array just freed, and a later flush would send them.
    g_numChanged = 0;
    if (w->adjoins) hs()->memFree(w->adjoins);
    w->adjoins = nullptr;
    w->numAdjoins = w->sizeAdjoins = 0;
}

tSurface* veskSurface_GetByIndex(int index) {
    tWorld* w = veskWorld_pCurWorld;
    if (!w || index < 0 || (uint32_t)index >= w->numSurfaces) return nullptr;
    return &w->surfaces[index];
}

int veskSurface_CanSeeThrough(const tSurface* surface) {
    const tFace& f = surface->face;
    if (!f.material || f.geometryMode == 0 || (f.flags & FACE_FLAG_TRANSLUCENT)) return 1;
    const tMaterialCel* cel = gfxMaterial_GetCel(f.material, f.cel);
    return cel && (cel->flags & MATERIAL_CEL_TEXTURED) && cel->texture &&
           (cel->texture->flags & MATERIAL_TEXTURE_COLORKEY);
}

int veskSurface_IsValid(const tSurface* surface) {
    return surface && surface->sector;
}

int veskSurface_CheckSectors(const tWorld* w) {
    for (uint32_t i = 0; i < w->numSurfaces; ++i)
        if (!w->surfaces[i].sector) return 0;
    return 1;
}

// Flags 0x3 become 0x22 here, and veskSurface_OpenAdjoin makes them 0x3 again. An adjoin already
// closed gets no mark and so stays closed. The mirror is not touched: each side needs its own
// call.
void veskSurface_CloseAdjoin(tAdjoin* a) {
    if (!(a->flags & ADJOIN_OPEN)) return;
    a->flags &= ~(uint32_t)ADJOIN_OPEN;
    a->flags |= ADJOIN_CLOSED_BY_SECTOR;
}

void veskSurface_OpenAdjoin(tAdjoin* a) {
    if (!(a->flags & ADJOIN_CLOSED_BY_SECTOR)) return;
    a->flags &= ~(uint32_t)ADJOIN_CLOSED_BY_SECTOR;
    a->flags |= ADJOIN_OPEN;
}

// The vertices come from the current world, so the surface has to belong to it. Without a world or
// vertices `out` is zero; without a sector it holds the average, though the result is 0.
int veskSurface_GetCenter(const tSurface* s, tVector3* out) {
    *out = tVector3{};
    const tWorld* w = veskWorld_pCurWorld;
    if (!w || !s->face.numVertices) return 0;
    for (uint32_t i = 0; i < s->face.numVertices; ++i)
        gfxVector_Add3InPlace(out, &w->vertices[s->face.vertexIndices[i]]);
    float inv = 1.0f / (float)s->face.numVertices;
    out->x *= inv;
    out->y *= inv;
    out->z *= inv;
    if (!s->sector) return 0;
    // Radius 0 tests the bare point. Rounding can put the average just outside the sector, hence
    // one small step along the normal and a second test; `out` keeps the step even when that
    // fails.
    if (veskIntersect_SphereInSector(out, 0.0f, s->sector)) return 1;
    out->x += s->face.normal.x * 0.0002f;
    out->y += s->face.normal.y * 0.0002f;
    out->z += s->face.normal.z * 0.0002f;
    return veskIntersect_SphereInSector(out, 0.0f, s->sector);
}

void veskSurface_Damaged(tSurface* surface, tThing* source, float amount, uint32_t damageClass) {
    if (veskServices_Players()->multiplayer && source && (source->flags & THINGF_REMOTE)) return;
    if (!(surface->flags & SURFACE_SCRIPT_LINKS)) return;
    // A null source is passed on as it is. The class travels as a float, exact up to 16777216.
    veskServices_Ask(veskServices_cur.script.sendMessageToSurfaceEx, 0.0f, surface, source,
                     (int)COGMSG_DAMAGED, amount, (float)damageClass, 0.0f, 0.0f);
}

// A full queue leaves the surface out of the next send, but its flag is set all the same.
void veskSurface_MarkChanged(tSurface* s) {
    s->flags |= SURFACE_CHANGED;
    if (g_numChanged < SURFACE_MAX_CHANGED) g_changed[g_numChanged++] = s;
}

void veskSurface_FlushChanged() {
    // Outside a network game the queue fills to 32 and then takes no more until
    // veskSurface_FreeAll empties it.
    if (!networkGame()) return;
    for (int i = 0; i < g_numChanged; ++i)
        veskServices_Tell(veskServices_cur.game.syncSendSurface, g_changed[i], -1, 0xFFu);
    g_numChanged = 0;
}
