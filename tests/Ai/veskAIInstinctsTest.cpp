// The engine's instincts: the registration table and an instinct from
// outside that a class names; then, in a lit hall with a seeded generator,
// what the perception, movement, attack and flight instincts do, each
// handler called as the scheduler or an event would call it.
#include <cmath>
#include <cstring>
#include <functional>

#include "Ai/veskAIInstincts.h"
#include "AiFixture.h"
#include "Engine/veskActor.h"
#include "Engine/veskPhysics.h"
#include "Engine/veskSector.h"
#include "General/stdRand.h"

namespace {

using namespace aitest;

// What the steps of an instinct leave besides: walking and turning.
constexpr uint32_t kWalking = AI_MODE_MOVING | AI_MODE_TURNING;

// Each test opens one hall whose class lines are the instincts under test, makes an actor with
// actor(), and calls line i of its class through run(). The tests set modes, targets, positions
// and the clock by hand. Except for one settling in the jump test no engine ticks run, so actors
// do not really walk and a moveTarget is only the place they were sent to.
class veskAIInstinctsTest : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        // A fixed seed makes the random sides, steps and spreads come out the same on every run.
        stdRand_Seed(3);
        // Classes that fail to load fall back to this one. It has no instincts, so the fallback
        // would show as missing lines.
        writeClass("default.ai", aiClass({}));
    }
    // A lit hall 20 by 8 whose actors run the lines; the player stands at
    // the given place. Actors carry a bolt as both weapons.
    void hall(std::vector<dg::AiInstinctLine> lines,
              std::vector<std::pair<std::string, std::string>> header = {{"alignment", "-1"}},
              tVector3 playerAt = {10, 4, 1}) {
        // Written before the level is opened, because the level's class section reads it while
        // loading.
        writeClass("i.ai", aiClass(std::move(lines), std::move(header)));
        dg::VxlFile f;
        f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"}};
        f.colormaps = {"sample.cmp"};
        // One box and no doors give a single sector, number 0, into which all the things of these
        // tests are put.
        f = dg::vxlFromBoxes(f, {{{0, 0, 0}, {20, 8, 4}, 0, 1, 2}}, {});
        f.aiClasses = {"i.ai"};
        // The count is the size of the world's class array, so one slot stays free beside "i.ai".
        f.aiClassCount = 2;
        const std::string shot = "type=weapon collide=1 size=0.05 movesize=0.05 move=physics "
                                 "mass=0.1 typeflags=0x1 ";
        f.templates = {
            fake::templ("bolt", "none", shot + "vel=(0/5/0) timer=4"),
            actorTemplate("walker", "i.ai", "weapon=bolt weapon2=bolt"),
            fake::templ("post", "none", "type=cog collide=1 size=0.4 movesize=0.4"),
        };
        f.thingCapacity = 64;
        ASSERT_TRUE(open(f)) << testSinks().error;
        veskWorld_pCurWorld->sectors[0].ambientLight = 1.0f;
        player = make("player", 0, playerAt);
        ASSERT_NE(player, nullptr);
        // The tests compare exact coordinates, so the position is written once more after
        // creation.
        player->pos = playerAt;
        veskWorld_pCurWorld->playerThing = player;
        // Starting far above 0 puts times that are set to 0, such as nextAttack, well into the
        // past.
        veskTime_SetTotal(100000);
    }
    // An awake, searching actor at the place, facing the yaw (0: +y, -90: +x).
    tAIBlock* actor(tVector3 pos, float yaw = -90.0f) {
        // Null when the thing could not be made; the callers assert on that before they use the
        // block.
        tThing* t = make("walker", 0, pos, yaw);
        if (!t) return nullptr;
        t->pos = pos;
        // Assigned straight to the field, so the change is not delivered to any instinct as an
        // event.
        t->aiBlock->mode = AI_MODE_SEARCHING;
        return t->aiBlock;
    }
    // An obstacle of size 0.4, used to block the sight between an actor and the player or a point
    // it wants to reach.
    tThing* post(tVector3 pos) {
        tThing* t = make("post", 0, pos);
        if (t) t->pos = pos;
        return t;
    }
    // The handler of the block's line i, as the scheduler (event 0) or an
    // event's delivery calls it. A new frame first: tracking is afresh.
    static int run(tAIBlock* b, int i, uint32_t event = 0, tThing* thing = nullptr,
                   uint32_t oldMode = 0) {
        // Sight results are tied to the frame number, so without a new frame a second call could
        // work with what the first one saw.
        ++veskMain_frameCount;
        // The handler is called past the scheduler: the masks, nextRun and the disabled flag are
        // not looked at here. A test may therefore run a line before it is due, and must check the
        // flag itself where it matters.
        tAIClassEntry* e = &b->aiClass->instincts[i];
        return e->handler(b, e, &b->states[i], event, tAIEventArg{thing, oldMode});
    }
    // Sets game time to an absolute value and nothing more; things stay where they are.
    static void at(uint32_t ms) { veskTime_SetTotal(ms); }
    static uint32_t now() { return veskAI_Now(); }
    // Set by hall(), null until then.
    tThing* player = nullptr;
};

