/*
 * Checks how a camera turns its field of view, aspect, projection type and canvas into a focal
 * length, a frustum and a choice of projection functions, and how it keeps its lights. The fixture
 * hands each test a new perspective camera with no canvas attached, so tests that need a focal
 * length or slopes attach one first. The projection functions take no camera argument and read the
 * current one, so gfxCamera_SetCurrent has to come before projecting. The expected numbers follow
 * from a canvas of 320 by 200 pixels.
 */
#include "Render/gfxCamera.h"
#include "Render/gfxCanvas.h"
#include "Render/gfxLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TestHost.h"

namespace {

// The corners are inclusive, so the width is x2 - x1 + 1: 0..319 gives centre 160 and 0..199 gives
// 100.
tCanvas makeCanvas(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    tCanvas c = {};
    c.flags = CANVAS_FLAG_CLIPRECT;
    c.x1 = x1, c.y1 = y1, c.x2 = x2, c.y2 = y2;
    c.centerX = (float)x1 + (float)(x2 - x1 + 1) * 0.5f;
    c.centerY = (float)y1 + (float)(y2 - y1 + 1) * 0.5f;
    c.depthShift = 6;
    return c;
}

class gfxCameraTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        canvas = makeCanvas(0, 0, 319, 199);
        camera = gfxCamera_New(90.0f, 0, 1.0f / 64.0f, 64.0f, 1.0f);
        ASSERT_NE(camera, nullptr);
    }
    // GoogleTest runs this even when the ASSERT in SetUp has failed, so camera may be null here;
    // gfxCamera_Free accepts that.
    void TearDown() override {
        gfxCamera_Free(camera);
        gfxCamera_SetCurrent(nullptr);
        HostTest::TearDown();
    }

    tCanvas canvas;
    tCamera* camera = nullptr;
};

TEST_F(gfxCameraTest, NewSetsDefaults) {
    EXPECT_EQ(camera->projectType, (uint32_t)PROJECT_PERSPECTIVE);
    EXPECT_EQ(camera->canvas, nullptr);
    EXPECT_EQ(camera->fov, 90.0f);
    EXPECT_EQ(camera->projScale, 1.0f);
    EXPECT_EQ(camera->attenuation1, 0.2f);
    EXPECT_EQ(camera->attenuation2, 0.1f);
    EXPECT_EQ(camera->numLights, 0u);
    EXPECT_EQ(camera->frustum->farFlag, 0u);
    EXPECT_EQ(camera->frustum->nearDist, 0.015625f);
    EXPECT_EQ(camera->frustum->farDist, 64.0f);
    // An aspect of exactly 1 selects the Unit function, which can leave out the vertical scale.
    EXPECT_EQ(camera->project, gfxCamera_PerspProjectUnit);

    // The second argument is the far flag.
    tCamera* withFar = gfxCamera_New(60.0f, 1, 0.08f, 15.0f, 1.5f);
    ASSERT_NE(withFar, nullptr);
    EXPECT_EQ(withFar->frustum->farFlag, 1u);
    EXPECT_EQ(withFar->project, gfxCamera_PerspProject);
    gfxCamera_Free(withFar);
}

TEST_F(gfxCameraTest, ProjectionExample) {
    gfxCamera_SetCanvas(camera, &canvas);
    gfxCamera_SetCurrent(camera);
    // Half of x2 - x1 = 319, divided by tan(45 degrees) = 1.
    EXPECT_EQ(camera->focalLength, 159.5f);

    // y is the depth. The second point gives x = 160 + 10 * 159.5 / 10 = 319.5 and y = 100 - 159.5
    // = -59.5, since screen y grows downwards; the depth is passed on as z.
    const tVector3 in[2] = {{0, 10, 0}, {10, 10, 10}};
    tVector3 out[2];
    camera->projectList(out, in, 2);
    EXPECT_EQ(out[0].x, 160.0f);
    EXPECT_EQ(out[0].y, 100.0f);
    EXPECT_EQ(out[0].z, 10.0f);
    EXPECT_EQ(out[1].x, 319.5f);
    EXPECT_EQ(out[1].y, -59.5f);
    EXPECT_EQ(out[1].z, 10.0f);

    // The general pair with aspect 1 gives the same; another aspect scales z.
    tVector3 general;
    gfxCamera_PerspProject(&general, &in[1]);
    EXPECT_EQ(general.x, out[1].x);
    EXPECT_EQ(general.y, out[1].y);
    // The literal rounds to the next float above 1, so the test for aspect 1 is exact, without a
    // tolerance.
    gfxCamera_SetAspect(camera, 1.0000001f);
    EXPECT_EQ(camera->project, gfxCamera_PerspProject);
    EXPECT_EQ(camera->projectList, gfxCamera_PerspProjectList);
    gfxCamera_SetAspect(camera, 2.0f);
    camera->project(&general, &in[1]);
    EXPECT_EQ(general.y, 100.0f - 159.5f * 2.0f);
    gfxCamera_SetAspect(camera, 1.0f);
    EXPECT_EQ(camera->project, gfxCamera_PerspProjectUnit);
}

