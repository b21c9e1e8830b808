#include "Engine/veskThing.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Engine/veskAnimate.h"
#include "Engine/veskModel.h"
#include "Engine/veskTime.h"
#include "Render/gfxPuppet.h"
#include "ThingFixture.h"
#include "dg3do.h"
#include "dgSample.h"

namespace {

using fake::g_calls;
using fake::g_messages;
using fake::templ;
using fake::thingLine;
using Strings = std::vector<std::string>;
using veskThingTest = fake::ThingTest;

std::vector<dg::VxlTemplate> kinds() {
    return {
        templ("weapon", "none", "type=weapon"),     templ("debris", "none", "type=debris"),
        templ("particle", "none", "type=particle"), templ("explosion", "none", "type=explosion"),
        templ("ghost", "none", "type=ghost"),
    };
}

// The used slots of the world, in order.
std::vector<int> used(const tWorld* w) {
    std::vector<int> out;
    for (uint32_t i = 0; i < w->sizeThings; ++i)
        if (w->things[i].type != THING_FREE) out.push_back((int)i);
    return out;
}

tThing* make(const char* name, tSector* sector, tThing* parent = nullptr) {
    tVector3 pos = {1, 1, 1};
    return veskThing_Create(veskTemplate_Find(name), &pos, &gfxMatrix_identity, sector, parent);
}

TEST_F(veskThingTest, LeftOutByDifficultyAndGame) {
    struct Case {
        int difficulty;
        int multiplayer;
        std::vector<int> kept; // of the things flagged in order below
    } cases[] = {
        {0, 0, {0, 2, 3, 4}}, {1, 0, {0, 1, 3, 4}}, {2, 0, {0, 1, 2, 4}},
        {0, 1, {0, 2, 3, 5}}, {2, 1, {0, 1, 2, 5}},
    };
    // No flag; each difficulty's; multiplayer's; single player's.
    const char* flags[] = {"",
                           "thingflags=0x1000",
                           "thingflags=0x2000",
                           "thingflags=0x4000",
                           "thingflags=0x8000",
                           "thingflags=0x10000"};
    std::vector<dg::VxlThing> lines;
    for (int i = 0; i < 6; ++i) lines.push_back(thingLine(i, "ghost", 0, flags[i]));
    for (const Case& c : cases) {
        veskMain_state.difficulty = c.difficulty;
        fake::g_players.multiplayer = c.multiplayer;
        tWorld* w = load(rooms(kinds(), lines, 8));
        ASSERT_NE(w, nullptr) << testSinks().error;
        EXPECT_EQ(used(w), c.kept) << c.difficulty << " " << c.multiplayer;
        for (int i : c.kept) EXPECT_STREQ(w->things[i].name, ("thing" + std::to_string(i)).c_str());
        // The ones left out stand in no list.
        EXPECT_EQ(fake::listed(w, &w->things[c.kept.back()]), 1);
        int listedAll = 0;
        for (const tThing* t = w->sectors[0].things; t; t = t->nextInSector) ++listedAll;
        EXPECT_EQ(listedAll, 4);
        EXPECT_EQ(w->lastThing, c.kept.back());
        veskWorld_Close();
    }
}

TEST_F(veskThingTest, SectionLinesAndSignatures) {
    std::vector<dg::VxlThing> lines = {
        thingLine(0, "ghost", 0),
        thingLine(1, "ghost", 1),
        thingLine(4, "ghost", 0),  // outside a capacity of 4
        thingLine(-1, "ghost", 0), // negative
        thingLine(2, "unknown", 0),
        thingLine(3, "ghost", 2),               // no sector 2
        thingLine(3, "ghost", -1),              // nor -1
        thingLine(1, "debris", 0, "light=0.5"), // a second line for slot 1
    };
    lines[0].archLight = 0;
    lines[1].archLight = 5; // the world holds no arch lighting
    dg::VxlThing cut;
    cut.raw = "3 ghost short 1 1 1 0 0 0 0"; // ten tokens
    lines.push_back(cut);
    tWorld* w = load(rooms(kinds(), lines, 4));
    ASSERT_NE(w, nullptr) << testSinks().error;
    EXPECT_EQ(w->sizeThings, 4u);
    EXPECT_EQ(used(w), (std::vector<int>{0, 1}));
    EXPECT_EQ(w->lastThing, 1);
    tThing& first = w->things[0];
    tThing& second = w->things[1];
    EXPECT_EQ(first.thingId, 0);
    EXPECT_EQ(first.archLight, -1);
    EXPECT_EQ(first.sector, &w->sectors[0]);
    EXPECT_EQ(first.templ, veskTemplate_Find("ghost"));
    EXPECT_EQ(second.type, THING_DEBRIS);
    EXPECT_EQ(second.sector, &w->sectors[0]);
    EXPECT_EQ(second.light, 0.5f);
    EXPECT_EQ(second.thingId, 1);
    EXPECT_EQ(fake::listed(w, &first), 1);
    EXPECT_EQ(fake::listed(w, &second), 1);
    EXPECT_EQ(w->sectors[1].things, nullptr);
    // Signatures count the lines taken.
    EXPECT_EQ(first.signature, 1u);
    EXPECT_EQ(second.signature, 3u);

    // Free slots are taken lowest first; a new load starts signatures at 1
    // again.
    tThing* made = make("ghost", &w->sectors[1]);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->index, 2u);
    EXPECT_EQ(made->signature, 4u);
    EXPECT_EQ(made->thingId & 0xFFFF0000, 0x10000);
    veskWorld_Close();
    w = load(rooms(kinds(), lines, 4));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->things[0].signature, 1u);

    uint32_t bytes[VESKWORLD_STAT_SLOTS], counts[VESKWORLD_STAT_SLOTS];
    veskWorld_GetMemoryStats(w, bytes, counts);
    EXPECT_EQ(counts[15], 4u);
    EXPECT_EQ(bytes[15], (uint32_t)(4 * sizeof(tThing)));
}

