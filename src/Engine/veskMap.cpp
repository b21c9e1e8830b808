/*
 * Draws the level map in its two forms, each as a depth-first walk over sectors that starts where
 * the player stands. Open copies the settings into file-scope state; a draw call then fills in the
 * canvas or camera and the player's position, takes a new visit stamp and starts the recursion.
 * The stamp on each sector keeps the walk from entering it twice, and the result of the edge
 * drawing decides whether the walk goes on to the neighbours. The per-sector functions read the
 * state the draw call set up, so they make sense only below it.
 */
#include "Engine/veskMap.h"

#include <cmath>

#include "Engine/veskCamera.h"
#include "Engine/veskMain.h"
#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"
#include "General/stdMath.h"
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxClip.h"
#include "Render/gfxPrimitive.h"
#include "Render/gfxRender.h"

// Changed here only by the two zoom calls, which keep it from 10 to 300; opening and closing leave
// it alone, so the zoom outlives both.
float veskMap_scale = 100.0f;

namespace {

constexpr uint32_t kSolid = 0xFFFFFFFFu;
// The bits run two on, two off. Used for lines whose height or depth lies past the last band.
constexpr uint32_t kDotted = 0xCCCCCCCCu;
constexpr float kCircleStep = 20.0f;
// Any one of these bits keeps a thing off both maps, whatever the mode flags say.
constexpr uint32_t kThingHidden = 0x2 | 0x10 | 0x80000;
constexpr int kScreenDepth = 20;
// Cosine limit between two unit normals, about 11.5 degrees: faces 10 degrees apart (0.985) count
// as one plane, faces 15 degrees apart (0.966) form a corner.
constexpr float kCoplanar = 0.98f;

// The settings' bands, copied.
struct Bands {
    // At least 1 once copyBands has succeeded; the drawing code relies on it when it takes
    // colors[count - 1].
    uint32_t count;
    float limits[VESKMAP_MAX_BANDS];
    uint32_t colors[VESKMAP_MAX_BANDS];
};

// Copies the arrays by value, so the caller's need not outlive the call. On failure nothing is
// written; bands past the maximum are dropped.
bool copyBands(Bands* out, uint32_t count, const float* limits, const uint32_t* colors) {
    if (!count || !limits || !colors) return false;
    out->count = count < VESKMAP_MAX_BANDS ? count : VESKMAP_MAX_BANDS;
    for (uint32_t i = 0; i < out->count; ++i) {
        out->limits[i] = limits[i];
        out->colors[i] = colors[i];
    }
    return true;
}

// The first band whose limit the height lies within; -1 for none.
int bandOf(const Bands& b, float height) {
    // Above and below count alike. With limits 1, 2 and 4, a height of -1.5 falls in band 1, while
    // 4 itself is already outside and gives -1, as the comparison is strict.
    const float h = std::fabs(height);
    for (uint32_t k = 0; k < b.count; ++k)
        if (h < b.limits[k]) return (int)k;
    return -1;
}

// The colours a thing is drawn in, or false when the mode flags leave it
// out.
struct ThingColors {
    uint32_t body, heading;
};

bool thingShown(const tThing* t, uint32_t mode) {
    if (mode & MAPF_ALL_THINGS) return true;
    switch (t->type) {
    case THING_PLAYER:
        // The actors flag brings in players too, but the players flag alone does not bring in
        // actors.
        return mode & (MAPF_PLAYERS | MAPF_ACTORS);
    case THING_ACTOR:
        return mode & MAPF_ACTORS;
    case THING_ITEM:
        return mode & MAPF_ITEMS;
    case THING_WEAPON:
        return mode & MAPF_WEAPONS;
    default:
        return false;
    }
}

// Things are drawn at all only with one of these.
bool thingsOn(uint32_t mode) {
    // The item and weapon flags are absent on purpose of the rule: alone they draw nothing, they
    // only add to a map that already shows players or actors.
    return mode & (MAPF_PLAYERS | MAPF_ACTORS | MAPF_ALL_THINGS);
}

bool mapped(const tThing* t) {
    const tWorld* w = veskWorld_pCurWorld;
    // The thing the camera follows is skipped; the player's own marker is drawn separately by the
    // draw calls.
    return t != w->cameraFocus && !(t->flags & kThingHidden) &&
           thingShown(t, veskMain_state.mapModeFlags);
}

bool isPerson(const tThing* t) {
    return t->type == THING_PLAYER || t->type == THING_ACTOR;
}

// The walk's rule: a sector not visited this walk that is seen, or any with
// every sector asked for.
bool walkable(const tSector* s) {
    // Without the stamp test, two sectors that adjoin each other would send the walk back and
    // forth without end.
    return s && s->frameStamp != veskMain_visitStamp &&
           ((s->flags & SECTOR_SIGHTED) || (veskMain_state.mapModeFlags & MAPF_ALL_SECTORS));
}

// Another surface of the list holding the reversed edge b -> a.
bool hasEdge(const tSurface* surface, int32_t a, int32_t b) {
    // Faces wound the same way run along a shared edge in opposite directions, hence the reversed
    // search. The match is by vertex index, not position. The modulo closes the outline: in a face
    // 4, 7, 9 the edge 9 -> 4 is found for a = 4, b = 9.
    const tFace& f = surface->face;
    for (uint32_t i = 0; i < f.numVertices; ++i)
        if (f.vertexIndices[i] == b && f.vertexIndices[(i + 1) % f.numVertices] == a) return true;
    return false;
}

// ---- The overlay ----

struct Overlay {
    int open;
    // Independent of open: toggling works on a closed overlay too, but drawing needs both.
    int shown;
    Bands bands;
    tMapSettings settings; // its band pointers unused
    const tCanvas* canvas;
    tThing* followed;
    int32_t cx, cy;
    tMatrix34 rotation;
} g_overlay;

// A world point on the overlay, and its height relative to the player.
void place(const tVector3& point, int32_t* x, int32_t* y, float* height) {
    tVector3 offset;
    gfxVector_Sub3(&offset, &point, &g_overlay.followed->pos);
    // Taken before any turning and left in world units, which is what the band limits are compared
    // with.
    if (height) *height = offset.z;
    if (g_overlay.settings.rotateWithView)
        gfxMatrix_TransformVectorInPlace(&offset, &g_overlay.rotation);
    *x = g_overlay.cx + stdMath_FloorToInt(offset.x * veskMap_scale);
    *y = g_overlay.cy - stdMath_FloorToInt(offset.y * veskMap_scale);
}

float zoomStep() {
    // The step grows with the scale, from 0 at the minimum to 20 at the maximum; at 100 it is
    // about 6.2. The floor of 1 below takes over under a scale of 24.5, since a step of 0 would
    // leave the zoom stuck at the minimum.
    float step = (veskMap_scale - VESKMAP_MIN_SCALE) * 20.0f / 290.0f;
    return step > 1.0f ? step : 1.0f;
}

// ---- The map screen ----

struct Screen {
    int open;
    Bands bands;
    tMapScreenSettings settings;
    tCamera* camera;
    tMatrix34 view;
    // The eye in world space, used to tell which faces are turned towards it.
    tVector3 viewer;
    // Sectors on the current recursion path, the player's own being 1.
    int depth;
} g_screen;

} // namespace

