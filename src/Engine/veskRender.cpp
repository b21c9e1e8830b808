/*
 * Draws one frame of the world from the current camera. A walk through the adjoins, narrowing the
 * view frustum at the portals, lists the visible sectors and gathers the lights of their things;
 * nearby sectors then add their own lights and things. The sector pass draws the surfaces and sets
 * see-through ones aside, the things pass follows, and the surfaces set aside come last. The
 * passes share the scene lists, the frustum pool and the camera's frustum pointer and ambient
 * light. What has been done this frame is known by comparing stamps with veskMain_visitStamp, so
 * that stamp must change between frames.
 */
#include "Engine/veskRender.h"

#include <algorithm>
#include <cmath>

#include "Engine/veskArchLighting.h"
#include "Engine/veskCamera.h"
#include "Engine/veskMain.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskModel.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskServices.h"
#include "Engine/veskSky.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskTime.h"
#include "Engine/veskWorld.h"
#include "General/std3D.h"
#include "General/stdMath.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxClip.h"
#include "Render/gfxColormap.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxFacePrep.h"
#include "Render/gfxKeyframe.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxModel.h"
#include "Render/gfxParticle.h"
#include "Render/gfxPolyline.h"
#include "Render/gfxRender.h"
#include "Render/gfxSprite.h"

// Emptied by resetLists at the start of a draw and filled by the walk and the passes. Each list
// has a fixed size, and an addition to a full one is dropped.
tSceneLists veskRender_scene;