// Only the engine's own instincts are registered here, since registerTests() is not called; the
// count must therefore match exactly.
TEST_F(veskAIInstinctsTest, TableNamesMasksAndOrder) {
    // The order of the rows matters as well as their contents, as the loop compares it with the
    // order of registration. The masks are plain numbers, so a renumbered mode or event constant
    // used by the table shows up here.
    const struct {
        const char* name;
        uint32_t enable, disable, events;
    } expected[] = {
        {"listen", 0, 0, 0x7},
        {"lookfortarget", 0x204, 0, 0},
        {"lookforopposingtarget", 0x204, 0, 0},
        {"primaryfire", 0x2, 0, 0x100},
        {"leap", 0x2, 0, 0x104},
        {"charge", 0x2, 0, 0x104},
        {"follow", 0x2, 0x800, 0xe00},
        {"turretfire", 0x2, 0x800, 0x100},
        {"opendoors", 0x2, 0, 0},
        {"jump", 0, 0, 0x604},
        {"randomturn", 0x4, 0, 0},
        {"roam", 0x4, 0, 0},
        {"flee", 0x800, 0, 0xf05},
        {"sensedanger", 0x4, 0x800, 0x7},
        {"hitandrun", 0xc00, 0, 0},
        {"retreat", 0x2, 0x800, 0},
        {"circlestrafe", 0x2, 0x800, 0},
        {"blindfire", 0x2, 0xc00, 0},
        {"returnhome", 0, 0, 0x900},
        {"lobfire", 0x2, 0, 0x100},
        {"talk", 0xffff, 0, 0},
        {"crouch", 0x2, 0, 0x100},
        {"withdraw", 0x800, 0, 0xf05},
        {"dodge", 0, 0, 0x1003},
    };
    // A new instinct without a row here stops the build instead of going untested.
    static_assert(std::size(expected) == AIINSTINCTS_COUNT);
    ASSERT_EQ(veskAI_NumInstincts(), AIINSTINCTS_COUNT);
    const tAIInstinct* first = veskAI_FindInstinct("listen");
    for (size_t i = 0; i < std::size(expected); ++i) {
        const tAIInstinct* r = veskAI_FindInstinct(expected[i].name);
        ASSERT_NE(r, nullptr) << expected[i].name;
        // The records lie in one array in the order of registration, so the distance from "listen"
        // is the row number.
        EXPECT_EQ(r - first, (ptrdiff_t)i) << expected[i].name;
        EXPECT_EQ(r->enableMask, expected[i].enable) << expected[i].name;
        EXPECT_EQ(r->disableMask, expected[i].disable) << expected[i].name;
        EXPECT_EQ(r->eventMask, expected[i].events) << expected[i].name;
        EXPECT_EQ(r->handler, veskAIInstincts_aTable[i].handler) << expected[i].name;
        EXPECT_NE(r->handler, nullptr) << expected[i].name;
    }
}

TEST_F(veskAIInstinctsTest, AnOutsideInstinctNamedByAClass) {
    // Room is left beside the 24 for the game layer's own.
    registerTests(AI_MODE_SEARCHING, 0, AI_EVENT_DAMAGED);
    // The tests' instincts are registered before the hall is opened: a class resolves names to
    // handlers when it is read and skips unknown ones, so the other order would leave only "talk".
    EXPECT_EQ(veskAI_NumInstincts(), AIINSTINCTS_COUNT + kTestInstincts);
    hall({line("talk", {1000, 0}), line("test2")});
    tAIBlock* b = actor({4, 4, 1});
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->numInstincts, 2u);
    EXPECT_EQ(b->aiClass->instincts[0].handler, &veskAIInstinct_Talk);
    EXPECT_EQ(b->aiClass->instincts[1].handler, kHandlers[2]);
    EXPECT_EQ(b->aiClass->instincts[1].enableMask, AI_MODE_SEARCHING);
    // Here the scheduler itself runs the block, so the enable masks count; the actor is searching,
    // which "test2" asks for.
    veskAI_RunInstincts(b);
    // Only the tests' handlers write to g_runs, so "talk" leaves no entry whether it runs or not.
    ASSERT_EQ(g_runs.size(), 1u);
    // A prefix check: rfind at position 0 can match only at the start. The block and event numbers
    // that follow are left open.
    EXPECT_EQ(g_runs[0].rfind("test2 ", 0), 0u) << g_runs[0];
}

// A negative span counts as 0: with the clock at 100000, an interval of -500 must give a next run
// at 100000, not at 99500.
TEST_F(veskAIInstinctsTest, NegativeSpansRunAgainAtOnce) {
    // A negative interval must not wrap the clock and silence the instinct.
    hall({line("talk", {-500, 0}), line("roam", {-1, 2}), line("circlestrafe", {-5, 30, 9, -5}),
          line("crouch", {-2})});
    tAIBlock* b = actor({4, 4, 1});
    ASSERT_NE(b, nullptr);
    // The two modes and the second target together suit all four lines. Roam takes no step while
    // attacking, but it must still set its next run.
    b->mode = AI_MODE_SEARCHING | AI_MODE_ATTACKING;
    b->second.thing = player;
    for (int i = 0; i < 4; ++i) {
        run(b, i);
        EXPECT_EQ(b->states[i].nextRun, now()) << i;
    }
}

