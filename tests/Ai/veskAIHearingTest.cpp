// AI hearing: noises spread through a row of rooms, the loudest of each
// kind kept, the blocks that heard woken, and the records that are out of
// date read as empty.
#include <cstring>

#include "AiFixture.h"
#include "Engine/veskSurface.h"

namespace {

using namespace aitest;

// The next pass's number in every word of every block the host hands out.
uint32_t g_fillWord;
void* (*g_realAlloc)(size_t);
void* fillingAlloc(size_t size) {
    void* p = g_realAlloc(size);
    for (size_t i = 0; p && i + 4 <= size; i += 4) memcpy((char*)p + i, &g_fillWord, 4);
    return p;
}

class veskAIHearingTest : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        registerTests(AI_MODE_SEARCHING, 0, AI_EVENT_HEARD);
        writeClass("default.ai", aiClass({line("test0")}));
    }
    // Four rooms in a row along x, A to D, the doorways' adjoins of the
    // given distances.
    tWorld* row(float ab, float bc, float cd) {
        dg::VxlFile f;
        f.materials = {{"bricks.mat"}, {"plates.mat"}, {"noise.mat"}};
        f.colormaps = {"sample.cmp"};
        std::vector<dg::VxlBox> rooms;
        for (int i = 0; i < 4; ++i)
            rooms.push_back({{4.0f * i, 0, 0}, {4.0f * i + 4, 4, 3}, 0, 1, 2});
        std::vector<dg::VxlDoor> doors;
        const float distance[] = {ab, bc, cd};
        for (int i = 0; i < 3; ++i) {
            dg::VxlDoor d{i, i + 1, 1, 3, 0, 2};
            d.distance = distance[i];
            doors.push_back(d);
        }
        f = dg::vxlFromBoxes(f, rooms, doors);
        f.aiClasses = {"default.ai"};
        f.aiClassCount = 1;
        f.templates = {actorTemplate("guard", "default.ai")};
        f.thingCapacity = 16;
        EXPECT_TRUE(open(f)) << testSinks().error;
        return veskWorld_pCurWorld;
    }
    static tSector* room(int i) { return &veskWorld_pCurWorld->sectors[i]; }
    static const tAIHearingRecord* heard(int i) { return veskAIHearing_GetRecord(room(i)); }
    // Where a noise comes into room i + 1 from room i.
    static tVector3 doorway(int i) {
        for (const tAdjoin* a = room(i)->adjoins; a; a = a->next)
            if (a->sector == room(i + 1)) {
                tVector3 c;
                veskSurface_GetCenter(a->surface, &c);
                return c;
            }
        return {};
    }
};

TEST_F(veskAIHearingTest, ANoiseLosesEachDoorwaysDistance) {
    row(1.5f, 3.0f, 1.0f);
    tAIBlock* blocks[4];
    for (int i = 0; i < 4; ++i) {
        blocks[i] = make("guard", i, {4.0f * i + 2, 2, 0.2f})->aiBlock;
        ASSERT_NE(blocks[i], nullptr);
    }
    const tVector3 at = {1, 1, 1};
    tThing* source = blocks[0]->thing;
    ASSERT_EQ(veskAIHearing_AddNoise(room(0), &at, 1, 4.0f, source), 1);
    veskAIHearing_Pass();
    // A holds the noise where it was made; B what A had left (4.0), C what
    // B had left (2.5); C has -0.5 left, so D hears nothing.
    ASSERT_NE(heard(0), nullptr);
    EXPECT_EQ(heard(0)->loudness[1], 4.0f);
    EXPECT_EQ(dist(heard(0)->arrival[1], at), 0.0f);
    ASSERT_NE(heard(1), nullptr);
    EXPECT_EQ(heard(1)->loudness[1], 4.0f);
    EXPECT_EQ(dist(heard(1)->arrival[1], doorway(0)), 0.0f);
    EXPECT_EQ(dist(heard(1)->origin[1], at), 0.0f);
    EXPECT_EQ(heard(1)->source[1], source);
    ASSERT_NE(heard(2), nullptr);
    EXPECT_EQ(heard(2)->loudness[1], 2.5f);
    EXPECT_EQ(dist(heard(2)->arrival[1], doorway(1)), 0.0f);
    EXPECT_EQ(heard(3), nullptr);
    EXPECT_EQ(heard(0)->loudness[0], 0.0f);
    // Every block in a room the noise reached wakes; D's, beside C, sleeps.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(blocks[i]->mode & AI_MODE_ASLEEP) << i;
    EXPECT_TRUE(blocks[3]->mode & AI_MODE_ASLEEP);
    EXPECT_EQ(g_runs, (Strings{"test0 0 2", "test0 1 2", "test0 2 2"}));
    // The next pass makes the records out of date.
    veskAIHearing_Pass();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(heard(i), nullptr) << i;
}

