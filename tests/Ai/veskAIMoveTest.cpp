// AI motion in small levels: turning, walking, swimming and flying to a
// target, ledges, arrival and jumps.
#include <cmath>

#include "AiFixture.h"
#include "Engine/veskSector.h"
#include "dgPup.h"

namespace {

using namespace aitest;

class veskAIMoveTest : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        registerTests(AI_MODE_SEARCHING, 0, 0xFFFF);
        writeClass("default.ai", aiClass({line("test0")}));
        dg::PupFile jumper;
        dg::PupMode land;
        land.entries = {{"stand", "figstand.key", {}, {}, {}, ""},
                        {"jump", "figstand.key", {}, {}, {}, ""}};
        jumper.modes = {land};
        ASSERT_EQ(dg::writeFile(tempPath("misc/pup/jumper.pup"), dg::pupText(jumper)), 1);
    }
    // A high floor in the west (z 1), a low one in the east (z 0) and a
    // pool in the south-east, the west joined to both; actors that walk,
    // fly, and jump with a puppet.
    tWorld* ledges() {
        dg::VxlFile f;
        f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"}};
        f.colormaps = {"sample.cmp"};
        dg::VxlBox high{{0, 0, 1}, {4, 4, 4}, 0, 1, 2};
        dg::VxlBox low{{4, 0, 0}, {8, 4, 4}, 0, 1, 2};
        dg::VxlBox pool{{0, -4, 0}, {4, 0, 4}, 0, 1, 2};
        pool.sectorFlags = SECTOR_UNDERWATER;
        f = dg::vxlFromBoxes(f, {high, low, pool}, {{0, 1, 1, 3, 1, 3}, {0, 2, 1, 3, 1, 3}});
        f.aiClasses = {"default.ai"};
        f.aiClassCount = 2;
        f.models = {"figure.3do"};
        f.keyframes = {"figstand.key"};
        f.keyframeCount = 4;
        f.puppets = {"jumper.pup"};
        f.templates = {
            actorTemplate("walker", "default.ai", "typeflags=0x1 minheadpitch=-30 maxheadpitch=30"),
            actorTemplate("wide", "default.ai", "size=0.25 jumpspeed=1.5"),
            actorTemplate("flyer", "default.ai", "physflags=0x2000"),
            actorTemplate("jumper", "default.ai",
                          "jumpspeed=1.5 model3d=figure.3do puppet=jumper.pup"),
        };
        f.thingCapacity = 16;
        EXPECT_TRUE(open(f)) << testSinks().error;
        return veskWorld_pCurWorld;
    }
    tAIBlock* actor(const char* templ, int sector, tVector3 pos, float yaw = 0.0f) {
        tThing* t = make(templ, sector, pos, yaw);
        if (!t || !t->aiBlock) return nullptr;
        t->aiBlock->mode = AI_MODE_SEARCHING;
        return t->aiBlock;
    }
};

TEST_F(veskAIMoveTest, TurningToTheLookTarget) {
    ledges();
    // Facing +y, the target straight behind: it turns to its right.
    tAIBlock* b = actor("walker", 0, {2, 2, 1.2f});
    ASSERT_NE(b, nullptr);
    tThing* t = b->thing;
    const tVector3 behind = {2, -3, 1.2f};
    veskAIMove_SetLookTarget(b, &behind);
    EXPECT_TRUE(b->mode & AI_MODE_TURNING);
    veskAIMove_Steer(b, 0.02f);
    EXPECT_GT(t->orient.forward.x, 0.0f);
    EXPECT_NEAR(gfxVector_Len3(&t->orient.forward), 1.0f, 1e-5f);
    EXPECT_NEAR(gfxVector_Dot3(&t->orient.forward, &t->orient.right), 0.0f, 1e-5f);
    EXPECT_TRUE(b->mode & AI_MODE_TURNING);
    // It keeps turning through the frames until it faces the target.
    for (int i = 0; i < 200 && (b->mode & AI_MODE_TURNING); ++i) veskAIMove_ThingTick(t, 0.02f);
    EXPECT_FALSE(b->mode & AI_MODE_TURNING);
    EXPECT_LT(t->orient.forward.y, -0.99f);
    // Straight ahead: facing it already, the first frame ends the turn. The
    // head pitches to the target above, no farther than its limit.
    const tVector3 aheadAbove = {2, -5, 8};
    veskAIMove_SetLookTarget(b, &aheadAbove);
    EXPECT_EQ(t->typeInfo.actor.headAngles.x, 30.0f);
    const tVector3 forward = t->orient.forward;
    veskAIMove_Steer(b, 0.02f);
    EXPECT_FALSE(b->mode & AI_MODE_TURNING);
    EXPECT_EQ(t->orient.forward.y, forward.y);
    // Its own place, and targets that are not numbers, change nothing.
    const tVector3 bad[] = {t->pos, {NAN, 0, 0}, {0, INFINITY, 0}};
    for (const tVector3& p : bad) {
        veskAIMove_SetLookTarget(b, &p);
        EXPECT_FALSE(b->mode & AI_MODE_TURNING);
    }
}

