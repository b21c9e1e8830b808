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
    RENDER_ZMODE_NONE = 0,  // no depth buffer
    RENDER_ZMODE_WRITE = 1, // the span buffer writes depth
    RENDER_ZMODE_TEST = 2,  // depth test and write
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
