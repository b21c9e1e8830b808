// The thing verbs of what a thing is and how it shows, on the sample level;
// and the messages a thing's cogs hear through them.
#include "Engine/veskTime.h"
#include "ThingVerbLevel.h"

namespace {

using veskCogVerbsThingIdentityTest = ThingVerbLevelTest;
using Pushed = std::vector<std::string>;

// Things of level1: 0 the player, 1 a medkit (an item with a class cog), 3
// a crate, 4 a lamp, 9 the walker (an actor), 14 a barrel (an actor),
// 16 embers (a particle), 22 a mark (a ghost).
TEST_F(veskCogVerbsThingIdentityTest, WhatTheVerbsPush) {
    const struct {
        const char* code;
        Pushed pushed;
    } cases[] = {
        {"getthingtype(22); getthingtype(999);", {"8", "-1"}},
        {"getthingguid(3); getguidthing(3); getguidthing(999);", {"3", "3", "-1"}},
        {"getthingparent(3); getthingparent(-1);", {"3", "-1"}},
        {"getthingtemplate(-1);", {"-1"}},
        {"getthingclasscog(1); getthingclasscog(3); getthingcapturecog(3);", {"1", "-1", "-1"}},
        // The render mode getters push nothing for a missing thing.
        {"getthinggeomode(999); getthingcurtexmode(999);", {}},
        {"setthinggeomode(3, -2); getthinggeomode(3);", {"0"}},
        {"setthingcurlightmode(3, 9); getthingcurlightmode(3);", {"9"}},
        {"gettypeflags(1); getactorflags(4); getweaponflags(999);", {"3", "-1", "-1"}},
        {"settypeflags(4, 0x10); gettypeflags(4);", {"-1"}},
        {"setitemflags(1, 0x10); clearitemflags(1, 0x1); getitemflags(1);", {"18"}},
        {"getparticlesize(3); setparticlesize(16, 0.25); getparticlesize(16);", {"-1f", "0.25f"}},
        {"getthinglight(4); getthinglight(-1);", {"0.6f", "-1f"}},
        {"thinglightanim(4, 0.5, 0.4, 1); thinglightanim(4, 0.2, 0.4, 0);", {"-1", "-1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(pushed(c.code), c.pushed) << c.code;
}

// The type scripts may give: nothing to or from the free type (a free
// record left listed), a player (its slot goes with it) or a particle (its
// cloud); a type with a block of its own taken from another type's block
// starts from a cleared block, but a corpse keeps its actor's.
TEST_F(veskCogVerbsThingIdentityTest, SetThingType) {
    const struct {
        int thing;
        int type;
        int became;
        bool cleared;
    } cases[] = {
        {3, 12, 7, false}, {3, 0, 7, false},   {3, -1, 7, false}, {0, 2, 10, false},
        {3, 10, 7, false}, {16, 6, 11, false}, {3, 11, 7, false}, {9, 9, 9, false},
        {9, 2, 2, false},  {14, 5, 5, true},   {1, 3, 3, true},   {4, 8, 8, false},
    };
    for (const auto& k : cases) {
        tThing* t = &w->things[k.thing];
        t->typeInfo.actor.typeFlags = 0x5A5A;
        ASSERT_EQ(
            run("setthingtype(" + std::to_string(k.thing) + ", " + std::to_string(k.type) + ");"),
            1);
        EXPECT_EQ(t->type, k.became) << k.thing << " to " << k.type;
        EXPECT_EQ(t->typeInfo.actor.typeFlags, k.cleared ? 0u : 0x5A5Au)
            << k.thing << " to " << k.type;
        EXPECT_EQ(veskThing_GetByIndex(k.thing), t) << k.thing << " to " << k.type;
    }
}

// Flags and modes: 0 bits neither change nor queue; a type-flag change is
// queued also for a type without the word.
TEST_F(veskCogVerbsThingIdentityTest, FlagsAndTheirQueue) {
    playNetwork();
    const uint32_t before = w->things[3].flags;
    ASSERT_EQ(run("setthingflags(3, 0); clearthingflags(3, 0); settypeflags(4, 0);"), 1);
    veskThing_SendSync();
    EXPECT_EQ(w->things[3].flags, before);
    EXPECT_TRUE(g_sync.empty());
    ASSERT_EQ(run("setthingflags(3, 0x10); settypeflags(4, 0x10); setthingcurgeomode(9, 3);"
                  "setthinggeomode(22, 3);"),
              1);
    veskThing_SendSync();
    EXPECT_EQ(g_sync, (std::vector<std::string>{"state 3", "state 4", "state 9"}));
    EXPECT_EQ(w->things[3].flags, before | 0x10);
}

// Light: 0 or more only; at once without a time, and flag 0x1 only for a
// light that is not 0.
TEST_F(veskCogVerbsThingIdentityTest, Light) {
    tThing* crate = &w->things[3];
    crate->flags &= ~THINGF_LIGHT;
    ASSERT_EQ(run("setthinglight(3, 0, 0); setthinglight(3, -1, 0);"), 1);
    EXPECT_EQ(crate->light, 0.0f);
    EXPECT_EQ(crate->flags & THINGF_LIGHT, 0u);
    ASSERT_EQ(run("thinglight(3, 0.5, 0);"), 1);
    EXPECT_EQ(crate->light, 0.5f);
    EXPECT_NE(crate->flags & THINGF_LIGHT, 0u);
    ASSERT_EQ(pushed("thinglightanim(3, 0.1, 0.9, 2);").size(), 1u);
    EXPECT_EQ(crate->light, 0.1f);
}

// A parent is found by its thing id; one whose chain of parents leads back
// to the thing would close a loop, and is refused.
TEST_F(veskCogVerbsThingIdentityTest, Parents) {
    ASSERT_EQ(run("setthingparent(3, 12); setthingparent(12, 11); setthingparent(11, 3);"
                  "setthingparent(3, 3); setthingparent(11, 999);"),
              1);
    EXPECT_EQ(w->things[3].parent, &w->things[12]);
    EXPECT_EQ(w->things[12].parent, &w->things[11]);
    EXPECT_EQ(w->things[11].parent, nullptr);
    EXPECT_EQ(pushed("getthingparent(3);"), Pushed{"11"});
    // A parent that went is no parent: its signature moved on.
    veskThing_Free(&w->things[11]);
    EXPECT_EQ(pushed("getthingparent(3);"), Pushed{"12"});
}

// The thing's own pulse and timer: a negative pulse has a negative period;
// 0 stops either.
TEST_F(veskCogVerbsThingIdentityTest, PulseAndTimer) {
    tThing* t = &w->things[3];
    ASSERT_EQ(run("setthingpulse(3, -1); setthingtimer(3, 2.5);"), 1);
    EXPECT_NE(t->flags & THINGF_PULSE, 0u);
    EXPECT_EQ((int32_t)t->pulsePeriod, -1000);
    EXPECT_EQ(t->timerTime, veskTime_gameMs + 2500);
    ASSERT_EQ(run("setthingpulse(3, 0); setthingtimer(3, 0);"), 1);
    EXPECT_EQ(t->flags & (THINGF_PULSE | THINGF_TIMER), 0u);
    EXPECT_EQ(t->pulsePeriod | t->nextPulse | t->timerTime, 0u);
}

// A cog that captures a thing hears it; releasing keeps the thing heard
// while a class cog needs it; a pulse set on the thing reaches its cogs.
TEST_F(veskCogVerbsThingIdentityTest, CapturedThingsAreHeard) {
    dg::CogFile f;
    f.symbols = {{"message", "user0", std::nullopt, {}},
                 {"message", "user1", std::nullopt, {}},
                 {"message", "damaged", std::nullopt, {}},
                 {"message", "pulse", std::nullopt, {}}};
    f.code = "user0: capturething(3); setthingpulse(3, 0.5); return;\n"
             "user1: releasething(3); releasething(1); return;\n"
             "damaged: pulse: record(getsenderref()); return;\n";
    writeScript("catcher.cog", f);
    open({"catcher.cog"});
    tCog* catcher = cog(1);
    tThing* crate = &w->things[3];
    tThing* medkit = &w->things[1];
    ASSERT_EQ(crate->flags & THINGF_CLASS_COG, 0u);
    enum { kUser0 = 27, kUser1 = 28 };
    veskCog_SendMessage(catcher, kUser0, 0, 0, 0, 0, 0);
    EXPECT_EQ(crate->captureCog, catcher);
    veskThing_Damage(crate, nullptr, 5.0f, 1);
    while (veskTime_gameMs < 1000) tick();
    std::vector<uint32_t> heard;
    for (const CogRecord& r : g_records) {
        EXPECT_EQ(r.value, 3.0f);
        heard.push_back(r.message == 10 ? 0 : r.gameMs);
    }
    // "damaged" at once, then a pulse every half second.
    EXPECT_EQ(heard, (std::vector<uint32_t>{0, 500, 1000}));
    veskCog_SendMessage(catcher, kUser1, 0, 0, 0, 0, 0);
    EXPECT_EQ(crate->captureCog, nullptr);
    EXPECT_EQ(crate->flags & THINGF_CLASS_COG, 0u);
    EXPECT_NE(medkit->flags & THINGF_CLASS_COG, 0u);
}

} // namespace