int veskMap_Open(const tMapSettings* settings) {
    if (g_overlay.open || !settings) return 0;
    // Runs before anything else is stored, so settings without bands leave the overlay closed.
    if (!copyBands(&g_overlay.bands, settings->numBands, settings->bandLimits,
                   settings->bandColors))
        return 0;
    g_overlay.settings = *settings;
    // The copied struct would otherwise keep pointers to arrays the caller may free; drawing reads
    // the bands copy.
    g_overlay.settings.bandLimits = nullptr;
    g_overlay.settings.bandColors = nullptr;
    g_overlay.open = 1;
    return 1;
}

void veskMap_Close() {
    g_overlay.open = 0;
    g_overlay.shown = 0;
}

void veskMap_Toggle() {
    g_overlay.shown = !g_overlay.shown;
}

int veskMap_IsShown() {
    return g_overlay.shown;
}

void veskMap_ZoomIn() {
    if (!g_overlay.shown) return;
    float s = veskMap_scale + zoomStep();
    veskMap_scale = s < VESKMAP_MAX_SCALE ? s : VESKMAP_MAX_SCALE;
}

void veskMap_ZoomOut() {
    if (!g_overlay.shown) return;
    float s = veskMap_scale - zoomStep();
    veskMap_scale = s > VESKMAP_MIN_SCALE ? s : VESKMAP_MIN_SCALE;
}

