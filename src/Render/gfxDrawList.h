// The draw list: the polygons of a frame, clipped and projected to canvas
// pixels, on their way to the 3-D device or one of the software rasterizers.
//
// It owns the polygon record the rasterizers are given and the record of
// their entry points. The rasterizers live in the layer above; they fill
// tRasterEntries and the program's start-up registers it here, so the draw
// list reaches them without including them. The helpers below are the
// preparation every rasterizer does alike before it draws a polygon: capping
// the modes, choosing the cel, and turning light levels into colormap rows.
#pragma once

#include <cstdint>

#include "Render/gfxMaterial.h"
#include "Render/gfxRender.h"
#include "Render/gfxVector.h"

struct tColormap;
struct tDrawPoly;
struct tSpanPoly; // the span buffer's polygon, known only to the rasterizers

constexpr uint32_t DRAWLIST_MAX_POLYS = 1024;
constexpr uint32_t DRAWLIST_POOL_SIZE = 32768; // entries of each vertex pool
constexpr uint32_t DRAWLIST_MAX_VERTICES = 32; // of one polygon

enum { DRAWPOLY_OWN_DRAW = 0x1 }; // flags: drawn through the polygon's own functions

// A polygon's own drawing, instead of a rasterizer's: the per-polygon form
// and the span buffer's. The light is the row value of the dispatch (0 for
// lighting 0 and 3 and for points and lines).
typedef void (*tDrawPolyFunc)(tDrawPoly* poly, tMaterialCel* cel, float light);
typedef void (*tDrawPolySpanFunc)(tSpanPoly* spanPoly, tMaterialCel* cel, float light);

struct tDrawPoly {
    uint32_t flags;             // DRAWPOLY_OWN_DRAW
    uint32_t faceFlags;         // FACE_FLAG_TRANSLUCENT
    int32_t geometryMode;       // GEOMETRY_*
    int32_t lightingMode;       // LIGHTING_*
    int32_t textureMode;        // TEXTURE_*
    tDrawPolyFunc drawFunc;     // with DRAWPOLY_OWN_DRAW, per-polygon paths
    tDrawPolySpanFunc spanFunc; // with DRAWPOLY_OWN_DRAW, the span buffer
    uint32_t numVertices;
    tVector3* vertices;      // canvas x, y in pixels and depth; in the position pool
    tVector2* texVertices;   // texels of the full-size texture; in the texture-vertex pool
    float* intensities;      // light 0..1 per vertex, turned into rows before filling
    float* redIntensities;   // the same storage as intensities
    float* greenIntensities; // the second intensity pool
    float* blueIntensities;  // the third
    tMaterial* material;     // may be null
    int32_t cel;             // -1: the material's current cel
    float minLight;          // floor of every light level with RENDER_OPT_MINLIGHT
    float faceLight;         // light from the lights; the row once dispatched flat
    float extraLight;        // the face's own light
    tColormap* colormap;     // current when queued
    int32_t winding;         // non-zero: the vertices run the other way round
    float minDepth;          // smallest vertex depth: sort key and mip distance
    uint32_t topVertex;      // first vertex of the smallest y
    uint32_t bottomVertex;   // first vertex of the largest y
    uint32_t orderKey;       // render order key when queued
};

// The filler slots of the per-polygon paths, in the order of the dispatch
// table. Solid slots go by lighting (unlit, flat, gouraud) and then
// opaque / translucent; textured slots by mapping (affine, perspective),
// then lighting, then opaque, translucent, colour-keyed, keyed and
// translucent. So a slot is FILLER_SOLID + 2 * light + trans, or
// FILLER_AFFINE + 12 * mapping + 4 * light + 2 * key + trans.
enum tFillerSlot {
    FILLER_POINTS,
    FILLER_WIRE,
    FILLER_SOLID,
    FILLER_SOLID_TRANS,
    FILLER_SOLID_FLAT,
    FILLER_SOLID_FLAT_TRANS,
    FILLER_SOLID_GOURAUD,
    FILLER_SOLID_GOURAUD_TRANS,
    FILLER_AFFINE,
    FILLER_AFFINE_TRANS,
    FILLER_AFFINE_KEY,
    FILLER_AFFINE_KEY_TRANS,
    FILLER_AFFINE_FLAT,
    FILLER_AFFINE_FLAT_TRANS,
    FILLER_AFFINE_FLAT_KEY,
    FILLER_AFFINE_FLAT_KEY_TRANS,
    FILLER_AFFINE_GOURAUD,
    FILLER_AFFINE_GOURAUD_TRANS,
    FILLER_AFFINE_GOURAUD_KEY,
    FILLER_AFFINE_GOURAUD_KEY_TRANS,
    FILLER_PERSP,
    FILLER_PERSP_TRANS,
    FILLER_PERSP_KEY,
    FILLER_PERSP_KEY_TRANS,
    FILLER_PERSP_FLAT,
    FILLER_PERSP_FLAT_TRANS,
    FILLER_PERSP_FLAT_KEY,
    FILLER_PERSP_FLAT_KEY_TRANS,
    FILLER_PERSP_GOURAUD,
    FILLER_PERSP_GOURAUD_TRANS,
    FILLER_PERSP_GOURAUD_KEY,
    FILLER_PERSP_GOURAUD_KEY_TRANS,
    FILLER_COUNT
};
static_assert(FILLER_COUNT == 32);