TEST_F(gfxCameraTest, FrustumFromCanvas) {
    // Without a canvas there is nothing to derive slopes from, and the build reports 0.
    EXPECT_EQ(gfxCamera_BuildFrustum(camera), 0);
    gfxCamera_SetCanvas(camera, &canvas);
    const tFrustum* f = camera->frustum;
    EXPECT_EQ(f->leftSlope, -1.0f);
    EXPECT_EQ(f->rightSlope, 1.0f);
    // The outermost pixel centre lies 99.5 pixels from the centre line; dividing by the focal
    // length gives the slope. The wide slopes reach one pixel further, 100.5 and 160.5.
    EXPECT_EQ(f->topSlope, 99.5f / 159.5f);
    EXPECT_EQ(f->bottomSlope, -99.5f / 159.5f);
    EXPECT_EQ(f->topSlopeWide, 100.5f / 159.5f);
    EXPECT_EQ(f->leftSlopeWide, -160.5f / 159.5f);
    EXPECT_EQ(f->nearDist, 0.015625f);

    // The frustum is rebuilt in place, so f still points at it. Only the vertical slopes are
    // divided by the aspect.
    gfxCamera_SetAspect(camera, 1.2f);
    EXPECT_EQ(f->topSlope, 99.5f / 159.5f / 1.2f);
    EXPECT_EQ(f->leftSlope, -1.0f);
}

// The range is 5 to 179 degrees. NaN fails every ordered comparison, so it needs its own row to
// show that it ends at the lower limit.
TEST_F(gfxCameraTest, FieldOfViewClamps) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float in, out;
    } cases[] = {{4, 5}, {200, 179}, {nan, 5}, {5, 5}, {179, 179}, {60, 60}, {-30, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(gfxCamera_SetFOV(camera, c.in), 1);
        EXPECT_EQ(camera->fov, c.out) << c.in;
    }
    tCamera* wide = gfxCamera_New(nan, 0, 1, 10, 1);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->fov, 5.0f);
    gfxCamera_Free(wide);
}

// The frustum of an adjoin's rectangle: edges half a pixel inside the pixel
// centres, and the top and left a pixel wider for filled polygons.
TEST_F(gfxCameraTest, RectFrustum) {
    tFrustum rect = {};
    // With no canvas the call fails and leaves the zeroed rect alone.
    EXPECT_EQ(gfxCamera_BuildRectFrustum(camera, &rect, 100, 50, 219, 149), 0);
    EXPECT_EQ(rect.nearDist, 0.0f);

    camera->frustum->farFlag = 1;
    gfxCamera_SetCanvas(camera, &canvas);
    // A marker value: a perspective camera must not write the orthographic bounds.
    rect.orthoLeft = 123.0f;
    EXPECT_EQ(gfxCamera_BuildRectFrustum(camera, &rect, 100, 50, 219, 149), 1);
    EXPECT_EQ(rect.farFlag, 1u);
    EXPECT_EQ(rect.nearDist, 0.015625f);
    EXPECT_EQ(rect.farDist, 64.0f);
    // Offsets from the centre (160, 100): top 100 - 50 + 0.5 = 50.5, bottom 100 - 149 + 0.5 =
    // -48.5, left 100 - 160 - 0.5 = -60.5, right 219 - 160 - 0.5 = 58.5.
    EXPECT_EQ(rect.topSlope, 50.5f / 159.5f);
    EXPECT_EQ(rect.bottomSlope, -48.5f / 159.5f);
    EXPECT_EQ(rect.leftSlope, -60.5f / 159.5f);
    EXPECT_EQ(rect.rightSlope, 58.5f / 159.5f);
    EXPECT_EQ(rect.topSlopeWide, 51.5f / 159.5f);
    EXPECT_EQ(rect.leftSlopeWide, -61.5f / 159.5f);
    EXPECT_EQ(rect.orthoLeft, 123.0f);
}

