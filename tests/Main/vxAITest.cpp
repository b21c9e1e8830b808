// The saber instincts on the sample's level2, whose fencer fights as a
// saber guard: the real AI in the engine's services, the players layer's
// recording script stand-ins, the game records and blades linked. The
// handlers are called with the fencer's block and a class line of the
// test's own; its target record is filled by hand for the frame, so the
// sight and distance are the test's.
#include <algorithm>
#include <cmath>
#include <string>

#include "Ai/veskAI.h"
#include "Ai/veskAIInstincts.h"
#include "Engine/veskMain.h"
#include "Main/vxAI.h"
#include "SaberFixture.h"
#include "dgEpisode.h"

namespace {

// "to <thing> <message> from <source> <p0> <p1>" of every thing message.
std::vector<std::string> g_told;

class vxAITest : public saber::RecordsTest {
protected:
    void moreServices(tEngineServices* s) override {
        veskAI_FillServices(&s->ai);
        s->script.sendMessageToThingEx = [](tThing* t, tThing* source, int m, float p0, float p1,
                                            float, float) {
            g_told.push_back("to " + std::to_string(t->index) + " " + std::to_string(m) + " from " +
                             (source ? std::to_string(source->index) : "none") + " " +
                             play::num(p0) + " " + play::num(p1));
            return p0;
        };
    }
    void afterStartup() override {
        ASSERT_EQ(vxAI_Startup(), 1);
        ASSERT_EQ(dg::writeFile(tempPath("vxl/level2.vxl"), dg::vxlText(dg::sampleLevel2())), 1);
    }
    const char* levelName() override { return "level2.vxl"; }
    void SetUp() override {
        g_told.clear();
        RecordsTest::SetUp();
        tWorld* w = veskWorld_pCurWorld;
        for (int32_t i = 0; i <= w->lastThing; ++i)
            if (w->things[i].templ == veskTemplate_Find("fencer")) fencer = &w->things[i];
        ASSERT_NE(fencer, nullptr);
        block = fencer->aiBlock;
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->thing, fencer);
        // Its blade out, as its scripts show it.
        fencer->gameFlags |= GAMEF_BLADE;
        fencer->gameInfo->blade.length = fencer->gameInfo->bladeFullLength;
        g_told.clear();
    }

    // The class line's parameters, floored as a class file gives them.
    static tAIClassEntry line(std::vector<float> params) {
        tAIClassEntry e{};
        for (size_t i = 0; i < params.size(); ++i) {
            e.params[i] = params[i];
            e.intParams[i] = (int32_t)std::floor(params[i]);
        }
        return e;
    }
    // The player as the target, as the frame's sight found it.
    void aimAt(int sight, float distance) {
        tAITargetTrack& r = block->target;
        r.thing = player;
        r.pos = player->pos;
        r.sight = sight;
        r.distance = distance;
        r.frameStamp = veskMain_frameCount;
    }
    // A fresh turn: nothing waits, the blade idle, guard down.
    void fresh() {
        state = tAIInstinctState{};
        block->nextAttack = 0;
        block->mode = AI_MODE_ATTACKING;
        veskPuppet_SetArmedMode(fencer, VXAI_ARMED_SABER);
        vxSaber_Disable(fencer);
        fencer->gameInfo->hits.damage = 0.0f;
        fencer->typeInfo.actor.typeFlags &= ~VXSABER_ACTOR_BLOCKS;
    }
    int fight(const tAIClassEntry& e) {
        tAIClassEntry copy = e;
        return vxAI_SaberFighting(block, &copy, &state, 0, tAIEventArg{});
    }
    bool guarding() const { return fencer->typeInfo.actor.typeFlags & VXSABER_ACTOR_BLOCKS; }
    const tBladeHits& hits() const { return fencer->gameInfo->hits; }
    static uint32_t now() { return veskTime_gameMs; }

    // A seed whose first draw is the value.
    static uint32_t seedDrawing(int32_t value) {
        for (uint32_t s = 0; s < (1u << 24); ++s) {
            stdRand_Seed(s);
            if (stdRand_Next() == value) return s;
        }
        ADD_FAILURE() << "no seed draws " << value;
        return 0;
    }

    tThing* fencer = nullptr;
    tAIBlock* block = nullptr;
    tAIInstinctState state{};
};

