/*
 * Collects projected polygons in fixed storage and draws them together when the list is flushed. A
 * caller takes a slot from gfxDrawList_NewPoly, writes vertices through its pool pointers and
 * commits it with gfxDrawList_AddPoly, which advances the pools and computes the bounds. A flush
 * may sort by depth, then passes the list to the 3-D device, the span buffer or a table of
 * fillers, and empties it. On the filler path a polygon's capped modes, light and blending tables
 * select one entry. The list, pools and counters are file-level state, so there is one list for
 * the whole program.
 */
#include "Render/gfxDrawList.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "General/std3D.h"
#include "General/stdDisplay.h"
#include "General/stdPlatform.h"
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxColormap.h"
#include "Render/gfxFace.h"

namespace {

// Borrowed, not copied. While it is null, polygons with DRAWPOLY_OWN_DRAW still draw on the
// per-polygon path, since their callback needs no filler.
const tRasterEntries* g_raster = nullptr;

tDrawPoly g_polys[DRAWLIST_MAX_POLYS];
// Also the index of the slot being prepared: the record at g_numPolys is not queued until AddPoly
// raises the count.
uint32_t g_numPolys = 0;
// NewPoly has pointed the slot at g_numPolys into the pools.
bool g_slotReady = false;
uint32_t g_drawnThisFrame = 0;

tVector3 g_positions[DRAWLIST_POOL_SIZE];
tVector2 g_texVertices[DRAWLIST_POOL_SIZE];
float g_intensities[3][DRAWLIST_POOL_SIZE];
// The three pools fill at their own pace; one fill position serves all three intensity channels.
uint32_t g_positionFill = 0, g_texVertexFill = 0, g_intensityFill = 0;

// Sorting permutes whole records through this room, so that nothing is
// allocated per flush.
tDrawPoly g_sorted[DRAWLIST_MAX_POLYS];
uint32_t g_order[DRAWLIST_MAX_POLYS];

bool g_warnedTranslucent = false;
bool g_warned16Bit = false;

void emptyList() {
    g_numPolys = 0;
    g_positionFill = g_texVertexFill = g_intensityFill = 0;
    // A slot handed out earlier still points at the old fill positions, so AddPoly refuses it
    // until NewPoly is called again.
    g_slotReady = false;
}

// The sort key: a depth that is not a number is taken as the farthest, so
// that every pair compares one way and the sort stays inside the list.
float sortDepth(const tDrawPoly* poly) {
    float d = poly->minDepth;
    // NaN is the one value unequal to itself.
    return d == d ? d : std::numeric_limits<float>::infinity();
}

// Far to near; equal depths keep their queue order.
void sortByDepth() {
    // Sorting indices moves 4 bytes per swap instead of a whole record. std::sort is not stable,
    // so the index breaks ties: depths 5, 9, 5 give the order 1, 0, 2.
    for (uint32_t i = 0; i < g_numPolys; ++i) g_order[i] = i;
    std::sort(g_order, g_order + g_numPolys, [](uint32_t a, uint32_t b) {
        float da = sortDepth(&g_polys[a]), db = sortDepth(&g_polys[b]);
        return da > db || (da == db && a < b);
    });
    // Gathering in place would overwrite records still to be read. The vertices stay where they
    // are, as the records hold pointers into the pools.
    for (uint32_t i = 0; i < g_numPolys; ++i) g_sorted[i] = g_polys[g_order[i]];
    memcpy(g_polys, g_sorted, sizeof(tDrawPoly) * g_numPolys);
}

const tVBuffer* targetBuffer() {
    const tCamera* camera = gfxCamera_pCurCamera;
    return camera && camera->canvas ? camera->canvas->vbuffer : nullptr;
}

// The three lightings a filler family is made for: unlit, one row, a row per
// vertex.
int lightIndex(int32_t lighting) {
    return lighting == LIGHTING_FULL ? 0 : lighting == LIGHTING_GOURAUD ? 2 : 1;
}

// Whether a translucent polygon can be blended: the palette colormap's
// translucency table, and on 16-bit targets the polygon's own table back to
// palette indices. Without them it is drawn opaque.
bool canBlend(const tDrawPoly* poly, bool target16) {
    const tColormap* palette = gfxColormap_pPalColormap;
    // Reads the polygon's colormap without a null check; dispatch has already turned away polygons
    // that have none.
    if (palette && palette->transTable && (!target16 || poly->colormap->indexTable16)) return true;
    if (!g_warnedTranslucent) {
        STD_WARNING("Warning: No translucency tables; translucent polygons are drawn opaque.\n");
        g_warnedTranslucent = true;
    }
    return false;
}

// The filler slot of the dispatch table, or -1 for a combination that is
// not drawn.
int chooseSlot(const tDrawPoly* poly, const tDrawModes& modes, const tMaterialCel* cel,
               bool target16) {
    switch (modes.geometry) {
    case GEOMETRY_VERTEX:
        return modes.lighting >= 0 && modes.lighting <= 4 ? FILLER_POINTS : -1;
    case GEOMETRY_WIREFRAME:
        return modes.lighting >= 0 && modes.lighting <= 4 ? FILLER_WIRE : -1;
    case GEOMETRY_SOLID:
    case GEOMETRY_TEXTURE:
        break;
    default:
        return -1;
    }
    // The slot arithmetic below needs this range: another lighting value would count as flat in
    // lightIndex.
    if (modes.lighting < LIGHTING_FULL || modes.lighting > LIGHTING_GOURAUD) return -1;
    int trans = (poly->faceFlags & FACE_FLAG_TRANSLUCENT) && canBlend(poly, target16) ? 1 : 0;
    int light = lightIndex(modes.lighting);
    // Translucent gouraud: 2 + 2 * 2 + 1 = 7, FILLER_SOLID_GOURAUD_TRANS.
    if (modes.geometry == GEOMETRY_SOLID) return FILLER_SOLID + 2 * light + trans;
    if (modes.texture != TEXTURE_AFFINE && modes.texture != TEXTURE_PERSPECT) return -1;
    int key = cel->texture && (cel->texture->flags & MATERIAL_TEXTURE_COLORKEY) ? 1 : 0;
    // The texture mode is itself a factor, so affine must stay 0 and perspective 1. Perspective,
    // flat, colour-keyed and opaque gives 8 + 12 + 4 + 2 + 0 = 26, FILLER_PERSP_FLAT_KEY.
    return FILLER_AFFINE + 12 * modes.texture + 4 * light + 2 * key + trans;
}

// Dispatch a polygon once: preparing the light overwrites its levels with rows. With no extra
// light or floor, a diffuse face light of 0.5 becomes 31.5, and a second pass would clamp that to
// 1 and give 63.
int dispatch(tDrawPoly* poly, const tFillerFunc* fillers) {
    tDrawModes modes = gfxDrawList_CapModes(poly);
    if (modes.geometry == GEOMETRY_NONE) return 0;
    // Must precede the light and slot steps, because it may lower the geometry from textured to
    // solid.
    tMaterialCel* cel = gfxDrawList_GetCel(poly, &modes);
    // Every filler draws the cel's colour or texture through the colormap.
    if (!cel || !poly->colormap) return 1;
    const tVBuffer* target = targetBuffer();
    if (!target) return 1;
    bool target16 = target->format.colorFormat.bpp == 16;
    if (target16 && !poly->colormap->colorTable16) {
        if (!g_warned16Bit) {
            STD_WARNING("Warning: A colormap without 16-bit tables; its polygons are not drawn "
                        "on a 16-bit screen.\n");
            g_warned16Bit = true;
        }
        return 1;
    }
    float row = 0.0f;
    if (modes.geometry == GEOMETRY_SOLID || modes.geometry == GEOMETRY_TEXTURE)
        row = gfxDrawList_PrepareLight(poly, modes.lighting);
    int slot = chooseSlot(poly, modes, cel, target16);
    if (slot < 0 || !fillers || !fillers[slot]) return 1;
    bool flat = (modes.geometry == GEOMETRY_SOLID || modes.geometry == GEOMETRY_TEXTURE) &&
                lightIndex(modes.lighting) == 1;
    fillers[slot](poly, cel, flat ? row : 0.0f);
    return 1;
}

void drawEach(const tFillerFunc* fillers) {
    for (uint32_t i = 0; i < g_numPolys; ++i) {
        tDrawPoly* poly = &g_polys[i];
        if (poly->flags & DRAWPOLY_OWN_DRAW)
            gfxDrawList_DrawPolyCallback(poly);
        else
            dispatch(poly, fillers);
    }
}

} // namespace