TEST_F(gfxCameraTest, Orthographic) {
    // Without a canvas the pair changes and the frustum does not.
    camera->frustum->leftSlope = 7.0f;
    EXPECT_EQ(gfxCamera_SetProjection(camera, PROJECT_ORTHO), 1);
    EXPECT_EQ(camera->project, gfxCamera_OrthoProjectUnit);
    EXPECT_EQ(camera->frustum->leftSlope, 7.0f);

    gfxCamera_SetProjScale(camera, 2.0f);
    gfxCamera_SetCanvas(camera, &canvas);
    const tFrustum* f = camera->frustum;
    EXPECT_EQ(camera->focalLength, 0.0f);
    EXPECT_EQ(f->leftSlope, 0.0f);
    EXPECT_EQ(f->rightSlope, 0.0f);
    EXPECT_EQ(f->topSlope, 0.0f);
    EXPECT_EQ(f->bottomSlope, 0.0f);
    // The half extents divided by the projection scale: 159.5 / 2 = 79.75 and 99.5 / 2 = 49.75.
    EXPECT_EQ(f->orthoLeft, -79.75f);
    EXPECT_EQ(f->orthoRight, 79.75f);
    EXPECT_EQ(f->orthoTop, 49.75f);
    EXPECT_EQ(f->orthoBottom, -49.75f);

    gfxCamera_SetCurrent(camera);
    // Depth does not divide here: x = 160 + 10 * 2 = 180 and y = 100 + 5 * 2 = 110. Aspect 0.5
    // halves the vertical offset to 5, hence 105 below.
    tVector3 in = {10, 3, -5}, out;
    camera->project(&out, &in);
    EXPECT_EQ(out.x, 180.0f);
    EXPECT_EQ(out.y, 110.0f);
    EXPECT_EQ(out.z, 3.0f);
    gfxCamera_SetAspect(camera, 0.5f);
    EXPECT_EQ(camera->project, gfxCamera_OrthoProject);
    camera->project(&out, &in);
    EXPECT_EQ(out.y, 105.0f);

    // An unknown type keeps the pair.
    gfxCamera_SetProjection(camera, 7);
    EXPECT_EQ(camera->project, gfxCamera_OrthoProject);
}

// The camera holds at most 64 lights, so the 65th serves to overflow the list. A light's reach is
// its intensity divided by the attenuation.
TEST_F(gfxCameraTest, LightList) {
    tLight lights[65];
    for (int i = 0; i < 65; ++i) {
        gfxLight_Init(&lights[i]);
        lights[i].intensity = (float)(i + 1);
    }
    tVector3 pos = {1, 2, 3};
    for (int i = 0; i < 64; ++i) ASSERT_EQ(gfxCamera_AddLight(camera, &lights[i], &pos), 1);
    EXPECT_EQ(lights[9].index, 9u);
    EXPECT_EQ(lights[9].reach1, 10.0f / 0.2f);
    EXPECT_EQ(lights[9].reach2, 10.0f / 0.1f);

    tVector3 other = {9, 9, 9};
    // A refused light must change neither the count nor a stored position; slot 0 would read 9 if
    // the index had wrapped.
    EXPECT_EQ(gfxCamera_AddLight(camera, &lights[64], &other), 0);
    EXPECT_EQ(camera->numLights, 64u);
    EXPECT_EQ(camera->lightPositions[0].x, 1.0f);

    // The reaches of lights already in the list are recomputed, which works because the camera
    // refers to the caller's records.
    gfxCamera_SetAttenuation(camera, 0.4f, 0.8f);
    EXPECT_EQ(lights[9].reach1, 10.0f / 0.4f);
    EXPECT_EQ(lights[63].reach2, 64.0f / 0.8f);

    EXPECT_EQ(gfxCamera_ClearLights(camera), 1);
    EXPECT_EQ(camera->numLights, 0u);
    EXPECT_EQ(gfxCamera_AddLight(camera, &lights[64], &other), 1);
    EXPECT_EQ(lights[64].index, 0u);
    EXPECT_EQ(lights[64].reach1, 65.0f / 0.4f);
    EXPECT_EQ(camera->lightPositions[0].x, 9.0f);
}

