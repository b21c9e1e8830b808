/*
 * Drives the polygon queue from filling a slot to the filler that draws it, and checks what a
 * recording rasterizer was handed. A polygon is taken with NewPoly, filled through its array
 * pointers and closed with AddPoly; a flush then draws the queue and empties it, while the
 * DrawPoly functions draw one polygon at once and leave the queue for the test to reset. The
 * render settings, the colormap, the canvas and the recorder's call list are shared by the steps
 * of a test, so they are set, cleared or put back between cases.
 */
#include "Render/gfxDrawList.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Render/gfxFace.h"
#include "RenderScene.h"

namespace {

class gfxDrawListTest : public RenderSceneTest {
protected:
    // The base set-up has to come first, because the material store used here is inherited from
    // it. ASSERT_NE stops at a material that failed to load, before a test can use a null pointer.
    void SetUp() override {
        RenderSceneTest::SetUp();
        dg::MatFile four;
        four.cels = {dg::matSolidCel(11), dg::matSolidCel(22), dg::matSolidCel(33),
                     dg::matSolidCel(44)};
        ASSERT_NE(solid4 = materials->add("solid4.mat", four), nullptr);
        dg::MatFile tex;
        tex.type = 2;
        // Cels 0 and 1 are textured and cel 2 is not, so one material reaches the plain, keyed and
        // solid branches of the filler choice. The second texture gets the extra argument that
        // makes cel 1 the keyed one.
        tex.cels = {dg::matTextureCel(0), dg::matTextureCel(1), dg::matSolidCel(5)};
        tex.textures = {TestMaterials::flatTexture(8, 8, 3),
                        TestMaterials::flatTexture(8, 8, 3, 0)};
        ASSERT_NE(textured = materials->add("tex.mat", tex), nullptr);
    }

    // Queues a polygon of the corners given as (x, y, depth), all other
    // fields set so that nothing is stale: solid4, cel 0, no light.
    tDrawPoly* queue(std::vector<tVector3> corners, int32_t geometry = 3, int32_t lighting = 0,
                     int32_t texture = 0) {
        // The slot brings its own array pointers, so nothing can be filled before this call. Slots
        // are used again after a flush or reset, which is why the fields below are set even where
        // the value is zero.
        tDrawPoly* p = gfxDrawList_NewPoly();
        if (!p) return nullptr;
        for (size_t i = 0; i < corners.size(); ++i) {
            p->vertices[i] = corners[i];
            p->texVertices[i] = {0.0f, 0.0f};
            p->intensities[i] = 0.0f;
        }
        p->geometryMode = geometry;
        p->lightingMode = lighting;
        p->textureMode = texture;
        p->faceFlags = 0;
        p->drawFunc = nullptr;
        p->spanFunc = nullptr;
        p->material = solid4;
        p->cel = 0;
        p->minLight = p->faceLight = p->extraLight = 0.0f;
        p->winding = 0;
        // The format names the three arrays filled above, so room is taken for them in their pools
        // and the next polygon gets other entries.
        uint32_t format =
            DRAWPOLY_FORMAT_POSITIONS | DRAWPOLY_FORMAT_TEXVERTICES | DRAWPOLY_FORMAT_INTENSITIES;
        // AddPoly comes last because it reads the corners to find the bounds and the nearest
        // depth. A refused polygon is reported as null, and a queued one stays writable through
        // the returned pointer until it is drawn.
        return gfxDrawList_AddPoly(0, (uint32_t)corners.size(), format) ? p : nullptr;
    }
    // The corners share one depth, so minDepth equals the argument, and their rows 10, 12 and 40
    // differ, so AddPoly does not refuse the triangle as flat. Tests change fields of the result
    // after queueing.
    tDrawPoly* triangle(float depth = 5.0f, int32_t geometry = 3, int32_t lighting = 0,
                        int32_t texture = 0) {
        return queue({{10, 10, depth}, {50, 12, depth}, {20, 40, depth}}, geometry, lighting,
                     texture);
    }