// A filler: (polygon, cel, light row). The flat ones read the row, the
// others ignore it.
typedef void (*tFillerFunc)(tDrawPoly* poly, tMaterialCel* cel, float light);

// The rasterizers' entry points, filled with designated initialisers by the
// rasterizer library. An entry left null is skipped.
struct tRasterEntries {
    void (*tablesStartup)();
    int (*spanBufferStartup)();
    // The count of span polygons taken this frame becomes 0.
    void (*spanBufferResetCount)();
    // Empties the span buffer for a flush into the current camera's canvas.
    void (*spanBufferBeginFlush)();
    // Draws the queued polygons, in queue order, with exact hidden-surface
    // removal; keeps no reference to them after it returns.
    void (*spanBufferFlush)(tDrawPoly* polys, uint32_t count);
    tFillerFunc direct[FILLER_COUNT];  // without depth buffer
    tFillerFunc zbuffer[FILLER_COUNT]; // with depth test and write
};

// A polygon's three modes, each capped by the render maxima.
struct tDrawModes {
    int32_t geometry;
    int32_t lighting;
    int32_t texture;
};

inline tDrawModes gfxDrawList_CapModes(const tDrawPoly* poly) {
    const tRenderOptions& o = gfxRender_options;
    return {poly->geometryMode < o.maxGeometryMode ? poly->geometryMode : o.maxGeometryMode,
            poly->lightingMode < o.maxLightingMode ? poly->lightingMode : o.maxLightingMode,
            poly->textureMode < o.maxTextureMode ? poly->textureMode : o.maxTextureMode};
}

// The cel the polygon draws, null without a material. A textured polygon
// whose cel has no texture is drawn solid: modes->geometry drops to 3.
inline tMaterialCel* gfxDrawList_GetCel(const tDrawPoly* poly, tDrawModes* modes) {
    if (!poly->material) return nullptr;
    tMaterialCel* cel = gfxMaterial_GetCel(poly->material, poly->cel);
    if (cel && modes->geometry == GEOMETRY_TEXTURE && !(cel->flags & MATERIAL_CEL_TEXTURED))
        modes->geometry = GEOMETRY_SOLID;
    return cel;
}

// The light floor: the polygon's minimum light when the options ask for it.
inline float gfxDrawList_MinLight(const tDrawPoly* poly) {
    return (gfxRender_options.options & RENDER_OPT_MINLIGHT) ? poly->minLight : 0.0f;
}

// A light level held to 0..1 and raised to the floor m when not above it
// (so NaN gives m).
inline float gfxDrawList_LimitLight(float level, float m) {
    if (level < 0.0f)
        level = 0.0f;
    else if (level > 1.0f)
        level = 1.0f;
    if (!(level > m)) level = m;
    return level;
}

// A light level as a colormap row: the limited level times 63.
inline float gfxDrawList_LightRow(float level, float m) {
    return gfxDrawList_LimitLight(level, m) * 63.0f;
}

// Turns the light of a solid or textured polygon into rows for its capped
// lighting mode: 1 (extra light) and 2 (extra plus face light) give the row
// R, written into the face light too; 3 replaces every vertex intensity by
// the row of extra light plus intensity. Gives R, or 0 for the other modes.
inline float gfxDrawList_PrepareLight(tDrawPoly* poly, int32_t lighting) {
    float m = gfxDrawList_MinLight(poly);
    switch (lighting) {
    case LIGHTING_NONE:
        poly->faceLight = gfxDrawList_LightRow(poly->extraLight, m);
        return poly->faceLight;
    case LIGHTING_DIFFUSE:
        poly->faceLight = gfxDrawList_LightRow(poly->extraLight + poly->faceLight, m);
        return poly->faceLight;
    case LIGHTING_GOURAUD:
        for (uint32_t i = 0; i < poly->numVertices; ++i)
            poly->intensities[i] = gfxDrawList_LightRow(poly->extraLight + poly->intensities[i], m);
        return 0.0f;
    default:
        return 0.0f;
    }
}

