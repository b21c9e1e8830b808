/*
 * Keeps a camera's frustum, focal length and projection functions in step with its canvas, field
 * of view, aspect and projection type, and projects view-space points with them. Initialising
 * allocates the frustum, but its slopes stay 0 until a canvas is attached; the setters that change
 * an input then rebuild them. The projection functions read one global camera, which must be
 * current and have a canvas before anything is projected. The view matrix also goes to whichever
 * camera is current at that moment, so that choice comes first.
 */
#include "Render/gfxCamera.h"

#include <cstring>

#include "General/std3D.h"
#include "General/stdDisplay.h"
#include "General/stdMath.h"
#include "General/stdPlatform.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxLight.h"
#include "Render/gfxRender.h"

tCamera* gfxCamera_pCurCamera = nullptr;
tMatrix34 gfxCamera_camMatrix = gfxMatrix_identity;
tVector3 gfxCamera_camAngles = {0.0f, 0.0f, 0.0f};

namespace {

int32_t g_mipScale = 0;

// The limits keep the half angle between 2.5 and 89.5 degrees, where the tangent that
// gfxCamera_BuildFrustum divides by is positive and finite.
float clampFov(float degrees) {
    // A NaN fails the first test too.
    if (!(degrees >= 5.0f)) return 5.0f;
    if (degrees > 179.0f) return 179.0f;
    return degrees;
}

// The projection pair follows the type and whether the aspect is exactly 1;
// an unknown type keeps the pair it had.
void pickProjection(tCamera* camera) {
    bool unit = camera->aspect == 1.0f;
    if (camera->projectType == PROJECT_ORTHO) {
        camera->project = unit ? gfxCamera_OrthoProjectUnit : gfxCamera_OrthoProject;
        camera->projectList = unit ? gfxCamera_OrthoProjectListUnit : gfxCamera_OrthoProjectList;
    } else if (camera->projectType == PROJECT_PERSPECTIVE) {
        camera->project = unit ? gfxCamera_PerspProjectUnit : gfxCamera_PerspProject;
        camera->projectList = unit ? gfxCamera_PerspProjectListUnit : gfxCamera_PerspProjectList;
    }
}

void computeReaches(const tCamera* camera, tLight* light) {
    // Intensity 1 with the initial attenuations 0.2 and 0.1 reaches 5 and 10 units. The results
    // sit in the light itself, so a light added to two cameras keeps those computed last. Both
    // attenuations must be non-zero.
    light->reach1 = light->intensity / camera->attenuation1;
    light->reach2 = light->intensity / camera->attenuation2;
}

} // namespace

tCamera* gfxCamera_New(float fov, uint32_t farFlag, float nearDist, float farDist, float aspect) {
    tCamera* camera = (tCamera*)stdPlatform_pHS->memAlloc(sizeof(tCamera));
    if (!camera) return nullptr;
    if (!gfxCamera_Init(camera, fov, farFlag, nearDist, farDist, aspect)) {
        stdPlatform_pHS->memFree(camera);
        return nullptr;
    }
    return camera;
}

int gfxCamera_Init(tCamera* camera, float fov, uint32_t farFlag, float nearDist, float farDist,
                   float aspect) {
    // Allocated before the camera is touched, so a failure leaves the record as it was. A camera
    // initialised earlier needs gfxCamera_FreeEntry first, since its old frustum pointer is
    // overwritten.
    tFrustum* frustum = (tFrustum*)stdPlatform_pHS->memAlloc(sizeof(tFrustum));
    if (!frustum) return 0;
    // The slopes, bounds and focal length wait for a canvas; until then they
    // are 0 rather than whatever memory held.
    memset(frustum, 0, sizeof(tFrustum));
    memset(camera, 0, sizeof(tCamera));
    frustum->farFlag = farFlag;
    frustum->nearDist = nearDist;
    frustum->farDist = farDist;
    camera->frustum = frustum;
    camera->viewMatrix = gfxMatrix_identity;
    camera->fov = clampFov(fov);
    camera->aspect = aspect;
    camera->projScale = 1.0f;
    camera->canvas = nullptr;
    camera->ambientLight = 0.0f;
    camera->numLights = 0;
    camera->attenuation1 = 0.2f;
    camera->attenuation2 = 0.1f;
    camera->projectType = PROJECT_PERSPECTIVE;
    // Reads aspect and projectType, so both have to be set by now.
    pickProjection(camera);
    return 1;
}

void gfxCamera_Free(tCamera* camera) {
    if (!camera) return;
    gfxCamera_FreeEntry(camera);
    stdPlatform_pHS->memFree(camera);
}

void gfxCamera_FreeEntry(tCamera* camera) {
    // A camera without its frustum must not be drawn with.
    if (gfxCamera_pCurCamera == camera) gfxCamera_pCurCamera = nullptr;
    if (camera->frustum) stdPlatform_pHS->memFree(camera->frustum);
    camera->frustum = nullptr;
}

