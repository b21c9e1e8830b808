// Force ranks over the local player's bins: the rank from stars, what a
// rank grants, takes back and marks in both modes, and the alignment.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Gameplay/veskPlayer.h"
#include "Main/vxPlayer.h"
#include "TestHost.h"

namespace {

// Each case runs on slot 0 as the local player, with the slot and the personality zeroed. Bins,
// marks and starting values left out of a case are therefore 0. The loops below call SetUp() by
// hand for every case, so nothing a case leaves behind reaches the next one.
class vxPlayerForceTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        memset(&veskPlayer_aSlots[0], 0, sizeof veskPlayer_aSlots[0]);
        veskPlayer_pLocal = &veskPlayer_aSlots[0];
        memset(&vxPlayer_personality, 0, sizeof vxPlayer_personality);
    }
    void TearDown() override {
        veskPlayer_pLocal = nullptr;
        HostTest::TearDown();
    }
    static float bin(int b) { return veskPlayer_GetBinValue(b); }
    static void set(const std::map<int, float>& values) {
        for (const auto& [b, v] : values) veskPlayer_SetBinValue(b, v);
    }
    // The starting value of bin b lies at aParams[100 + b], so that of bin 21 is aParams[121]. A
    // power counts as owned in the cases below when it has one.
    static void starts(const std::map<int, float>& values) {
        for (const auto& [b, v] : values) vxPlayer_personality.aParams[100 + b] = v;
    }
    // The marked bins among 19 and 21..39.
    static std::vector<int> marked() {
        std::vector<int> out;
        // Bin 20 is left out because it holds the rank itself. The bins come out in ascending
        // order, and the result is compared as a whole vector, so the expected marks must be
        // listed in ascending order too.
        for (int b = 19; b <= 39; ++b)
            if (b != 20 && veskPlayer_IsLocalBinMarked(b)) out.push_back(b);
        return out;
    }
};

