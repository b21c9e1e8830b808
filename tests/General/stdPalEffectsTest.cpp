/*
 * Checks how palette effects are combined, applied and sent. Each effect lives in a slot; an
 * update merges the slots in use into one combined effect, runs its stages over a copy of the
 * source palette and hands the result to a callback when something changed. Here the callback
 * stores what it gets, so the tests can count the sends and look at the bytes. Other tests call
 * the stages directly, or write the slot table by hand as a replayed state would.
 */
#include "General/stdPalEffects.h"

#include <cstring>
#include <vector>

#include "TestHost.h"

namespace {

std::vector<std::vector<uint8_t>> g_sent;

int record(const uint8_t* palette) {
    // Copies all 768 bytes, three for each of 256 colours, so the test does not depend on the
    // buffer after the call.
    g_sent.emplace_back(palette, palette + 768);
    return 1;
}

class stdPalEffectsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The list is global and outlives a fixture, so sends from an earlier test would spoil the
        // counts.
        g_sent.clear();
        stdPalEffects_Startup(record);
        // All 256 entries are alike, so checking the first one or two bytes is enough to see what
        // a stage did.
        for (int i = 0; i < 256; ++i) {
            source[i * 3] = 200;
            source[i * 3 + 1] = 100;
            source[i * 3 + 2] = 40;
        }
    }
    void TearDown() override {
        stdPalEffects_Shutdown();
        HostTest::TearDown();
    }
    uint8_t source[768];
};

TEST_F(stdPalEffectsTest, SlotsCombine) {
    int a = stdPalEffects_NewEffect(1), b = stdPalEffects_NewEffect(2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    stdPalEffects_SetTint(a, 0.2f, 0, 0);
    stdPalEffects_SetTint(b, 0.3f, 0, 0);
    stdPalEffects_SetFade(a, 0.8f);
    stdPalEffects_SetFade(b, 0.5f);
    stdPalEffects_SetFilter(a, 0, 1, 0);
    stdPalEffects_SetFilter(b, 0, 0, 7);
    stdPalEffects_SetAdd(a, 10, -5, 0);
    stdPalEffects_SetAdd(b, 5, 0, 3);
    stdPalEffects_Update(source);
    // A reference into the live state, so it shows the new sums after the later call without being
    // fetched again.
    const tPalEffect& c = stdPalEffects_state.combined;
    EXPECT_FLOAT_EQ(c.tintRed, 0.5f);
    // The fades 0.8 and 0.5 give the lower one, 0.5; their product would be 0.4. Tints and adds
    // are summed instead: 0.2 + 0.3 and 10 + 5.
    EXPECT_FLOAT_EQ(c.fade, 0.5f);
    EXPECT_EQ(c.filterRed, 0);
    EXPECT_EQ(c.filterGreen, 1);
    // Filters act as flags, so the 7 set in the second slot comes out as 1.
    EXPECT_EQ(c.filterBlue, 1);
    EXPECT_EQ(c.addRed, 15);
    EXPECT_EQ(c.addGreen, -5);
    EXPECT_EQ(c.addBlue, 3);
    EXPECT_EQ(stdPalEffects_aSlots[b].owner, 2);

    // Combining alone marks only the stage whose sum moved.
    stdPalEffects_SetAdd(b, 6, 0, 3);
    stdPalEffects_CombineSlots();
    EXPECT_EQ(c.addRed, 16);
    const tPalEffectState& st = stdPalEffects_state;
    EXPECT_EQ(st.addChanged, 1);
    EXPECT_EQ(st.filterChanged + st.tintChanged + st.fadeChanged, 0);
}

TEST_F(stdPalEffectsTest, StagesOnAPalette) {
    uint8_t p[768];
    memcpy(p, source, 768);
    stdPalEffects_ApplyFilter(p, 1, 0, 0);
    EXPECT_EQ(p[0], 200);
    // Channels the filter does not name drop to a quarter: 100 to 25 and 40 to 10.
    EXPECT_EQ(p[1], 25);
    EXPECT_EQ(p[2], 10);

    memset(p, 100, 768);
    stdPalEffects_ApplyTint(p, 1, 0, 0);
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[1], 51); // 100 * -0.5 + 0.5 = -49.5, truncated to -49
    EXPECT_EQ(p[2], 51);
    memset(p, 200, 768);
    stdPalEffects_ApplyTint(p, 1, 0, 0);
    // 200 + 200 is held at 255. Green gets 200 * -0.5 + 0.5 = -99.5, truncated to -99, which
    // leaves 101.
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 101);

    p[0] = 255, p[1] = 1, p[2] = 0;
    stdPalEffects_ApplyFade(p, 0.5f);
    // Half of 255 is 127.5 and is rounded up to 128. Half of 1 rounds up as well, so it stays 1.
    EXPECT_EQ(p[0], 128);
    EXPECT_EQ(p[1], 1);
    EXPECT_EQ(p[2], 0);
    stdPalEffects_ApplyFade(p, -2.0f);
    // A negative factor counts as black instead of wrapping round in the byte.
    EXPECT_EQ(p[0], 0);

    p[0] = 250, p[1] = 3;
    stdPalEffects_ApplyAdd(p, 10, -10, 0);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    // The extreme values must end at the limits of a byte, without the sum overflowing on the way.
    stdPalEffects_ApplyAdd(p, INT32_MIN, INT32_MAX, 0);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 255);
}

