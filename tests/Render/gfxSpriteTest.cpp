#include "Render/gfxSprite.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "TestHost.h"
#include "TestMaterials.h"

namespace {

class gfxSpriteTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        materials = std::make_unique<TestMaterials>(tempDir());
        dg::MatFile flare;
        flare.type = 2;
        flare.cels = {dg::matTextureCel(0), dg::matSolidCel(9)};
        flare.textures = {TestMaterials::flatTexture(32, 16, 5, 0)};
        dg::MatFile solidFirst = flare;
        solidFirst.cels = {dg::matSolidCel(9), dg::matTextureCel(0)};
        ASSERT_NE(materials->add("flare.mat", flare), nullptr);
        ASSERT_NE(materials->add("solidfirst.mat", solidFirst), nullptr);
    }
    void TearDown() override {
        materials.reset();
        HostTest::TearDown();
    }

    std::unique_ptr<TestMaterials> materials;
    const tVector3 offset = {0.0f, 0.0f, 1.0f};
};

TEST_F(gfxSpriteTest, InitMeasuresAndFacesTheRectangle) {
    tSprite s;
    memset(&s, 0, sizeof s);
    ASSERT_EQ(gfxSprite_Init(&s, "glow", 7, "flare.mat", 2.0f, 1.0f, 4, 3, 1, 0.25f, &offset), 1);
    EXPECT_STREQ(s.name, "glow");
    EXPECT_EQ(s.type, 7);
    EXPECT_EQ(s.halfWidth, 1.0f);
    EXPECT_EQ(s.halfHeight, 0.5f);
    EXPECT_FLOAT_EQ(s.radius, std::sqrt(1.25f));
    EXPECT_EQ(s.offset.z, 1.0f);
    EXPECT_EQ(s.face.flags, (uint32_t)FACE_FLAG_TWOSIDED);
    EXPECT_EQ(s.face.geometryMode, 4);
    EXPECT_EQ(s.face.lightingMode, 3);
    EXPECT_EQ(s.face.textureMode, 1);
    EXPECT_EQ(s.face.extraLight, 0.25f);
    EXPECT_EQ(s.face.material, materials->find("flare.mat"));
    EXPECT_EQ(s.face.numVertices, 4u);
    ASSERT_NE(s.face.texVertexIndices, nullptr);
    ASSERT_NE(s.texVertices, nullptr);
    // Half a texel inside the 32 x 16 texture, bottom left first.
    const tVector2 expected[4] = {{0.5f, 15.5f}, {31.5f, 15.5f}, {31.5f, 0.5f}, {0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s.texVertices[i].x, expected[i].x) << i;
        EXPECT_EQ(s.texVertices[i].y, expected[i].y) << i;
    }
    gfxSprite_FreeEntry(&s);
    EXPECT_EQ(s.texVertices, nullptr);
    EXPECT_EQ(s.face.vertexIndices, nullptr);

    // Solid sprites, and textured ones whose first cel is solid, have no
    // texture vertices; a null name keeps the name.
    ASSERT_EQ(gfxSprite_Init(&s, nullptr, 0, "flare.mat", 1.0f, 1.0f, 3, 0, 0, 0.0f, &offset), 1);
    EXPECT_STREQ(s.name, "glow");
    EXPECT_EQ(s.texVertices, nullptr);
    EXPECT_EQ(s.face.texVertexIndices, nullptr);
    gfxSprite_FreeEntry(&s);
    ASSERT_EQ(gfxSprite_Init(&s, "x", 0, "solidfirst.mat", 1.0f, 1.0f, 4, 0, 0, 0.0f, &offset), 1);
    EXPECT_EQ(s.face.geometryMode, 3);
    EXPECT_EQ(s.texVertices, nullptr);
    gfxSprite_FreeEntry(&s);
}

TEST_F(gfxSpriteTest, AMissingMaterialFailsTheSprite) {
    tSprite s;
    memset(&s, 0, sizeof s);
    EXPECT_EQ(gfxSprite_Init(&s, "x", 0, "none.mat", 1.0f, 1.0f, 4, 0, 0, 0.0f, &offset), 0);
    EXPECT_EQ(s.face.vertexIndices, nullptr);
    EXPECT_EQ(gfxSprite_New(0, "x", "none.mat", 1.0f, 1.0f, 4, 0, 0, 0.0f, &offset), nullptr);
    tSprite* made = gfxSprite_New(0, "y", "flare.mat", 1.0f, 1.0f, 4, 0, 0, 0.0f, &offset);
    ASSERT_NE(made, nullptr);
    gfxSprite_Free(made);
    gfxSprite_Free(nullptr);
}

} // namespace
