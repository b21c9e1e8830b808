// The level's scripts and cogs: the sections, binding, links, level open and
// close, and the resource pops, on the sample level with a static world that
// has a cog of its own.
#include <cstring>

#include "CogLevel.h"
#include "Engine/veskMaterial.h"
#include "Engine/veskModel.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskSound.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "Render/gfxKeyframe.h"
#include "Render/gfxMaterial.h"
#include "Render/gfxModel.h"

namespace {

enum { kLoading = 16, kShutdown = 22 };

// Every kind of reference and variable, "loading" and "shutdown" recorded.
dg::CogFile bindScript() {
    dg::CogFile f;
    f.symbols = {
        {"thing", "t1", std::nullopt, {}},
        {"thing", "t2", std::nullopt, {"nolink"}},
        {"thing", "t3", std::string("5"), {"local"}},
        {"thing", "tout", std::nullopt, {}},
        {"thing", "tlate", std::string("6"), {"linkid=3", "mask=0x404"}},
        {"sector", "sec", std::nullopt, {"linkid=2"}},
        {"surface", "surf", std::nullopt, {}},
        {"template", "tpl", std::nullopt, {}},
        {"template", "stpl", std::nullopt, {}},
        {"keyframe", "key", std::nullopt, {}},
        {"sound", "snd", std::nullopt, {}},
        {"material", "mat", std::nullopt, {}},
        {"material", "smat", std::nullopt, {}},
        {"material", "pathmat", std::string("..\\bricks.mat"), {}},
        {"model", "mdl", std::nullopt, {}},
        {"model", "nomdl", std::string("nothere.3do"), {}},
        {"ai", "aic", std::nullopt, {}},
        {"vector", "vec", std::nullopt, {}},
        {"vector", "badvec", std::nullopt, {}},
        {"flex", "fl", std::nullopt, {}},
        {"int", "in", std::nullopt, {}},
        {"cog", "c", std::nullopt, {}},
        {"message", "loading", std::nullopt, {}},
        {"message", "shutdown", std::nullopt, {}},
    };
    f.code = "loading: record(in); return;\nshutdown: record(in); return;\n";
    return f;
}

dg::CogFile sharedScript() {
    dg::CogFile f;
    f.symbols = {{"flex", "n", std::string("1"), {}},
                 {"message", "loading", std::nullopt, {}},
                 {"message", "shutdown", std::nullopt, {}}};
    f.code = "loading: record(n); return;\nshutdown: record(n); return;\n";
    return f;
}

class veskCogLevelTest : public CogLevelTest {
protected:
    void SetUp() override {
        CogLevelTest::SetUp();
        writeScript("bind.cog", bindScript());
        writeScript("shared.cog", sharedScript());
        dg::CogFile broken;
        broken.code = "x = ;";
        writeScript("broken.cog", broken);
        // The static world compiles "shared.cog" and has a cog of it.
        dg::VxlFile st = dg::sampleStaticWorld();
        st.cogScripts = {"shared.cog"};
        st.cogs = {{"shared.cog", {}, ""}};
        writeLevel("static.vxl", st);
    }

