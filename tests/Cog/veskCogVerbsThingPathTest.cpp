// The thing verbs of paths, keys, puppets, models, joints and bins, on the
// sample level; and the root motion of a path thing's key.
#include "Engine/veskModel.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskTrackThing.h"
#include "Render/gfxKeyframe.h"
#include "Render/gfxModel.h"
#include "Render/gfxPuppet.h"
#include "ThingVerbLevel.h"
#include "dgKey.h"

namespace {

using veskCogVerbsThingPathTest = ThingVerbLevelTest;
using Pushed = std::vector<std::string>;

// Things of level1: 3 a crate, 18 a crate showing its model, 9 the walker (its class maps joints 1
// and 2 to the head and torso nodes), 10 the door (frames at x 9, 11 and 13, the last turned a
// quarter), 13 the lift (its second frame below the floor).
TEST_F(veskCogVerbsThingPathTest, WhatTheVerbsPush) {
    const int door = veskModel_Load("door.3do", 1)->index;
    const int crate = veskModel_Load("crate.3do", 1)->index;
    const std::string d = std::to_string(door), c = std::to_string(crate);
    const struct {
        std::string code;
        Pushed pushed;
    } cases[] = {
        {"getgoalframe(10); getgoalframe(3); getcurframe(999);", {"0", "0", "0"}},
        {"pathmovepause(10); pathmoveresume(10);", {"-1", "-1"}},
        {"movetoframe(10, 2, 10); pathmovepause(10); pathmoveresume(10); pathmoveresume(10);"
         "getgoalframe(10);",
         {"10", "10", "-1", "2"}},
        {"playmode(9, 45); playmode(9, -1); playmode(3, 1);", {"-1", "-1", "-1"}},
        {"getmajormode(9); getmajormode(3);", {"0", "-1"}},
        {"getthingmodel(18); getthingmodel(22);", {c, "-1"}},
        {"setthingmodel(18, " + d + "); getthingmodel(18); setthingmodel(18, " + d + ");",
         {c, d, "-1"}},
        {"getthingjointangle(9, 1); setthingjointangle(9, 1, 30); getthingjointangle(9, 1);"
         "getthingjointangle(9, 0); getthingjointangle(9, 10); getthingjointangle(3, 1);",
         {"0f", "30f", "-1f", "-1f", "-1f"}},
    };
    for (const auto& k : cases) EXPECT_EQ(pushed(k.code), k.pushed) << k.code;
}

// Placing on a frame at once: into the sector given, else the first that
// holds the frame; none holds it: nothing changes. A pivot turn of time 0
// takes a second; a negative time turns the other way.
TEST_F(veskCogVerbsThingPathTest, JumpsAndTurns) {
    tThing* door = &w->things[10];
    tThing* lift = &w->things[13];
    const tVector3 liftAt = lift->pos;
    ASSERT_EQ(run("jumptoframe(10, 2, -1); jumptoframe(13, 1, -1);"), 1);
    EXPECT_EQ(door->pos.x, 13.0f);
    EXPECT_NEAR(door->orient.forward.x, -1.0f, 1e-5f);
    EXPECT_EQ(door->sector, veskSector_FindAtPos(w, &door->pos));
    EXPECT_EQ(lift->pos.z, liftAt.z);
    ASSERT_EQ(run("jumptoframe(13, 1, 5);"), 1);
    EXPECT_EQ(lift->pos.z, 1.005f);
    EXPECT_EQ(lift->sector, &w->sectors[5]);

    const tPathInfo& p = door->moveInfo.path;
    const struct {
        const char* code;
        float yaw, rate;
    } turns[] = {
        {"rotatepivot(10, 2, 0);", 90, 1},
        {"rotatepivot(10, 2, -2);", -90, 0.5f},
        {"rotatepivot(10, 3, 1);", 0, 0},
    };
    for (const auto& k : turns) {
        veskTrackThing_Stop(door);
        ASSERT_EQ(run(k.code), 1) << k.code;
        EXPECT_EQ((p.flags & PATH_ROTATING) != 0, k.rate != 0) << k.code;
        if (!k.rate) continue;
        EXPECT_EQ(p.totalRotation.y, k.yaw) << k.code;
        EXPECT_EQ(p.rotationRate, k.rate) << k.code;
    }
}

// A joint names a node of the model only through the class, within the
// model: the class's numbers are not trusted.
TEST_F(veskCogVerbsThingPathTest, Joints) {
    tThing* walker = &w->things[9];
    const uint32_t numNodes = gfxModel_OfThing(&walker->render)->numNodes;
    walker->puppetClass->joints[5] = (int32_t)numNodes;
    walker->puppetClass->joints[6] = 99;
    ASSERT_EQ(run("amputatejoint(9, 5); amputatejoint(9, 6); setthingjointangle(9, 5, 9);"
                  "amputatejoint(9, 10); amputatejoint(9, -1); amputatejoint(3, 1);"
                  "amputatejoint(9, 1);"),
              1);
    for (uint32_t i = 0; i < numNodes; ++i) {
        EXPECT_EQ(walker->render.nodeHidden[i], i == 2 ? 1u : 0u) << i;
        EXPECT_EQ(walker->render.nodeRotations[i].x, 0.0f) << i;
    }
}

// Bins of player things through the players' entries: weapon numbers 0..10
// name their weapon's bin; bins outside 0..199 are refused, and so is a
// current weapon bin outside them.
TEST_F(veskCogVerbsThingPathTest, Bins) {
    static int s_current;
    static int s_def;
    s_current = 7;
    tPlayerServices& p = veskServices_cur.players;
    p.getWeaponBin = [](int n) { return n == 0 ? -1 : 100 + n; };
    p.getBinAmount = [](tThing*, int bin) { return (float)bin; };
    p.setBinAmount = [](tThing*, int bin, float v) {
        g_sync.push_back("set " + std::to_string(bin) + " " + std::to_string((int)v));
        return v;
    };
    p.changeBinAmount = [](tThing*, int bin, float d) { return (float)bin + d; };
    p.getBinMin = [](tThing*, int) { return -5.0f; };
    p.getBinMax = [](tThing*, int bin) { return (float)bin * 2; };
    p.getDefinedBinDef = [](tThing*, int bin) {
        return bin == 50 ? reinterpret_cast<tBinDef*>(&s_def) : nullptr;
    };
    p.getBinCog = [](const tBinDef*) { return veskCog_GetCog(0); };
    p.getCurWeapon = [](tThing*) { return s_current; };
    p.setCurWeapon = [](tThing*, int bin) { s_current = bin; };
    int record;
    w->things[0].player = reinterpret_cast<tPlayerInfo*>(&record);
    const struct {
        const char* code;
        Pushed pushed;
    } cases[] = {
        {"getinv(0, 3); getinv(0, 11); getinv(0, 200); getinv(0, 0); getinv(3, 11);",
         {"103f", "11f", "0f", "0f", "0f"}},
        {"changeinv(0, 11, 2); changeinv(0, -1, 2); changeinv(9, 11, 2);", {"13f", "0f", "0f"}},
        {"getinvcog(0, 50); getinvcog(0, 51); getinvcog(0, 250);", {"0", "-1", "-1"}},
        {"getinvmin(0, 11); getinvmax(0, 11); getinvmin(0, 200); getinvmax(0, -3);",
         {"-5f", "22f", "-1f", "-1f"}},
        {"getcurinvweapon2(0); getcurinvweapon2(3);", {"7", "-1"}},
        {"setcurinvweapon(0, 3); getcurinvweapon2(0);", {"103"}},
        {"setcurinvweapon(0, 250); getcurinvweapon2(0);", {"103"}},
        {"setcurinvweapon(0, 199); getcurinvweapon2(0);", {"199"}},
        {"setcurinvweapon(0, -5); getcurinvweapon2(0);", {"-1"}},
    };
    for (const auto& k : cases) EXPECT_EQ(pushed(k.code), k.pushed) << k.code;
    ASSERT_EQ(run("setinv(0, 12, 4); setinv(0, 1, 5); setinv(0, 200, 6); setinv(9, 12, 4);"), 1);
    EXPECT_EQ(g_sync, (std::vector<std::string>{"set 12 4", "set 101 5"}));
}

// A key whose root node walks one unit along +y in a second, held at its end.
dg::KeyFile slide() {
    dg::KeyFile key;
    key.frames = 17;
    key.fps = 16;
    key.joints = 2;
    dg::KeyNode root;
    root.number = 0;
    root.mesh = "door";
    dg::KeyEntry start, end;
    start.flags = end.flags = 1;
    start.dpos = {0, 1.0f / 16, 0};
    end.frame = 16;
    end.pos = {0, 1, 0};
    root.entries = {start, end};
    key.nodes = {root};
    return key;
}

// A path thing playing a key is carried by its root node's walk from where
// the key began, with collision: it ends a unit from there, or short of a
// body it cannot push through a wall.
TEST_F(veskCogVerbsThingPathTest, RootMotion) {
    ASSERT_EQ(dg::writeKey(tempPath("3do/key/slide.key"), slide()), 1);
    open({}, [](dg::VxlFile& f) {
        f.keyframes.push_back("slide.key");
        dg::VxlTemplate slider;
        slider.name = "slider";
        slider.params = "type=cog collide=1 move=path size=0.3 model3d=door.3do puppet=walker.pup";
        f.templates.push_back(slider);
        dg::VxlThing t;
        t.index = 30;
        t.templ = "slider";
        t.name = "slider";
        t.pos = {16, 7, 0.5f};
        t.sector = 2;
        t.params = "numframes=1 frame=(16/7/0.5:0/0/0)";
        f.things.push_back(t);
    });
    tThing* slider = &w->things[30];
    ASSERT_EQ(slider->moveType, MOVE_PATH);
    const int key = veskPuppet_LoadKeyframe("slide.key")->index;
    const std::string play = "playkey(30, " + std::to_string(key) + ", 1, 0x4);";
    for (bool blocked : {false, true}) {
        tThing* player = &w->things[0];
        if (blocked) {
            // Against the north wall, in the slider's way.
            player->pos = {16, 7.82f, 0.2f};
            veskThing_MoveToSector(player, slider->sector, 1);
        }
        slider->pos = {16, 7, 0.5f};
        ASSERT_EQ(pushed(play), Pushed{"0"}) << blocked;
        EXPECT_EQ(slider->moveInfo.path.basePos.y, 7.0f);
        for (int i = 0; i < 75; ++i) tick();
        if (!blocked) {
            EXPECT_NEAR(slider->pos.y, 8.0f, 1e-3f);
            EXPECT_NEAR(slider->pos.x, 16.0f, 1e-5f);
        } else {
            // Held back by the body it crushes, well short of its end.
            EXPECT_LT(slider->pos.y, 7.6f);
            EXPECT_GT(slider->pos.y, 7.2f);
            EXPECT_LT(player->typeInfo.actor.health, 100.0f);
        }
        ASSERT_EQ(run("stopkey(30, 0, 0);"), 1);
    }
}

} // namespace