    tMaterial* solid4 = nullptr;
    tMaterial* textured = nullptr;
};

TEST_F(gfxDrawListTest, AddPolyFindsBoundsAndTakesOnlyRealPolygons) {
    tDrawPoly* p = queue({{10, 30, 7}, {40, 5, 4}, {60, 5, 9}, {30, 50, 6}, {5, 50, 8}});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->numVertices, 5u);
    EXPECT_EQ(p->topVertex, 1u);    // the first of the two at y 5
    EXPECT_EQ(p->bottomVertex, 3u); // the first of the two at y 50
    EXPECT_EQ(p->minDepth, 4.0f);
    EXPECT_EQ(p->colormap, &colormap);
    EXPECT_EQ(gfxDrawList_GetNumQueued(), 1u);

    // A triangle on one row takes nothing; neither do counts the slot has no
    // room for or that make no polygon.
    tDrawPoly* q = gfxDrawList_NewPoly();
    // This one slot serves the refusals below as well as the accepted polygon: a refused AddPoly
    // does not use it up, so no new NewPoly is needed in between.
    ASSERT_NE(q, nullptr);
    q->vertices[0] = {0, 9, 1}, q->vertices[1] = {30, 9, 1}, q->vertices[2] = {15, 9, 1};
    EXPECT_EQ(gfxDrawList_AddPoly(0, 3, DRAWPOLY_FORMAT_POSITIONS), 0);
    // The rows run 0, 1, 4, 2, 2, 4, 1 and repeat, so the shape has height and a refusal below can
    // come from the count alone. A count of 32 is the largest accepted.
    for (int i = 0; i < 33; ++i) q->vertices[i] = {(float)i, (float)(i * i % 7), 1.0f};
    for (uint32_t n : {0u, 1u, 2u, 33u, 1000u})
        EXPECT_EQ(gfxDrawList_AddPoly(0, n, DRAWPOLY_FORMAT_POSITIONS), 0) << n;
    EXPECT_EQ(gfxDrawList_AddPoly(0, 32, DRAWPOLY_FORMAT_POSITIONS), 1);
    EXPECT_EQ(gfxDrawList_GetNumQueued(), 2u);
    // The slot is taken: adding again without NewPoly is refused.
    EXPECT_EQ(gfxDrawList_AddPoly(0, 3, DRAWPOLY_FORMAT_POSITIONS), 0);

    // Two NewPolys without an add give the same slot; a key set later is not
    // taken by polygons queued before.
    gfxRender_SetOrderKey(0x50002);
    EXPECT_EQ(gfxDrawList_NewPoly(), gfxDrawList_NewPoly());
    tDrawPoly* keyed = triangle();
    ASSERT_NE(keyed, nullptr);
    gfxRender_SetOrderKey(9);
    EXPECT_EQ(keyed->orderKey, 0x50002u);
    EXPECT_EQ(p->orderKey, 0u);
}

TEST_F(gfxDrawListTest, AFullListFlushesBeforeTheNextPolygon) {
    for (int i = 0; i < 1024; ++i) ASSERT_NE(triangle(), nullptr) << i;
    // The 1024th polygon fills the list but draws nothing yet; the flush waits for the next
    // NewPoly, which needs a free slot.
    EXPECT_EQ(raster->calls.size(), 0u);
    tDrawPoly* first = gfxDrawList_NewPoly();
    EXPECT_EQ(raster->calls.size(), 1024u);
    EXPECT_EQ(gfxDrawList_GetNumQueued(), 0u);
    EXPECT_EQ(gfxDrawList_GetDrawnCount(), 1024u);
    // No AddPoly came after the NewPoly above, so triangle() is handed the same slot again.
    EXPECT_EQ(first, triangle());
}

