// AI perception in a hall beside a pool: range, view cone, water surfaces,
// the line of sight, the noticing roll, the opposing target and the things
// in a view or a cone.
#include <cmath>

#include "AiFixture.h"
#include "Engine/veskSurface.h"
#include "General/stdRand.h"

namespace {

using namespace aitest;

class veskAIMoveSightTest : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        stdRand_Seed(7);
        writeClass("eye.ai", aiClass({}, {{"alignment", "-1"}, {"fov", "120"}}));
        writeClass("blind.ai", aiClass({}, {{"alignment", "-1"}, {"sightdist", "8.5"}}));
        writeClass("friend.ai", aiClass({}, {{"alignment", "1"}}));
        writeClass("default.ai", aiClass({}));
        // A hall 20 long, a pool north of its west end.
        dg::VxlFile f;
        f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"}};
        f.colormaps = {"sample.cmp"};
        dg::VxlBox hall{{0, 0, 0}, {20, 6, 4}, 0, 1, 2};
        dg::VxlBox pool{{0, 6, 0}, {6, 12, 4}, 0, 1, 2};
        pool.sectorFlags = SECTOR_UNDERWATER;
        f = dg::vxlFromBoxes(f, {hall, pool}, {{0, 1, 1, 5, 0, 3}});
        f.aiClasses = {"eye.ai", "blind.ai", "friend.ai"};
        f.aiClassCount = 4;
        f.templates = {
            actorTemplate("guard", "eye.ai"),
            actorTemplate("blind", "blind.ai"),
            actorTemplate("friend", "friend.ai"),
            fake::templ("ghost", "none",
                        "type=actor collide=1 move=physics size=1 typeflags=0x80 mass=60"),
            fake::templ("post", "none", "type=cog collide=1 size=0.3 movesize=0.3"),
        };
        f.thingCapacity = 64;
        ASSERT_TRUE(open(f)) << testSinks().error;
    }
    // The thing placed at the point, facing along +x.
    tThing* at(const char* templ, tVector3 pos, int sector = 0) {
        tThing* t = make(templ, sector, pos, -90.0f);
        if (t) t->pos = pos;
        return t;
    }
    static int sight(tThing* viewer, tThing* target, float cone, float range) {
        return veskAIMove_CheckThingVisible(viewer, &viewer->pos, target, cone, range, nullptr,
                                            nullptr);
    }
};