TEST_F(veskThingTest, FreeingTheHighestLowersIt) {
    tWorld* w = load(rooms(kinds(), {}, 6));
    ASSERT_NE(w, nullptr) << testSinks().error;
    EXPECT_EQ(w->lastThing, -1);
    tThing* t[4];
    for (tThing*& x : t) x = make("ghost", &w->sectors[0]);
    EXPECT_EQ(w->lastThing, 3);
    veskThing_Free(t[2]);
    EXPECT_EQ(w->lastThing, 3);
    veskThing_Free(t[3]);
    EXPECT_EQ(w->lastThing, 1);
    veskThing_Free(t[0]);
    veskThing_Free(t[1]);
    EXPECT_EQ(w->lastThing, -1);
    EXPECT_EQ(w->sectors[0].things, nullptr);
    // The last slot freed is taken first.
    EXPECT_EQ(make("ghost", &w->sectors[0])->index, 1u);
    EXPECT_EQ(make("ghost", &w->sectors[0])->index, 0u);
}

TEST_F(veskThingTest, AFullArrayReclaimsOnlyAmongTheFirstTwelve) {
    struct Case {
        const char* name;
        const char* type;  // made into the full array
        int capacity;      // all used
        int marked;        // index marked for removal, or -1
        int timedParticle; // index of a particle with a lifetime, or -1
        int expected;      // the slot the new thing takes, -1 for none
    } cases[] = {
        {"marked thing at 5", "weapon", 14, 5, -1, 5},
        {"timed particle at 11", "weapon", 14, -1, 11, 11},
        {"timed particle at 12", "weapon", 14, -1, 12, -1},
        {"nothing to reclaim", "weapon", 14, -1, -1, -1},
        {"an array of four", "weapon", 4, 3, -1, 3},
        {"debris does not reclaim", "debris", 14, 5, 11, -1},
        {"explosions do not", "explosion", 14, 5, -1, -1},
        {"particles do not", "particle", 14, 5, -1, -1},
    };
    for (const Case& c : cases) {
        tWorld* w = load(rooms(kinds(), {}, c.capacity));
        ASSERT_NE(w, nullptr) << testSinks().error;
        for (int i = 0; i < c.capacity; ++i) {
            tThing* t = make(i == c.timedParticle ? "particle" : "ghost", &w->sectors[0]);
            ASSERT_NE(t, nullptr);
            if (i == c.timedParticle) t->lifetime = 500;
        }
        if (c.marked >= 0) w->things[c.marked].flags |= THINGF_REMOVE;
        tThing* made = make(c.type, &w->sectors[1]);
        EXPECT_EQ(made ? (int)made->index : -1, c.expected) << c.name;
        if (made) {
            EXPECT_EQ(made->type, veskThing_TypeByName(c.type)) << c.name;
            EXPECT_EQ(fake::listed(w, made), 1) << c.name;
        }
        veskWorld_Close();
    }
}