void gfxDrawList_SetRasterEntries(const tRasterEntries* entries) {
    g_raster = entries;
}

const tRasterEntries* gfxDrawList_GetRasterEntries() {
    return g_raster;
}

int gfxDrawList_Startup() {
    return 1;
}

// Sets the pool pointers and nothing else, so the modes, material, lights and face flags still
// hold what the slot's last user left, and the caller must write them. The pools match the list:
// 1024 polygons of 32 vertices make 32768 entries, so with at most 1023 queued there are still 32
// free.
tDrawPoly* gfxDrawList_NewPoly() {
    if (g_numPolys >= DRAWLIST_MAX_POLYS) gfxDrawList_Flush();
    // The room one polygon may take while it is prepared, before its final
    // count is known.
    if (DRAWLIST_POOL_SIZE - g_positionFill < DRAWLIST_MAX_VERTICES ||
        DRAWLIST_POOL_SIZE - g_texVertexFill < DRAWLIST_MAX_VERTICES ||
        DRAWLIST_POOL_SIZE - g_intensityFill < DRAWLIST_MAX_VERTICES)
        return nullptr;
    tDrawPoly* poly = &g_polys[g_numPolys];
    poly->vertices = &g_positions[g_positionFill];
    poly->texVertices = &g_texVertices[g_texVertexFill];
    poly->intensities = poly->redIntensities = &g_intensities[0][g_intensityFill];
    poly->greenIntensities = &g_intensities[1][g_intensityFill];
    poly->blueIntensities = &g_intensities[2][g_intensityFill];
    g_slotReady = true;
    return poly;
}