TEST_F(veskAIMoveSightTest, RangeConeAndLineOfSight) {
    tThing* guard = at("guard", {5, 3, 1});
    const float cone = guard->aiBlock->aiClass->viewCone;
    ASSERT_NEAR(cone, 0.5f, 1e-3f);
    // A player 2.5 away, off to the side by 0.45 or 0.55 of that distance:
    // the cone of fov 120 takes the first only. Without a cone anything in
    // front is seen, nothing behind.
    tThing* player = at("player", {1, 3, 1});
    struct Case {
        float side, ahead, cone;
        int result;
    } cases[] = {
        {0.45f, 1, cone, AI_TARGET_SEEN},
        {0.55f, 1, cone, AI_TARGET_OUTSIDEVIEW},
        {0.99f, 1, 0.0f, AI_TARGET_SEEN},
        {0.3f, -1, 0.0f, AI_TARGET_OUTSIDEVIEW},
        {0.3f, -1, -1.0f, AI_TARGET_SEEN},
        // A negative cone leaves out only what is behind and near the axis.
        {0.3f, -1, -0.5f, AI_TARGET_OUTSIDEVIEW},
        {0.6f, -1, -0.5f, AI_TARGET_SEEN},
    };
    for (const Case& c : cases) {
        const float ahead = c.ahead * std::sqrt(1.0f - c.side * c.side);
        // Facing +x, its right is -y.
        player->pos = {5 + 2.5f * ahead, 3 - 2.5f * c.side, 1};
        tVector3 dir;
        float distance = 0;
        EXPECT_EQ(
            veskAIMove_CheckThingVisible(guard, &guard->pos, player, c.cone, 20, &dir, &distance),
            c.result)
            << c.side << " " << c.ahead << " " << c.cone;
        EXPECT_NEAR(gfxVector_Len3(&dir), 1.0f, 1e-5f);
        EXPECT_NEAR(distance, 2.5f - player->size, 1e-5f);
    }
    // A closed door, or any actor, between them blocks; a thing of another
    // kind does not.
    player->pos = {10, 3, 1};
    EXPECT_EQ(sight(guard, player, cone, 20), AI_TARGET_SEEN);
    tThing* door = at("post", {7.5f, 3, 1});
    EXPECT_EQ(sight(guard, player, cone, 20), AI_TARGET_BLOCKED);
    door->type = THING_ITEM;
    EXPECT_EQ(sight(guard, player, cone, 20), AI_TARGET_SEEN);
    door->type = THING_ACTOR;
    EXPECT_EQ(sight(guard, player, cone, 20), AI_TARGET_BLOCKED);
    // A position is blocked by any hit: the door on its line, or a wall.
    door->type = THING_COG;
    door->pos = {7.5f, 4, 1};
    tVector3 spot = {10, 5, 1};
    EXPECT_EQ(veskAIMove_CheckPosVisible(guard, &guard->pos, &spot, cone, 20, 0, nullptr, nullptr),
              AI_TARGET_BLOCKED);
    spot = {10, 3, 1};
    EXPECT_EQ(veskAIMove_CheckPosVisible(guard, &guard->pos, &spot, cone, 20, 0, nullptr, nullptr),
              AI_TARGET_SEEN);
    spot = {10, 3, 9};
    EXPECT_EQ(veskAIMove_CheckPosVisible(guard, &guard->pos, &spot, -1, 20, 0, nullptr, nullptr),
              AI_TARGET_BLOCKED);
    EXPECT_EQ(veskAIMove_CheckPosVisible(guard, &guard->pos, &spot, -1, 5, 0, nullptr, nullptr),
              AI_TARGET_TOOFAR);
    // Ten away with a size of 1: the distance is 9, and the range test
    // takes the size off again: 8 is within 8.5.
    tThing* ghost = at("ghost", {15, 3, 1});
    float distance = 0;
    EXPECT_EQ(veskAIMove_CheckThingVisible(guard, &guard->pos, ghost, -1, 8.5f, nullptr, &distance),
              AI_TARGET_SEEN);
    EXPECT_EQ(distance, 9.0f);
    EXPECT_EQ(sight(guard, ghost, -1, 7.9f), AI_TARGET_TOOFAR);
}

TEST_F(veskAIMoveSightTest, WaterSurfaces) {
    tThing* guard = at("guard", {3, 4, 1});
    tThing* player = at("player", {3, 8, 1}, 1);
    const float all = -1;
    // The player under water is not seen from the dry hall, unless it is at
    // the surface; from under water nothing dry is seen.
    player->flags |= THINGF_IN_WATER;
    EXPECT_EQ(sight(guard, player, all, 20), AI_TARGET_BLOCKED);
    player->moveInfo.physics.flags |= PHYSICS_AT_WATER_SURFACE;
    EXPECT_EQ(sight(guard, player, all, 20), AI_TARGET_SEEN);
    EXPECT_EQ(sight(player, guard, all, 20), AI_TARGET_BLOCKED);
    player->flags &= ~THINGF_IN_WATER;
    guard->flags |= THINGF_IN_WATER;
    EXPECT_EQ(sight(guard, player, all, 20), AI_TARGET_BLOCKED);
}

