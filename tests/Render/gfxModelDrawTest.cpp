// Models drawn into the draw list with a recording rasterizer record.
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Render/gfxClip.h"
#include "Render/gfxLight.h"
#include "Render/gfxModel.h"
#include "Render/gfxPuppet.h"
#include "Render/gfxThing.h"
#include "RenderScene.h"
#include "TestModels.h"
#include "dg3do.h"

namespace {

// A unit square in the x-z plane facing -y, so that the scene's camera at
// the origin looking along +y sees its front when it stands ahead.
dg::ThreeDoMesh square(const char* name, int32_t material, float intensity = 0.0f) {
    dg::ThreeDoMesh m;
    m.name = name;
    m.radius = 0.75f;
    m.geometryMode = 3;
    m.lightingMode = 3;
    m.textureMode = 0;
    m.vertices = {{-0.5f, 0, -0.5f, intensity},
                  {0.5f, 0, -0.5f, intensity},
                  {0.5f, 0, 0.5f, intensity},
                  {-0.5f, 0, 0.5f, intensity}};
    m.normals.assign(4, {0, -1, 0});
    dg::ThreeDoFace f;
    f.material = material;
    f.geometryMode = 3;
    f.lightingMode = 3;
    f.entries = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    f.normal = {0, -1, 0};
    m.faces = {f};
    return m;
}

class gfxModelDrawTest : public RenderSceneTest {
protected:
    void SetUp() override {
        RenderSceneTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            dg::MatFile solid;
            solid.cels = {dg::matSolidCel(10 + i)};
            std::string name = "m" + std::to_string(i) + ".mat";
            ASSERT_NE(mats[i] = materials->add(name, solid), nullptr);
        }
    }
    void TearDown() override {
        for (tModel* m : models) {
            // The materials are the test's.
            gfxModel_FreeData(m);
            stdPlatform_pHS->memFree(m);
        }
        RenderSceneTest::TearDown();
    }

    // Three nodes, each with its own square and material: the root at the
    // origin, node 1 above it, node 2 a child of node 1 to the right.
    dg::ThreeDoFile threeSquares() {
        dg::ThreeDoFile f;
        f.materials = {"m0.mat", "m1.mat", "m2.mat"};
        f.radius = 3.0f;
        f.geosets = {{square("a", 0, 0.25f), square("b", 1, 0.5f), square("c", 2, 0.75f)}};
        f.nodes.resize(3);
        for (int i = 0; i < 3; ++i) f.nodes[i].mesh = i;
        f.nodes[1].parent = 0;
        f.nodes[1].pos = {0, 0, 1.5f};
        f.nodes[2].parent = 1;
        f.nodes[2].pos = {1.5f, 0, 0};
        dg::threeDoLinkNodes(f);
        return f;
    }
    tModel* load(const dg::ThreeDoFile& f) {
        writeFile("model.3do", dg::threeDoText(f));
        tModel* m = gfxModel_Load(tempPath("model.3do").c_str());
        EXPECT_NE(m, nullptr) << testSinks().error;
        if (m) models.push_back(m);
        return m;
    }
    // Draws the thing in a frame of its own and flushes; the result of
    // drawing.
    int draw(tRenderThing* thing, const tMatrix34& placement) {
        raster->calls.clear();
        gfxRender_BeginFrame();
        int drawn = gfxModel_Draw(thing, &placement);
        gfxDrawList_Flush();
        return drawn;
    }
    // Which material's squares were drawn, in order.
    std::vector<int> drawnMaterials() const {
        std::vector<int> out;
        for (const RecordedPoly& r : raster->calls)
            for (int i = 0; i < 3; ++i)
                if (r.poly.material == mats[i]) out.push_back(i);
        return out;
    }

    tMaterial* mats[3] = {};
    std::vector<tModel*> models;
};

TEST_F(gfxModelDrawTest, BackFacesAreCulledUnlessTwoSided) {
    dg::ThreeDoFile f = threeSquares();
    f.nodes.resize(1);
    f.nodes[0].children = 0;
    f.nodes[0].child = -1;
    tModel* m = load(f);
    ASSERT_NE(m, nullptr);
    testmodels::Thing t(m);
    const tMatrix34 facing = at(0, 5, 0);
    tMatrix34 turned;
    const tVector3 half = {0, 180, 0}, ahead = {0, 5, 0};
    gfxMatrix_BuildAnglesPos(&turned, &half, &ahead);
    tFace& face = m->geosets[0].meshes[0].faces[0];
    struct Case {
        const char* what;
        const tMatrix34* placement;
        uint32_t faceFlags, options;
        std::vector<int32_t> windings; // of the polygons drawn
    } cases[] = {
        {"front", &facing, 0, RENDER_OPT_BACKFACE, {0}},
        {"back, culled", &turned, 0, RENDER_OPT_BACKFACE, {}},
        {"back, two-sided", &turned, FACE_FLAG_TWOSIDED, RENDER_OPT_BACKFACE, {1}},
        {"back, culling off", &turned, 0, 0, {1}},
    };
    for (const Case& c : cases) {
        face.flags = c.faceFlags;
        gfxRender_SetOptions(c.options);
        EXPECT_EQ(draw(&t.thing, *c.placement), 1) << c.what;
        std::vector<int32_t> windings;
        for (const RecordedPoly& r : raster->calls) windings.push_back(r.poly.winding);
        EXPECT_EQ(windings, c.windings) << c.what;
    }
}