    dg::VxlFile level() {
        dg::VxlFile f = sampleLevelWithoutClassCogs();
        f.cogScripts = {"bind.cog", "shared.cog"};
        f.cogScriptCount = 4;
        const std::vector<std::string> all = {
            "3",          "4",        "9999",           "6",          "1",
            "2",          "walker",   "crate",          "figure.key", "hum.wav",
            "bricks.mat", "dflt.mat", "..\\bricks.mat", "crate.3do",  "nothere.3do",
            "someai",     "(1/2/3)",  "(1/2)",          "2.5",        "7",
            "1"};
        f.cogs = {{"bind.cog", all, ""},
                  {"broken.cog", {}, ""},
                  {"bind.cog", {"2"}, ""},
                  {"shared.cog", {}, ""}};
        f.cogCount = 6;
        return f;
    }
};

int32_t intOf(tCog* c, const char* name) {
    const tCogValue* v = CogLevelTest::value(c, name);
    return v && v->type == COGVALUE_INT ? v->i : -12345;
}

TEST_F(veskCogLevelTest, BindsLinksAndSendsLoadingThenShutdown) {
    startScripts();
    const int64_t live = fake::g_live;
    ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
    writeLevel("cogs.vxl", level());
    ASSERT_EQ(veskMain_OpenLevel("cogs.vxl"), 1) << testSinks().error;
    tWorld* w = veskWorld_pCurWorld;

    // A cog whose script does not compile is not made: the next takes its
    // number. A script the static world compiled is the level's too.
    ASSERT_EQ(w->numCogs, 3u);
    EXPECT_EQ(w->numCogScripts, 1u);
    EXPECT_STREQ(cog(1)->name, "bind.cog");
    EXPECT_EQ(cog(2)->script, veskWorld_pStaticWorld->cogs[0].script);
    EXPECT_EQ(cog(0x8000), &veskWorld_pStaticWorld->cogs[0]);
    EXPECT_EQ(cog(0x8000)->index, 0x8000);
    EXPECT_EQ(cog(0x8001), nullptr);
    EXPECT_EQ(cog(3), nullptr);
    EXPECT_EQ(cog(-1), nullptr);

    // Binding, by type; resources of the static world carry bit 15.
    tCog* c = cog(0);
    const struct {
        const char* name;
        int32_t value;
    } ints[] = {
        {"t1", 3},
        {"t2", 4},
        {"t3", 5},
        {"tout", 9999},
        {"tlate", 6},
        {"sec", 1},
        {"surf", 2},
        {"tpl", (int32_t)veskTemplate_Find("walker")->index},
        {"stpl", (int32_t)veskTemplate_Find("crate")->index},
        {"key", veskPuppet_LoadKeyframe("figure.key")->index},
        {"snd", (int32_t)veskSound_Load("hum.wav", 0)->index},
        {"mat", veskMaterial_Load("bricks.mat", 0, 0)->index},
        {"smat", veskMaterial_Load("dflt.mat", 0, 0)->index},
        {"mdl", veskModel_Load("crate.3do", 1)->index},
        {"pathmat", -1},
        {"nomdl", -1},
        {"aic", -1},
        {"in", 7},
        {"c", 1},
    };
    for (const auto& e : ints) EXPECT_EQ(intOf(c, e.name), e.value) << e.name;
    EXPECT_EQ(intOf(c, "stpl") & 0x8000, 0x8000);
    EXPECT_EQ(intOf(c, "smat") & 0x8000, 0x8000);
    EXPECT_EQ(intOf(c, "mat") & 0x8000, 0);
    const tCogValue* vec = value(c, "vec");
    EXPECT_EQ(vec->type, COGVALUE_VECTOR);
    EXPECT_EQ(vec->v[2], 3.0f);
    const tCogValue* bad = value(c, "badvec");
    EXPECT_EQ(bad->type, COGVALUE_VECTOR);
    EXPECT_EQ(bad->v[0], 0.0f);
    EXPECT_EQ(value(c, "fl")->f, 2.5f);
    // Fewer values than records: the rest keep their defaults.
    EXPECT_EQ(intOf(cog(1), "t1"), 2);
    EXPECT_EQ(intOf(cog(1), "tlate"), 6);
    EXPECT_EQ(intOf(cog(1), "nomdl"), -1);
    EXPECT_EQ(intOf(cog(1), "pathmat"), -1); // a name with a folder is no file name
    EXPECT_EQ(intOf(cog(1), "in"), 0);

    // Links: nolink and local references make none, nor an index out of
    // range; an unset thing reference is thing 0.
    const tCogLinks& l = veskCog_links;
    ASSERT_EQ(l.numThings, 5);
    const struct {
        int cog;
        uint32_t thing;
        int32_t linkId;
        uint32_t mask;
    } things[] = {
        {0, 3, 0, 0x401}, {0, 6, 3, 0x404}, {1, 2, 0, 0x401}, {1, 0, 0, 0x401}, {1, 6, 3, 0x404}};
    for (int i = 0; i < 5; ++i) {
        const tCogThingLink& k = l.things[i];
        EXPECT_EQ(k.cog, cog(things[i].cog)) << i;
        EXPECT_EQ(k.thing->index, things[i].thing) << i;
        EXPECT_EQ(k.signature, k.thing->signature) << i;
        EXPECT_EQ(k.linkId, things[i].linkId) << i;
        EXPECT_EQ(k.mask, things[i].mask) << i;
        EXPECT_TRUE(k.thing->flags & THINGF_CLASS_COG) << i;
    }
    EXPECT_FALSE(w->things[4].flags & THINGF_CLASS_COG);
    EXPECT_EQ(veskCog_IsThingLinked(&w->things[3]), 1);
    EXPECT_EQ(veskCog_IsThingLinked(&w->things[4]), 0);
    ASSERT_EQ(l.numSectors, 2);
    EXPECT_EQ(l.sectors[0].sector, &w->sectors[1]);
    EXPECT_EQ(l.sectors[0].linkId, 2);
    EXPECT_TRUE(w->sectors[1].flags & SECTOR_SCRIPT_LINKS);
    ASSERT_EQ(l.numSurfaces, 2);
    EXPECT_EQ(l.surfaces[0].surface, &w->surfaces[2]);
    EXPECT_TRUE(w->surfaces[2].flags & SURFACE_SCRIPT_LINKS);

    // "loading" reached every cog, the static world's first, the one with
    // a reference out of range too.
    std::vector<std::string> order;
    for (const CogRecord& r : recordsOf(kLoading)) order.push_back(r.cog);
    EXPECT_EQ(order,
              (std::vector<std::string>{"shared.cog", "bind.cog", "bind.cog", "shared.cog"}));
    EXPECT_EQ(veskCog_opened, 1);
    EXPECT_EQ(veskCog_OpenLevel(), 0);
    EXPECT_EQ(recordsOf(kLoading).size(), 4u);

    // Run-time links stop at 512, and refuse what is not a live thing.
    EXPECT_EQ(veskCog_LinkThing(c, &w->things[w->sizeThings - 1], 0, 1), 0);
    EXPECT_EQ(veskCog_LinkThing(c, &w->things[1], -1, 1), 1);
    EXPECT_EQ(l.numThings, 5);
    for (int i = 0; i < 600; ++i) veskCog_LinkThing(c, &w->things[1], i, 1);
    EXPECT_EQ(l.numThings, COG_MAX_LINKS);
    EXPECT_EQ(l.things[COG_MAX_LINKS - 1].linkId, COG_MAX_LINKS - 6);
    EXPECT_EQ(veskCog_LinkSector(c, nullptr, 0, 1), 0);
    EXPECT_EQ(veskCog_LinkSurface(c, &w->surfaces[0], 9, 1), 1);
    EXPECT_EQ(l.numSurfaces, 3);

    // Close: "shutdown" to the static world's cog first; links, the master
    // and the player-action cogs go.
    veskCog_pMasterCog = c;
    veskCog_pActionCog = c;
    veskCog_actionMask = 4;
    g_records.clear();
    veskMain_CloseLevel();
    order.clear();
    for (const CogRecord& r : recordsOf(kShutdown)) order.push_back(r.cog);
    EXPECT_EQ(order,
              (std::vector<std::string>{"shared.cog", "bind.cog", "bind.cog", "shared.cog"}));
    EXPECT_EQ(l.numThings + l.numSectors + l.numSurfaces, 0);
    EXPECT_EQ(veskCog_pMasterCog, nullptr);
    EXPECT_EQ(veskCog_pActionCog, nullptr);
    EXPECT_EQ(veskCog_actionMask, 0xFFFFFFFFu);
    EXPECT_EQ(veskCog_opened, 0);
    // Nothing of either world's scripts stays allocated, nor in the name
    // index.
    veskMain_FreeStatic();
    EXPECT_EQ(fake::g_live, live);
    EXPECT_EQ(veskCog_LoadScript("shared.cog", 0), nullptr);
}

// The resource pops: bit 15 names the static world's
// cogs, templates and materials, never its sectors; free things and
// template 0 are none.
TEST_F(veskCogLevelTest, ResourcePops) {
    startScripts();
    ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
    writeLevel("cogs.vxl", level());
    ASSERT_EQ(veskMain_OpenLevel("cogs.vxl"), 1) << testSinks().error;
    tWorld* w = veskWorld_pCurWorld;
    tCog* c = cog(0);
    auto push = [&](int32_t i) { veskCogVM_PushInt(c, i); };
    push(0x8000);
    EXPECT_EQ(veskCogVM_PopCog(c), &veskWorld_pStaticWorld->cogs[0]);
    push(1);
    EXPECT_EQ(veskCogVM_PopSector(c), &w->sectors[1]);
    push(0x8001);
    EXPECT_EQ(veskCogVM_PopSector(c), nullptr);
    push(0);
    EXPECT_EQ(veskCogVM_PopTemplate(c), nullptr);
    push((int32_t)veskTemplate_Find("crate")->index);
    EXPECT_EQ(veskCogVM_PopTemplate(c), veskTemplate_Find("crate"));
    veskCogVM_PushFlex(c, 3.7f); // a flex index rounds down
    EXPECT_EQ(veskCogVM_PopThing(c), &w->things[3]);
    push(w->lastThing + 1);
    EXPECT_EQ(veskCogVM_PopThing(c), nullptr);
    push(-1);
    EXPECT_EQ(veskCogVM_PopSurface(c), nullptr);
    push((int32_t)w->numSurfaces - 1);
    EXPECT_EQ(veskCogVM_PopSurface(c), &w->surfaces[w->numSurfaces - 1]);
    push(veskMaterial_Load("dflt.mat", 0, 0)->index);
    EXPECT_EQ(veskCogVM_PopMaterial(c), veskMaterial_Load("dflt.mat", 0, 0));
    push(veskModel_Load("crate.3do", 1)->index);
    EXPECT_EQ(veskCogVM_PopModel(c), veskModel_Load("crate.3do", 1));
    push(veskPuppet_LoadKeyframe("figure.key")->index);
    EXPECT_EQ(veskCogVM_PopKeyframe(c), veskPuppet_LoadKeyframe("figure.key"));
    push((int32_t)veskSound_Load("hum.wav", 0)->index);
    EXPECT_EQ(veskCogVM_PopSound(c), veskSound_Load("hum.wav", 0));
    push(0);
    EXPECT_EQ(veskCogVM_PopAIClass(c), nullptr); // the level has no AI classes
    EXPECT_EQ(veskCogVM_PopCog(c), nullptr);     // an empty stack is -1
}

// A section that cannot be read fails the level, and the world it filled
// is freed with every script and cog.
TEST_F(veskCogLevelTest, BrokenSectionsFailTheLevel) {
    startScripts();
    const struct {
        const char* name;
        const char* text;
        int opens;
    } cases[] = {
        {"scripts count negative", "section: cogscripts\nworld scripts -1\nend\n", 0},
        {"scripts count beyond 32 bits", "section: cogscripts\nworld scripts 4294967297\nend\n", 0},
        {"cogs count beyond the cog numbers", "section: cogs\nworld cogs 32768\nend\n", 0},
        {"cogs count not a number", "section: cogs\nworld cogs many\nend\n", 0},
        {"header of other words", "section: cogs\nworld things 2\nend\n", 0},
        {"cogs line of one word", "section: cogs\nworld cogs 2\n0:\nend\n", 0},
        {"scripts line of one word", "section: cogscripts\nworld scripts 2\nx\nend\n", 0},
        {"scripts met twice", "section: cogscripts\nworld scripts 1\nend\n", 0},
        {"cogs met twice", "section: cogs\nworld cogs 1\nend\n", 0},
        {"a name with a folder", "section: cogs\nworld cogs 1\n0: ..\\door.cog\nend\n", 1},
        {"no cogs", "section: cogs\nworld cogs 0\nend\n", 1},
    };
    for (const auto& t : cases) {
        dg::VxlFile f = dg::sampleLevel1();
        const bool twice = strstr(t.name, "twice") != nullptr;
        if (!twice) f.cogScripts.clear(), f.cogs.clear(), f.cogScriptCount = f.cogCount = -1;
        f.extra = t.text;
        writeLevel("bad.vxl", f);
        const int64_t live = fake::g_live;
        testSinks().clear();
        EXPECT_EQ(veskMain_OpenLevel("bad.vxl"), t.opens) << t.name;
        if (t.opens) {
            EXPECT_EQ(veskWorld_pCurWorld->numCogs, 0u) << t.name;
            veskMain_CloseLevel();
        } else {
            EXPECT_NE(testSinks().error.find("Parse problem"), std::string::npos) << t.name;
            veskWorld_Release(veskWorld_pCurWorld); // the record a failed load keeps
        }
        EXPECT_EQ(fake::g_live, live) << t.name;
    }
}

// Things that name a class cog get theirs in the level's free records;
// without a record left they get none.
TEST_F(veskCogLevelTest, ClassCogsOfThings) {
    startScripts();
    ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
    dg::VxlFile f = level();
    f.cogs.pop_back();
    f.cogCount = 4;
    f.things[4].params = "cog=shared.cog";
    f.things[5].params = "cog=bind.cog";
    f.things[6].params = "cog=bind.cog";
    writeLevel("cogs.vxl", f);
    ASSERT_EQ(veskMain_OpenLevel("cogs.vxl"), 1) << testSinks().error;
    tWorld* w = veskWorld_pCurWorld;
    ASSERT_EQ(w->numCogs, 4u);
    EXPECT_EQ(w->things[4].classCog, cog(2));
    EXPECT_EQ(cog(2)->flags & 0x60u, 0x60u); // a class cog runs on every machine
    EXPECT_EQ(w->things[5].classCog, cog(3));
    EXPECT_EQ(w->things[6].classCog, nullptr);
}

} // namespace
