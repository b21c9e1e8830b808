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
