// AI attacks in a hall: the gate and checks every attack passes, shots led
// and lobbed, aim errors, leaps and charges, and a shot that waits for the
// marker of its animation.
#include <cmath>
#include <cstring>
#include <functional>

#include "AiFixture.h"
#include "Engine/veskPuppet.h"
#include "Engine/veskSector.h"
#include "General/stdRand.h"
#include "Render/gfxKeyframe.h"

namespace {

using namespace aitest;

class veskAIMoveAttackTest : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        stdRand_Seed(5);
        writeClass("gun.ai", aiClass({}, {{"alignment", "-1"}, {"accuracy", "1"}}));
        writeClass("default.ai", aiClass({}));
        dg::VxlFile f;
        f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"}};
        f.colormaps = {"sample.cmp"};
        f = dg::vxlFromBoxes(f, {{{0, 0, 0}, {30, 8, 6}, 0, 1, 2}}, {});
        f.aiClasses = {"gun.ai"};
        f.aiClassCount = 2;
        f.models = {"figure.3do"};
        f.keyframes = {"figfire.key"};
        f.keyframeCount = 8;
        f.puppets = {"walker.pup"};
        const std::string shot = "type=weapon collide=1 size=0.05 movesize=0.05 move=physics "
                                 "mass=0.1 typeflags=0x1 ";
        f.templates = {
            fake::templ("bolt", "none", shot + "vel=(0/5/0) timer=4"),
            fake::templ("claw", "none", shot + "vel=(0/2/0) timer=0.2"),
            fake::templ("backward", "none", shot + "vel=(0/-5/0)"),
            fake::templ("still", "none", shot + "vel=(0/0/0)"),
            actorTemplate("gunner", "gun.ai", "weapon=bolt weapon2=claw"),
            actorTemplate("marked", "gun.ai",
                          "weapon=bolt typeflags=0x20000 model3d=figure.3do puppet=walker.pup"),
            fake::templ("post", "none", "type=cog collide=1 size=0.3 movesize=0.3"),
        };
        f.thingCapacity = 64;
        ASSERT_TRUE(open(f)) << testSinks().error;
        gunner = make("gunner", 0, {2, 4, 1}, -90.0f);
        ASSERT_NE(gunner, nullptr);
        gunner->pos = {2, 4, 1};
        b = gunner->aiBlock;
        b->mode = AI_MODE_SEARCHING;
        player = make("player", 0, {7, 4, 1});
        player->pos = {7, 4, 1};
        b->target.thing = player;
        veskTime_SetTotal(10000);
    }
    // The projectile the last "fire" named, or none.
    static tThing* lastShot() {
        for (auto it = g_told.rbegin(); it != g_told.rend(); ++it)
            if (it->rfind("fire ", 0) == 0)
                return veskThing_GetByIndex(std::stoi(it->substr(it->rfind(' ') + 1)));
        return nullptr;
    }
    // The next frame: the target record is refreshed again.
    static void nextFrame() { ++veskMain_frameCount; }
    int fire(float minDist, float maxDist, float cone, float error, int weapon, uint32_t flags) {
        nextFrame();
        return veskAIMove_Fire(b, minDist, maxDist, cone, error, weapon, flags);
    }
    static tVector3 unit(tVector3 v) {
        gfxVector_Normalize3InPlace(&v);
        return v;
    }
    tThing* gunner = nullptr;
    tThing* player = nullptr;
    tAIBlock* b = nullptr;
};