// Format flags of gfxDrawList_AddPoly: the pools the polygon used.
enum {
    DRAWPOLY_FORMAT_POSITIONS = 0x1,
    DRAWPOLY_FORMAT_TEXVERTICES = 0x2,
    DRAWPOLY_FORMAT_INTENSITIES = 0x4,
};

// The rasterizers' entries, registered by the program's start-up before
// gfxRender_Startup (null: none, and nothing is drawn in software). The
// record must outlive its use.
void gfxDrawList_SetRasterEntries(const tRasterEntries* entries);
const tRasterEntries* gfxDrawList_GetRasterEntries();

// Nothing to prepare: the list and its pools are fixed storage. 1.
int gfxDrawList_Startup();
// The next free polygon, its vertex, texture-vertex and intensity pointers
// at the pools' fill positions; null when a pool has fewer than
// DRAWLIST_MAX_VERTICES entries left (the caller drops the polygon). A full
// list is flushed first. The slot is taken only by gfxDrawList_AddPoly, so
// two calls without an add give the same slot.
tDrawPoly* gfxDrawList_NewPoly();
// Queues the polygon last given by NewPoly with its vertex count (3 to
// DRAWLIST_MAX_VERTICES, the room NewPoly reserved), the flags and the
// DRAWPOLY_FORMAT_* pools it used: takes the order key and current colormap
// and finds its bounds, top and bottom vertex and minimum depth. 1, or 0
// when refused (full list, no slot, a count outside the room, or no width or
// height on the canvas).
int gfxDrawList_AddPoly(uint32_t flags, uint32_t numVertices, uint32_t format);
// Draws every queued polygon with the options current now and empties the
// list and its pools.
void gfxDrawList_Flush();
// Empties the list and its pools without drawing. 0.
int gfxDrawList_Reset();
// The count of polygons flushed since frame begin becomes 0.
void gfxDrawList_ResetCounters();
uint32_t gfxDrawList_GetDrawnCount();
uint32_t gfxDrawList_GetNumQueued();
// The queued polygons, in queue order (or depth order once a flush sorted
// them), and their count.
tDrawPoly* gfxDrawList_GetQueued(uint32_t* count);
// With a 3-D device active, the device's scene begins or ends.
void gfxDrawList_BeginScene();
void gfxDrawList_EndScene();

// Hands one polygon to the filler its capped modes, cel and tables choose,
// without (Direct) or with (Z) the depth buffer, or to its own draw
// function (Callback). 0 when the capped geometry mode is 0, else 1 (also
// when nothing was drawn).
int gfxDrawList_DrawPolyDirect(tDrawPoly* poly);
int gfxDrawList_DrawPolyZ(tDrawPoly* poly);
int gfxDrawList_DrawPolyCallback(tDrawPoly* poly);
// Painter's order: 1 when a is nearer (a smaller minimum depth), -1 when
// farther, 0 when equal. A depth that is not a number counts as farthest.
int gfxDrawList_SortCompare(const tDrawPoly* a, const tDrawPoly* b);

// The 3-D device path. FlushHardware draws every queued polygon through the
// device in batches of at most the device's vertex limit (and 512): each
// polygon becomes transformed-and-lit vertices and a fan of triangles, lit
// and coloured from its colormap (solid) or as white light on its texture,
// with the renderer's palette effect applied, its texture level put on the
// device. 0 when a texture level could not be put on the device even after
// the pending batch was drawn; the polygons after it are not drawn.
int gfxDrawList_FlushHardware();
// Starts a device batch and empties the path's vertices and both triangle
// lists. The device's result, 1 / 0.
int gfxDrawList_StartBatch();
// Draws what the path holds (nothing when it holds no vertex): its
// vertices, then the untextured triangles and the textured ones (sorted by
// texture in z mode 2), in one execution. A batch that refuses the vertices
// is executed and a new one started to take them; 0 when that one refuses
// them too, and the path's batch is dropped. 1 otherwise.
int gfxDrawList_FlushBatch();
// Orders textured triangles: those whose texture has no alpha format first,
// then by the texture entry, so that one texture's triangles come together.
int gfxDrawList_SortCompareHw(const t3DTriangle* a, const t3DTriangle* b);

// The lighting the sprite and beam drawers queue with, once the polygon's
// vertices (numVertices of them), minimum light and face light are
// prepared: everything full bright at a minimum
// light of 1 or more (lighting 2 with face light 1 when the current
// colormap is not the palette's); lighting 2 full bright from a face light
// of 1 or more, or mode 1 without face light; lighting 3 whose vertex
// lights are all exactly equal as one level (1 with face light 0 for 0, 0
// or 2 for 1, else 2 with the level as face light). Lighting 0 stays.
int32_t gfxDrawList_SimplifyLight(tDrawPoly* poly, int32_t lighting, uint32_t numVertices);