TEST_F(gfxModelDrawTest, AModelOutsideTheViewGivesZero) {
    tModel* m = load(threeSquares());
    ASSERT_NE(m, nullptr);
    testmodels::Thing t(m);
    EXPECT_EQ(draw(&t.thing, at(0, -10, 0)), 0);
    EXPECT_TRUE(raster->calls.empty());
    EXPECT_EQ(gfxModel_GetDrawnCount(), 0u);
    EXPECT_EQ(draw(&t.thing, at(0, 6, 0)), 1);
    EXPECT_EQ(drawnMaterials(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(gfxModel_GetDrawnCount(), 1u);
    gfxRender_BeginFrame();
    EXPECT_EQ(gfxModel_GetDrawnCount(), 0u);

    // Without the renderer's own sphere test the owner's clip state counts;
    // the meshes are still tested one by one.
    gfxRender_SetModelOptions(RENDER_MODELOPT_MESHSPHERE);
    t.thing.clipState = CLIP_OUTSIDE;
    EXPECT_EQ(draw(&t.thing, at(0, 6, 0)), 0);
    t.thing.clipState = CLIP_INSIDE;
    EXPECT_EQ(draw(&t.thing, at(0, -10, 0)), 1);
    EXPECT_TRUE(raster->calls.empty());
}

TEST_F(gfxModelDrawTest, NodesTakeTheLightOfTheirNearestSelfLitAncestor) {
    // Node 1 and its child node 2 both take their light from above: from
    // node 0, whose square's own light is 0.25.
    dg::ThreeDoFile f = threeSquares();
    f.nodes[1].flags = f.nodes[2].flags = 0x2;
    tModel* m = load(f);
    ASSERT_NE(m, nullptr);
    testmodels::Thing t(m);
    EXPECT_EQ(draw(&t.thing, at(0, 6, 0)), 1);
    tModelMesh* meshes = m->geosets[0].meshes;
    EXPECT_FLOAT_EQ(meshes[0].lightLevel, 0.25f);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(meshes[i].lightingMode, MODEL_LIGHTING_INHERITED) << i;
        EXPECT_FLOAT_EQ(meshes[i].lightLevel, 0.25f) << i;
        EXPECT_FLOAT_EQ(meshes[i].faces[0].extraLight, 0.25f) << i;
    }
    ASSERT_EQ(raster->calls.size(), 3u);
    EXPECT_FLOAT_EQ(raster->calls[2].poly.extraLight, 0.25f);

    // With no ancestor lighting itself, or one without a mesh, a node keeps
    // its own lighting.
    for (int variant = 0; variant < 2; ++variant) {
        dg::ThreeDoFile g = threeSquares();
        g.nodes[2].flags = 0x2;
        if (variant == 0)
            g.nodes[0].flags = g.nodes[1].flags = 0x2;
        else
            g.nodes[1].mesh = -1;
        tModel* other = load(g);
        ASSERT_NE(other, nullptr);
        testmodels::Thing u(other);
        draw(&u.thing, at(0, 6, 0));
        EXPECT_EQ(other->geosets[0].meshes[2].lightingMode, 3) << variant;
        EXPECT_FLOAT_EQ(other->geosets[0].meshes[2].lightLevel, 0.75f) << variant;
    }
}

TEST_F(gfxModelDrawTest, FullMinimumLightComesBeforeUnevenVertexLight) {
    // Node 1 takes its light from node 0, so its faces keep per-vertex
    // lighting while the model draws without light: at a minimum light of 1
    // they are full bright however uneven their vertex light.
    dg::ThreeDoFile f = threeSquares();
    f.nodes.resize(2);
    f.nodes[1].flags = 0x2;
    dg::threeDoLinkNodes(f);
    tModel* m = load(f);
    ASSERT_NE(m, nullptr);
    float* light = m->geosets[0].meshes[1].vertexLight;
    light[0] = 0.2f;
    light[2] = 0.9f;
    gfxRender_SetOptions(RENDER_OPT_MINLIGHT);
    gfxCamera_SetAmbientLight(camera, 1.0f);
    tColormap other;
    ASSERT_EQ(gfxColormap_BuildDefault(&other), 1);
    for (bool palette : {true, false}) {
        gfxColormap_SetCurrent(palette ? &colormap : &other);
        testmodels::Thing t(m);
        draw(&t.thing, at(0, 6, 0));
        ASSERT_EQ(drawnMaterials(), (std::vector<int>{0, 1})) << palette;
        const tDrawPoly& p = raster->calls[1].poly;
        EXPECT_EQ(m->geosets[0].meshes[1].lightingMode, MODEL_LIGHTING_INHERITED);
        EXPECT_EQ(p.lightingMode, palette ? LIGHTING_FULL : LIGHTING_DIFFUSE) << palette;
        if (!palette) {
            EXPECT_FLOAT_EQ(raster->calls[1].light, 63.0f); // one level, full light
        }
    }
    gfxColormap_SetCurrent(&colormap);
    gfxColormap_FreeEntry(&other);
}

TEST_F(gfxModelDrawTest, HiddenNodesAndMissingMeshesSkipWhatTheyShould) {
    tModel* m = load(threeSquares());
    ASSERT_NE(m, nullptr);
    testmodels::Thing t(m);
    // A hidden node hides its subtree, even children not hidden themselves.
    t.hidden[1] = 1;
    draw(&t.thing, at(0, 6, 0));
    EXPECT_EQ(drawnMaterials(), std::vector<int>{0});
    t.hidden[1] = 0;

    // A mesh beyond the drawn geoset draws nothing; its children still draw.
    m->nodes[1].meshIndex = 5;
    draw(&t.thing, at(0, 6, 0));
    EXPECT_EQ(drawnMaterials(), (std::vector<int>{0, 2}));
    m->nodes[1].meshIndex = 1;

    // A geoset the model does not have draws its first.
    t.thing.geoset = 3;
    EXPECT_EQ(draw(&t.thing, at(0, 6, 0)), 1);
    EXPECT_EQ(drawnMaterials(), (std::vector<int>{0, 1, 2}));
    t.thing.geoset = -1;
    m->curGeoset = -4;
    EXPECT_EQ(draw(&t.thing, at(0, 6, 0)), 1);
    EXPECT_EQ(raster->calls.size(), 3u);
}

TEST_F(gfxModelDrawTest, EvenVertexLightIsQueuedAsOneLevel) {
    dg::ThreeDoFile f = threeSquares();
    f.nodes.resize(1);
    f.nodes[0].children = 0;
    f.nodes[0].child = -1;
    struct Case {
        const char* what;
        std::array<float, 4> light;
        int32_t lighting;
        float row; // the light row handed to the filler
    } cases[] = {
        {"0.5 within a hundredth", {0.5f, 0.51f, 0.49f, 0.505f}, LIGHTING_DIFFUSE, 0.5f * 63},
        {"all 0", {0, 0, 0, 0}, LIGHTING_NONE, 0},
        {"all 1 through the palette's colormap", {1, 1, 1, 1}, LIGHTING_FULL, 0},
        {"uneven", {0.5f, 0.6f, 0.5f, 0.5f}, LIGHTING_GOURAUD, 0},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) f.geosets[0][0].vertices[i][3] = c.light[i];
        tModel* m = load(f);
        ASSERT_NE(m, nullptr);
        testmodels::Thing t(m);
        draw(&t.thing, at(0, 5, 0));
        ASSERT_EQ(raster->calls.size(), 1u) << c.what;
        const RecordedPoly& r = raster->calls[0];
        EXPECT_EQ(r.poly.lightingMode, c.lighting) << c.what;
        EXPECT_FLOAT_EQ(r.light, c.row) << c.what;
    }
    // Full light through another colormap: one level at full light.
    tColormap other;
    ASSERT_EQ(gfxColormap_BuildDefault(&other), 1);
    gfxColormap_SetCurrent(&other);
    for (int i = 0; i < 4; ++i) f.geosets[0][0].vertices[i][3] = 1.0f;
    tModel* m = load(f);
    testmodels::Thing t(m);
    draw(&t.thing, at(0, 5, 0));
    gfxColormap_SetCurrent(&colormap);
    gfxColormap_FreeEntry(&other);
    ASSERT_EQ(raster->calls.size(), 1u);
    EXPECT_EQ(raster->calls[0].poly.lightingMode, LIGHTING_DIFFUSE);
    EXPECT_FLOAT_EQ(raster->calls[0].light, 63.0f);
}