void veskMap_Draw(const tCanvas* canvas) {
    tWorld* w = veskWorld_pCurWorld;
    if (!g_overlay.shown || !g_overlay.open || !canvas || !w || !w->playerThing ||
        !w->playerThing->sector)
        return;
    // Makes the marks of the previous walk stale; with the old stamp every sector already drawn
    // would be refused.
    veskMain_NextVisitStamp();
    gfxRender_SetMaxGeometryMode(GEOMETRY_WIREFRAME);
    gfxRender_SetMaxLightingMode(LIGHTING_FULL);
    g_overlay.canvas = canvas;
    g_overlay.followed = w->playerThing;
    g_overlay.cx = stdMath_FloorToInt(canvas->centerX);
    g_overlay.cy = stdMath_FloorToInt(canvas->centerY);
    const float yaw = veskCamera_pCurCamera ? veskCamera_pCurCamera->angles.y : 0.0f;
    const tVector3 angles = {0.0f, -yaw, 0.0f};
    gfxMatrix_BuildAngles(&g_overlay.rotation, &angles);

    veskMap_DrawSector(w->playerThing->sector);

    const tThing* p = g_overlay.followed;
    const tMapSettings& s = g_overlay.settings;
    const float radius = p->moveSize * veskMap_scale;
    gfxPrimitive_DrawCircle(canvas, g_overlay.cx, g_overlay.cy, radius, kCircleStep, s.playerColor,
                            kSolid);
    int32_t hx, hy;
    // With a turning map the player's heading is straight up, so the line needs no rotation.
    // Otherwise an upward screen vector is turned by the matrix built from -yaw: the flipped y
    // axis reverses the sense of a turn, so it comes out as +yaw on the map.
    if (s.rotateWithView) {
        hx = g_overlay.cx;
        hy = g_overlay.cy - stdMath_TruncToInt(2.0f * radius);
    } else {
        tVector3 h = {0.0f, -2.0f * radius, 0.0f};
        gfxMatrix_TransformVectorInPlace(&h, &g_overlay.rotation);
        hx = stdMath_TruncToInt((float)g_overlay.cx + h.x + 0.5f);
        hy = stdMath_TruncToInt((float)g_overlay.cy + h.y + 0.5f);
    }
    gfxPrimitive_DrawClippedLine(canvas, g_overlay.cx, g_overlay.cy, hx, hy, s.playerHeadingColor,
                                 kSolid);
}

void veskMap_DrawSector(tSector* sector) {
    if (!walkable(sector)) return;
    // Set before the recursion below, so that a neighbour leading back here finds the sector
    // already visited.
    sector->frameStamp = veskMain_visitStamp;
    // A sector left off the map skips its edges and its things, yet its neighbours are still
    // walked.
    if (!(sector->flags & SECTOR_NO_MAP) && !veskMap_DrawEdges(sector)) return;
    for (tAdjoin* a = sector->adjoins; a; a = a->next) veskMap_DrawSector(a->sector);
}