// Three stars make a rank, rounded down and kept within 0 to 8: 10 stars give 3, 100 give 8 and
// -30 give 0. Free stars in bin 17 and the value of bin 16 count once, a level of bin 19 counts
// two and a level of a power one. Truncating each term matters: 2.9 and 0.9 count as 2 + 0 and
// give rank 0, where their sum of 3.8 would give rank 1.
TEST_F(vxPlayerForceTest, RankFromStarsAndSpending) {
    struct Case {
        std::map<int, float> bins;
        int rank;
    };
    const Case cases[] = {
        {{{17, 10}}, 3},                                    // 10 stars, nothing spent
        {{{17, 2.9f}, {16, 0.9f}}, 0},                      // each term truncated
        {{{17, 1}, {16, 1}, {19, 2}, {21, 2}, {22, 1}}, 3}, // 1 + 1 + 4 + 3 = 9
        {{{17, 100}}, 8},
        {{{17, -30}}, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        set(c.bins);
        vxPlayer_UpdateRank();
        EXPECT_EQ(vxPlayer_GetRank(), c.rank);
        // The rank is also stored in bin 20.
        EXPECT_EQ(bin(20), (float)c.rank);
    }
}

// One call of ApplyForceRank: the bins before, the starting values, and
// what it returns, leaves and marks.
struct ApplyCase {
    const char* what;
    // A nonzero spend charges what is held against three stars per rank; 0 is single player, where
    // the free stars in bin 17 buy powers in a fixed order.
    int rank, spend;
    std::map<int, float> bins, starts;
    // Stars handed back to the caller, not added to bin 17: with 9 stars for rank 3, 2 free and 1
    // in a power, the call returns 6 and bin 17 stays at 2.
    int result;
    // Bins left out of this map are not checked.
    std::map<int, float> after;
    std::vector<int> marks;
};

// When spending, free stars count as spent and starting values cost nothing. Overspending takes
// free stars first, then defense (bin 19), then powers. At rank 1 the budget is 3; 1 free star and
// defense 3 cost 1 + 6 = 7, so 4 must go. The free star covers one, and two levels of defense give
// back 4 for the remaining 3, which leaves defense 1 and returns 1.
TEST_F(vxPlayerForceTest, ApplyForceRank) {
    // Defense above 4 is limited only for closing tiers, not for its cost: at rank 8 a defense of
    // 6 still takes 12 of the 24 stars, and the power it closes gives its star back, so 12 are
    // returned.
    const ApplyCase cases[] = {
        {"rank 0 spending: no budget, every unowned power taken back",
         0,
         1,
         {{21, 1}, {24, 1}, {28, 1}},
         {},
         0,
         {{21, 0}, {24, 0}, {28, 0}, {17, 0}},
         {}},
        {"rank 0 spending keeps an owned power, marked alone",
         0,
         1,
         {{21, 1}, {22, 1}},
         {{22, 1}},
         0,
         {{21, 0}, {22, 1}},
         {22}},
        {"defense 4 closes every tier: the unowned powers' stars come back",
         8,
         1,
         {{19, 4}, {21, 1}, {24, 1}, {26, 1}, {28, 1}},
         {},
         12 + 4,
         {{19, 4}, {21, 0}, {24, 0}, {26, 0}, {28, 0}},
         {19}},
        {"defense above 4 counts as 4", 8, 1, {{19, 6}, {21, 1}}, {}, 24 - 13 + 1, {{21, 0}}, {19}},
        {"budget left over comes back, open tiers marked whole",
         3,
         1,
         {{17, 2}, {21, 1}},
         {},
         6,
         {{17, 2}, {21, 1}},
         {19, 21, 22, 23, 24, 31, 35, 36, 37, 38}},
        {"overspent covered by stars",
         1,
         1,
         {{17, 5}, {21, 1}},
         {},
         0,
         {{17, 2}, {21, 1}},
         {19, 21, 22, 23, 36, 38}},
        {"overspent past the stars: defense lowered two at a time, the odd star back",
         1,
         1,
         {{17, 1}, {19, 3}},
         {},
         1,
         {{17, 0}, {19, 1}},
         {19, 21, 22, 23, 36, 38}},
        {"overspent past the stars and defense: powers lowered in bin order",
         0,
         1,
         {{21, 2}, {22, 1}, {23, 1}},
         {{23, 1}},
         0,
         {{21, 0}, {22, 0}, {23, 1}},
         {23}},
        {"overspending stops at the starting values",
         1,
         1,
         {{21, 3}, {22, 2}},
         {{21, 1}},
         0,
         {{21, 2}, {22, 2}},
         {19, 21, 22}},
        {"spending raises a power below its starting value",
         2,
         1,
         {},
         {{24, 1}},
         6,
         {{24, 1}},
         {19, 21, 22, 23, 24, 36, 38}},
        {"held equal to allowed marks only the held ones",
         1,
         1,
         {{17, 0}, {21, 1}, {22, 1}},
         {{21, 1}, {22, 1}},
         3,
         {{21, 1}, {22, 1}},
         {19, 21, 22}},
        {"single player at rank 5 with 3 stars: 21, 24 and 23, not 26",
         5,
         0,
         {{17, 3}},
         {},
         0,
         {{21, 1}, {24, 1}, {23, 1}, {26, 0}, {17, 0}},
         {19, 21, 22, 23, 24, 25, 26, 27, 31, 35, 36, 37, 38, 39}},
        {"single player: a power held is not paid twice; defense goes to 0",
         2,
         0,
         {{17, 1}, {21, 1}, {19, 3}},
         {},
         0,
         {{21, 1}, {24, 1}, {17, 0}, {19, 0}},
         {19, 21, 22, 23, 24, 36, 38}},
        {"single player at rank 0: nothing granted, bin 19 unmarked",
         0,
         0,
         {{17, 4}},
         {},
         0,
         {{21, 0}, {17, 4}},
         {}},
        {"single player refunds an unowned power of a closed tier",
         1,
         0,
         {{17, 0}, {28, 2}},
         {},
         2,
         {{28, 0}},
         {19, 21, 22, 23, 36, 38}},
        {"ranks outside 0..8 clamp",
         12,
         1,
         {{17, 0}},
         {},
         24,
         {},
         {19, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31, 33, 34, 35, 36, 37, 38, 39}},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        set(c.bins);
        starts(c.starts);
        EXPECT_EQ(vxPlayer_ApplyForceRank(c.rank, c.spend), c.result);
        for (const auto& [b, v] : c.after) EXPECT_EQ(bin(b), v) << "bin " << b;
        // The whole list must match, so a mark too many fails as well as a missing one.
        EXPECT_EQ(marked(), c.marks);
    }
}

TEST_F(vxPlayerForceTest, AvailablePowersNeedValueAndMark) {
    set({{19, 1}, {21, 1}, {22, 1}, {23, 0}});
    // Bins 21, 22 and 23 cover both conditions, one condition without the other in each direction.
    // Bin 22 is made available beforehand, so the call has to clear old flags and not just set new
    // ones.
    veskPlayer_SetLocalBinMark(21, 1);
    veskPlayer_SetLocalBinMark(23, 1);
    veskPlayer_SetLocalAvailable(22, 1);
    vxPlayer_MarkAvailablePowers();
    EXPECT_EQ(veskPlayer_IsLocalAvailable(21), 1);
    EXPECT_EQ(veskPlayer_IsLocalAvailable(22), 0); // held but not marked
    EXPECT_EQ(veskPlayer_IsLocalAvailable(23), 0); // marked but not held
    EXPECT_EQ(veskPlayer_IsLocalAvailable(19), 0);

    set({{20, 5}});
    // Clearing empties defense and the powers but leaves the rank in bin 20.
    vxPlayer_ClearForcePowers();
    EXPECT_EQ(bin(19), 0.0f);
    EXPECT_EQ(bin(21), 0.0f);
    EXPECT_EQ(bin(20), 5.0f);
}

// A choice in bin 18 decides alone: 1 gives 100 and 2 gives -100, and bin 75 keeps its 7.
// Otherwise the result is 20 less the percentage of bin 72 over bin 73, kept from falling below
// -100 and stored in bin 75. When both are 0 there is no division and the result is 20.
TEST_F(vxPlayerForceTest, Alignment) {
    struct Case {
        std::map<int, float> bins;
        // Nonzero gives 0 for the same bins that otherwise give -5.
        int skip;
        float result, stored;
    };
    const Case cases[] = {
        {{{18, 1}, {75, 7}}, 0, 100, 7}, // a choice made: nothing stored
        {{{18, 2}, {75, 7}}, 0, -100, 7}, {{{72, 1}, {73, 4}}, 0, -5, -5},     // 20 - 100 * 1 / 4
        {{{72, 0}, {73, 0}}, 0, 20, 20},  {{{72, 9}, {73, 1}}, 0, -100, -100}, // clamped
        {{{72, 1}, {73, 4}}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        set(c.bins);
        EXPECT_EQ(vxPlayer_ComputeAlignment(c.skip), c.result);
        EXPECT_EQ(bin(75), c.stored);
    }
    set({{18, 2.7f}});
    // The choice is truncated, not rounded, so 2.7 reads as 2.
    EXPECT_EQ(vxPlayer_GetChoice(), 2);
}

} // namespace