TEST_F(gfxCameraTest, ViewMatrixAndMipScale) {
    gfxCamera_SetCurrent(camera);
    // A yaw of 90 degrees turns forward from +y to -x, so (4, 6, 7) lies one unit ahead of (5, 6,
    // 7).
    tVector3 angles = {0, 90, 0}, pos = {5, 6, 7};
    tMatrix34 placement;
    gfxMatrix_BuildAnglesPos(&placement, &angles, &pos);
    gfxCamera_SetViewMatrix(&placement);
    EXPECT_EQ(gfxCamera_camMatrix.pos.x, 5.0f);
    EXPECT_NEAR(gfxCamera_camAngles.y, 90.0f, 0.02);
    // A point one unit along the camera's forward (-x) is at depth 1.
    tVector3 ahead = {4, 6, 7}, view;
    gfxMatrix_TransformPoint(&view, &ahead, &camera->viewMatrix);
    EXPECT_EQ(view.x, 0.0f);
    EXPECT_EQ(view.y, 1.0f);
    EXPECT_EQ(view.z, 0.0f);

    EXPECT_EQ(gfxCamera_GetMipScale(), 0.0f);
    // The scale is truncated towards zero: 3.9 becomes 3 and -2.7 becomes -2, not -3.
    gfxCamera_SetMipScale(3.9f);
    EXPECT_EQ(gfxCamera_GetMipScale(), 3.0f);
    gfxCamera_SetMipScale(-2.7f);
    EXPECT_EQ(gfxCamera_GetMipScale(), -2.0f);
    // The setting belongs to no camera and outlives the fixture, so it is put back to the 0
    // expected above.
    gfxCamera_SetMipScale(0.0f);
}

int g_allocCalls = 0, g_failAt = 0, g_live = 0;
void* (*g_realAlloc)(size_t) = nullptr;
void (*g_realFree)(void*) = nullptr;
// Refuses call number g_failAt and counts the blocks handed out. The hooks are plain function
// pointers without a context argument, so the counters have to be globals.
void* countingAlloc(size_t size) {
    if (++g_allocCalls == g_failAt) return nullptr;
    ++g_live;
    return g_realAlloc(size);
}
void countingFree(void* p) {
    --g_live;
    g_realFree(p);
}

TEST_F(gfxCameraTest, AllocationFailureKeepsNothing) {
    g_realAlloc = hs->memAlloc, g_realFree = hs->memFree;
    hs->memAlloc = countingAlloc, hs->memFree = countingFree;
    // Failing the second allocation is the telling case: the first block must be freed again,
    // bringing g_live from 1 back to 0.
    for (int failAt : {1, 2}) {
        g_allocCalls = 0, g_failAt = failAt, g_live = 0;
        // EXPECT rather than ASSERT, since an early return would skip restoring the hooks below.
        EXPECT_EQ(gfxCamera_New(90, 0, 1, 10, 1), nullptr) << failAt;
        EXPECT_EQ(g_live, 0) << failAt;
    }
    hs->memAlloc = g_realAlloc, hs->memFree = g_realFree;
}

TEST_F(gfxCameraTest, FreeingTheCurrentCameraClearsIt) {
    tCamera* other = gfxCamera_New(90, 0, 1, 10, 1);
    ASSERT_NE(other, nullptr);
    gfxCamera_SetCurrent(other);
    gfxCamera_Free(other);
    EXPECT_EQ(gfxCamera_pCurCamera, nullptr);
    gfxCamera_Free(nullptr);
}

} // namespace