// The scopes share one actor and its states, so each puts back or clears what it depends on, and
// their order matters.
TEST_F(veskAIInstinctsTest, Perception) {
    hall({line("lookfortarget", {500, 10000}), line("listen", {1, 0}),
          line("sensedanger", {2.5f, 0}), line("talk", {100, 1})},
         {{"alignment", "-1"}, {"heardist", "5"}});
    tAIBlock* b = actor({4, 4, 1});
    ASSERT_NE(b, nullptr);
    tThing* t = b->thing;
    // The player stands 1.5 in front of the actor, which faces +x.
    player->pos = {5.5f, 4, 1};
    player->moveInfo.physics.velocity = {0.1f, 0, 0};
    // The class belongs to the world and not to the actor. Its alignment is changed in place below
    // and put back to -1 after each scope that does so.
    tAIClass* c = b->aiClass;
    // Searching is not among these: finding a target replaces it.
    const uint32_t found =
        AI_MODE_ATTACKING | AI_MODE_SIGHTED | AI_MODE_HASTARGET | AI_MODE_ALERTED;
    {
        SCOPED_TRACE("whom lookfortarget looks for");
        // Alignments -1, 0 and 1 look only when alignment times priority is below 0, as in -1 * 1
        // or 1 * -1. Alignment -2 looks at every priority tried here, even at -1, where the
        // product is 2.
        const struct {
            float alignment, priority;
            bool looks;
        } cases[] = {
            {0.0f, 1.0f, false}, {-1.0f, 1.0f, true}, {-1.0f, -1.0f, false}, {-2.0f, -1.0f, true},
            {-2.0f, 0.0f, true}, {1.0f, -1.0f, true}, {1.0f, 1.0f, false},   {-1.0f, 0.0f, false},
        };
        for (const auto& k : cases) {
            c->alignment = k.alignment;
            veskAI_SetAlignmentPriority(k.priority);
            // A find leaves a target and the attack modes behind, so both are reset or the next
            // case would start as a chase.
            b->mode = AI_MODE_SEARCHING;
            b->target.thing = nullptr;
            EXPECT_EQ(run(b, 0), k.looks ? 1 : 0) << k.alignment << " " << k.priority;
            EXPECT_EQ(b->mode, k.looks ? found : AI_MODE_SEARCHING)
                << k.alignment << " " << k.priority;
            if (k.looks) {
                EXPECT_EQ(b->target.thing, player);
                // The find fills both targets. Lines such as follow and circlestrafe work from the
                // second one.
                EXPECT_EQ(b->second.thing, player);
                EXPECT_EQ(b->moods[0], SOUNDMODE_ALERT);
            }
        }
        veskAI_SetAlignmentPriority(1.0f);
        c->alignment = -1.0f;
    }
    {
        SCOPED_TRACE("an alerted actor forgets its target I1 ms after it last saw it");
        b->mode = AI_MODE_SEARCHING;
        ASSERT_EQ(run(b, 0), 1);
        const uint32_t seen = b->target.lastSeenMs;
        // The head is turned away from 0 so that the reset on forgetting can be seen below.
        const tVector3 turned = {10, 20, 0};
        veskActor_SetHeadAngles(t, &turned);
        // At exactly I1 ms the target is still kept. This call must not renew lastSeenMs, or 1 ms
        // more would not end the chase.
        at(seen + 10000);
        EXPECT_EQ(run(b, 0), 0);
        EXPECT_EQ(b->mode, found);
        at(seen + 10001);
        EXPECT_EQ(run(b, 0), 1);
        // Sighted stays set after the target is forgotten; attacking, having a target and being
        // alerted all go.
        EXPECT_EQ(b->mode, AI_MODE_SIGHTED | AI_MODE_SEARCHING);
        EXPECT_EQ(t->typeInfo.actor.headAngles.x, 0.0f);
        EXPECT_EQ(t->typeInfo.actor.headAngles.y, 0.0f);
    }
    {
        SCOPED_TRACE("a friend hurt by the local player");
        c->alignment = 1.0f;
        for (float priority : {1.0f, 0.5f}) {
            veskAI_SetAlignmentPriority(priority);
            int turned = 0;
            for (int i = 0; i < 400; ++i) {
                b->mode = AI_MODE_SEARCHING | AI_MODE_MOVING;
                // Cleared each time, so that the 400 hits are separate trials and each turn is
                // counted once.
                b->target.thing = nullptr;
                run(b, 1, AI_EVENT_DAMAGED, player);
                turned += b->target.thing == player;
            }
            // At full priority a friend never turns on the player in 400 hits. At 0.5 it turns by
            // chance, and 16 to 69 times out of 400, about 4 to 17 percent, is accepted.
            if (priority == 1.0f)
                EXPECT_EQ(turned, 0);
            else
                EXPECT_TRUE(turned > 15 && turned < 70) << turned;
        }
        veskAI_SetAlignmentPriority(1.0f);
        c->alignment = -1.0f;
    }
    {
        SCOPED_TRACE("listen: a noise beyond the hearing distance is passed over");
        // The cries of the finds above are heard first, at the actor itself.
        veskAIHearing_Pass();
        b->mode = AI_MODE_SEARCHING;
        b->noisePos = {};
        // The line keeps the loudness of the noise it last acted on here, as the 2.0 at the end of
        // the scope shows. It is cleared so that the earlier cries do not weigh in.
        b->states[1].work[0] = 0.0f;
        // With a hearing distance of 5, the far noise is 8 away and ignored although its loudness
        // is 20. The near one, about 3.2 away, is taken at loudness 2.
        const tVector3 far = {12, 4, 1}, near = {7, 5, 1};
        // AddNoise only queues the noise; the pass below puts it into the sector's record, which
        // the handler reads.
        ASSERT_EQ(veskAIHearing_AddNoise(t->sector, &far, 1, 20.0f, nullptr), 1);
        veskAIHearing_Pass();
        run(b, 1, AI_EVENT_HEARD);
        EXPECT_EQ(b->mode, AI_MODE_SEARCHING);
        EXPECT_EQ(dist(b->noisePos, {}), 0.0f);
        // Within it: the actor turns to the noise's source and, with F0 = 1,
        // walks to where it was made.
        ASSERT_EQ(veskAIHearing_AddNoise(t->sector, &near, 1, 2.0f, nullptr), 1);
        veskAIHearing_Pass();
        run(b, 1, AI_EVENT_HEARD);
        EXPECT_EQ(dist(b->noisePos, near), 0.0f);
        EXPECT_EQ(b->mode, AI_MODE_SEARCHING | AI_MODE_MOVING | AI_MODE_TURNING);
        EXPECT_EQ(dist(b->moveTarget, near), 0.0f);
        EXPECT_EQ(b->states[1].work[0], 2.0f);
    }
    {
        SCOPED_TRACE("sensedanger: hurt, the actor flees from whoever fired");
        // The player is passed as the bolt's maker. The event names the bolt, yet fledFrom must be
        // the player, so the handler has to go from the shot to its owner.
        tThing* bolt = veskThing_Create(veskTemplate_Find("bolt"), &player->pos,
                                        &gfxMatrix_identity, player->sector, player);
        ASSERT_NE(bolt, nullptr);
        b->mode = AI_MODE_SEARCHING;
        EXPECT_EQ(run(b, 2, AI_EVENT_DAMAGED, bolt), 1);
        EXPECT_EQ(b->mode, AI_MODE_FLEEING);
        EXPECT_EQ(b->fledFrom, player);
        EXPECT_EQ(b->moods[0], SOUNDMODE_SURPRISE);
        // Fleeing already, it senses nothing more.
        EXPECT_EQ(run(b, 2, AI_EVENT_DAMAGED, bolt), 0);
    }
    {
        SCOPED_TRACE("talk: the mood follows the mode and the health");
        // Full health is 40, so 30 stands for a fit actor and 10 or 5 for a hurt one. The last row
        // is not alerted and says nothing.
        const struct {
            uint32_t mode;
            float health;
            int mood;
        } cases[] = {
            {AI_MODE_ALERTED | AI_MODE_FLEEING, 30, SOUNDMODE_GLOAT},
            {AI_MODE_ALERTED | AI_MODE_FLEEING, 10, SOUNDMODE_FEAR},
            {AI_MODE_ALERTED | AI_MODE_ENGAGED, 5, SOUNDMODE_FEAR},
            {AI_MODE_ALERTED | AI_MODE_ENGAGED, 30, SOUNDMODE_BOAST},
            {AI_MODE_ALERTED, 10, SOUNDMODE_SEARCH},
            {AI_MODE_ALERTED, 30, SOUNDMODE_HAPPY},
            {AI_MODE_SEARCHING, 30, 0},
        };
        for (const auto& k : cases) {
            b->mode = k.mode;
            // 0 means that no mood was set, so a mood left by the previous case cannot pass for
            // this one's.
            b->moods[0] = 0;
            t->typeInfo.actor.health = k.health;
            run(b, 3);
            EXPECT_EQ(b->moods[0], k.mood) << k.mode << " " << k.health;
            // The next run is set even when the actor had nothing to say.
            EXPECT_EQ(b->states[3].nextRun, now() + 100);
        }
    }
}