// A refusal changes no count or fill position and keeps the slot ready, so the caller may correct
// it and try again.
int gfxDrawList_AddPoly(uint32_t flags, uint32_t numVertices, uint32_t format) {
    if (g_numPolys >= DRAWLIST_MAX_POLYS || !g_slotReady) return 0;
    // NewPoly reserved room for DRAWLIST_MAX_VERTICES; fewer than three
    // vertices make no polygon.
    if (numVertices < 3 || numVertices > DRAWLIST_MAX_VERTICES) return 0;
    tDrawPoly* poly = &g_polys[g_numPolys];
    poly->flags = flags;
    poly->numVertices = numVertices;
    poly->orderKey = gfxRender_options.orderKey;
    const tVector3* v = poly->vertices;
    float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y, minZ = v[0].z;
    // Strict comparisons keep the first of equal vertices: y values 10, 4, 4, 20 give top 1 and
    // bottom 3.
    uint32_t top = 0, bottom = 0;
    for (uint32_t i = 1; i < numVertices; ++i) {
        if (v[i].x < minX) minX = v[i].x;
        if (v[i].x > maxX) maxX = v[i].x;
        if (v[i].y < minY) {
            minY = v[i].y;
            top = i;
        }
        if (v[i].y > maxY) {
            maxY = v[i].y;
            bottom = i;
        }
        if (v[i].z < minZ) minZ = v[i].z;
    }
    // Written so that a polygon of unordered coordinates is refused too.
    if (!(minX < maxX) || !(minY < maxY)) return 0;
    poly->minDepth = minZ;
    poly->topVertex = top;
    poly->bottomVertex = bottom;
    // A pool that was written but not named in format does not advance, and the next polygon
    // overwrites those entries. Five vertices without the intensity flag move the other two pools
    // by 5.
    if (format & DRAWPOLY_FORMAT_POSITIONS) g_positionFill += numVertices;
    if (format & DRAWPOLY_FORMAT_TEXVERTICES) g_texVertexFill += numVertices;
    if (format & DRAWPOLY_FORMAT_INTENSITIES) g_intensityFill += numVertices;
    // Kept per polygon because the current colormap may change before the flush.
    poly->colormap = gfxColormap_pCurColormap;
    ++g_numPolys;
    g_slotReady = false;
    return 1;
}

void gfxDrawList_Flush() {
    // With nothing queued, a slot already handed out stays valid; otherwise a flush withdraws it.
    if (g_numPolys == 0) return;
    const tRenderOptions& o = gfxRender_options;
    // Sorting comes before the choice of path, so all of them receive the sorted order.
    if (o.sortMethod == RENDER_SORT_DEPTH) sortByDepth();
    if (o.device3D > 0) {
        // A texture that did not fit leaves the rest of this list undrawn;
        // the next frame tries again.
        gfxDrawList_FlushHardware();
    } else if (o.drawPath == RENDER_DRAWPATH_SPANBUFFER) {
        if (g_raster && g_raster->spanBufferBeginFlush && g_raster->spanBufferFlush) {
            g_raster->spanBufferBeginFlush();
            g_raster->spanBufferFlush(g_polys, g_numPolys);
        }
    } else if (o.drawPath == RENDER_DRAWPATH_POLY) {
        if (o.zMode == RENDER_ZMODE_NONE)
            drawEach(g_raster ? g_raster->direct : nullptr);
        else if (o.zMode == RENDER_ZMODE_TEST)
            drawEach(g_raster ? g_raster->zbuffer : nullptr);
    }
    // Counts the whole list, whatever the chosen path did with it.
    g_drawnThisFrame += g_numPolys;
    emptyList();
}

int gfxDrawList_Reset() {
    emptyList();
    return 0;
}

void gfxDrawList_ResetCounters() {
    g_drawnThisFrame = 0;
}

uint32_t gfxDrawList_GetDrawnCount() {
    return g_drawnThisFrame;
}

