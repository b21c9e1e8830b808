/*
 * Checks how a tFace is initialised, how a quad's index lists are built for different materials,
 * and how they are released. gfxFace_Init comes first because it keeps the three mode fields,
 * which callers set themselves, and clears the rest. gfxFace_BuildQuad then reads the geometry
 * mode and material, and gfxFace_FreeEntry gives back the lists it made.
 */
#include "Render/gfxFace.h"

#include <cstring>

#include "TestHost.h"
#include "TestMaterials.h"

namespace {

using gfxFaceTest = HostTest;

TEST_F(gfxFaceTest, InitClearsAllButTheModes) {
    tFace face;
    // The non-zero fill makes a field that Init forgets show up. The modes are set after it and
    // must survive.
    memset(&face, 0x5A, sizeof face);
    face.geometryMode = 4, face.lightingMode = 2, face.textureMode = 1;
    EXPECT_EQ(gfxFace_Init(&face), 1);
    EXPECT_EQ(face.geometryMode, 4);
    EXPECT_EQ(face.lightingMode, 2);
    EXPECT_EQ(face.textureMode, 1);
    EXPECT_EQ(face.index, 0u);
    EXPECT_EQ(face.flags, 0u);
    EXPECT_EQ(face.numVertices, 0u);
    EXPECT_EQ(face.vertexIndices, nullptr);
    EXPECT_EQ(face.texVertexIndices, nullptr);
    EXPECT_EQ(face.material, nullptr);
    EXPECT_EQ(face.cel, -1);
    EXPECT_EQ(face.texOffset.y, 0.0f);
    EXPECT_EQ(face.extraLight, 0.0f);
    EXPECT_EQ(face.normal.z, 0.0f);

    tFace* made = gfxFace_New();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->cel, -1);
    gfxFace_Free(made);
    gfxFace_Free(nullptr);
}

TEST_F(gfxFaceTest, QuadsTakeTextureIndicesOnlyWithATexture) {
    TestMaterials materials(tempDir());
    dg::MatFile textured;
    textured.type = 2;
    textured.cels = {dg::matTextureCel(0)};
    textured.textures = {TestMaterials::flatTexture(16, 8, 7)};
    // This material does have a texture, but its first cel is a solid colour, and that cel decides
    // whether the quad counts as textured.
    dg::MatFile solidFirst = textured;
    solidFirst.cels = {dg::matSolidCel(3), dg::matTextureCel(0)};
    tMaterial* tex = materials.add("tex.mat", textured);
    tMaterial* solid = materials.add("solid.mat", solidFirst);
    ASSERT_TRUE(tex && solid);

    struct Case {
        const char* what;
        tMaterial* material;
        int32_t geometry;
        // Mode 4 drops to 3 when there is no texture to draw with, so later code does not expect
        // texture indices.
        int32_t geometryAfter;
        bool textured;
    } cases[] = {
        {"solid", tex, 3, 3, false},
        {"textured", tex, 4, 4, true},
        {"first cel solid", solid, 4, 3, false},
        {"no material", nullptr, 4, 3, false},
    };
    for (const Case& c : cases) {
        tFace face;
        gfxFace_Init(&face);
        face.geometryMode = c.geometry;
        face.material = c.material;
        const tMaterialTexture* texture = nullptr;
        ASSERT_EQ(gfxFace_BuildQuad(&face, &texture), 1) << c.what;
        EXPECT_EQ(face.numVertices, 4u) << c.what;
        EXPECT_EQ(face.vertexIndices[3], 3) << c.what;
        EXPECT_EQ(face.geometryMode, c.geometryAfter) << c.what;
        EXPECT_EQ(face.texVertexIndices != nullptr, c.textured) << c.what;
        EXPECT_EQ(texture != nullptr, c.textured) << c.what;
        if (c.textured) {
            EXPECT_EQ(face.texVertexIndices[2], 2);
        }
        // The face itself is on the stack, so only its lists are released, not the struct.
        gfxFace_FreeEntry(&face);
        EXPECT_EQ(face.vertexIndices, nullptr);
    }
}

} // namespace
