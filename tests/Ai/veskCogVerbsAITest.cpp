// The AI verb table through compiled scripts: its names in order, the mode
// word and the events its changes send, targets, speeds, path points,
// classes, interests and the alignment priorities; the things in view and
// the faults of the list.
#include <cmath>
#include <set>

#include "../Cog/VerbNames.h"
#include "AiVerbFixture.h"
#include "Engine/veskThing.h"
#include "Engine/veskWorld.h"

namespace {

using namespace aitest;

class veskCogVerbsAITest : public AiVerbTest {
protected:
    void SetUp() override {
        AiVerbTest::SetUp();
        writeClass("g.ai", aiClass({line("talk", {60000, 0}), line("roam", {60000, 2}),
                                    line("listen", {0, 0})}));
        writeClass("small.ai", aiClass({line("talk", {60000, 0})}, {{"alignment", "1"}}));
        dg::VxlFile f = fake::twoRooms();
        f.aiClasses = {"g.ai", "small.ai"};
        f.aiClassCount = 4;
        f.templates = {actorTemplate("guard", "g.ai")};
        f.thingCapacity = 64;
        ASSERT_TRUE(open(f)) << testSinks().error;
        w = veskWorld_pCurWorld;
        player = w->playerThing = make("player", 0, {2, 3.5f, 0.2f});
        guard = make("guard", 0, {1, 1, 0.2f});
        ASSERT_TRUE(player && guard);
        guard->pos = {1, 1, 0.2f};
        player->pos = {2, 3.5f, 0.2f};
        // Its eye above its middle: the searches of its view leave it out.
        guard->typeInfo.actor.eyeOffset = {0, 0, 0.1f};
        b = guard->aiBlock;
        // Awake: a sleeping block takes no mode changes.
        b->mode = AI_MODE_SEARCHING;
        // Path points as a thing's "numframes" and "frame" give them.
        b->pathPoints = static_cast<tVector3*>(hs->memAlloc(2 * sizeof(tVector3)));
        b->pathPoints[0] = {2, 2, 0.2f};
        b->pathPoints[1] = {4, 2, 0.2f};
        b->numPathPoints = b->sizePathPoints = 2;
        g_told.clear();
        A = n((int32_t)guard->index);
        P = n((int32_t)player->index);
    }
    // "aievent" messages the guard's script got.
    static int modeChanges() {
        int k = 0;
        for (const std::string& s : g_told) k += s.rfind("aievent", 0) == 0;
        g_told.clear();
        return k;
    }
    tWorld* w = nullptr;
    tThing* player = nullptr;
    tThing* guard = nullptr;
    tAIBlock* b = nullptr;
    std::string A, P;
};

TEST_F(veskCogVerbsAITest, TheTableInOrder) {
    tCogSymbolTable* g = veskCog_pGlobals;
    const tCogSymbol* first = veskCogParse_FindSymbol(g, kAIVerbNames[0]);
    ASSERT_NE(first, nullptr);
    const int32_t at = (int32_t)(first - g->symbols);
    std::set<tCogVerbFunc> handlers;
    for (size_t k = 0; k < std::size(kAIVerbNames); ++k) {
        const tCogSymbol& s = g->symbols[at + (int32_t)k];
        EXPECT_STREQ(s.name, kAIVerbNames[k]);
        ASSERT_EQ(s.value.type, COGVALUE_VERB) << kAIVerbNames[k];
        handlers.insert(veskCog_GetVerb(s.value.i));
    }
    EXPECT_EQ(handlers.size(), 26u);
    EXPECT_EQ(veskCog_GetVerb(veskCogParse_FindSymbol(g, "nextthinginview")->value.i),
              veskCog_GetVerb(veskCogParse_FindSymbol(g, "nextthingincone")->value.i));
    // Third of the tables: after the thing verbs, before the surface verbs.
    EXPECT_LT(veskCogParse_FindSymbol(g, "movetoframe") - g->symbols, at);
    EXPECT_GT(veskCogParse_FindSymbol(g, "getsurfaceadjoin") - g->symbols, at);
}

TEST_F(veskCogVerbsAITest, ModeWordAndItsEvents) {
    const struct {
        const char* code;
        int32_t mode;
        int changes;
    } cases[] = {
        {"aisetmode(A, 0x200);", 0x204, 1},
        // Bits already set send nothing.
        {"aisetmode(A, 0x204);", 0x204, 0},
        {"aiclearmode(A, 0x200);", 0x4, 1},
        {"aiclearmode(A, 0x200);", 0x4, 0},
        {"aisetmode(A, 0x4000 | 0x800);", 0x4804, 1},
        {"aiclearmode(A, 0x4800);", 0x4, 1},
    };
    for (const auto& k : cases) {
        std::string code = k.code;
        code.replace(code.find('A'), 1, A);
        const std::vector<tCogValue> out = run(code + " out(aigetmode(" + A + "));");
        ASSERT_EQ(out.size(), 1u) << k.code;
        EXPECT_EQ(intOf(out[0]), k.mode) << k.code;
        EXPECT_EQ(modeChanges(), k.changes) << k.code;
    }
    // Not an AI actor.
    const std::vector<tCogValue> out = run("out(aigetmode(" + P + ")); out(aigetmode(-1));");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(intOf(out[0]), -1);
    EXPECT_EQ(intOf(out[1]), -1);
}

TEST_F(veskCogVerbsAITest, FleeAndFireTargetDeliverOneChange) {
    run("aisetfiretarget(" + A + ", " + P + ");");
    EXPECT_EQ(b->target.thing, player);
    EXPECT_EQ(b->target.lastSeenMs, veskAI_Now());
    EXPECT_TRUE(b->mode & AI_MODE_HASTARGET);
    EXPECT_EQ(modeChanges(), 1);
    run("aisetfiretarget(" + A + ", -1);");
    EXPECT_EQ(b->target.thing, nullptr);
    EXPECT_FALSE(b->mode & AI_MODE_HASTARGET);
    EXPECT_EQ(modeChanges(), 1);
    run("aiflee(" + A + ", " + P + ");");
    EXPECT_EQ(b->fledFrom, player);
    EXPECT_TRUE(b->mode & AI_MODE_FLEEING);
    EXPECT_EQ(modeChanges(), 1);
    // Fleeing already: a new threat, no change.
    run("aiflee(" + A + ", " + A + ");");
    EXPECT_EQ(b->fledFrom, guard);
    EXPECT_EQ(modeChanges(), 0);
    // Nothing from nothing.
    run("aiflee(" + A + ", -1); aiflee(" + P + ", " + A + ");");
    EXPECT_EQ(b->fledFrom, guard);
    EXPECT_EQ(player->aiBlock, nullptr);
    // As last tracked.
    const std::string inSight =
        "out(isaitargetinsight(" + A + ")); out(isaitargetinsight(" + P + "));";
    b->target.sight = AI_TARGET_BLOCKED;
    std::vector<tCogValue> out = run(inSight);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(intOf(out[0]), 0);
    EXPECT_EQ(intOf(out[1]), 0);
    b->target.sight = AI_TARGET_SEEN;
    out = run(inSight);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(intOf(out[0]), 1);
}

TEST_F(veskCogVerbsAITest, WalkingLookingAndJumping) {
    const std::vector<tCogValue> out =
        run("aisetmovespeed(" + A + ", 0.5); aisetmovepos(" + A +
            ", '3 1 0.2'); out(aigetmovepos(" + A + ")); out(aigetmovepos(" + P + "));");
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out[0].type, COGVALUE_VECTOR);
    EXPECT_EQ(out[0].v[0], 3.0f);
    EXPECT_EQ(b->moveSpeed, 0.5f);
    EXPECT_TRUE(b->mode & AI_MODE_MOVING);
    // Nothing is pushed for a thing that is no AI actor: "out" pops the
    // vector's own default.
    EXPECT_NE(out[1].type, COGVALUE_VECTOR);
    const struct {
        float speed, stored;
    } speeds[] = {{5.0f, 2.0f}, {-1.0f, 0.0f}, {1.25f, 1.25f}, {NAN, 0.0f}};
    for (const auto& k : speeds) {
        call("aisetmovespeed",
             {veskCog_IntValue((int32_t)guard->index), veskCog_FlexValue(k.speed)});
        EXPECT_EQ(b->moveSpeed, k.stored) << k.speed;
    }
    // Path points by number, unsigned: -1 is past the count.
    b->mode = AI_MODE_SEARCHING;
    run("aisetmoveframe(" + A + ", 1); aisetlookframe(" + A + ", 0);");
    EXPECT_EQ(dist(b->moveTarget, b->pathPoints[1]), 0.0f);
    EXPECT_TRUE(b->mode & AI_MODE_TURNING);
    b->moveTarget = {};
    run("aisetmoveframe(" + A + ", 2); aisetmoveframe(" + A + ", -1);");
    EXPECT_EQ(dist(b->moveTarget, {}), 0.0f);
    // A move thing: the second record follows it.
    run("aisetmovething(" + A + ", " + P + ");");
    EXPECT_EQ(b->second.thing, player);
    EXPECT_EQ(dist(b->moveTarget, player->pos), 0.0f);
    // A jump only from the ground.
    guard->attachFlags = 0;
    b->mode = AI_MODE_SEARCHING;
    run("aijump(" + A + ", '2 2 1', 1.0);");
    EXPECT_FALSE(b->mode & AI_MODE_MOVING);
    // The view dot of the guard facing +y towards a thing north and one
    // east of it.
    const std::vector<tCogValue> dots =
        run("out(thingviewdot(" + A + ", " + P + ")); out(thingviewdot(" + A + ", -1));");
    ASSERT_EQ(dots.size(), 2u);
    tVector3 d;
    gfxVector_Sub3(&d, &player->pos, &guard->pos);
    gfxVector_Normalize3InPlace(&d);
    EXPECT_NEAR(flexOf(dots[0]), gfxVector_Dot3(&d, &guard->orient.forward), 1e-4f);
    EXPECT_EQ(flexOf(dots[1]), -1000.0f);
}