int gfxCamera_SetCanvas(tCamera* camera, tCanvas* canvas) {
    // Only the pointer is kept: if the canvas later gets other corners, the frustum stays as it
    // was until rebuilt. A null canvas leaves the old slopes in place.
    camera->canvas = canvas;
    gfxCamera_BuildFrustum(camera);
    return 1;
}

int gfxCamera_SetCurrent(tCamera* camera) {
    gfxCamera_pCurCamera = camera;
    return 1;
}

int gfxCamera_SetFOV(tCamera* camera, float degrees) {
    camera->fov = clampFov(degrees);
    gfxCamera_BuildFrustum(camera);
    return 1;
}

int gfxCamera_SetProjection(tCamera* camera, uint32_t type) {
    camera->projectType = type;
    pickProjection(camera);
    if (camera->canvas) gfxCamera_BuildFrustum(camera);
    return 1;
}

int gfxCamera_SetProjScale(tCamera* camera, float scale) {
    camera->projScale = scale;
    gfxCamera_BuildFrustum(camera);
    return 1;
}

int gfxCamera_SetAspect(tCamera* camera, float aspect) {
    camera->aspect = aspect;
    pickProjection(camera);
    gfxCamera_BuildFrustum(camera);
    return 1;
}

int gfxCamera_BuildFrustum(tCamera* camera) {
    const tCanvas* canvas = camera->canvas;
    tFrustum* f = camera->frustum;
    if (!canvas || !f) return 0;
    // For corners 0 and 639 halfW is 319.5 and centerX 320, so the side edges project to 0.5 and
    // 639.5.
    float halfW = (float)(canvas->x2 - canvas->x1) * 0.5f;
    float halfH = (float)(canvas->y2 - canvas->y1) * 0.5f;
    float a = camera->aspect;
    if (camera->projectType == PROJECT_ORTHO) {
        float s = camera->projScale;
        camera->focalLength = 0.0f;
        f->orthoLeft = -halfW / s;
        f->orthoRight = halfW / s;
        // Divided by the aspect because the projection multiplies view z by it; the edge then
        // lands halfH pixels from the centre.
        f->orthoTop = halfH / s / a;
        f->orthoBottom = -halfH / s / a;
        f->topSlope = 0.0f;
        f->bottomSlope = 0.0f;
        f->leftSlope = 0.0f;
        f->rightSlope = 0.0f;
    } else {
        // At 90 degrees the tangent of the half angle is 1, so the focal length equals halfW and
        // the side slopes are -1 and 1. Any type other than PROJECT_ORTHO takes this branch.
        float focal = halfW / stdMath_Tan(camera->fov * 0.5f);
        camera->focalLength = focal;
        f->topSlope = halfH / focal / a;
        f->bottomSlope = -halfH / focal / a;
        f->leftSlope = -halfW / focal;
        f->rightSlope = halfW / focal;
        f->topSlopeWide = (halfH + 1.0f) / focal / a;
        // With corners 0 and 639 this moves the left edge from 0.5 to -0.5.
        f->leftSlopeWide = -(halfW + 1.0f) / focal;
    }
    return 1;
}

int gfxCamera_BuildRectFrustum(tCamera* camera, tFrustum* frustum, int32_t x1, int32_t y1,
                               int32_t x2, int32_t y2) {
    const tCanvas* canvas = camera->canvas;
    if (!canvas || !camera->frustum) return 0;
    frustum->farFlag = camera->frustum->farFlag;
    frustum->nearDist = camera->frustum->nearDist;
    frustum->farDist = camera->frustum->farDist;
    // Centre and focal length are those of the whole canvas, so a rectangle off to one side gives
    // lopsided slopes, possibly both of one sign. The camera must be a perspective one with its
    // frustum built, since the focal length is 0 otherwise. The orthographic bounds of the result
    // are not written.
    float cx = canvas->centerX, cy = canvas->centerY;
    float focal = camera->focalLength, a = camera->aspect;
    float gt = cy - ((float)y1 - 0.5f);
    float gb = ((float)y2 - 0.5f) - cy;
    float gl = cx - ((float)x1 - 0.5f);
    float gr = ((float)x2 - 0.5f) - cx;
    frustum->topSlope = gt / focal / a;
    frustum->bottomSlope = -gb / focal / a;
    frustum->leftSlope = -gl / focal;
    frustum->rightSlope = gr / focal;
    frustum->topSlopeWide = (gt + 1.0f) / focal / a;
    frustum->leftSlopeWide = -(gl + 1.0f) / focal;
    return 1;
}

void gfxCamera_SetViewMatrix(const tMatrix34* placement) {
    gfxCamera_camMatrix = *placement;
    gfxMatrix_ExtractAngles(placement, &gfxCamera_camAngles);
    // World to view is the inverse of the placement. A camera made current later keeps its own
    // older matrix, and with none current just the two globals change.
    if (gfxCamera_pCurCamera) gfxMatrix_InvertOrtho(&gfxCamera_pCurCamera->viewMatrix, placement);
}

