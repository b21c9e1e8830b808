#include "Render/gfxPolyline.h"

#include <cstring>
#include <memory>

#include "TestHost.h"
#include "TestMaterials.h"

namespace {

class gfxPolylineTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        materials = std::make_unique<TestMaterials>(tempDir());
        dg::MatFile beam;
        beam.type = 2;
        beam.cels = {dg::matTextureCel(0)};
        beam.textures = {TestMaterials::flatTexture(8, 64, 6)};
        dg::MatFile cap;
        cap.cels = {dg::matSolidCel(4)};
        ASSERT_NE(materials->add("beam.mat", beam), nullptr);
        ASSERT_NE(materials->add("cap.mat", cap), nullptr);
    }
    void TearDown() override {
        materials.reset();
        HostTest::TearDown();
    }

    std::unique_ptr<TestMaterials> materials;
};

TEST_F(gfxPolylineTest, InitSpansEachFaceOverItsTexture) {
    tPolyline p;
    memset(&p, 0, sizeof p);
    ASSERT_EQ(
        gfxPolyline_Init(&p, "blade", "beam.mat", "cap.mat", 3.0f, 0.5f, 0.25f, 4, 2, 1, 0.75f), 1);
    EXPECT_STREQ(p.name, "blade");
    EXPECT_EQ(p.length, 3.0f);
    EXPECT_EQ(p.baseRadius, 0.5f);
    EXPECT_EQ(p.tipRadius, 0.25f);
    EXPECT_EQ(p.geometryMode, 4);
    EXPECT_EQ(p.sideFace.flags, 0u);
    EXPECT_EQ(p.sideFace.extraLight, 0.75f);
    EXPECT_EQ(p.sideFace.lightingMode, 2);
    EXPECT_EQ(p.sideFace.material, materials->find("beam.mat"));
    EXPECT_EQ(p.tipFace.material, materials->find("cap.mat"));
    ASSERT_NE(p.sideTexVertices, nullptr);
    const tVector2 expected[4] = {{7.99f, 0.0f}, {0.0f, 0.0f}, {0.0f, 63.99f}, {7.99f, 63.99f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.sideTexVertices[i].x, expected[i].x) << i;
        EXPECT_EQ(p.sideTexVertices[i].y, expected[i].y) << i;
    }
    // The tip's material has no texture: its face is drawn solid.
    EXPECT_EQ(p.tipFace.geometryMode, 3);
    EXPECT_EQ(p.tipTexVertices, nullptr);
    EXPECT_EQ(p.tipFace.numVertices, 4u);
    gfxPolyline_FreeEntry(&p);
    EXPECT_EQ(p.sideTexVertices, nullptr);
    EXPECT_EQ(p.sideFace.vertexIndices, nullptr);
    EXPECT_EQ(p.tipFace.vertexIndices, nullptr);
}

TEST_F(gfxPolylineTest, AMissingMaterialFailsThePolyline) {
    tPolyline p;
    memset(&p, 0, sizeof p);
    EXPECT_EQ(gfxPolyline_Init(&p, "x", "beam.mat", "none.mat", 1.0f, 0.1f, 0.1f, 4, 0, 0, 0.0f),
              0);
    EXPECT_EQ(p.sideTexVertices, nullptr);
    EXPECT_EQ(p.sideFace.vertexIndices, nullptr);
    EXPECT_EQ(gfxPolyline_New("x", "none.mat", "beam.mat", 1.0f, 0.1f, 0.1f, 4, 0, 0, 0.0f),
              nullptr);
    tPolyline* made = gfxPolyline_New("y", "beam.mat", "beam.mat", 1.0f, 0.1f, 0.1f, 4, 0, 0, 0.0f);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->tipTexVertices, nullptr);
    gfxPolyline_Free(made);
    gfxPolyline_Free(nullptr);
}

} // namespace

#include <cmath>

#include "Render/gfxThing.h"
#include "RenderScene.h"