TEST_F(veskThingTest, LifetimeAndRemoval) {
    tWorld* w =
        load(rooms({templ("spark", "none", "type=debris timer=0.04 cog=spark.cog")}, {}, 4));
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* t = make("spark", &w->sectors[0]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(g_messages, (Strings{"cog spark.cog created 0"}));
    g_messages.clear();
    veskThing_TickAll(0.02f, 20);
    EXPECT_EQ(t->lifetime, 20u);
    EXPECT_EQ(t->flags & THINGF_REMOVE, 0u);
    // Exactly the frame's milliseconds: it ends in this frame.
    veskThing_TickAll(0.02f, 20);
    EXPECT_NE(t->flags & THINGF_REMOVE, 0u);
    EXPECT_EQ(g_messages, (Strings{"thing 0 removed none"}));
    EXPECT_EQ(t->type, THING_DEBRIS);
    veskThing_TickAll(0.02f, 20);
    EXPECT_EQ(t->type, THING_FREE);
    EXPECT_EQ(t->thingId, -1);
    EXPECT_EQ(t->signature, 0u);
    EXPECT_EQ(w->sectors[0].things, nullptr);
    EXPECT_EQ(w->lastThing, -1);
}

TEST_F(veskThingTest, TheUpdateSkipsFrozenThingsAndRunsTheHook) {
    static Strings hooked;
    hooked.clear();
    veskThing_SetTickHook([](tThing* t) { hooked.push_back(fake::who(t)); });
    veskThing_SetTickHook(nullptr); // ignored
    tWorld* w = load(rooms({templ("guard", "none", "type=actor thingflags=0x20000")}, {}, 4));
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* a = make("guard", &w->sectors[0]);
    tThing* b = make("guard", &w->sectors[0]);
    b->flags |= THINGF_FROZEN;
    a->gameFlags = b->gameFlags = 1;
    g_calls.clear();
    g_messages.clear();
    veskThing_TickAll(0.02f, 20);
    EXPECT_EQ(g_messages, (Strings{"pulse 0"}));
    EXPECT_EQ(g_calls, (Strings{"ai.move 0"}));
    EXPECT_EQ(hooked, (Strings{"0"}));
}

TEST_F(veskThingTest, TheProjectileStepComesBeforeTheGameLayersHook) {
    static float seen;
    seen = 0.0f;
    veskThing_SetTickHook([](tThing* t) { seen = t->typeInfo.weapon.damage; });
    tWorld* w = load(rooms(
        {templ("dart", "none", "type=weapon typeflags=0x4000 damage=10 rate=100 mindamage=1")}, {},
        4));
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* dart = make("dart", &w->sectors[0]);
    dart->gameFlags = 1;
    veskThing_TickAll(0.02f, 20);
    // The hook sees the damage the flight has worn already.
    EXPECT_EQ(dart->typeInfo.weapon.damage, 8.0f);
    EXPECT_EQ(seen, 8.0f);
}

TEST_F(veskThingTest, CreationPlacesLinksAndChains) {
    tWorld* w =
        load(rooms({templ("arrow", "none", "type=weapon move=physics orient=(0/90/0)"),
                    templ("still", "arrow", "thingflags=0x0"), templ("echo", "none", "type=ghost")},
                   {}, 40));
    ASSERT_NE(w, nullptr) << testSinks().error;
    tTemplate* arrow = veskTemplate_Find("arrow");
    arrow->moveInfo.physics.velocity = {0, 2, 0};
    tTemplate* still = veskTemplate_Find("still");
    still->moveInfo.physics.velocity = {0, 2, 0};
    still->moveInfo.physics.flags = PHYSICS_WORLD_VELOCITY;

    tThing* parent = make("echo", &w->sectors[0]);
    tVector3 pos = {2, 3, 1};
    tThing* t = veskThing_Create(arrow, &pos, &gfxMatrix_identity, &w->sectors[0], parent);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pos.y, 3.0f);
    // The template's turn follows the given orientation, and a velocity in
    // the thing's own frame turns with it.
    EXPECT_NEAR(t->orient.forward.x, -1.0f, 1e-5f);
    EXPECT_NEAR(t->moveInfo.physics.velocity.x, -2.0f, 1e-5f);
    EXPECT_NEAR(t->moveInfo.physics.velocity.y, 0.0f, 1e-5f);
    tThing* u = veskThing_Create(still, &pos, &gfxMatrix_identity, &w->sectors[0], t);
    EXPECT_EQ(u->moveInfo.physics.velocity.y, 2.0f);

    // Parent links hold while the parent's signature does.
    EXPECT_EQ(veskThing_GetRootParent(u), parent);
    veskThing_Free(t);
    EXPECT_EQ(veskThing_GetRootParent(u), u);

    // A template that names itself makes a chain sixteen deep.
    tTemplate* echo = veskTemplate_Find("echo");
    echo->createThing = echo;
    const size_t before = used(w).size();
    ASSERT_NE(make("echo", &w->sectors[0]), nullptr);
    EXPECT_EQ(used(w).size(), before + 1 + VESKTHING_MAX_CREATE_DEPTH);
    EXPECT_EQ(veskThing_Create(nullptr, &pos, &gfxMatrix_identity, &w->sectors[0], nullptr),
              nullptr);

    // A thing made at another stands there with it as parent.
    tThing* at = veskThing_CreateAtThing(arrow, u);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->parent, u);
    EXPECT_EQ(at->sector, u->sector);
    EXPECT_EQ(at->pos.x, u->pos.x);
}