uint32_t gfxDrawList_GetNumQueued() {
    return g_numPolys;
}

tDrawPoly* gfxDrawList_GetQueued(uint32_t* count) {
    *count = g_numPolys;
    // This is the live array, not a copy: its contents count as queued until the next flush or
    // reset.
    return g_polys;
}

void gfxDrawList_BeginScene() {
    // The option is read again in EndScene, so it must not change between the two calls or they no
    // longer pair up.
    if (gfxRender_options.device3D > 0) std3D_BeginScene();
}

void gfxDrawList_EndScene() {
    if (gfxRender_options.device3D > 0) std3D_EndScene();
}

int gfxDrawList_DrawPolyDirect(tDrawPoly* poly) {
    return dispatch(poly, g_raster ? g_raster->direct : nullptr);
}

int gfxDrawList_DrawPolyZ(tDrawPoly* poly) {
    return dispatch(poly, g_raster ? g_raster->zbuffer : nullptr);
}

// Unlike dispatch, this does not stop at a missing cel or colormap: a polygon without a material
// reaches its drawFunc with a null cel.
int gfxDrawList_DrawPolyCallback(tDrawPoly* poly) {
    tDrawModes modes = gfxDrawList_CapModes(poly);
    if (modes.geometry == GEOMETRY_NONE) return 0;
    tMaterialCel* cel = gfxDrawList_GetCel(poly, &modes);
    float row = 0.0f;
    bool lit = modes.geometry == GEOMETRY_SOLID || modes.geometry == GEOMETRY_TEXTURE;
    if (lit) row = gfxDrawList_PrepareLight(poly, modes.lighting);
    if (!poly->drawFunc) return 1;
    if (modes.geometry == GEOMETRY_VERTEX || modes.geometry == GEOMETRY_WIREFRAME) {
        if (modes.lighting >= 0 && modes.lighting <= 4) poly->drawFunc(poly, cel, 0.0f);
        return 1;
    }
    // The same mode limits as chooseSlot, so a polygon's own function is called for the
    // combinations a filler could have.
    if (!lit || modes.lighting < LIGHTING_FULL || modes.lighting > LIGHTING_GOURAUD) return 1;
    if (modes.geometry == GEOMETRY_TEXTURE && modes.texture != TEXTURE_AFFINE &&
        modes.texture != TEXTURE_PERSPECT)
        return 1;
    poly->drawFunc(poly, cel, lightIndex(modes.lighting) == 1 ? row : 0.0f);
    return 1;
}

int gfxDrawList_SortCompare(const tDrawPoly* a, const tDrawPoly* b) {
    float da = sortDepth(a), db = sortDepth(b);
    if (da == db) return 0;
    // The sign is reversed to put far first: depths 4 and 9 give 1, placing a after b.
    return da < db ? 1 : -1;
}

int32_t gfxDrawList_SimplifyLight(tDrawPoly* poly, int32_t lighting, uint32_t numVertices) {
    if (lighting == LIGHTING_FULL) return lighting;
    // AddPoly queues the same current colormap, so it must not change in between. With any other
    // colormap, full light stays a flat level of 1, which still goes through that colormap's rows.
    bool paletteColormap = gfxColormap_pCurColormap == gfxColormap_pPalColormap;
    if (poly->minLight >= 1.0f) {
        if (paletteColormap) return LIGHTING_FULL;
        poly->faceLight = 1.0f;
        return LIGHTING_DIFFUSE;
    }
    if (lighting == LIGHTING_DIFFUSE) {
        if (poly->faceLight >= 1.0f && paletteColormap) return LIGHTING_FULL;
        // Written this way round so that NaN counts as no light, like zero and negative levels.
        if (!(poly->faceLight > 0.0f)) return LIGHTING_NONE;
        return lighting;
    }
    if (lighting != LIGHTING_GOURAUD) return lighting;
    // Needs at least one vertex. Levels 0.4, 0.4, 0.4 become flat light 0.4, while 0.4, 0.4, 0.5
    // stay gouraud.
    const float first = poly->intensities[0];
    for (uint32_t i = 1; i < numVertices; ++i)
        if (poly->intensities[i] != first) return lighting;
    if (first == 1.0f) {
        if (paletteColormap) return LIGHTING_FULL;
        poly->faceLight = 1.0f;
        return LIGHTING_DIFFUSE;
    }
    if (first == 0.0f) {
        poly->faceLight = 0.0f;
        return LIGHTING_NONE;
    }
    // The picture keeps its light: PrepareLight adds the extra light to a face level just as it
    // does to a vertex level, so both give the same row.
    poly->faceLight = first;
    return LIGHTING_DIFFUSE;
}