TEST_F(gfxDrawListTest, PoolsKeepRoomForOneMorePolygon) {
    // 1023 polygons of 32 vertices in one pool leave 32 entries: enough for
    // the last slot, without a flush. (With counts held to 32 and 1024
    // slots, no pool runs short before the list is full.)
    for (uint32_t format :
         {DRAWPOLY_FORMAT_POSITIONS, DRAWPOLY_FORMAT_TEXVERTICES, DRAWPOLY_FORMAT_INTENSITIES}) {
        // Starts each format with an empty list and full pools; otherwise the polygons of the
        // round before would fill the list and force a flush.
        gfxDrawList_Reset();
        for (int i = 0; i < 1023; ++i) {
            tDrawPoly* p = gfxDrawList_NewPoly();
            ASSERT_NE(p, nullptr) << i;
            for (int k = 0; k < 32; ++k) p->vertices[k] = {(float)k, (float)(k % 5), 1.0f};
            ASSERT_EQ(gfxDrawList_AddPoly(0, 32, format), 1) << i;
        }
        tDrawPoly* last = gfxDrawList_NewPoly();
        ASSERT_NE(last, nullptr) << format;
        // A flush inside the last NewPoly would have set this count to 0, so 1023 shows that the
        // remaining 32 entries were enough.
        EXPECT_EQ(gfxDrawList_GetNumQueued(), 1023u);
        // The last slot's arrays end exactly at the pools' ends.
        if (format == DRAWPOLY_FORMAT_POSITIONS) {
            EXPECT_EQ(last->vertices - gfxDrawList_NewPoly()->vertices, 0);
        }
    }
    EXPECT_EQ(raster->calls.size(), 0u);
}

TEST_F(gfxDrawListTest, FlushesDrawByPathAndZModeAndAlwaysEmpty) {
    struct Case {
        int32_t path, zMode;
        int set; // -1: nothing drawn
    } cases[] = {
        {RENDER_DRAWPATH_POLY, RENDER_ZMODE_NONE, 0},
        {RENDER_DRAWPATH_POLY, RENDER_ZMODE_TEST, 1},
        {RENDER_DRAWPATH_POLY, RENDER_ZMODE_WRITE, -1},
        {RENDER_DRAWPATH_POLY, 7, -1},
        {RENDER_DRAWPATH_SPANBUFFER, 0, 2},
        {RENDER_DRAWPATH_SPANBUFFER, 2, 2},
        {5, RENDER_ZMODE_NONE, -1},
    };
    // Counts flushed polygons, not filler calls: it grows by 2 in every round, also in those where
    // the path or z mode selects no filler set.
    uint32_t drawn = 0;
    for (const Case& c : cases) {
        raster->calls.clear();
        gfxRender_SetDrawPath(c.path);
        gfxRender_SetZMode(c.zMode);
        triangle();
        triangle();
        gfxDrawList_Flush();
        drawn += 2;
        EXPECT_EQ(gfxDrawList_GetNumQueued(), 0u);
        EXPECT_EQ(gfxDrawList_GetDrawnCount(), drawn);
        if (c.set < 0) {
            EXPECT_EQ(raster->calls.size(), 0u) << c.path << "/" << c.zMode;
            continue;
        }
        // Set 0 is drawn without z, set 1 with the z test, and set 2 through the span buffer,
        // where the z mode makes no difference. Stopping on a wrong size protects the access to
        // calls[0].
        ASSERT_EQ(raster->calls.size(), 2u) << c.path << "/" << c.zMode;
        EXPECT_EQ(raster->calls[0].set, c.set);
    }
    // The span buffer is begun once per flush and not once per polygon: two span buffer cases with
    // two triangles each give 2.
    EXPECT_EQ(raster->spanBegins, 2);

    // A 3-D device takes the list; software draws nothing of it.
    raster->calls.clear();
    gfxRender_options.device3D = 1;
    triangle();
    gfxDrawList_Flush();
    gfxRender_options.device3D = 0;
    EXPECT_EQ(raster->calls.size(), 0u);
    EXPECT_EQ(gfxDrawList_GetNumQueued(), 0u);

    // Without a registered record nothing is drawn, and nothing breaks.
    gfxDrawList_SetRasterEntries(nullptr);
    // The loop above ended on path 5, which draws nothing anyway. A path and z mode that do draw
    // are needed to show that the null record is what stops the fillers.
    gfxRender_SetDrawPath(RENDER_DRAWPATH_POLY);
    gfxRender_SetZMode(RENDER_ZMODE_NONE);
    triangle();
    gfxDrawList_Flush();
    gfxRender_SetDrawPath(RENDER_DRAWPATH_SPANBUFFER);
    triangle();
    gfxDrawList_Flush();
    EXPECT_EQ(raster->calls.size(), 0u);
    // Null was registered above, so the recorder is put back before the test ends.
    gfxDrawList_SetRasterEntries(&raster->entries);
}

