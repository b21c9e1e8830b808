// The renderer's front door and option store. Whoever draws sets the options
// for each pass (mode maxima, option words, sort method, software draw path,
// z mode, order key); every drawer reads them from gfxRender_options, none is
// handed them as an argument.
#pragma once

#include <cstdint>

#include "General/stdPalEffects.h"

// Mode numbers of faces, meshes, things and polygons.
enum {
    GEOMETRY_NONE = 0,
    GEOMETRY_VERTEX = 1,
    GEOMETRY_WIREFRAME = 2,
    GEOMETRY_SOLID = 3,
    GEOMETRY_TEXTURE = 4,
};
enum {
    LIGHTING_FULL = 0,    // full bright
    LIGHTING_NONE = 1,    // one level: the extra light
    LIGHTING_DIFFUSE = 2, // one level: extra light plus face light
    LIGHTING_GOURAUD = 3, // a level per vertex
};
enum {
    TEXTURE_AFFINE = 0,
    TEXTURE_PERSPECT = 1,
};

// Options word bits.
enum {
    RENDER_OPT_BACKFACE = 0x1, // skip mesh faces seen from behind unless two-sided
    RENDER_OPT_MINLIGHT = 0x2, // no polygon is lit below its minimum light
    RENDER_OPT_CLEARZ = 0x100, // clear the canvas depth at frame begin
};
// Model options word bits.
enum {
    RENDER_MODELOPT_MESHSPHERE = 0x1,  // test each mesh against the frustum by its sphere
    RENDER_MODELOPT_THINGSPHERE = 0x2, // test whole things by their sphere
};

// Software draw paths and z modes.
enum {
    RENDER_DRAWPATH_POLY = 0,       // per-polygon fillers chosen by the z mode
    RENDER_DRAWPATH_SPANBUFFER = 1, // the scan-line span buffer
};
enum {
    RENDER_ZMODE_NONE = 0,      // no depth buffer
    RENDER_ZMODE_WRITE = 1,     // the span buffer writes depth
    RENDER_ZMODE_TEST = 2,      // depth test and write
    RENDER_ZMODE_TEST_ONLY = 3, // the 3-D device tests depth without writing it
};

constexpr int32_t RENDER_SORT_DEPTH = 2; // sort method: by minimum depth

struct tRenderOptions {
    uint32_t options;      // RENDER_OPT_*
    uint32_t modelOptions; // RENDER_MODELOPT_*
    // A polygon is drawn with the smaller (signed) of its mode and these.
    int32_t maxGeometryMode;
    int32_t maxLightingMode;
    int32_t maxTextureMode;
    int32_t sortMethod;
    int32_t drawPath;
    int32_t zMode;     // kept over open and close
    uint32_t orderKey; // copied into every polygon queued after it is set
    int32_t vertexLightOption;
    int32_t device3D; // above 0: the draw list goes to the 3-D device
    // Minimum depth times the camera's mip scale against these picks a mip
    // level; kept over open and close.
    float mipDistances[4];
    tPalEffect palEffect;
};

// The one instance. Holds the open defaults from program start, so that
// drawing without an open caps nothing.
extern tRenderOptions gfxRender_options;

struct tHostServices;

// Once: starts the draw list and, through the registered rasterizer entries,
// the span buffer and the reciprocal tables. The renderer allocates and
// opens files through the platform's host services (stdPlatform_pHS), the
// table the program hands here. 1 (also when started already).
int gfxRender_Startup(tHostServices* hs);
void gfxRender_Shutdown();
// When not open: the option defaults (the z mode and mipmap distances are
// kept), a reset palette effect, frame number 0 and the per-frame counts,
// then the 3-D device flag. 1; opening again while open changes nothing.
int gfxRender_Open(int32_t device3D);
// The options keep their values.
void gfxRender_Close();

void gfxRender_SetOptions(uint32_t options);
void gfxRender_SetModelOptions(uint32_t options);
void gfxRender_SetMaxGeometryMode(int32_t mode);
void gfxRender_SetMaxLightingMode(int32_t mode);
void gfxRender_SetMaxTextureMode(int32_t mode);
// These three govern every polygon of the next flush.
void gfxRender_SetSortMethod(int32_t method);
void gfxRender_SetDrawPath(int32_t path);
void gfxRender_SetZMode(int32_t mode);
// Polygons already queued keep their key.
void gfxRender_SetOrderKey(uint32_t key);
void gfxRender_SetVertexLightOption(int32_t option);
uint32_t gfxRender_GetOptions();
uint32_t gfxRender_GetModelOptions();
int32_t gfxRender_GetMaxGeometryMode();
int32_t gfxRender_GetMaxLightingMode();
int32_t gfxRender_GetMaxTextureMode();
int32_t gfxRender_GetSortMethod();
int32_t gfxRender_GetDrawPath();
int32_t gfxRender_GetZMode();
uint32_t gfxRender_GetOrderKey();
int32_t gfxRender_GetVertexLightOption();
// Copies the four distances in order. 1.
int gfxRender_SetMipDistances(const float distances[4]);
// Copies the whole effect. 1.
int gfxRender_SetPalEffect(const tPalEffect* effect);

// Frame begin: the per-frame counts to 0, the frame number up by one, the
// current camera's depth cleared when the options ask, and the 3-D scene
// begun with a device. Frame end: the draw list flushed and the 3-D scene
// ended.
void gfxRender_BeginFrame();
void gfxRender_EndFrame();
// The per-frame counts to 0 without counting a frame.
void gfxRender_ResetFrame();
// Counts the frames begun since the renderer was opened; the model, puppet
// and game code do their per-frame work once per number.
uint32_t gfxRender_GetFrameNumber();