TEST_F(veskAIMoveAttackTest, GateAndChecks) {
    tSector* hall = gunner->sector;
    struct Case {
        const char* name;
        std::function<void()> set;
        float minDist, maxDist, cone;
        int weapon;
        uint32_t flags;
        int result;
    } cases[] = {
        {"all well", [] {}, 1, 10, 0.5f, 0, 0, 1},
        {"the secondary weapon", [] {}, 1, 10, 0.5f, 1, 0, 1},
        {"no third weapon", [] {}, 1, 10, 0.5f, 2, 0, 0},
        {"no shots by the AI", [] { veskMain_state.debugModeFlags |= 0x80; }, 1, 10, 0.5f, 0,
         AI_ATTACK_NOW, 0},
        {"removed", [this] { gunner->flags |= THINGF_REMOVE; }, 1, 10, 0.5f, 0, AI_ATTACK_NOW, 0},
        {"killed", [this] { gunner->flags |= THINGF_DEAD; }, 1, 10, 0.5f, 0, AI_ATTACK_NOW, 0},
        {"in water, not allowed there",
         [this, hall] {
             hall->flags |= SECTOR_UNDERWATER;
             gunner->typeInfo.actor.typeFlags |= 0x80000;
         },
         1, 10, 0.5f, 0, AI_ATTACK_NOW, 0},
        {"in water", [hall] { hall->flags |= SECTOR_UNDERWATER; }, 1, 10, 0.5f, 0, 0, 1},
        {"too soon", [this] { b->nextAttack = 10001; }, 1, 10, 0.5f, 0, 0, 0},
        {"too soon, at once", [this] { b->nextAttack = 10001; }, 1, 10, 0.5f, 0, AI_ATTACK_NOW, 1},
        {"out of sight",
         [this] {
             player->pos = {-7, 4, 1};
         },
         1, 10, 0.5f, 0, 0, 0},
        {"too near", [] {}, 5, 10, 0.5f, 0, 0, 0},
        {"too far", [] {}, 1, 4, 0.5f, 0, 0, 0},
        {"too far, at once", [] {}, 1, 4, 0.5f, 0, AI_ATTACK_NOW, 1},
        {"off to the side",
         [this] {
             player->pos = {5, 1, 1};
         },
         1, 10, 0.5f, 0, 0, 0},
        {"to the side, wide cone",
         [this] {
             player->pos = {5, 1, 1};
         },
         1, 10, 0.25f, 0, 0, 1},
        // With cone 0 the look test is left out: behind, seen all round.
        {"behind, cone 0",
         [this] {
             b->aiClass->viewCone = -1.0f;
             player->pos = {0.5f, 4, 1};
         },
         0, 10, 0.0f, 0, 0, 1},
        {"behind, a cone",
         [this] {
             b->aiClass->viewCone = -1.0f;
             player->pos = {0.5f, 4, 1};
         },
         0, 10, 0.1f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        c.set();
        g_told.clear();
        EXPECT_EQ(fire(c.minDist, c.maxDist, c.cone, 0, c.weapon, c.flags), c.result) << c.name;
        EXPECT_EQ(lastShot() != nullptr, c.result == 1) << c.name;
        veskMain_state.debugModeFlags = 0;
        gunner->flags &= ~(THINGF_REMOVE | THINGF_DEAD);
        gunner->typeInfo.actor.typeFlags = 0;
        hall->flags &= ~SECTOR_UNDERWATER;
        b->nextAttack = 0;
        b->aiClass->viewCone = 0.0f;
        player->pos = {7, 4, 1};
        // Seen the frame before: no noticing roll the next time.
        b->target.sight = AI_TARGET_SEEN;
    }
    // The shot: from the fire origin at the target, and its scripts told.
    g_told.clear();
    ASSERT_EQ(fire(1, 10, 0.5f, 0, 0, 0), 1);
    tThing* shot = lastShot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(g_told.back(), "fire " + fake::who(gunner) + " " + fake::who(shot));
    EXPECT_EQ(shot->parent, gunner);
    EXPECT_NEAR(shot->moveInfo.physics.velocity.x, 5.0f, 1e-4f);
}

TEST_F(veskAIMoveAttackTest, AimErrorLeadAndLob) {
    // Accuracy 1: never off; 0: off unless the roll is exactly 0.
    for (float accuracy : {1.0f, 0.0f}) {
        b->aiClass->accuracy = accuracy;
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(fire(1, 10, 0, 0.5f, 0, 0), 1);
            const tVector3 v = unit(lastShot()->moveInfo.physics.velocity);
            const float off = dist(v, {1, 0, 0});
            if (accuracy == 1.0f)
                EXPECT_LT(off, 1e-5f) << i;
            else
                EXPECT_GT(off, 1e-4f) << i;
        }
    }
    b->aiClass->accuracy = 1.0f;
    // A player walking sideways is led; too fast to lead within 60 degrees,
    // it is shot at straight.
    player->moveInfo.physics.velocity = {0, 2, 0};
    ASSERT_EQ(fire(1, 10, 0, 0, 0, AI_ATTACK_LEAD), 1);
    tVector3 led = unit(lastShot()->moveInfo.physics.velocity);
    EXPECT_NEAR(led.x, 5 / std::sqrt(29.0f), 1e-4f);
    EXPECT_NEAR(led.y, 2 / std::sqrt(29.0f), 1e-4f);
    player->moveInfo.physics.velocity = {0, 9, 0};
    ASSERT_EQ(fire(1, 10, 0, 0, 0, AI_ATTACK_LEAD), 1);
    EXPECT_NEAR(unit(lastShot()->moveInfo.physics.velocity).x, 1.0f, 1e-5f);
    // Without the flag, never.
    player->moveInfo.physics.velocity = {0, 2, 0};
    ASSERT_EQ(fire(1, 10, 0, 0, 0, 0), 1);
    EXPECT_NEAR(unit(lastShot()->moveInfo.physics.velocity).x, 1.0f, 1e-5f);
    // A lob at 10 with a speed of 5 adds gravity x 1.0 to the rise, and the
    // shot's speed grows to match; a lob is never led.
    player->pos = {12 + player->size, 4, 1};
    const float g = veskWorld_pCurWorld->gravity;
    ASSERT_EQ(fire(1, 20, 0, 0, 0, AI_ATTACK_LOB | AI_ATTACK_LEAD), 1);
    const tVector3 lob = lastShot()->moveInfo.physics.velocity;
    EXPECT_NEAR(lob.x, 5.0f, 1e-3f);
    EXPECT_NEAR(lob.y, 0.0f, 1e-4f);
    EXPECT_NEAR(lob.z, g, 1e-3f);
    // A template without a forward speed cannot be lobbed: it is fired
    // straight at its own speed.
    for (const char* templ : {"backward", "still"}) {
        gunner->typeInfo.actor.weapon = veskTemplate_Find(templ);
        g_told.clear();
        ASSERT_EQ(fire(1, 20, 0, 0, 0, AI_ATTACK_LOB), 1) << templ;
        tThing* shot = lastShot();
        ASSERT_NE(shot, nullptr) << templ;
        const float speed = veskTemplate_Find(templ)->moveInfo.physics.velocity.y;
        EXPECT_NEAR(shot->moveInfo.physics.velocity.x, speed, 1e-4f) << templ;
        EXPECT_NEAR(shot->moveInfo.physics.velocity.z, 0.0f, 1e-5f) << templ;
    }
}