TEST_F(gfxDrawListTest, DepthSortDrawsFarToNearAndSurvivesNaN) {
    gfxRender_SetSortMethod(RENDER_SORT_DEPTH);
    for (float d : {5.0f, 9.0f, 7.0f}) triangle(d);
    gfxDrawList_Flush();
    ASSERT_EQ(raster->calls.size(), 3u);
    EXPECT_EQ(raster->calls[0].poly.minDepth, 9.0f);
    EXPECT_EQ(raster->calls[1].poly.minDepth, 7.0f);
    EXPECT_EQ(raster->calls[2].poly.minDepth, 5.0f);

    // Any other method keeps queue order.
    raster->calls.clear();
    gfxRender_SetSortMethod(1);
    for (float d : {5.0f, 9.0f, 7.0f}) triangle(d);
    gfxDrawList_Flush();
    // In queue order the middle polygon is the one at 9; sorted far to near it would be the one at
    // 7, so this one entry tells the two orders apart.
    EXPECT_EQ(raster->calls[1].poly.minDepth, 9.0f);

    // Depths that are not numbers go first and the rest stay ordered; equal
    // depths keep their queue order.
    raster->calls.clear();
    gfxRender_SetSortMethod(RENDER_SORT_DEPTH);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> depths;
    // Every third depth is NaN, 200 of 600. The other 400 are whole numbers below 101, so many are
    // equal and put the stability of the sort to work.
    for (int i = 0; i < 600; ++i) depths.push_back(i % 3 == 0 ? nan : (float)((i * 37) % 101));
    for (size_t i = 0; i < depths.size(); ++i) {
        tDrawPoly* p = triangle(depths[i]);
        ASSERT_NE(p, nullptr);
        // Set after queueing and read back from the recorded polygon. Lighting mode 0 does not use
        // the extra light, so it can carry the position without changing what is drawn.
        p->extraLight = (float)i; // the queue position
    }
    gfxDrawList_Flush();
    ASSERT_EQ(raster->calls.size(), depths.size());
    for (size_t i = 0; i < 200; ++i) EXPECT_TRUE(std::isnan(raster->calls[i].poly.minDepth)) << i;
    for (size_t i = 1; i < depths.size(); ++i) {
        const tDrawPoly& a = raster->calls[i - 1].poly;
        const tDrawPoly& b = raster->calls[i].poly;
        // Compares the later polygon with the earlier one: a negative result would mean that b
        // belongs before a. NaN depths are covered as well, where a plain comparison of the floats
        // would be false either way.
        EXPECT_GE(gfxDrawList_SortCompare(&b, &a), 0) << i;
        if (a.minDepth == b.minDepth || (std::isnan(a.minDepth) && std::isnan(b.minDepth))) {
            EXPECT_LT(a.extraLight, b.extraLight) << i;
        }
    }
    tDrawPoly a = {}, b = {};
    a.minDepth = 5, b.minDepth = 9;
    // The result is positive when the first polygon is nearer, so depth 5 sorts behind depth 9 and
    // is drawn after it.
    EXPECT_EQ(gfxDrawList_SortCompare(&a, &b), 1);
    EXPECT_EQ(gfxDrawList_SortCompare(&b, &a), -1);
    EXPECT_EQ(gfxDrawList_SortCompare(&a, &a), 0);
}