namespace {

class gfxPolylineDrawTest : public RenderSceneTest {
protected:
    void SetUp() override {
        RenderSceneTest::SetUp();
        dg::MatFile beam;
        beam.type = 2;
        beam.cels = {dg::matTextureCel(0)};
        beam.textures = {TestMaterials::flatTexture(8, 64, 6)};
        ASSERT_NE(materials->add("beam.mat", beam), nullptr);
        ASSERT_EQ(gfxPolyline_Init(&line, "blade", "beam.mat", "beam.mat", 4.0f, 0.2f, 0.1f, 4, 0,
                                   0, 0.0f),
                  1);
        gfxThing_Init(&thing, nullptr);
        gfxThing_SetPolyline(&thing, &line);
    }
    void TearDown() override {
        gfxPolyline_FreeEntry(&line);
        RenderSceneTest::TearDown();
    }
    // The beam's owner at `pos`, its forward axis turned by the angles.
    std::vector<RecordedPoly> draw(tVector3 pos, tVector3 angles) {
        tMatrix34 placement;
        gfxMatrix_BuildAnglesPos(&placement, &angles, &pos);
        raster->calls.clear();
        EXPECT_EQ(gfxPolyline_Draw(&thing, &placement), 1);
        gfxDrawList_Flush();
        return raster->calls;
    }

    tPolyline line = {};
    tRenderThing thing;
};

TEST_F(gfxPolylineDrawTest, TheSideTurnsItsBroadFaceToTheViewer) {
    const float f = camera->focalLength;
    // Pointing up the screen (pitch 90 turns forward to +z): the side's width
    // lies along view x, tip radius at the top, base radius at the bottom.
    std::vector<RecordedPoly> calls = draw({0.0f, 10.0f, -2.0f}, {90.0f, 0.0f, 0.0f});
    ASSERT_EQ(calls.size(), 3u);
    const RecordedPoly& side = calls[2];
    ASSERT_EQ(side.vertices.size(), 4u);
    EXPECT_NEAR(side.vertices[0].x - 160.0f, 0.1f * f / 10.0f, 1e-3f);  // t + rt p
    EXPECT_NEAR(side.vertices[1].x - 160.0f, -0.1f * f / 10.0f, 1e-3f); // t - rt p
    EXPECT_NEAR(side.vertices[2].x - 160.0f, -0.2f * f / 10.0f, 1e-3f); // b - rb p
    EXPECT_NEAR(side.vertices[0].y, side.vertices[1].y, 1e-3f);
    EXPECT_LT(side.vertices[0].y, side.vertices[3].y); // the tip above the base
    // Pointing down the screen: p = (-1, 0, 0), the corners mirrored.
    calls = draw({0.0f, 10.0f, 2.0f}, {-90.0f, 0.0f, 0.0f});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_NEAR(calls[2].vertices[0].x - 160.0f, -0.1f * f / 10.0f, 1e-3f);
    EXPECT_GT(calls[2].vertices[0].y, calls[2].vertices[3].y);

    // The caps lie a thousandth further than the points they surround.
    const RecordedPoly& tip = calls[0];
    const RecordedPoly& base = calls[1];
    EXPECT_FLOAT_EQ(tip.poly.minDepth, 10.001f);
    EXPECT_FLOAT_EQ(base.poly.minDepth, 10.001f);
    EXPECT_NEAR(tip.vertices[1].x - tip.vertices[0].x, 0.2f * f / 10.001f, 1e-3f);
    EXPECT_NEAR(base.vertices[1].x - base.vertices[0].x, 0.4f * f / 10.001f, 1e-3f);
    EXPECT_EQ(tip.texVertices[0].x, 7.99f);
}

TEST_F(gfxPolylineDrawTest, ClippedEndsAndBeamsAlongTheView) {
    // Straight along the view: no direction on screen, so only the caps.
    std::vector<RecordedPoly> calls = draw({0.3f, 5.0f, 0.2f}, {0.0f, 0.0f, 0.0f});
    ASSERT_EQ(calls.size(), 2u);
    for (const RecordedPoly& r : calls)
        for (const tVector3& v : r.vertices) {
            EXPECT_TRUE(std::isfinite(v.x));
            EXPECT_TRUE(std::isfinite(v.y));
        }
    // Turned back at the viewer, the tip behind the camera: the base cap
    // only; turned a little aside, the base cap and the clipped side.
    calls = draw({0.5f, 2.0f, 0.0f}, {0.0f, 180.0f, 0.0f});
    ASSERT_EQ(calls.size(), 1u);
    calls = draw({0.5f, 2.0f, 0.0f}, {0.0f, 170.0f, 10.0f});
    ASSERT_EQ(calls.size(), 2u);
    for (const tVector3& v : calls[1].vertices) EXPECT_GE(v.z, camera->frustum->nearDist);
}

} // namespace