// Attack k's reach F(3k+1), damage F(3k+2) and recovery I(3k+3): the
// fourth has no reach.
const std::vector<float> kCuts = {0, 0.2f, 11, 100, 0.1f, 12, 200, 0, 13, 300, 0, 14, 400};

TEST_F(vxAITest, TheFourFollowTheEnginesInstinctsAndTheSaberGuardNamesThem) {
    struct Row {
        const char* name;
        tAIInstinctFunc handler;
        uint32_t events;
    } rows[] = {{"saberfighting", vxAI_SaberFighting, 0},
                {"forcepowers", vxAI_ForcePowers, 0},
                {"sabermove", vxAI_SaberMove, 0},
                {"specialattack", vxAI_SpecialAttack, AI_EVENT_TOUCHED}};
    EXPECT_EQ(veskAI_NumInstincts(), AIINSTINCTS_COUNT + VXAI_NUM_INSTINCTS);
    const tAIInstinct* first = veskAI_FindInstinct("saberfighting");
    ASSERT_NE(first, nullptr);
    const tAIClass* c = fencer->aiClass;
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < VXAI_NUM_INSTINCTS; ++i) {
        const Row& row = rows[i];
        const tAIInstinct* in = veskAI_FindInstinct(row.name);
        ASSERT_EQ(in, first + i) << row.name;
        EXPECT_EQ(in->handler, row.handler) << row.name;
        EXPECT_EQ(in->enableMask, (uint32_t)AI_MODE_ATTACKING) << row.name;
        EXPECT_EQ(in->disableMask, 0u) << row.name;
        EXPECT_EQ(in->eventMask, row.events) << row.name;
        int lines = 0;
        for (int k = 0; k < c->numInstincts; ++k) lines += c->instincts[k].handler == row.handler;
        EXPECT_EQ(lines, 1) << row.name << " in saberguard.ai";
    }
}

TEST_F(vxAITest, TheReachesInOrderDecideWhichCutsCanBeChosen) {
    const tAIClassEntry e = line(kCuts);
    struct Case {
        float distance;
        int runs;
        int minEach[2]; // how often cut 0 and cut 1 at least
        int maxEach[2];
    } cases[] = {
        {0.15f, 40, {40, 0}, {40, 0}},        // only the first reaches
        {0.05f, 400, {160, 160}, {240, 240}}, // either, as likely
        {0.25f, 10, {0, 0}, {0, 0}},          // none: the actor guards
    };
    for (const Case& c : cases) {
        int count[4] = {};
        for (int run = 0; run < c.runs; ++run) {
            fresh();
            aimAt(AI_TARGET_SEEN, c.distance);
            stdRand_Seed(100 + (uint32_t)run);
            EXPECT_EQ(fight(e), 0);
            if (!hits().active) {
                EXPECT_TRUE(guarding()) << c.distance;
                EXPECT_FALSE(block->mode & AI_MODE_ENGAGED) << c.distance;
                continue;
            }
            const int k = (int)hits().damage - 11;
            ASSERT_GE(k, 0);
            ASSERT_LT(k, 4);
            ++count[k];
            EXPECT_EQ(hits().reach, e.params[3 * k + 1]);
            EXPECT_FALSE(guarding());
            EXPECT_TRUE(block->mode & AI_MODE_ENGAGED);
            EXPECT_EQ(state.nextRun, now() + (uint32_t)e.intParams[3 * k + 3]);
            EXPECT_EQ(block->nextAttack, state.nextRun);
        }
        for (int k = 0; k < 2; ++k) {
            EXPECT_GE(count[k], c.minEach[k]) << c.distance << " cut " << k;
            EXPECT_LE(count[k], c.maxEach[k]) << c.distance << " cut " << k;
        }
        EXPECT_EQ(count[2] + count[3], 0) << c.distance;
    }

    // A draw of exactly 32767 still names one of the two cuts in reach.
    fresh();
    aimAt(AI_TARGET_SEEN, 0.05f);
    stdRand_Seed(seedDrawing(STDRAND_MAX));
    fight(e);
    ASSERT_TRUE(hits().active);
    EXPECT_EQ(hits().damage, 12.0f);
    for (int n = 1; n <= 4; ++n) {
        stdRand_Seed(seedDrawing(STDRAND_MAX));
        EXPECT_EQ(vxAI_RandomBelow(n), n - 1) << n;
    }
}

