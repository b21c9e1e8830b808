#include "Engine/veskMaterial.h"

#include <string>
#include <vector>

#include "WorldFixture.h"

namespace {

using veskMaterialTest = fake::WorldTest;

TEST_F(veskMaterialTest, SectionLoadsEveryLineWhateverItsCount) {
    dg::VxlFile f = fake::twoRooms();
    // Claims 5, lists 20: all 20 load, the surfaces may name any of them.
    f.materialCount = 5;
    std::vector<dg::VxlMaterial> twenty;
    for (int i = 0; i < 4; ++i) twenty.insert(twenty.end(), f.materials.begin(), f.materials.end());
    f.materials = twenty;
    f.materials[19].xScale = 2.5f;
    f.surfaces[0].material = 19; // dflt.mat
    tWorld* w = load(f);
    ASSERT_NE(w, nullptr) << testSinks().error;
    EXPECT_STREQ(w->surfaces[0].face.material->name, "dflt.mat");
    EXPECT_EQ(w->sizeMaterials, 5u + VESKMATERIAL_SPARE);
    EXPECT_EQ(w->numMaterials, 3u); // the same names load once; two are the static world's
    EXPECT_EQ(w->materialScales[19].x, 2.5f);
    EXPECT_EQ(w->materialScales[19].y, 1.0f);
    // The order table served the surfaces and is gone.
    EXPECT_EQ(veskMaterial_GetOrderCount(), 0);
}

TEST_F(veskMaterialTest, CountZeroReportsHalfWay) {
    static std::vector<float> seen;
    seen.clear();
    dg::VxlFile f = fake::twoRooms();
    f.materialCount = 0;
    veskWorld_SetProgressCallback([](float p) { seen.push_back(p); });
    tWorld* w = load(f);
    veskWorld_SetProgressCallback(nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(seen, (std::vector<float>{5, 50, 50, 50, 50, 50, 50, 50, 100}));
}

TEST_F(veskMaterialTest, FindOrLoad) {
    tWorld* w = load(fake::twoRooms());
    ASSERT_NE(w, nullptr);
    veskWorld_pLoadWorld = w;
    tMaterial* bricks = veskMaterial_Load("bricks.mat", 0, 0);
    ASSERT_NE(bricks, nullptr);
    EXPECT_EQ(veskMaterial_Load("bricks.mat", 0, 0), bricks);
    EXPECT_EQ(bricks->index & VESK_STATIC_INDEX, 0);
    EXPECT_EQ(veskMaterial_GetByIndex(bricks->index), bricks);
    // A missing material is the static world's default; its name is not
    // remembered, so the file is looked for again next time.
    tMaterial* dflt = veskMaterial_Load("missing.mat", 0, 0);
    ASSERT_NE(dflt, nullptr);
    EXPECT_EQ(dflt, &veskWorld_pStaticWorld->materials[0]);
    EXPECT_EQ(dflt->index, VESK_STATIC_INDEX);
    // Found in the second folder of the list.
    ASSERT_EQ(dg::writeFile(tempPath("3do/mat/other.mat"), sampleLevelFiles()[0].bytes), 1);
    tMaterial* other = veskMaterial_Load("other.mat", 0, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(other->name, "other.mat");
    EXPECT_EQ(other->index, (int32_t)w->numMaterials - 1);
    // A name with folders is never a path.
    EXPECT_EQ(veskMaterial_Load("..\\mat\\grate.mat", 0, 0), dflt);

    // A full list gives nothing, not even the default.
    uint32_t size = w->sizeMaterials;
    w->sizeMaterials = w->numMaterials;
    EXPECT_EQ(veskMaterial_Load("nothere.mat", 0, 0), nullptr);
    EXPECT_EQ(veskMaterial_Load("grate.mat", 0, 0), &w->materials[2]); // still found
    w->sizeMaterials = size;
}

TEST_F(veskMaterialTest, OrderTableLivesForItsFileOnly) {
    // A file without a materials section names position 0: the static
    // world's table is gone, so the surface is refused.
    dg::VxlFile without = fake::twoRooms();
    without.withMaterials = false;
    EXPECT_EQ(load(without), nullptr);
    EXPECT_NE(testSinks().error.find("Parse problem"), std::string::npos);
    // Nor does a failed load's table reach the next file: there it would
    // point at freed materials.
    dg::VxlFile failed = fake::twoRooms();
    failed.withGeometry = false;
    EXPECT_EQ(load(failed), nullptr);
    EXPECT_EQ(load(without), nullptr);
    for (dg::VxlSurface& s : without.surfaces) s.material = -1;
    EXPECT_NE(load(without), nullptr) << testSinks().error;
}

TEST_F(veskMaterialTest, FreedMaterialsLeaveTheHash) {
    tWorld* w = load(fake::twoRooms());
    ASSERT_NE(w, nullptr);
    tMaterial* grate = veskMaterial_GetOrdered(0);
    EXPECT_EQ(grate, nullptr);
    veskWorld_Free(w);
    EXPECT_EQ(w->numMaterials, 0u);
    // Loading again makes new records; nothing points at the freed ones.
    tWorld* again = load(fake::twoRooms());
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(again->materials[0].name, "bricks.mat");
    EXPECT_GT(veskMaterial_GetMemSize(&again->materials[0]), 180u + 64u * 64u);
}

TEST_F(veskMaterialTest, AListMadeInCodeTakesLoads) {
    tWorld* w = veskWorld_New();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(veskMaterial_NewArray(w, 2), 1);
    EXPECT_EQ(w->sizeMaterials, 2u);
    EXPECT_EQ(w->numMaterials, 0u);
    EXPECT_NE(w->materialScales, nullptr);
    // A world that has a list keeps it.
    EXPECT_EQ(veskMaterial_NewArray(w, 5), 0);
    EXPECT_EQ(w->sizeMaterials, 2u);
    // Loads go into it while it is the world being loaded.
    tWorld* loading = veskWorld_pLoadWorld;
    veskWorld_pLoadWorld = w;
    tMaterial* m = veskMaterial_Load("noise.mat", 0, 0);
    veskWorld_pLoadWorld = loading;
    EXPECT_EQ(m, &w->materials[0]);
    EXPECT_EQ(w->numMaterials, 1u);
    veskWorld_Release(w);
}

} // namespace