TEST_F(veskAIInstinctsTest, FollowKeepsItsDistance) {
    hall({line("follow", {2, 4, 6, 0})});
    tAIBlock* b = actor({4, 4, 1});
    ASSERT_NE(b, nullptr);
    tThing* t = b->thing;
    b->second.thing = player;
    const float size = player->size;
    const struct {
        float distance;
        float step; // along the way to the player; 0: it stands
    } cases[] = {{10, 6}, {1, -5}, {4, 0}, {2.5f, 0}, {5.9f, 0}};
    for (const auto& k : cases) {
        // Assigned anew so that the walking bit of the previous case is gone.
        b->mode = AI_MODE_ATTACKING;
        // The distance counts to the player's edge, so the player's size is added to place its
        // centre.
        player->pos = {4 + k.distance + size, 4, 1};
        run(b, 0);
        EXPECT_EQ(b->second.sight, AI_TARGET_SEEN);
        if (k.step == 0.0f) {
            EXPECT_FALSE(b->mode & AI_MODE_MOVING) << k.distance;
            continue;
        }
        ASSERT_TRUE(b->mode & AI_MODE_MOVING) << k.distance;
        EXPECT_NEAR(b->moveTarget.x, 4 + k.step, 1e-4f) << k.distance;
        // The walk stays at the actor's own height.
        EXPECT_EQ(b->moveTarget.z, t->pos.z);
        EXPECT_EQ(b->moveSpeed, 1.5f);
    }
}

TEST_F(veskAIInstinctsTest, FollowLosesSight) {
    hall({line("follow", {2, 4, 6, 0})});
    tAIBlock* b = actor({4, 4, 1});
    ASSERT_NE(b, nullptr);
    b->second.thing = player;
    player->pos = {12, 4, 1};
    b->mode = AI_MODE_ATTACKING | AI_MODE_ALERTED;
    // The first call sees the player and thereby records the place that the search later goes to.
    run(b, 0);
    ASSERT_EQ(b->second.sight, AI_TARGET_SEEN);
    const tVector3 seen = player->pos;
    // The player steps behind a post: the actor walks once to where it saw
    // it.
    player->pos = {12, 7, 1};
    // Exactly halfway between the actor at (4, 4) and the player at (12, 7), so the line of sight
    // passes through the post.
    post({8, 5.5f, 1});
    b->mode = AI_MODE_ATTACKING | AI_MODE_ALERTED;
    run(b, 0);
    ASSERT_EQ(b->second.sight, AI_TARGET_BLOCKED);
    EXPECT_EQ(dist(b->moveTarget, seen), 0.0f);
    EXPECT_EQ(b->moveSpeed, 2.0f);
    // The walk is struck out by hand. Had the line not remembered that it already went, the next
    // call would set out again.
    b->mode &= ~AI_MODE_MOVING;
    b->moveTarget = {};
    run(b, 0);
    EXPECT_FALSE(b->mode & AI_MODE_MOVING);
    // There, one short random step.
    b->thing->pos = seen;
    // The actor was put at its goal by hand, so its arrival is delivered by hand too.
    run(b, 0, AI_EVENT_ARRIVED);
    EXPECT_NEAR(dist(b->moveTarget, seen), 0.7f, 1e-4f);
    // Seen again, the search is over.
    player->pos = {14, 4, 1};
    run(b, 0);
    // The work value holds how far the search has come; 0 lets a later loss of sight start a fresh
    // one.
    EXPECT_EQ(b->states[0].work[0], 0.0f);
}