TEST_F(veskCogVerbsAITest, ClassesAlignmentsAndInterest) {
    tAIClass* small = &w->aiClasses[1];
    // A class of fewer instincts shortens the list at once; the states stay.
    b->states[2].work[0] = 7.0f;
    run("aisetclass(" + A + ", 1);");
    EXPECT_EQ(b->aiClass, small);
    EXPECT_EQ(guard->aiClass, small);
    EXPECT_EQ(b->numInstincts, 1u);
    EXPECT_EQ(b->states[2].work[0], 7.0f);
    std::vector<tCogValue> out =
        run("out(aigetalignment(" + A + ")); aisetalignment(" + A + ", -0.5); out(aigetalignment(" +
            A + ")); out(aigetalignment(" + P + "));");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(flexOf(out[0]), 1.0f);
    EXPECT_EQ(flexOf(out[1]), -0.5f);
    EXPECT_EQ(small->alignment, -0.5f);
    EXPECT_EQ(flexOf(out[2]), 0.0f);
    // The local player as the interest clears it.
    out = run("aisetinterest(" + A + ", " + A + "); out(aigetinterest(" + A + ")); aisetinterest(" +
              A + ", " + P + "); out(aigetinterest(" + A + "));");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(intOf(out[0]), (int32_t)guard->index);
    EXPECT_EQ(intOf(out[1]), -1);
    EXPECT_EQ(b->interest, nullptr);
    // The distractor stands in for the player as a target.
    b->target.thing = player;
    run("aisetdistractor(" + A + ");");
    EXPECT_EQ(veskAI_pDistractor, guard);
    EXPECT_EQ(b->target.thing, guard);
    run("aisetdistractor(-1);");
    EXPECT_EQ(veskAI_pDistractor, nullptr);
    EXPECT_EQ(b->target.thing, player);
}