void gfxCamera_SetAmbientLight(tCamera* camera, float level) {
    camera->ambientLight = level;
}

void gfxCamera_SetAttenuation(tCamera* camera, float attenuation1, float attenuation2) {
    camera->attenuation1 = attenuation1;
    camera->attenuation2 = attenuation2;
    for (uint32_t i = 0; i < camera->numLights; ++i) computeReaches(camera, camera->lights[i]);
}

int gfxCamera_AddLight(tCamera* camera, tLight* light, const tVector3* position) {
    uint32_t n = camera->numLights;
    if (n >= GFXCAMERA_MAX_LIGHTS) return 0;
    camera->lights[n] = light;
    light->index = n;
    camera->lightPositions[n] = *position;
    // Uses the intensity the light has now; a later change of intensity shows only after the
    // reaches are computed again.
    computeReaches(camera, light);
    camera->numLights = n + 1;
    return 1;
}

int gfxCamera_ClearLights(tCamera* camera) {
    // The entries stay but are no longer reached, and the next light takes slot 0.
    camera->numLights = 0;
    return 1;
}

float gfxCamera_GetMipScale() {
    return (float)g_mipScale;
}

void gfxCamera_SetMipScale(float scale) {
    g_mipScale = stdMath_TruncToInt(scale);
}

void gfxCamera_OrthoProject(tVector3* out, const tVector3* in) {
    const tCamera* c = gfxCamera_pCurCamera;
    // Read in full before the first write, so out and in may be the same point.
    float x = in->x, y = in->y, z = in->z;
    out->x = c->canvas->centerX + c->projScale * x;
    // Minus, because view z points up and canvas y points down.
    out->y = c->canvas->centerY - c->projScale * c->aspect * z;
    out->z = y;
}

void gfxCamera_OrthoProjectList(tVector3* out, const tVector3* in, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) gfxCamera_OrthoProject(&out[i], &in[i]);
}

void gfxCamera_OrthoProjectUnit(tVector3* out, const tVector3* in) {
    const tCamera* c = gfxCamera_pCurCamera;
    float x = in->x, y = in->y, z = in->z;
    out->x = c->canvas->centerX + c->projScale * x;
    out->y = c->canvas->centerY - c->projScale * z;
    out->z = y;
}

void gfxCamera_OrthoProjectListUnit(tVector3* out, const tVector3* in, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) gfxCamera_OrthoProjectUnit(&out[i], &in[i]);
}

void gfxCamera_PerspProject(tVector3* out, const tVector3* in) {
    const tCamera* c = gfxCamera_pCurCamera;
    float x = in->x, y = in->y, z = in->z;
    // At focal length 320 a point at depth 10 gets k = 32, so x = 2 lands 64 pixels right of the
    // centre. Depth 0 would divide by zero.
    float k = c->focalLength / y;
    out->x = c->canvas->centerX + k * x;
    out->y = c->canvas->centerY - k * c->aspect * z;
    out->z = y;
}

void gfxCamera_PerspProjectList(tVector3* out, const tVector3* in, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) gfxCamera_PerspProject(&out[i], &in[i]);
}

void gfxCamera_PerspProjectUnit(tVector3* out, const tVector3* in) {
    const tCamera* c = gfxCamera_pCurCamera;
    float x = in->x, y = in->y, z = in->z;
    float k = c->focalLength / y;
    out->x = c->canvas->centerX + k * x;
    out->y = c->canvas->centerY - k * z;
    out->z = y;
}

void gfxCamera_PerspProjectListUnit(tVector3* out, const tVector3* in, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) gfxCamera_PerspProjectUnit(&out[i], &in[i]);
}

void gfxCamera_ClearCanvas() {
    const tCamera* camera = gfxCamera_pCurCamera;
    if (!(gfxRender_options.options & RENDER_OPT_CLEARZ) || !camera || !camera->canvas) return;
    const tCanvas* canvas = camera->canvas;
    if (!(canvas->flags & CANVAS_FLAG_ZBUFFER)) return;
    // With a 3-D device active its own z-buffer is cleared and the canvas's is left alone.
    if (gfxRender_options.device3D > 0) {
        std3D_ClearZBuffer();
        return;
    }
    if (!canvas->zbuffer) return;
    if (canvas->flags & CANVAS_FLAG_CLIPRECT) {
        // The corners are inclusive, so 0 to 639 is a width of 640.
        const tRect rect = {canvas->x1, canvas->y1, canvas->x2 - canvas->x1 + 1,
                            canvas->y2 - canvas->y1 + 1};
        stdDisplay_FillVBuffer(canvas->zbuffer, 0, &rect);
    } else {
        stdDisplay_FillVBuffer(canvas->zbuffer, 0, nullptr);
    }
}
