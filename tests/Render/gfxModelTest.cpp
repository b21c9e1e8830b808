/*
 * Tests how 3DO model files are loaded, checked, walked and freed. Most tests take the small model
 * from testmodels, edit its description, turn it into text, write that to a temporary file and
 * load it through gfxModel_Load, so the parser meets real file text. They then compare the records
 * with the description, or expect a null result together with an error in the test sinks. The load
 * and free hooks are shared by the whole program, so the test that swaps them must put the earlier
 * ones back.
 */
#include "Render/gfxModel.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Render/gfxRender.h"
#include "TestHost.h"
#include "TestModels.h"
#include "dg3do.h"

namespace {

using testmodels::FakeMaterials;

// googletest builds a new fixture for each test, so the count of material frees that a test reads
// belongs to that test alone.
class gfxModelTest : public HostTest {
protected:
    FakeMaterials materials;

    tModel* load(const dg::ThreeDoFile& f, const char* name = "model.3do") {
        return loadText(dg::threeDoText(f), name);
    }
    // Returns null when the load fails; otherwise the caller must free the model. The sinks are
    // cleared after the file is written and just before the load, so an error or warning found
    // afterwards comes from this load and not from an earlier one in the same test.
    tModel* loadText(const std::string& text, const char* name = "model.3do") {
        writeFile(name, text);
        testSinks().clear();
        return gfxModel_Load(tempPath(name).c_str());
    }
};

void expectVec(const tVector3& v, float x, float y, float z, const char* what = "") {
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

TEST_F(gfxModelTest, ReadsWhatTheWriterWrote) {
    // Both line endings must give the same model, so every check below runs once for LF and once
    // for CRLF text.
    for (bool crlf : {false, true}) {
        dg::ThreeDoFile f = testmodels::smallModel();
        f.crlf = crlf;
        tModel* m = load(f, "Small.3DO");
        ASSERT_NE(m, nullptr) << testSinks().error;
        EXPECT_STREQ(m->name, "Small.3DO");
        ASSERT_EQ(m->numMaterials, 2u);
        EXPECT_EQ(m->materials[0], &materials.tex);
        EXPECT_EQ(m->materials[1], &materials.solid);
        EXPECT_EQ(m->radius, 2.5f);
        expectVec(m->insertOffset, 0, 0, 0.25f);
        EXPECT_EQ(m->curGeoset, 0);
        ASSERT_EQ(m->numGeosets, 1u);
        ASSERT_EQ(m->geosets[0].numMeshes, 1u);

        const tModelMesh& mesh = m->geosets[0].meshes[0];
        EXPECT_EQ(mesh.radius, 1.5f);
        EXPECT_EQ(mesh.geometryMode, 4);
        EXPECT_EQ(mesh.lightingMode, 3);
        EXPECT_EQ(mesh.textureMode, 1);
        ASSERT_EQ(mesh.numVertices, 4u);
        ASSERT_EQ(mesh.numTexVertices, 4u);
        ASSERT_EQ(mesh.numFaces, 3u);
        expectVec(mesh.vertices[2], 1, 0, 1);
        EXPECT_EQ(mesh.vertexIntensities[3], 1.0f);
        EXPECT_EQ(mesh.texVertices[1].x, 32.0f);
        expectVec(mesh.vertexNormals[0], 0, -1, 0);
        EXPECT_EQ(mesh.vertexLight[0], 0.0f);
        // The colour light arrays share the one vertex light array.
        EXPECT_EQ(mesh.redLight, mesh.vertexLight);
        EXPECT_EQ(mesh.greenLight, mesh.vertexLight);
        EXPECT_EQ(mesh.blueLight, mesh.vertexLight);

        // The quad has a textured material, so both halves of each index pair are kept: the vertex
        // index and the texture vertex index.
        const tFace& quad = mesh.faces[0];
        EXPECT_EQ(quad.material, &materials.tex);
        EXPECT_EQ(quad.flags, 0x11u);
        EXPECT_EQ(quad.geometryMode, 4);
        EXPECT_EQ(quad.extraLight, 0.125f);
        EXPECT_EQ(quad.cel, -1);
        ASSERT_EQ(quad.numVertices, 4u);
        ASSERT_NE(quad.texVertexIndices, nullptr);
        EXPECT_EQ(quad.vertexIndices[3], 3);
        EXPECT_EQ(quad.texVertexIndices[2], 2);
        expectVec(quad.normal, 0, -1, 0);
        // An untextured material keeps the vertex of each pair only.
        const tFace& tri = mesh.faces[1];
        EXPECT_EQ(tri.material, &materials.solid);
        EXPECT_EQ(tri.texVertexIndices, nullptr);
        EXPECT_EQ(tri.vertexIndices[0], 0);
        EXPECT_EQ(tri.vertexIndices[1], 1);
        EXPECT_EQ(tri.vertexIndices[2], 2);
        // Material -1: none, and no texture vertices either.
        const tFace& bare = mesh.faces[2];
        EXPECT_EQ(bare.material, nullptr);
        EXPECT_EQ(bare.texVertexIndices, nullptr);
        EXPECT_EQ(bare.vertexIndices[1], 2);
        // A face's index is its position in the mesh's face array, so the third face has 2.
        EXPECT_EQ(bare.index, 2u);

        ASSERT_EQ(m->numNodes, 3u);
        // The description links nodes by number, but the loaded model links them by pointers into
        // its own node array. That array must stay where it is for as long as the links are used.
        const tModelNode* n = m->nodes;
        EXPECT_EQ(n[0].parent, nullptr);
        EXPECT_EQ(n[0].firstChild, &n[1]);
        EXPECT_EQ(n[0].numChildren, 2u);
        EXPECT_EQ(n[1].nextSibling, &n[2]);
        EXPECT_EQ(n[2].nextSibling, nullptr);
        EXPECT_EQ(n[2].parent, &n[0]);
        // -1 marks a node that carries no mesh, while 0 is the first mesh of a geoset.
        EXPECT_EQ(n[1].meshIndex, -1);
        EXPECT_EQ(n[2].meshIndex, 0);
        EXPECT_EQ(n[1].flags, 0x2u);
        EXPECT_EQ(n[2].type, 0x4u);
        EXPECT_EQ(n[2].depth, 1u);
        EXPECT_EQ(n[2].index, 2u);
        expectVec(n[2].pos, 1, 0, 0);
        expectVec(n[2].rot, 0, 90, 0);
        expectVec(n[2].pivot, 0, 0, 0.5f);
        gfxModel_Free(m);
    }
    // The model's materials go back through the material free hook.
    EXPECT_EQ(materials.frees, 4);
}

// Each case edits its own small model and says whether the result must load. The numeric cases
// come in pairs on either side of a limit: 512 vertices load and 513 do not, and likewise 768 and
// 769 texture vertices, 512 and 513 faces, 24 and 25 vertices in a face.
TEST_F(gfxModelTest, LimitsAndFormsThatLoad) {
    using Edit = std::function<void(dg::ThreeDoFile&)>;
    // The return type is spelled out because a lambda would otherwise deduce a value, and the
    // edits would change a copy of the mesh instead of the file.
    auto mesh0 = [](dg::ThreeDoFile& f) -> dg::ThreeDoMesh& { return f.geosets[0][0]; };
    struct Case {
        const char* what;
        Edit edit;
        bool loads;
    } cases[] = {
        {"512 vertices",
         [&](dg::ThreeDoFile& f) {
             mesh0(f).vertices.resize(512, {0, 0, 0, 0});
             mesh0(f).normals.resize(512, {1, 0, 0});
         },
         true},
        {"513 vertices",
         [&](dg::ThreeDoFile& f) {
             // The normals grow along with the vertices, so the count over the limit is the one
             // thing wrong with this file.
             mesh0(f).vertices.resize(513, {0, 0, 0, 0});
             mesh0(f).normals.resize(513, {1, 0, 0});
         },
         false},
        {"768 texture vertices", [&](dg::ThreeDoFile& f) { mesh0(f).texVertices.resize(768); },
         true},
        {"769 texture vertices", [&](dg::ThreeDoFile& f) { mesh0(f).texVertices.resize(769); },
         false},
        {"512 faces", [&](dg::ThreeDoFile& f) { mesh0(f).faces.resize(512, mesh0(f).faces[1]); },
         true},
        {"513 faces", [&](dg::ThreeDoFile& f) { mesh0(f).faces.resize(513, mesh0(f).faces[1]); },
         false},
        {"24 face vertices",
         [&](dg::ThreeDoFile& f) {
             mesh0(f).faces[0].entries.resize(24, {1, 1});
         },
         true},
        {"25 face vertices",
         [&](dg::ThreeDoFile& f) {
             mesh0(f).faces[0].entries.resize(25, {1, 1});
         },
         false},
        {"no face vertices", [&](dg::ThreeDoFile& f) { mesh0(f).faces[0].entries.clear(); }, false},
        {"four geosets", [&](dg::ThreeDoFile& f) { f.geosets.resize(4, f.geosets[0]); }, true},
        {"an empty geoset", [&](dg::ThreeDoFile& f) { f.geosets.push_back({}); }, true},
        {"a mesh index beyond the geoset", [&](dg::ThreeDoFile& f) { f.nodes[1].mesh = 7; }, true},
        {"a material that does not load",
         [&](dg::ThreeDoFile& f) { f.materials[1] = "missing.mat"; }, false},
    };
    for (const Case& c : cases) {
        dg::ThreeDoFile f = testmodels::smallModel();
        c.edit(f);
        tModel* m = load(f);
        EXPECT_EQ(m != nullptr, c.loads) << c.what << ": " << testSinks().error;
        if (!c.loads) {
            // A refusal must also say why; a null result without an error fails the case.
            EXPECT_NE(testSinks().error, "") << c.what;
        }
        // In the refused cases m is null here, so gfxModel_Free has to accept null.
        gfxModel_Free(m);
    }

    // Any version, and heading lines whatever they say.
    std::string text = dg::threeDoText(testmodels::smallModel());
    for (auto [from, to] : {std::pair{"3DO 2.1", "3DO 7.99"}, std::pair{"3DO 2.1", "3DO any"},
                            std::pair{"VERTEX NORMALS", "normals follow"}}) {
        // Each edit starts from the untouched text and replaces the first match only, so the
        // changes don't add up from one round to the next.
        std::string edited = text;
        edited.replace(edited.find(from), strlen(from), to);
        tModel* m = loadText(edited);
        EXPECT_NE(m, nullptr) << to << ": " << testSinks().error;
        gfxModel_Free(m);
    }
}

TEST_F(gfxModelTest, BrokenFormsAreRefused) {
    std::vector<dg::ThreeDoBroken> broken = dg::threeDoBrokenForms(testmodels::smallModel());
    // Guards the loop below, which would pass without checking anything if the list came back
    // empty. It also makes the later use of broken[2] valid.
    ASSERT_GT(broken.size(), 30u);
    for (const dg::ThreeDoBroken& b : broken) {
        EXPECT_EQ(loadText(b.text), nullptr) << b.what;
        EXPECT_NE(testSinks().error, "") << b.what;
    }
    // A failed parse leaves what it built in the record; FreeEntry releases
    // it all (the leak checker watches).
    tModel record;
    writeFile("cut.3do", broken[2].text);
    // gfxModel_Load returns a model or null, but gfxModel_Parse fills a record the caller owns and
    // returns 0 on failure. Cleaning up after a failed parse is therefore the caller's job.
    EXPECT_EQ(gfxModel_Parse(tempPath("cut.3do").c_str(), &record), 0);
    gfxModel_FreeEntry(&record);
    EXPECT_EQ(record.numMaterials, 0u);
    EXPECT_EQ(record.nodes, nullptr);
    // This test never writes none.3do. The parse fails, yet the record already carries the file's
    // name without its folder, so the name must be set even when no content can be read.
    EXPECT_EQ(gfxModel_Parse(tempPath("none.3do").c_str(), &record), 0);
    EXPECT_STREQ(record.name, "none.3do");
}

// A node's child count and its chain of siblings can disagree, and the list ends at whichever runs
// out first. With three linked children, a count of 9 still gives 1, 2, 3 and a corrected count of
// 3; a count of 2 cuts the list after node 2; a count of 0 leaves the root without a first child.
TEST_F(gfxModelTest, ChildListsEndAtTheirCountOrTheirLastSibling) {
    // Root with children 1, 2, 3 linked as siblings.
    dg::ThreeDoFile f = testmodels::smallModel();
    // The new node 3 is a copy of node 1 and so has the root as its parent as well. Linking again
    // brings it into the sibling chain.
    f.nodes.push_back(f.nodes[1]);
    dg::threeDoLinkNodes(f);
    struct Case {
        int children;
        std::vector<uint32_t> walked; // the root's children, in order
    } cases[] = {{3, {1, 2, 3}}, {9, {1, 2, 3}}, {2, {1, 2}}, {0, {}}};
    for (const Case& c : cases) {
        f.nodes[0].children = c.children;
        tModel* m = load(f);
        ASSERT_NE(m, nullptr) << testSinks().error;
        tModelNode* root = &m->nodes[0];
        EXPECT_EQ(root->numChildren, (uint32_t)c.walked.size());
        std::vector<uint32_t> walked;
        for (tModelNode* n = root->firstChild; n; n = n->nextSibling) walked.push_back(n->index);
        EXPECT_EQ(walked, c.walked) << c.children;
        gfxModel_Free(m);
    }
}

// The walk goes depth first: a node, then its children in sibling order, each with its whole
// subtree, before the next sibling.
TEST_F(gfxModelTest, WalkVisitsParentsFirstAndSkipsHiddenSubtrees) {
    // 0 ─ 1 ─ 3
    //   │   └ 4 ─ 6
    //   └ 2 ─ 5
    dg::ThreeDoFile f = testmodels::smallModel();
    f.nodes.resize(7, f.nodes[1]);
    // The entry at i is the parent of node i; -1 marks the root.
    int parents[7] = {-1, 0, 0, 1, 1, 2, 4};
    for (int i = 0; i < 7; ++i) f.nodes[i].parent = parents[i];
    dg::threeDoLinkNodes(f);
    tModel* m = load(f);
    ASSERT_NE(m, nullptr) << testSinks().error;
    // gfxModel_NextNode keeps no state between calls. It finds the next node from the current one,
    // and needs the walk's root each time to know where to stop; null ends the walk. A null hidden
    // array hides nothing.
    auto walk = [&](tModelNode* root, const uint32_t* hidden) {
        std::vector<uint32_t> order;
        for (tModelNode* n = root; n; n = gfxModel_NextNode(root, n, hidden))
            order.push_back(n->index);
        return order;
    };
    EXPECT_EQ(walk(&m->nodes[0], nullptr), (std::vector<uint32_t>{0, 1, 3, 4, 6, 2, 5}));
    // The array is indexed by node index. Only node 4 is marked, but its child 6 disappears from
    // the order too, because the walk does not go down into a hidden node.
    uint32_t hidden[7] = {0, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(walk(&m->nodes[0], hidden), (std::vector<uint32_t>{0, 1, 3, 2, 5}));
    // A subtree's walk stays inside it.
    EXPECT_EQ(walk(&m->nodes[1], nullptr), (std::vector<uint32_t>{1, 3, 4, 6}));
    // Depth counts the steps up to the root, which has 0: 6 to 4 to 1 to 0 makes 3.
    EXPECT_EQ(m->nodes[6].depth, 3u);
    gfxModel_Free(m);
}

TEST_F(gfxModelTest, ModelsBeyondSixtyFourNodesLoadWithOneWarning) {
    dg::ThreeDoFile f = testmodels::smallModel();
    // 70 nodes are more than the 64 of the test's name. Such a model must still load whole, with a
    // warning instead of an error.
    f.nodes.resize(70, f.nodes[1]);
    for (int i = 1; i < 70; ++i) f.nodes[i].parent = i - 1; // one long chain
    dg::threeDoLinkNodes(f);
    tModel* m = load(f);
    ASSERT_NE(m, nullptr) << testSinks().error;
    // In a chain each node is one deeper than the node before it, so the last, node 69, has depth
    // 69.
    EXPECT_EQ(m->nodes[69].depth, 69u);
    const std::string& w = testSinks().warning;
    EXPECT_NE(w.find("70 nodes"), std::string::npos) << w;
    // The first and the last match are at the same place, so the text occurs exactly once.
    EXPECT_EQ(w.find("70 nodes"), w.rfind("70 nodes"));
    gfxModel_Free(m);
}

// gfxModel_PostLoad replaces values read from the file with ones worked out from the geometry.
// Both radii get a margin of a tenth: the mesh's 3 becomes 3.3, and the model's sqrt(1 + 3.5 *
// 3.5), about 3.640, becomes about 4.004.
TEST_F(gfxModelTest, PostLoadRecomputesRadiiNormalsAndDepths) {
    dg::ThreeDoFile f = testmodels::smallModel();
    dg::ThreeDoMesh& mesh = f.geosets[0][0];
    // This becomes vertex 4. It decides the mesh radius although no face uses it, so the radius
    // has to come from all vertices and not from the faces.
    mesh.vertices.push_back({0, 0, 3, 0}); // used by no face
    mesh.normals.push_back({0, 0, 1});
    mesh.faces.resize(1); // the quad alone
    // The file gets normals that are wrong for the quad, so a result of (0, -1, 0) can only come
    // from a new calculation.
    for (auto& n : mesh.normals) n = {0, 0, 1};
    mesh.faces[0].normal = {0, 0, 1};
    tModel* m = load(f);
    ASSERT_NE(m, nullptr) << testSinks().error;
    ASSERT_EQ(gfxModel_PostLoad(m), 1);
    const tModelMesh& out = m->geosets[0].meshes[0];
    // The farthest vertex is 3 from the origin.
    EXPECT_NEAR(out.radius, 3.3f, 1e-5f);
    // The quad in the x-z plane, wound towards -y.
    expectVec(out.faces[0].normal, 0, -1, 0);
    expectVec(out.vertexNormals[2], 0, -1, 0, "one face: its normal");
    // A vertex without faces has nothing to average. It ends up with the unit vector (1, 0, 0),
    // neither a zero vector nor the (0, 0, 1) from the file.
    expectVec(out.vertexNormals[4], 1, 0, 0, "no face");
    // Node 2 at (1, 0, 0) turned 90 degrees of yaw with pivot (0, 0, 0.5):
    // its mesh's vertex (0, 0, 3) lands at (1, 0, 3.5) from the root.
    EXPECT_NEAR(m->radius, 1.1f * std::sqrt(1.0f + 3.5f * 3.5f), 1e-5f);
    gfxModel_Free(m);
}

TEST_F(gfxModelTest, HooksReplaceLoadingAndFreeing) {
    // The hook lambdas capture nothing, so whatever they record must be static. The lists are
    // cleared first because statics outlive the test and would keep entries if it ran again in the
    // same process.
    static std::vector<std::string> loaded;
    static std::vector<tModel*> freed;
    static tModel hooked;
    loaded.clear();
    freed.clear();
    tModelLoadHook oldLoad = gfxModel_SetLoadHook([](const char* name, int flag) {
        loaded.push_back(std::string(name) + ":" + std::to_string(flag));
        return &hooked;
    });
    tModelFreeHook oldFree = gfxModel_SetFreeHook([](tModel* m) { freed.push_back(m); });
    // The hook's answer is returned as it is and no file is read. gfxModel_Load passes 0 as the
    // flag, which is why the recorded entry is "door.3do:0".
    EXPECT_EQ(gfxModel_Load("door.3do"), &hooked);
    gfxModel_Free(&hooked);
    // Null never reaches the free hook; the list checked below holds &hooked alone.
    gfxModel_Free(nullptr);
    // Each setter returns the hook it replaces, here the lambda, so it can't be null. Both earlier
    // hooks must be back before the real load below.
    EXPECT_EQ(gfxModel_SetLoadHook(oldLoad) != nullptr, true);
    EXPECT_EQ(gfxModel_SetFreeHook(oldFree) != nullptr, true);
    EXPECT_EQ(loaded, (std::vector<std::string>{"door.3do:0"}));
    EXPECT_EQ(freed, (std::vector<tModel*>{&hooked}));

    // FreeData leaves the materials to their owner.
    tModel* m = load(testmodels::smallModel());
    ASSERT_NE(m, nullptr);
    // FreeData releases the contents but not the model itself, so gfxModel_Free is still needed.
    // As the materials pointer is now null, that later call has no materials to give back and the
    // count stays at 0.
    gfxModel_FreeData(m);
    EXPECT_EQ(materials.frees, 0);
    EXPECT_EQ(m->materials, nullptr);
    gfxModel_Free(m);
    EXPECT_EQ(materials.frees, 0);
}

TEST_F(gfxModelTest, ValidateWantsMaterialsThatFitTheModes) {
    tModel* m = load(testmodels::smallModel());
    ASSERT_NE(m, nullptr);
    tFace* faces = m->geosets[0].meshes[0].faces;
    faces[2].geometryMode = 0; // no material, not drawn
    EXPECT_EQ(gfxModel_Validate(m), 1);
    // A face without a material passes only with geometry mode 0; any drawn mode, such as 1, fails
    // the whole model.
    faces[2].geometryMode = 1;
    EXPECT_EQ(gfxModel_Validate(m), 0);
    // Face 2 is made valid again so that face 1 alone causes the next failure.
    faces[2].geometryMode = 0;
    faces[1].geometryMode = 4; // textured on an untextured material
    EXPECT_EQ(gfxModel_Validate(m), 0);
    gfxModel_Free(m);
}

TEST_F(gfxModelTest, NodeMatrixOnlyForNodesOfACompleteModel) {
    tModel* m = load(testmodels::smallModel());
    ASSERT_NE(m, nullptr);
    testmodels::Thing t(m);
    tMatrix34 out, placement = gfxMatrix_identity;
    gfxRender_BeginFrame();
    // Read after gfxRender_BeginFrame, so this is the number that a successful call must leave in
    // the thing's frame stamp.
    const uint32_t frame = gfxRender_GetFrameNumber();
    // The model has nodes 0 to 2, so -1 and 3 are the nearest indexes outside it on either side.
    EXPECT_EQ(gfxModel_GetNodeMatrix(&t.thing, &placement, -1, &out), 0);
    EXPECT_EQ(gfxModel_GetNodeMatrix(&t.thing, &placement, 3, &out), 0);
    ASSERT_EQ(gfxModel_GetNodeMatrix(&t.thing, &placement, 1, &out), 1);
    expectVec(out.pos, 0, 1, 0);
    EXPECT_EQ(t.thing.frameStamp, frame);

    // A set-up that failed halfway, and a thing that shows no model.
    t.thing.nodeHidden = nullptr;
    EXPECT_EQ(gfxModel_GetNodeMatrix(&t.thing, &placement, 1, &out), 0);
    // Restored so that the sprite type is the only reason left for the next refusal.
    t.thing.nodeHidden = t.hidden;
    t.thing.type = RENDERTHING_SPRITE;
    EXPECT_EQ(gfxModel_GetNodeMatrix(&t.thing, &placement, 1, &out), 0);
    EXPECT_EQ(gfxModel_GetNodeMatrix(nullptr, &placement, 0, &out), 0);
    gfxModel_Free(m);
}

} // namespace