TEST_F(veskCogVerbsAITest, AlignmentPriorities) {
    std::vector<tCogValue> out =
        run("out(aiaddalignmentpriority(-1.0, 5)); out(aiaddalignmentpriority(1.0, 3));");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(intOf(out[0]), 0);
    EXPECT_EQ(intOf(out[1]), 1);
    EXPECT_EQ(veskAI_alignmentPriority, -1.0f);
    run("airemovealignmentpriority(0);");
    EXPECT_EQ(veskAI_alignmentPriority, 1.0f);
    // A priority of -1000 never wins.
    run("airemovealignmentpriority(1); aiaddalignmentpriority(-0.5, -1000);");
    EXPECT_EQ(veskAI_alignmentPriority, 1.0f);
    // The earliest of equal priorities wins; an eleventh entry is refused
    // and changes nothing.
    std::string code;
    for (int k = 1; k < 10; ++k) code += "out(aiaddalignmentpriority(-" + n(k) + ", 7));";
    code += "out(aiaddalignmentpriority(-2.5, 9));";
    out = run(code);
    ASSERT_EQ(out.size(), 10u);
    EXPECT_EQ(intOf(out[0]), 1);
    EXPECT_EQ(intOf(out[8]), 9);
    EXPECT_EQ(intOf(out[9]), -1);
    EXPECT_EQ(veskAI_alignmentPriority, -1.0f);
    // Other indices do nothing; -1 clears them all.
    run("airemovealignmentpriority(10); airemovealignmentpriority(-2);");
    EXPECT_EQ(veskAI_alignmentPriority, -1.0f);
    run("airemovealignmentpriority(-1);");
    EXPECT_EQ(veskAI_alignmentPriority, 1.0f);
    out = run("out(aiaddalignmentpriority(0.25, 1));");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(intOf(out[0]), 0);
    EXPECT_EQ(veskAI_alignmentPriority, 0.25f);
}