TEST_F(veskAIMoveSightTest, TrackingOncePerFrame) {
    tThing* guard = at("guard", {1, 3, 1});
    tThing* player = at("player", {5, 3, 1});
    tAIBlock* b = guard->aiBlock;
    b->target.thing = player;
    b->mode |= AI_MODE_ALERTED;
    veskTime_SetTotal(4321);
    ++veskMain_frameCount;
    veskAIMove_TrackTarget(b);
    EXPECT_EQ(b->target.sight, AI_TARGET_SEEN);
    EXPECT_EQ(b->target.lastSeenMs, 4321u);
    EXPECT_EQ(dist(b->target.pos, player->pos), 0.0f);
    EXPECT_EQ(dist(b->fireOrigin, guard->pos), 0.0f);
    // Behind it in the same frame: the stored result stands.
    player->pos = {0.5f, 3, 1};
    veskAIMove_TrackTarget(b);
    EXPECT_EQ(b->target.sight, AI_TARGET_SEEN);
    ++veskMain_frameCount;
    veskAIMove_TrackTarget(b);
    EXPECT_EQ(b->target.sight, AI_TARGET_OUTSIDEVIEW);
    EXPECT_EQ(b->target.lastSeenMs, 4321u);
    // A position without a thing; the second record looks all round.
    b->target.thing = nullptr;
    b->target.pos = {8, 3, 1};
    ++veskMain_frameCount;
    veskAIMove_TrackTarget(b);
    EXPECT_EQ(b->target.sight, AI_TARGET_SEEN);
    EXPECT_EQ(b->target.distance, 7.0f);
    b->second.thing = player;
    veskAIMove_TrackSecond(b);
    EXPECT_EQ(b->second.sight, AI_TARGET_SEEN);
}

TEST_F(veskAIMoveSightTest, NoticingRoll) {
    tThing* guard = at("guard", {1, 3, 1});
    tThing* player = at("player", {8, 3, 1});
    tAIBlock* b = guard->aiBlock;
    tThing* still = player;
    still->moveInfo.physics.velocity = {};
    // The chance of each case, checked against the generator's own rolls.
    auto rolls = [&](float p, tThing* target, float d) {
        stdRand_Seed(99);
        std::vector<int> want;
        for (int i = 0; i < 400; ++i) want.push_back((float)stdRand_Next() * (1.0f / 32767) < p);
        stdRand_Seed(99);
        std::vector<int> got;
        for (int i = 0; i < 400; ++i) got.push_back(veskAIMove_RateVisibility(b, target, d));
        return got == want;
    };
    // Standing still at 7 in a light of 0.3, not alerted: 0.5 x 0.5 x 0.5 x
    // 0.5.
    player->sector->ambientLight = 0.3f;
    EXPECT_TRUE(rolls(0.0625f, player, 7));
    b->mode |= AI_MODE_ALERTED;
    EXPECT_TRUE(rolls(0.125f, player, 7));
    b->mode &= ~AI_MODE_ALERTED;
    // Crouching and moving; a lit headlight gives it away.
    player->moveInfo.physics.flags |= PHYSICS_CROUCHING;
    player->moveInfo.physics.velocity = {0.5f, 0, 0};
    EXPECT_TRUE(rolls(0.5f * 0.5f * 0.5f * 0.75f, player, 7));
    player->typeInfo.actor.typeFlags |= ACTOR_HEADLIGHT;
    EXPECT_TRUE(rolls(0.5f, player, 7));
    // Invisible: a twentieth, however near, unless the viewer sees such.
    player->typeInfo.actor.typeFlags = ACTOR_INVISIBLE;
    player->moveInfo.physics.flags &= ~PHYSICS_CROUCHING;
    player->sector->ambientLight = 1.0f;
    EXPECT_TRUE(rolls(0.05f, player, 1));
    guard->typeInfo.actor.typeFlags |= ACTOR_SEES_INVISIBLE;
    EXPECT_TRUE(rolls(1.0f, player, 1));
    // Anything that is no actor or player is always noticed.
    tThing* post = at("post", {4, 3, 1});
    EXPECT_EQ(veskAIMove_RateVisibility(b, post, 10), 1);
    EXPECT_EQ(veskAIMove_RateVisibility(b, nullptr, 10), 1);
}

