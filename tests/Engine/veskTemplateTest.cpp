/*
 * Loads levels whose templates are written as words, and checks how a template takes over its
 * base, how it is found by index and name, what each word does to a thing, what enters the world's
 * checksum and which broken sections stop a load. A static world that holds a crate template
 * stands beside the level throughout, and lookups by name reach both. Words are parsed through one
 * global line, which the level loader and the direct calls here share.
 */
#include "Engine/veskTemplate.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ThingFixture.h"

namespace {

using fake::templ;
using veskTemplateTest = fake::ThingTest;

TEST_F(veskTemplateTest, IndexBasesAndFirstDefinitions) {
    tWorld* w = load(rooms({
        templ("shard", "none", "type=debris timer=1.5"), templ("ember", "shard", "light=0.5"),
        templ("early", "late", "type=item"), // its base comes later
        templ("late", "none", "type=cog collide=2"),
        templ("shapeless", "none", "collide=1"), // no type: no template
        templ("shard", "none", "type=item"),     // the first stays
        templ("crate", "none", "type=debris"),   // the static world's stays
    }));
    ASSERT_NE(w, nullptr) << testSinks().error;
    // Seven lines size the array but four fill it: shard, ember, early and late. The line without
    // a type, the second shard and the crate leave no entry and use up no index.
    EXPECT_EQ(w->numTemplates, 4u);
    EXPECT_EQ(w->sizeTemplates, 7u);

    // The first template taken, shard, sits at 0, but 0 as an index means no template. The lookup
    // therefore answers null, and ember at 1 is the lowest that can be reached this way.
    EXPECT_EQ(veskTemplate_GetByIndex(0), nullptr);
    tTemplate* ember = veskTemplate_GetByIndex(1);
    ASSERT_NE(ember, nullptr);
    EXPECT_STREQ(ember->name, "ember");
    EXPECT_EQ(ember->index, 1u);
    // The type and the timer come from shard, since ember's own line gives just a light. The timer
    // is written in seconds and kept in milliseconds, 1.5 * 1000 = 1500.
    EXPECT_EQ(ember->type, THING_DEBRIS);
    EXPECT_EQ(ember->lifetime, 1500u);
    EXPECT_EQ(ember->flags, (uint32_t)THINGF_LIGHT);
    EXPECT_EQ(ember->light, 0.5f);
    EXPECT_EQ(ember->templ, veskTemplate_Find("shard"));
    EXPECT_EQ(veskTemplate_GetByIndex(4), nullptr);
    EXPECT_EQ(veskTemplate_GetByIndex(-1), nullptr);

    tTemplate* shard = veskTemplate_Find("shard");
    ASSERT_NE(shard, nullptr);
    EXPECT_EQ(shard->type, THING_DEBRIS);
    EXPECT_EQ(shard->templ, nullptr);
    tTemplate* early = veskTemplate_Find("early");
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->type, THING_ITEM);
    // A base must stand before the line that names it. When early is read, late is unknown, so
    // early is made from its own words alone and does not get late's collide=2.
    EXPECT_EQ(early->collideType, 0);
    EXPECT_EQ(early->templ, nullptr);
    EXPECT_EQ(veskTemplate_Find("shapeless"), nullptr);
    EXPECT_EQ(veskTemplate_Find("none"), nullptr);
    EXPECT_EQ(veskTemplate_Find("nothing"), nullptr);

    // The static world's names come first, with bit 15 in their index.
    tTemplate* crate = veskTemplate_Find("crate");
    ASSERT_NE(crate, nullptr);
    // The level's own crate line said debris; the cog here shows that the static world's crate was
    // found and the level's was not taken.
    EXPECT_EQ(crate->type, THING_COG);
    EXPECT_EQ(crate->index, 0x8000u | 3u);
    EXPECT_EQ(veskTemplate_GetByIndex(0x8000 | 3), crate);
    // Slot 0 means no template in the static world as well, so bit 15 alone finds nothing.
    EXPECT_EQ(veskTemplate_GetByIndex(0x8000), nullptr);

    // The level's names go with it; the static world's stay.
    veskWorld_Close();
    EXPECT_EQ(veskTemplate_Find("shard"), nullptr);
    EXPECT_EQ(veskTemplate_Find("crate"), crate);
}