TEST_F(gfxDrawListTest, DispatchChoosesTheFillerOfTheTable) {
    static uint8_t blend[256 * 256];
    // Without this table translucent polygons fall back to the opaque fillers, and the _TRANS rows
    // below would fail. The contents do not matter, as the recorder only notes the call.
    colormap.transTable = blend; // the palette colormap can blend
    // Points and wire have one filler each, whatever the translucency, yet lighting 5 or -1 still
    // draws nothing. Texture mode counts for geometry 4 alone: 0 is affine, 1 perspective, and 2
    // or -1 nothing. With cel 2 the polygon turns solid before that check, so texture mode 2 does
    // no harm there.
    struct Case {
        int32_t geometry, lighting, texture;
        int32_t cel; // of tex.mat: 0 plain, 1 keyed, 2 solid; -2 uses solid4
        bool translucent;
        int slot; // -1: nothing drawn
    } cases[] = {
        {1, 0, 0, -2, false, FILLER_POINTS},
        {1, 4, 9, -2, true, FILLER_POINTS},
        {1, 5, 0, -2, false, -1},
        {2, 3, 0, -2, true, FILLER_WIRE},
        {2, -1, 0, -2, false, -1},
        {3, 0, 0, -2, false, FILLER_SOLID},
        {3, 0, 7, -2, true, FILLER_SOLID_TRANS},
        {3, 1, 0, -2, false, FILLER_SOLID_FLAT},
        {3, 2, 0, -2, true, FILLER_SOLID_FLAT_TRANS},
        {3, 3, 0, -2, false, FILLER_SOLID_GOURAUD},
        {3, 3, 0, -2, true, FILLER_SOLID_GOURAUD_TRANS},
        {3, 4, 0, -2, false, -1},
        {4, 0, 0, 0, false, FILLER_AFFINE},
        {4, 0, 0, 0, true, FILLER_AFFINE_TRANS},
        {4, 0, 0, 1, false, FILLER_AFFINE_KEY},
        {4, 1, 0, 1, true, FILLER_AFFINE_FLAT_KEY_TRANS},
        {4, 2, 0, 0, false, FILLER_AFFINE_FLAT},
        {4, 3, 0, 1, false, FILLER_AFFINE_GOURAUD_KEY},
        {4, 0, 1, 0, false, FILLER_PERSP},
        {4, 0, 1, 1, true, FILLER_PERSP_KEY_TRANS},
        {4, 2, 1, 0, true, FILLER_PERSP_FLAT_TRANS},
        {4, 3, 1, 0, false, FILLER_PERSP_GOURAUD},
        {4, 3, 1, 1, true, FILLER_PERSP_GOURAUD_KEY_TRANS},
        {4, 3, 2, 0, false, -1},
        {4, 0, -1, 0, false, -1},
        {4, 4, 0, 0, false, -1},
        {4, 1, 0, 2, false, FILLER_SOLID_FLAT}, // an untextured cel keeps its lighting
        {4, 3, 2, 2, true, FILLER_SOLID_GOURAUD_TRANS},
        {5, 0, 0, -2, false, -1},
    };
    // The same table runs through both functions: DrawPolyDirect must pick from set 0 and
    // DrawPolyZ from set 1, with equal slots.
    for (int set = 0; set < 2; ++set)
        for (const Case& c : cases) {
            raster->calls.clear();
            tDrawPoly* p = triangle(5.0f, c.geometry, c.lighting, c.texture);
            ASSERT_NE(p, nullptr);
            if (c.cel >= 0) {
                p->material = textured;
                p->cel = c.cel;
            }
            p->faceFlags = c.translucent ? FACE_FLAG_TRANSLUCENT : 0;
            int result = set ? gfxDrawList_DrawPolyZ(p) : gfxDrawList_DrawPolyDirect(p);
            // The result is 1 even when no filler fits; 0 is kept for geometry mode 0, as tested
            // below the loop.
            EXPECT_EQ(result, 1);
            std::string what = std::to_string(c.geometry) + "/" + std::to_string(c.lighting) + "/" +
                               std::to_string(c.texture) + " cel " + std::to_string(c.cel) +
                               (c.translucent ? " trans" : "");
            if (c.slot < 0) {
                EXPECT_EQ(raster->calls.size(), 0u) << what;
            } else {
                ASSERT_EQ(raster->calls.size(), 1u) << what;
                EXPECT_EQ(raster->calls[0].slot, c.slot) << what;
                EXPECT_EQ(raster->calls[0].set, set) << what;
            }
            // Drawing directly does not take the polygon off the queue, so it is removed here
            // before the next case.
            gfxDrawList_Reset();
        }

    // Geometry 0 draws nothing and says so; so does a maximum of 0.
    raster->calls.clear();
    tDrawPoly* p = triangle(5.0f, 0, 0, 0);
    EXPECT_EQ(gfxDrawList_DrawPolyDirect(p), 0);
    p->geometryMode = 3;
    gfxRender_SetMaxGeometryMode(0);
    EXPECT_EQ(gfxDrawList_DrawPolyZ(p), 0);
    EXPECT_EQ(raster->calls.size(), 0u);

    // Maximum geometry 2 makes everything wireframe; maximum lighting 0
    // draws everything full bright.
    gfxRender_SetMaxGeometryMode(2);
    p->geometryMode = 4;
    gfxDrawList_DrawPolyDirect(p);
    // A maximum of 5 no longer limits mode 4, so what follows shows the lighting cap alone: mode 3
    // is lowered to 0 and the unlit affine filler is chosen.
    gfxRender_SetMaxGeometryMode(5);
    gfxRender_SetMaxLightingMode(0);
    p->lightingMode = 3;
    p->material = textured;
    gfxDrawList_DrawPolyDirect(p);
    ASSERT_EQ(raster->calls.size(), 2u);
    EXPECT_EQ(raster->calls[0].slot, FILLER_WIRE);
    EXPECT_EQ(raster->calls[1].slot, FILLER_AFFINE);
    colormap.transTable = nullptr;
}