TEST_F(veskThingTest, AThingShowsWhatItsTemplateShowsAsItsOwn) {
    tWorld* w = load(rooms(kinds(), {}, 4));
    ASSERT_NE(w, nullptr) << testSinks().error;
    tTemplate* ghost = veskTemplate_Find("ghost");
    EXPECT_EQ(ghost->render.owner, ghost);
    EXPECT_EQ(ghost->render.type, (uint32_t)RENDERTHING_NONE);
    static char standIn;
    tSprite* sprite = reinterpret_cast<tSprite*>(&standIn);
    gfxThing_SetSprite(&ghost->render, sprite);
    ghost->render.cel = 2;
    ghost->render.geometryMode = 3;
    tThing* t = make("ghost", &w->sectors[0]);
    EXPECT_EQ(t->render.type, (uint32_t)RENDERTHING_SPRITE);
    EXPECT_EQ(t->render.shown.sprite, sprite);
    EXPECT_EQ(t->render.owner, t);
    EXPECT_EQ(t->render.cel, 2);
    EXPECT_EQ(t->render.geometryMode, 3);
    EXPECT_EQ(t->render.drawGeometryMode, 4);
    veskThing_Reset(t);
    EXPECT_EQ(t->render.type, (uint32_t)RENDERTHING_NONE);
    EXPECT_EQ(t->render.owner, t);
}

