// The light-saber blade on the sample level: growth and light, the swept
// cut with its sub-steps, blocks, one hurt per activation, the spark
// limit and the flicker.
#include <algorithm>
#include <cmath>

#include "General/stdRand.h"
#include "SaberFixture.h"

namespace {

constexpr float kFull = 0.12f;
constexpr float kDamage = 10.0f;

class vxSaberTest : public saber::RecordsTest {
protected:
    // A walker in the court with a red blade of its own, shown at full
    // length and cutting.
    tThing* armed(tVector3 pos, float yaw, float reach = 1.0f) {
        tThing* t = walker(pos, yaw);
        if (!t || !vxPlayer_AttachRecord(t)) return nullptr;
        vxSaber_Setup(t, "saberred1.mat", "saberred0.mat", 0.0032f, 0.0018f, kFull,
                      veskTemplate_Find("+ssparks_wall"), veskTemplate_Find("+ssparks_blood"),
                      veskTemplate_Find("+ssparks_saber"));
        t->gameInfo->blade.length = kFull;
        t->gameFlags |= GAMEF_BLADE | GAMEF_BLADE_HITS;
        vxSaber_Enable(t, kDamage, reach, 0.0f);
        return t;
    }
    // A walker whose sphere the blade's line from the joint meets `d` along.
    tThing* target(tThing* owner, float d, float yaw) {
        const tMatrix34 m = joint(owner);
        return walker(along(m.pos, m.forward, d), yaw);
    }
    static float health(const tThing* t) { return t->typeInfo.actor.health; }
};

TEST_F(vxSaberTest, ExtendsInFourTenthsOfASecondAndRetracts) {
    tThing* t = armed({21.0f, 2.0f, 0.2f}, 0.0f);
    ASSERT_NE(t, nullptr);
    float& length = t->gameInfo->blade.length;
    length = 0.0f;
    t->gameFlags = GAMEF_BLADE | GAMEF_EXTENDING;
    setClock(1000, 0.1f);
    for (int i = 1; i <= 4; ++i) {
        vxSaber_Update(t);
        EXPECT_NEAR(length, 0.03f * (float)i, 1e-6f) << i;
        EXPECT_NEAR(t->light, 0.15f * (float)i, 1e-5f) << i;
    }
    EXPECT_EQ(length, kFull);
    EXPECT_EQ(t->light, VXSABER_FULL_LIGHT);
    EXPECT_EQ(t->gameFlags, GAMEF_BLADE);

    t->gameFlags |= GAMEF_RETRACTING;
    for (int i = 0; i < 4; ++i) vxSaber_Update(t);
    EXPECT_EQ(length, 0.0f);
    EXPECT_EQ(t->light, 0.0f);
    EXPECT_EQ(t->gameFlags, 0u);

    // Instantly full shows the blade; a dead owner's blade goes back in.
    t->gameFlags = GAMEF_BLADE_FULL;
    vxSaber_Update(t);
    EXPECT_EQ(length, kFull);
    EXPECT_EQ(t->gameFlags, GAMEF_BLADE_FULL | GAMEF_BLADE);
    t->gameFlags = GAMEF_BLADE;
    t->flags |= THINGF_DEAD;
    vxSaber_Update(t);
    EXPECT_TRUE(t->gameFlags & GAMEF_RETRACTING);
    EXPECT_LT(length, kFull);

    // Without a record the blade is switched off.
    tThing* bare = walker({21.0f, 3.0f, 0.2f}, 0.0f);
    bare->gameFlags = GAMEF_BLADE;
    vxSaber_Update(bare);
    EXPECT_EQ(bare->gameFlags, 0u);
}

TEST_F(vxSaberTest, SlowFramesSweepBetweenThePlacements) {
    // The owner turns a quarter between two updates; a walker stands where
    // the blade passed half way. Only a frame above 50 ms sweeps there.
    struct Case {
        float frameSecs;
        bool hit;
    } cases[] = {{0.1f, true}, {0.05f, false}, {0.02f, false}};
    for (const Case& c : cases) {
        tThing* owner = armed({21.0f, 2.0f, 0.2f}, 0.0f);
        ASSERT_NE(owner, nullptr);
        setClock(2000, c.frameSecs);
        nextFrame();
        const tMatrix34 m0 = joint(owner);
        vxSaber_Update(owner);
        turn(owner, 90.0f);
        const tMatrix34 m1 = joint(owner);
        const tVector3 mid = {(m0.pos.x + m1.pos.x) / 2, (m0.pos.y + m1.pos.y) / 2,
                              (m0.pos.z + m1.pos.z) / 2};
        tVector3 dir = {m0.forward.x + m1.forward.x, m0.forward.y + m1.forward.y,
                        m0.forward.z + m1.forward.z};
        gfxVector_Normalize3InPlace(&dir);
        tThing* victim = walker(along(mid, dir, 1.4f), 0.0f);
        ASSERT_NE(victim, nullptr);
        const float before = health(victim);
        vxSaber_Update(owner);
        EXPECT_EQ(health(victim) < before, c.hit) << c.frameSecs;
        veskThing_Free(victim);
        vxPlayer_Tick();
        veskThing_Free(owner);
        vxPlayer_Tick();
    }
}

TEST_F(vxSaberTest, BlowsAreBlockedOnlyFacingTheBlade) {
    struct Case {
        const char* what;
        float targetYaw; // the owner faces 0
        float chance;
        uint32_t attackerFlags;
        bool blocked;
    } cases[] = {
        {"facing, sure to block", 180.0f, 1.0f, 0, true},
        {"facing away", 0.0f, 1.0f, 0, false},
        {"facing, no chance", 180.0f, 0.0f, 0, false},
        {"facing, an unblockable attacker", 180.0f, 1.0f, VXSABER_ACTOR_UNBLOCKABLE, false},
    };
    for (const Case& c : cases) {
        tThing* owner = armed({21.0f, 2.0f, 0.2f}, 0.0f);
        ASSERT_NE(owner, nullptr);
        owner->typeInfo.actor.typeFlags |= c.attackerFlags;
        tThing* victim = target(owner, 0.4f, c.targetYaw);
        ASSERT_NE(victim, nullptr);
        victim->typeInfo.actor.typeFlags |= VXSABER_ACTOR_BLOCKS;
        victim->typeInfo.actor.deflectCone = 0.5f;
        victim->typeInfo.actor.deflectChance = c.chance;
        const int saberSparks = countOf("+ssparks_saber"), blood = countOf("+ssparks_blood");
        const float before = health(victim);
        play::g_messages.clear();
        stdRand_Seed(3);
        setClock(5000, 0.02f);
        vxSaber_Update(owner);
        const std::string blockedMsg = "thing " + std::to_string(victim->index) + " 5";
        EXPECT_EQ(health(victim) < before, !c.blocked) << c.what;
        EXPECT_EQ(countOf("+ssparks_saber") - saberSparks, c.blocked ? 1 : 0) << c.what;
        EXPECT_EQ(countOf("+ssparks_blood") - blood, c.blocked ? 0 : 1) << c.what;
        EXPECT_EQ((int)std::count(play::g_messages.begin(), play::g_messages.end(), blockedMsg),
                  c.blocked ? 1 : 0)
            << c.what;
        // Either way the victim is on the list.
        ASSERT_EQ(owner->gameInfo->hits.numThings, 1u) << c.what;
        EXPECT_EQ(owner->gameInfo->hits.things[0], victim);
        veskThing_Free(victim);
        veskThing_Free(owner);
        vxPlayer_Tick();
    }
}

TEST_F(vxSaberTest, EachThingIsHurtOncePerActivation) {
    tThing* owner = armed({21.0f, 2.0f, 0.2f}, 0.0f);
    ASSERT_NE(owner, nullptr);
    tThing* victim = target(owner, 0.4f, 0.0f);
    tThing* behind = target(owner, 0.8f, 0.0f);
    ASSERT_TRUE(victim && behind);
    const float full = health(victim);
    for (int i = 0; i < 3; ++i) vxSaber_Update(owner);
    // What one blow takes, after the engine's rule for actors.
    const float blow = full - health(victim);
    EXPECT_GT(blow, 0.0f);
    // The sweep ends at the thing already hurt: the one behind is spared.
    EXPECT_EQ(health(behind), full);

    vxSaber_Enable(owner, kDamage, 1.0f, 0.0f);
    vxSaber_Update(owner);
    EXPECT_FLOAT_EQ(health(victim), full - 2 * blow);
    owner->gameFlags |= GAMEF_FORGET_HITS;
    vxSaber_Update(owner);
    EXPECT_FLOAT_EQ(health(victim), full - 3 * blow);
    EXPECT_FALSE(owner->gameFlags & GAMEF_FORGET_HITS);
    // Switched off, it cuts no more.
    vxSaber_Disable(owner);
    owner->gameFlags |= GAMEF_FORGET_HITS;
    vxSaber_Update(owner);
    EXPECT_FLOAT_EQ(health(victim), full - 3 * blow);
}

TEST_F(vxSaberTest, OneSparkEvery200Milliseconds) {
    // A long reach meets the court's wall.
    tThing* owner = armed({21.0f, 2.0f, 0.2f}, 0.0f, 50.0f);
    ASSERT_NE(owner, nullptr);
    const int before = countOf("+ssparks_wall");
    for (uint32_t ms = 1000; ms < 2000; ms += 20) {
        setClock(ms, 0.02f);
        vxSaber_Update(owner);
    }
    EXPECT_EQ(countOf("+ssparks_wall") - before, 5);
    EXPECT_EQ(owner->gameInfo->hits.numSurfaces, 1u);
    // No template, no spark.
    owner->gameInfo->wallSparks = nullptr;
    setClock(3000, 0.02f);
    vxSaber_Update(owner);
    EXPECT_EQ(countOf("+ssparks_wall") - before, 5);
}

TEST_F(vxSaberTest, TheBeamFlickersWithinItsBandAndSnapsBack) {
    tGamePlayerInfo* r = player->gameInfo;
    ASSERT_NE(r->bladeRender.shown.any, nullptr);
    const tVector2 tip = r->blade.tipFace.texOffset;
    stdRand_Seed(11);
    float lowest = 0.0f;
    for (int frame = 0; frame < 64; ++frame) {
        nextFrame();
        const bool snaps = (gfxRender_GetFrameNumber() & 15) == 0;
        const float before = snaps ? 0.0f : r->blade.sideFace.texOffset.y;
        vxSaber_Flicker(&r->bladeRender);
        const float step = r->blade.sideFace.texOffset.y - before;
        EXPECT_GE(step, -64.0f);
        EXPECT_LE(step, 16.0f);
        lowest = std::fmin(lowest, r->blade.sideFace.texOffset.y);
    }
    // Mostly one way between the snaps.
    EXPECT_LT(lowest, -64.0f);
    EXPECT_EQ(r->blade.sideFace.texOffset.x, 0.0f);
    EXPECT_EQ(r->blade.tipFace.texOffset.x, tip.x);
    EXPECT_EQ(r->blade.tipFace.texOffset.y, tip.y);
}

} // namespace