TEST_F(veskCogVerbsAITest, ThingsInViewAndTheirFaults) {
    // The guard at (1, 1) facing +y; the player ahead of it.
    tThing* other = make("guard", 0, {0.6f, 3.8f, 0.2f});
    ASSERT_NE(other, nullptr);
    other->pos = {0.6f, 3.8f, 0.2f};
    std::vector<tCogValue> out = run("out(firstthingincone(" + A +
                                     ", 90, 10, 0x404)); out(nextthingincone()); "
                                     "out(nextthingincone()); out(nextthingincone());");
    ASSERT_EQ(out.size(), 4u);
    // Nearest first: the player, then the other guard a little farther.
    EXPECT_EQ(intOf(out[0]), (int32_t)player->index);
    EXPECT_EQ(intOf(out[1]), (int32_t)other->index);
    EXPECT_EQ(intOf(out[2]), -1);
    EXPECT_EQ(intOf(out[3]), -1);
    // A viewer in no sector finds nothing.
    tSector* s = guard->sector;
    guard->sector = nullptr;
    out = run("out(firstthinginview(" + A + ", 90, 10, 0x404)); out(nextthinginview());");
    guard->sector = s;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(intOf(out[0]), -1);
    EXPECT_EQ(intOf(out[1]), -1);
    out = run("out(firstthinginview(" + A +
              ", 90, 10, 0x404)); out(firstthinginview(-1, 90, "
              "10, 4));");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NE(intOf(out[0]), -1);
    EXPECT_EQ(intOf(out[1]), -1);
    // The list forgets the world that closes with its level.
    run("firstthingincone(" + A + ", 90, 10, 0x404);");
    veskMain_CloseLevel();
    out = run("out(nextthinginview());");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(intOf(out[0]), -1);
}

} // namespace
