// AI blocks: the pool, the scheduler and the event delivery with the tests'
// own instincts, the limits on mode changes, the distractor, the console
// commands and the blocks things get from their lines.
#include <algorithm>
#include <functional>

#include "AiFixture.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"

namespace {

using namespace aitest;

class veskAITest : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        registerTests(AI_MODE_SEARCHING, 0, 0xFFFF);
        writeClass("default.ai", aiClass({}));
    }
    // The two rooms where "guard" actors run `lines` of class "g.ai".
    tWorld* rooms(std::vector<dg::AiInstinctLine> lines, std::vector<dg::VxlThing> things = {},
                  int64_t capacity = 300) {
        writeClass("g.ai", aiClass(std::move(lines)));
        dg::VxlFile f = fake::twoRooms();
        // A noise loses two units crossing the doorway.
        for (dg::VxlAdjoin& a : f.adjoins) a.distance = 2.0f;
        f.aiClasses = {"g.ai"};
        f.aiClassCount = 4;
        f.templates = {actorTemplate("guard", "g.ai"),
                       fake::templ("post", "none", "type=cog collide=1 size=0.3 movesize=0.3")};
        f.things = std::move(things);
        f.thingCapacity = capacity;
        EXPECT_TRUE(open(f)) << testSinks().error;
        fake::g_console.clear();
        return veskWorld_pCurWorld;
    }
    tAIBlock* guard(tVector3 pos = {1, 1, 0.2f}) {
        tThing* t = make("guard", 0, pos);
        return t ? t->aiBlock : nullptr;
    }
    static void at(uint32_t ms) { veskTime_SetTotal(ms); }
};

TEST_F(veskAITest, AsleepUntilANoiseReachesItsSector) {
    rooms({line("test0"), line("test1")});
    tAIBlock* b = guard();
    ASSERT_NE(b, nullptr);
    tThing* post = make("post", 0, {3, 3, 0.5f});
    EXPECT_EQ(b->mode, AI_MODE_NEW);
    EXPECT_EQ(b->moveSpeed, 1.5f);
    ticks(10);
    // Asleep: nothing runs, and an event other than a noise is dropped.
    veskAI_SendEvent(b, AI_EVENT_DAMAGED, post);
    EXPECT_TRUE(g_runs.empty());
    ASSERT_EQ(veskAIHearing_AddNoise(b->thing->sector, &b->thing->pos, 0, 1.0f, nullptr), 1);
    veskAIHearing_Pass();
    // The noise wakes it; the wake is a mode change whose old mode was
    // asleep.
    EXPECT_EQ(g_runs, (Strings{"test0 0 2", "test1 0 2", "test0 0 256 4100", "test1 0 256 4100"}));
    EXPECT_EQ(g_told, (Strings{"aievent " + fake::who(b->thing) + " 4"}));
    // Both run at the next frame: their times are 0.
    g_runs.clear();
    ticks(1);
    EXPECT_EQ(g_runs, (Strings{"test0 0 0", "test1 0 0"}));
}

TEST_F(veskAITest, ScheduledPass) {
    rooms({line("test0"), line("test1"), line("test2")});
    tAIBlock* b = guard();
    b->mode = AI_MODE_SEARCHING;
    // An answer of 1 without a mode change does not end the pass; test1
    // keeps its own time, test2's masks leave it out.
    g_behave[0] = [](tAIBlock*, tAIInstinctState*, uint32_t, tAIEventArg) { return 1; };
    g_behave[1] = [](tAIBlock*, tAIInstinctState* s, uint32_t, tAIEventArg) {
        s->nextRun = veskAI_Now() + 300;
        return 0;
    };
    b->aiClass->instincts[2].enableMask = AI_MODE_ALERTED;
    b->states[2].nextRun = 10;
    at(2000);
    veskAI_RunInstincts(b);
    EXPECT_EQ(g_runs, (Strings{"test0 0 0", "test1 0 0"}));
    EXPECT_EQ(b->states[0].nextRun, 3000u);
    EXPECT_EQ(b->nextUpdate, 2300u);
    // Nothing sooner: the default second.
    g_behave[1] = nullptr;
    at(2300);
    g_runs.clear();
    veskAI_RunInstincts(b);
    EXPECT_EQ(g_runs, (Strings{"test1 0 0"}));
    EXPECT_EQ(b->nextUpdate, 3000u);
    // Times far off hold the block no longer than five seconds.
    for (tAIInstinctState& s : b->states) s.nextRun = 60000;
    at(3000);
    veskAI_RunInstincts(b);
    EXPECT_EQ(b->nextUpdate, 8000u);
    // The tick runs a block only when its time has come.
    g_runs.clear();
    for (tAIInstinctState& s : b->states) s.nextRun = 0;
    b->nextUpdate = 9000;
    ticks(3);
    EXPECT_TRUE(g_runs.empty());
    b->nextUpdate = 0;
    ticks(1);
    EXPECT_EQ(g_runs, (Strings{"test0 0 0", "test1 0 0"}));
}

