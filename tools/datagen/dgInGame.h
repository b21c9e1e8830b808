// The in-level screens' content: the texts of the in-game menu, the
// objectives and the tally (with the rank titles), the tally's star
// "oneStar.bm", the sample levels' goal texts ("GOAL_%05d", in the scripts'
// string tables) and the objectives script that shows them.
#pragma once

#include <vector>

#include "dgBm.h"
#include "dgCog.h"
#include "dgUni.h"

namespace dg {

// The entries given followed by the in-level screens' texts.
std::vector<UniEntry> withInGameStrings(std::vector<UniEntry> entries);
// The entries given followed by the sample levels' goal texts: level1's
// from 10, level2's from 20 (bin 99 holds at most 50).
std::vector<UniEntry> withGoalTexts(std::vector<UniEntry> entries);

// One frame of a gold star, 24 x 24, colour key 0, the GUI palette.
BmFile oneStarBitmap();

// "objectives.cog": at start-up the goal base into bin 99, the secrets into
// bin 71 and the goals' flags (bins 100 and up) as the level's "goals"
// lists them (0x1 shown, 0x4 in the highlighting font); entering the
// "reached" sector checks goal 1, entering the "secret" sector checks goal
// 2 and counts the secret, entering the "exit" sector checks goal 0 and
// earns the "stars" (bin 16), one more with the secret found.
CogFile sampleObjectivesScript();

} // namespace dg