int veskMap_DrawEdges(tSector* sector) {
    const tCanvas* canvas = g_overlay.canvas;
    const Bands& bands = g_overlay.bands;
    const bool water = sector->flags & SECTOR_UNDERWATER;
    bool anyShown = false, visible = false;
    for (uint32_t i = 0; i < sector->numSurfaces; ++i) {
        tSurface* surface = &sector->surfaces[i];
        surface->frameStamp = veskMain_visitStamp;
        // Seen from a dry sector, the surface leading into an underwater one is outlined as if it
        // were floor, so the water's edge shows.
        const bool waterEdge = !water && surface->adjoin && surface->adjoin->sector &&
                               (surface->adjoin->sector->flags & SECTOR_UNDERWATER);
        if (!(surface->flags & SURFACE_FLOOR) && !waterEdge) continue;
        const tFace& f = surface->face;
        const tVector3* v = veskWorld_pCurWorld->vertices;
        for (uint32_t k = 0; k < f.numVertices; ++k) {
            int32_t a = f.vertexIndices[k], b = f.vertexIndices[(k + 1) % f.numVertices];
            int e = veskMap_IsEdgeShown(surface, a, b);
            if (!e) continue;
            // Set before the band test: a drop edge skipped for its height still counts as one the
            // sector had to show.
            anyShown = true;
            int32_t x1, y1, x2, y2;
            float height;
            place(v[a], &x1, &y1, &height);
            place(v[b], &x2, &y2, nullptr);
            // The height of the first end alone picks the colour of the whole line.
            int band = bandOf(bands, height);
            uint32_t color, pattern = kSolid;
            // Past the last band a wall edge stays as a dotted line in the last colour, while a
            // drop edge is left out.
            if (band < 0) {
                if (e == 2) continue;
                color = bands.colors[bands.count - 1];
                pattern = kDotted;
            } else {
                // Drop edges take the colour three bands further on, held to the last one, to set
                // them apart from walls: with 8 bands, band 1 draws in colour 4 and band 6 in
                // colour 7.
                int k2 = e == 2 ? band + 3 : band;
                if (k2 > (int)bands.count - 1) k2 = (int)bands.count - 1;
                color = bands.colors[k2];
            }
            if (gfxPrimitive_DrawClippedLine(canvas, x1, y1, x2, y2, color, pattern))
                visible = true;
        }
    }
    if (!visible) {
        int32_t x, y;
        place(sector->center, &x, &y, nullptr);
        const int32_t r = stdMath_TruncToInt(sector->radius * veskMap_scale);
        if ((x >= canvas->x1 - r && x <= canvas->x2 + r) ||
            (y >= canvas->y1 - r && y <= canvas->y2 + r))
            visible = true;
    }
    if (thingsOn(veskMain_state.mapModeFlags)) {
        const tMapSettings& s = g_overlay.settings;
        for (tThing* t = sector->things; t; t = t->nextInSector) {
            if (!mapped(t)) continue;
            uint32_t color = s.otherColor, heading = s.otherColor;
            if (t->type == THING_PLAYER) {
                color = s.playerColor;
                heading = s.playerHeadingColor;
            } else if (t->type == THING_ACTOR) {
                color = s.actorColor;
                heading = s.actorHeadingColor;
            } else if (t->type == THING_ITEM) {
                color = s.itemColor;
            } else if (t->type == THING_WEAPON) {
                color = s.weaponColor;
            }
            int32_t x, y;
            place(t->pos, &x, &y, nullptr);
            gfxPrimitive_DrawCircle(canvas, x, y, t->moveSize * veskMap_scale, kCircleStep, color,
                                    kSolid);
            if (!isPerson(t)) continue;
            tVector3 ahead;
            // The point ahead is worked out in the world and then placed like any other, so the
            // heading line follows zoom and rotation along with the circle.
            gfxVector_Scale3(&ahead, &t->orient.forward, 2.0f * t->moveSize);
            gfxVector_Add3InPlace(&ahead, &t->pos);
            int32_t hx, hy;
            place(ahead, &hx, &hy, nullptr);
            gfxPrimitive_DrawClippedLine(canvas, x, y, hx, hy, heading, kSolid);
        }
    }
    // A sector without an edge to show does not block the walk; one that had some must have passed
    // as visible, which prunes the branches behind it.
    return !anyShown || visible;
}