TEST_F(veskThingTest, ModelsTheirRadiusAndInsertOffsets) {
    // Two models of our own: a tall one inserted 0.4 above its origin and a
    // low one inserted 0.1 ahead and up.
    dg::ThreeDoFile tall = dg::sampleDefaultModel();
    tall.radius = 0.8f;
    tall.insertOffset = {0, 0, 0.4f};
    dg::ThreeDoFile low = dg::sampleDefaultModel();
    low.insertOffset = {0, 0.1f, 0.1f};
    ASSERT_EQ(dg::writeThreeDo(tempPath("3do/tall.3do"), tall), 1);
    ASSERT_EQ(dg::writeThreeDo(tempPath("3do/low.3do"), low), 1);
    dg::VxlFile f =
        rooms({templ("statue", "none", "type=cog move=physics size=0.1 model3d=tall.3do"),
               templ("spark", "none", "type=ghost model3d=low.3do"),
               templ("plain", "none", "type=ghost")},
              {}, 8);
    f.models = {"tall.3do", "low.3do"};
    tWorld* w = load(f);
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* statue = make("statue", &w->sectors[0]);
    ASSERT_EQ(statue->render.type, (uint32_t)RENDERTHING_MODEL);

    // Without a height of its own it keeps its model's radius above floors.
    EXPECT_EQ(veskPhysics_GetProbeHeight(statue), 0.8f);
    statue->moveInfo.physics.height = 0.3f;
    EXPECT_EQ(veskPhysics_GetProbeHeight(statue), 0.3f);

    // Made at the statue turned to look along -x: moved by the difference
    // of the insert offsets, turned with it.
    const tVector3 turn = {0, 90, 0};
    gfxMatrix_BuildAngles(&statue->orient, &turn);
    struct Case {
        const char* templ;
        tVector3 at;
    } cases[] = {
        {"spark", {1.1f, 1.0f, 1.3f}}, // (0, -0.1, 0.3) turned
        {"plain", {1.0f, 1.0f, 1.4f}}, // (0, 0, 0.4)
    };
    for (const Case& c : cases) {
        tThing* t = veskThing_CreateAtThing(veskTemplate_Find(c.templ), statue);
        ASSERT_NE(t, nullptr) << c.templ;
        EXPECT_NEAR(t->pos.x, c.at.x, 1e-5f) << c.templ;
        EXPECT_NEAR(t->pos.y, c.at.y, 1e-5f) << c.templ;
        EXPECT_NEAR(t->pos.z, c.at.z, 1e-5f) << c.templ;
        EXPECT_EQ(t->sector, statue->sector) << c.templ;
    }

    // Another model keeps the puppet and is marked for the other machines;
    // the model shown already changes nothing.
    tModel* lowModel = veskModel_Load("low.3do", 0);
    ASSERT_NE(lowModel, nullptr);
    tPuppet* puppet = gfxPuppet_New(&statue->render);
    ASSERT_NE(puppet, nullptr);
    EXPECT_EQ(veskThing_SetModel(statue, statue->render.shown.model), 0);
    EXPECT_EQ(statue->renderChanged, 0u);
    EXPECT_EQ(veskThing_SetModel(statue, lowModel), 1);
    EXPECT_EQ(statue->renderChanged, 1u);
    EXPECT_EQ(statue->render.shown.model, lowModel);
    EXPECT_EQ(statue->render.puppet, puppet);
    EXPECT_NE(statue->render.nodeMatrices, nullptr);
    // A thing that showed nothing takes one too.
    tThing* plain = make("plain", &w->sectors[0]);
    EXPECT_EQ(veskThing_SetModel(plain, lowModel), 1);
    EXPECT_EQ(plain->render.type, (uint32_t)RENDERTHING_MODEL);
}

