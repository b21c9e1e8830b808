// What the thing verbs tell the other machines of a network game, and when.
#include "Engine/veskModel.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskTemplate.h"
#include "Render/gfxKeyframe.h"
#include "ThingVerbLevel.h"

namespace {

using veskCogVerbsThingSyncTest = ThingVerbLevelTest;
using Sent = std::vector<std::string>;

// On the host of a network game, from a running handler: each verb's
// message, in order, queued changes sent at the end of the frame. Things:
// 3 a crate, 4 a lamp, 9 the walker, 10 the door, 18 a crate with its model,
// 22 a mark; a new thing (@) takes the first free record.
TEST_F(veskCogVerbsThingSyncTest, WhatEachVerbSends) {
    playNetwork();
    const std::string crate = std::to_string(veskTemplate_Find("crate")->index);
    const std::string key = std::to_string(veskPuppet_LoadKeyframe("figstand.key")->index);
    const std::string door = std::to_string(veskModel_Load("door.3do", 1)->index);
    const struct {
        std::string code;
        Sent sent;
    } cases[] = {
        {"creatething(" + crate + ", 22);", {"create @ at 22 reliable"}},
        {"createthingnr(" + crate + ", 22);", {"create @ at 22 once"}},
        {"createthinglocal(" + crate + ", 22);", {}},
        {"createthingatpos(" + crate + ", 2, '18 4 1', '0 0 0');", {"create @ at none reliable"}},
        {"createthingatposnr(" + crate + ", 2, '18 4 1', '0 0 0');", {"create @ at none once"}},
        {"createthingatposowner(" + crate + ", 2, '18 4 1', '0 0 0', 3);",
         {"createat @ parent 3 reliable"}},
        {"createthingatposold(" + crate + ", 2, '18 4 1', '0 0 0');",
         {"create @ at none reliable"}},
        // Told before the removal.
        {"destroything(3);", {"destroy 3 live"}},
        {"setthingpos(3, '18 4 1'); setthingposex(3, '18 4 1', 2); teleportthing(3, 22);",
         {"pos 3", "pos 3", "pos 3"}},
        // Queued: the position bit, the state bit, each thing once.
        {"setthingvel(3, '1 0 0'); applyforce(3, '0 0 1'); setthinglook(3, '1 0 0');"
         "setthingflags(9, 0x10); setcollidetype(9, 2); setphysicsflags(3, 0x1000);",
         {"state 3", "pos 3", "state 9"}},
        {"setthingvel(4, '1 0 0'); setthingflags(4, 0); syncthingpos(4); syncthingstate(22);",
         {"pos 4", "state 22"}},
        {"attachthingtothing(3, 18); setthingattachflags(3, 0x10); detachthing(3);"
         "syncthingattachment(3); clearthingattachflags(3, 0x1);",
         {"attach 3 reliable", "attach 3 reliable", "attach 3 reliable", "attach 3 once"}},
        {"movetoframe(10, 1, 10); skiptoframe(10, 2, 10); stopthing(10); movetoframe(10, 3, 10);",
         {"pathmove 10 kind 0 frame 1", "pathmove 10 kind 1 frame 2",
          "pathmove 10 kind 2 frame 0"}},
        {"jumptoframe(10, 1, 1); rotatepivot(10, 2, 1);", {}},
        {"t = playkey(9, " + key + ", 1, 0); stopkey(9, t, 0.5); stopkey(9, t + 1, 0.5);",
         {"playkey 9 id 65537", "stopkey 9 id 65537"}},
        // On the track after the one still fading out.
        {"playmode(9, 1); playmode(9, 45);", {"mode 9 1 id 65538"}},
        {"setarmedmode(9, 1); setarmedmode(9, 3);", {"state 9"}},
        {"setthingmodel(18, " + door + "); setthingmodel(18, " + door + ");", {"model 18"}},
        {"damagething(9, 5, 1, 0); damagething(9, 0, 1, 0);", {"damage 9 by 0"}},
    };
    for (const auto& k : cases) {
        int made = 0;
        while (veskThing_GetByIndex(made)) ++made;
        Sent sent = k.sent;
        for (std::string& s : sent)
            if (size_t at = s.find('@'); at != std::string::npos)
                s.replace(at, 1, std::to_string(made));
        ASSERT_EQ(run(k.code, {{"int", "t", std::nullopt, {"local"}}}), 1) << k.code;
        veskThing_SendSync();
        EXPECT_EQ(g_sync, sent) << k.code;
        g_sync.clear();
        // The next case starts afresh.
        veskThing_Free(veskThing_GetByIndex(made));
        w->things[3].flags &= ~THINGF_REMOVE;
    }
}

// Nothing is told outside a network game or from a cog that keeps its
// changes (flag 0x200); damage is told only by the host.
TEST_F(veskCogVerbsThingSyncTest, WhenNothingIsSent) {
    const std::string code = "setthingpos(3, '18 4 1'); setthingvel(3, '1 0 0');"
                             "movetoframe(10, 1, 10); destroything(22);";
    auto sent = [&](void (*prepare)(tCog*)) {
        g_sync.clear();
        setup = prepare;
        EXPECT_EQ(run(code), 1);
        veskThing_SendSync();
        w->things[22].flags &= ~THINGF_REMOVE;
        return g_sync.size();
    };
    EXPECT_EQ(sent([](tCog*) {}), 0u);
    playNetwork();
    EXPECT_EQ(sent([](tCog*) {}), 4u);
    EXPECT_EQ(sent([](tCog* c) { c->flags |= COGFLAG_NO_SYNC; }), 0u);
    g_sync.clear();
    setup = nullptr;
    playNetwork(false);
    ASSERT_EQ(run("damagething(9, 5, 1, 0);"), 1);
    EXPECT_TRUE(g_sync.empty());
}

} // namespace
