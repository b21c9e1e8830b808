// The sample level's enemies: their classes and blocks, a shot in the start
// room that wakes the near ones, and what each can see of where it came
// from; the gunner that finds the player and fires bursts, the brawler that
// runs when hurt, the court's sentry, and the things a gunner sees.
#include <cmath>
#include <cstring>
#include <set>

#include "Ai/veskAIInstincts.h"
#include "AiVerbFixture.h"
#include "Cog/veskCog.h"
#include "Engine/veskActor.h"
#include "Engine/veskSound.h"
#include "Engine/veskTemplate.h"
#include "Engine/veskWeapon.h"
#include "General/stdRand.h"

namespace {

using namespace aitest;

class veskAISampleTest : public AiVerbTest {
protected:
    void SetUp() override {
        AiVerbTest::SetUp();
        stdRand_Seed(1);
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
    // Whether the actor sees the place from where it stands (or from
    // `from`), all round.
    static int sees(tThing* actor, const tVector3& place, const tVector3* from = nullptr) {
        return veskAIMove_CheckPosVisible(actor, from ? from : &actor->pos, &place, -1,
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
    EXPECT_STREQ(named("brawler1")->typeInfo.actor.weapon->name, "claw");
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
    // The gunner that sees where the shot came from takes the noise: it
    // turns to the shooter and, its listening F0 being 1, walks over.
    const tAIBlock* g = gunner->aiBlock;
    EXPECT_LT(dist(g->noisePos, player->pos), 1.0f);
    EXPECT_TRUE(g->mode & AI_MODE_TURNING);
    ASSERT_TRUE(g->mode & AI_MODE_MOVING);
    EXPECT_EQ(dist(g->moveTarget, g->noisePos), 0.0f);
    // The brawler within hearing but behind the door neither turns nor
    // walks.
    const tAIBlock* br = brawler->aiBlock;
    EXPECT_LT(dist(brawler->pos, origin), br->aiClass->hearDistance);
    EXPECT_FALSE(br->mode & (AI_MODE_TURNING | AI_MODE_MOVING));
    EXPECT_EQ(dist(br->noisePos, {}), 0.0f);
    // The opened door leaves the line from where the brawler stood (it may
    // have gone on meanwhile).
    const tVector3 stood = brawler->pos;
    veskCog_SendMessageToThing(door, player, COGMSG_ACTIVATE);
    for (int i = 0; i < 500 && door->moveInfo.path.flags; ++i) ticks(1);
    EXPECT_EQ(door->moveInfo.path.curFrame, 1);
    EXPECT_EQ(sees(brawler, origin, &stood), AI_TARGET_SEEN);
}

} // namespace

namespace {

using namespace aitest;

// The projectiles of the shooter not seen before, newest last.
std::vector<tThing*> newShots(tThing* shooter, std::set<std::pair<uint32_t, uint32_t>>* seen) {
    std::vector<tThing*> out;
    tWorld* w = veskWorld_pCurWorld;
    for (int32_t i = 0; i <= w->lastThing; ++i) {
        tThing* t = &w->things[i];
        if (t->type != THING_WEAPON || t->parent != shooter) continue;
        if (seen->insert({t->index, t->signature}).second) out.push_back(t);
    }
    return out;
}

TEST_F(veskAISampleTest, TheGunnerFindsThePlayerAndFiresLedBursts) {
    tThing* gunner = named("gunner1");
    ASSERT_NE(gunner, nullptr);
    tAIBlock* b = gunner->aiBlock;
    b->mode = AI_MODE_SEARCHING;
    player->typeInfo.actor.health = player->typeInfo.actor.maxHealth = 10000;
    // The player walks across the gunner's view, east along the hall.
    const tVector3 walk = {0.6f, 0, 0};
    const tAIClassEntry* fire = nullptr;
    for (int i = 0; i < b->aiClass->numInstincts; ++i)
        if (b->aiClass->instincts[i].handler == &veskAIInstinct_PrimaryFire)
            fire = &b->aiClass->instincts[i];
    ASSERT_NE(fire, nullptr);
    const uint32_t gap = (uint32_t)fire->intParams[9];
    const int burst = (int)fire->params[8] + 1;
    const uint32_t start = veskAI_Now();
    uint32_t alerted = 0;
    std::set<std::pair<uint32_t, uint32_t>> seen;
    std::vector<uint32_t> times;
    int led = 0, shots = 0;
    for (int i = 0; i < 400 && times.size() < 6; ++i) {
        player->moveInfo.physics.velocity = walk;
        ticks(1);
        if (!alerted && (b->mode & AI_MODE_ALERTED)) alerted = veskAI_Now();
        for (tThing* shot : newShots(gunner, &seen)) {
            times.push_back(veskAI_Now());
            tVector3 aim = shot->moveInfo.physics.velocity, straight;
            gfxVector_Normalize3InPlace(&aim);
            gfxVector_Sub3(&straight, &player->pos, &shot->pos);
            gfxVector_Normalize3InPlace(&straight);
            ++shots;
            led += aim.x > straight.x;
        }
    }
    // Noticed within a few runs of looking.
    ASSERT_NE(alerted, 0u);
    EXPECT_LT(alerted - start, 3000u);
    ASSERT_GE(times.size(), 6u);
    // Bursts of F8 + 1 shots I9 ms apart, then a longer wait.
    for (int k = 1; k < 6; ++k) {
        const uint32_t d = times[k] - times[k - 1];
        // On the frames' clock.
        if (k % burst)
            EXPECT_TRUE(d >= gap && d < gap + 20) << k << " " << d;
        else
            EXPECT_GT(d, 2 * gap) << k;
    }
    // Aimed ahead of the walking player, bar the odd aim error.
    EXPECT_GE(led * 3, shots * 2) << led << " of " << shots;
}

TEST_F(veskAISampleTest, AHurtBrawlerFleesAndSearchesAgain) {
    tThing* brawler = named("brawler1");
    ASSERT_NE(brawler, nullptr);
    tAIBlock* b = brawler->aiBlock;
    // The player stands in the court in front of the brawler, which fights
    // it at a fifth of its health.
    player->pos = {17.5f, 4.5f, 0.2f};
    veskThing_MoveToSector(player, brawler->sector, 0);
    player->typeInfo.actor.health = player->typeInfo.actor.maxHealth = 10000;
    b->mode = AI_MODE_ATTACKING | AI_MODE_ALERTED | AI_MODE_HASTARGET | AI_MODE_SIGHTED;
    b->target.thing = b->second.thing = player;
    brawler->typeInfo.actor.health = brawler->typeInfo.actor.maxHealth * 0.2f;
    const tAIClassEntry* flee = nullptr;
    const tAIInstinctState* fleeState = nullptr;
    for (int i = 0; i < b->aiClass->numInstincts; ++i)
        if (b->aiClass->instincts[i].handler == &veskAIInstinct_Flee) {
            flee = &b->aiClass->instincts[i];
            fleeState = &b->states[i];
        }
    ASSERT_NE(flee, nullptr);
    float flightStart = 0;
    const float range = flee->params[0], longest = flee->params[2];
    uint32_t fled = 0, ended = 0;
    float d0 = 0, farthest = 0;
    for (int i = 0; i < 1500 && !ended; ++i) {
        player->moveInfo.physics.velocity = {};
        ticks(1);
        const float d = dist(brawler->pos, player->pos);
        if (!fled && (b->mode & AI_MODE_FLEEING)) {
            fled = veskAI_Now();
            d0 = d;
            // Its first step leads away, turned at most a quarter.
            tVector3 step, away;
            gfxVector_Sub3(&step, &b->moveTarget, &brawler->pos);
            gfxVector_Sub3(&away, &brawler->pos, &player->pos);
            EXPECT_GE(gfxVector_Dot3(&step, &away), -1e-3f);
        }
        if (fled && d > farthest) farthest = d;
        // The flight ends when its start is forgotten; another may begin in
        // the same pass, as the actor is still hurt.
        if (fled && flightStart == 0.0f)
            flightStart = fleeState->work[0];
        else if (fled && fleeState->work[0] != flightStart)
            ended = veskAI_Now();
    }
    ASSERT_NE(fled, 0u);
    ASSERT_NE(ended, 0u);
    EXPECT_GT(farthest, d0 + 0.5f);
    EXPECT_GT(brawler->typeInfo.actor.health, 0.0f);
    // Beyond the flight's range or out of sight, or its time is up.
    const bool far = dist(brawler->pos, player->pos) - player->size > range;
    const bool hidden = veskAIMove_CheckThingVisible(brawler, &brawler->pos, player, -1.0f, range,
                                                     nullptr, nullptr) != AI_TARGET_SEEN;
    EXPECT_TRUE(far || hidden || ended - fled >= (uint32_t)(longest * 1000.0f) - 20)
        << ended - fled;
}

// The brawler claws a player who presses against it at its class's pace,
// each claw hurting once: neither its charge's touches nor a claw held
// against the body for its lifetime hurt the player every frame.
TEST_F(veskAISampleTest, TheBrawlerClawsAtItsPace) {
    tThing* brawler = named("brawler1");
    ASSERT_NE(brawler, nullptr);
    tAIBlock* b = brawler->aiBlock;
    const tTemplate* claw = brawler->typeInfo.actor.weapon;
    ASSERT_NE(claw, nullptr);
    EXPECT_STREQ(claw->name, "claw");
    const tAIClassEntry* fire = nullptr;
    for (int i = 0; i < b->aiClass->numInstincts; ++i)
        if (b->aiClass->instincts[i].handler == &veskAIInstinct_PrimaryFire)
            fire = &b->aiClass->instincts[i];
    ASSERT_NE(fire, nullptr);
    // One claw a burst, the next at least 0.8 of the interval later, or
    // the delay a change of mode sets.
    EXPECT_EQ(fire->params[8], 0.0f);
    const uint32_t pace = (uint32_t)std::fmin(0.8f * fire->params[0], fire->params[5]);
    // The player stands in the court just west of the brawler, which fights
    // it, and walks into it all the while.
    player->pos = {brawler->pos.x - 1.2f, brawler->pos.y, brawler->pos.z};
    veskThing_MoveToSector(player, brawler->sector, 0);
    player->typeInfo.actor.health = player->typeInfo.actor.maxHealth = 100;
    b->mode = AI_MODE_ATTACKING | AI_MODE_ALERTED | AI_MODE_HASTARGET | AI_MODE_SIGHTED;
    b->target.thing = b->second.thing = player;
    std::set<std::pair<uint32_t, uint32_t>> seen;
    std::vector<uint32_t> claws;
    int hits = 0;
    float health = player->typeInfo.actor.health;
    for (int i = 0; i < 250; ++i) {
        tVector3 in;
        gfxVector_Sub3(&in, &brawler->pos, &player->pos);
        gfxVector_Normalize3InPlace(&in);
        gfxVector_Scale3(&player->moveInfo.physics.velocity, &in, 2.0f);
        ticks(1);
        for (tThing* shot : newShots(brawler, &seen)) {
            EXPECT_EQ(shot->templ, claw);
            claws.push_back(veskAI_Now());
        }
        const float now = player->typeInfo.actor.health;
        if (now == health) continue;
        EXPECT_EQ(health - now, claw->typeInfo.weapon.damage) << i;
        health = now;
        ++hits;
    }
    // It fights, each claw hurts once at most, and no faster than its pace.
    EXPECT_GE(hits, 2);
    EXPECT_LE(hits, (int)claws.size());
    for (size_t k = 1; k < claws.size(); ++k) EXPECT_GE(claws[k] - claws[k - 1], pace) << k;
}

TEST_F(veskAISampleTest, TheSentryWalksBetweenItsPoints) {
    tThing* sentry = named("walker1");
    ASSERT_NE(sentry, nullptr);
    tAIBlock* b = sentry->aiBlock;
    ASSERT_EQ(b->numPathPoints, 2u);
    veskMain_BeginPlay();
    EXPECT_FALSE(b->mode & AI_MODE_ASLEEP);
    // Out of the player's sight it keeps walking to and fro.
    player->pos = {2, 1, 0.2f};
    int turns = 0;
    tVector3 last = b->moveTarget;
    for (int i = 0; i < 1500; ++i) {
        ticks(1);
        if (dist(b->moveTarget, last) > 1.0f) ++turns;
        last = b->moveTarget;
        EXPECT_LE(dist(sentry->pos, b->pathPoints[0]), 3.5f);
    }
    EXPECT_GE(turns, 3);
}

TEST_F(veskAISampleTest, WhatTheGunnerSeesWithItsHeadTurned) {
    tThing* gunner = named("gunner1");
    ASSERT_NE(gunner, nullptr);
    const std::string g = n((int32_t)gunner->index);
    const std::string look = "out(firstthinginview(" + g +
                             ", 40, 20, 0x400)); out(firstthingincone(" + g + ", 40, 20, 0x400));";
    // Its head turned towards the start, and away from it.
    tVector3 d;
    gfxVector_Sub3(&d, &player->pos, &gunner->pos);
    tVector3 local, angles;
    gfxMatrix_InvTransformVector(&local, &d, &gunner->orient);
    gfxVector_ToAngles(&local, &angles);
    const tVector3 towards = {0, angles.y, 0}, away = {0, angles.y + 90, 0};
    veskActor_SetHeadAngles(gunner, &towards);
    std::vector<tCogValue> out = run(look);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(intOf(out[0]), (int32_t)player->index);
    EXPECT_EQ(intOf(out[1]), (int32_t)player->index);
    veskActor_SetHeadAngles(gunner, &away);
    out = run(look);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(intOf(out[0]), -1);
    EXPECT_EQ(intOf(out[1]), -1);
}

} // namespace
