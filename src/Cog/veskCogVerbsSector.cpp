// The sector verbs. Each pops its arguments last first and pushes at most
// one result; a change other machines must see goes through the sector
// queue under the sync condition: kind 1 the whole state, kind 0 the flags.
#include "Cog/veskCogVerbsSector.h"

#include "Cog/veskCogVM.h"
#include "Engine/veskAnimate.h"
#include "Engine/veskIntersect.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskWorld.h"
#include "Render/gfxColormap.h"

namespace {

// These numbers go to veskSector_MarkChanged as they stand, so their values matter, not just their
// names.
enum { kFlagsOnly = 0, kFullState = 1 };

// The verbs call this after writing the sector. Whether the change is queued at all depends on the
// running cog, through veskCog_Syncs.
void sync(tCog* cog, tSector* s, uint32_t kind) {
    if (veskCog_Syncs(cog)) veskSector_MarkChanged(s, kind);
}

void pushVector(tCog* cog, const tVector3& v) {
    veskCogVM_PushVector(cog, v.x, v.y, v.z);
}

// Holds a value to 0..1: 1.4 becomes 1 and -0.2 becomes 0. NaN fails both comparisons and also
// becomes 0.
float unit(float v) {
    return v > 1.0f ? 1.0f : v > 0.0f ? v : 0.0f;
}

// The field is a template argument, so one body serves the tint, the thrust and the centre.
// Without a sector the script gets the zero vector.
template <tVector3 tSector::*Field> void verbGetVector(tCog* cog) {
    const tSector* s = veskCogVM_PopSector(cog);
    pushVector(cog, s ? s->*Field : tVector3{0, 0, 0});
}
// Serves the extra and the ambient light in the same way, with 0 for no sector.
template <float tSector::*Field> void verbGetLight(tCog* cog) {
    const tSector* s = veskCogVM_PopSector(cog);
    veskCogVM_PushFlex(cog, s ? s->*Field : 0.0f);
}

void verbSetSectorTint(tCog* cog) {
    float rgb[3];
    veskCogVM_PopVector(cog, rgb);
    tSector* s = veskCogVM_PopSector(cog);
    if (!s) return;
    // Each component is limited on its own, so a tint of (2, 0.5, -1) is stored as (1, 0.5, 0).
    s->tint = {unit(rgb[0]), unit(rgb[1]), unit(rgb[2])};
    sync(cog, s, kFullState);
}

// A ramp is each machine's own; a light set at once is shared.
void verbSetSectorLight(tCog* cog) {
    const float secs = veskCogVM_PopFlex(cog);
    const float light = veskCogVM_PopFlex(cog);
    tSector* s = veskCogVM_PopSector(cog);
    // Written as a negated >= so that a NaN light is refused together with the negative ones.
    if (!s || !(light >= 0.0f)) return;
    // With a time given, the animation takes the light over and the verb returns before sync, so
    // nothing is queued for the other machines.
    if (secs != 0.0f) {
        veskAnimate_SectorLight(s, light, secs, 0);
        return;
    }
    s->extraLight = light;
    sync(cog, s, kFullState);
}
void verbSetSectorAmbientLight(tCog* cog) {
    const float v = veskCogVM_PopFlex(cog);
    tSector* s = veskCogVM_PopSector(cog);
    // Written directly and not queued, unlike the extra light that verbSetSectorLight sets at
    // once.
    if (s && v >= 0.0f) s->ambientLight = v;
}
void verbChangeAllSectorsLight(tCog* cog) {
    const float delta = veskCogVM_PopFlex(cog);
    tWorld* w = veskWorld_pCurWorld;
    // The loop condition carries the tests for a world and its sectors, so without them it ends
    // before the first step. The delta is added without limits: 0.25 with a delta of -0.5 becomes
    // -0.25.
    for (uint32_t i = 0; w && w->sectors && i < w->numSectors; ++i)
        w->sectors[i].extraLight += delta;
}

// Closes the open adjoins once, or reopens those it closed; anything else
// changes and sends nothing.
void verbSetSectorAdjoins(tCog* cog) {
    const int32_t open = veskCogVM_PopInt(cog);
    tSector* s = veskCogVM_PopSector(cog);
    if (!s) return;
    // Read before either call below, so the choice rests on the state the sector had on entry.
    // Closing a closed sector or opening an open one takes the early return.
    const bool closed = s->flags & SECTOR_ADJOINS_CLOSED;
    if (!open && !closed)
        veskSector_CloseAdjoins(s);
    else if (open && closed)
        veskSector_OpenAdjoins(s);
    else
        return;
    sync(cog, s, kFlagsOnly);
}

int32_t colormapIndex(const tSector* s) {
    const tWorld* w = veskWorld_pCurWorld;
    if (!s || !w || !w->colormaps || !s->colormap) return -1;
    // The index is the distance from the start of the world's colormap table, so the tests above
    // must first make sure that both pointers exist.
    const ptrdiff_t i = s->colormap - w->colormaps;
    return i >= 0 && i < (ptrdiff_t)w->numColormaps ? (int32_t)i : -1;
}
void verbGetColormap(tCog* cog) {
    veskCogVM_PushInt(cog, colormapIndex(veskCogVM_PopSector(cog)));
}
void verbSetColormap(tCog* cog) {
    const int32_t i = veskCogVM_PopInt(cog);
    tSector* s = veskCogVM_PopSector(cog);
    const tWorld* w = veskWorld_pCurWorld;
    // The sign is tested before the cast to unsigned. An index that is out of range leaves the
    // sector's colormap as it was.
    if (!s || !w || i < 0 || (uint32_t)i >= w->numColormaps) return;
    // The sector keeps a pointer into the world's table, not a copy; colormapIndex relies on this
    // to turn it back into a number.
    s->colormap = &w->colormaps[i];
    sync(cog, s, kFullState);
}

// The direction is scaled, not normalised; the zero direction stops it.
void verbSetSectorThrust(tCog* cog) {
    const float magnitude = veskCogVM_PopFlex(cog);
    float d[3];
    const int popped = veskCogVM_PopVector(cog, d);
    tSector* s = veskCogVM_PopSector(cog);
    if (!s || !popped) return;
    // The direction decides, not the product: a direction of (0, 0, 2) with magnitude 3 stores (0,
    // 0, 6), while magnitude 0 stores a zero thrust but still sets the flag.
    if (d[0] != 0.0f || d[1] != 0.0f || d[2] != 0.0f) {
        s->flags |= SECTOR_HAS_THRUST;
        s->thrust = {d[0] * magnitude, d[1] * magnitude, d[2] * magnitude};
    } else {
        // The flag and the vector are changed together, so a sector without the flag is not left
        // with an old thrust.
        s->flags &= ~(uint32_t)SECTOR_HAS_THRUST;
        s->thrust = {0, 0, 0};
    }
    sync(cog, s, kFullState);
}

void verbGetSectorFlags(tCog* cog) {
    const tSector* s = veskCogVM_PopSector(cog);
    veskCogVM_PushInt(cog, s ? (int32_t)s->flags : -1);
}
template <bool Set> void verbChangeSectorFlags(tCog* cog) {
    const uint32_t bits = (uint32_t)veskCogVM_PopInt(cog);
    tSector* s = veskCogVM_PopSector(cog);
    // With no bits to change there is nothing to send, so the verb leaves before sync.
    if (!s || !bits) return;
    if (Set)
        s->flags |= bits;
    else
        s->flags &= ~bits;
    sync(cog, s, kFlagsOnly);
}

// Null is dealt with here and answered with -1, which is why numVertices and numSurfaces can read
// the sector without a test.
template <int (*Count)(const tSector*)> void verbCount(tCog* cog) {
    const tSector* s = veskCogVM_PopSector(cog);
    veskCogVM_PushInt(cog, s ? Count(s) : -1);
}
int numVertices(const tSector* s) {
    return (int)s->numVertices;
}
int numSurfaces(const tSector* s) {
    return (int)s->numSurfaces;
}

void verbGetSectorCount(tCog* cog) {
    const tWorld* w = veskWorld_pCurWorld;
    veskCogVM_PushInt(cog, w ? (int32_t)w->numSectors : -1);
}
void verbGetSectorVertexPos(tCog* cog) {
    const int32_t i = veskCogVM_PopInt(cog);
    const tSector* s = veskCogVM_PopSector(cog);
    const tWorld* w = veskWorld_pCurWorld;
    tVector3 v = {0, 0, 0};
    if (s && w && i >= 0 && (uint32_t)i < s->numVertices) {
        // Two steps, each with its own range test: i picks an entry of the sector's list, and that
        // entry is an index into the world's vertices. If either is out of range the script gets
        // the zero vector.
        const int32_t k = s->vertexIndices[i];
        if (k >= 0 && (uint32_t)k < w->numVertices) v = w->vertices[k];
    }
    pushVector(cog, v);
}
void verbGetSectorSurfaceRef(tCog* cog) {
    const int32_t i = veskCogVM_PopInt(cog);
    const tSector* s = veskCogVM_PopSector(cog);
    // The script names a surface by its place in the sector and gets back the surface's own index,
    // or -1.
    veskCogVM_PushInt(cog, s && s->surfaces && i >= 0 && (uint32_t)i < s->numSurfaces
                               ? (int32_t)s->surfaces[i].index
                               : -1);
}
void verbSyncSector(tCog* cog) {
    // Queues the whole state directly, without asking veskCog_Syncs as the helper above does.
    if (tSector* s = veskCogVM_PopSector(cog)) veskSector_MarkChanged(s, kFullState);
}

void verbFindSectorAtPos(tCog* cog) {
    float p[3];
    veskCogVM_PopVector(cog, p);
    const tVector3 at = {p[0], p[1], p[2]};
    const tWorld* w = veskWorld_pCurWorld;
    const tSector* s = w ? veskSector_FindAtPos(w, &at) : nullptr;
    veskCogVM_PushInt(cog, s ? (int32_t)s->index : -1);
}
void verbIsSphereInSector(tCog* cog) {
    // The script's order is centre, radius, sector, so here the sector comes off first, not last
    // as in the other verbs.
    const tSector* s = veskCogVM_PopSector(cog);
    const float radius = veskCogVM_PopFlex(cog);
    float c[3];
    veskCogVM_PopVector(cog, c);
    const tVector3 centre = {c[0], c[1], c[2]};
    // A missing sector and a negative or NaN radius both answer 0, and the intersection test is
    // then not run.
    veskCogVM_PushInt(
        cog, s && radius >= 0.0f && veskIntersect_SphereInSector(&centre, radius, s) ? 1 : 0);
}

// In the table's registration order; aliases share a handler.
constexpr tCogVerb kVerbs[] = {
    {"getsectortint", verbGetVector<&tSector::tint>},
    {"setsectortint", verbSetSectorTint},
    {"setsectoradjoins", verbSetSectorAdjoins},
    {"sectoradjoins", verbSetSectorAdjoins},
    {"getsectorlight", verbGetLight<&tSector::extraLight>},
    {"setsectorlight", verbSetSectorLight},
    {"sectorlight", verbSetSectorLight},
    {"getcolormap", verbGetColormap},
    {"getsectorcolormap", verbGetColormap},
    {"setcolormap", verbSetColormap},
    {"setsectorcolormap", verbSetColormap},
    {"getsectorthrust", verbGetVector<&tSector::thrust>},
    {"setsectorthrust", verbSetSectorThrust},
    {"sectorthrust", verbSetSectorThrust},
    {"getsectorflags", verbGetSectorFlags},
    {"setsectorflags", verbChangeSectorFlags<true>},
    {"clearsectorflags", verbChangeSectorFlags<false>},
    {"getsectorthingcount", verbCount<veskSector_ThingCount>},
    {"sectorthingcount", verbCount<veskSector_ThingCount>},
    {"getsectorplayercount", verbCount<veskSector_PlayerCount>},
    {"sectorplayercount", verbCount<veskSector_PlayerCount>},
    {"getsectorcount", verbGetSectorCount},
    {"getsectorcenter", verbGetVector<&tSector::center>},
    {"getnumsectorvertices", verbCount<numVertices>},
    {"getsectorvertexpos", verbGetSectorVertexPos},
    {"getnumsectorsurfaces", verbCount<numSurfaces>},
    {"getsectorsurfaceref", verbGetSectorSurfaceRef},
    {"syncsector", verbSyncSector},
    {"changeallsectorslight", verbChangeAllSectorsLight},
    {"findsectoratpos", verbFindSectorAtPos},
    {"issphereinsector", verbIsSphereInSector},
    {"getsectorambientlight", verbGetLight<&tSector::ambientLight>},
    {"setsectorambientlight", verbSetSectorAmbientLight},
};
// Stops the build when an entry is added or dropped without changing the number here.
static_assert(sizeof kVerbs / sizeof kVerbs[0] == 33);

} // namespace

void veskCogVerbsSector_Register(tCogSymbolTable* globals) {
    veskCog_RegisterVerbs(globals, kVerbs);
}