int veskMap_IsEdgeShown(const tSurface* surface, int32_t a, int32_t b) {
    // The sector's own surfaces come first and the first match decides: another floor makes the
    // edge a mere seam, anything else a wall. Surfaces with an adjoin are passed over as openings.
    // Then a floor in any adjoining sector that shares the edge means the ground carries on. What
    // remains is a floor that ends with nothing joined to it.
    const tSector* sector = surface->sector;
    for (uint32_t i = 0; i < sector->numSurfaces; ++i) {
        const tSurface* other = &sector->surfaces[i];
        if (other == surface || other->adjoin || !hasEdge(other, a, b)) continue;
        return (other->flags & SURFACE_FLOOR) ? 0 : 1;
    }
    for (const tAdjoin* adj = sector->adjoins; adj; adj = adj->next) {
        const tSector* behind = adj->sector;
        if (!behind) continue;
        for (uint32_t i = 0; i < behind->numSurfaces; ++i) {
            const tSurface* other = &behind->surfaces[i];
            if ((other->flags & SURFACE_FLOOR) && hasEdge(other, a, b)) return 0;
        }
    }
    return 2;
}

int veskMap_OpenScreen(const tMapScreenSettings* settings) {
    if (g_screen.open || !settings) return 0;
    // The map screen has its own bands and open flag, so it and the overlay can be open together.
    if (!copyBands(&g_screen.bands, settings->numBands, settings->bandLimits, settings->bandColors))
        return 0;
    g_screen.settings = *settings;
    g_screen.settings.bandLimits = nullptr;
    g_screen.settings.bandColors = nullptr;
    g_screen.open = 1;
    return 1;
}

void veskMap_CloseScreen() {
    g_screen.open = 0;
}

void veskMap_DrawScreen(tCamera* camera, const tMatrix34* m) {
    tWorld* w = veskWorld_pCurWorld;
    if (!g_screen.open || !camera || !camera->frustum || !m || !w || !w->playerThing ||
        !w->playerThing->sector)
        return;
    veskMain_NextVisitStamp();
    gfxRender_SetMaxGeometryMode(GEOMETRY_WIREFRAME);
    gfxRender_SetMaxLightingMode(LIGHTING_FULL);
    g_screen.camera = camera;
    gfxMatrix_Multiply(&g_screen.view, &camera->viewMatrix, m);
    tMatrix34 inverse;
    gfxMatrix_InvertOrtho(&inverse, &g_screen.view);
    // The view matrix takes world points to camera space, so the position part of its inverse is
    // the eye in the world.
    g_screen.viewer = inverse.pos;
    g_screen.depth = 1;

    tSector* start = w->playerThing->sector;
    // When the player's sector may not be walked, no lines are drawn, but the player's marker
    // below still is.
    if (walkable(start)) {
        start->frameStamp = veskMain_visitStamp;
        if ((start->flags & SECTOR_NO_MAP) || veskMap_DrawScreenEdges(start))
            for (tAdjoin* a = start->adjoins; a; a = a->next) veskMap_DrawScreenSector(a->sector);
    }
    tVector3 at;
    gfxMatrix_TransformPoint(&at, &w->playerThing->pos, &g_screen.view);
    gfxPrimitive_DrawProjectedCircle(&at, 2.0f * w->playerThing->moveSize, kCircleStep,
                                     g_screen.settings.playerColor, kSolid);
}

void veskMap_DrawScreenSector(tSector* sector) {
    ++g_screen.depth;
    // Neighbours of the first sector arrive at depth 2 and the last depth drawn is 19, so a path
    // reaches at most 18 adjoins from the player.
    if (g_screen.depth < kScreenDepth && walkable(sector)) {
        sector->frameStamp = veskMain_visitStamp;
        if ((sector->flags & SECTOR_NO_MAP) || veskMap_DrawScreenEdges(sector))
            for (tAdjoin* a = sector->adjoins; a; a = a->next) veskMap_DrawScreenSector(a->sector);
    }
    // Paired with the increment on every path, refused sectors included, so siblings start from
    // the same depth.
    --g_screen.depth;
}

