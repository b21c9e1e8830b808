// The game player records on the sample level: the engine with the real
// players layer and recording script stand-ins (the players layer's test
// stand-ins, with the thing messages that carry parameters), level1 open and
// play begun, the bubbles' tick hook installed and the records set up for a
// new game. A walker can be made anywhere, a blade's base and direction
// read, and the game clock stepped by hand.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../Gameplay/GameplayFixture.h"
#include "Engine/veskCamera.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskTime.h"
#include "General/stdRand.h"
#include "Main/vxBubble.h"
#include "Main/vxPlayer.h"
#include "Main/vxSaber.h"
#include "Render/gfxModel.h"
#include "Render/gfxRender.h"

namespace saber {

class RecordsTest : public fake::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        play::resetLayer();
        play::g_messages.clear();
        tEngineServices s = play::services();
        s.script.sendMessageToThingEx = [](tThing* t, tThing* source, int m, float p0, float, float,
                                           float) {
            play::g_messages.push_back(
                "thing " + std::to_string(t->index) + " " + std::to_string(m) + " from " +
                (source ? std::to_string(source->index) : "none") + " " + play::num(p0));
            return 0.0f;
        };
        moreServices(&s);
        veskMain_SetServices(&s);
        ASSERT_EQ(veskMain_Startup(hs), 1);
        afterStartup();
        ASSERT_EQ(veskCamera_Startup(), 1);
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
        // What the level scatters at random lies the same in every test.
        stdRand_Seed(1);
        ASSERT_EQ(veskMain_OpenLevel(levelName()), 1) << testSinks().error;
        veskCamera_Open();
        veskMain_BeginPlay();
        player = veskPlayer_GetLocalThing();
        ASSERT_NE(player, nullptr);
        vxBubble_Startup();
        vxBubble_Reset();
        beforeRecords();
        vxPlayer_SetupRecords();
        vxPlayer_InitPlayers();
        play::g_messages.clear();
        setClock(1000, 0.02f);
    }
    void TearDown() override {
        vxPlayer_FreeRecords();
        vxBubble_Reset();
        veskCamera_ReleaseCanvas();
        veskMain_CloseLevel();
        veskCamera_Shutdown();
        play::resetLayer();
        veskMain_FreeStatic();
        veskMain_Shutdown();
        EngineTest::TearDown();
    }
    // What a test changes of the level before the records link it.
    virtual void beforeRecords() {}
    // Neighbours a test adds, what it starts before the level, and the level.
    virtual void moreServices(tEngineServices*) {}
    virtual void afterStartup() {}
    virtual const char* levelName() { return "level1.vxl"; }

    static void setClock(uint32_t gameMs, float frameSecs) {
        veskTime_gameMs = gameMs;
        veskTime_frameSecs = frameSecs;
    }

    // A walker at the place facing the yaw, in the sector there.
    static tThing* walker(tVector3 pos, float yaw) {
        tSector* sector = veskSector_FindAtPos(veskWorld_pCurWorld, &pos);
        const tVector3 angles = {0.0f, yaw, 0.0f};
        tMatrix34 orient;
        gfxMatrix_BuildAngles(&orient, &angles);
        return veskThing_Create(veskTemplate_Find("walker"), &pos, &orient, sector, nullptr);
    }
    static void turn(tThing* t, float yaw) {
        const tVector3 angles = {0.0f, yaw, 0.0f};
        gfxMatrix_BuildAngles(&t->orient, &angles);
        nextFrame();
    }
    // Node matrices are built once a renderer frame.
    static void nextFrame() {
        gfxRender_BeginFrame();
        gfxRender_EndFrame();
    }
    // The world matrix of the thing's primary weapon joint.
    static tMatrix34 joint(tThing* t, int which = VXSABER_JOINT_PRIMARY) {
        tMatrix34 place = t->orient, m{};
        place.pos = t->pos;
        gfxModel_GetNodeMatrix(&t->render, &place, t->puppetClass->joints[which], &m);
        return m;
    }

public:
    // Things made from the template, among the level's.
    static int countOf(const char* templ) {
        const tTemplate* wanted = veskTemplate_Find(templ);
        int n = 0;
        tWorld* w = veskWorld_pCurWorld;
        for (int32_t i = 0; i <= w->lastThing; ++i)
            n += w->things[i].type != THING_FREE && w->things[i].templ == wanted;
        return n;
    }

protected:
    static tVector3 along(const tVector3& from, const tVector3& dir, float d) {
        return {from.x + dir.x * d, from.y + dir.y * d, from.z + dir.z * d};
    }

    tThing* player = nullptr;
};

} // namespace saber