TEST_F(gfxDrawListTest, LightBecomesColormapRowsAndCelsAreHeld) {
    // A row is the light held to 0..1 times 63: 0.25 + 0.25 gives 31.5 in mode 2, while mode 1
    // leaves the face light out and 0.25 gives 15.75. The minimum of 0.25 lifts -0.5 only when its
    // option is set.
    struct Case {
        const char* what;
        int32_t lighting;
        float extra, face, minLight;
        bool minLightOption;
        float row; // passed to the flat filler and left in the face light
    } cases[] = {
        {"bright", 1, 1.5f, 0.0f, 0.0f, false, 63.0f},
        {"negative", 1, -0.5f, 0.0f, 0.25f, false, 0.0f},
        {"minimum light", 1, -0.5f, 0.0f, 0.25f, true, 15.75f},
        {"extra and face", 2, 0.25f, 0.25f, 0.0f, false, 31.5f},
        {"face ignored in mode 1", 1, 0.25f, 0.5f, 0.0f, false, 15.75f},
    };
    for (const Case& c : cases) {
        raster->calls.clear();
        gfxRender_SetOptions(c.minLightOption ? RENDER_OPT_MINLIGHT : 0);
        tDrawPoly* p = triangle(5.0f, 3, c.lighting);
        p->extraLight = c.extra;
        p->faceLight = c.face;
        p->minLight = c.minLight;
        gfxDrawList_DrawPolyDirect(p);
        ASSERT_EQ(raster->calls.size(), 1u) << c.what;
        EXPECT_FLOAT_EQ(raster->calls[0].light, c.row) << c.what;
        // Preparing the light overwrites the face light with the row, and mode 2 would add that
        // row in again on a second draw. This is why each case queues a fresh triangle.
        EXPECT_FLOAT_EQ(p->faceLight, c.row) << c.what;
        gfxDrawList_Reset();
    }

    // Gouraud: every intensity becomes the row of extra light plus itself.
    raster->calls.clear();
    gfxRender_SetOptions(0);
    tDrawPoly* p = triangle(5.0f, 4, 3, 1);
    p->material = textured;
    p->extraLight = 0.25f;
    // With the extra light of 0.25 the sums are 0.25, 0.75 and 1.25, which is held to 1; times 63
    // that makes 15.75, 47.25 and 63. The filler's light argument stays 0, as the rows are per
    // vertex.
    p->intensities[0] = 0.0f, p->intensities[1] = 0.5f, p->intensities[2] = 1.0f;
    gfxDrawList_DrawPolyDirect(p);
    ASSERT_EQ(raster->calls.size(), 1u);
    EXPECT_EQ(raster->calls[0].light, 0.0f);
    EXPECT_FLOAT_EQ(raster->calls[0].intensities[0], 15.75f);
    EXPECT_FLOAT_EQ(raster->calls[0].intensities[1], 47.25f);
    EXPECT_FLOAT_EQ(raster->calls[0].intensities[2], 63.0f);
    gfxDrawList_Reset();

    // Cels: 7 of 4 draws 3, -1 the current cel, -5 cel 0.
    solid4->curCel = 2;
    for (auto [cel, drawn] : {std::pair{7, 3}, {-1, 2}, {-5, 0}, {1, 1}}) {
        raster->calls.clear();
        tDrawPoly* q = triangle();
        q->cel = cel;
        gfxDrawList_DrawPolyDirect(q);
        ASSERT_EQ(raster->calls.size(), 1u);
        EXPECT_EQ(raster->calls[0].cel, solid4->cels[drawn]) << cel;
        gfxDrawList_Reset();
    }
}

