// The sample level's enemies: their classes and blocks, a shot in the start
// room that wakes the near ones, and what each can see of where it came
// from.
#include <cstring>

#include "AiFixture.h"
#include "Cog/veskCog.h"
#include "Engine/veskSound.h"
#include "Engine/veskWeapon.h"

namespace {

using namespace aitest;

class veskAISampleTest : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1) << testSinks().error;
        tWorld* w = veskWorld_pCurWorld;
        player = w->playerThing = named("start");
        ASSERT_NE(player, nullptr);
        fake::g_console.clear();
    }
    static tThing* named(const char* name) {
        tWorld* w = veskWorld_pCurWorld;
        for (int32_t i = 0; i <= w->lastThing; ++i)
            if (w->things[i].type != THING_FREE && !strcmp(w->things[i].name, name))
                return &w->things[i];
        return nullptr;
    }
    // Whether the actor sees the place from where it stands, all round.
    static int sees(tThing* actor, const tVector3& place) {
        return veskAIMove_CheckPosVisible(actor, &actor->pos, &place, -1,
                                          actor->aiBlock->aiClass->sightDistance, 0, nullptr,
                                          nullptr);
    }
    tThing* player = nullptr;
};

TEST_F(veskAISampleTest, FourEnemiesAsleep) {
    EXPECT_EQ(veskAI_ListCommand(nullptr, ""), 1);
    std::string list;
    for (const std::string& s : fake::g_console) list += s;
    const char* enemies[][2] = {{"walker1", "gunner.ai"},
                                {"gunner1", "gunner.ai"},
                                {"brawler1", "brawler.ai"},
                                {"brawler2", "brawler.ai"}};
    for (const auto& [name, cls] : enemies) {
        tThing* t = named(name);
        ASSERT_NE(t, nullptr) << name;
        ASSERT_NE(t->aiBlock, nullptr) << name;
        EXPECT_STREQ(t->aiBlock->aiClass->name, cls) << name;
        EXPECT_EQ(t->aiBlock->mode, AI_MODE_NEW) << name;
        const std::string line = "Class '" + std::string(cls) + "', Owner '" + name + "' (" +
                                 std::to_string(t->index) + "), Flags 0x1004";
        EXPECT_NE(list.find(line), std::string::npos) << list;
    }
    EXPECT_EQ(veskAI_highestBlock, 3);
    // The gunner fires on its animation's marker, the brawler claws.
    EXPECT_TRUE(named("gunner1")->typeInfo.actor.typeFlags & 0x20000);
    EXPECT_STREQ(named("gunner1")->typeInfo.actor.weapon->name, "bolt");
    EXPECT_STREQ(named("brawler1")->typeInfo.actor.weapon2->name, "claw");
}

TEST_F(veskAISampleTest, AShotInTheStartRoom) {
    tThing* gunner = named("gunner1");
    tThing* brawler = named("brawler1");
    tThing* door = named("door1");
    ASSERT_TRUE(gunner && brawler && door);
    // The player fires the bolt along the hall with the shot's sound: a
    // noise where it stands.
    const tVector3 aim = {1, 0, 0};
    ASSERT_NE(veskWeapon_Fire(player, veskTemplate_Find("bolt"), &aim, &player->pos,
                              veskSound_Find("fire.wav"), -1, 1.0f, 0, 0.0f),
              nullptr);
    veskAIHearing_Pass();
    // The shot is heard through the doorways: the gunner in the hall and the
    // brawler in the court wake.
    EXPECT_FALSE(gunner->aiBlock->mode & AI_MODE_ASLEEP);
    EXPECT_FALSE(brawler->aiBlock->mode & AI_MODE_ASLEEP);
    const tAIHearingRecord* hall = veskAIHearing_GetRecord(player->sector);
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->loudness[1], 4.0f);
    EXPECT_EQ(hall->source[1], player);
    const tVector3 origin = hall->origin[1];
    // The court, two doorways on, keeps what the corridor had left.
    const tAIHearingRecord* court = veskAIHearing_GetRecord(brawler->sector);
    ASSERT_NE(court, nullptr);
    EXPECT_EQ(court->loudness[1], 3.0f);
    EXPECT_EQ(dist(court->origin[1], origin), 0.0f);
    // The gunner sees where it came from; the closed door hides it from the
    // brawler until the door's script opens it.
    EXPECT_EQ(sees(gunner, origin), AI_TARGET_SEEN);
    EXPECT_EQ(sees(brawler, origin), AI_TARGET_BLOCKED);
    veskCog_SendMessageToThing(door, player, COGMSG_ACTIVATE);
    for (int i = 0; i < 500 && door->moveInfo.path.flags; ++i) ticks(1);
    EXPECT_EQ(door->moveInfo.path.curFrame, 1);
    EXPECT_EQ(sees(brawler, origin), AI_TARGET_SEEN);
}

} // namespace