TEST_F(veskTemplateTest, Words) {
    // Without a crate the creatething case would compare null with null and pass for nothing.
    tTemplate* base = veskTemplate_Find("crate");
    ASSERT_NE(base, nullptr);
    struct Case {
        const char* words;
        int taken;
        std::function<bool(const tThing&)> check;
    } cases[] = {
        {"type=actor", 1,
         [](const tThing& t) { return t.type == THING_ACTOR && t.controller == CONTROL_AI; }},
        {"type=explosion", 1, [](const tThing& t) { return t.controller == CONTROL_EXPLOSION; }},
        {"type=particle", 1, [](const tThing& t) { return t.controller == CONTROL_PARTICLE; }},
        {"type=lamp", 1, [](const tThing& t) { return t.type == THING_FREE; }},
        {"collide=3", 1, [](const tThing& t) { return t.collideType == 3; }},
        {"collide=4", 0, [](const tThing& t) { return t.collideType == 0; }},
        {"collide=-1", 0, [](const tThing& t) { return t.collideType == 0; }},
        {"move=path", 1, [](const tThing& t) { return t.moveType == MOVE_PATH; }},
        {"move=fly", 0, [](const tThing& t) { return t.moveType == MOVE_NONE; }},
        {"size=0.5", 1, [](const tThing& t) { return t.size == 0.5f && t.moveSize == 0.5f; }},
        {"size=-0.5", 0, [](const tThing& t) { return t.size == 0.0f; }},
        {"movesize=0.25", 1, [](const tThing& t) { return t.moveSize == 0.25f && t.size == 0; }},
        {"type=player movesize=0.25", 1, [](const tThing& t) { return t.moveSize == 0; }},
        {"treesize=2", 1, [](const tThing& t) { return t.treeSize == 2.0f; }},
        {"thingflags=0x80000400", 1, [](const tThing& t) { return t.flags == 0x80000400u; }},
        {"thingflags=zz", 0, [](const tThing& t) { return t.flags == 0; }},
        {"timer=1.5", 1, [](const tThing& t) { return t.lifetime == 1500u; }},
        {"timer=1e30", 1, [](const tThing& t) { return t.lifetime == 0x7FFFFFFFu; }},
        {"timer=-2", 0, [](const tThing& t) { return t.lifetime == 0; }},
        {"light=0.25", 1,
         [](const tThing& t) {
             return t.light == 0.25f && t.curLight == 0.25f && t.flags == THINGF_LIGHT;
         }},
        {"orient=(0/90/0)", 1,
         [](const tThing& t) {
             // A turn of 90 about the upright axis takes forward from +y to -x, so x + 1 is close
             // to 0. The same numbers without parentheses are refused, and forward stays at +y.
             return std::fabs(t.orient.forward.x + 1.0f) < 1e-5f && t.orient.pos.x == 0;
         }},
        {"orient=0/90/0", 0, [](const tThing& t) { return t.orient.forward.y == 1.0f; }},
        {"creatething=crate", 1,
         [&](const tThing& t) { return t.createThing == veskTemplate_Find("crate"); }},
        {"creatething=none", 1, [](const tThing& t) { return t.createThing == nullptr; }},
        {"cog=door.cog", 1,
         [](const tThing& t) {
             // The class index is tested first, because 0 stands for no cog and must not be looked
             // up as one.
             return t.classCog && fake::g_cogNames[t.classCog] == "door.cog" &&
                    fake::g_cogFlags[t.classCog] == 0x60u && (t.flags & THINGF_CLASS_COG);
         }},
        {"aiclass=guard.ai", 1, [](const tThing& t) { return t.controller == CONTROL_AI; }},
        {"soundclass=none", 1, [](const tThing& t) { return t.soundClass == nullptr; }},
        // Taken, though no world here lists puppet classes.
        {"puppet=walker.pup", 1, [](const tThing& t) { return t.puppetClass == nullptr; }},
        // The model the static world's crate loaded.
        {"model3d=crate.3do", 1,
         [](const tThing& t) {
             // The kind is tested before the model is read, since the same record can show a
             // sprite instead.
             return t.render.type == RENDERTHING_MODEL &&
                    strcmp(t.render.shown.model->name, "crate.3do") == 0;
         }},
        // Words without a reader yet, and one that never has one.
        {"attach=1", 0, nullptr},
        {"sprite=flare.spr", 0, nullptr},
        {"particle=sparks.par", 0, nullptr},
        {"mass=5", 0, [](const tThing& t) { return t.moveInfo.physics.mass == 0; }},
        {"health=5", 0, nullptr},
        {"unknownword=1", 0, nullptr},
    };
    for (const Case& c : cases) {
        // This fills the global line stdConffile_cur, which the loop below walks word by word.
        fake::Args args(c.words);
        tThing t{};
        veskThing_Reset(&t);
        // Only the last word's answer is kept, so with two words it speaks for the second.
        int taken = 0;
        for (int i = 0; i < stdConffile_cur.args.numArgs; ++i)
            taken = veskThing_ParseParam(&stdConffile_cur.args.args[i], &t);
        EXPECT_EQ(taken, c.taken) << c.words;
        if (c.check) {
            EXPECT_TRUE(c.check(t)) << c.words;
        }
    }
}