TEST_F(stdPalEffectsTest, SendsOnlyOnChange) {
    // Nothing in use: nothing sent, ever.
    stdPalEffects_Update(source);
    EXPECT_TRUE(g_sent.empty());

    int s = stdPalEffects_NewEffect(1);
    stdPalEffects_SetFilter(s, 1, 0, 0);
    stdPalEffects_Update(source);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0][1], 25);
    stdPalEffects_Update(source); // unchanged: not sent again
    EXPECT_EQ(g_sent.size(), 1u);

    stdPalEffects_SetFade(s, 0.5f); // a second stage on top of the first
    stdPalEffects_Update(source);
    ASSERT_EQ(g_sent.size(), 2u);
    EXPECT_EQ(g_sent[1][0], 100);
    // Both stages start again from the source: 100 is filtered to 25, then faded to 12.5 and
    // rounded to 13.
    EXPECT_EQ(g_sent[1][1], 13);

    // Freeing the last slot sends the source once and clears the flag.
    stdPalEffects_FreeEffect(s);
    stdPalEffects_Update(source);
    ASSERT_EQ(g_sent.size(), 3u);
    EXPECT_EQ(memcmp(g_sent[2].data(), source, 768), 0);
    EXPECT_EQ(stdPalEffects_state.changed, 0);
    stdPalEffects_Update(source);
    EXPECT_EQ(g_sent.size(), 3u);

    // Invalidate sends again although nothing changed.
    stdPalEffects_Invalidate();
    stdPalEffects_Update(source);
    EXPECT_EQ(g_sent.size(), 4u);
}

TEST_F(stdPalEffectsTest, StageSwitchedOffKeepsRunning) {
    // The last argument switches the fade stage off; the other three stay on.
    stdPalEffects_EnableStages(1, 1, 1, 0);
    int s = stdPalEffects_NewEffect(1);
    stdPalEffects_SetFade(s, 0.5f);
    stdPalEffects_Update(source);
    stdPalEffects_Update(source);
    EXPECT_TRUE(g_sent.empty());                   // the fade changes nothing
    EXPECT_EQ(stdPalEffects_state.fadeChanged, 1); // and is looked at again every update
}

