// The sample content of the game's own script verbs: the player's saber
// bin and its script, and what level2 adds with them (a bubble whose entry
// shows a text, an in-level cut-scene) with the texts they show.
#pragma once

#include <vector>

#include "dgCog.h"
#include "dgSample.h"
#include "dgUni.h"
#include "dgVxl.h"

namespace dg {

// The saber's inventory bin: a weapon bin above the weapon numbers.
constexpr int kSampleSaberBin = 41;

// "saber.cog": the blade set up and grown when the saber is chosen, cutting
// while the trigger is held.
CogFile sampleSaberScript();
// Level2's "hall.cog" (gives the saber, makes the bubble) and "scene.cog"
// (the cut-scene at its start), with the ghost the bubble stands about.
void addSampleVerbScripts(VxlFile& level2);
// The episode's texts those scripts show ("COG_00300", "COG_00301").
std::vector<UniEntry> sampleVerbTexts();
// "episode/sample/cog/hall.cog" and "scene.cog".
std::vector<SampleFile> sampleVerbScriptFiles();

} // namespace dg
