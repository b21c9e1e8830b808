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

#include "Render/gfxThing.h"
#include "RenderScene.h"

namespace {

class gfxSpriteDrawTest : public RenderSceneTest {
protected:
    void SetUp() override {
        RenderSceneTest::SetUp();
        dg::MatFile flare;
        flare.type = 2;
        flare.cels = {dg::matTextureCel(0), dg::matSolidCel(9), dg::matSolidCel(10)};
        flare.textures = {TestMaterials::flatTexture(16, 16, 5, 0)};
        ASSERT_NE(materials->add("flare.mat", flare), nullptr);
        const tVector3 up = {0.0f, 0.0f, 1.0f};
        ASSERT_EQ(gfxSprite_Init(&sprite, "glow", 0, "flare.mat", 2.0f, 1.0f, 4, 2, 0, 0.5f, &up),
                  1);
        gfxThing_Init(&thing, nullptr);
        gfxThing_SetSprite(&thing, &sprite);
    }
    void TearDown() override {
        gfxSprite_FreeEntry(&sprite);
        RenderSceneTest::TearDown();
    }

    // Draws and flushes; the polygons the fillers were handed.
    std::vector<RecordedPoly> draw(const tMatrix34& placement, int expected = 1) {
        raster->calls.clear();
        EXPECT_EQ(gfxSprite_Draw(&thing, &placement), expected);
        gfxDrawList_Flush();
        return raster->calls;
    }

    tSprite sprite = {};
    tRenderThing thing;
};

TEST_F(gfxSpriteDrawTest, FacesTheViewerAboveItsOwnerWhateverItsTurn) {
    tMatrix34 turned;
    const tVector3 angles = {30.0f, 75.0f, -20.0f}, pos = {1.0f, 10.0f, -0.5f};
    gfxMatrix_BuildAnglesPos(&turned, &angles, &pos);
    for (const tMatrix34& placement : {at(1.0f, 10.0f, -0.5f), turned}) {
        std::vector<RecordedPoly> calls = draw(placement);
        ASSERT_EQ(calls.size(), 1u);
        const RecordedPoly& r = calls[0];
        EXPECT_EQ(r.slot, FILLER_AFFINE_FLAT_KEY); // lighting 2 without face light
        ASSERT_EQ(r.vertices.size(), 4u);
        // 2 x 1 at depth 10, its centre one unit above the owner: x from 0 to
        // 2 and z from 0 to 1 in view space, through a focal length of 159.5.
        const float f = camera->focalLength;
        EXPECT_FLOAT_EQ(r.vertices[0].x, 160.0f);
        EXPECT_FLOAT_EQ(r.vertices[1].x, 160.0f + 2.0f * f / 10.0f);
        EXPECT_FLOAT_EQ(r.vertices[0].y, 100.0f);
        EXPECT_FLOAT_EQ(r.vertices[2].y, 100.0f - f / 10.0f);
        EXPECT_FLOAT_EQ(r.vertices[3].z, 10.0f);
        // Wholly inside: the corners keep their texture vertices.
        EXPECT_EQ(r.texVertices[0].x, 0.5f);
        EXPECT_EQ(r.texVertices[0].y, 15.5f);
        EXPECT_EQ(r.texVertices[2].x, 15.5f);
        EXPECT_EQ(r.poly.faceFlags, (uint32_t)FACE_FLAG_TWOSIDED);
        EXPECT_EQ(r.poly.extraLight, 0.5f);
        EXPECT_EQ(r.poly.winding, 0);
    }
    // Behind the camera, or wholly beside the view: nothing.
    EXPECT_EQ(draw(at(0.0f, -5.0f, 0.0f), 0).size(), 0u);
    EXPECT_EQ(draw(at(40.0f, 10.0f, 0.0f), 0).size(), 0u);
    // Crossing the edge of the view: clipped, texture vertices with it.
    std::vector<RecordedPoly> calls = draw(at(-10.5f, 10.0f, 0.0f));
    ASSERT_EQ(calls.size(), 1u);
    for (const tVector3& v : calls[0].vertices) EXPECT_GE(v.x, -0.5f);
    EXPECT_GT(calls[0].texVertices[0].x, 0.5f);
}

TEST_F(gfxSpriteDrawTest, ModesCelsAndLight) {
    // The least of the thing's draw modes, the maxima and the sprite's.
    thing.drawGeometryMode = 3;
    std::vector<RecordedPoly> calls = draw(at(0, 10, 0));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].poly.geometryMode, 3);
    thing.drawGeometryMode = 4;
    gfxRender_SetMaxGeometryMode(2);
    EXPECT_EQ(draw(at(0, 10, 0))[0].slot, FILLER_WIRE);
    gfxRender_SetMaxGeometryMode(5);

    // The thing's cel: -1 the current one.
    sprite.face.material->curCel = 2;
    thing.cel = 1;
    calls = draw(at(0, 10, 0));
    EXPECT_EQ(calls[0].cel, sprite.face.material->cels[1]);
    EXPECT_EQ(calls[0].slot, FILLER_SOLID_FLAT);
    thing.cel = -1;
    EXPECT_EQ(draw(at(0, 10, 0))[0].cel, sprite.face.material->cels[2]);
    sprite.face.material->curCel = 0;

    // A sprite has no face light: lighting 2 is drawn as 1 from its extra
    // light, whatever an earlier polygon left in the slot.
    tDrawPoly* stale = gfxDrawList_NewPoly();
    stale->faceLight = 0.9f;
    calls = draw(at(0, 10, 0));
    EXPECT_EQ(calls[0].poly.lightingMode, 1);
    EXPECT_FLOAT_EQ(calls[0].light, 31.5f);
    // Received light would be per vertex; a sprite receives none.
    sprite.face.lightingMode = 3;
    calls = draw(at(0, 10, 0));
    EXPECT_EQ(calls[0].poly.lightingMode, 1);
    // At an ambient light of 1 under the palette colormap: full bright.
    gfxRender_SetOptions(RENDER_OPT_MINLIGHT);
    gfxCamera_SetAmbientLight(camera, 1.0f);
    calls = draw(at(0, 10, 0));
    EXPECT_EQ(calls[0].poly.lightingMode, 0);
    EXPECT_EQ(calls[0].slot, FILLER_AFFINE_KEY);
    EXPECT_EQ(calls[0].poly.minLight, 1.0f);
}

TEST_F(gfxSpriteDrawTest, EqualVertexLightsBecomeOneLevel) {
    tColormap other;
    struct Case {
        float lights[4];
        bool paletteColormap;
        int32_t lighting;
        float faceLight;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f}, true, 2, 0.5f},  {{0.5f, 0.5f, 0.5f, 0.51f}, true, 3, 0.0f},
        {{0.0f, 0.0f, 0.0f, 0.0f}, true, 1, 0.0f},  {{1.0f, 1.0f, 1.0f, 1.0f}, true, 0, 0.0f},
        {{1.0f, 1.0f, 1.0f, 1.0f}, false, 2, 1.0f},
    };
    for (const Case& c : cases) {
        gfxColormap_SetCurrent(c.paletteColormap ? &colormap : &other);
        tDrawPoly* p = gfxDrawList_NewPoly();
        for (int i = 0; i < 4; ++i) p->intensities[i] = c.lights[i];
        p->minLight = 0.0f;
        p->faceLight = 0.0f;
        EXPECT_EQ(gfxDrawList_SimplifyLight(p, 3, 4), c.lighting) << c.lights[3];
        EXPECT_EQ(p->faceLight, c.faceLight) << c.lights[3];
    }
    gfxColormap_SetCurrent(&colormap);
}

} // namespace