TEST_F(veskThingTest, AWordThatSwitchesABlocksKindStartsItEmpty) {
    // A velocity read into the physics block is no path's frames, and an
    // actor's words are no explosion's debris: on a template line, on a
    // template built on one, and on a thing line.
    tWorld* w = load(rooms(
        {templ("shot", "none", "type=weapon move=physics vel=(0/6/0) move=path"),
         templ("bolt", "none", "type=weapon move=physics vel=(0/6/0)"),
         templ("stray", "bolt", "move=path"),
         templ("husk", "none", "type=actor health=10 maxhealth=20 jumpspeed=3 type=explosion"),
         templ("kept", "none", "type=ghost move=physics vel=(0/6/0) move=physics")},
        {thingLine(0, "bolt", 0, "vel=(0/6/0) move=path")}, 8));
    ASSERT_NE(w, nullptr) << testSinks().error;
    struct Case {
        const char* what;
        const tThing* t;
    } paths[] = {
        {"template", veskTemplate_Find("shot")},
        {"derived template", veskTemplate_Find("stray")},
        {"thing line", veskThing_GetByIndex(0)},
    };
    for (const Case& c : paths) {
        ASSERT_NE(c.t, nullptr) << c.what;
        EXPECT_EQ(c.t->moveType, MOVE_PATH) << c.what;
        EXPECT_EQ(c.t->moveInfo.path.frames, nullptr) << c.what;
        EXPECT_EQ(c.t->moveInfo.path.numFrames, 0u) << c.what;
        EXPECT_EQ(c.t->moveInfo.path.sizeFrames, 0u) << c.what;
    }
    // The same kind again keeps what was read.
    EXPECT_EQ(veskTemplate_Find("kept")->moveInfo.physics.velocity.y, 6.0f);
    const tExplosionInfo& x = veskTemplate_Find("husk")->typeInfo.explosion;
    for (const tTemplate* d : x.debris) EXPECT_EQ(d, nullptr);
    EXPECT_EQ(x.typeFlags, 0u);
    // The husk blasts and the path things go without touching what they do
    // not own.
    tThing* husk = make("husk", &w->sectors[0]);
    ASSERT_NE(husk, nullptr);
    veskExplosion_Blast(husk);
    ASSERT_NE(veskThing_CreateAtThing(veskTemplate_Find("stray"), husk), nullptr);
    veskWorld_Close();
}

TEST_F(veskThingTest, LookupsById) {
    tWorld* w = load(rooms(kinds(), {thingLine(0, "ghost", 0), thingLine(3, "ghost", 1)}, 8));
    ASSERT_NE(w, nullptr) << testSinks().error;
    fake::g_players.localSlot = 2;
    tThing* a = make("ghost", &w->sectors[0]);
    tThing* b = make("ghost", &w->sectors[0]);
    ASSERT_NE(b, nullptr);
    // The local slot + 1 over a creation counter.
    EXPECT_EQ(a->thingId >> 16, 3);
    EXPECT_EQ(b->thingId, a->thingId + 1);
    EXPECT_EQ(veskThing_GetById(b->thingId), b);
    EXPECT_EQ(veskThing_GetById(3), &w->things[3]);
    EXPECT_EQ(veskThing_GetById(5), nullptr);
    EXPECT_EQ(veskThing_GetById(-1), nullptr);
    EXPECT_EQ(veskThing_GetById(0x7FFFFFFF), nullptr);
    EXPECT_EQ(veskThing_GetByIndex(3), &w->things[3]);
    EXPECT_EQ(veskThing_GetByIndex(5), nullptr);
    EXPECT_EQ(veskThing_GetByIndex(8), nullptr);

    EXPECT_EQ(veskThing_IsValid(b), 1);
    tThing outside = *b;
    EXPECT_EQ(veskThing_IsValid(&outside), 0);
    outside.index = 200; // beyond the capacity of 8
    EXPECT_EQ(veskThing_IsValid(&outside), 0);
    EXPECT_EQ(veskThing_IsLasting(b), 1);
    b->type = THING_DEBRIS;
    EXPECT_EQ(veskThing_IsLasting(b), 1);
    b->lifetime = 100;
    EXPECT_EQ(veskThing_IsLasting(b), 0);
}