TEST_F(vxAITest, AHiddenTargetIsStruckOnlyByAPoorSightedActorOrWhenItIsInvisible) {
    const tAIClassEntry e = line(kCuts);
    struct Case {
        const char* what;
        int sight;
        uint32_t actorFlags, targetFlags;
        bool strikes;
    } cases[] = {
        {"blocked", AI_TARGET_BLOCKED, 0, 0, false},
        {"out of view", AI_TARGET_OUTSIDEVIEW, 0x800, 0x80, false},
        {"blocked, the actor sees poorly", AI_TARGET_BLOCKED, 0x800, 0, true},
        {"blocked, the actor sees poorly (high bit)", AI_TARGET_BLOCKED, 0x10000000, 0, true},
        {"blocked, the target invisible", AI_TARGET_BLOCKED, 0, ACTOR_INVISIBLE, true},
    };
    for (const Case& c : cases) {
        const uint32_t actorBefore = fencer->typeInfo.actor.typeFlags;
        const uint32_t targetBefore = player->typeInfo.actor.typeFlags;
        fencer->typeInfo.actor.typeFlags |= c.actorFlags;
        player->typeInfo.actor.typeFlags |= c.targetFlags;
        fresh();
        // Far beyond every reach: a strike counts it as 0.
        aimAt(c.sight, 5.0f);
        stdRand_Seed(7);
        EXPECT_EQ(fight(e), 0) << c.what;
        EXPECT_EQ(hits().active != 0, c.strikes) << c.what;
        EXPECT_EQ(guarding(), !c.strikes) << c.what;
        fencer->typeInfo.actor.typeFlags = actorBefore;
        player->typeInfo.actor.typeFlags = targetBefore;
    }
}

TEST_F(vxAITest, BeforeItChoosesTheFighterWantsItsRecordATargetAndItsFreedom) {
    const tAIClassEntry e = line(kCuts);
    // No game record, no target: nothing at all.
    fresh();
    aimAt(AI_TARGET_SEEN, 0.15f);
    tGamePlayerInfo* record = fencer->gameInfo;
    fencer->gameInfo = nullptr;
    EXPECT_EQ(fight(e), 0);
    fencer->gameInfo = record;
    block->target.thing = nullptr;
    EXPECT_EQ(fight(e), 0);
    EXPECT_EQ(state.nextRun, 0u);

    // Held: nothing, not even its next look.
    aimAt(AI_TARGET_SEEN, 0.15f);
    fencer->typeInfo.actor.typeFlags |= ACTOR_HELD;
    EXPECT_EQ(fight(e), 0);
    EXPECT_EQ(state.nextRun, 0u);
    EXPECT_FALSE(hits().active);
    fencer->typeInfo.actor.typeFlags &= ~ACTOR_HELD;

    // A short blade is drawn out, with the saber's stance; an attack still
    // waits for its time.
    fresh();
    fencer->gameInfo->blade.length = 0.0f;
    fencer->gameFlags &= ~GAMEF_EXTENDING;
    block->nextAttack = now() + 1;
    EXPECT_EQ(fight(e), 0);
    EXPECT_TRUE(fencer->gameFlags & GAMEF_EXTENDING);
    EXPECT_EQ(fencer->puppet->armedMode, VXAI_ARMED_SABER);
    EXPECT_EQ(state.nextRun, now() + 500);
    EXPECT_FALSE(hits().active);
    EXPECT_FALSE(guarding());

    // Holding back: a chance of 1 is above every draw but the last.
    fresh();
    tAIClassEntry wary = line(kCuts);
    wary.params[0] = 1.0f;
    stdRand_Seed(3);
    fight(wary);
    EXPECT_TRUE(guarding());
    EXPECT_FALSE(hits().active);

    // The target gone: the fight is over, with a victory when engaged.
    for (bool engaged : {true, false}) {
        fresh();
        aimAt(AI_TARGET_SEEN, 0.15f);
        block->mode = AI_MODE_ATTACKING | AI_MODE_HASTARGET | AI_MODE_ALERTED |
                      (engaged ? AI_MODE_ENGAGED : 0u);
        player->flags |= THINGF_DEAD;
        EXPECT_EQ(fight(e), 1);
        EXPECT_EQ(block->mode & 0x622u, 0u);
        EXPECT_TRUE(block->mode & AI_MODE_SEARCHING);
        player->flags &= ~THINGF_DEAD;
    }
}

