// The game player records: linking at level start, the on-demand records
// and their release when their thing goes, the persuasion twinkles, and
// the view model's puppet.
#include <vector>

#include "Engine/veskModel.h"
#include "General/stdRand.h"
#include "SaberFixture.h"
#include "dgEpisode.h"

namespace {

using saber::RecordsTest;

constexpr int kWalker1 = 9; // the court's gunner in level1
constexpr int kExtraSaberActors = VXPLAYER_MAX_SABER_RECORDS;

class vxPlayerRecordsTest : public RecordsTest {
protected:
    void beforeRecords() override {
        if (!linkSaberActors) return;
        veskWorld_pCurWorld->things[kWalker1].typeInfo.actor.typeFlags |= VXPLAYER_ACTOR_SABER;
        // One more than the table holds besides walker1.
        for (int i = 0; i < kExtraSaberActors; ++i) {
            tThing* t = walker({16.0f + 0.1f * (float)(i % 40), 1.0f + (float)(i / 40), 0.2f}, 0);
            ASSERT_NE(t, nullptr);
            t->typeInfo.actor.typeFlags |= VXPLAYER_ACTOR_SABER;
            extra.push_back(t);
        }
    }
    bool linkSaberActors = false;
    std::vector<tThing*> extra;
};

class vxPlayerRecordsSaberActorsTest : public vxPlayerRecordsTest {
protected:
    void SetUp() override {
        linkSaberActors = true;
        vxPlayerRecordsTest::SetUp();
    }
};

const char* sideMaterial(const tGamePlayerInfo* r) {
    return r->blade.sideFace.material ? r->blade.sideFace.material->name : "";
}

TEST_F(vxPlayerRecordsSaberActorsTest, LevelStartLinksPlayersAndSaberActors) {
    tGamePlayerInfo* r = player->gameInfo;
    ASSERT_EQ(r, &vxPlayer_aPlayerRecords[0]);
    EXPECT_TRUE(player->flags & THINGF_DRAW_CALLBACK);
    EXPECT_EQ(r->thing, player);
    EXPECT_EQ(r->twinkleMin, 8);
    EXPECT_EQ(r->twinkleMax, 16);
    EXPECT_EQ(r->bladeRender.shown.polyline, &r->blade);
    EXPECT_STREQ(sideMaterial(r), "sabergreen1.mat");
    EXPECT_FLOAT_EQ(r->bladeFullLength, 0.12f);
    EXPECT_EQ(r->wallSparks, veskTemplate_Find("+ssparks_wall"));
    EXPECT_EQ(r->saberSparks, veskTemplate_Find("+ssparks_saber"));

    // Saber actors in index order (the new ones fill the level's free
    // slots too), red; the table holds 64 and the rest stay without a record.
    tThing* w1 = &veskWorld_pCurWorld->things[kWalker1];
    std::vector<tThing*> inOrder;
    for (int32_t i = 0; i <= veskWorld_pCurWorld->lastThing; ++i) {
        tThing* t = &veskWorld_pCurWorld->things[i];
        if (t->type == THING_ACTOR && (t->typeInfo.actor.typeFlags & VXPLAYER_ACTOR_SABER))
            inOrder.push_back(t);
    }
    ASSERT_EQ(inOrder.size(), (size_t)kExtraSaberActors + 1);
    EXPECT_EQ(vxPlayer_numSaberRecords, VXPLAYER_MAX_SABER_RECORDS);
    for (int k = 0; k < VXPLAYER_MAX_SABER_RECORDS; ++k)
        EXPECT_EQ(inOrder[k]->gameInfo, &vxPlayer_aSaberRecords[k]) << k;
    EXPECT_EQ(inOrder.back()->gameInfo, nullptr);
    EXPECT_FALSE(inOrder.back()->flags & THINGF_DRAW_CALLBACK);
    ASSERT_NE(w1->gameInfo, nullptr);
    EXPECT_STREQ(sideMaterial(w1->gameInfo), "saberred1.mat");

    // A second set-up (a saved game's) keeps the blades and their length.
    r->blade.length = 0.05f;
    tPolyline* before = w1->gameInfo->bladeRender.shown.polyline;
    vxPlayer_SetupRecords();
    EXPECT_EQ(w1->gameInfo->bladeRender.shown.polyline, before);
    EXPECT_FLOAT_EQ(r->blade.length, 0.05f);

    vxPlayer_FreeRecords();
    EXPECT_EQ(vxPlayer_aSaberRecords[0].thing, nullptr);
    EXPECT_EQ(vxPlayer_aPlayerRecords[0].bladeRender.shown.any, nullptr);
    EXPECT_EQ(vxPlayer_numSaberRecords, 0);
}

TEST_F(vxPlayerRecordsTest, TheSampleFencerHoldsARedBladeInItsHand) {
    vxPlayer_FreeRecords();
    veskMain_CloseLevel();
    ASSERT_EQ(dg::writeFile(tempPath("vxl/level2.vxl"), dg::vxlText(dg::sampleLevel2())), 1);
    ASSERT_EQ(veskMain_OpenLevel("level2.vxl"), 1) << testSinks().error;
    veskCamera_Open();
    veskMain_BeginPlay();
    vxPlayer_SetupRecords();
    tThing* fencer = nullptr;
    for (int32_t i = 0; i <= veskWorld_pCurWorld->lastThing; ++i)
        if (veskWorld_pCurWorld->things[i].templ == veskTemplate_Find("fencer"))
            fencer = &veskWorld_pCurWorld->things[i];
    ASSERT_NE(fencer, nullptr);
    EXPECT_TRUE(fencer->typeInfo.actor.typeFlags & VXPLAYER_ACTOR_SABER);
    ASSERT_EQ(fencer->gameInfo, &vxPlayer_aSaberRecords[0]);
    EXPECT_STREQ(sideMaterial(fencer->gameInfo), "saberred1.mat");
    // Its weapon joints are its hands: the blade's base is at the right
    // hand's height, not at its feet.
    ASSERT_NE(fencer->puppetClass, nullptr);
    EXPECT_EQ(fencer->puppetClass->joints[VXSABER_JOINT_PRIMARY], dg::kFencerRightHand);
    const tMatrix34 hand = joint(fencer);
    EXPECT_GT(hand.pos.z - fencer->pos.z, -0.1f); // the feet are 0.2 below
}

TEST_F(vxPlayerRecordsTest, OnDemandRecordsGoWithTheirThing) {
    std::vector<tThing*> crates;
    for (int i = 0; i < VXPLAYER_MAX_ON_DEMAND + 1; ++i)
        crates.push_back(walker({16.0f + 0.1f * (float)(i % 40), 1.0f + (float)(i / 40), 0.2f}, 0));
    for (int i = 0; i < VXPLAYER_MAX_ON_DEMAND; ++i) {
        tGamePlayerInfo* r = vxPlayer_AttachRecord(crates[i]);
        ASSERT_EQ(r, &vxPlayer_aOnDemand[i]);
        EXPECT_EQ(r->thingId, crates[i]->thingId);
        EXPECT_TRUE(crates[i]->flags & THINGF_DRAW_CALLBACK);
    }
    // All taken.
    EXPECT_EQ(vxPlayer_AttachRecord(crates.back()), nullptr);
    ASSERT_EQ(vxSaber_Setup(crates[3], "saberred1.mat", "saberred0.mat", 0.0032f, 0.0018f, 0.12f,
                            nullptr, nullptr, nullptr),
              1);

    // A freed thing and a reused record both free their records at the next
    // update; the rest stay.
    veskThing_Free(crates[3]);
    crates[5]->thingId += 0x10000;
    vxPlayer_Tick();
    EXPECT_EQ(vxPlayer_aOnDemand[3].thing, nullptr);
    EXPECT_EQ(vxPlayer_aOnDemand[3].bladeRender.shown.any, nullptr);
    EXPECT_EQ(vxPlayer_aOnDemand[5].thing, nullptr);
    EXPECT_EQ(crates[5]->gameInfo, nullptr);
    EXPECT_EQ(vxPlayer_aOnDemand[4].thing, crates[4]);
    EXPECT_EQ(vxPlayer_AttachRecord(crates.back()), &vxPlayer_aOnDemand[3]);
    // The local player's thing is marked for the tick hook.
    EXPECT_TRUE(player->gameFlags & GAMEF_LOCAL_PLAYER);
}

// A level closed without the records freed (a test's or a tool's own close,
// or the engine's shutdown) takes its things with it: the next level's
// update drops the record unread, and the thing in the same place of the
// new level is left alone.
TEST_F(vxPlayerRecordsTest, AnOnDemandRecordOfAClosedLevelGoesUnread) {
    tThing* t = walker({16.0f, 1.0f, 0.2f}, 0);
    ASSERT_NE(t, nullptr);
    const int index = (int)t->index;
    tGamePlayerInfo* r = vxPlayer_AttachRecord(t);
    ASSERT_NE(r, nullptr);
    veskMain_CloseLevel();
    ASSERT_EQ(veskMain_OpenLevel("level1.vxl"), 1) << testSinks().error;
    vxPlayer_Tick();
    EXPECT_EQ(r->thing, nullptr);
    EXPECT_EQ(veskWorld_pCurWorld->things[index].gameInfo, nullptr);
    EXPECT_EQ(vxPlayer_AttachRecord(&veskWorld_pCurWorld->things[index]), &vxPlayer_aOnDemand[0]);
}

// Twinkle times of a persuaded thing drawn every 10 ms of game time.
std::vector<uint32_t> twinkleTimes(tThing* t, uint32_t from, uint32_t to) {
    std::vector<uint32_t> times;
    int seen = RecordsTest::countOf("+twinkle");
    for (uint32_t ms = from; ms <= to; ms += 10) {
        veskTime_gameMs = ms;
        vxPlayer_DrawThing(t);
        for (const int n = RecordsTest::countOf("+twinkle"); seen < n; ++seen) times.push_back(ms);
    }
    return times;
}

TEST_F(vxPlayerRecordsTest, PersuadedThingsTwinkleInBurstsUnlessSeen) {
    tThing* t = walker({18.0f, 2.0f, 0.2f}, 0);
    tGamePlayerInfo* r = vxPlayer_AttachRecord(t);
    ASSERT_NE(r, nullptr);
    r->twinkleMin = 8;
    r->twinkleMax = 16;
    r->nextBurst = r->nextTwinkle = 1000;
    t->gameFlags |= GAMEF_PERSUADED;
    stdRand_Seed(7);
    const std::vector<uint32_t> times = twinkleTimes(t, 1000, 6990);
    // Bursts every 2 s (from 1000 ms), each of 8 to 16 sparks at least 40
    // ms apart.
    std::vector<std::vector<uint32_t>> bursts;
    for (size_t i = 0; i < times.size(); ++i) {
        if (i == 0 || times[i] - times[i - 1] > 500)
            bursts.emplace_back();
        else
            EXPECT_GE(times[i] - times[i - 1], 40u);
        bursts.back().push_back(times[i]);
    }
    ASSERT_EQ(bursts.size(), 3u);
    for (size_t b = 0; b < bursts.size(); ++b) {
        EXPECT_GE(bursts[b].size(), 8u);
        EXPECT_LE(bursts[b].size(), 16u);
        EXPECT_GT(bursts[b][0], 1000u + 2000u * b);
        EXPECT_LE(bursts[b][0], 1000u + 2000u * b + 50u);
    }

    // A player seeing through persuasion sees the thing, no twinkles.
    veskInventory_DefineBin(VXPLAYER_BIN_SEEING, nullptr, "seeing", 0, 1, BINDEF_POWER);
    veskInventory_SetActivated(player, VXPLAYER_BIN_SEEING, 1);
    ASSERT_TRUE(veskInventory_IsActivated(player, VXPLAYER_BIN_SEEING));
    EXPECT_TRUE(twinkleTimes(t, 8000, 12000).empty());
}

// A seed whose draw number `which` (from 0) is the largest value.
uint32_t seedGivingOne(int which) {
    for (uint32_t seed = 1;; ++seed) {
        stdRand_Seed(seed);
        int32_t v = 0;
        for (int i = 0; i <= which; ++i) v = stdRand_Next();
        if (v == STDRAND_MAX) return seed;
    }
}

TEST_F(vxPlayerRecordsTest, ARandomFractionOfOnePicksTheLastNodeOrVertex) {
    tThing* t = walker({18.0f, 2.0f, 0.2f}, 0);
    tGamePlayerInfo* r = vxPlayer_AttachRecord(t);
    ASSERT_NE(r, nullptr);
    t->gameFlags |= GAMEF_PERSUADED;
    const int before = countOf("+twinkle");
    // The node pick is the first draw of a twinkle, the vertex pick the second.
    for (int which : {0, 1}) {
        r->twinkling = 1;
        r->sparksLeft = 4;
        r->nextBurst = 1000000;
        r->nextTwinkle = 0;
        veskTime_gameMs = 5000;
        stdRand_Seed(seedGivingOne(which));
        vxPlayer_DrawThing(t);
    }
    EXPECT_EQ(countOf("+twinkle"), before + 2);
}

TEST_F(vxPlayerRecordsTest, TheSameViewModelKeepsItsPuppet) {
    tGamePlayerInfo* r = player->gameInfo;
    tModel* view = veskModel_Load("saberview.3do", 1);
    tModel* hilt = veskModel_Load("saberhilt.3do", 1);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(hilt, nullptr);
    vxPlayer_SetPovModel(r, view);
    tPuppet* puppet = r->povModel.puppet;
    ASSERT_NE(puppet, nullptr);
    vxPlayer_SetPovModel(r, view);
    EXPECT_EQ(r->povModel.puppet, puppet);
    vxPlayer_SetPovModel(r, hilt);
    EXPECT_EQ(r->povModel.shown.model, hilt);
    EXPECT_NE(r->povModel.puppet, nullptr);
    vxPlayer_SetPovModel(r, nullptr);
    EXPECT_EQ(r->povModel.shown.model, nullptr);
    EXPECT_EQ(r->povModel.puppet, nullptr);
}

} // namespace