TEST_F(gfxDrawListTest, PolygonsTheFillersCannotDrawAreDropped) {
    // No material, no colormap.
    tDrawPoly* p = triangle(5.0f, 1, 0);
    // Even points, which show no texture, need a material. The polygon counts as handled, so the
    // result is 1 although no filler runs.
    p->material = nullptr;
    EXPECT_EQ(gfxDrawList_DrawPolyDirect(p), 1);
    p->geometryMode = 4;
    EXPECT_EQ(gfxDrawList_DrawPolyZ(p), 1);
    // The material goes back first, so that the missing colormap is the one reason left for
    // dropping the polygon.
    p->material = solid4;
    p->colormap = nullptr;
    EXPECT_EQ(gfxDrawList_DrawPolyDirect(p), 1);
    EXPECT_EQ(raster->calls.size(), 0u);
    gfxDrawList_Reset();

    // Translucency without the palette colormap's blend table is opaque,
    // reported once.
    testSinks().clear();
    for (int i = 0; i < 2; ++i) {
        tDrawPoly* q = triangle(5.0f, 3, 1);
        q->faceFlags = FACE_FLAG_TRANSLUCENT;
        gfxDrawList_DrawPolyDirect(q);
        gfxDrawList_Reset();
    }
    ASSERT_EQ(raster->calls.size(), 2u);
    EXPECT_EQ(raster->calls[1].slot, FILLER_SOLID_FLAT);
    EXPECT_NE(testSinks().warning, "");

    // On a 16-bit canvas a colormap needs its 16-bit colour table; a
    // translucent polygon also its table back to palette indices.
    TestCanvas wide(320, 200, 16, -1);
    gfxCamera_SetCurrent(camera);
    // Only the buffer behind the canvas is exchanged. wide is local to this test, so the old
    // buffer has to be back in place before it goes out of scope.
    canvas.vbuffer = wide.vbuffer();
    raster->calls.clear();
    triangle();
    gfxDrawList_Flush();
    EXPECT_EQ(raster->calls.size(), 0u);
    // 64 rows of 256 colours, matching light rows 0 to 63. index16 below has one entry for each
    // 16-bit value.
    static uint16_t colors16[64 * 256];
    static uint8_t blend[256 * 256];
    static uint8_t index16[65536];
    colormap.colorTable16 = colors16;
    colormap.transTable = blend;
    // The colour table and the blend table are set but the way back to palette indices is not, so
    // this polygon is drawn opaque. The second one, queued after indexTable16 is set, is drawn
    // translucent.
    tDrawPoly* q = triangle(5.0f, 3, 0);
    q->faceFlags = FACE_FLAG_TRANSLUCENT;
    gfxDrawList_Flush();
    colormap.indexTable16 = index16;
    q = triangle(5.0f, 3, 0);
    q->faceFlags = FACE_FLAG_TRANSLUCENT;
    gfxDrawList_Flush();
    ASSERT_EQ(raster->calls.size(), 2u);
    EXPECT_EQ(raster->calls[0].slot, FILLER_SOLID);
    EXPECT_EQ(raster->calls[1].slot, FILLER_SOLID_TRANS);
    // These pointers lead to tables of this test, so the colormap is returned to its state without
    // them.
    colormap.colorTable16 = nullptr;
    colormap.transTable = nullptr;
    colormap.indexTable16 = nullptr;
    canvas.vbuffer = buffer->vbuffer();
}