// Special attack: I0 ms, F1 chance, F2..F3 distance, I4 recovery, I5
// submode, F7 damage, I8 pause.
const std::vector<float> kLunge = {2000, 1, 0.5f, 3, 1500, 43, 0, 20, 700};

TEST_F(vxAITest, TheLungeHurtsThePlayerItTouchesOnceAndEnds) {
    fresh();
    tAIClassEntry e = line(kLunge);
    const tAIEventArg none{};
    aimAt(AI_TARGET_SEEN, 1.0f);
    ASSERT_EQ(vxAI_SpecialAttack(block, &e, &state, 0, none), 0);
    ASSERT_NE(state.work[0], 0.0f);
    EXPECT_TRUE(hits().active);
    EXPECT_EQ(hits().damage, 20.0f);
    EXPECT_EQ(hits().reach, VXAI_SPECIAL_REACH);
    EXPECT_EQ(block->moveSpeed, VXAI_SPECIAL_SPEED);
    EXPECT_EQ(block->moveTarget.x, player->pos.x);
    EXPECT_EQ(block->moveTarget.y, player->pos.y);
    EXPECT_EQ(state.nextRun, now() + 1500);
    EXPECT_EQ(block->nextAttack, now() + 1500);

    // Another thing's touch does nothing; the player's is a hit.
    const float health = player->typeInfo.actor.health;
    player->flags |= THINGF_CLASS_COG; // its scripts hear the damage
    EXPECT_EQ(vxAI_SpecialAttack(block, &e, &state, AI_EVENT_TOUCHED, tAIEventArg{fencer, 0}), 0);
    EXPECT_NE(state.work[0], 0.0f);
    EXPECT_EQ(vxAI_SpecialAttack(block, &e, &state, AI_EVENT_TOUCHED, tAIEventArg{player, 0}), 0);
    EXPECT_EQ(player->typeInfo.actor.health, health - 20.0f);
    const std::string damaged = "to " + std::to_string(player->index) + " " +
                                std::to_string(COGMSG_DAMAGED) + " from " +
                                std::to_string(fencer->index) + " 20 16";
    EXPECT_NE(std::find(g_told.begin(), g_told.end(), damaged), g_told.end());
    EXPECT_EQ(state.work[0], 0.0f);
    EXPECT_FALSE(hits().active);
    EXPECT_EQ(state.nextRun, now() + 700);
    // Once only.
    vxAI_SpecialAttack(block, &e, &state, AI_EVENT_TOUCHED, tAIEventArg{player, 0});
    EXPECT_EQ(player->typeInfo.actor.health, health - 20.0f);
}

TEST_F(vxAITest, ALungeOnTheFirstTrackCountsAndOneWithoutATrackDoesNothing) {
    const tAIEventArg none{};
    // Every track free: the lunge plays on track 0, and is still running.
    fresh();
    tAIClassEntry e = line(kLunge);
    veskPuppet_StopAll(fencer);
    aimAt(AI_TARGET_SEEN, 1.0f);
    vxAI_SpecialAttack(block, &e, &state, 0, none);
    ASSERT_TRUE(hits().active);
    ASSERT_NE(state.work[0], 0.0f);
    const float health = player->typeInfo.actor.health;
    vxAI_SpecialAttack(block, &e, &state, AI_EVENT_TOUCHED, tAIEventArg{player, 0});
    EXPECT_LT(player->typeInfo.actor.health, health);

    // A submode its puppet has no keyframe for: no blade, no charge.
    fresh();
    e = line(kLunge);
    e.intParams[5] = SUBMODE_BUTTPUNCH;
    block->moveTarget = {};
    block->moveSpeed = 0.0f;
    aimAt(AI_TARGET_SEEN, 1.0f);
    EXPECT_EQ(vxAI_SpecialAttack(block, &e, &state, 0, none), 0);
    EXPECT_EQ(state.work[0], 0.0f);
    EXPECT_FALSE(hits().active);
    EXPECT_EQ(block->moveSpeed, 0.0f);

    // Out of its distance, or a running one when it runs again: ended.
    fresh();
    e = line(kLunge);
    aimAt(AI_TARGET_SEEN, 4.0f);
    vxAI_SpecialAttack(block, &e, &state, 0, none);
    EXPECT_FALSE(hits().active);
    aimAt(AI_TARGET_SEEN, 1.0f);
    vxAI_SpecialAttack(block, &e, &state, 0, none);
    ASSERT_TRUE(hits().active);
    block->nextAttack = now() + 10000;
    vxAI_SpecialAttack(block, &e, &state, 0, none);
    EXPECT_FALSE(hits().active);
    EXPECT_EQ(state.work[0], 0.0f);
    EXPECT_EQ(state.nextRun, now() + 2000);
}

