/*
 * Holds the renderer's global options and frame counter and brackets each frame. Startup prepares
 * the draw list and the raster tables, Open puts most options back to their defaults and picks the
 * device mode, and then each frame runs from BeginFrame to EndFrame. The setters write straight
 * into one shared options record without checking ranges, so a new value is there for the next
 * reader at once. The started and opened flags make repeated calls to Startup and Open do nothing.
 */
#include "Render/gfxRender.h"

#include "Render/gfxCamera.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxModel.h"

// The values in force before the first Open. Open writes most of them again by hand, so a changed
// default has to be changed there too.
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

namespace {

int g_started = 0;
int g_opened = 0;
uint32_t g_frameNumber = 0;

// The counts of things drawn this frame, kept by the draw list, the span
// buffer and the models.
void resetFrameCounts() {
    gfxDrawList_ResetCounters();
    gfxModel_ResetFrame();
    // The raster table and each of its entries may be null, so both are tested before a call.
    const tRasterEntries* raster = gfxDrawList_GetRasterEntries();
    if (raster && raster->spanBufferResetCount) raster->spanBufferResetCount();
}

} // namespace

int gfxRender_Startup(tHostServices*) {
    if (g_started) return 1;
    // The draw list starts first, because the raster entries used below are fetched through it.
    gfxDrawList_Startup();
    const tRasterEntries* raster = gfxDrawList_GetRasterEntries();
    if (raster && raster->spanBufferStartup) raster->spanBufferStartup();
    if (raster && raster->tablesStartup) raster->tablesStartup();
    g_started = 1;
    return 1;
}

void gfxRender_Shutdown() {
    // Clears the flag only, so a later Startup runs the start-up calls again.
    g_started = 0;
}

int gfxRender_Open(int32_t device3D) {
    // While open, a second call is ignored together with its device3D; Close must come first for a
    // new device mode to be taken.
    if (g_opened) return 1;
    tRenderOptions& o = gfxRender_options;
    // zMode and the mip distances are not reset here and keep their values from one Open to the
    // next.
    o.maxGeometryMode = 5;
    o.maxLightingMode = 5;
    o.options = RENDER_OPT_BACKFACE;
    o.maxTextureMode = 3;
    o.sortMethod = 0;
    o.drawPath = RENDER_DRAWPATH_POLY;
    o.modelOptions = RENDER_MODELOPT_MESHSPHERE | RENDER_MODELOPT_THINGSPHERE;
    o.orderKey = 0;
    stdPalEffects_ResetEffect(&o.palEffect);
    o.vertexLightOption = 0;
    // The first BeginFrame makes this 1, so 0 means that no frame has begun since Open.
    g_frameNumber = 0;
    resetFrameCounts();
    g_opened = 1;
    o.device3D = device3D;
    return 1;
}

void gfxRender_Close() {
    // The options keep their values until the next Open.
    g_opened = 0;
}

void gfxRender_SetOptions(uint32_t options) {
    // Replaces the whole word, so a caller changing one bit must start from GetOptions.
    gfxRender_options.options = options;
}
void gfxRender_SetModelOptions(uint32_t options) {
    gfxRender_options.modelOptions = options;
}
void gfxRender_SetMaxGeometryMode(int32_t mode) {
    gfxRender_options.maxGeometryMode = mode;
}
void gfxRender_SetMaxLightingMode(int32_t mode) {
    gfxRender_options.maxLightingMode = mode;
}
void gfxRender_SetMaxTextureMode(int32_t mode) {
    gfxRender_options.maxTextureMode = mode;
}
void gfxRender_SetSortMethod(int32_t method) {
    gfxRender_options.sortMethod = method;
}
void gfxRender_SetDrawPath(int32_t path) {
    gfxRender_options.drawPath = path;
}
void gfxRender_SetZMode(int32_t mode) {
    gfxRender_options.zMode = mode;
}
void gfxRender_SetOrderKey(uint32_t key) {
    gfxRender_options.orderKey = key;
}
void gfxRender_SetVertexLightOption(int32_t option) {
    gfxRender_options.vertexLightOption = option;
}
uint32_t gfxRender_GetOptions() {
    return gfxRender_options.options;
}
uint32_t gfxRender_GetModelOptions() {
    return gfxRender_options.modelOptions;
}
int32_t gfxRender_GetMaxGeometryMode() {
    return gfxRender_options.maxGeometryMode;
}
int32_t gfxRender_GetMaxLightingMode() {
    return gfxRender_options.maxLightingMode;
}
int32_t gfxRender_GetMaxTextureMode() {
    return gfxRender_options.maxTextureMode;
}
int32_t gfxRender_GetSortMethod() {
    return gfxRender_options.sortMethod;
}
int32_t gfxRender_GetDrawPath() {
    return gfxRender_options.drawPath;
}
int32_t gfxRender_GetZMode() {
    return gfxRender_options.zMode;
}
uint32_t gfxRender_GetOrderKey() {
    return gfxRender_options.orderKey;
}
int32_t gfxRender_GetVertexLightOption() {
    return gfxRender_options.vertexLightOption;
}

int gfxRender_SetMipDistances(const float distances[4]) {
    // Copies four values, so the caller's array must hold at least four and need not outlive the
    // call.
    for (int i = 0; i < 4; ++i) gfxRender_options.mipDistances[i] = distances[i];
    return 1;
}

int gfxRender_SetPalEffect(const tPalEffect* effect) {
    gfxRender_options.palEffect = *effect;
    return 1;
}

void gfxRender_BeginFrame() {
    resetFrameCounts();
    // Raised once per frame; puppets stamp their node matrices with it, so a stamp tells which
    // frame they were built in.
    ++g_frameNumber;
    gfxCamera_ClearCanvas();
    // Scene calls are made only for a device3D above 0; the same test in EndFrame keeps begin and
    // end paired as long as the mode does not change in mid-frame.
    if (gfxRender_options.device3D > 0) gfxDrawList_BeginScene();
}

void gfxRender_EndFrame() {
    // The flush comes before the scene ends, so that whatever is still queued is drawn inside it.
    gfxDrawList_Flush();
    if (gfxRender_options.device3D > 0) gfxDrawList_EndScene();
}

void gfxRender_ResetFrame() {
    // Zeroes the counts in mid-frame without raising the frame number or clearing the canvas.
    resetFrameCounts();
}

uint32_t gfxRender_GetFrameNumber() {
    return g_frameNumber;
}