TEST_F(veskAIMoveAttackTest, LeapsAndCharges) {
    player->pos = {6, 4, 1};
    b->mode |= AI_MODE_MOVING | AI_MODE_TURNING;
    nextFrame();
    // A leap at speed factor 2 over a distance of 4 holds 2.2 seconds.
    ASSERT_EQ(veskAIMove_Leap(b, 1, 10, 0, 0, 2.0f, 0), 1);
    EXPECT_EQ(b->moveHold, 12200u);
    EXPECT_FALSE(b->mode & (AI_MODE_MOVING | AI_MODE_TURNING));
    EXPECT_EQ(gunner->attachFlags, 0u);
    const tVector3& v = gunner->moveInfo.physics.velocity;
    EXPECT_EQ(v.x, 8.0f);
    EXPECT_NEAR(v.z, 2.2f * 0.5f * veskWorld_pCurWorld->gravity, 1e-4f);
    EXPECT_EQ(b->target.distance, 4.0f);
    EXPECT_EQ(b->target.dir.x, 4.0f);
    // A factor to divide by must be above 0 and a number.
    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) {
        nextFrame();
        EXPECT_EQ(veskAIMove_Leap(b, 1, 10, 0, 0, bad, AI_ATTACK_NOW), 0) << bad;
        EXPECT_EQ(b->moveHold, 12200u);
    }
    // A charge runs straight at it, marked by its speed.
    b->mode |= AI_MODE_MOVING;
    nextFrame();
    ASSERT_EQ(veskAIMove_Charge(b, 1, 10, 0, 0, 1.5f, 0), 1);
    EXPECT_EQ(b->moveSpeed, 1313.0f);
    EXPECT_EQ(b->moveHold, 12000u);
    EXPECT_FALSE(b->mode & AI_MODE_MOVING);
    EXPECT_EQ(gunner->moveInfo.physics.velocity.x, 6.0f);
    nextFrame();
    EXPECT_EQ(veskAIMove_Charge(b, 1, 10, 0, 0, NAN, AI_ATTACK_NOW), 0);
    EXPECT_EQ(gunner->moveInfo.physics.velocity.x, 6.0f);
}

TEST_F(veskAIMoveAttackTest, AShotWaitsForItsMarker) {
    tThing* marked = make("marked", 0, {2, 6, 1}, -90.0f);
    ASSERT_NE(marked, nullptr);
    marked->pos = {2, 6, 1};
    tAIBlock* m = marked->aiBlock;
    m->target.thing = player;
    m->mode = AI_MODE_SEARCHING;
    ASSERT_NE(marked->render.puppet, nullptr);
    // The checks pass; the shot is kept and the fire animation starts.
    g_told.clear();
    nextFrame();
    ASSERT_EQ(veskAIMove_Fire(m, 1, 10, 0, 0.25f, 0, AI_ATTACK_LEAD), 1);
    EXPECT_EQ(lastShot(), nullptr);
    EXPECT_EQ(m->attackFlags, AI_ATTACK_LEAD | AI_ATTACK_NOW);
    EXPECT_EQ(m->attackValue, 0.25f);
    EXPECT_EQ(m->attackNumber, 0);
    bool firing = false;
    for (const tPuppetTrack& t : marked->render.puppet->tracks)
        firing |= t.keyframe && !strcmp(t.keyframe->name, "figfire.key");
    EXPECT_TRUE(firing);
    // The animation's fire marker carries it out with what was kept, even
    // though the target has walked out of reach since.
    player->pos = {25, 4, 1};
    nextFrame();
    veskPuppet_MarkerHandler(marked, 0, PUPPETEVENT_FIRE_PRIMARY);
    tThing* shot = lastShot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->parent, marked);
}

} // namespace
