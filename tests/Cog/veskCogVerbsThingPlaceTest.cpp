// The thing verbs that create, place, turn, move and attach things, on the
// sample level.
#include <cmath>
#include <functional>

#include "Engine/veskSector.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "ThingVerbLevel.h"

namespace {

using veskCogVerbsThingPlaceTest = ThingVerbLevelTest;
using Pushed = std::vector<std::string>;

// What the verbs push, and where a lone call leaves the stack. Things of
// level1: 0 the player, 3 a crate, 4 a lamp (no physics), 10 the door (a
// path), 22 a mark on the landing; sector 2 is the court.
TEST_F(veskCogVerbsThingPlaceTest, WhatTheVerbsPush) {
    const struct {
        const char* code;
        Pushed pushed;
    } cases[] = {
        {"getthingpos(22);", {"(31 5 2.4)"}},
        {"getthingpos(999);", {"(0 0 0)"}},
        {"getthingsector(22);", {"5"}},
        {"getthingsector(-1);", {"-1"}},
        {"getthingvel(4);", {"(0 0 0)"}},
        // Without physics the thrust is not there at all; with it, setting
        // it gives back the old one.
        {"getthingthrust(4);", {}},
        {"getthingthrust(999);", {}},
        {"setthingthrust(3, vectorset(1, 2, 3)); getthingthrust(3);", {"(0 0 0)", "(1 2 3)"}},
        {"setthingthrust(3, 5);", {}},
        {"isthingcrouching(4);", {"-1"}},
        {"isthingcrouching(0);", {"0"}},
        {"getthingmass(3);", {"40f"}},
        {"getthingmass(4);", {"0f"}},
        {"getthingmass(-1);", {}},
        {"getphysicsflags(4);", {"-1"}},
        {"getcollidetype(3);", {"1"}},
        {"setcollidetype(3, 4); setcollidetype(3, -1); getcollidetype(3);", {"1"}},
        {"setcollidetype(3, 0); getcollidetype(3);", {"0"}},
        {"firstthinginsector(99);", {"-1"}},
        {"prevthinginsector(-1);", {"-1"}},
        {"getthingmovesize(999);", {"-1f"}},
        {"isthingmoving(10); ismoving(4);", {"0", "0"}},
        // Looking from the origin at two points: pitch, yaw and roll halfway,
        // unwrapped.
        {"interpolatepyr(vectorset(0, 0, 0), vectorset(0, 1, 0), vectorset(-1, 0, 0), 0.5);",
         {"(0 45 0)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(pushed(c.code), c.pushed) << c.code;
}

// Things made at a place or at another thing; the direction turns them, a
// zero one keeps the identity.
TEST_F(veskCogVerbsThingPlaceTest, Creation) {
    const int crate = (int)veskTemplate_Find("mark")->index; // shows nothing
    const int plaque = (int)veskTemplate_Find("plaque")->index;
    const std::string c = std::to_string(crate), p = std::to_string(plaque);
    const struct {
        std::string code;
        tVector3 look; // of the new thing
        tVector3 at;   // its place
        int parent;    // its parent's index, -1 none
        bool made = true;
    } cases[] = {
        {"createthingatpos(" + c + ", 2, vectorset(18, 4, 1), vectorset(0, 0, 0))",
         {0, 1, 0},
         {18, 4, 1},
         -1},
        {"createthingatpos(" + c + ", 2, vectorset(18, 4, 1), vectorset(0, 2, 0))",
         {0, 1, 0},
         {18, 4, 1},
         -1},
        {"createthingatpos(" + c + ", 2, vectorset(18, 4, 1), vectorset(3, 0, 0))",
         {1, 0, 0},
         {18, 4, 1},
         -1},
        {"createthingatposowner(" + c + ", 2, vectorset(18, 4, 1), vectorset(0, 0, 0), 3)",
         {0, 1, 0},
         {18, 4, 1},
         3},
        // The plaque's sprite stands 0.2 above where it is made: unturned,
        // or turned with the older placement (which makes the local player
        // the parent); looking down, its up axis is +y.
        {"createthingatpos(" + p + ", 2, vectorset(18, 4, 1), vectorset(0, 0, -1))",
         {0, 0, -1},
         {18, 4, 1.2f},
         -1},
        {"createthingatposold(" + p + ", 2, vectorset(18, 4, 1), vectorset(0, 0, -1))",
         {0, 0, -1},
         {18, 4.2f, 1},
         0},
        {"createthingatposold(" + p + ", 2, vectorset(18, 4, 1), vectorset(0, 0, 0))",
         {0, 1, 0},
         {18, 4, 1.2f},
         0},
        {"creatething(" + c + ", 22)", {0, -1, 0}, {31, 5, 2.4f}, 22},
        {"createthingatpos(" + c + ", 99, vectorset(18, 4, 1), vectorset(0, 0, 0))",
         {},
         {},
         -1,
         false},
        {"creatething(-1, 22)", {}, {}, -1, false},
    };
    fake::g_players.localThing = &w->things[0];
    for (const auto& k : cases) {
        ASSERT_EQ(run("record(" + k.code + ");"), 1) << k.code;
        ASSERT_EQ(g_records.size(), 1u) << k.code;
        const int index = (int)g_records[0].value;
        g_records.clear();
        if (!k.made) {
            EXPECT_EQ(index, -1) << k.code;
            continue;
        }
        const tThing* t = veskThing_GetByIndex(index);
        ASSERT_NE(t, nullptr) << k.code;
        EXPECT_NEAR(t->orient.forward.x, k.look.x, 1e-5f) << k.code;
        EXPECT_NEAR(t->orient.forward.y, k.look.y, 1e-5f) << k.code;
        EXPECT_NEAR(t->orient.forward.z, k.look.z, 1e-5f) << k.code;
        EXPECT_NEAR(t->pos.x, k.at.x, 1e-5f) << k.code;
        EXPECT_NEAR(t->pos.y, k.at.y, 1e-5f) << k.code;
        EXPECT_NEAR(t->pos.z, k.at.z, 1e-5f) << k.code;
        EXPECT_EQ(t->parent ? (int)t->parent->index : -1, k.parent) << k.code;
    }
}

// Placement: only the extended form changes the sector; the sector a place
// lies in when none is given; a place no sector holds changes nothing. A
// teleport takes the destination's place, orientation and sector.
TEST_F(veskCogVerbsThingPlaceTest, Placement) {
    tThing* crate = &w->things[3];
    tSector* court = crate->sector;
    ASSERT_EQ(pushed("setthingpos(3, vectorset(11, 4, 0.5));"), Pushed{"1"});
    EXPECT_EQ(crate->sector, court);
    EXPECT_EQ(crate->pos.x, 11.0f);
    ASSERT_EQ(pushed("setthingposex(3, vectorset(11, 4, 0.5), -1);"), Pushed{"1"});
    EXPECT_EQ(crate->sector, &w->sectors[1]);
    ASSERT_EQ(pushed("setthingposex(3, vectorset(99, 4, 0.5), -1);"), Pushed{"0"});
    EXPECT_EQ(crate->sector, &w->sectors[1]);
    EXPECT_EQ(crate->pos.x, 11.0f);
    ASSERT_EQ(pushed("setthingposex(3, vectorset(18, 4, 2), 2);"), Pushed{"1"});
    EXPECT_EQ(crate->sector, court);
    EXPECT_EQ(pushed("setthingpos(-1, vectorset(1, 1, 1));"), Pushed{"0"});

    tThing* player = &w->things[0];
    ASSERT_NE(player->attachFlags, 0u);
    ASSERT_EQ(pushed("teleportthing(0, 22);"), Pushed{});
    EXPECT_EQ(player->sector, &w->sectors[5]);
    EXPECT_EQ(player->pos.x, 31.0f);
    EXPECT_NEAR(player->orient.forward.y, -1.0f, 1e-5f);
    // It stands on the landing's floor again.
    EXPECT_EQ(player->attachFlags, (uint32_t)ATTACH_SURFACE);
    EXPECT_EQ(player->attachedTo.surface->sector, &w->sectors[5]);
}

// Turning: a direction is normalised; a zero or non-finite direction, or
// non-finite angles, would make no orientation and change nothing.
TEST_F(veskCogVerbsThingPlaceTest, Looking) {
    tThing* crate = &w->things[3];
    const struct {
        std::string code;
        tVector3 look; // zero: unchanged
    } cases[] = {
        {"setthinglook(3, vectorset(0, 0, 0));", {}},
        {"setthinglook(3, vectorscale(vectorset(0, 1, 0), 1e30 * 1e30));", {}},
        {"setthinglook(3, 7);", {}},
        {"setthinglookpyr(3, vectorset(0, 0, 1e30 * 1e30));", {}},
        {"setthinglook(3, vectorset(0, 3, 0));", {0, 1, 0}},
        // The roll goes: only the look axis counts.
        {"setthinglookpyr(3, vectorset(0, 90, 45));", {-1, 0, 0}},
    };
    for (const auto& k : cases) {
        tVector3 angles = {0, 30, 0};
        gfxMatrix_BuildAngles(&crate->orient, &angles);
        const tMatrix34 before = crate->orient;
        ASSERT_EQ(run(k.code), 1) << k.code;
        const bool same = k.look.x == 0 && k.look.y == 0 && k.look.z == 0;
        const tVector3 want = same ? before.forward : k.look;
        EXPECT_NEAR(crate->orient.forward.x, want.x, 1e-5f) << k.code;
        EXPECT_NEAR(crate->orient.forward.y, want.y, 1e-5f) << k.code;
        EXPECT_NEAR(crate->orient.forward.z, want.z, 1e-5f) << k.code;
        EXPECT_TRUE(std::isfinite(crate->orient.up.z)) << k.code;
        if (!same) {
            EXPECT_NEAR(crate->orient.up.z, 1.0f, 1e-5f) << k.code;
        }
    }
}

// Motion acts on physics things only; a stop ends a path's move, and a
// thing with neither does nothing.
TEST_F(veskCogVerbsThingPlaceTest, Motion) {
    tThing* crate = &w->things[3];
    tThing* lamp = &w->things[4];
    ASSERT_EQ(pushed("setthingvel(3, vectorset(1, 0, 0)); addthingvel(3, vectorset(0, 2, 0));"
                     "setthingvel(4, vectorset(1, 0, 0)); getthingvel(3);"),
              Pushed{"(1 2 0)"});
    EXPECT_EQ(lamp->moveType, MOVE_NONE);
    // An impulse of 40 on a mass of 40.
    ASSERT_EQ(pushed("applyforce(3, vectorset(0, 0, 40)); getthingvel(3);"), Pushed{"(1 2 1)"});
    ASSERT_EQ(pushed("isthingmoving(3); stopthing(3); isthingmoving(3); stopthing(4);"),
              (Pushed{"1", "0"}));
    EXPECT_EQ(crate->moveInfo.physics.velocity.x, 0.0f);
    ASSERT_EQ(
        pushed("movetoframe(10, 1, 10); isthingmoving(10); stopthing(10); isthingmoving(10);"),
        (Pushed{"1", "0"}));
    ASSERT_EQ(pushed("setphysicsflags(3, 0x10000); isthingcrouching(3); clearphysicsflags(3, "
                     "0x10000); iscrouching(3);"),
              (Pushed{"1", "0"}));
}

// The attach flags that say what the carrier field holds and which list
// holds the thing are the engine's: scripts change only the others.
TEST_F(veskCogVerbsThingPlaceTest, AttachFlags) {
    tThing* crate = &w->things[3];
    const std::string floor = std::to_string(w->sectors[2].surfaces[0].index);
    ASSERT_EQ(run("attachthingtosurf(3, " + floor + ");"), 1);
    ASSERT_EQ(crate->attachFlags, (uint32_t)ATTACH_SURFACE);
    const struct {
        const char* code;
        uint32_t flags;
    } cases[] = {
        {"setthingattachflags(3, 0x16);", ATTACH_SURFACE | 0x10},
        {"clearthingattachflags(3, 0x11);", ATTACH_SURFACE},
        {"setthingattachflags(3, 0x8);", ATTACH_SURFACE | ATTACH_HELD},
        {"clearthingattachflags(3, -1);", ATTACH_SURFACE},
        {"attachthingtothingex(3, 22, 0x13);", ATTACH_THING | 0x10},
        {"attachthingtothingex(3, 3, 0x20);", ATTACH_THING | 0x10},
        {"detachthing(3);", 0},
        {"attachthingtosurf(3, 40); clearthingattachflags(3, 1);", ATTACH_SURFACE},
    };
    for (const auto& k : cases) {
        ASSERT_EQ(run(k.code), 1) << k.code;
        EXPECT_EQ(crate->attachFlags, k.flags) << k.code;
    }
    EXPECT_EQ(crate->attachedTo.surface, &w->surfaces[40]);
    ASSERT_EQ(pushed("getattachflags(3); getthingattachflags(-1);"), (Pushed{"1", "-1"}));
}

// The sector's list from its head (the thing that entered last).
TEST_F(veskCogVerbsThingPlaceTest, SectorLists) {
    const tSector* landing = &w->sectors[5];
    std::vector<std::string> listed;
    for (const tThing* t = landing->things; t; t = t->nextInSector)
        listed.push_back(std::to_string(t->index));
    ASSERT_GE(listed.size(), 2u);
    std::string code = "t = firstthinginsector(5); record(t);"
                       "while (t != -1) { t = nextthinginsector(t); record(t); }"
                       "record(prevthinginsector(" +
                       listed[1] + "));";
    ASSERT_EQ(run(code, {{"int", "t", std::nullopt, {"local"}}}), 1);
    std::vector<std::string> seen;
    for (const CogRecord& r : g_records) seen.push_back(std::to_string((int)r.value));
    listed.push_back("-1");
    listed.push_back(listed[0]);
    EXPECT_EQ(seen, listed);
}

} // namespace
