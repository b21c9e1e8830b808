// Force ranks, stars and alignment over the local player's bins. Values
// are floats used as integers: every rule reads them truncated.
#include <cstdint>

#include "Gameplay/veskPlayer.h"
#include "General/stdMath.h"
#include "Main/vxPlayer.h"

namespace {

constexpr int kNumTiers = 4;
constexpr int kMaxDefense = 4;

// Only the first count entries of bins are used; the rest of a shorter tier is zero and must not
// be read as a bin.
struct tTier {
    int count;
    int bins[5];
};

// Bins 30 and 32 stand in no tier: they count in the sums over all powers, but
// vxPlayer_ApplyForceRank clears their marks and does not set them again.
constexpr tTier kTiers[kNumTiers] = {
    {5, {21, 36, 23, 22, 38}},
    {4, {24, 37, 31, 35}},
    {4, {26, 25, 27, 39}},
    {4, {28, 33, 34, 29}},
};

// Powers a tier may hold, by rank.
constexpr int kAllowed[VXFORCE_MAX_RANK + 1][kNumTiers] = {
    {0, 0, 0, 0}, {2, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 0, 0}, {4, 1, 0, 0},
    {4, 2, 1, 0}, {4, 2, 2, 0}, {4, 2, 2, 1}, {4, 2, 2, 2},
};

// The single-player grants, in order, with the rank each needs.
constexpr int kGrants[][2] = {{1, 21}, {2, 24}, {4, 23}, {5, 26}};

int value(int bin) {
    return stdMath_TruncToInt(veskPlayer_GetBinValue(bin));
}

void setValue(int bin, int v) {
    veskPlayer_SetBinValue(bin, (float)v);
}

// The starting value of a power bin: the personality's parameter 100 + bin.
float startValue(int bin) {
    return vxPlayer_personality.aParams[100 + bin];
}

int start(int bin) {
    return stdMath_TruncToInt(startValue(bin));
}

// Takes 64 bits so that sums of bin values can be formed without overflow and cut to range only
// here.
int clampInt(int64_t v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : (int)v;
}

// Bins 19 and 21..39 in order.
template <typename F> void forEachPowerBin(F f) {
    f(VXFORCE_BIN_DEFENSE);
    for (int b = VXFORCE_BIN_FIRST_POWER; b <= VXFORCE_BIN_LAST_POWER; ++b) f(b);
}

} // namespace

int vxPlayer_GetRank() {
    return value(VXFORCE_BIN_RANK);
}

void vxPlayer_SetRank(int rank) {
    setValue(VXFORCE_BIN_RANK, rank);
}

// Three points make a rank, and a defense level counts as two points. With 2 stars, 4 earned,
// defense 3 and power levels adding up to 6, the sum is 18 and the rank 6; a sum of 17 gives 5.
void vxPlayer_UpdateRank() {
    int64_t sum = (int64_t)value(VXFORCE_BIN_STARS) + value(VXFORCE_BIN_STARS_EARNED) +
                  2 * (int64_t)value(VXFORCE_BIN_DEFENSE);
    for (int b = VXFORCE_BIN_FIRST_POWER; b <= VXFORCE_BIN_LAST_POWER; ++b) sum += value(b);
    vxPlayer_SetRank(clampInt(sum / 3, 0, VXFORCE_MAX_RANK));
}