TEST_F(gfxDrawListTest, OwnDrawFunctionsGetTheRowForFlatLightOnly) {
    // Static because the draw function below is a lambda without captures, which can reach this
    // list only if it is not a local of automatic storage. The clear after it drops what an
    // earlier run of the test left.
    static std::vector<std::pair<float, tMaterialCel*>> seen;
    seen.clear();
    // Extra light 0.5 gives row 31.5 in mode 1, and with face light 0.25 row 47.25 in mode 2.
    // Points, wire, unlit and Gouraud polygons pass 0. Mode combinations that have no filler do
    // not reach the own function either.
    struct Case {
        int32_t geometry, lighting, texture;
        bool called;
        float light;
    } cases[] = {
        {1, 4, 0, true, 0.0f},   {2, 1, 0, true, 0.0f},   {3, 0, 0, true, 0.0f},
        {3, 1, 0, true, 31.5f},  {3, 2, 0, true, 47.25f}, {3, 3, 0, true, 0.0f},
        {4, 2, 1, true, 47.25f}, {4, 2, 2, false, 0.0f},  {3, 4, 0, false, 0.0f},
        {5, 0, 0, false, 0.0f},  {1, 5, 0, false, 0.0f},
    };
    for (const Case& c : cases) {
        seen.clear();
        tDrawPoly* p = triangle(5.0f, c.geometry, c.lighting, c.texture);
        p->material = textured;
        p->extraLight = 0.5f;
        p->faceLight = 0.25f;
        p->drawFunc = [](tDrawPoly*, tMaterialCel* cel, float light) {
            seen.push_back({light, cel});
        };
        // Both the function and this flag are set after triangle(), because queue() clears
        // drawFunc. The flush then calls the function in place of a filler.
        p->flags = DRAWPOLY_OWN_DRAW;
        gfxDrawList_Flush();
        EXPECT_TRUE(raster->calls.empty());
        ASSERT_EQ(seen.size(), c.called ? 1u : 0u) << c.geometry << "/" << c.lighting;
        if (c.called) {
            EXPECT_FLOAT_EQ(seen[0].first, c.light) << c.geometry << "/" << c.lighting;
            // The function receives the cel already looked up from the material, not the index
            // stored in the polygon.
            EXPECT_EQ(seen[0].second, textured->cels[0]);
        }
    }
    tDrawPoly* p = triangle(5.0f, 0, 0, 0);
    // Geometry mode 0 is reported as 0 here too, as by the other two draw functions. drawFunc is
    // still null from queue(), so this case must not depend on calling it.
    EXPECT_EQ(gfxDrawList_DrawPolyCallback(p), 0);
}

} // namespace