TEST_F(veskAIInstinctsTest, WanderingAndTurning) {
    hall({line("circlestrafe", {500, 90, 8, 700, 0}), line("roam", {1000, -5}),
          line("roam", {1000, 5}), line("randomturn", {0, 3})});
    tAIBlock* b = actor({10, 2, 1}, 0);
    ASSERT_NE(b, nullptr);
    tThing* t = b->thing;
    {
        SCOPED_TRACE("circlestrafe: a hidden point flips the side");
        // The player faces the actor 2 south of it; posts a quarter turn
        // round either way hide both points.
        player->pos = {10, 4, 1};
        // Facing south, the player has west on its right. Both vectors are set so that they agree
        // with each other.
        player->orient.forward = {0, -1, 0};
        player->orient.right = {-1, 0, 0};
        b->second.thing = player;
        post({11, 4, 1});
        tThing* west = post({9, 4, 1});
        // The circle runs round the player's centre, but its radius is the distance to the
        // player's edge: 2 less the player's size.
        const float radius = 2.0f - player->size;
        b->mode = AI_MODE_ATTACKING;
        run(b, 0);
        const float side = b->states[0].work[0];
        // The side is kept as a signed number, and flipping it negates it. At 0 the comparison
        // below would prove nothing.
        ASSERT_NE(side, 0.0f);
        EXPECT_FALSE(b->mode & AI_MODE_MOVING);
        run(b, 0);
        EXPECT_EQ(b->states[0].work[0], -side);
        EXPECT_FALSE(b->mode & AI_MODE_MOVING);
        EXPECT_EQ(b->states[0].nextRun, now() + 500);
        // One way open: it steps round that way, slowly, and waits I3.
        veskThing_Free(west);
        // At most two calls are needed: if the first tries the east, which is still blocked, it
        // flips the side and the second goes west.
        for (int i = 0; i < 2 && !(b->mode & AI_MODE_MOVING); ++i) run(b, 0);
        ASSERT_TRUE(b->mode & AI_MODE_MOVING);
        EXPECT_NEAR(b->moveTarget.x, 10 - radius, 1e-3f);
        EXPECT_NEAR(b->moveTarget.y, 4, 1e-3f);
        EXPECT_EQ(b->moveSpeed, 0.5f);
        EXPECT_EQ(b->states[0].nextRun, now() + 700);
    }
    {
        SCOPED_TRACE("roam: about where it stands, or about home");
        // The sign of the second parameter picks the centre: -5 roams about the actor, 5 about
        // home. Home is about 6.3 away, so the two areas differ.
        b->homePos = {4, 4, 1};
        // The points are random, so many are drawn to test the limit.
        for (int i = 0; i < 30; ++i) {
            b->mode = AI_MODE_SEARCHING;
            run(b, 1);
            EXPECT_LE(dist(b->moveTarget, t->pos), 5.0f);
            run(b, 2);
            EXPECT_LE(dist(b->moveTarget, b->homePos), 5.0f);
        }
        // An actor that also attacks does not roam; the cleared move target must stay untouched.
        b->mode = AI_MODE_SEARCHING | AI_MODE_ATTACKING;
        b->moveTarget = {};
        run(b, 1);
        EXPECT_EQ(dist(b->moveTarget, {}), 0.0f);
    }
    {
        SCOPED_TRACE("randomturn: looks at points it can see; 5000 ms by default");
        b->mode = AI_MODE_SEARCHING;
        run(b, 3);
        EXPECT_EQ(b->states[3].nextRun, now() + 5000);
    }
}

TEST_F(veskAIInstinctsTest, JumpHomeAndDodge) {
    hall({line("jump", {800, 0.6f, 1.2f}), line("returnhome"), line("dodge", {1, 1.5f})});
    tAIBlock* b = actor({4, 4, 0.2f});
    ASSERT_NE(b, nullptr);
    tThing* t = b->thing;
    // 20 ticks of 20 ms let the actor settle on the floor, since a jump needs something to stand
    // on.
    ticks(20);
    ASSERT_TRUE(t->attachFlags);
    {
        SCOPED_TRACE("jump: once within F0 ms");
        b->mode = AI_MODE_SEARCHING | AI_MODE_MOVING;
        b->moveDir = {1, 0, 0};
        b->moveTarget = {8, 4, 0.2f};
        t->moveInfo.physics.velocity = {};
        at(200000);
        // No tick runs to bring the actor down again, so its standing is kept here and put back
        // after the jump. The refusal that follows then comes from the 800 ms and not from being
        // in the air.
        const uint32_t standing = t->attachFlags;
        EXPECT_EQ(run(b, 0, AI_EVENT_BLOCKED), 1);
        EXPECT_GT(t->moveInfo.physics.velocity.x, 0.0f);
        t->attachFlags = standing;
        t->moveInfo.physics.velocity = {};
        EXPECT_EQ(run(b, 0, AI_EVENT_HITSURFACE), 0);
        at(200000 + 801);
        b->mode |= AI_MODE_MOVING;
        EXPECT_EQ(run(b, 0, AI_EVENT_HITSURFACE), 1);
        // Not moving: nothing.
        at(300000);
        // The clock is far past the waiting time, so only the missing walk can be the reason for
        // the refusal.
        b->mode &= ~AI_MODE_MOVING;
        EXPECT_EQ(run(b, 0, AI_EVENT_TOUCHED, player), 0);
    }
    {
        SCOPED_TRACE("returnhome: back to searching, it walks home");
        b->homePos = {2, 2, 0.2f};
        t->pos = {6, 6, 0.2f};
        b->mode = AI_MODE_SEARCHING;
        // The old mode was searching already, so nothing has ended and the actor stays. Coming
        // from attacking, the next call sends it home.
        run(b, 1, AI_EVENT_MODECHANGED, nullptr, AI_MODE_SEARCHING);
        EXPECT_FALSE(b->mode & AI_MODE_MOVING);
        run(b, 1, AI_EVENT_MODECHANGED, nullptr, AI_MODE_ATTACKING);
        EXPECT_TRUE(b->mode & AI_MODE_MOVING);
        EXPECT_EQ(dist(b->moveTarget, b->homePos), 0.0f);
        EXPECT_EQ(b->moveSpeed, 1.0f);
    }
    {
        SCOPED_TRACE("dodge: a step from the attacker, not while walking");
        b->mode = AI_MODE_SEARCHING | AI_MODE_MOVING;
        b->moveTarget = {};
        // The player is 2 to the east of the actor at x = 6, so a step of 1.5 away from it ends at
        // x = 4.5 with y unchanged.
        player->pos = {8, 6, 0.2f};
        run(b, 2, AI_EVENT_DAMAGED, player);
        EXPECT_EQ(dist(b->moveTarget, {}), 0.0f);
        b->mode = AI_MODE_SEARCHING;
        run(b, 2, AI_EVENT_DAMAGED, player);
        EXPECT_NEAR(b->moveTarget.x, 4.5f, 1e-4f);
        EXPECT_NEAR(b->moveTarget.y, 6, 1e-4f);
        EXPECT_EQ(b->moveHold, now() + 1000);
    }
}