// Fits the bins to a rank in three steps: raise or grant powers, take back what exceeds the
// budget, then apply the tier limits and set the marks. The result is the points left over or
// given back; they are not added to the stars here, so that is up to the caller.
int vxPlayer_ApplyForceRank(int rank, int spendMode) {
    rank = clampInt(rank, 0, VXFORCE_MAX_RANK);
    int64_t budget = rank;
    if (spendMode) {
        // The starting levels are added to the budget, so what the personality gives costs the
        // player nothing.
        budget = 3 * (int64_t)rank + 2 * (int64_t)start(VXFORCE_BIN_DEFENSE);
        for (int b = VXFORCE_BIN_FIRST_POWER; b <= VXFORCE_BIN_LAST_POWER; ++b) budget += start(b);
        forEachPowerBin([](int b) {
            if (veskPlayer_GetBinValue(b) < startValue(b)) veskPlayer_SetBinValue(b, startValue(b));
        });
    } else {
        setValue(VXFORCE_BIN_DEFENSE, 0);
        for (const auto& grant : kGrants) {
            // At rank 4 with 3 stars and no powers, bins 21, 24 and 23 each get level 1, and the
            // loop ends with no stars left.
            if (value(VXFORCE_BIN_STARS) <= 0) break;
            if (rank < grant[0] || value(grant[1]) >= 1) continue;
            setValue(grant[1], 1);
            setValue(VXFORCE_BIN_STARS, value(VXFORCE_BIN_STARS) - 1);
        }
    }

    int64_t spent = (int64_t)value(VXFORCE_BIN_STARS) + 2 * (int64_t)value(VXFORCE_BIN_DEFENSE);
    for (int b = VXFORCE_BIN_FIRST_POWER; b <= VXFORCE_BIN_LAST_POWER; ++b) spent += value(b);

    int64_t result = 0;
    if (spendMode) {
        if (spent <= budget) {
            result = budget - spent;
        } else {
            // Points are taken back from the stars first, then from defense, then from the powers
            // in bin order, and no level drops below its start.
            const int64_t over = spent - budget;
            const int64_t stars = value(VXFORCE_BIN_STARS);
            if (stars >= over) {
                setValue(VXFORCE_BIN_STARS, (int)(stars - over));
            } else {
                int64_t n = over - stars;
                setValue(VXFORCE_BIN_STARS, 0);
                while (value(VXFORCE_BIN_DEFENSE) > start(VXFORCE_BIN_DEFENSE) && n > 0) {
                    setValue(VXFORCE_BIN_DEFENSE, value(VXFORCE_BIN_DEFENSE) - 1);
                    n -= 2;
                }
                // A defense level returns two points, so an odd debt overshoots: with n at 3, two
                // levels bring it to -1, and that one point goes into the result.
                if (n < 0) {
                    result = -n;
                } else {
                    for (int b = VXFORCE_BIN_FIRST_POWER; b <= VXFORCE_BIN_LAST_POWER; ++b)
                        while (value(b) > start(b) && n > 0) {
                            setValue(b, value(b) - 1);
                            --n;
                        }
                }
            }
        }
    }

    // All marks are cleared first, so that only what the rules below allow is marked afterwards.
    forEachPowerBin([](int b) { veskPlayer_SetLocalBinMark(b, 0); });
    if (rank > 0 || value(VXFORCE_BIN_DEFENSE) > 0)
        veskPlayer_SetLocalBinMark(VXFORCE_BIN_DEFENSE, 1);

    // Defense closes the upper tiers; a level above 4 counts as 4.
    const int highestOpen = 3 - clampInt(value(VXFORCE_BIN_DEFENSE), 0, kMaxDefense);
    // Defense 0 leaves all four tiers open, defense 1 closes tier 3, and defense 4 makes
    // highestOpen -1, which closes every tier.
    for (int t = kNumTiers - 1; t >= 0; --t) {
        const tTier& tier = kTiers[t];
        const int allowed = t > highestOpen ? 0 : kAllowed[rank][t];
        int held = 0;
        for (int i = 0; i < tier.count; ++i) held += value(tier.bins[i]) > 0;
        // At rank 3, tier 0 allows three powers. With four held at levels 1, 2, 1 and 3 and none
        // owned, all go to 0 and 7 points are returned.
        if (held > allowed) {
            // Every power not owned goes back, not only the excess: the
            // next call finds the tier open again.
            for (int i = 0; i < tier.count; ++i) {
                const int b = tier.bins[i];
                if (startValue(b) >= 1.0f) continue;
                result += value(b);
                setValue(b, 0);
            }
        }
        // The count in held is from before the clearing, so a tier just emptied gets marks only
        // for the powers it kept.
        for (int i = 0; i < tier.count; ++i)
            if (held < allowed || value(tier.bins[i]) > 0)
                veskPlayer_SetLocalBinMark(tier.bins[i], 1);
    }
    return clampInt(result, INT32_MIN, INT32_MAX);
}

int vxPlayer_GetTierAllowance(int rank, int tier) {
    if (tier < 0 || tier >= kNumTiers) return 0;
    return kAllowed[clampInt(rank, 0, VXFORCE_MAX_RANK)][tier];
}

void vxPlayer_ClearForcePowers() {
    forEachPowerBin([](int b) { veskPlayer_SetBinValue(b, 0.0f); });
}

// Uses the marks set by vxPlayer_ApplyForceRank or vxPlayer_ReadForcePowers, so it has to run
// after them.
void vxPlayer_MarkAvailablePowers() {
    forEachPowerBin([](int b) {
        veskPlayer_SetLocalAvailable(b, veskPlayer_GetBinValue(b) > 0.0f &&
                                            veskPlayer_IsLocalBinMarked(b));
    });
}

// A choice of 1 or 2 fixes the result and leaves the alignment bin as it is; otherwise the value
// is also stored there. A nonzero skip stores 0.
float vxPlayer_ComputeAlignment(int skip) {
    const int choice = vxPlayer_GetChoice();
    if (choice == 1) return 100.0f;
    if (choice == 2) return -100.0f;
    float a = 0.0f;
    if (!skip) {
        const float total = veskPlayer_GetBinValue(VXFORCE_BIN_ALIGN_B);
        // With 30 in the first bin and 100 in the second this gives 20 - 30 = -10. The test on
        // total also keeps the division from a zero.
        a = total > 0.0f ? 20.0f - 100.0f * veskPlayer_GetBinValue(VXFORCE_BIN_ALIGN_A) / total
                         : 20.0f;
    }
    a = a < -100.0f ? -100.0f : a > 100.0f ? 100.0f : a;
    veskPlayer_SetBinValue(VXFORCE_BIN_ALIGNMENT, a);
    return a;
}

int vxPlayer_GetChoice() {
    return value(VXFORCE_BIN_CHOICE);
}
