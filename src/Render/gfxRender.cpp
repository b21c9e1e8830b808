#include "Render/gfxRender.h"

tRenderOptions gfxRender_options = {
    .options = RENDER_OPT_BACKFACE,
    .modelOptions = RENDER_MODELOPT_MESHSPHERE | RENDER_MODELOPT_THINGSPHERE,
    .maxGeometryMode = 5,
    .maxLightingMode = 5,
    .maxTextureMode = 3,
    .sortMethod = 0,
    .drawPath = RENDER_DRAWPATH_POLY,
    .zMode = RENDER_ZMODE_NONE,
    .orderKey = 0,
    .vertexLightOption = 0,
    .device3D = 0,
    .mipDistances = {10.0f, 20.0f, 40.0f, 80.0f},
    .palEffect = {.filterRed = 0,
                  .filterGreen = 0,
                  .filterBlue = 0,
                  .tintRed = 0.0f,
                  .tintGreen = 0.0f,
                  .tintBlue = 0.0f,
                  .addRed = 0,
                  .addGreen = 0,
                  .addBlue = 0,
                  .fade = 1.0f},
};

uint32_t gfxRender_frameNumber = 0;
