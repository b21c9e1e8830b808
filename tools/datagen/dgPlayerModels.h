// The player models of the game data: the sample figure and its team
// variants, one skin material each. The game's player model table and the
// character screens' "misc\models.dat" name these files, so they are
// listed once here for orvane-mkdata and the tests that check the game's
// table against them.
#pragma once

#include <vector>

#include "dgSample.h"

namespace dg {

constexpr int kNumPlayerTeams = 5; // 0 the plain model, then red, gold, blue, green
inline constexpr const char* kPlayerTeamModels[kNumPlayerTeams] = {
    "figure.3do", "figred.3do", "figgold.3do", "figblue.3do", "figgreen.3do"};
// The skin each variant wears in place of the plain figure's "noise.mat".
inline constexpr const char* kPlayerTeamSkins[kNumPlayerTeams] = {
    "noise.mat", "figred.mat", "figgold.mat", "figblue.mat", "figgreen.mat"};
// What a player shows when its own model does not load, and the sound
// class every multiplayer player falls back to.
inline constexpr const char* kDefaultMultiModel = "figure.3do";
inline constexpr const char* kDefaultMultiSoundClass = "player.snd";

// "3do/figred.3do" ... "3do/figgreen.3do" and their skins "mat/figred.mat"
// ... "mat/figgreen.mat".
std::vector<SampleFile> samplePlayerTeamFiles();

} // namespace dg