TEST_F(veskAITest, ModeChangesRestartThePassAndTellTheScripts) {
    rooms({line("test0"), line("test1")});
    tAIBlock* b = guard();
    b->mode = AI_MODE_SEARCHING;
    const std::string actor = fake::who(b->thing);
    // test0 sets a script's bit and ends the pass; the change goes to the
    // scripts and the instincts, and the pass starts over.
    g_behave[0] = [](tAIBlock* b, tAIInstinctState*, uint32_t event, tAIEventArg) {
        if (event) return 0;
        b->mode |= 0x80;
        return 1;
    };
    at(100);
    veskAI_RunInstincts(b);
    EXPECT_EQ(g_runs, (Strings{"test0 0 0", "test0 0 256 4", "test1 0 256 4", "test1 0 0"}));
    EXPECT_EQ(g_told, (Strings{"aievent " + actor + " 132"}));
    // A handler's change inside a delivery delivers a second change, whose
    // old mode is the one before it.
    g_runs.clear();
    g_told.clear();
    g_behave[1] = [](tAIBlock* b, tAIInstinctState*, uint32_t event, tAIEventArg arg) {
        if (event == AI_EVENT_TOUCHED) b->mode |= AI_MODE_ALERTED;
        return arg.thing ? 1 : 0;
    };
    tThing* post = make("post", 0, {3, 3, 0.5f});
    veskAI_SendEvent(b, AI_EVENT_TOUCHED, post);
    const std::string p = fake::who(post);
    EXPECT_EQ(g_runs,
              (Strings{"test0 0 4 " + p, "test1 0 4 " + p, "test0 0 256 132", "test1 0 256 132"}));
    EXPECT_EQ(g_told, (Strings{"aievent " + actor + " 644"}));
}

TEST_F(veskAITest, ModeTogglesAreCut) {
    rooms({line("test0"), line("test1")});
    tAIBlock* b = guard();
    b->mode = AI_MODE_SEARCHING;
    // Two instincts that keep flipping a bit against each other: without a
    // limit the pass would never end.
    g_behave[0] = [](tAIBlock* b, tAIInstinctState* s, uint32_t event, tAIEventArg) {
        if (event) return 0;
        b->mode ^= 0x80;
        s->nextRun = 0;
        return 1;
    };
    at(500);
    veskAI_RunInstincts(b);
    EXPECT_EQ(std::count(g_runs.begin(), g_runs.end(), "test0 0 0"), AI_MAX_MODE_ROUNDS);
    // The cut pass ends as a finished one would, before test0's time was
    // counted: the block rests its longest.
    EXPECT_EQ(b->nextUpdate, 5500u);
    const std::string warning = testSinks().warning;
    EXPECT_NE(warning.find("kept changing"), std::string::npos);
    // An event whose handler flips the bit on every delivery likewise; the
    // block is reported once.
    g_behave[0] = nullptr;
    g_behave[1] = [](tAIBlock* b, tAIInstinctState*, uint32_t, tAIEventArg) {
        b->mode ^= 0x100;
        return 0;
    };
    g_runs.clear();
    veskAI_SendEvent(b, AI_EVENT_HITSURFACE, nullptr);
    EXPECT_EQ(std::count(g_runs.begin(), g_runs.end(), "test1 0 512"), 1);
    EXPECT_EQ((int)g_runs.size(), 2 * AI_MAX_MODE_ROUNDS);
    EXPECT_EQ(testSinks().warning, warning);
}