// The creation counter restored past the highest live id of the local
// slot, and a new id never one in use: at the wrap the live ids on both
// sides of it are skipped.
TEST_F(veskThingTest, NewIdsSkipLiveOnesAcrossTheWrap) {
    tWorld* w = load(rooms(kinds(), {}, 16));
    ASSERT_NE(w, nullptr) << testSinks().error;
    fake::g_players.localSlot = 0;
    auto made = [&](int32_t id) {
        tThing* t = make("ghost", &w->sectors[0]);
        if (t) t->thingId = id;
        return t;
    };
    // A game that ends at 0x10040: the next is 0x10041.
    ASSERT_NE(made(0x10040), nullptr);
    ASSERT_NE(made(0x20999), nullptr); // another slot's id is not counted
    veskThing_RestoreCreationCounter();
    EXPECT_EQ(make("ghost", &w->sectors[0])->thingId, 0x10041);

    // Live ids at the top and at the bottom of the range: the counter wraps
    // past 0xFFFF and goes over 0x10001 to 0x10003.
    ASSERT_NE(made(0x1FFFF), nullptr);
    ASSERT_NE(made(0x10001), nullptr);
    ASSERT_NE(made(0x10002), nullptr);
    ASSERT_NE(made(0x10004), nullptr);
    veskThing_RestoreCreationCounter();
    std::vector<int32_t> fresh;
    for (int i = 0; i < 3; ++i) fresh.push_back(make("ghost", &w->sectors[0])->thingId);
    EXPECT_EQ(fresh, (std::vector<int32_t>{0x10003, 0x10005, 0x10006}));
    // Every id in the world is still one thing's.
    std::vector<int32_t> ids;
    for (int32_t i = 0; i <= w->lastThing; ++i)
        if (w->things[i].type != THING_FREE) ids.push_back(w->things[i].thingId);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    veskWorld_Close();
}

TEST_F(veskThingTest, Damage) {
    tWorld* w = load(rooms(
        {templ("target", "none", "type=cog cog=target.cog"), templ("plain", "none", "type=cog")},
        {}, 4));
    ASSERT_NE(w, nullptr) << testSinks().error;
    tThing* t = make("target", &w->sectors[0]);
    tThing* plain = make("plain", &w->sectors[0]);
    g_messages.clear();
    struct Case {
        const char* name;
        float amount;
        uint32_t flags;
        float answer; // NaN: the scripts answer nothing
        float expected;
    } cases[] = {
        {"zero", 0.0f, 0, NAN, 0.0f},
        {"negative", -3.0f, 0, NAN, 0.0f},
        {"frozen", 5.0f, THINGF_FROZEN, NAN, 0.0f},
        {"dead", 5.0f, THINGF_DEAD, NAN, 0.0f},
        {"marked", 5.0f, THINGF_REMOVE, NAN, 0.0f},
        {"unanswered", 5.0f, 0, NAN, 5.0f},
        {"answered", 5.0f, 0, 2.0f, 2.0f},
        {"answered zero", 5.0f, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        t->flags = (t->flags & THINGF_CLASS_COG) | c.flags;
        fake::g_answer = c.answer;
        EXPECT_EQ(veskThing_Damage(t, plain, c.amount, 0x4), c.expected) << c.name;
    }
    EXPECT_EQ(g_messages,
              (Strings{"thing 0 damaged 1 5 4", "thing 0 damaged 1 5 4", "thing 0 damaged 1 5 4"}));
    // Without scripts, or remote, the amount stands.
    g_messages.clear();
    EXPECT_EQ(veskThing_Damage(plain, t, 7.0f, 1), 7.0f);
    t->flags |= THINGF_REMOTE;
    EXPECT_EQ(veskThing_Damage(t, nullptr, 7.0f, 1), 7.0f);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(veskThingTest, ChangeQueue) {
    tWorld* w = load(rooms(kinds(), {}, 24));
    ASSERT_NE(w, nullptr) << testSinks().error;
    std::vector<tThing*> t;
    for (int i = 0; i < 18; ++i) t.push_back(make("ghost", &w->sectors[0]));
    // Outside a network game nothing is queued.
    veskThing_QueueSync(t[0], THINGSYNC_FULL);
    veskThing_SendSync();
    g_calls.clear();
    veskThing_SendSync();
    EXPECT_TRUE(g_calls.empty());

    fake::g_players.netMode = 1;
    veskThing_QueueSync(t[0], THINGSYNC_POS);
    veskThing_QueueSync(t[1], THINGSYNC_FULL | THINGSYNC_STATE);
    veskThing_QueueSync(t[0], THINGSYNC_STATE);
    for (int i = 2; i < 18; ++i) veskThing_QueueSync(t[i], THINGSYNC_POS);
    veskThing_SendSync();
    Strings expected = {"sync.state 0", "sync.pos 0", "sync.full 1"};
    for (int i = 2; i < 16; ++i) expected.push_back("sync.pos " + std::to_string(i));
    EXPECT_EQ(g_calls, expected); // the 17th and 18th were dropped
    g_calls.clear();
    veskThing_SendSync();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(veskThingTest, SampleLevelOpensWithItsThingsAndClosesEmpty) {
    const int64_t before = fake::g_live;
    veskMain_state.difficulty = 1;
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1) << testSinks().error;
    tWorld* w = veskWorld_pCurWorld;
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "player.buildslots"), 1);
    EXPECT_EQ(w->sizeThings, 256u);
    tThing* player = veskThing_GetByIndex(0);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->type, THING_PLAYER);
    EXPECT_EQ(player->moveType, MOVE_PHYSICS);
    EXPECT_STREQ(player->name, "start");
    EXPECT_EQ(player->sector, &w->sectors[0]);
    EXPECT_EQ(veskSector_FindAtPos(w, &player->pos), player->sector);
    // At difficulty 1 in single player the medium crate is left out.
    EXPECT_EQ(used(w), (std::vector<int>{0,  1,  2,  3,  4,  5,  7,  8,  9,  10, 11, 12,
                                         13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}));
    for (int i : used(w)) {
        EXPECT_EQ(fake::listed(w, &w->things[i]), 1) << i;
        EXPECT_EQ(veskSector_FindAtPos(w, &w->things[i].pos), w->things[i].sector) << i;
    }
    EXPECT_STREQ(veskThing_GetByIndex(4)->templ->name, "lamp");
    EXPECT_EQ(veskThing_GetByIndex(4)->light, 0.6f);
    veskMain_BeginPlay();
    veskMain_Tick();
    veskMain_CloseLevel();
    EXPECT_EQ(fake::g_live, before);
}