TEST_F(gfxModelDrawTest, LightsWithinReachLightFacesAndVertices) {
    dg::ThreeDoFile f = threeSquares();
    f.nodes.resize(1);
    f.nodes[0].children = 0;
    f.nodes[0].child = -1;
    f.geosets[0][0].faces[0].lightingMode = 2;
    tModel* m = load(f);
    ASSERT_NE(m, nullptr);
    testmodels::Thing t(m);
    tLight near, far;
    gfxLight_Init(&near);
    gfxLight_Init(&far);
    near.intensity = far.intensity = 0.5f;
    gfxCamera_SetAttenuation(camera, 0.0f, 0.0f);
    // In front of the square's first corner, and far beyond it.
    const tVector3 before = {-0.5f, 4, -0.5f}, distant = {0, 40, 0};
    gfxCamera_AddLight(camera, &near, &before);
    gfxCamera_AddLight(camera, &far, &distant);
    near.reach1 = far.reach1 = 2.0f;
    // The face is lit by the light in front of it only: 0.5 straight on.
    draw(&t.thing, at(0, 5, 0));
    ASSERT_EQ(raster->calls.size(), 1u);
    EXPECT_EQ(raster->calls[0].poly.lightingMode, LIGHTING_DIFFUSE);
    EXPECT_NEAR(raster->calls[0].light, 0.5f * 63, 0.01f);

    // Per vertex: each vertex adds the light along its normal to its own
    // 0.25; the mesh keeps the mean.
    m->geosets[0].meshes[0].faces[0].lightingMode = 3;
    draw(&t.thing, at(0, 5, 0));
    const tModelMesh& mesh = m->geosets[0].meshes[0];
    EXPECT_NEAR(mesh.vertexLight[0], 0.75f, 1e-5f);
    float sum = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_GT(mesh.vertexLight[i], 0.5f) << i;
        sum += mesh.vertexLight[i];
    }
    EXPECT_NEAR(mesh.lightLevel, sum / 4, 1e-6f);
    gfxCamera_ClearLights(camera);
}

