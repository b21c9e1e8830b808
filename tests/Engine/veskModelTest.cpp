/*
 * Checks how models are found, loaded, counted and freed, and how a template's model reaches the
 * things made from it. A world is built from a generated level, then models are asked for by name
 * and compared by address with the records in the level's list or the static world's. Failures are
 * part of the contract: a bad model file gives the default model, while a bad models section
 * refuses the whole level. Reloading after a free and comparing the allocation count show that
 * nothing stale or leaked stays behind.
 */
#include "Engine/veskModel.h"

#include <string>
#include <vector>

#include "Engine/veskThing.h"
#include "ThingFixture.h"
#include "WorldFixture.h"
#include "dgSample.h"

namespace {

using veskModelTest = fake::ResourceTest;

// The second argument decides what a missing file gives: 0 gives the default model, 1 gives null.
// For a file that exists it makes no difference to the record returned.
TEST_F(veskModelTest, FindOrLoadKeepsOneRecordPerName) {
    tWorld* w = load(fake::resourceRooms());
    ASSERT_NE(w, nullptr) << testSinks().error;
    tWorld* st = veskWorld_pStaticWorld;
    ASSERT_EQ(st->numModels, 1u);
    EXPECT_EQ(st->sizeModels, 1u + VESKMODEL_SPARE);
    ASSERT_EQ(w->numModels, 1u);

    // A name the static world holds is its record, found by its index with
    // bit 15.
    tModel* crate = veskModel_Load("crate.3do", 0);
    EXPECT_EQ(crate, &st->models[0]);
    EXPECT_EQ(crate->index, VESK_STATIC_INDEX);
    EXPECT_EQ(veskModel_GetByIndex(VESK_STATIC_INDEX), crate);
    tModel* door = veskModel_Load("door.3do", 0);
    EXPECT_EQ(door, &w->models[0]);
    EXPECT_EQ(door->index, 0);
    tModel* figure = veskModel_Load("figure.3do", 1);
    ASSERT_EQ(figure, &w->models[1]);
    EXPECT_EQ(veskModel_Load("figure.3do", 0), figure);
    EXPECT_EQ(veskModel_GetByIndex(1), figure);
    // With two models loaded, 2 is one past the end. The last index is one past the end of the
    // static world's single model.
    for (int32_t index : {2, -1, VESK_STATIC_INDEX | 1})
        EXPECT_EQ(veskModel_GetByIndex(index), nullptr);

    // A missing model is the default, and its name is not remembered: once
    // the file is there it loads.
    tModel* dflt = veskModel_Load("missing.3do", 0);
    // The default is loaded on first need and takes a slot of its own in the level's list. Later
    // misses return that same record, so the count stays at 3.
    ASSERT_EQ(dflt, &w->models[2]);
    EXPECT_STREQ(dflt->name, "dflt.3do");
    EXPECT_EQ(veskModel_Load("missing.3do", 0), dflt);
    EXPECT_EQ(veskModel_Load("missing.3do", 1), nullptr);
    EXPECT_EQ(veskModel_Load("..\\3do\\door.3do", 0), dflt); // a name with folders is no path
    EXPECT_EQ(w->numModels, 3u);
    ASSERT_EQ(dg::writeFile(tempPath("3do/missing.3do"), dg::threeDoText(dg::sampleCrate())), 1);
    tModel* found = veskModel_Load("missing.3do", 0);
    ASSERT_EQ(found, &w->models[3]);
    EXPECT_STREQ(found->name, "missing.3do");

    // A full list gives nothing, not even the default, but known names are
    // still found.
    const uint32_t size = w->sizeModels;
    // Lowering the size to the count makes the list full without loading more files. The default
    // is refused even though it already sits at index 2.
    w->sizeModels = w->numModels;
    EXPECT_EQ(veskModel_Load("nothere.3do", 0), nullptr);
    EXPECT_EQ(veskModel_Load("figure.3do", 0), figure);
    w->sizeModels = size;
}

// Each broken form is written over the same name. That works because a failed name is not
// remembered, so every load reads the new text. The allocation count is taken before the level is
// loaded and must be met again after closing, which also covers whatever a half-read model had
// allocated.
TEST_F(veskModelTest, BrokenModelFilesGiveTheDefaultAndLeaveNothing) {
    const int64_t before = fake::g_live;
    tWorld* w = load(fake::resourceRooms());
    ASSERT_NE(w, nullptr);
    std::vector<dg::ThreeDoBroken> broken = dg::threeDoBrokenForms(dg::sampleDoor());
    ASSERT_GT(broken.size(), 20u);
    const uint32_t loaded = w->numModels;
    for (const dg::ThreeDoBroken& b : broken) {
        ASSERT_EQ(dg::writeFile(tempPath("3do/broken.3do"), b.text), 1);
        tModel* m = veskModel_Load("broken.3do", 0);
        ASSERT_NE(m, nullptr) << b.what;
        EXPECT_STREQ(m->name, "dflt.3do") << b.what;
    }
    EXPECT_EQ(w->numModels, loaded + 1); // the default, once
    veskWorld_Close();
    EXPECT_EQ(fake::g_live, before);
}

// The world record itself can still be read after veskWorld_Free; its list pointer and counts are
// cleared. If the name had stayed in the hash, the last lookup would return a freed record instead
// of the new level's first model.
TEST_F(veskModelTest, FreedModelsLeaveTheHash) {
    tWorld* w = load(fake::resourceRooms());
    ASSERT_NE(w, nullptr);
    ASSERT_STREQ(w->models[0].name, "door.3do");
    veskWorld_Free(w);
    EXPECT_EQ(w->models, nullptr);
    EXPECT_EQ(w->numModels + w->sizeModels, 0u);
    tWorld* again = load(fake::resourceRooms());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(veskModel_Load("door.3do", 0), &again->models[0]);
}

// A count of 0 still makes a list with the spare slots, so models can be loaded later.
TEST_F(veskModelTest, SectionSizesTheListAndNeverFailsOnAModel) {
    dg::VxlFile f = fake::twoRooms();
    f.modelCount = 0;
    tWorld* w = load(f);
    ASSERT_NE(w, nullptr) << testSinks().error;
    EXPECT_EQ(w->sizeModels, (uint32_t)VESKMODEL_SPARE);
    EXPECT_EQ(w->numModels, 0u);

    // With -1 the count written is the number of names listed, here 3. The missing file takes slot
    // 0 as the default and the figure slot 1, while the crate adds nothing, so three lines give
    // two records.
    f.modelCount = -1;
    f.models = {"missing.3do", "figure.3do", "crate.3do"};
    w = load(f);
    ASSERT_NE(w, nullptr) << testSinks().error;
    EXPECT_EQ(w->sizeModels, 3u + VESKMODEL_SPARE);
    ASSERT_EQ(w->numModels, 2u); // the crate is the static world's
    EXPECT_STREQ(w->models[0].name, "dflt.3do");
    EXPECT_STREQ(w->models[1].name, "figure.3do");

    uint32_t bytes[VESKWORLD_STAT_SLOTS], counts[VESKWORLD_STAT_SLOTS];
    veskWorld_GetMemoryStats(veskWorld_pStaticWorld, bytes, counts);
    EXPECT_EQ(counts[10], 1u);
    // The crate: 132, a material, a node and a geoset; its mesh of 24
    // vertices and texture vertices and 6 faces of 4.
    EXPECT_EQ(bytes[10], 132u + 4 + 120 + 8 + (100 + 32 * 24 + 8 * 24 + 64 * 6 + 8 * 24));
}

// The first two cases keep the model list and falsify its count. The others empty the list and
// supply the section as raw text, so that the text is the only models section read.
TEST_F(veskModelTest, BrokenSectionsAreRefused) {
    struct Case {
        const char* what;
        int64_t count;
        std::string raw; // the section as text, in place of the list
    } cases[] = {
        {"a negative count", -2, ""},
        {"a count the file cannot hold", 1000000000, ""},
        {"another first line", -1, "section: models\nworld sprites 1\n0: door.3do\nend\n"},
        {"a count that is no number", -1, "section: models\nworld models many\nend\n"},
        {"a cut first line", -1, "section: models\nworld models\n"},
    };
    for (const Case& c : cases) {
        dg::VxlFile f = fake::twoRooms();
        f.models = {"door.3do"};
        f.modelCount = c.count;
        if (!c.raw.empty()) {
            f.models.clear();
            f.extra = c.raw;
        }
        // Messages of the case before are dropped, or an old parse error would satisfy the check
        // below.
        testSinks().clear();
        EXPECT_EQ(load(f), nullptr) << c.what;
        EXPECT_NE(testSinks().error.find("Parse problem"), std::string::npos) << c.what;
        // The current world stays reachable after a refused load, and it must not be left with a
        // models list.
        EXPECT_EQ(veskWorld_pCurWorld->models, nullptr) << c.what;
    }
}

using veskModelThingTest = fake::ThingTest;

// The second template is based on the first and gives its size before its model, so the order of
// words is tested too: a model fills in the size only where none was given.
TEST_F(veskModelThingTest, Model3dGivesTheThingItsOwnNodesAndSize) {
    dg::VxlFile f = rooms({fake::templ("box", "none", "type=cog model3d=door.3do"),
                           fake::templ("sized", "box", "size=0.3 model3d=figure.3do")},
                          {fake::thingLine(0, "box", 0), fake::thingLine(1, "sized", 0)});
    // A count of 0 gives an empty list with spare slots, which is where the templates' models go.
    f.modelCount = 0;
    tWorld* w = load(f);
    ASSERT_NE(w, nullptr) << testSinks().error;
    const tTemplate* box = veskTemplate_Find("box");
    ASSERT_EQ(box->render.type, (uint32_t)RENDERTHING_MODEL);
    tModel* door = box->render.shown.model;
    EXPECT_EQ(door, &w->models[0]);
    EXPECT_EQ(box->size, door->radius);
    EXPECT_EQ(box->moveSize, door->radius);
    const tThing& t = w->things[0];
    EXPECT_EQ(t.render.shown.model, door);
    ASSERT_NE(t.render.nodeMatrices, nullptr);
    // Template and thing share the model but not the node matrices, so a change to one thing's
    // nodes can't reach the template or other things made from it.
    EXPECT_NE(t.render.nodeMatrices, box->render.nodeMatrices);
    // A size already given stays; the base's model gives way to the new one.
    const tThing& sized = w->things[1];
    EXPECT_STREQ(sized.render.shown.model->name, "figure.3do");
    EXPECT_EQ(sized.size, 0.3f);
    EXPECT_EQ(sized.moveSize, 0.3f);

    // Without a list for it, a model cannot be had.
    dg::VxlFile without = rooms({fake::templ("box", "none", "type=cog model3d=door.3do")});
    testSinks().clear();
    w = load(without);
    // The level loads all the same: a model that can't be had is reported as an error message and
    // does not refuse the world.
    ASSERT_NE(w, nullptr);
    EXPECT_NE(testSinks().error.find("Could not load model 'door.3do' specified on line"),
              std::string::npos);
}

} // namespace