TEST_F(veskAIHearingTest, LouderFirstQuieterStopsKindsApart) {
    row(1.0f, 1.0f, 1.0f);
    const tVector3 inB = {6, 2, 1}, inD = {14, 2, 1};
    // A quiet shot in B, a loud one in D, a flight noise in A: B keeps
    // the louder shot from D, and the quiet one does not spread past it.
    veskAIHearing_AddNoise(room(1), &inB, 1, 2.0f, nullptr);
    veskAIHearing_AddNoise(room(3), &inD, 1, 5.0f, nullptr);
    veskAIHearing_AddNoise(room(0), &inB, 2, 1.5f, nullptr);
    veskAIHearing_Pass();
    EXPECT_EQ(heard(3)->loudness[1], 5.0f);
    EXPECT_EQ(heard(2)->loudness[1], 5.0f);
    EXPECT_EQ(heard(1)->loudness[1], 4.0f);
    EXPECT_EQ(dist(heard(1)->origin[1], inD), 0.0f);
    EXPECT_EQ(heard(0)->loudness[1], 3.0f);
    EXPECT_EQ(heard(0)->loudness[2], 1.5f);
    EXPECT_EQ(heard(1)->loudness[2], 1.5f);
    EXPECT_EQ(heard(2)->loudness[2], 0.5f);
    EXPECT_EQ(heard(3)->loudness[2], 0.0f);
}

TEST_F(veskAIHearingTest, TheQueueAndWhatItRefuses) {
    const tVector3 at = {1, 1, 1};
    row(1.0f, 1.0f, 1.0f);
    for (int i = 0; i < AIHEARING_MAX_NOISES; ++i)
        EXPECT_EQ(veskAIHearing_AddNoise(room(0), &at, 1, 1.0f + (float)i, nullptr), 1) << i;
    // The 33rd of a second is not heard.
    EXPECT_EQ(veskAIHearing_AddNoise(room(3), &at, 1, 99.0f, nullptr), 0);
    veskAIHearing_Pass();
    EXPECT_EQ(heard(0)->loudness[1], 32.0f);
    EXPECT_EQ(heard(3)->loudness[1], 30.0f);
    // No sector, a kind outside 0..2, a sector of another world.
    tSector other{};
    EXPECT_EQ(veskAIHearing_AddNoise(nullptr, &at, 0, 1.0f, nullptr), 0);
    EXPECT_EQ(veskAIHearing_AddNoise(room(0), &at, 3, 1.0f, nullptr), 0);
    EXPECT_EQ(veskAIHearing_AddNoise(room(0), &at, -1, 1.0f, nullptr), 0);
    EXPECT_EQ(veskAIHearing_AddNoise(&other, &at, 0, 1.0f, nullptr), 0);
    // The pass runs once a second of game time as the engine's task.
    veskAIHearing_AddNoise(room(2), &at, 0, 1.0f, nullptr);
    const uint32_t pass = veskAIHearing_pass;
    ticks(40, 20);
    EXPECT_EQ(veskAIHearing_pass, pass);
    ticks(11, 20);
    EXPECT_EQ(veskAIHearing_pass, pass + 1);
    EXPECT_EQ(heard(2)->loudness[0], 1.0f);
    // Closed with the level: nothing is queued.
    veskMain_CloseLevel();
    EXPECT_EQ(veskAIHearing_AddNoise(&other, &at, 0, 1.0f, nullptr), 0);
}

TEST_F(veskAIHearingTest, NegativeDistancesEnd) {
    // Crossing a doorway of distance -1 would make the noise louder each
    // time: it costs nothing instead, and the walk still ends.
    row(-1.0f, -1.0f, -1.0f);
    const tVector3 at = {1, 1, 1};
    veskAIHearing_AddNoise(room(0), &at, 0, 2.0f, nullptr);
    veskAIHearing_Pass();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(heard(i)->loudness[0], 2.0f) << i;
}

TEST_F(veskAIHearingTest, RecordsFromTheAllocatorReadEmpty) {
    // Blocks that come with the next pass's number in every word would read
    // as this pass's records, with a source from nowhere.
    g_fillWord = veskAIHearing_pass + 1;
    g_realAlloc = hs->memAlloc;
    hs->memAlloc = fillingAlloc;
    row(1.0f, 1.0f, 1.0f);
    hs->memAlloc = g_realAlloc;
    const tVector3 at = {1, 1, 1};
    veskAIHearing_AddNoise(room(0), &at, 0, 1.0f, nullptr);
    veskAIHearing_Pass();
    ASSERT_EQ(veskAIHearing_pass, g_fillWord);
    EXPECT_EQ(heard(1)->source[2], nullptr);
    EXPECT_EQ(heard(1)->loudness[2], 0.0f);
    EXPECT_EQ(heard(3), nullptr);
}

} // namespace