TEST_F(stdPalEffectsTest, SlotTable) {
    for (int i = 0; i < STDPALEFFECTS_MAX_SLOTS; ++i) ASSERT_EQ(stdPalEffects_NewEffect(i), i);
    EXPECT_EQ(stdPalEffects_NewEffect(99), -1);
    EXPECT_EQ(stdPalEffects_numSlots, 32);
    stdPalEffects_FreeEffect(7);
    stdPalEffects_FreeEffect(7); // already free: no change
    EXPECT_EQ(stdPalEffects_numSlots, 31);
    // The lowest free slot is reused, here the one just freed, and its fade is back at 1, which
    // leaves colours unchanged.
    EXPECT_EQ(stdPalEffects_NewEffect(5), 7);
    EXPECT_FLOAT_EQ(stdPalEffects_GetEffect(7)->fade, 1.0f);

    // Slot numbers from scripts are not trusted.
    stdPalEffects_FreeEffect(-1);
    stdPalEffects_FreeEffect(32);
    stdPalEffects_SetTint(32, 1, 1, 1);
    stdPalEffects_SetAdd(-5, 1, 1, 1);
    stdPalEffects_SetFilter(1000, 1, 1, 1);
    stdPalEffects_SetFade(-1, 0);
    EXPECT_EQ(stdPalEffects_GetEffect(32), nullptr);
    // 31 slots plus the one taken again. The calls with numbers outside the table changed nothing.
    EXPECT_EQ(stdPalEffects_numSlots, 32);

    stdPalEffects_FreeAll();
    EXPECT_EQ(stdPalEffects_numSlots, 0);
    EXPECT_EQ(stdPalEffects_NewEffect(1), 0);

    tPalEffectState st;
    // Filled with a pattern first, so a field that the reset forgot would not pass as zero.
    memset(&st, 0x55, sizeof st);
    stdPalEffects_ResetState(&st);
    EXPECT_EQ(st.filterOn, 0);
    EXPECT_FLOAT_EQ(st.combined.fade, 1.0f);
}

// A saved game or a network record writes the slots and the count straight
// into the table, then invalidates: the count is taken from the flags.
TEST_F(stdPalEffectsTest, ReplayedStateIsRecounted) {
    // Writing the flag directly bypasses stdPalEffects_NewEffect, so the count does not follow
    // until stdPalEffects_Invalidate.
    stdPalEffects_aSlots[3].inUse = 1;
    stdPalEffects_ResetEffect(&stdPalEffects_aSlots[3].effect);
    stdPalEffects_aSlots[3].effect.addRed = 20;
    stdPalEffects_aSlots[30].inUse = 1;
    stdPalEffects_ResetEffect(&stdPalEffects_aSlots[30].effect);
    stdPalEffects_aSlots[30].effect.addBlue = 7;
    // Too low, too high and negative. With a count of 1, a walk that stopped after one used slot
    // would miss slot 30.
    for (int32_t bogus : {1, 1000, -4}) {
        stdPalEffects_numSlots = bogus;
        stdPalEffects_Invalidate();
        EXPECT_EQ(stdPalEffects_numSlots, 2) << bogus;
        stdPalEffects_Update(source);
        EXPECT_EQ(stdPalEffects_state.combined.addRed, 20) << bogus;
        EXPECT_EQ(stdPalEffects_state.combined.addBlue, 7) << bogus; // slot 30 not skipped
    }
    // A count too high without the recount still stops at the table's end.
    stdPalEffects_aSlots[30].inUse = 0;
    stdPalEffects_numSlots = 1000;
    stdPalEffects_Update(source);
    // Slot 30 still holds its 7, but its flag is off, so it must not be added.
    EXPECT_EQ(stdPalEffects_state.combined.addBlue, 0);
    // Extreme adds from a record sum without overflow.
    stdPalEffects_aSlots[30].inUse = 1;
    stdPalEffects_aSlots[30].effect.addRed = INT32_MAX;
    stdPalEffects_Invalidate();
    stdPalEffects_Update(source);
    // Slot 3 still adds 20 to INT32_MAX, so the sum has to stop at the limit.
    EXPECT_EQ(stdPalEffects_state.combined.addRed, INT32_MAX);
}

} // namespace
