// The surface verbs. Each pops its arguments last first and pushes at most
// one result; a change other machines must see goes through the surface
// queue under the sync condition.
#include "Cog/veskCogVerbsSurface.h"

#include "Cog/veskCogVM.h"
#include "Engine/veskAnimate.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskWorld.h"
#include "Render/gfxMaterial.h"

namespace {

void pushVector(tCog* cog, const tVector3& v) {
    veskCogVM_PushVector(cog, v.x, v.y, v.z);
}

// Callers run this after the write and once the surface is known to exist, since s is passed on
// untested.
void sync(tCog* cog, tSurface* s) {
    if (veskCog_Syncs(cog)) veskSurface_MarkChanged(s);
}

// Vertex i of the surface, when it has one.
bool hasVertex(const tSurface* s, int32_t i) {
    // A null surface fails here, so verbs can hand over what they popped without testing it first.
    // On a face of 4 vertices, indices 0 to 3 pass while -1 and 4 fail.
    return s && i >= 0 && (uint32_t)i < s->face.numVertices;
}
// Its light value, and its red, green and blue with coloured lights.
bool hasVertexLight(const tSurface* s, int32_t i) {
    // The first light block has one value per vertex, so an index that passed hasVertex can
    // address it directly once the array exists.
    return hasVertex(s, i) && s->lights && s->numLightBlocks >= 1;
}
bool hasVertexRGB(const tSurface* s, int32_t i) {
    // The flag alone does not prove the storage: colour lies in the second to fourth blocks, so
    // all four must be there before an index past the first is used.
    return hasVertexLight(s, i) && (s->flags & SURFACE_COLORED_LIGHT) && s->numLightBlocks == 4;
}

// ---- Geometry and lights ------------------------------------------------

void verbGetSurfaceAdjoin(tCog* cog) {
    // Goes from the surface's adjoin to the mirror adjoin and gives the index of the surface that
    // one belongs to, which is the other side of the opening. A gap anywhere along that chain
    // gives -1.
    const tSurface* s = veskCogVM_PopSurface(cog);
    const tAdjoin* mirror = s && s->adjoin ? s->adjoin->mirror : nullptr;
    veskCogVM_PushInt(cog, mirror && mirror->surface ? (int32_t)mirror->surface->index : -1);
}
void verbGetSurfaceSector(tCog* cog) {
    const tSurface* s = veskCogVM_PopSurface(cog);
    veskCogVM_PushInt(cog, s && s->sector ? (int32_t)s->sector->index : -1);
}
// Takes no argument, so nothing is popped; without a current world the count is -1, which keeps it
// apart from a world with 0 surfaces.
void verbGetSurfaceCount(tCog* cog) {
    const tWorld* w = veskWorld_pCurWorld;
    veskCogVM_PushInt(cog, w ? (int32_t)w->numSurfaces : -1);
}
void verbGetNumSurfaceVertices(tCog* cog) {
    const tSurface* s = veskCogVM_PopSurface(cog);
    veskCogVM_PushInt(cog, s ? (int32_t)s->face.numVertices : -1);
}
void verbGetSurfaceVertexPos(tCog* cog) {
    const int32_t i = veskCogVM_PopInt(cog);
    const tSurface* s = veskCogVM_PopSurface(cog);
    const tWorld* w = veskWorld_pCurWorld;
    tVector3 v = {0, 0, 0};
    if (hasVertex(s, i) && w) {
        // The face stores indices into the world's vertex array, not positions. The index is
        // tested against that array too, and a bad one leaves the zero vector, which a script
        // cannot tell from a vertex at the origin.
        const int32_t k = s->face.vertexIndices[i];
        if (k >= 0 && (uint32_t)k < w->numVertices) v = w->vertices[k];
    }
    pushVector(cog, v);
}
// A missing surface gives the zero vector, the same answer as a surface centred on the origin.
void verbGetSurfaceCenter(tCog* cog) {
    const tSurface* s = veskCogVM_PopSurface(cog);
    tVector3 c = {0, 0, 0};
    if (s) veskSurface_GetCenter(s, &c);
    pushVector(cog, c);
}
void verbGetSurfaceNormal(tCog* cog) {
    const tSurface* s = veskCogVM_PopSurface(cog);
    pushVector(cog, s ? s->face.normal : tVector3{0, 0, 0});
}

void verbGetSurfaceVertexLight(tCog* cog) {
    const int32_t i = veskCogVM_PopInt(cog);
    const tSurface* s = veskCogVM_PopSurface(cog);
    // -1.0 stands for a missing surface, vertex or light array.
    veskCogVM_PushFlex(cog, hasVertexLight(s, i) ? s->lights[i] : -1.0f);
}
void verbSetSurfaceVertexLight(tCog* cog) {
    const float v = veskCogVM_PopFlex(cog);
    const int32_t i = veskCogVM_PopInt(cog);
    tSurface* s = veskCogVM_PopSurface(cog);
    // Writes only the first block, so the colour values of the vertex stay as they are. The
    // surface is not queued here; verbSyncSurface does that as a separate step.
    if (hasVertexLight(s, i)) s->lights[i] = v;
}
void verbGetSurfaceVertexLightRGB(tCog* cog) {
    const int32_t i = veskCogVM_PopInt(cog);
    const tSurface* s = veskCogVM_PopSurface(cog);
    if (!hasVertexRGB(s, i)) {
        veskCogVM_PushVector(cog, -1.0f, -1.0f, -1.0f);
        return;
    }
    // The blocks lie one after another, n values each, with the plain light first. For n = 4 and i
    // = 2, red is at 6, green at 10 and blue at 14.
    const uint32_t n = s->face.numVertices;
    veskCogVM_PushVector(cog, s->lights[n + i], s->lights[2 * n + i], s->lights[3 * n + i]);
}
void verbSetSurfaceVertexLightRGB(tCog* cog) {
    float rgb[3];
    veskCogVM_PopVector(cog, rgb);
    const int32_t i = veskCogVM_PopInt(cog);
    tSurface* s = veskCogVM_PopSurface(cog);
    // Tested only after all three arguments are popped, so a refused call still leaves the stack
    // balanced.
    if (!hasVertexRGB(s, i)) return;
    const uint32_t n = s->face.numVertices;
    // b + 1 steps over the first block, so the plain light value that verbSetSurfaceVertexLight
    // writes is untouched.
    for (uint32_t b = 0; b < 3; ++b) s->lights[(b + 1) * n + i] = rgb[b];
}

// Nothing is pushed for a missing surface.
void verbGetSurfaceLight(tCog* cog) {
    if (const tSurface* s = veskCogVM_PopSurface(cog)) veskCogVM_PushFlex(cog, s->face.extraLight);
}
// A ramp is each machine's own; a light set at once is shared.
void verbSetSurfaceLight(tCog* cog) {
    const float secs = veskCogVM_PopFlex(cog);
    const float light = veskCogVM_PopFlex(cog);
    tSurface* s = veskCogVM_PopSurface(cog);
    // The negated comparison refuses NaN as well as negative light, which a plain light < 0 would
    // let through.
    if (!s || !(light >= 0.0f)) return;
    if (secs != 0.0f) {
        veskAnimate_SurfaceLight(s, light, secs, 0);
        return;
    }
    s->face.extraLight = light;
    sync(cog, s);
}
// Starts a looping light between low and high and pushes the animation's id, by which a script can
// refer to it later. A missing surface, high below low, a time that is not above zero or no
// animation slot gives -1.
void verbSurfaceLightAnim(tCog* cog) {
    const float secs = veskCogVM_PopFlex(cog);
    const float high = veskCogVM_PopFlex(cog);
    const float low = veskCogVM_PopFlex(cog);
    tSurface* s = veskCogVM_PopSurface(cog);
    const tAnimation* slot = nullptr;
    if (s && high >= low && secs > 0.0f) {
        // The ramp is told only its high end, so low has to be on the face before it starts. The
        // ramp gets half of secs: a value of 2.0 asks for 1.0 second.
        s->face.extraLight = low;
        slot = veskAnimate_SurfaceLight(s, high, secs * 0.5f, ANIMF_LOOP);
    }
    veskCogVM_PushInt(cog, slot ? slot->id : -1);
}
// Marks the surface directly and not through sync(), so the cog's sync condition is not asked
// here. It also serves changes whose own verbs queue nothing, such as vertex lights.
void verbSyncSurface(tCog* cog) {
    if (tSurface* s = veskCogVM_PopSurface(cog)) veskSurface_MarkChanged(s);
}

// ---- Material, cels and slides ------------------------------------------

void verbGetSurfaceMat(tCog* cog) {
    const tSurface* s = veskCogVM_PopSurface(cog);
    veskCogVM_PushInt(cog, s && s->face.material ? s->face.material->index : -1);
}

// A face left without material draws nothing; a cel the new material lacks
// is the material's own.
void verbSetSurfaceMat(tCog* cog) {
    tMaterial* m = veskCogVM_PopMaterial(cog);
    tSurface* s = veskCogVM_PopSurface(cog);
    if (!s) {
        veskCogVM_PushInt(cog, -1);
        return;
    }
    // Read before the new material is stored, since this is the verb's result; -1 also means that
    // the face had no material.
    const int32_t previous = s->face.material ? s->face.material->index : -1;
    s->face.material = m;
    // Geometry and cel are fitted to the material just stored: cel 5 becomes -1 on a material of 4
    // cels, while cel 3 is kept. Giving a material back to a face cleared earlier does not restore
    // its geometry mode, which stays 0 until verbSetFaceGeoMode sets it.
    if (!m)
        s->face.geometryMode = 0;
    else if (s->face.cel >= (int32_t)m->numCels)
        s->face.cel = -1;
    sync(cog, s);
    veskCogVM_PushInt(cog, previous);
}

// A result of -1 has three possible causes: no surface, no material, or a face that shows its
// material's own cel.
void verbGetWallCel(tCog* cog) {
    const tSurface* s = veskCogVM_PopSurface(cog);
    veskCogVM_PushInt(cog, s && s->face.material ? s->face.cel : -1);
}

// -1 (the material's own cel) up to its last cel; the previous cel, or -1
// for a refused one.
void verbSetWallCel(tCog* cog) {
    const int32_t cel = veskCogVM_PopInt(cog);
    tSurface* s = veskCogVM_PopSurface(cog);
    // The cast keeps the comparison signed, so that -1 is not taken for a huge number. With 4 cels
    // the accepted values are -1 to 3.
    if (!s || !s->face.material || cel < -1 || cel >= (int32_t)s->face.material->numCels) {
        veskCogVM_PushInt(cog, -1);
        return;
    }
    // Pushed before the store below, which overwrites the value the script is to get.
    veskCogVM_PushInt(cog, s->face.cel);
    s->face.cel = cel;
    sync(cog, s);
}

// The direction is scaled, not normalised: its length is part of the speed.
void verbSlideWall(tCog* cog) {
    // One unit of script speed is a tenth of a unit of velocity. Speed 5 with direction (0, 2, 0)
    // gives 0.5 * 2, a velocity of (0, 1, 0).
    const float speed = veskCogVM_PopFlex(cog) * 0.1f;
    float d[3];
    const int popped = veskCogVM_PopVector(cog, d);
    tSurface* s = veskCogVM_PopSurface(cog);
    const tAnimation* slot = nullptr;
    if (s && s->face.material && popped) {
        const tVector3 velocity = {d[0] * speed, d[1] * speed, d[2] * speed};
        slot = veskAnimate_SlideSurface(s, &velocity);
        // Without a slot no slide began and the surface is unchanged, so there is nothing to
        // queue.
        if (slot) sync(cog, s);
    }
    veskCogVM_PushInt(cog, slot ? slot->id : -1);
}

// The world's sky offsets; a vector's z is dropped.
template <tVector2 tWorld::*Offset> void verbSetSkyOffset(tCog* cog) {
    float v[3];
    veskCogVM_PopVector(cog, v);
    if (tWorld* w = veskWorld_pCurWorld) w->*Offset = {v[0], v[1]};
}
// The offset is pushed as a full vector with z at 0, the form that verbSetSkyOffset pops. Without
// a world it is zero.
template <tVector2 tWorld::*Offset> void verbGetSkyOffset(tCog* cog) {
    const tWorld* w = veskWorld_pCurWorld;
    const tVector2 o = w ? w->*Offset : tVector2{0, 0};
    veskCogVM_PushVector(cog, o.x, o.y, 0.0f);
}
// Kind is a template argument so that each sky gets a handler of its own with the plain signature
// the table needs. The script passes u before v, and gets the animation's id or -1.
template <int Kind> void verbSlideSky(tCog* cog) {
    const float v = veskCogVM_PopFlex(cog);
    const float u = veskCogVM_PopFlex(cog);
    const tAnimation* slot = veskAnimate_SlideSky(Kind, u, v);
    veskCogVM_PushInt(cog, slot ? slot->id : -1);
}

// ---- Flags and render modes ---------------------------------------------

// The coloured-light flag names four light arrays: set only where they are.
void verbSetSurfaceFlags(tCog* cog) {
    uint32_t bits = (uint32_t)veskCogVM_PopInt(cog);
    tSurface* s = veskCogVM_PopSurface(cog);
    if (!s || !bits) return;
    // Only this one bit is dropped; the others in the same call are still set. It keeps the flag
    // in step with the storage that hasVertexRGB relies on.
    if (s->numLightBlocks != 4 || !s->lights) bits &= ~(uint32_t)SURFACE_COLORED_LIGHT;
    s->flags |= bits;
    sync(cog, s);
}
// Needs no test of the light arrays: clearing the coloured-light flag merely makes the RGB verbs
// refuse the surface, and the arrays stay in place.
void verbClearSurfaceFlags(tCog* cog) {
    const uint32_t bits = (uint32_t)veskCogVM_PopInt(cog);
    tSurface* s = veskCogVM_PopSurface(cog);
    if (!s || !bits) return;
    s->flags &= ~bits;
    sync(cog, s);
}
// -1 has every bit set, so a script that tests single flags has to rule out a missing surface
// first.
void verbGetSurfaceFlags(tCog* cog) {
    const tSurface* s = veskCogVM_PopSurface(cog);
    veskCogVM_PushInt(cog, s ? (int32_t)s->flags : -1);
}

// -1 for a missing surface; nothing for one without adjoin.
void verbGetAdjoinFlags(tCog* cog) {
    const tSurface* s = veskCogVM_PopSurface(cog);
    if (!s)
        veskCogVM_PushInt(cog, -1);
    else if (s->adjoin)
        veskCogVM_PushInt(cog, (int32_t)s->adjoin->flags);
}
template <bool Set> void verbChangeAdjoinFlags(tCog* cog) {
    const uint32_t bits = (uint32_t)veskCogVM_PopInt(cog);
    tSurface* s = veskCogVM_PopSurface(cog);
    // Only the adjoin on this surface's side is changed; the mirror's flags are its own and need a
    // second call on the other surface.
    if (!s || !s->adjoin || !bits) return;
    if (Set)
        s->adjoin->flags |= bits;
    else
        s->adjoin->flags &= ~bits;
    sync(cog, s);
}

// Face flags queue the surface even when the bits change nothing.
template <bool Set> void verbChangeFaceType(tCog* cog) {
    const uint32_t bits = (uint32_t)veskCogVM_PopInt(cog);
    tSurface* s = veskCogVM_PopSurface(cog);
    if (!s) return;
    if (Set)
        s->face.flags |= bits;
    else
        s->face.flags &= ~bits;
    sync(cog, s);
}

// auto accepts a pointer to a member of whatever type, so one template reads the flag word and the
// signed modes alike.
template <auto Field> void verbGetFaceWord(tCog* cog) {
    const tSurface* s = veskCogVM_PopSurface(cog);
    veskCogVM_PushInt(cog, s ? (int32_t)(s->face.*Field) : -1);
}

// The driver draws at most geometry 4, and textured only with texture
// vertices; no material draws nothing.
void verbSetFaceGeoMode(tCog* cog) {
    int32_t mode = veskCogVM_PopInt(cog);
    tSurface* s = veskCogVM_PopSurface(cog);
    if (!s) return;
    // Clamped before the tests below, because they look for exactly 4: a request of 7 becomes 4,
    // and then 3 on a face without texture vertices. The stored mode can therefore differ from the
    // one asked for, and getfacegeomode reads back the stored one.
    mode = mode < 0 ? 0 : mode > 4 ? 4 : mode;
    if (!s->face.material)
        mode = 0;
    else if (mode == 4 && !s->face.texVertexIndices)
        mode = 3;
    s->face.geometryMode = mode;
    sync(cog, s);
}
// No filler takes a negative mode.
template <int32_t tFace::*Mode> void verbSetFaceMode(tCog* cog) {
    const int32_t mode = veskCogVM_PopInt(cog);
    tSurface* s = veskCogVM_PopSurface(cog);
    if (!s) return;
    s->face.*Mode = mode < 0 ? 0 : mode;
    sync(cog, s);
}

// In the table's registration order; aliases share a handler.
constexpr tCogVerb kVerbs[] = {
    {"getsurfaceadjoin", verbGetSurfaceAdjoin},
    {"getsurfacesector", verbGetSurfaceSector},
    {"getnumsurfacevertices", verbGetNumSurfaceVertices},
    {"getsurfacevertexpos", verbGetSurfaceVertexPos},
    {"sethorizonskyoffset", verbSetSkyOffset<&tWorld::horizonSkyOffset>},
    {"gethorizonskyoffset", verbGetSkyOffset<&tWorld::horizonSkyOffset>},
    {"setceilingskyoffset", verbSetSkyOffset<&tWorld::ceilingSkyOffset>},
    {"getceilingskyoffset", verbGetSkyOffset<&tWorld::ceilingSkyOffset>},
    {"slidehorizonsky", verbSlideSky<ANIM_SKY_HORIZON>},
    {"slideceilingsky", verbSlideSky<ANIM_SKY_CEILING>},
    {"getsurfacecount", verbGetSurfaceCount},
    {"slidewall", verbSlideWall},
    {"slidesurface", verbSlideWall},
    {"getwallcel", verbGetWallCel},
    {"setwallcel", verbSetWallCel},
    {"getsurfacecel", verbGetWallCel},
    {"setsurfacecel", verbSetWallCel},
    {"getsurfacemat", verbGetSurfaceMat},
    {"setsurfacemat", verbSetSurfaceMat},
    {"getsurfaceflags", verbGetSurfaceFlags},
    {"setsurfaceflags", verbSetSurfaceFlags},
    {"clearsurfaceflags", verbClearSurfaceFlags},
    {"getadjoinflags", verbGetAdjoinFlags},
    {"setadjoinflags", verbChangeAdjoinFlags<true>},
    {"clearadjoinflags", verbChangeAdjoinFlags<false>},
    {"setfacetype", verbChangeFaceType<true>},
    {"clearfacetype", verbChangeFaceType<false>},
    {"getfacetype", verbGetFaceWord<&tFace::flags>},
    {"setfacegeomode", verbSetFaceGeoMode},
    {"getfacegeomode", verbGetFaceWord<&tFace::geometryMode>},
    {"setfacelightmode", verbSetFaceMode<&tFace::lightingMode>},
    {"getfacelightmode", verbGetFaceWord<&tFace::lightingMode>},
    {"setfacetexmode", verbSetFaceMode<&tFace::textureMode>},
    {"getfacetexmode", verbGetFaceWord<&tFace::textureMode>},
    {"getsurfacelight", verbGetSurfaceLight},
    {"setsurfacelight", verbSetSurfaceLight},
    {"surfacelight", verbSetSurfaceLight},
    {"getsurfacecenter", verbGetSurfaceCenter},
    {"surfacecenter", verbGetSurfaceCenter},
    {"surfacelightanim", verbSurfaceLightAnim},
    {"getsurfacenormal", verbGetSurfaceNormal},
    {"syncsurface", verbSyncSurface},
    {"getsurfacevertexlight", verbGetSurfaceVertexLight},
    {"setsurfacevertexlight", verbSetSurfaceVertexLight},
    {"getsurfacevertexlightrgb", verbGetSurfaceVertexLightRGB},
    {"setsurfacevertexlightrgb", verbSetSurfaceVertexLightRGB},
};
// Stops the build when an entry is lost or added unnoticed; the number has to be changed along
// with the table.
static_assert(sizeof kVerbs / sizeof kVerbs[0] == 46);

} // namespace

void veskCogVerbsSurface_Register(tCogSymbolTable* globals) {
    veskCog_RegisterVerbs(globals, kVerbs);
}