TEST_F(veskTemplateTest, ChecksumFollowsPhysicsAndNotLight) {
    tWorld* w = load(rooms({templ("box", "none", "type=cog move=physics light=0.2")}));
    ASSERT_NE(w, nullptr) << testSinks().error;
    tTemplate* box = veskTemplate_Find("box");
    ASSERT_NE(box, nullptr);
    // Each call passes the same 3, so a difference between two results comes from the template
    // alone.
    const uint32_t first = veskWorld_Checksum(w, 3);
    box->light = 0.9f;
    EXPECT_EQ(veskWorld_Checksum(w, 3), first);
    box->moveInfo.physics.mass = 5.0f;
    const uint32_t heavy = veskWorld_Checksum(w, 3);
    EXPECT_NE(heavy, first);
    // The same mass on a thing that does not move by physics counts not.
    box->moveType = MOVE_NONE;
    EXPECT_NE(veskWorld_Checksum(w, 3), heavy);
    box->moveType = MOVE_PHYSICS;
    box->moveInfo.physics.mass = 0.0f;
    // With both fields put back the first value returns, so the checksum depends on the contents
    // and not on earlier calls.
    EXPECT_EQ(veskWorld_Checksum(w, 3), first);

    uint32_t bytes[VESKWORLD_STAT_SLOTS], counts[VESKWORLD_STAT_SLOTS];
    veskWorld_GetMemoryStats(w, bytes, counts);
    EXPECT_EQ(counts[14], 1u);
    EXPECT_EQ(bytes[14], (uint32_t)sizeof(tTemplate));
}

// Counts are checked before they are narrowed: 1LL << 33 cut to 32 bits would be 0, and a count of
// 0 is allowed, as the end of this test shows.
TEST_F(veskTemplateTest, BrokenSectionsFailTheLoad) {
    const int64_t before = fake::g_live;
    struct Case {
        const char* name;
        std::function<void(dg::VxlFile&)> change;
    } cases[] = {
        {"negative template count", [](dg::VxlFile& f) { f.templateCount = -1 - 1; }},
        {"template count beyond the file", [](dg::VxlFile& f) { f.templateCount = 100000; }},
        {"template count beyond 32 bits", [](dg::VxlFile& f) { f.templateCount = 1LL << 33; }},
        {"templates twice",
         [](dg::VxlFile& f) {
             // This section would load by itself; it fails for being the second of its kind.
             f.extra = "section: templates\nworld templates 1\nb none type=cog\n";
         }},
        {"no count",
         [](dg::VxlFile& f) {
             f.templates.clear();
             f.extra = "section: templates\nworld templates\n";
         }},
        {"negative thing capacity", [](dg::VxlFile& f) { f.thingCapacity = -1 - 4; }},
        {"thing capacity beyond the limit", [](dg::VxlFile& f) { f.thingCapacity = 0x10001; }},
        {"things twice",
         [](dg::VxlFile& f) { f.extra = "section: things\nworld things 2\nend\n"; }},
        {"thing head misspelt",
         [](dg::VxlFile& f) {
             f.thingCapacity = -1;
             f.extra = "section: things\nworld thing 2\n";
         }},
    };
    for (const Case& c : cases) {
        dg::VxlFile f = rooms({templ("a", "none", "type=cog")}, {}, 4);
        c.change(f);
        EXPECT_EQ(load(f), nullptr) << c.name;
        // A failed load answers null but leaves its world current, with the arrays already gone.
        // The names must go too, even where template a had been read before the broken part.
        EXPECT_EQ(veskWorld_pCurWorld->things, nullptr) << c.name;
        EXPECT_EQ(veskWorld_pCurWorld->templates, nullptr) << c.name;
        EXPECT_EQ(veskTemplate_Find("a"), nullptr) << c.name;
        // The emptied world still counts as live until it is released, so this has to come before
        // the comparison with the count taken at the start.
        veskWorld_Release(veskWorld_pCurWorld);
        EXPECT_EQ(fake::g_live, before) << c.name;
    }
    // A count of 0 reads no line and makes no array.
    dg::VxlFile f = rooms({templ("a", "none", "type=cog")});
    f.templateCount = 0;
    tWorld* w = load(f);
    ASSERT_NE(w, nullptr) << testSinks().error;
    EXPECT_EQ(w->templates, nullptr);
    EXPECT_EQ(veskTemplate_Find("a"), nullptr);
}

} // namespace