TEST_F(vxAITest, AForcePowerIsAskedOfTheScriptsByChanceAndDistance) {
    // I0 ms; ranges F1..F2, F3..F4, F5..F6; chances F7, F8, F9; ms after
    // each I10..I12.
    const tAIClassEntry e = line({1000, 1, 2, 3, 4, 5, 6, 0.5f, 0.5f, 0.5f, 10000, 20000, 30000});
    const uint32_t seedLow = seedDrawing(0), seedHigh = seedDrawing(STDRAND_MAX);
    struct Case {
        int sight;
        float distance;
        uint32_t seed;
        int power;
    } cases[] = {
        {AI_TARGET_SEEN, 1.5f, seedLow, 1},  {AI_TARGET_SEEN, 3.5f, seedLow, 2},
        {AI_TARGET_SEEN, 6.0f, seedLow, 3},  {AI_TARGET_SEEN, 2.5f, seedLow, 0},
        {AI_TARGET_SEEN, 1.5f, seedHigh, 0}, {AI_TARGET_BLOCKED, 1.5f, seedLow, 0},
    };
    for (const Case& c : cases) {
        fresh();
        g_told.clear();
        aimAt(c.sight, c.distance);
        stdRand_Seed(c.seed);
        tAIClassEntry copy = e;
        EXPECT_EQ(vxAI_ForcePowers(block, &copy, &state, 0, tAIEventArg{}), 0);
        if (!c.power) {
            EXPECT_TRUE(g_told.empty()) << c.distance;
            EXPECT_EQ(state.nextRun, now() + 1000) << c.distance;
            continue;
        }
        ASSERT_EQ(g_told.size(), 1u) << c.distance;
        EXPECT_EQ(g_told[0], "to " + std::to_string(fencer->index) + " 27 from none " +
                                 std::to_string(player->index) + " " + std::to_string(c.power));
        EXPECT_EQ(state.nextRun, now() + 10000u * (uint32_t)c.power);
    }
    EXPECT_EQ(vxAI_SaberMove(block, nullptr, &state, 0, tAIEventArg{}), 0);
}

TEST_F(vxAITest, TheSaberGuardCutsThePlayerWithinReach) {
    // The player close in front of the fencer, which has seen it and has
    // yet to draw its blade; the engine runs, the AI with it.
    player->flags |= THINGF_CLASS_COG;
    fencer->gameInfo->blade.length = 0.0f;
    const float yaw = 125.0f * 3.14159265f / 180.0f;
    const tVector3 ahead = {-std::sin(yaw), std::cos(yaw), 0.0f};
    tVector3 spot = {fencer->pos.x + ahead.x * 0.5f, fencer->pos.y + ahead.y * 0.5f, player->pos.z};
    veskThing_MoveToSector(player, veskSector_FindAtPos(veskWorld_pCurWorld, &spot), 1);
    player->pos = spot;
    veskAIInstincts_SetTarget(block, player);
    block->mode = AI_MODE_ATTACKING | AI_MODE_HASTARGET | AI_MODE_ALERTED | AI_MODE_SIGHTED;
    const float health = player->typeInfo.actor.health;
    const std::string cut = "to " + std::to_string(player->index) + " " +
                            std::to_string(COGMSG_DAMAGED) + " from " +
                            std::to_string(fencer->index);
    bool hurt = false;
    for (int i = 0; i < 500 && !hurt; ++i) {
        fake::g_clock += 20;
        nextFrame();
        veskMain_Tick();
        for (const std::string& m : g_told)
            hurt = hurt || (m.rfind(cut, 0) == 0 && m.substr(m.size() - 3) == " 16");
    }
    EXPECT_TRUE(hurt);
    EXPECT_LT(player->typeInfo.actor.health, health);
    // By the blade it drew.
    EXPECT_GT(fencer->gameInfo->blade.length, 0.0f);
    ASSERT_EQ(hits().numThings, 1u);
    EXPECT_EQ(hits().things[0], player);
}

} // namespace