namespace {

// ---- Driver state ----

uint32_t g_flags;
// Upper limits for the three drawing modes. A surface is drawn with the lesser of its own mode and
// the limit, so raising a limit never raises a surface above its own mode.
int32_t g_geometry = GEOMETRY_TEXTURE;
int32_t g_lighting = LIGHTING_GOURAUD;
int32_t g_texture = TEXTURE_PERSPECT;
int g_irOn;
float g_irWorld, g_irThings;
// Set while the underwater sway has changed the camera's field of view and aspect, so that the
// first frame out of the water puts them back, once.
int g_warped;
int g_flashOn;
float g_flashAmount, g_flashRate;
tThingDrawCallback g_thingDraw;
tLight g_lights[VESKRENDER_MAX_LIGHTS];
// At 0 the walk goes on through a sector each time it is reached, held back only by onWalk and the
// step budget.
int g_cut = 1;

constexpr uint32_t kThingSkip = THINGF_FROZEN | THINGF_HIDDEN | THINGF_REMOVE;
// Hidden things are left out of this mask: in the sectors LightSector adds, a hidden thing still
// gives light, while in walked sectors kThingSkip leaves it out.
constexpr uint32_t kThingSkipLight = THINGF_FROZEN | THINGF_REMOVE;
constexpr uint32_t kActorHeadlight = 0x4;
constexpr uint32_t kAIAsleep = 0x1000;
constexpr uint32_t kExplosionFlash = 0x100;
// How far a software world polygon's vertex lights may lie from the first one and still count as
// even: 1/64 is about 0.0156, so 0.50 and 0.51 are even, 0.50 and 0.52 are not.
constexpr float kUniformLight = 1.0f / 64.0f;

// A canvas rectangle, both corners inclusive.
struct Rect {
    int32_t x1, y1, x2, y2;
};

// Edges of the rectangles that fall inside [lo, hi), with lo and hi, in
// order; their count.
template <typename Edge>
uint32_t cuts(int32_t* out, int32_t lo, int32_t hi, const Rect* rects, uint32_t n, Edge edge) {
    // The far edge is inclusive in a Rect and becomes exclusive here by adding 1. For [0, 10) and
    // a rectangle from 3 to 5 the cuts are 0, 3, 6, 10. Equal cuts are kept, so callers must
    // expect cells of no width.
    uint32_t count = 0;
    out[count++] = lo;
    out[count++] = hi;
    for (uint32_t i = 0; i < n; ++i)
        for (int32_t e : {edge(rects[i], 0), edge(rects[i], 1) + 1})
            if (e > lo && e < hi) out[count++] = e;
    std::sort(out, out + count);
    return count;
}

// Whether the rectangles together cover the inner one: every cell of the
// grid their edges cut it into lies in one of them.
bool covered(const Rect& inner, const Rect* rects, uint32_t n) {
    // An axis gets at most 2 + 2n cuts, which fits for n up to VESKRENDER_MAX_RECTS.
    int32_t xs[2 + 4 * VESKRENDER_MAX_RECTS], ys[2 + 4 * VESKRENDER_MAX_RECTS];
    const uint32_t nx = cuts(xs, inner.x1, inner.x2 + 1, rects, n,
                             [](const Rect& r, int k) { return k ? r.x2 : r.x1; });
    const uint32_t ny = cuts(ys, inner.y1, inner.y2 + 1, rects, n,
                             [](const Rect& r, int k) { return k ? r.y2 : r.y1; });
    for (uint32_t a = 0; a + 1 < nx; ++a)
        for (uint32_t b = 0; b + 1 < ny; ++b) {
            // Equal cuts enclose no pixels, so such a cell needs no rectangle to cover it.
            if (xs[a] == xs[a + 1] || ys[b] == ys[b + 1]) continue;
            bool in = false;
            // Several rectangles may cover the inner one between them. With 0 to 9 inside and
            // rectangles 0 to 5 and 4 to 9, the cells are 0-3, 4-5 and 6-9, and each lies in one
            // of the two. A cell cannot be half covered, because the edges inside the inner
            // rectangle are cuts.
            for (uint32_t i = 0; i < n && !in; ++i)
                in = rects[i].x1 <= xs[a] && rects[i].x2 >= xs[a + 1] - 1 && rects[i].y1 <= ys[b] &&
                     rects[i].y2 >= ys[b + 1] - 1;
            if (!in) return false;
        }
    return true;
}

// A visible sector's frame frustum and the rectangles the walk went on from
// it with. A sector's frustum word is its entry's index; entry 0 is the
// camera's whole frustum.
struct WalkEntry {
    tFrustum frustum;
    uint32_t numRects;
    Rect rects[VESKRENDER_MAX_RECTS];
};
// One more than the visible list holds, because entry 0 is taken by the whole view.
WalkEntry g_pool[VESKRENDER_MAX_VISIBLE + 1];

// Things drawn after the others, with their sectors.
tThing* g_last[VESKRENDER_MAX_LAST];
// Runs parallel to g_last: the same index gives the sector whose light, colormap and frustum the
// thing is drawn with.
tSector* g_lastSector[VESKRENDER_MAX_LAST];
uint32_t g_numLast;

// Clipped view-space vertices of one polygon.
tVector3 g_view[GFXCLIP_MAX_VERTICES];

const tEngineServices& svc() {
    return veskServices_cur;
}

float clamp01(float x) {
    // Written as "not above 0" so that a NaN also becomes 0.
    if (!(x > 0.0f)) return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

int32_t lesser(int32_t a, int32_t b) {
    return a < b ? a : b;
}

bool device() {
    return gfxRender_options.device3D > 0;
}

// Whether the world pass lights by channel: only the 3-D device draws
// colour, and only with the vertex light option the flag sets. Without it
// the device takes the one light software draws, not the red channel alone.
bool lightByChannel() {
    return device() && (g_flags & RENDERF_DEVICE_VERTEX);
}

tCamera* renderCamera() {
    return gfxCamera_pCurCamera;
}

const tVector3& eyePos() {
    return gfxCamera_camMatrix.pos;
}

tColormap* worldColormap() {
    const tWorld* w = veskWorld_pCurWorld;
    return w && w->numColormaps ? &w->colormaps[0] : nullptr;
}

tColormap* colormapOf(const tSector* s) {
    // The sector's own colormap, else the world's first; null when there is neither.
    return s->colormap ? s->colormap : worldColormap();
}

const tFrustum* frustumOf(const tSector* s) {
    // An index beyond the pool falls back to entry 0, which clips less but loses nothing.
    uint32_t i = s->frustum;
    return &g_pool[i <= VESKRENDER_MAX_VISIBLE ? i : 0].frustum;
}

// The light a sector's surfaces are drawn with.
float sectorLight(const tSector* s) {
    // The infrared level was clamped when it was set. Otherwise the sum is clamped here: 0.5 + 0.2
    // + a flash of 0.4 gives 1. A negative flash darkens.
    return g_irOn ? g_irWorld : clamp01(s->ambientLight + s->extraLight + g_flashAmount);
}

// (eye - first vertex) . normal: above 0 when the eye is in front.
float facing(const tSurface* surface) {
    const tWorld* w = veskWorld_pCurWorld;
    // Reads the first vertex without a test, so callers must rule out a face with no vertices
    // first.
    const tVector3& p = w->vertices[surface->face.vertexIndices[0]];
    tVector3 d;
    gfxVector_Sub3(&d, &eyePos(), &p);
    return gfxVector_Dot3(&d, &surface->face.normal);
}

// Each vertex into camera space once a frame.
void transform(tSurface* surface) {
    const uint32_t stamp = veskMain_visitStamp;
    // The two stamps save different work: this one skips the whole surface, the one per vertex
    // skips corners already done for a neighbouring surface. The clipping reads vertexTransformed,
    // so this function has to run before it.
    if (surface->frameStamp == stamp) return;
    tWorld* w = veskWorld_pCurWorld;
    const tMatrix34& view = renderCamera()->viewMatrix;
    const tFace& f = surface->face;
    for (uint32_t i = 0; i < f.numVertices; ++i) {
        int32_t v = f.vertexIndices[i];
        if (w->vertexStamps[v] == stamp) continue;
        gfxMatrix_TransformPoint(&w->vertexTransformed[v], &w->vertices[v], &view);
        w->vertexStamps[v] = stamp;
    }
    surface->frameStamp = stamp;
}

bool isPerson(const tThing* t) {
    return t->type == THING_ACTOR || t->type == THING_PLAYER;
}

// The focus of a first-person view is not drawn.
bool isViewer(const tThing* t) {
    const tCameraSlot* slot = veskCamera_pCurCamera;
    return slot && slot->type <= 3 && slot->primaryFocus == t;
}

void addLight(float intensity, const tVector3& pos) {
    tSceneLists& L = veskRender_scene;
    // The count rises only when the camera accepts the light, so the slot of a refused one is used
    // again by the next.
    if (L.numLights >= VESKRENDER_MAX_LIGHTS) return;
    tLight& light = g_lights[L.numLights];
    light.intensity = intensity;
    if (gfxCamera_AddLight(renderCamera(), &light, &pos)) ++L.numLights;
}

void addThingLights(const tSector* s, uint32_t skip) {
    for (const tThing* t = s->things; t && veskRender_scene.numLights < VESKRENDER_MAX_LIGHTS;
         t = t->nextInSector) {
        // This test also stands before the actor's extra lights: a person whose own light is off
        // or 0 gives neither of the two below.
        if (!(t->flags & THINGF_LIGHT) || (t->flags & skip) || !(t->light > 0.0f)) continue;
        addLight(t->light, t->pos);
        if (!isPerson(t)) continue;
        const tActorInfo& a = t->typeInfo.actor;
        if ((a.typeFlags & kActorHeadlight) && a.lightIntensity > 0.0f) {
            // The headlight's offset is in the actor's own axes, so it is turned by the
            // orientation and then moved to the actor's position. The second light's position
            // below is used as it stands, in world space.
            tVector3 at;
            gfxMatrix_TransformVector(&at, &a.lightOffset, &t->orient);
            gfxVector_Add3InPlace(&at, &t->pos);
            addLight(a.lightIntensity, at);
        }
        if (a.light2Intensity > 0.0f) addLight(a.light2Intensity, a.light2Pos);
    }
}

void appendDrawSector(tSector* s) {
    tSceneLists& L = veskRender_scene;
    // Only sectors in this list have their things drawn by the things pass. It takes the visible
    // sectors first and then the near ones LightSector finds.
    if (L.numDrawSectors < VESKRENDER_MAX_DRAW_SECTORS) L.drawSectors[L.numDrawSectors++] = s;
}

// ---- Portal walk ----

void walk(tSector* s, const tFrustum* f, const Rect* rect, float distance) {
    // Depth-first: lists the sector with its frustum, then clips each adjoin in front of the eye
    // to the frustum and enters the sector behind through what is left. A null rect means that the
    // walk's rectangle is unknown; such a walk is not cut and leaves no rectangle behind.
    tSceneLists& L = veskRender_scene;
    tWorld* w = veskWorld_pCurWorld;
    WalkEntry* entry;
    if (s->frameStamp == veskMain_visitStamp) {
        // Reached again: its things are clipped by the whole view.
        entry = &g_pool[s->frustum <= VESKRENDER_MAX_VISIBLE ? s->frustum : 0];
        // The entry's frustum was narrowed to the first portal the sector was seen through. A
        // second portal can show other parts of it, so clipping by the first alone would lose
        // them.
        if (entry != &g_pool[0]) entry->frustum = g_pool[0].frustum;
        if (g_cut && rect && covered(*rect, entry->rects, entry->numRects)) {
            // Through what the rectangles walked before cover, nothing new
            // is reached.
            ++L.walkCuts;
            return;
        }
    } else {
        // Stamped before the room in the list is checked, so a sector that found none also counts
        // as reached and is not taken up again by LightAdjoined.
        s->frameStamp = veskMain_visitStamp;
        if (L.numVisible >= VESKRENDER_MAX_VISIBLE) {
            s->frustum = 0; // not listed: the whole view, should it be reached again
            return;
        }
        L.visible[L.numVisible++] = s;
        // The flag goes on before the message is sent, so the script hears of the sector once for
        // as long as the flag stays set.
        if (!(s->flags & SECTOR_SIGHTED)) {
            s->flags |= SECTOR_SIGHTED;
            if (s->flags & SECTOR_SCRIPT_LINKS)
                veskServices_Tell(svc().script.sendMessageToSector, s, (tThing*)nullptr,
                                  VESKRENDER_MSG_SIGHTED);
        }
        // The count has just been raised, so the first visible sector gets entry 1 and entry 0
        // stays the whole view.
        entry = &g_pool[L.numVisible];
        entry->frustum = *f;
        entry->numRects = 0;
        s->frustum = L.numVisible;
        addThingLights(s, kThingSkip);
        appendDrawSector(s);
    }
    // Entry 0 is shared by the sectors that found no room in the list. A rectangle noted there
    // would cut walks through sectors it has nothing to do with.
    if (rect && entry != &g_pool[0]) {
        // A full list keeps its first rectangles: forgetting one only loses
        // cuts.
        if (entry->numRects < VESKRENDER_MAX_RECTS) entry->rects[entry->numRects++] = *rect;
    }

    // Marks the sectors on the current path, so a ring of sectors cannot recurse for ever. The old
    // value comes back at the end, which lets another path enter this sector again.
    const int32_t onWalk = s->onWalk;
    s->onWalk = 1;
    tCamera* cam = renderCamera();
    const uint32_t options = gfxRender_options.options;
    for (tAdjoin* a = s->adjoins; a; a = a->next) {
        tSector* behind = a->sector;
        tSurface* surface = a->surface;
        if (!behind || behind->onWalk || !surface || !surface->face.numVertices) continue;
        // A side of exactly 0 means that the eye lies in the portal's plane. That counts only for
        // the camera's own sector; otherwise the view through the portal would vanish at the
        // moment of crossing it.
        float side = facing(surface);
        if (!(side > 0.0f ||
              (side == 0.0f && veskCamera_pCurCamera && s == veskCamera_pCurCamera->sector)))
            continue;
        transform(surface);
        // Only the outline matters here, so the lists carry positions alone and the clip runs
        // without texture or light.
        tVertexList src{}, dst{};
        src.count = surface->face.numVertices;
        src.vertexIndices = surface->face.vertexIndices;
        src.positions = w->vertexTransformed;
        dst.positions = g_view;
        gfxFacePrep_ClipPoly(f, GEOMETRY_WIREFRAME, LIGHTING_NONE, TEXTURE_AFFINE, &src, &dst, 0.0f,
                             0.0f);
        // Fewer than 3 corners left means that no part of the portal is inside the frustum. With
        // option 0x40 the walk goes on all the same, possibly with no corners at all.
        if (dst.count < 3 && !(options & 0x40)) continue;
        // Only a caller that draws back faces asks whether it can be seen
        // through; the renderer's own setting follows every adjoin and lets
        // the span buffer hide what lies behind an opaque one.
        if (!(options & 0x41) && (!(a->flags & ADJOIN_OPEN) || !veskSurface_CanSeeThrough(surface)))
            continue;
        // Lives only for this step of the loop. That is enough, since the pool copies the frustum
        // it is given.
        tFrustum narrowed;
        const tFrustum* next = f;
        Rect bounds{};
        const Rect* nextRect = rect;
        // The corner count is tested again because projected[0] is read below and option 0x40 lets
        // an empty polygon through. When nothing is narrowed, the next sector gets this one's
        // frustum and rectangle.
        if ((options & 0x41) != 0x41 && dst.count > 0) {
            tVector3 projected[GFXCLIP_MAX_VERTICES];
            // Projected before the recursive call, which clips into the same g_view.
            cam->projectList(projected, g_view, dst.count);
            float x1 = projected[0].x, y1 = projected[0].y, x2 = x1, y2 = y1;
            for (uint32_t i = 1; i < dst.count; ++i) {
                x1 = projected[i].x < x1 ? projected[i].x : x1;
                y1 = projected[i].y < y1 ? projected[i].y : y1;
                x2 = projected[i].x > x2 ? projected[i].x : x2;
                y2 = projected[i].y > y2 ? projected[i].y : y2;
            }
            // The portal is widened to its bounding box, then rounded up: 10.2 to 20.7 becomes 11
            // to 21. The frustum and the rectangle come from the same numbers, so the test for a
            // cut speaks of exactly what was walked.
            bounds = {stdMath_CeilToInt(x1), stdMath_CeilToInt(y1), stdMath_CeilToInt(x2),
                      stdMath_CeilToInt(y2)};
            gfxCamera_BuildRectFrustum(cam, &narrowed, bounds.x1, bounds.y1, bounds.x2, bounds.y2);
            next = &narrowed;
            nextRect = rect ? &bounds : nullptr;
        }
        float nextDistance = distance + a->distance + (a->mirror ? a->mirror->distance : 0.0f);
        // The budget covers the whole frame, not one sector. This is a break and not a return
        // because onWalk must still be put back below.
        if (L.walkSteps >= VESKRENDER_WALK_BUDGET) break;
        ++L.walkSteps;
        walk(behind, next, nextRect, nextDistance);
    }
    s->onWalk = onWalk;
}

// ---- Polygons of surfaces ----

// Lighting of a projected polygon of sector s by its minimum and face light
// and, for per-vertex light, how even it is.
int32_t settleLighting(tDrawPoly* poly, int32_t lighting, const tSector* s, uint32_t count,
                       bool uniformRule, float tolerance) {
    // Chooses the cheapest mode that shows the same light. Full brightness is LIGHTING_FULL only
    // under the world's first colormap; a sector with another one gets diffuse light at 1 instead.
    const bool worldMap = colormapOf(s) == worldColormap();
    auto fullBright = [&] {
        if (!worldMap) {
            poly->faceLight = 1.0f;
            return (int32_t)LIGHTING_DIFFUSE;
        }
        return (int32_t)LIGHTING_FULL;
    };
    if (poly->minLight >= 1.0f) return fullBright();
    // queueSurface sets the face light to 0 before it calls, so a diffuse polygon with a minimum
    // light below 1 leaves here as LIGHTING_NONE, with minLight still set in the polygon.
    if (lighting == LIGHTING_DIFFUSE) {
        if (poly->faceLight >= 1.0f && worldMap) return LIGHTING_FULL;
        if (poly->faceLight <= 0.0f) return LIGHTING_NONE;
        return lighting;
    }
    if (lighting == LIGHTING_GOURAUD && uniformRule && count) {
        // Each vertex is compared with the first, not with its neighbour. 0.50, 0.51 and 0.49 lie
        // within 1/64 of the first, so the polygon is drawn with one light of 0.50.
        const float first = poly->intensities[0];
        for (uint32_t i = 1; i < count; ++i)
            if (std::fabs(poly->intensities[i] - first) > tolerance) return lighting;
        if (first >= 1.0f) return fullBright();
        if (first == 0.0f) {
            poly->faceLight = 0.0f;
            return LIGHTING_NONE;
        }
        poly->faceLight = first;
        return LIGHTING_DIFFUSE;
    }
    return lighting;
}

// Positions in the surface's lists of the vertices of one polygon of it.
struct Corners {
    uint32_t count;
    uint32_t at[SURFACE_MAX_VERTICES];
};

enum class Pass { kWorld, kSecond };

// Copies the chosen corners into lists of its own, clips them to the sector's frustum, projects
// the result, settles the light and queues one polygon. The caller must have transformed the
// surface this frame. Leaving early skips AddPoly, so nothing is queued.
void queueSurface(const tSector* s, tSurface* surface, const Corners& corners, Pass pass) {
    tWorld* w = veskWorld_pCurWorld;
    const tFace& face = surface->face;
    const bool sky = surface->flags & (SURFACE_HORIZON_SKY | SURFACE_CEILING_SKY);
    tDrawPoly* poly = gfxDrawList_NewPoly();
    if (!poly) return;

    int32_t geometry = lesser(face.geometryMode, g_geometry);
    int32_t lighting = lesser(face.lightingMode, g_lighting);
    int32_t texture = lesser(face.textureMode, g_texture);
    const bool world = pass == Pass::kWorld;
    // A sky's texture coordinates are worked out after the clip by the veskSky calls below, so the
    // face's own are not needed and it is clipped as a solid polygon.
    if (world && sky) geometry = lesser(geometry, GEOMETRY_SOLID);
    // Under infrared the light is the same everywhere, so light by vertex drops to diffuse. Modes
    // below diffuse stay as they are.
    if (world && g_irOn)
        lighting = face.lightingMode >= LIGHTING_DIFFUSE ? LIGHTING_DIFFUSE : face.lightingMode;

    // The polygon's own index and light lists.
    const uint32_t n = face.numVertices;
    int32_t vertices[SURFACE_MAX_VERTICES], texVertices[SURFACE_MAX_VERTICES];
    float lights[SURFACE_MAX_VERTICES], red[SURFACE_MAX_VERTICES], green[SURFACE_MAX_VERTICES],
        blue[SURFACE_MAX_VERTICES];
    // Coloured light stores four runs of n values one after another: intensity, red, green, blue.
    // With n = 4, corner 2 reads places 2, 6, 10 and 14. Without colour the three channels read
    // the one intensity. The step is the face's n and not corners.count, which is 3 for a triangle
    // cut from a larger face.
    const bool colored = surface->flags & SURFACE_COLORED_LIGHT;
    for (uint32_t i = 0; i < corners.count; ++i) {
        uint32_t k = corners.at[i];
        vertices[i] = face.vertexIndices[k];
        texVertices[i] = face.texVertexIndices ? face.texVertexIndices[k] : 0;
        lights[i] = surface->lights[k];
        red[i] = surface->lights[(colored ? n : 0) + k];
        green[i] = surface->lights[(colored ? 2 * n : 0) + k];
        blue[i] = surface->lights[(colored ? 3 * n : 0) + k];
    }
    tVertexList src{};
    src.count = corners.count;
    src.vertexIndices = vertices;
    src.texVertexIndices = face.texVertexIndices ? texVertices : nullptr;
    src.positions = w->vertexTransformed;
    src.texVertices = w->texVertices;
    // Two sources of light: vertexLights goes by world vertex and is filled by
    // veskRender_LightVertices, while the surface's own lights follow the order of the corners.
    src.intensities = w->vertexLights;
    src.extraIntensities = lights;
    src.red = red;
    src.green = green;
    src.blue = blue;
    tVertexList dst{};
    // Clipped positions go to the scratch list because they are still in camera space; the other
    // values are written straight into the polygon.
    dst.positions = g_view;
    dst.texVertices = poly->texVertices;
    dst.intensities = poly->intensities;
    dst.red = poly->redIntensities;
    dst.green = poly->greenIntensities;
    dst.blue = poly->blueIntensities;
    const tFrustum* f = frustumOf(s);
    if (world && lightByChannel())
        gfxFacePrep_ClipPolyRGB(f, geometry, lighting, texture, &src, &dst, face.texOffset.x,
                                face.texOffset.y);
    else
        gfxFacePrep_ClipPoly(f, geometry, lighting, texture, &src, &dst, face.texOffset.x,
                             face.texOffset.y);
    const uint32_t count = dst.count;
    if (count < 3) return;
    renderCamera()->projectList(poly->vertices, g_view, count);

    poly->geometryMode = geometry;
    poly->textureMode = texture;
    // World faces carry no face light of their own: their light is by vertex.
    poly->faceLight = 0.0f;
    // The sector's ambient light is not part of this minimum. The passes set it on the camera
    // through sectorLight.
    const float extra = clamp01(s->extraLight + g_flashAmount);
    poly->minLight = world && g_irOn ? g_irWorld : extra;
    // In the world pass only software drawing turns nearly even light into one diffuse value; a
    // device polygon keeps its light by vertex. The second pass does so on both, but only when the
    // values are exactly equal.
    if (world)
        lighting = settleLighting(poly, lighting, s, count, !device(), kUniformLight);
    else
        lighting = settleLighting(poly, lighting, s, count, true, 0.0f);
    poly->lightingMode = lighting;
    if (world && (surface->flags & SURFACE_HORIZON_SKY))
        veskSky_HorizonCoords(poly, &face, count);
    else if (world && (surface->flags & SURFACE_CEILING_SKY))
        veskSky_CeilingCoords(poly, &face, g_view, count);

    poly->material = face.material;
    poly->cel = face.cel;
    poly->extraLight = face.extraLight;
    poly->faceFlags = face.flags;
    poly->winding = 0;
    uint32_t format = DRAWPOLY_FORMAT_POSITIONS;
    // The modes are read back from the polygon, not from the locals, because the sky functions
    // have been handed it in between.
    if (poly->geometryMode == GEOMETRY_TEXTURE) format |= DRAWPOLY_FORMAT_TEXVERTICES;
    if (poly->lightingMode == LIGHTING_GOURAUD) format |= DRAWPOLY_FORMAT_INTENSITIES;
    gfxDrawList_AddPoly(0, count, format);
}

// Cut into n - 2 triangles fanning from both ends in turn, or whole.
void drawSurface(const tSector* s, tSurface* surface) {
    // Must come first: queueSurface reads the transformed vertices.
    transform(surface);
    const tFace& face = surface->face;
    const uint32_t n = face.numVertices;
    if ((g_flags & RENDERF_TRIANGLES) && n >= 4 &&
        !(surface->flags & (SURFACE_HORIZON_SKY | SURFACE_CEILING_SKY)) &&
        face.lightingMode != LIGHTING_FULL) {
        // a is the shared corner, f moves up from the front and b down from the back. For n = 5
        // the triangles are 0-1-4, 1-2-4 and 4-2-3. Taking both ends in turn avoids a fan of thin
        // triangles from a single corner.
        uint32_t a = 0, f = 1, b = n - 1;
        for (uint32_t k = 0; k + 2 < n; ++k) {
            queueSurface(s, surface, Corners{3, {a, f, b}}, Pass::kWorld);
            if (k % 2 == 0) {
                a = f;
                ++f;
            } else {
                a = b;
                --b;
            }
        }
        return;
    }
    Corners all{n, {}};
    for (uint32_t i = 0; i < n; ++i) all.at[i] = i;
    queueSurface(s, surface, all, Pass::kWorld);
}

// ---- Things ----

float radiusOf(tThing* t) {
    // The sphere is centred on the thing's position. A missing model, sprite, cloud or polyline
    // gives 0, which tests the position alone.
    const tRenderThing& r = t->render;
    switch (r.type) {
    case RENDERTHING_MODEL:
        return r.shown.model ? r.shown.model->radius : 0.0f;
    case RENDERTHING_SPRITE:
        // Counted here, before the clip test, so a sprite out of view also uses up part of the
        // software limit that prepareThing checks.
        ++veskRender_scene.numSprites;
        return r.shown.sprite ? r.shown.sprite->radius : 0.0f;
    case RENDERTHING_PARTICLES:
        return r.shown.cloud ? r.shown.cloud->radius : 0.0f;
    case RENDERTHING_POLYLINE:
        if (const tPolyline* p = r.shown.polyline) {
            // The line starts at the thing, so its far end sets the radius: length 2 with ends of
            // 0.1 and 0.3 gives 2.3.
            float wide = p->baseRadius > p->tipRadius ? p->baseRadius : p->tipRadius;
            return p->length + wide;
        }
        return 0.0f;
    default:
        return 0.0f;
    }
}

// The light a thing of the sector is drawn with: the sector's, or its own
// when it shines brighter.
float thingLight(const tThing* t, float b) {
    if (t->flags & THINGF_LIGHT) {
        // In a sector at 0.6, a thing with light 0.4 is drawn at 0.6 and one with 0.8 at 0.8.
        float own = clamp01(t->light);
        if (own >= b) return own;
    }
    return b;
}

float thingSectorLight(const tSector* s) {
    return g_irOn ? g_irThings : clamp01(s->ambientLight + s->extraLight + g_flashAmount);
}

// Steps 1 to 7 of a thing in the things pass: false when it is not drawn.
bool prepareThing(tThing* t, const tSector* s, float b) {
    // The clip state, detail level and draw modes stay with the thing, but the ambient light is
    // left on the shared camera. A thing not drawn at once must therefore have its ambient light
    // set again.
    tCamera* cam = renderCamera();
    const tWorld* w = veskWorld_pCurWorld;
    gfxMatrix_TransformPoint(&t->cameraPos, &t->pos, &cam->viewMatrix);
    tRenderThing& r = t->render;
    if (r.type == RENDERTHING_SPRITE && !device() &&
        veskRender_scene.numSprites >= VESKRENDER_MAX_SPRITES)
        return false;
    r.clipState = (uint32_t)gfxClip_SphereInFrustum(frustumOf(s), &t->cameraPos, radiusOf(t));
    if (r.clipState == CLIP_OUTSIDE) return false;
    // The camera looks along y, so this is the depth and not the straight distance. Zoom scales
    // it, and the detail below then follows the magnified size.
    float depth = t->cameraPos.y;
    const tCameraSlot* slot = veskCamera_pCurCamera;
    if (slot && slot->zoomActive) depth *= slot->zoomScale;
    if (r.type == RENDERTHING_MODEL && r.shown.model) {
        // With three geosets and distances of 1 and 2, a depth of 1.5 takes geoset 1 and a depth
        // of 2 takes geoset 2. With two geosets the change comes at the second distance, not the
        // first. A model with one geoset leaves the field alone.
        uint32_t geosets = r.shown.model->numGeosets;
        const float* lod = w->lodDistances;
        if (geosets == 2)
            r.geoset = depth >= lod[1] ? 1 : 0;
        else if (geosets == 3)
            r.geoset = depth >= lod[1] ? 2 : (depth >= lod[0] ? 1 : 0);
        else if (geosets >= 4)
            r.geoset = depth >= lod[2] ? 3 : (depth >= lod[1] ? 2 : (depth >= lod[0] ? 1 : 0));
    }
    // The draw modes are copies made for this frame, so the modes set on the thing survive being
    // lowered by distance.
    r.drawGeometryMode = r.geometryMode;
    r.drawTextureMode =
        lesser(r.textureMode, depth >= w->perspectiveDistance ? TEXTURE_AFFINE : TEXTURE_PERSPECT);
    cam->ambientLight = thingLight(t, b);
    // Judged by the sector's light b, not by the thing's own. As with surfaces, full light is kept
    // for the world's first colormap.
    if (b >= 1.0f)
        r.drawLightingMode = lesser(
            r.lightingMode, colormapOf(s) == worldColormap() ? LIGHTING_FULL : LIGHTING_DIFFUSE);
    else if (depth >= w->gouraudDistance && !(t->flags & THINGF_NO_FAR_GOURAUD))
        r.drawLightingMode = lesser(r.lightingMode, LIGHTING_DIFFUSE);
    else
        r.drawLightingMode = lesser(r.lightingMode, LIGHTING_GOURAUD);
    return true;
}

void drawCounted(tThing* t) {
    veskRender_DrawThing(t);
    ++veskRender_scene.numThingsDrawn;
}

// The explosion's one flash of the screen, fading with distance.
void explosionFlash(tThing* t) {
    tExplosionInfo& e = t->typeInfo.explosion;
    // Cleared before anything else, so the flash is spent even when the explosion is too far away
    // to show.
    e.typeFlags &= ~kExplosionFlash;
    const tCamera* cam = renderCamera();
    float d = stdMath_Dist3Approx1(t->cameraPos.x, t->cameraPos.y, t->cameraPos.z);
    float sum = (float)(e.flashRGB[0] + e.flashRGB[1] + e.flashRGB[2]);
    // For colours 128, 64, 0 the sum is 192, and 192 / 76.8 = 2.5. With 0.5 lost to distance, v is
    // 0.2 and the screen gets 26, 13 and 0. At 0 or below nothing is added.
    float v = (sum / 76.8f - cam->attenuation1 * d) * 0.1f;
    if (v > 0.0f)
        veskServices_Tell(svc().players.addRGB, stdMath_RoundToInt((float)e.flashRGB[0] * v),
                          stdMath_RoundToInt((float)e.flashRGB[1] * v),
                          stdMath_RoundToInt((float)e.flashRGB[2] * v));
}

void resetLists() {
    // The pool is not wiped: the walk fills an entry before it hands out its index.
    tSceneLists& L = veskRender_scene;
    L.numVisible = L.numDrawSectors = L.numSecond = L.numLights = 0;
    L.numSectorsDrawn = L.numThingsDrawn = L.numSprites = 0;
    L.walkSteps = L.walkCuts = 0;
    g_numLast = 0;
}

} // namespace

int veskRender_Startup() {
    // The render library finds materials, models and keyframes by name through these hooks, which
    // lead to the engine's loaders.
    gfxMaterial_SetLoadHook(veskMaterial_Load);
    gfxModel_SetLoadHook(veskModel_Load);
    gfxKeyframe_SetLoadHook(veskPuppet_LoadKeyframe);
    g_flags = 0;
    g_thingDraw = nullptr;
    g_cut = 1;
    return 1;
}

void veskRender_Shutdown() {
    // Takes the hooks away, so the library no longer calls loaders whose data may be gone.
    gfxMaterial_SetLoadHook(nullptr);
    gfxModel_SetLoadHook(nullptr);
    gfxKeyframe_SetLoadHook(nullptr);
}

// Needs the current world to be in place, since the palette and the sky settings are read from it.
// Without one those steps are skipped and the result is still 1.
int veskRender_Open() {
    g_geometry = GEOMETRY_TEXTURE;
    g_lighting = LIGHTING_GOURAUD;
    g_texture = TEXTURE_PERSPECT;
    for (tLight& light : g_lights) gfxLight_Init(&light);
    if (tColormap* cm = worldColormap()) {
        gfxColormap_SetCurrent(cm);
        gfxColormap_SetPalette(cm);
    }
    const tWorld* w = veskWorld_pCurWorld;
    if (w) veskSky_Open(w->horizonPixelsPerRev, w->horizonDistance, w->ceilingSkyZ);
    g_irOn = 0;
    g_warped = 0;
    g_flashOn = 0;
    g_flashAmount = g_flashRate = 0.0f;
    resetLists();
    return 1;
}

void veskRender_Close() {}

void veskRender_SetFlags(uint32_t flags) {
    g_flags = flags;
}

uint32_t veskRender_GetFlags() {
    return g_flags;
}

void veskRender_SetGeometryMode(int32_t mode) {
    g_geometry = mode;
}

void veskRender_SetLightingMode(int32_t mode) {
    g_lighting = mode;
}

void veskRender_SetTextureMode(int32_t mode) {
    g_texture = mode;
}

int32_t veskRender_GetGeometryMode() {
    return g_geometry;
}

int32_t veskRender_GetLightingMode() {
    return g_lighting;
}

int32_t veskRender_GetTextureMode() {
    return g_texture;
}

void veskRender_EnableIR(float worldLight, float thingLight) {
    // Both levels are clamped here, so the drawing code uses them as they are. DisableIR leaves
    // them in place, and GetIR still reports them with a result of 0.
    g_irOn = 1;
    g_irWorld = clamp01(worldLight);
    g_irThings = clamp01(thingLight);
}

void veskRender_DisableIR() {
    g_irOn = 0;
}

int veskRender_GetIR(float* worldLight, float* thingLight) {
    if (worldLight) *worldLight = g_irWorld;
    if (thingLight) *thingLight = g_irThings;
    return g_irOn;
}

void veskRender_SetFlash(float amount, float rate) {
    // A rate of 0 or less would never bring the flash to its end, so it is refused. A new flash
    // replaces the one that is running. The amount may be negative, which darkens the view.
    if (amount == 0.0f || !(rate > 0.0f)) return;
    g_flashOn = 1;
    g_flashAmount = amount;
    g_flashRate = rate;
}

void veskRender_Empty() {}

void veskRender_DecayFlash() {
    if (!g_flashOn) return;
    // Working with the sign lets one formula serve both directions: at rate 1 over 0.1 s, 0.5
    // falls to 0.4 and -0.5 rises to -0.4, while 0.05 would cross 0 and ends.
    float sign = g_flashAmount > 0.0f ? 1.0f : -1.0f;
    float next = g_flashAmount - sign * g_flashRate * veskTime_frameSecs;
    // Reaching or crossing 0 ends it.
    if (!(next * sign > 0.0f)) {
        g_flashOn = 0;
        g_flashAmount = g_flashRate = 0.0f;
        return;
    }
    g_flashAmount = next;
}

float veskRender_GetFlash() {
    return g_flashAmount;
}

void veskRender_RefreshColormap(const uint8_t* palette) {
    if (tColormap* cm = worldColormap()) {
        gfxColormap_SetCurrent(cm);
        gfxColormap_SetPalette(cm);
    }
    // Textures held for the device were made under the old palette, so they are released before
    // the new one is set. Without a palette the device keeps the one it has.
    if (device()) {
        veskMaterial_ReleaseDeviceTextures();
        std3D_FreeTextureCache();
        if (palette) std3D_SetPalette(palette, 90);
    }
}

void veskRender_SetThingDrawCallback(tThingDrawCallback callback) {
    g_thingDraw = callback;
}

void veskRender_Draw() {
    tCameraSlot* slot = veskCamera_pCurCamera;
    tCamera* cam = renderCamera();
    tWorld* w = veskWorld_pCurWorld;
    // The walk and the vertex transform follow these pointers without testing them again, so a
    // frame that lacks one of them is not drawn.
    if (!slot || !cam || !cam->canvas || !cam->frustum || !slot->sector || !w ||
        !w->vertexTransformed || g_geometry == GEOMETRY_NONE)
        return;

    // Things are drawn by the render library and do not pass through queueSurface, so the limits
    // have to be set there as well.
    gfxRender_SetMaxGeometryMode(g_geometry);
    gfxRender_SetMaxLightingMode(g_irOn ? LIGHTING_DIFFUSE : g_lighting);
    gfxRender_SetMaxTextureMode(g_texture);
    // Added to the options already set, since queueSurface gives its polygons a minimum light.
    gfxRender_SetOptions(gfxRender_GetOptions() | RENDER_OPT_MINLIGHT);

    tSector* here = slot->sector;
    veskServices_Tell(svc().players.setFlashRGB, here->tint.x, here->tint.y, here->tint.z);
    if (here->flags & SECTOR_UNDERWATER) {
        // The sway is added to the slot's own values and not to the camera's current ones, so it
        // does not build up. The field of view moves by up to 1 either way and the aspect by up to
        // 1/60.
        const float t = veskTime_gameSecs;
        float s70, c70, s100, c100;
        stdMath_SinCos(70.0f * t, &s70, &c70);
        stdMath_SinCos(100.0f * t, &s100, &c100);
        gfxCamera_SetFOV(cam, slot->fov + s70);
        gfxCamera_SetAspect(cam, slot->aspect + s100 / 60.0f);
        g_warped = 1;
    } else if (g_warped) {
        gfxCamera_SetFOV(cam, slot->fov);
        gfxCamera_SetAspect(cam, slot->aspect);
        g_warped = 0;
    }

    gfxRender_SetSortMethod(0);
    gfxRender_SetMipDistances(w->mipmapDistances);
    gfxRender_SetModelOptions(RENDER_MODELOPT_MESHSPHERE);
    resetLists();
    // Lists and lights must both be empty before the walk, because the walk adds lights as it
    // lists sectors.
    gfxCamera_ClearLights(cam);
    // Copied once the field of view and aspect are settled. Sectors reached more than once and
    // sectors without an entry are clipped by this copy.
    g_pool[0].frustum = *cam->frustum;
    g_pool[0].numRects = 0;

    const tCanvas* c = cam->canvas;
    const Rect whole = {c->x1, c->y1, c->x2, c->y2};
    walk(here, cam->frustum, &whole, 0.0f);
    // Uses the visible list, so it follows the walk, and it adds lights, so it comes before the
    // vertices are lit.
    veskRender_LightAdjoined();
    if (g_flags & RENDERF_VERTEX_LIGHT) veskRender_LightVertices();
    // Runs before the passes, so a new flash is already one frame weaker when it is first drawn.
    veskRender_DecayFlash();

    veskRender_DrawSectorList();
    if (veskRender_scene.numDrawSectors) veskRender_DrawThings();
    if (veskRender_scene.numSecond) veskRender_DrawSecondList();
    gfxRender_SetModelOptions(RENDER_MODELOPT_MESHSPHERE | RENDER_MODELOPT_THINGSPHERE);
}

void veskRender_DrawSectors(tSector* sector, const tFrustum* frustum, float distance) {
    const tCamera* cam = renderCamera();
    // Does not empty the lists: what it finds is added to the frame in progress, and it relies on
    // pool entry 0 having been set by veskRender_Draw.
    if (!sector || !frustum || !cam || !cam->canvas || !veskWorld_pCurWorld) return;
    // Only a walk with the whole view knows its rectangle; another is never
    // cut.
    Rect whole = {cam->canvas->x1, cam->canvas->y1, cam->canvas->x2, cam->canvas->y2};
    walk(sector, frustum, frustum == cam->frustum ? &whole : nullptr, distance);
}

void veskRender_LightSector(tSector* s, float distance, float extra) {
    // The first path to arrive counts, even if a later one is shorter. The caller must have set
    // the sector's frustum, as it is handed on from here to the sectors behind.
    if (s->frameStamp == veskMain_visitStamp) return;
    s->frameStamp = veskMain_visitStamp;
    // Two ranges: within 2.0 a sector's lights count, and within 0.8 its things are drawn too,
    // since they may reach into view from outside the visible sectors.
    if (distance < 2.0f) addThingLights(s, kThingSkipLight);
    if (distance < 0.8f) appendDrawSector(s);
    for (tAdjoin* a = s->adjoins; a; a = a->next) {
        tSector* behind = a->sector;
        if (!(a->flags & ADJOIN_OPEN) || !behind || behind->frameStamp == veskMain_visitStamp)
            continue;
        // extra is the width of the first adjoin, which the sector next to a visible one is not
        // charged with itself. With an extra of 0.5, an adjoin of 0.4 and a mirror of 0.2, the
        // next sector is at 1.1: it gives light but its things are not drawn.
        float d = distance + extra + a->distance + (a->mirror ? a->mirror->distance : 0.0f);
        if (d < 2.0f) {
            behind->frustum = s->frustum;
            veskRender_LightSector(behind, d, 0.0f);
        }
    }
}

void veskRender_LightAdjoined() {
    const tSceneLists& L = veskRender_scene;
    for (uint32_t i = 0; i < L.numVisible; ++i) {
        tSector* s = L.visible[i];
        for (tAdjoin* a = s->adjoins; a; a = a->next) {
            tSector* behind = a->sector;
            if (!(a->flags & ADJOIN_OPEN) || !behind || behind->frameStamp == veskMain_visitStamp)
                continue;
            // The walk did not reach this sector, so it has no frustum of its own and its things
            // are clipped by that of the visible sector beside it.
            behind->frustum = s->frustum;
            // The distance is 0, so a direct neighbour is within both ranges whatever the width of
            // its adjoin.
            veskRender_LightSector(behind, 0.0f, a->distance);
        }
    }
}

void veskRender_LightVertices() {
    tWorld* w = veskWorld_pCurWorld;
    const tCamera* cam = renderCamera();
    if (!w || !cam) return;
    const uint32_t stamp = veskMain_visitStamp;
    const tSceneLists& L = veskRender_scene;
    for (uint32_t i = 0; i < L.numVisible; ++i) {
        const tSector* s = L.visible[i];
        // A first choice for the sector: only lights whose reach touches its bounding sphere are
        // tried at its vertices.
        uint32_t kept[GFXCAMERA_MAX_LIGHTS], numKept = 0;
        for (uint32_t j = 0; j < cam->numLights; ++j) {
            tVector3 d;
            gfxVector_Sub3(&d, &cam->lightPositions[j], &s->center);
            if (gfxVector_Len3(&d) < s->radius + cam->lights[j]->reach1) kept[numKept++] = j;
        }
        for (uint32_t k = 0; k < s->numVertices; ++k) {
            int32_t v = s->vertexIndices[k];
            // Sectors share vertices, and one already lit this frame must not be lit again.
            if (w->vertexLightStamps[v] == stamp) continue;
            float light = 0.0f;
            // Adding stops once the sum reaches 1, though the sum itself may end above 1. A light
            // of 0.8 with an attenuation of 0.2 adds 0.5 at distance 1.5.
            for (uint32_t j = 0; j < numKept && light < 1.0f; ++j) {
                const tLight* l = cam->lights[kept[j]];
                tVector3 d;
                gfxVector_Sub3(&d, &cam->lightPositions[kept[j]], &w->vertices[v]);
                float dist = gfxVector_Len3(&d);
                if (dist < l->reach2) light += l->intensity - dist * cam->attenuation2;
            }
            // Written even when no light reaches the vertex, so that the last frame's light does
            // not linger.
            w->vertexLights[v] = light;
            w->vertexLightStamps[v] = stamp;
        }
    }
}

void veskRender_DrawSectorList() {
    tCamera* cam = renderCamera();
    if (!cam || !veskWorld_pCurWorld) return;
    if (!device()) {
        // Software world polygons write depth, and the later passes test against it.
        gfxRender_SetZMode(RENDER_ZMODE_WRITE);
        gfxRender_SetDrawPath((g_flags & RENDERF_POLY_FILLERS) ? RENDER_DRAWPATH_POLY
                                                               : RENDER_DRAWPATH_SPANBUFFER);
        gfxRender_SetVertexLightOption(0);
    } else {
        gfxRender_SetZMode(RENDER_ZMODE_TEST);
        gfxRender_SetVertexLightOption((g_flags & RENDERF_DEVICE_VERTEX) ? 1 : 0);
    }
    gfxRender_SetSortMethod(0);
    // The camera's frustum pointer is lent to each sector in turn and must come back: DrawSectors
    // recognises the whole view by comparing with it.
    tFrustum* saved = cam->frustum;
    tSceneLists& L = veskRender_scene;
    for (uint32_t i = 0; i < L.numVisible; ++i) {
        tSector* s = L.visible[i];
        const float light = sectorLight(s);
        gfxCamera_SetAmbientLight(cam, light);
        gfxColormap_SetCurrent(colormapOf(s));
        gfxRender_SetOrderKey(s->index);
        for (uint32_t j = 0; j < s->numSurfaces; ++j) {
            tSurface* surface = &s->surfaces[j];
            if (surface->face.geometryMode == GEOMETRY_NONE || !surface->face.numVertices ||
                !(facing(surface) > 0.0f))
                continue;
            // A surface that shows what lies behind it must wait until that has been drawn. When
            // the second list is full, the surface is left out of the frame.
            if (surface->adjoin && veskSurface_CanSeeThrough(surface)) {
                if (L.numSecond < VESKRENDER_MAX_SECOND) L.second[L.numSecond++] = surface;
                continue;
            }
            drawSurface(s, surface);
        }
        ++L.numSectorsDrawn;

        // Things drawn with the architecture.
        gfxRender_SetOrderKey(s->index | 0x10000);
        // The cast is needed only because the camera's pointer is not const; the pool entry is not
        // changed here.
        cam->frustum = const_cast<tFrustum*>(frustumOf(s));
        for (tThing* t = s->things; t; t = t->nextInSector) {
            tRenderThing& r = t->render;
            // The things pass skips everything with THINGF_SECTOR_PASS, so a flagged thing that is
            // not a model is drawn in neither pass.
            if (!(t->flags & THINGF_SECTOR_PASS) || (t->flags & kThingSkip) ||
                r.type != RENDERTHING_MODEL || !r.shown.model || isViewer(t))
                continue;
            gfxMatrix_TransformPoint(&t->cameraPos, &t->pos, &cam->viewMatrix);
            r.clipState = (uint32_t)gfxClip_SphereInFrustum(cam->frustum, &t->cameraPos,
                                                            r.shown.model->radius);
            if (r.clipState == CLIP_OUTSIDE) continue;
            r.drawGeometryMode = r.geometryMode;
            r.drawLightingMode = light >= 1.0f ? LIGHTING_FULL : r.lightingMode;
            r.drawTextureMode = r.textureMode;
            // The light baked for where the model stands takes the place of
            // its own for this draw; the polygons copy it as they queue.
            tArchLighting* baked = veskArchLighting_Get(veskWorld_pCurWorld, t->archLight);
            const int lent = veskArchLighting_Lend(baked, r.shown.model, lightByChannel() ? 1 : 0);
            veskRender_DrawThing(t);
            if (lent) veskArchLighting_Return(baked, r.shown.model);
        }
        cam->frustum = saved;
    }
    // The queue is emptied before the next pass changes the depth mode and the draw path.
    gfxDrawList_Flush();
    cam->frustum = saved;
}

void veskRender_DrawThings() {
    tCamera* cam = renderCamera();
    if (!cam || !veskWorld_pCurWorld) return;
    gfxRender_SetZMode(RENDER_ZMODE_TEST);
    gfxRender_SetDrawPath(RENDER_DRAWPATH_POLY);
    // The sector pass may have turned this on for the device, so it is turned off again for
    // things.
    gfxRender_SetVertexLightOption(0);
    tFrustum* saved = cam->frustum;
    tSceneLists& L = veskRender_scene;
    for (uint32_t i = 0; i < L.numDrawSectors; ++i) {
        // This list is longer than the visible one when near sectors were added, so things just
        // outside the walked sectors are drawn as well.
        tSector* s = L.drawSectors[i];
        const float b = thingSectorLight(s);
        gfxColormap_SetCurrent(colormapOf(s));
        cam->frustum = const_cast<tFrustum*>(frustumOf(s));
        for (tThing* t = s->things; t; t = t->nextInSector) {
            if ((t->flags & (kThingSkip | THINGF_SECTOR_PASS)) || isViewer(t)) continue;
            if (!prepareThing(t, s, b)) continue;
            // Already prepared at this point, so its clip state and draw modes are ready when its
            // turn comes.
            if (t->flags & THINGF_DRAWN_LAST) {
                if (g_numLast < VESKRENDER_MAX_LAST) {
                    g_last[g_numLast] = t;
                    g_lastSector[g_numLast++] = s;
                    continue;
                }
                // More than the list holds are drawn where they are met.
            }
            drawCounted(t);
        }
    }
    cam->frustum = saved;
    // Flushed first, so that the things kept aside are drawn over all the others.
    gfxDrawList_Flush();
    if (!g_numLast) return;
    // Every thing kept aside, in the order met, in its own sector's light.
    for (uint32_t i = 0; i < g_numLast; ++i) {
        tThing* t = g_last[i];
        const tSector* s = g_lastSector[i];
        gfxColormap_SetCurrent(colormapOf(s));
        cam->frustum = const_cast<tFrustum*>(frustumOf(s));
        // Things prepared later have overwritten the camera's ambient light, so it is worked out
        // again. The rest of the preparation is stored in the thing.
        cam->ambientLight = thingLight(t, thingSectorLight(s));
        drawCounted(t);
    }
    cam->frustum = saved;
    gfxDrawList_Flush();
}

int veskRender_DrawThing(tThing* t) {
    // Done on the first draw only: the script is told that the thing was sighted, and an AI that
    // was asleep is woken. The flag then keeps later frames from repeating it.
    if (!(t->flags & THINGF_SEEN)) {
        if (t->classCog)
            veskServices_Tell(svc().script.sendMessageToThing, t, (tThing*)nullptr,
                              VESKRENDER_MSG_SIGHTED);
        // Waking reads the flags and writes them back less one bit, so both services must be
        // there.
        if (t->controller == CONTROL_AI && t->aiBlock && svc().ai.getBlockFlags &&
            svc().ai.setBlockFlags)
            svc().ai.setBlockFlags(t->aiBlock, svc().ai.getBlockFlags(t->aiBlock) & ~kAIAsleep);
        t->flags |= THINGF_SEEN;
    }
    t->drawFrame = veskMain_frameCount;
    // The root motion of a path thing's pose is already in its place.
    veskPuppet_PoseRootMotion(t);
    // The position is lent to the orientation matrix for the draw alone and set back to zero
    // afterwards, as other code here keeps the two apart.
    t->orient.pos = t->pos;
    int result = gfxThing_Draw(&t->render, &t->orient);
    t->orient.pos = tVector3{};
    if (g_thingDraw && (t->flags & THINGF_DRAW_CALLBACK)) g_thingDraw(t);
    // Comes after the draw and uses the camera-space position left by the pass that prepared the
    // thing.
    if (t->type == THING_EXPLOSION && (t->typeInfo.explosion.typeFlags & kExplosionFlash) &&
        renderCamera())
        explosionFlash(t);
    return result;
}

void veskRender_DrawSecondList() {
    tCamera* cam = renderCamera();
    if (!cam || !veskWorld_pCurWorld) return;
    gfxRender_SetZMode(RENDER_ZMODE_TEST);
    gfxRender_SetDrawPath(RENDER_DRAWPATH_POLY);
    // See-through surfaces must be drawn in order of depth to blend properly, and they were listed
    // sector by sector.
    gfxRender_SetSortMethod(RENDER_SORT_DEPTH);
    const tSceneLists& L = veskRender_scene;
    for (uint32_t i = 0; i < L.numSecond; ++i) {
        tSurface* surface = L.second[i];
        tSector* s = surface->sector;
        gfxCamera_SetAmbientLight(cam, sectorLight(s));
        gfxColormap_SetCurrent(colormapOf(s));
        gfxRender_SetOrderKey(s->index);
        // Costs little when the walk has already transformed this surface as a portal; it is
        // needed for one the walk passed over.
        transform(surface);
        const uint32_t n = surface->face.numVertices;
        Corners all{n, {}};
        for (uint32_t k = 0; k < n; ++k) all.at[k] = k;
        // The second pass gives no sky treatment and does not force diffuse light under infrared;
        // that level arrives only through the ambient light set above.
        queueSurface(s, surface, all, Pass::kSecond);
    }
    gfxDrawList_Flush();
}

const tFrustum* veskRender_GetSectorFrustum(const tSector* sector) {
    // Points into the pool, which the next draw overwrites, so a caller that needs the frustum for
    // longer must copy it.
    return frustumOf(sector);
}

void veskRender_SetWalkCut(int on) {
    g_cut = on;
}