// Adds a count of the shots fired since the test began, for the instincts that attack.
class veskAIInstinctsFightTest : public veskAIInstinctsTest {
protected:
    // Subtracted as unsigned numbers first, so the difference holds even if the counter wraps.
    int shots() const { return (int)(veskAI_numShots - shotsBefore_); }
    void SetUp() override {
        veskAIInstinctsTest::SetUp();
        // The counter is global and runs on from test to test, so each test takes its own starting
        // point.
        shotsBefore_ = veskAI_numShots;
    }
    uint32_t shotsBefore_ = 0;
};

TEST_F(veskAIInstinctsFightTest, BurstsLobsAndBlindShots) {
    hall({line("primaryfire", {1500, 0.5f, 12, 0, 1, 300, 0, 0, 2, 250}),
          line("lobfire", {800, 0.5f, 1, 6, 0, 0}), line("blindfire", {600, 1, 0, 0.5f, 2, 0})});
    tAIBlock* b = actor({4, 4, 1});
    ASSERT_NE(b, nullptr);
    b->target.thing = player;
    player->pos = {9, 4, 1};
    {
        SCOPED_TRACE("primaryfire: bursts of F8 + 1 shots I9 ms apart");
        b->mode = AI_MODE_ATTACKING | AI_MODE_ALERTED;
        // Entering the fight sets the first shot 300 ms ahead. The loop need not wait for that,
        // because run() does not look at nextRun.
        run(b, 0, AI_EVENT_MODECHANGED, nullptr, AI_MODE_SEARCHING);
        EXPECT_EQ(b->states[0].nextRun, now() + 300);
        for (int burst = 0; burst < 2; ++burst) {
            // F8 is 2, so a burst has three shots. The first two are followed by 250 ms; after the
            // third comes the long pause of 1500 ms, varied by up to a fifth: 1200 to 1800.
            for (int shot = 0; shot < 3; ++shot) {
                const int before = shots();
                run(b, 0);
                EXPECT_EQ(shots(), before + 1);
                const uint32_t wait = b->states[0].nextRun - now();
                if (shot < 2) {
                    EXPECT_EQ(wait, 250u);
                } else {
                    EXPECT_GE(wait, 1200u);
                    EXPECT_LE(wait, 1800u);
                }
                at(b->states[0].nextRun);
            }
        }
        EXPECT_TRUE(b->mode & AI_MODE_ENGAGED);
    }
    {
        SCOPED_TRACE("lobfire: beyond F3 it turns to the target and tries again soon");
        player->pos = {11, 4, 1};
        b->mode = AI_MODE_ATTACKING | AI_MODE_ALERTED;
        // This time belongs to the block and not to one line, so it is cleared lest the earlier
        // bursts hold the lob back.
        b->nextAttack = 0;
        const int before = shots();
        run(b, 1);
        EXPECT_EQ(shots(), before);
        EXPECT_TRUE(b->mode & AI_MODE_TURNING);
        EXPECT_EQ(b->states[1].nextRun, now() + 500);
        // Now 4 away, inside the range of 1 to 6.
        player->pos = {8, 4, 1};
        run(b, 1);
        EXPECT_EQ(shots(), before + 1);
        EXPECT_EQ(b->nextAttack, now() + 800);
    }
    {
        SCOPED_TRACE("blindfire: at the last-seen spot, within 10 and not nearer than F4");
        // The actor is at x = 4, so the spots are 11, 5 and 1.5 away: too far, in range, and
        // nearer than F4 = 2. The player itself stays at x = 8, so only the remembered spot can
        // make the difference.
        const struct {
            float x;
            bool fires;
        } cases[] = {{15, false}, {9, true}, {5.5f, false}};
        for (const auto& k : cases) {
            b->mode = AI_MODE_ATTACKING;
            b->nextAttack = 0;
            b->target.lastSeenPos = {k.x, 4, 1};
            const int before = shots();
            run(b, 2);
            EXPECT_EQ(shots() - before, k.fires ? 1 : 0) << k.x;
            // The line waits its 600 ms whether it fired or not.
            EXPECT_EQ(b->states[2].nextRun, now() + 600);
        }
        // With this debug flag set, the spot that drew a shot above draws none. The flag is global
        // and is cleared again below.
        veskMain_state.debugModeFlags |= 0x80;
        const int before = shots();
        b->target.lastSeenPos = {9, 4, 1};
        run(b, 2);
        EXPECT_EQ(shots(), before);
        veskMain_state.debugModeFlags &= ~0x80u;
    }
}

