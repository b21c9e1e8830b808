// The thing verbs of actors, damage, items and the actor values, on the
// sample level.
#include <cstring>
#include <functional>

#include "Engine/veskMain.h"
#include "Engine/veskTemplate.h"
#include "ThingVerbLevel.h"

namespace {

using veskCogVerbsThingActorTest = ThingVerbLevelTest;
using Pushed = std::vector<std::string>;

// Things of level1: 0 the player (health 100 of 100), 1 a medkit, 3 a crate,
// 9 the court's gunner (an actor, health 40 of 40, its first weapon the
// bolt), 22 a mark.
TEST_F(veskCogVerbsThingActorTest, WhatTheVerbsPush) {
    const std::string bolt = std::to_string(veskTemplate_Find("bolt")->index);
    w->things[9].typeInfo.actor.health = 10;
    veskMain_frameCount = 2;
    w->things[9].drawFrame = 1;
    const struct {
        const char* code;
        Pushed pushed;
    } cases[] = {
        {"getthinghealth(9); gethealth(3);", {"10f", "-1f"}},
        {"healthing(9, -5); healthing(3, 5); gethealth(9);", {"10f"}},
        {"healthing(9, 25); gethealth(9); healthing(9, 25); gethealth(9);", {"35f", "40f"}},
        {"sethealth(9, 55); healthing(9, 1); gethealth(9);", {"40f"}},
        {"setlifeleft(3, 1.5); getlifeleft(3); setlifeleft(3, -1); getlifeleft(3);",
         {"1.5f", "1.5f"}},
        {"setlifeleft(3, 0); getlifeleft(3); getlifeleft(-1);", {"0f"}},
        {"getthingrespawn(1); getthingrespawn(3);", {"30f"}},
        {"getthinguserdata(-1); setthinguserdata(3, 2); getthinguserdata(3);", {"-1f", "2f"}},
        {"setheadlightintensity(9, 0.5); getheadlightintensity(9, 7);", {"0.5f", "0.5f"}},
        {"setheadlightintensity(3, 0.5);", {"-1f"}},
        // With only the thing, the thing is the dropped value and the thing
        // is read from the cell below.
        {"getheadlightintensity(9);", {"-1f"}},
        {"setthingmaxheadpitch(-1, 3); setthingminheadpitch(999, 3);", {}},
        {"setthingmaxheadpitch(9, 60); setthingmaxheadpitch(9, 50);", {"0f", "60f"}},
        {"getactorweapon(3, 1); getactorweapon2(9, 3); getactorweapon2(9, 1);", {"-1", bolt}},
        {"haslos(0, 4); haslos(0, 999);", {"1", "-1"}},
        // Drawn in this frame or the one before, or not.
        {"isthingvisible(3); isthingvisible(9); isthingvisible(-1);", {"0", "1", "0"}},
    };
    for (const auto& c : cases) EXPECT_EQ(pushed(c.code), c.pushed) << c.code;
}

// The per-type block is one storage: the actor values touch actors and
// players only, never another type's block.
TEST_F(veskCogVerbsThingActorTest, ActorValuesKeepToActors) {
    tThing* medkit = &w->things[1];
    const tItemInfo before = medkit->typeInfo.item;
    ASSERT_EQ(pushed("setthingfireoffset(1, vectorset(1, 2, 3)); setactorextraspeed(1, 9);"
                     "setthingmaxheadpitch(1, 9); setthingminheadpitch(1, 9);"
                     "setactorheadpyr(1, vectorset(1, 2, 3)); setactorweapon(1, 1, 0);"
                     "getthingfireoffset(1);"),
              (Pushed{"-1f", "-1f", "(0 0 0)"}));
    EXPECT_EQ(memcmp(&medkit->typeInfo.item, &before, sizeof before), 0);
    const int blast = (int)veskTemplate_Find("blast")->index;
    ASSERT_EQ(pushed("setthingfireoffset(9, vectorset(1, 2, 3)); setactorextraspeed(9, 2);"
                     "setactorweapon(9, 2, " +
                     std::to_string(blast) +
                     "); getthingfireoffset(9); getactorweapon2(9, 2);"
                     "setactorweapon(9, 2, -1); getactorweapon(9, 2);"),
              (Pushed{"(1 2 3)", std::to_string(blast), "-1"}));
    EXPECT_EQ(w->things[9].typeInfo.actor.extraSpeed, 2.0f);
}

// Thing parameters from a text, as a level's thing line gives them; "type"
// takes the rule of setthingtype, "move" keeps the kind of move.
TEST_F(veskCogVerbsThingActorTest, ParseArg) {
    tThing* crate = &w->things[3];
    tThing* door = &w->things[10];
    const uint32_t frames = door->moveInfo.path.numFrames;
    const struct {
        const char* text;
        int thing;
        std::function<bool()> check;
    } cases[] = {
        {"collide=0 light=0.5", 3, [&] { return crate->collideType == 0 && crate->light == 0.5f; }},
        {"Mass=12", 3, [&] { return crate->moveInfo.physics.mass == 12.0f; }},
        {"move=physics mass=13", 3, [&] { return crate->moveInfo.physics.mass == 13.0f; }},
        {"move=path", 3, [&] { return crate->moveType == MOVE_PHYSICS; }},
        {"move=none", 10,
         [&] { return door->moveType == MOVE_PATH && door->moveInfo.path.numFrames == frames; }},
        {"type=free", 3, [&] { return crate->type == THING_COG; }},
        {"type=player", 3, [&] { return crate->type == THING_COG; }},
        {"type=item", 3, [&] { return crate->type == THING_ITEM; }},
        {"type=actor health=5", 9,
         [&] {
             return w->things[9].type == THING_ACTOR && w->things[9].typeInfo.actor.health == 5;
         }},
    };
    for (const auto& k : cases) {
        ASSERT_EQ(run("parsearg(" + std::to_string(k.thing) + ", \"" + k.text + "\");"), 1)
            << k.text;
        EXPECT_TRUE(k.check()) << k.text;
    }
}

// "skill" to the target's class cog: its answer here, 0.0 when a player of
// a network game answers on its own machine; -1.0 without a class cog.
TEST_F(veskCogVerbsThingActorTest, SkillTarget) {
    dg::CogFile f;
    f.symbols = {{"message", "skill", std::nullopt, {}}};
    f.code = "skill: record(getparam(0)); returnex(getsenderref() * 10 + getsourceref()); return;";
    writeScript("skill.cog", f);
    open({"skill.cog"});
    w->things[9].classCog = cog(1);
    w->things[0].classCog = cog(1);
    EXPECT_EQ(pushed("skilltarget(9, 3, 7, 8); skilltarget(3, 9, 1, 1); skilltarget(9, -1, 1, 1);"),
              (Pushed{"93f", "-1f", "-1f"}));
    ASSERT_EQ(g_records.size(), 1u);
    EXPECT_EQ(g_records[0].value, 7.0f);
    int player;
    w->things[0].player = reinterpret_cast<tPlayerInfo*>(&player);
    playNetwork();
    g_sent.clear();
    EXPECT_EQ(pushed("skilltarget(0, 3, 1, 1);"), Pushed{"0f"});
    EXPECT_EQ(g_sent, (std::vector<std::string>{"1 25 -1"}));
    EXPECT_EQ(g_records.size(), 1u);
}

} // namespace