TEST_F(veskAIMoveTest, WalkingSwimmingAndFlying) {
    ledges();
    // A target above a walker in a dry room adds no vertical thrust.
    tAIBlock* w = actor("walker", 0, {1, 2, 1.2f});
    const tVector3 above = {3, 2, 3};
    veskAIMove_SetMoveTarget(w, &above, 1.0f);
    EXPECT_TRUE(w->mode & AI_MODE_MOVING);
    w->thing->moveInfo.physics.velocity = {};
    veskAIMove_Move(w, 0.1f);
    const tVector3& v = w->thing->moveInfo.physics.velocity;
    EXPECT_GT(v.x, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    // In the pool it swims towards it.
    tAIBlock* s = actor("walker", 2, {2, -2, 1});
    ASSERT_TRUE(s->thing->sector->flags & SECTOR_UNDERWATER);
    const tVector3 up = {2, -1, 3};
    veskAIMove_SetMoveTarget(s, &up, 1.0f);
    s->thing->moveInfo.physics.velocity = {};
    veskAIMove_Move(s, 0.1f);
    EXPECT_GT(s->thing->moveInfo.physics.velocity.z, 0.0f);
    // A flyer whose next step enters the pool rises instead.
    tAIBlock* f = actor("flyer", 0, {2, 0.3f, 2});
    const tVector3 south = {2, -3, 2};
    veskAIMove_SetMoveTarget(f, &south, 1.0f);
    f->thing->moveInfo.physics.velocity = {0, -5, 0};
    veskAIMove_Move(f, 0.1f);
    const tVector3 rise = {0, 0, 0.5f};
    EXPECT_EQ(dist(f->thing->moveInfo.physics.velocity, rise), 0.0f);
    // Away from water it flies on, up or down as the target lies.
    f->thing->moveInfo.physics.velocity = {};
    const tVector3 east = {3, 2, 3};
    veskAIMove_SetMoveTarget(f, &east, 1.0f);
    veskAIMove_Move(f, 0.1f);
    EXPECT_GT(f->thing->moveInfo.physics.velocity.z, 0.0f);
    // A target or speed that is not a number is refused.
    const tVector3 nowhere = {NAN, 0, 0};
    veskAIMove_SetMoveTarget(w, &nowhere, 1.0f);
    veskAIMove_SetMoveTarget(w, &above, NAN);
    EXPECT_EQ(w->moveTarget.z, 3.0f);
    EXPECT_EQ(w->moveSpeed, 1.0f);
}

TEST_F(veskAIMoveTest, LedgesStopWalkers) {
    ledges();
    tAIBlock* b = actor("walker", 0, {3.9f, 2, 1.2f});
    tThing* t = b->thing;
    ASSERT_TRUE(t->attachFlags & ATTACH_SURFACE) << "stands on the high floor";
    const tVector3 east = {7, 2, 0.2f};
    veskAIMove_SetMoveTarget(b, &east, 1.0f);
    // The next step is over the low floor, a unit down: it stops dead.
    t->moveInfo.physics.velocity = {2, 0, 0};
    g_runs.clear();
    veskAIMove_Move(b, 0.1f);
    EXPECT_EQ(dist(t->moveInfo.physics.velocity, {0, 0, 0}), 0.0f);
    EXPECT_EQ(g_runs, (Strings{"test0 0 1024"}));
    EXPECT_TRUE(b->mode & AI_MODE_MOVING);
    // Without the ledge test it walks off.
    b->mode |= AI_MODE_NOLEDGECHECK;
    t->moveInfo.physics.velocity = {2, 0, 0};
    g_runs.clear();
    veskAIMove_Move(b, 0.1f);
    EXPECT_GT(t->moveInfo.physics.velocity.x, 2.0f);
    EXPECT_TRUE(g_runs.empty());
    // On the floor's middle the probe finds the floor it stands on.
    int changed = -1;
    const tVector3 middle = {2, 2, 1.2f};
    EXPECT_EQ(veskAIMove_ProbeGround(b, &middle, &changed), 1);
    EXPECT_EQ(changed, 0);
    const tVector3 below = {6, 2, 0.2f};
    EXPECT_EQ(veskAIMove_ProbeGroundFrom(b, &below, &veskWorld_pCurWorld->sectors[1], &changed), 1);
    EXPECT_EQ(changed, 1);
}

TEST_F(veskAIMoveTest, ArrivalAtTheMoveSize) {
    ledges();
    struct Case {
        float ahead;
        bool arrives;
    } cases[] = {{0.5f, false}, {0.25f, true}, {0.0f, true}};
    for (const Case& c : cases) {
        tAIBlock* b = actor("wide", 0, {1, 2, 1.2f});
        tThing* t = b->thing;
        // Exactly the move size away counts as there.
        const tVector3 to = {t->pos.x + c.ahead, t->pos.y, t->pos.z};
        veskAIMove_SetMoveTarget(b, &to, 1.0f);
        g_told.clear();
        g_runs.clear();
        veskAIMove_Move(b, 0.02f);
        EXPECT_EQ(!(b->mode & AI_MODE_MOVING), c.arrives) << c.ahead;
        if (c.arrives) {
            EXPECT_EQ(g_told, (Strings{"arrived " + fake::who(t)})) << c.ahead;
            EXPECT_EQ(g_runs, (Strings{"test0 " + std::to_string(b - veskAI_aBlocks) + " 2048"}));
            EXPECT_EQ(dist(t->moveInfo.physics.velocity, {0, 0, 0}), 0.0f);
        } else {
            EXPECT_TRUE(g_told.empty());
        }
        veskThing_Free(t);
    }
}

TEST_F(veskAIMoveTest, JumpsHoldTheirTarget) {
    ledges();
    // Without a jump keyframe the body jumps at once; with one the jump is
    // left to the keyframe's marker. Either holds the target two seconds.
    for (const char* templ : {"wide", "jumper"}) {
        tAIBlock* b = actor(templ, 0, {1, 2, 1.2f});
        tThing* t = b->thing;
        ASSERT_TRUE(t->attachFlags) << templ;
        t->moveInfo.physics.velocity = {};
        veskTime_SetTotal(5000);
        const tVector3 gap = {3, 2, 1.2f};
        veskAIMove_Jump(b, &gap, 1.0f);
        const bool puppet = t->puppetClass != nullptr;
        EXPECT_EQ(t->moveInfo.physics.velocity.z, puppet ? 0.0f : 1.5f) << templ;
        EXPECT_EQ(b->moveHold, 7000u);
        EXPECT_EQ(b->moveSpeed, 2.0f);
        EXPECT_TRUE(b->mode & AI_MODE_MOVING);
        // No other target while it lasts.
        const tVector3 elsewhere = {1, 3, 1.2f};
        veskAIMove_SetMoveTarget(b, &elsewhere, 1.0f);
        EXPECT_EQ(b->moveTarget.x, 3.0f) << templ;
        veskTime_SetTotal(7000);
        veskAIMove_SetMoveTarget(b, &elsewhere, 1.0f);
        EXPECT_EQ(b->moveTarget.x, 1.0f) << templ;
        // A factor that is not a number is refused.
        veskAIMove_Jump(b, &gap, NAN);
        EXPECT_EQ(b->moveTarget.x, 1.0f) << templ;
    }
}

} // namespace
