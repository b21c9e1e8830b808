/*
 * Checks what a render thing holds after its setters and what drawing it queues for each type. A
 * thing only points at the sprite, polyline or cloud it shows, so the fixture owns those and frees
 * them itself. gfxThing_Draw picks the drawing routine by the thing's type and fills the draw
 * list; the recording rasterizer sees the polygons once the list is flushed.
 */
#include "Render/gfxThing.h"

#include <cstring>
#include <functional>

#include "Render/gfxParticle.h"
#include "Render/gfxPolyline.h"
#include "Render/gfxSprite.h"
#include "RenderScene.h"

namespace {

class gfxThingTest : public RenderSceneTest {
protected:
    void SetUp() override {
        RenderSceneTest::SetUp();
        dg::MatFile solid;
        solid.cels = {dg::matSolidCel(7)};
        ASSERT_NE(material = materials->add("solid.mat", solid), nullptr);
        const tVector3 none = {0, 0, 0};
        ASSERT_EQ(gfxSprite_Init(&sprite, "s", 0, "solid.mat", 1, 1, 3, 0, 0, 0, &none), 1);
        ASSERT_EQ(gfxPolyline_Init(&line, "l", "solid.mat", "solid.mat", 2, 0.1f, 0.1f, 3, 0, 0, 0),
                  1);
        cloud = gfxParticle_New(2, 0.2f, material, 0, 1);
        ASSERT_NE(cloud, nullptr);
    }
    // The shown objects use the base fixture's materials, so they go before its own teardown. The
    // sprite and polyline live in the fixture and free only their entries; the cloud came from
    // gfxParticle_New and is freed whole.
    void TearDown() override {
        gfxSprite_FreeEntry(&sprite);
        gfxPolyline_FreeEntry(&line);
        gfxParticle_Free(cloud);
        RenderSceneTest::TearDown();
    }

    tMaterial* material = nullptr;
    // Zeroed because TearDown runs even when an ASSERT in SetUp returns early.
    tSprite sprite = {};
    tPolyline line = {};
    tParticleCloud* cloud = nullptr;
};

TEST_F(gfxThingTest, InitAndTheSetters) {
    tRenderThing t;
    // A non-zero fill, so that a field which gfxThing_Init left unwritten would fail the checks
    // below.
    memset(&t, 0x5A, sizeof t);
    int owner = 0;
    EXPECT_EQ(gfxThing_Init(&t, &owner), 1);
    EXPECT_EQ(t.type, (uint32_t)RENDERTHING_NONE);
    EXPECT_EQ(t.shown.any, nullptr);
    EXPECT_EQ(t.puppet, nullptr);
    EXPECT_EQ(t.nodeMatrices, nullptr);
    EXPECT_EQ(t.frameStamp, 0u);
    EXPECT_EQ(t.cel, -1);
    EXPECT_EQ(t.geoset, -1);
    EXPECT_EQ(t.geometryMode, 4);
    EXPECT_EQ(t.drawLightingMode, 3);
    EXPECT_EQ(t.drawTextureMode, 2);
    EXPECT_EQ(t.owner, &owner);

    // Sprites and polylines reset the cel; particle clouds keep it.
    t.cel = 5;
    // The cel was set to 5 just before, so a reset to -1 would be seen.
    gfxThing_SetParticles(&t, cloud);
    EXPECT_EQ(t.cel, 5);
    EXPECT_EQ(t.type, (uint32_t)RENDERTHING_PARTICLES);
    gfxThing_SetSprite(&t, &sprite);
    EXPECT_EQ(t.cel, -1);
    t.cel = 2;
    gfxThing_SetPolyline(&t, &line);
    EXPECT_EQ(t.cel, -1);
    EXPECT_EQ(t.shown.polyline, &line);

    // Freeing a sprite thing's entry keeps what it shows.
    gfxThing_SetSprite(&t, &sprite);
    gfxThing_FreeEntry(&t);
    EXPECT_EQ(t.type, (uint32_t)RENDERTHING_SPRITE);
    EXPECT_EQ(t.shown.sprite, &sprite);
    // The sprite's vertex indices survive, so freeing the thing's entry did not free the sprite.
    EXPECT_EQ(sprite.face.vertexIndices != nullptr, true);

    tRenderThing* made = gfxThing_New(nullptr);
    ASSERT_NE(made, nullptr);
    gfxThing_Free(made);
    gfxThing_Free(nullptr);
}

TEST_F(gfxThingTest, DrawDispatchesByType) {
    tRenderThing t;
    gfxThing_Init(&t, nullptr);
    const tMatrix34 ahead = at(0.0f, 10.0f, 0.0f);
    struct Case {
        const char* what;
        std::function<void(tRenderThing*)> set;
        // What gfxThing_Draw returns, and the polygons the fillers get after the flush; types with
        // nothing to draw give 0 for both.
        int result;
        size_t polygons;
    } cases[] = {
        {"none", [](tRenderThing*) {}, 0, 0},
        {"camera", [&](tRenderThing* r) { gfxThing_SetCamera(r, camera); }, 0, 0},
        {"reserved", [&](tRenderThing* r) { gfxThing_SetReserved(r, this); }, 0, 0},
        {"sprite", [&](tRenderThing* r) { gfxThing_SetSprite(r, &sprite); }, 1, 1},
        {"particles", [&](tRenderThing* r) { gfxThing_SetParticles(r, cloud); }, 1, 2},
        {"polyline", [&](tRenderThing* r) { gfxThing_SetPolyline(r, &line); }, 1, 2},
    };
    for (const Case& c : cases) {
        gfxThing_Init(&t, nullptr);
        c.set(&t);
        raster->calls.clear();
        // The previous pass ended with a maximum of 0, which would suppress this draw.
        gfxRender_SetMaxGeometryMode(5);
        EXPECT_EQ(gfxThing_Draw(&t, &ahead), c.result) << c.what;
        // Drawing only queues, so the flush must precede the count; it also empties the queue for
        // the check of 0 queued below.
        gfxDrawList_Flush();
        EXPECT_EQ(raster->calls.size(), c.polygons) << c.what;
        // A maximum geometry mode of 0 draws nothing of any type.
        gfxRender_SetMaxGeometryMode(0);
        EXPECT_EQ(gfxThing_Draw(&t, &ahead), 0) << c.what;
        EXPECT_EQ(gfxDrawList_GetNumQueued(), 0u) << c.what;
    }
}

} // namespace