TEST_F(veskAIMoveSightTest, OpposingTargets) {
    tThing* guard = at("guard", {1, 3, 1});
    tAIBlock* b = guard->aiBlock;
    at("guard", {4, 4, 1});                 // the same side
    tThing* ally = at("friend", {6, 2, 1}); // the other side, in view
    at("friend", {0.5f, 3, 1});             // behind it
    tThing* player = at("player", {8, 3, 1});
    // The player stands for the alignment priority; each visible opposing
    // thing is as likely as the other.
    int chose[2] = {};
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        stdRand_Seed(seed);
        tThing* t = veskAIMove_FindTarget(b);
        ASSERT_TRUE(t == ally || t == player);
        ++chose[t == ally];
    }
    EXPECT_GT(chose[0], 60);
    EXPECT_GT(chose[1], 60);
    veskAI_SetAlignmentPriority(-1.0f);
    stdRand_Seed(3);
    EXPECT_EQ(veskAIMove_FindTarget(b), ally);
    veskAI_SetAlignmentPriority(1.0f);
    b->aiClass->alignment = 0.0f;
    EXPECT_EQ(veskAIMove_FindTarget(b), nullptr);
    b->aiClass->alignment = -1.0f;
}

TEST_F(veskAIMoveSightTest, ThingsInViewAndInACone) {
    tWorld* w = veskWorld_pCurWorld;
    tThing* guard = at("guard", {3, 2, 1});
    // Facing the pool's doorway: a post in the pool is seen through it.
    const tVector3 north = {0, 0, 0};
    tMatrix34 view;
    gfxMatrix_BuildAngles(&view, &north);
    view.pos = guard->pos;
    tThing* inPool = at("post", {3, 9, 1}, 1);
    tThing* inHall = at("post", {3, 5, 1});
    at("post", {3, 0.5f, 1}); // behind
    tThing* list[32];
    const uint32_t cogs = 1u << THING_COG;
    int n = veskAIMove_FirstThingInView(guard->sector, &view, 60, 60, 32, list, cogs, 10);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(list[0], inHall);
    EXPECT_EQ(list[1], inPool);
    // Not through a closed doorway, nor past the walk limit, nor from no
    // sector; a full list ends the walk.
    EXPECT_EQ(veskAIMove_FirstThingInView(nullptr, &view, 60, 60, 32, list, cogs, 10), 0);
    EXPECT_EQ(veskAIMove_FirstThingInView(guard->sector, &view, -1, 60, 32, list, cogs, 10), 0);
    EXPECT_EQ(veskAIMove_FirstThingInView(guard->sector, &view, 60, 60, 1, list, cogs, 10), 1);
    for (uint32_t i = 0; i < w->numAdjoins; ++i) veskSurface_CloseAdjoin(&w->adjoins[i]);
    EXPECT_EQ(veskAIMove_FirstThingInView(guard->sector, &view, 60, 60, 32, list, cogs, 10), 1);

    // A cone search over the world: nearest first; a full list of 32 is
    // returned as found (the highest index first).
    n = veskAIMove_FirstThingInCone(nullptr, &view, 60, 60, 32, list, cogs, 10);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(list[0], inHall);
    EXPECT_EQ(veskAIMove_FirstThingInCone(nullptr, &view, 60, 60, 32, list, cogs, 5), 1);
    tThing* row[31];
    for (int i = 0; i < 31; ++i)
        row[i] = at("post", {3.0f + 0.1f * (float)(i % 5), 4 + 0.2f * i, 1});
    n = veskAIMove_FirstThingInCone(nullptr, &view, 60, 60, 32, list, cogs, 20);
    ASSERT_EQ(n, 32);
    EXPECT_EQ(list[0], row[30]);
    EXPECT_EQ(list[31], inHall);
}

} // namespace