int veskMap_DrawScreenEdges(tSector* sector) {
    tWorld* w = veskWorld_pCurWorld;
    const tCamera* cam = g_screen.camera;
    const Bands& bands = g_screen.bands;
    // Becomes 1 only through a drawn line. Unlike the overlay, a sector with no edge to show
    // therefore ends this branch of the walk; things drawn below do not count.
    int result = 0;
    for (uint32_t i = 0; i < sector->numSurfaces; ++i) {
        tSurface* surface = &sector->surfaces[i];
        const tFace& f = surface->face;
        // The vertex count is checked here because the facing test reads the first vertex.
        if (f.geometryMode == GEOMETRY_NONE || !f.numVertices) continue;
        tVector3 d;
        gfxVector_Sub3(&d, &g_screen.viewer, &w->vertices[f.vertexIndices[0]]);
        // Positive when the eye is on the side the normal points to. For a vertex at the origin
        // with normal (0, 0, 1), an eye at (1, 0, 3) gives 3 and the face is kept; one at z = -3,
        // or edge-on at 0, drops it.
        if (!(gfxVector_Dot3(&d, &f.normal) > 0.0f)) continue;
        for (uint32_t k = 0; k < f.numVertices; ++k) {
            int32_t v = f.vertexIndices[k];
            // Vertices are shared between faces and sectors, so each is transformed once a walk.
            // This holds only while the view stays the same under one stamp.
            if (w->vertexStamps[v] == veskMain_visitStamp) continue;
            gfxMatrix_TransformPoint(&w->vertexTransformed[v], &w->vertices[v], &g_screen.view);
            w->vertexStamps[v] = veskMain_visitStamp;
        }
        surface->frameStamp = veskMain_visitStamp;
        for (uint32_t k = 0; k < f.numVertices; ++k) {
            int32_t a = f.vertexIndices[k], b = f.vertexIndices[(k + 1) % f.numVertices];
            if (veskMap_IsScreenEdgeShown(surface, a, b) != 1) continue;
            // Copies, because clipping works on the points it is given and the cached ones are
            // still needed by other edges.
            tVector3 p = w->vertexTransformed[a], q = w->vertexTransformed[b];
            if (!gfxClip_Line3D(cam->frustum, &p, &q, nullptr, nullptr)) continue;
            tVector3 sp, sq;
            cam->project(&sp, &p);
            cam->project(&sq, &q);
            // Depth of the first end after clipping and projection, not height as on the overlay.
            int band = bandOf(bands, sp.z);
            uint32_t color = band < 0 ? bands.colors[bands.count - 1] : bands.colors[band];
            uint32_t pattern = band < 0 ? kDotted : kSolid;
            if (gfxPrimitive_DrawClippedLine(cam->canvas, stdMath_CeilToInt(sp.x),
                                             stdMath_CeilToInt(sp.y), stdMath_CeilToInt(sq.x),
                                             stdMath_CeilToInt(sq.y), color, pattern))
                result = 1;
        }
    }
    if (thingsOn(veskMain_state.mapModeFlags)) {
        const tMapScreenSettings& s = g_screen.settings;
        for (tThing* t = sector->things; t; t = t->nextInSector) {
            if (!mapped(t)) continue;
            uint32_t color = t->type == THING_PLAYER   ? s.playerColor
                             : t->type == THING_ACTOR  ? s.actorColor
                             : t->type == THING_ITEM   ? s.itemColor
                             : t->type == THING_WEAPON ? s.weaponColor
                                                       : s.otherColor;
            tVector3 at;
            gfxMatrix_TransformPoint(&at, &t->pos, &g_screen.view);
            gfxPrimitive_DrawProjectedCircle(&at, 2.0f * t->moveSize, kCircleStep, color, kSolid);
        }
    }
    return result;
}

int veskMap_IsScreenEdgeShown(const tSurface* surface, int32_t a, int32_t b) {
    const tSector* sector = surface->sector;
    // True when the other face continues this one across the edge without a visible bend; such an
    // edge is a seam inside a flat area.
    auto corner = [&](const tSurface* other) {
        return hasEdge(other, a, b) &&
               gfxVector_Dot3(&other->face.normal, &surface->face.normal) > kCoplanar;
    };
    for (uint32_t i = 0; i < sector->numSurfaces; ++i) {
        const tSurface* other = &sector->surfaces[i];
        if (other != surface && !other->adjoin && corner(other)) return 0;
    }
    for (const tAdjoin* adj = sector->adjoins; adj; adj = adj->next) {
        const tSector* behind = adj->sector;
        if (!behind) continue;
        for (uint32_t i = 0; i < behind->numSurfaces; ++i)
            if (corner(&behind->surfaces[i])) return 0;
    }
    return 1;
}
