// The sample level's thing scripts on the engine tick: the lift carries the
// player up and back and lets it fall when it goes; the store's pad takes
// the player to the landing; the court's spawner drops three crates; a
// medkit heals.
#include <cstring>

#include "CogLevel.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskPlayerAction.h"
#include "Engine/veskSurface.h"
#include "Engine/veskTemplate.h"
#include "SampleLevel.h"

namespace {

class veskCogVerbsThingSceneTest : public CogLevelTest {
protected:
    void SetUp() override {
        CogLevelTest::SetUp();
        startScripts(true);
        fake::g_players.numSlots = 1;
        ASSERT_EQ(veskMain_LoadStatic("static.vxl"), 1) << testSinks().error;
        writeLevel("scene.vxl", dg::sampleLevel1());
        ASSERT_EQ(veskMain_OpenLevel("scene.vxl"), 1) << testSinks().error;
        w = veskWorld_pCurWorld;
        player = &w->things[0];
        w->playerThing = player;
        fake::g_players.localThing = player;
        veskMain_BeginPlay();
    }
    static void runFor(uint32_t ms) {
        const uint32_t until = veskTime_gameMs + ms;
        while (veskTime_gameMs < until) tick();
    }
    // Stands the player there facing the yaw, at its height over what is
    // under it, and lets it find its floor there as a placed thing does: a
    // falling body only takes a floor within its sphere's reach.
    void stand(tVector3 at, float yaw) {
        veskThing_Detach(player);
        ASSERT_EQ(sampleLevel_Place(player, {"here", at, 0.0f, yaw}), 1);
        player->moveInfo.physics.velocity = tVector3{};
        veskPhysics_FindFloor(player, 1);
        runFor(200);
    }
    tWorld* w = nullptr;
    tThing* player = nullptr;
};

// Called down from the landing, the lift takes the player standing on its
// face up a unit and a half and, called from there, back down. The player's
// body, a sphere of 0.3, keeps its centre 0.9 over what it stands on (the
// landing's floor at 1.5, the lift's top a half over its centre) and
// reaches the switches from its eye, 0.85 above that.
TEST_F(veskCogVerbsThingSceneTest, TheLiftCarriesThePlayerUpAndBack) {
    tThing* lift = &w->things[13];
    const auto [lower, upper] = dg::sampleLiftSwitches(dg::sampleLevel1());
    ASSERT_EQ(lift->pos.z, 2.505f);
    // At the lower switch, beside the lift; the lift comes down.
    stand({33.65f, 2.3f, 2.4f}, -90);
    veskPlayerAction_Activate(player);
    EXPECT_EQ(w->surfaces[lower].face.cel, 1);
    runFor(3500);
    EXPECT_NEAR(lift->pos.z, 1.005f, 1e-4f);
    EXPECT_EQ(w->surfaces[lower].face.cel, 0);
    // On it, at the same switch: up.
    stand({33.65f, 0.8f, 2.405f}, -90);
    EXPECT_EQ(player->attachFlags, (uint32_t)ATTACH_FACE);
    EXPECT_EQ(player->attachedTo.thing, lift);
    veskPlayerAction_Activate(player);
    runFor(3500);
    EXPECT_NEAR(lift->pos.z, 2.505f, 1e-4f);
    EXPECT_NEAR(player->pos.z, 3.905f, 0.01f);
    EXPECT_EQ(player->attachedTo.thing, lift);
    // Over it, the upper switch: down again with it.
    stand({33.5f, 0.35f, player->pos.z}, 180);
    veskPlayerAction_Activate(player);
    EXPECT_EQ(w->surfaces[upper].face.cel, 1);
    runFor(3500);
    EXPECT_NEAR(lift->pos.z, 1.005f, 1e-4f);
    EXPECT_NEAR(player->pos.z, 2.405f, 0.01f);
}

// Destroyed under the player, the lift lets it go: it falls.
TEST_F(veskCogVerbsThingSceneTest, DestroyingTheLiftDropsItsRider) {
    tThing* lift = &w->things[13];
    stand({33.5f, 0.5f, 3.905f}, 0);
    ASSERT_EQ(player->attachedTo.thing, lift);
    ASSERT_EQ(run("destroything(13);"), 1);
    tick();
    EXPECT_EQ(lift->type, THING_FREE);
    EXPECT_EQ(player->attachFlags, 0u);
    EXPECT_EQ(lift->firstAttached, nullptr);
    const float z = player->pos.z;
    runFor(200);
    EXPECT_LT(player->pos.z, z - 0.05f);
}

// Walking into the store's pad takes the player to the landing's mark,
// facing as the mark faces, standing on the landing's floor, in sparks.
TEST_F(veskCogVerbsThingSceneTest, ThePadTakesThePlayerToTheLanding) {
    int sparks = 0;
    stand({16.6f, 11.0f, 0.9f}, 90);
    player->moveInfo.physics.velocity = {-2, 0, 0};
    for (int i = 0; i < 30 && player->sector != &w->sectors[5]; ++i) tick();
    EXPECT_EQ(player->sector, &w->sectors[5]);
    EXPECT_NEAR(player->pos.x, 31.0f, 0.2f);
    EXPECT_NEAR(player->pos.y, 5.0f, 0.2f);
    EXPECT_NEAR(player->orient.forward.y, -1.0f, 1e-4f);
    EXPECT_EQ(player->attachFlags, (uint32_t)ATTACH_SURFACE);
    for (int32_t i = 0; i <= w->lastThing; ++i)
        if (w->things[i].type == THING_PARTICLE && w->things[i].lifetime) ++sparks;
    EXPECT_EQ(sparks, 2);
}

// Three crates at 2, 4 and 6 seconds, and no more.
TEST_F(veskCogVerbsThingSceneTest, TheSpawnerStopsAtThree) {
    auto crates = [&] {
        int n = 0;
        for (int32_t i = 0; i <= w->lastThing; ++i)
            if (w->things[i].type != THING_FREE && !strcmp(w->things[i].templ->name, "crate")) ++n;
        return n;
    };
    const int before = crates();
    const int expected[] = {0, 1, 2, 3, 3};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(crates() - before, expected[k]) << "at " << veskTime_gameMs;
        runFor(2000);
    }
}

// Touching a medkit takes it: the taker heals 25, no further than its
// maximum.
TEST_F(veskCogVerbsThingSceneTest, AMedkitHeals) {
    tThing* medkit = &w->things[1];
    for (const auto& [health, healed] : {std::pair{50.0f, 75.0f}, {90.0f, 100.0f}}) {
        player->typeInfo.actor.health = health;
        medkit->flags &= ~THINGF_FROZEN;
        medkit->typeInfo.item.nextTouch = 0;
        stand({10.4f, 4.65f, 0.9f}, -90);
        player->moveInfo.physics.velocity = {1, 0, 0};
        runFor(500);
        EXPECT_EQ(player->typeInfo.actor.health, healed) << health;
        EXPECT_NE(medkit->flags & THINGF_FROZEN, 0u) << health;
    }
}

} // namespace
