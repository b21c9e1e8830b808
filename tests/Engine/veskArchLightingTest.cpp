#include "Engine/veskArchLighting.h"

#include <string>
#include <vector>

#include "Engine/veskModel.h"
#include "Engine/veskThing.h"
#include "Render/gfxModel.h"
#include "ThingFixture.h"
#include "dgSample.h"

namespace {

// Light for each vertex of a mesh of n vertices: light, red, green, blue
// rising with the vertex number.
dg::VxlArchMesh archMesh(size_t n, float base = 0.0f) {
    dg::VxlArchMesh m;
    for (size_t i = 0; i < n; ++i) {
        const float k = base + 0.01f * (float)i;
        m.vertices.push_back({k, k + 0.1f, k + 0.2f, k + 0.3f});
    }
    return m;
}

// The object of the sample crate's shape: one mesh a mesh of its geoset 0.
dg::VxlArchObject crateObject() {
    const dg::ThreeDoFile crate = dg::sampleCrate();
    dg::VxlArchObject o;
    for (const auto& mesh : crate.geosets[0]) o.meshes.push_back(archMesh(mesh.vertices.size()));
    return o;
}

class veskArchLightingTest : public fake::ThingTest {
protected:
    // Two rooms listing the crate; a crate thing in each room, the first on
    // object 0, the second on an object the section has not.
    dg::VxlFile level(std::vector<dg::VxlArchObject> objects) {
        dg::VxlFile f = rooms({fake::templ("box", "none", "type=cog model3d=crate.3do")},
                              {fake::thingLine(0, "box", 0), fake::thingLine(1, "box", 1)});
        f.models = {"crate.3do"};
        f.archLights = std::move(objects);
        f.things[0].archLight = 0;
        f.things[1].archLight = 7;
        return f;
    }
    tModel* crate() {
        tModel* m = veskModel_Load("crate.3do", 0);
        EXPECT_NE(m, nullptr);
        return m;
    }
};

TEST_F(veskArchLightingTest, SectionReadsObjectsAndLeavesSkippedOnesEmpty) {
    dg::VxlArchObject skipped;
    skipped.countLine = "meshes 1"; // not "nummeshes:"
    dg::VxlArchObject partly;
    partly.meshes = {archMesh(0), archMesh(2, 0.5f)};
    partly.meshes[0].countLine = "vertices: 3";
    tWorld* w = load(level({crateObject(), skipped, partly}));
    ASSERT_NE(w, nullptr) << testSinks().error;
    ASSERT_EQ(w->numArchLights, 3u);

    const tArchLighting* first = veskArchLighting_Get(w, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->numMeshes, 1u);
    EXPECT_EQ(first->meshes[0].numVertices, 24u);
    EXPECT_FLOAT_EQ(first->meshes[0].light[3], 0.03f);
    EXPECT_FLOAT_EQ(first->meshes[0].blue[3], 0.33f);
    const tArchLighting* second = veskArchLighting_Get(w, 1);
    EXPECT_EQ(second->numMeshes, 0u);
    EXPECT_EQ(second->meshes, nullptr);
    const tArchLighting* third = veskArchLighting_Get(w, 2);
    ASSERT_EQ(third->numMeshes, 2u);
    EXPECT_EQ(third->meshes[0].numVertices, 0u);
    EXPECT_EQ(third->meshes[0].light, nullptr);
    ASSERT_EQ(third->meshes[1].numVertices, 2u);
    EXPECT_FLOAT_EQ(third->meshes[1].green[1], 0.71f);
    for (int32_t index : {-1, 3}) EXPECT_EQ(veskArchLighting_Get(w, index), nullptr);

    // A thing keeps an index the section has, else none.
    EXPECT_EQ(w->things[0].archLight, 0);
    EXPECT_EQ(w->things[1].archLight, -1);
}

TEST_F(veskArchLightingTest, BrokenSectionsAreRefused) {
    auto withCount = [](dg::VxlArchObject o, const char* line, bool onMesh) {
        (onMesh ? o.meshes[0].countLine : o.countLine) = line;
        return o;
    };
    struct Case {
        const char* what;
        std::vector<dg::VxlArchObject> objects;
        int64_t count;
        std::string raw;
    } cases[] = {
        {"a negative object count", {}, -3, ""},
        {"an object count the file cannot hold", {}, 100000000, ""},
        {"a negative mesh count", {withCount(crateObject(), "nummeshes: -1", false)}, -1, ""},
        {"a negative vertex count", {withCount(crateObject(), "numvertices: -2", true)}, -1, ""},
        {"more vertices than lines", {withCount(crateObject(), "numvertices: 30", true)}, -1, ""},
        {"another first line", {}, -1, "section: archlighting\nnum objects 1\n"},
    };
    for (const Case& c : cases) {
        dg::VxlFile f = level(c.objects);
        f.archLightCount = c.count;
        f.extra = c.raw;
        EXPECT_EQ(load(f), nullptr) << c.what;
        EXPECT_EQ(veskWorld_pCurWorld->archLights, nullptr) << c.what;
        EXPECT_EQ(veskWorld_pCurWorld->numArchLights, 0u) << c.what;
    }
    // No objects at all is a section.
    dg::VxlFile none = level({});
    none.archLightCount = 0;
    tWorld* w = load(none);
    ASSERT_NE(w, nullptr) << testSinks().error;
    EXPECT_EQ(w->archLights, nullptr);
}

// Under the address checker: an object of another shape than the model is
// never lent, so neither side's arrays are read or written past their ends.
TEST_F(veskArchLightingTest, OnlyAMatchingShapeIsLent) {
    dg::VxlArchObject fewer;
    fewer.meshes = {archMesh(3)};
    dg::VxlArchObject more = crateObject();
    more.meshes.push_back(archMesh(24));
    dg::VxlArchObject empty;
    empty.countLine = "skipped";
    tWorld* w = load(level({crateObject(), fewer, more, empty}));
    ASSERT_NE(w, nullptr) << testSinks().error;
    tModel* m = crate();
    ASSERT_NE(m, nullptr);
    tModelMesh& mesh = m->geosets[0].meshes[0];
    float* own[4] = {mesh.vertexIntensities, mesh.redLight, mesh.greenLight, mesh.blueLight};

    for (int32_t index : {1, 2, 3}) {
        tArchLighting* o = veskArchLighting_Get(w, index);
        for (int device : {0, 1}) {
            EXPECT_EQ(veskArchLighting_Lend(o, m, device), 0) << index;
            EXPECT_EQ(mesh.vertexIntensities, own[0]) << index;
            EXPECT_EQ(mesh.redLight, own[1]) << index;
        }
        veskArchLighting_Return(o, m); // nothing was lent: nothing changes
        EXPECT_EQ(mesh.vertexIntensities, own[0]);
    }

    // The matching one stands in for the draw and gives the arrays back.
    tArchLighting* baked = veskArchLighting_Get(w, 0);
    ASSERT_EQ(veskArchLighting_Lend(baked, m, 0), 1);
    EXPECT_EQ(mesh.vertexIntensities, baked->meshes[0].light);
    EXPECT_EQ(mesh.redLight, own[1]);
    EXPECT_EQ(veskArchLighting_Lend(baked, m, 0), 0); // lent already
    veskArchLighting_Return(baked, m);
    EXPECT_EQ(mesh.vertexIntensities, own[0]);
    ASSERT_EQ(veskArchLighting_Lend(baked, m, 1), 1);
    EXPECT_EQ(mesh.vertexIntensities, own[0]);
    EXPECT_EQ(mesh.redLight, baked->meshes[0].red);
    EXPECT_EQ(mesh.greenLight, baked->meshes[0].green);
    EXPECT_EQ(mesh.blueLight, baked->meshes[0].blue);
    veskArchLighting_Return(baked, m);
    const float* back[4] = {mesh.vertexIntensities, mesh.redLight, mesh.greenLight, mesh.blueLight};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], own[i]) << i;

    // An object made for the model takes the baked values it has alike.
    tArchLighting made{};
    ASSERT_EQ(veskArchLighting_NewMeshes(&made, m), 1);
    ASSERT_EQ(made.numMeshes, 1u);
    EXPECT_EQ(made.meshes[0].light[5], 0.0f);
    veskArchLighting_Copy(&made, baked);
    veskArchLighting_Copy(&made, veskArchLighting_Get(w, 1)); // another shape: left alone
    EXPECT_FLOAT_EQ(made.meshes[0].light[5], 0.05f);
    EXPECT_EQ(veskArchLighting_Lend(&made, m, 0), 1);
    veskArchLighting_Return(&made, m);
    veskArchLighting_Free(&made);
    EXPECT_EQ(made.meshes, nullptr);
}

} // namespace