TEST_F(veskAITest, EventsReachOnlyLiveAwakeBlocks) {
    rooms({line("test0")});
    tAIBlock* b = guard();
    tThing* t = b->thing;
    struct Case {
        const char* name;
        std::function<void()> set;
        bool heard;
    } cases[] = {
        {"awake", [] {}, true},
        {"disabled", [b] { b->mode |= AI_MODE_DISABLED; }, false},
        {"killed", [t] { t->flags |= THINGF_DEAD; }, false},
        {"removed", [t] { t->flags |= THINGF_REMOVE; }, false},
        {"no health", [t] { t->typeInfo.actor.health = 0.0f; }, false},
        {"AI off", [] { veskMain_state.debugModeFlags |= ENGINE_DEBUG_AI_OFF; }, false},
        {"no class", [b] { b->aiClass = nullptr; }, false},
    };
    const tAIBlock saved = *b;
    const tThing savedThing = *t;
    for (const Case& c : cases) {
        *b = saved;
        *t = savedThing;
        b->mode = AI_MODE_SEARCHING;
        veskMain_state.debugModeFlags = 0;
        c.set();
        g_runs.clear();
        veskAI_SendEvent(b, AI_EVENT_FIREDUPON, nullptr);
        EXPECT_EQ(g_runs.size(), c.heard ? 1u : 0u) << c.name;
    }
    veskMain_state.debugModeFlags = 0;
    *b = saved;
    *t = savedThing;
    // An instinct disabled for the block hears nothing; one that did not
    // ask for the bit neither.
    b->mode = AI_MODE_SEARCHING;
    b->states[0].flags = AI_INSTINCT_DISABLED;
    g_runs.clear();
    veskAI_SendEvent(b, AI_EVENT_DAMAGED, nullptr);
    b->states[0].flags = 0;
    b->aiClass->instincts[0].eventMask = AI_EVENT_HEARD;
    veskAI_SendEvent(b, AI_EVENT_DAMAGED, nullptr);
    EXPECT_TRUE(g_runs.empty());
}

TEST_F(veskAITest, PoolOrderAndFreeing) {
    tWorld* w = rooms({});
    tAIBlock* b[3];
    for (tAIBlock*& x : b) x = guard();
    EXPECT_EQ(b[0], &veskAI_aBlocks[0]);
    EXPECT_EQ(b[2], &veskAI_aBlocks[2]);
    EXPECT_EQ(veskAI_highestBlock, 2);
    EXPECT_EQ(b[1]->homePos.x, 1.0f);
    // Freeing block 0 of three leaves the highest at 2; freeing the highest
    // lowers it to the next block in use, past the free ones.
    veskThing_Free(b[0]->thing);
    EXPECT_EQ(veskAI_highestBlock, 2);
    EXPECT_EQ(veskAI_aBlocks[0].thing, nullptr);
    tThing* middle = b[1]->thing;
    veskThing_Free(b[2]->thing);
    EXPECT_EQ(veskAI_highestBlock, 1);
    veskThing_Free(middle);
    EXPECT_EQ(veskAI_highestBlock, -1);
    // The pool runs out: the 257th actor drives itself no more.
    for (int i = 0; i < AI_MAX_BLOCKS; ++i) ASSERT_NE(guard(), nullptr) << i;
    tThing* extra = make("guard", 0, {2, 2, 0.2f});
    EXPECT_EQ(extra->aiBlock, nullptr);
    EXPECT_EQ(extra->controller, CONTROL_NONE);
    EXPECT_EQ(veskAI_highestBlock, AI_MAX_BLOCKS - 1);
    (void)w;
}

TEST_F(veskAITest, ThingLinesAndTheirPoints) {
    const std::string points = "numframes=2 frame=(1/2/0.2) frame=(3/2/0.2) frame=(3/3/0.2)";
    tWorld* w = rooms({line("test0")},
                      {
                          fake::thingLine(0, "guard", 0, points),
                          // The class named on the line, after the type's start.
                          fake::thingLine(1, "post", 0, "aiclass=g.ai"),
                          fake::thingLine(2, "post", 1, "frame=(1/1/1) aiclass=g.ai numframes=0"),
                      },
                      8);
    tThing* listed = &w->things[0];
    ASSERT_NE(listed->aiBlock, nullptr);
    EXPECT_EQ(listed->aiBlock->numPathPoints, 2u);
    EXPECT_EQ(listed->aiBlock->pathPoints[1].x, 3.0f);
    tThing* named = &w->things[1];
    EXPECT_EQ(named->controller, CONTROL_AI);
    ASSERT_NE(named->aiBlock, nullptr);
    EXPECT_EQ(named->aiBlock->thing, named);
    EXPECT_EQ(named->aiBlock->numInstincts, 1u);
    // A point before its count, and a count below 1, are refused.
    tThing* early = &w->things[2];
    ASSERT_NE(early->aiBlock, nullptr);
    EXPECT_EQ(early->aiBlock->pathPoints, nullptr);
    struct Case {
        const char* word;
        int taken;
    } cases[] = {
        {"numframes=3", 1},     {"numframes=2", 0},   {"frame=(1/2)", 0},
        {"frame=(nan/0/0)", 0}, {"frame=(4/5/6)", 1}, {"frame=(1/1/1)", 1},
        {"frame=(1/1/1)", 1},   {"frame=(1/1/1)", 0}, {"numframes=99999999999", 0},
        {"rate=(1/1/1)", 0},
    };
    for (const Case& c : cases) {
        fake::Args a(c.word);
        EXPECT_EQ(veskThing_ParseParam(&stdConffile_cur.args.args[0], early), c.taken) << c.word;
    }
    EXPECT_EQ(early->aiBlock->numPathPoints, 3u);
    EXPECT_EQ(early->aiBlock->pathPoints[0].z, 6.0f);
}