TEST_F(gfxModelDrawTest, OnlyCompleteModelThingsDraw) {
    tModel* m = load(threeSquares());
    ASSERT_NE(m, nullptr);
    testmodels::Thing t(m);
    raster->calls.clear();
    const tMatrix34 ahead = at(0, 6, 0);
    EXPECT_EQ(gfxThing_Draw(&t.thing, &ahead), 1);
    gfxDrawList_Flush();
    EXPECT_EQ(raster->calls.size(), 3u);
    gfxRender_SetMaxGeometryMode(0);
    EXPECT_EQ(gfxThing_Draw(&t.thing, &ahead), 0);
    gfxRender_SetMaxGeometryMode(5);

    // A model set-up that failed halfway: type model, an array missing.
    tRenderThing half;
    gfxThing_Init(&half, nullptr);
    half.type = RENDERTHING_MODEL;
    half.shown.model = m;
    half.nodeMatrices = t.matrices;
    EXPECT_EQ(gfxThing_Draw(&half, &ahead), 0);
    EXPECT_EQ(gfxDrawList_GetNumQueued(), 0u);
    tMatrix34 out;
    EXPECT_EQ(gfxModel_GetNodeMatrix(&half, &ahead, 0, &out), 0);

    // Setting the model writes the nodes' base matrices and zeroes turns and
    // hidden flags; freeing the entry frees the arrays and the puppet.
    tRenderThing fresh;
    gfxThing_Init(&fresh, nullptr);
    m->nodes[1].baseMatrix = {};
    ASSERT_EQ(gfxThing_SetModel(&fresh, m), 1);
    EXPECT_EQ(fresh.type, (uint32_t)RENDERTHING_MODEL);
    EXPECT_EQ(fresh.geoset, -1);
    EXPECT_EQ(m->nodes[1].baseMatrix.pos.z, 1.5f);
    EXPECT_EQ(m->nodes[1].baseMatrix.right.x, 1.0f);
    EXPECT_EQ(fresh.nodeHidden[2], 0u);
    EXPECT_EQ(fresh.nodeRotations[2].y, 0.0f);
    // Its matrices are built at their first use, even in the frame that
    // built the earlier model's.
    fresh.frameStamp = gfxRender_GetFrameNumber();
    gfxThing_FreeEntry(&fresh);
    ASSERT_EQ(gfxThing_SetModel(&fresh, m), 1);
    ASSERT_EQ(gfxModel_GetNodeMatrix(&fresh, &ahead, 1, &out), 1);
    EXPECT_FLOAT_EQ(out.pos.y, 6.0f);
    EXPECT_FLOAT_EQ(out.pos.z, 1.5f);
    ASSERT_NE(gfxPuppet_New(&fresh), nullptr);
    gfxThing_FreeEntry(&fresh);
    EXPECT_EQ(fresh.nodeMatrices, nullptr);
    EXPECT_EQ(fresh.puppet, nullptr);
    EXPECT_EQ(fresh.shown.model, m);
}

} // namespace