TEST_F(veskThingTest, BeginPlayTellsEveryScriptedThing) {
    tWorld* w = load(rooms(
        {templ("door", "none", "type=cog cog=door.cog"), templ("ghost", "none", "type=ghost")},
        {thingLine(0, "ghost", 0), thingLine(2, "door", 1)}, 4));
    ASSERT_NE(w, nullptr) << testSinks().error;
    g_messages.clear();
    veskMain_BeginPlay();
    EXPECT_EQ(g_messages, (Strings{"cog door.cog created 2"}));
}

} // namespace

namespace {

using veskThingSampleTest = fake::SampleLevelTest;

TEST_F(veskThingSampleTest, ASlidingFloorCarriesWhatStandsOnIt) {
    ASSERT_EQ(player->attachFlags, (uint32_t)ATTACH_SURFACE);
    tSurface* floor = player->attachedTo.surface;
    tick();
    const tVector3 east = {1, 0, 0};
    ASSERT_NE(veskAnimate_SlideSurface(floor, &east), nullptr);
    const tVector3 start = player->pos;
    for (int i = 0; i < 50; ++i) tick();
    // One unit in a second, standing still on it.
    EXPECT_NEAR(player->pos.x - start.x, 1.0f, 1e-3f);
    EXPECT_NEAR(player->pos.y, start.y, 1e-4f);
    EXPECT_NEAR(player->pos.z, start.z, 1e-4f);
    EXPECT_EQ(player->attachedTo.surface, floor);
    // Its velocity is kept against the floor: off it, the player takes the
    // floor's motion along; back on, it gives it back.
    veskThing_Detach(player);
    EXPECT_NEAR(player->moveInfo.physics.velocity.x, 1.0f, 1e-5f);
    veskThing_AttachToSurface(player, floor, 1);
    EXPECT_NEAR(player->moveInfo.physics.velocity.x, 0.0f, 1e-5f);
}

} // namespace