TEST_F(veskAITest, DistractorTakesThePlayersAttackers) {
    tWorld* w = rooms({});
    tThing* player = make("player", 0, {2, 3, 0.2f});
    w->playerThing = player;
    tThing* decoy = make("post", 1, {6, 2, 0.5f});
    tThing* decoy2 = make("post", 1, {7, 2, 0.5f});
    tAIBlock* b[4];
    for (tAIBlock*& x : b) x = guard();
    b[0]->target.thing = player;
    b[1]->target.thing = decoy;
    b[3]->target.thing = player;
    veskAI_SetDistractor(decoy);
    EXPECT_EQ(b[0]->target.thing, decoy);
    EXPECT_EQ(b[3]->target.thing, decoy);
    EXPECT_EQ(b[2]->target.thing, nullptr);
    // A new distractor: the old one's attackers go back to the player, then
    // every player attacker turns to the new one.
    b[2]->target.thing = player;
    veskAI_SetDistractor(decoy2);
    for (tAIBlock* x : b) EXPECT_EQ(x->target.thing, decoy2);
    veskAI_SetDistractor(nullptr);
    for (tAIBlock* x : b) EXPECT_EQ(x->target.thing, player);
    // The level's end forgets it.
    veskAI_SetDistractor(decoy);
    veskMain_CloseLevel();
    EXPECT_EQ(veskAI_pDistractor, nullptr);
}

TEST_F(veskAITest, AnInterestThatIsGoneIsToldEveryFrame) {
    rooms({});
    tAIBlock* b = guard();
    b->mode = AI_MODE_SEARCHING;
    tThing* post = make("post", 0, {3, 3, 0.5f});
    b->interest = post;
    ticks(2);
    EXPECT_TRUE(g_told.empty());
    veskThing_Destroy(post);
    ticks(3);
    const std::string told = "aievent " + fake::who(b->thing) + " 65536";
    EXPECT_EQ(g_told, (Strings{told, told, told}));
}

TEST_F(veskAITest, ConsoleCommands) {
    auto console = [] {
        std::string all;
        for (const std::string& s : fake::g_console) all += s;
        fake::g_console.clear();
        return all;
    };
    fake::g_console.clear();
    EXPECT_EQ(veskAI_ListCommand(nullptr, ""), 0);
    EXPECT_EQ(console(), "AI system not open.\n");
    rooms({line("test0", {1}), line("test1")});
    tAIBlock* b = guard();
    guard();
    veskThing_Free(b->thing);
    tAIBlock* c = guard({2, 2, 0.2f});
    c->thing->index = 7;
    snprintf(c->thing->name, sizeof c->thing->name, "sentry");
    c->states[1] = {0, 4500, {0.5f, -1.0f, 0.0f, 2.0f}};
    c->moods[1] = 3;
    c->nextUpdate = 1234;
    EXPECT_EQ(veskAI_ListCommand(nullptr, ""), 1);
    EXPECT_EQ(console(), "Active AI things:\n"
                         "Block  0: Class 'g.ai', Owner 'sentry' (7), Flags 0x1004\n"
                         "Block  1: Class 'g.ai', Owner 'guard' (" +
                             fake::who(veskAI_aBlocks[1].thing) + "), Flags 0x1004\n");
    EXPECT_EQ(veskAI_StatusCommand(nullptr, "0"), 1);
    EXPECT_EQ(console(), "AI Status dump for thing 7 (sentry).\n"
                         "Class 'g.ai', Flags=0x1004, Moods 0/3/0, NextUpdate=1234\n"
                         "Current instincts:\n"
                         "Instinct 0: Params: 0.000000/0.000000/0.000000/0.000000, "
                         "nextUpdate=0, mask=0xffff, mode=0x4.\n"
                         "Instinct 1: Params: 0.500000/-1.000000/0.000000/2.000000, "
                         "nextUpdate=4500, mask=0xffff, mode=0x4.\n");
    for (const char* refused : {"-1", "300", "2", "x", ""}) {
        EXPECT_EQ(veskAI_StatusCommand(nullptr, refused), 0) << refused;
        EXPECT_EQ(console(), "cannot process AIStatus command.\n") << refused;
    }
    EXPECT_EQ(veskAI_StatusCommand(nullptr, nullptr), 0);
    console();
    veskThing_Free(veskAI_aBlocks[0].thing);
    EXPECT_EQ(veskAI_StatusCommand(nullptr, " 0"), 1);
    EXPECT_EQ(console(), "That AI block is not currently active.\n");
}

} // namespace