TEST_F(veskAIInstinctsFightTest, VictoryOnlyAfterAFight) {
    hall({line("primaryfire", {1500, 0.5f, 12, 0, 1, 300, 0, 0, 2, 250})});
    tAIBlock* b = actor({4, 4, 1});
    ASSERT_NE(b, nullptr);
    b->target.thing = player;
    player->flags |= THINGF_DEAD;
    // The same death is met twice, and only an actor that had been engaged celebrates. Either way
    // all the fighting modes go and it is back to plain searching.
    for (bool engaged : {false, true}) {
        b->mode = AI_MODE_ATTACKING | AI_MODE_ALERTED | AI_MODE_HASTARGET |
                  (engaged ? (uint32_t)AI_MODE_ENGAGED : 0u);
        b->moods[0] = 0;
        EXPECT_EQ(run(b, 0), 1);
        EXPECT_EQ(b->moods[0], engaged ? SOUNDMODE_VICTORY : 0);
        EXPECT_EQ(b->mode, AI_MODE_SEARCHING);
    }
    player->flags &= ~THINGF_DEAD;
}

// From 170 to -170 is 20 degrees across the back, but 340 the other way. The head must pass 180
// and change sign: 175, 180, -175.
TEST_F(veskAIInstinctsFightTest, TurretTurnsTheShortWayAndGoesWild) {
    hall({line("turretfire", {400, 50, 180, 30, 0, 0.5f, 100, 300, 0})},
         {{"alignment", "-1"}, {"fov", "360"}});
    tAIBlock* b = actor({4, 4, 1}, 0);
    ASSERT_NE(b, nullptr);
    tThing* t = b->thing;
    tActorInfo& a = t->typeInfo.actor;
    // The target where the head looks at yaw -170.
    const tVector3 aim = {0, -170, 0};
    veskActor_SetHeadAngles(t, &aim);
    // The aim is turned into a direction through the actor's own matrix and head angles, so the
    // player stands exactly where a head at yaw -170 looks.
    tMatrix34 m = t->orient;
    gfxMatrix_PostRotate(&m, &a.headAngles);
    gfxVector_Scale3(&player->pos, &m.forward, 3.0f);
    gfxVector_Add3InPlace(&player->pos, &t->pos);
    b->target.thing = player;
    b->mode = AI_MODE_ATTACKING | AI_MODE_ALERTED;
    const tVector3 start = {0, 170, 0};
    veskActor_SetHeadAngles(t, &start);
    // No tick runs to set the frame time, so it is given by hand: 50 degrees a second for 0.1 s.
    veskTime_frameSecs = 0.1f; // five degrees a frame
    EXPECT_EQ(run(b, 0), 1);
    EXPECT_NEAR(a.headAngles.y, 175.0f, 1e-3f);
    EXPECT_EQ(b->states[0].nextRun, now() + 1);
    EXPECT_EQ(shots(), 1);
    run(b, 0);
    run(b, 0);
    EXPECT_NEAR(a.headAngles.y, -175.0f, 1e-3f);
    // Below half its health it sprays for 300 ms, then dies.
    a.health = a.maxHealth * 0.4f;
    const uint32_t wild = now();
    run(b, 0);
    EXPECT_EQ(b->states[0].nextRun, now() + 50);
    EXPECT_LE(std::fabs(a.headAngles.y), 180.0f);
    EXPECT_LE(std::fabs(a.headAngles.x), 30.0f);
    // One shot came from the aimed calls and one from this one. The two further aimed calls, made
    // at the same clock time, fired nothing.
    const int firstWild = shots();
    EXPECT_EQ(firstWild, 2);
    at(wild + 200);
    run(b, 0);
    EXPECT_EQ(shots(), firstWild + 1);
    EXPECT_GT(a.health, 0.0f);
    // One ms past the 300, the turret brings its own health to 0.
    at(wild + 301);
    run(b, 0);
    EXPECT_EQ(a.health, 0.0f);
}

