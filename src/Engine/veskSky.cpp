/*
 * Gives sky polygons their texture coordinates and depth, vertex by vertex. veskSky_Open sets the
 * level's values once; veskSky_Tick then turns the engine camera's angles and focal length into
 * the scale, roll and scroll that the horizon path reads, so it has to run before horizon faces
 * are drawn in a frame. The ceiling path needs just the plane from veskSky_Open and takes its view
 * from the render camera's matrices. Both paths add the world's sky offset and the face's own.
 */
#include "Engine/veskSky.h"

#include "Engine/veskCamera.h"
#include "Engine/veskIntersect.h"
#include "Engine/veskRender.h"
#include "Engine/veskWorld.h"
#include "General/stdMath.h"
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxDrawList.h"
#include "Render/gfxFace.h"

tSkyState veskSky_state;

namespace {

int32_t atMost(int32_t mode, int32_t limit) {
    return mode < limit ? mode : limit;
}

} // namespace

int veskSky_Open(float horizonPixelsPerRev, float horizonDistance, float ceilingZ) {
    tSkyState& s = veskSky_state;
    // Clears the per-frame values too, so no scroll or scale of the previous level survives.
    s = tSkyState{};
    s.pixelsPerDegree = horizonPixelsPerRev / 360.0f;
    s.horizonDistance = horizonDistance;
    s.ceilingPoint = {0.0f, 0.0f, ceilingZ};
    s.ceilingNormal = {0.0f, 0.0f, -1.0f};
    s.rollCos = 1.0f;
    return 1;
}

void veskSky_Tick() {
    const tCameraSlot* slot = veskCamera_pCurCamera;
    if (!slot) return;
    tSkyState& s = veskSky_state;
    // A horizon distance of 200 and a focal length of 400 give 0.5 texels a screen pixel. A focal
    // length of 0 gives scale 0 instead of a division by zero.
    s.horizonScale =
        slot->render.focalLength != 0.0f ? s.horizonDistance / slot->render.focalLength : 0.0f;
    stdMath_SinCos(slot->angles.z, &s.rollSin, &s.rollCos);
    // With 720 pixels a revolution, 2 a degree, a yaw of 90 gives -180.
    s.offsetU = -slot->angles.y * s.pixelsPerDegree;
    s.offsetV = -slot->angles.x * s.pixelsPerDegree;
}

void veskSky_HorizonCoords(tDrawPoly* poly, const tFace* face, uint32_t count) {
    const tCamera* cam = gfxCamera_pCurCamera;
    if (!cam || !cam->canvas) return;
    poly->geometryMode = atMost(veskRender_GetGeometryMode(), GEOMETRY_TEXTURE);
    poly->lightingMode = atMost(veskRender_GetLightingMode(), LIGHTING_FULL);
    poly->textureMode = atMost(veskRender_GetTextureMode(), TEXTURE_AFFINE);
    const tSkyState& s = veskSky_state;
    const tWorld* w = veskWorld_pCurWorld;
    const float baseU = s.offsetU + (w ? w->horizonSkyOffset.x : 0.0f) + face->texOffset.x;
    const float baseV = s.offsetV + (w ? w->horizonSkyOffset.y : 0.0f) + face->texOffset.y;
    for (uint32_t i = 0; i < count; ++i) {
        tVector3& p = poly->vertices[i];
        p.z = cam->frustum->farDist;
        float dx = (p.x - cam->canvas->centerX) * s.horizonScale;
        float dy = (p.y - cam->canvas->centerY) * s.horizonScale;
        // The offset from the canvas centre is turned by the roll before the scroll is added, so
        // the sky turns about the centre of the view.
        poly->texVertices[i] = {dx * s.rollCos - dy * s.rollSin + baseU,
                                dx * s.rollSin + dy * s.rollCos + baseV};
    }
}

void veskSky_CeilingCoords(tDrawPoly* poly, const tFace* face, const tVector3* viewVertices,
                           uint32_t count) {
    const tCamera* cam = gfxCamera_pCurCamera;
    if (!cam) return;
    // Prepared untextured like every sky face, it is drawn textured again
    // with coordinates of its own.
    poly->geometryMode = atMost(veskRender_GetGeometryMode(), GEOMETRY_TEXTURE);
    poly->lightingMode = atMost(poly->lightingMode, LIGHTING_FULL);
    const tSkyState& s = veskSky_state;
    const tWorld* w = veskWorld_pCurWorld;
    const tVector3 eye = gfxCamera_camMatrix.pos;
    for (uint32_t i = 0; i < count; ++i) {
        tVector3 world, dir;
        gfxMatrix_TransformPoint(&world, &viewVertices[i], &gfxCamera_camMatrix);
        gfxVector_Sub3(&dir, &world, &eye);
        // Unit length makes t a distance in world units, comparable with the reach.
        gfxVector_Normalize3InPlace(&dir);
        float t = VESKSKY_CEILING_REACH;
        if (!veskIntersect_SweepPlane(&eye, &dir, VESKSKY_CEILING_REACH, 0.0f, &s.ceilingNormal,
                                      &s.ceilingPoint, &t, 0))
            t = VESKSKY_CEILING_REACH;
        tVector3 hit;
        gfxVector_Scale3(&hit, &dir, t);
        gfxVector_Add3InPlace(&hit, &eye);
        poly->texVertices[i] = {VESKSKY_CEILING_TEXELS * hit.x +
                                    (w ? w->ceilingSkyOffset.x : 0.0f) + face->texOffset.x,
                                VESKSKY_CEILING_TEXELS * hit.y +
                                    (w ? w->ceilingSkyOffset.y : 0.0f) + face->texOffset.y};
        tVector3 view;
        gfxMatrix_TransformPoint(&view, &hit, &cam->viewMatrix);
        // Camera space has its depth along y, the polygon in z; the projected x and y stay as they
        // are.
        poly->vertices[i].z = view.y;
    }
}
