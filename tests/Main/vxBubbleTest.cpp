// Bubbles: what the local player's scripts and its force powers hear as it
// walks in and out of them, the nearest of several, replacement, a full
// table and a freed centre.
#include <string>
#include <vector>

#include "SaberFixture.h"

namespace {

class vxBubbleTest : public saber::RecordsTest {
protected:
    // Walkers in the hall as bubble centres: nothing moves them here.
    tThing* centre(tVector3 pos) { return walker(pos, 0.0f); }
    void standAt(tVector3 pos) {
        player->pos = pos;
        play::g_messages.clear();
        vxBubble_TickThing(player);
    }
    std::string enter(const tThing* bubble, int type) const {
        return "thing " + std::to_string(player->index) + " 45 from " +
               std::to_string(bubble->index) + " " + std::to_string(type);
    }
    std::string exit(int type) const {
        return "thing " + std::to_string(player->index) + " 46 from none " + std::to_string(type);
    }
};

TEST_F(vxBubbleTest, EnteringAndLeavingByType) {
    // Two bubbles of type 2 overlapping round x 3, one of type 3 at x 5.
    tThing* a = centre({2.0f, 4.0f, 0.2f});
    tThing* b = centre({3.4f, 4.0f, 0.2f});
    tThing* c = centre({5.2f, 4.0f, 0.2f});
    vxBubble_Create(a, 1.0f, 2);
    vxBubble_Create(b, 1.0f, 2);
    vxBubble_Create(c, 1.0f, 3);
    using Msgs = std::vector<std::string>;
    struct Step {
        float x;
        Msgs heard;
    } steps[] = {
        {1.5f, {enter(a, 2)}},
        {2.6f, {}}, // still in a
        {3.2f, {}}, // into b, of the same type
        {4.5f, {exit(2), enter(c, 3)}},
        {4.6f, {}},
        {7.0f, {exit(3)}},
        {7.5f, {}},
    };
    for (const Step& s : steps) {
        standAt({s.x, 4.0f, 0.2f});
        EXPECT_EQ(play::g_messages, s.heard) << s.x;
    }
    EXPECT_EQ(player->gameInfo->inBubble, 0);
}

TEST_F(vxBubbleTest, NearestWinsTheFirstOfEqualsAndTheSurfaceIsOutside) {
    tThing* a = centre({2.0f, 3.0f, 0.2f});
    tThing* b = centre({2.0f, 5.0f, 0.2f});
    vxBubble_Create(a, 1.5f, 7);
    vxBubble_Create(b, 1.5f, 8);
    struct Case {
        tVector3 at;
        int found;
        int type;
        float dist2;
    } cases[] = {
        {{2.0f, 3.5f, 0.2f}, 1, 7, 0.25f}, {{2.0f, 4.6f, 0.2f}, 1, 8, 0.16f},
        {{2.0f, 4.0f, 0.2f}, 1, 7, 1.0f}, // equal: the lower entry
        {{3.5f, 3.0f, 0.2f}, 0, 0, 0.0f}, // exactly on a's surface
        {{2.0f, 7.0f, 0.2f}, 0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        player->pos = c.at;
        int32_t type = 0;
        tThing* bubble = nullptr;
        float d2 = 0.0f;
        EXPECT_EQ(vxBubble_FindNearest(player, &type, &bubble, &d2), c.found) << c.at.y;
        if (!c.found) continue;
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(bubble, c.type == 7 ? a : b);
        EXPECT_NEAR(d2, c.dist2, 1e-4f);
    }
    // The results are optional.
    player->pos = {2.0f, 3.5f, 0.2f};
    EXPECT_EQ(vxBubble_FindNearest(player, nullptr, nullptr, nullptr), 1);
}

TEST_F(vxBubbleTest, OneBubbleAThingAndAFullTableRefuses) {
    tThing* a = centre({2.0f, 4.0f, 0.2f});
    vxBubble_Create(a, 1.0f, 1);
    vxBubble_Create(a, 2.0f, 5);
    int used = 0;
    for (const tBubble& b : vxBubble_aBubbles) used += b.thing != nullptr;
    EXPECT_EQ(used, 1);
    ASSERT_EQ(vxBubble_GetFirst(), vxBubble_GetFirst());
    const tBubble& only = vxBubble_aBubbles[vxBubble_GetFirst()];
    EXPECT_EQ(only.type, 5);
    EXPECT_FLOAT_EQ(only.radius2, 4.0f);
    EXPECT_EQ(vxBubble_GetNext(), -1);
    EXPECT_TRUE(a->gameFlags & GAMEF_BUBBLE);

    // Filled up with others, the table refuses one more; a thing asking
    // again frees its own entry first, and gets it.
    std::vector<tThing*> others;
    for (int i = 0; i < VXBUBBLE_MAX - 1; ++i) {
        others.push_back(centre({1.0f + 0.05f * (float)i, 6.0f, 0.2f}));
        vxBubble_Create(others.back(), 0.5f, 9);
    }
    tThing* late = centre({4.0f, 6.0f, 0.2f});
    vxBubble_Create(late, 0.5f, 9);
    EXPECT_FALSE(late->gameFlags & GAMEF_BUBBLE);
    vxBubble_Create(a, 1.0f, 6);
    EXPECT_TRUE(a->gameFlags & GAMEF_BUBBLE);
    vxBubble_Destroy(others[0]);
    vxBubble_Create(late, 0.5f, 9);
    EXPECT_TRUE(late->gameFlags & GAMEF_BUBBLE);
}

TEST_F(vxBubbleTest, AFreedCentreIsDroppedAndThePlayerLeaves) {
    tThing* a = centre({2.0f, 4.0f, 0.2f});
    vxBubble_Create(a, 1.0f, 4);
    standAt({2.2f, 4.0f, 0.2f});
    EXPECT_EQ(play::g_messages, std::vector<std::string>{enter(a, 4)});
    veskThing_Free(a);
    standAt({2.2f, 4.0f, 0.2f});
    EXPECT_EQ(play::g_messages, std::vector<std::string>{exit(4)});
    EXPECT_EQ(vxBubble_GetFirst(), -1);
}

TEST_F(vxBubbleTest, ForcePowersHearItToo) {
    // Bin 30 a force power with a script, bin 31 one the player lacks, bin
    // 32 a weapon.
    veskInventory_DefineBin(30, play::cog("push"), "push", 0, 1, BINDEF_POWER);
    veskInventory_DefineBin(31, play::cog("pull"), "pull", 0, 1, BINDEF_POWER);
    veskInventory_DefineBin(32, play::cog("gun"), "gun", 0, 1, BINDEF_WEAPON);
    veskInventory_SetAvailable(player, 30, 1);
    veskInventory_SetAvailable(player, 32, 1);
    tThing* a = centre({2.0f, 4.0f, 0.2f});
    vxBubble_Create(a, 1.0f, 2);
    const std::string p = std::to_string(player->index);
    standAt({2.2f, 4.0f, 0.2f});
    EXPECT_EQ(play::g_messages,
              (std::vector<std::string>{
                  enter(a, 2), "push 45 3:" + p + " 3:" + std::to_string(a->index) + " 0 2"}));
    standAt({5.0f, 4.0f, 0.2f});
    EXPECT_EQ(play::g_messages,
              (std::vector<std::string>{exit(2), "push 46 3:" + p + " 0:-1 0 2"}));
}

} // namespace