TEST_F(veskAIInstinctsFightTest, RetreatFleeWithdrawAndHitAndRun) {
    hall({line("retreat", {0.3f, 1, 700, 2}), line("flee", {3, 0, 4, 0}), line("withdraw", {0, 2}),
          line("hitandrun", {3000, 2000})});
    tAIBlock* b = actor({4, 4, 1});
    ASSERT_NE(b, nullptr);
    tThing* t = b->thing;
    b->target.thing = player;
    player->pos = {6, 4, 1};
    {
        SCOPED_TRACE("retreat: hurt, it runs at most F3 + 1 times");
        // 5 of 40 is 0.125 of full health, below the line's limit of 0.3.
        t->typeInfo.actor.health = 5;
        int runs = 0;
        // Six rounds leave room for a fourth flight, which would fail the count. The flag is
        // checked here because run() would call a disabled line all the same.
        for (int i = 0; i < 6; ++i) {
            b->mode = AI_MODE_ATTACKING;
            if (b->states[0].flags & AI_INSTINCT_DISABLED) break;
            run(b, 0);
            runs += (b->mode & AI_MODE_FLEEING) != 0;
        }
        EXPECT_EQ(runs, 3);
        EXPECT_TRUE(b->states[0].flags & AI_INSTINCT_DISABLED);
        EXPECT_EQ(b->fledFrom, player);
        // Healthy again, so the scopes below do not start with a hurt actor.
        t->typeInfo.actor.health = 40;
    }
    {
        SCOPED_TRACE("flee: steps away, and ends after F2 seconds though the threat is near");
        b->mode = AI_MODE_FLEEING | AI_MODE_ATTACKING | AI_MODE_ALERTED;
        b->fledFrom = player;
        const uint32_t start = now();
        // The flight starts with the mode change, which also drops the attack and takes the first
        // step at once.
        EXPECT_EQ(run(b, 1, AI_EVENT_MODECHANGED, nullptr, AI_MODE_ATTACKING), 0);
        EXPECT_FALSE(b->mode & AI_MODE_ATTACKING);
        ASSERT_TRUE(b->mode & AI_MODE_MOVING);
        EXPECT_NEAR(dist(b->moveTarget, t->pos), 3.0f, 1e-3f);
        // Away from the threat, turned by at most 90 degrees.
        EXPECT_LE(b->moveTarget.x, t->pos.x + 1e-3f);
        EXPECT_EQ(b->states[1].nextRun, now() + 5000);
        // At exactly 4000 ms the flight still goes on; 1 ms later it ends, although the player is
        // 2 away and F0 is 3.
        at(start + 4000);
        EXPECT_EQ(run(b, 1), 0);
        at(start + 4001);
        EXPECT_EQ(run(b, 1), 1);
        EXPECT_EQ(b->mode & (AI_MODE_FLEEING | AI_MODE_ALERTED | AI_MODE_SEARCHING),
                  AI_MODE_SEARCHING);
        EXPECT_EQ(b->fledFrom, nullptr);
        // Beyond F0 the flight ends at once.
        b->mode = AI_MODE_FLEEING;
        b->fledFrom = player;
        // 5 away is more than F0 = 3, so this flight ends without any time having passed.
        player->pos = {9, 4, 1};
        EXPECT_EQ(run(b, 1), 1);
        // A last step or turn may still be under way, so those two bits are left out of the
        // comparison.
        EXPECT_EQ(b->mode & ~kWalking, AI_MODE_SEARCHING);
    }
    {
        SCOPED_TRACE("withdraw: ends only when the threat is out of sight");
        b->mode = AI_MODE_FLEEING | AI_MODE_ALERTED;
        b->fledFrom = player;
        const uint32_t start = now();
        // Unlike flee, this line has no time limit: even after a minute it keeps stepping 2 away
        // while it sees the threat.
        for (uint32_t ms : {0u, 20000u, 60000u}) {
            at(start + ms);
            EXPECT_EQ(run(b, 2), 0);
            EXPECT_TRUE(b->mode & AI_MODE_FLEEING);
            EXPECT_NEAR(dist(b->moveTarget, t->pos), 2.0f, 1e-3f);
            EXPECT_EQ(b->moveSpeed, 1.5f);
        }
        // On the straight line between the actor at x = 4 and the player at x = 9, this hides the
        // threat, and the flight ends in the same call.
        post({7.5f, 4, 1});
        EXPECT_EQ(run(b, 2), 1);
        EXPECT_EQ(b->mode & ~kWalking, AI_MODE_SEARCHING);
    }
    {
        SCOPED_TRACE("hitandrun: F0 ms of fighting, then a flight it ends itself");
        b->mode = AI_MODE_ENGAGED | AI_MODE_ATTACKING;
        int runsBefore = 0;
        // The clock stands still in this loop, so it is the number of calls that uses up the 3000
        // ms: the fourth starts the flight. The limit of 10 ends the loop if it never starts.
        while (!(b->mode & AI_MODE_FLEEING) && runsBefore < 10) {
            run(b, 3);
            ++runsBefore;
        }
        EXPECT_EQ(runsBefore, 4);
        EXPECT_EQ(b->fledFrom, player);
        EXPECT_EQ(b->states[3].nextRun, now() + 2000);
        // The line that began the flight also ends it, on its next call.
        EXPECT_EQ(run(b, 3), 1);
        EXPECT_FALSE(b->mode & AI_MODE_FLEEING);
    }
}

TEST_F(veskAIInstinctsFightTest, LeapChargeAndCrouch) {
    hall({line("leap", {2000, 0, 6, 1, 400, 2}), line("charge", {2000, 0, 6, 1, 400, 2}),
          line("crouch", {300})});
    tAIBlock* b = actor({4, 4, 1});
    ASSERT_NE(b, nullptr);
    tThing* t = b->thing;
    b->target.thing = player;
    player->pos = {7, 4, 1};
    b->mode = AI_MODE_ATTACKING | AI_MODE_ALERTED;
    run(b, 0, AI_EVENT_MODECHANGED, nullptr, AI_MODE_SEARCHING);
    // The first leap waits 400 ms after the fight begins.
    EXPECT_EQ(b->states[0].nextRun, now() + 400);
    run(b, 0);
    EXPECT_TRUE(b->mode & AI_MODE_ENGAGED);
    EXPECT_GT(t->moveInfo.physics.velocity.x, 0.0f);
    const uint32_t wait = b->states[0].nextRun - now();
    // The 2000 ms interval varies by up to a fifth either way, which gives 1600 to 2400.
    EXPECT_TRUE(wait >= 1600 && wait <= 2400) << wait;
    // A charge that touches its target claws at once.
    run(b, 1);
    EXPECT_EQ(b->moveSpeed, 1313.0f);
    // A claw counts as a shot, so the shot counter shows it; no time passes between the charge and
    // the touch.
    const int before = shots();
    run(b, 1, AI_EVENT_TOUCHED, player);
    EXPECT_EQ(shots(), before + 1);
    // Crouching while it fights standing still.
    b->mode = AI_MODE_ATTACKING | AI_MODE_ENGAGED;
    run(b, 2);
    EXPECT_TRUE(t->moveInfo.physics.flags & PHYSICS_CROUCHING);
    // Walking must end the crouch. The event brings the line the change of mode, so it need not
    // wait for its next run.
    b->mode |= AI_MODE_MOVING;
    run(b, 2, AI_EVENT_MODECHANGED);
    EXPECT_FALSE(t->moveInfo.physics.flags & PHYSICS_CROUCHING);
}

} // namespace
